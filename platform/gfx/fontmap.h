#pragma once
// Fonts through cairo and fontconfig: the font names of the original platform map to installed
// fonts, and text is measured and laid out the same way on every cairo device.
#include <cairo.h>

#include <string>

#include "platform/core/types.h"
#include "platform/gfx/graphics.h"

// Held around cairo's font calls: fontconfig and cairo keep process-wide font caches whose memory
// the leak checker cannot trace (fontconfig stores offsets, not pointers), so allocations made
// inside those calls are not reported as leaks. Does nothing without the address sanitizer.
class TFontCacheScope {
public:
    TFontCacheScope();
    ~TFontCacheScope();
    TFontCacheScope(const TFontCacheScope&) = delete;
    TFontCacheScope& operator=(const TFontCacheScope&) = delete;
};

// The installed family for a font name ("MS Sans Serif", "Arial" -> "DejaVu Sans"); a fixed pitch
// picks the monospaced family; names we do not know go to fontconfig as they are.
std::string MapFontFamily(const std::string& name, TFontPitch pitch);

struct TCairoFontMetrics {
    double EmPixels = 0;  // the size handed to cairo
    double Ascent = 0;    // baseline below the cell's top
    int CellHeight = 0;
};

// Selects the font on cr (size in device pixels) and answers its metrics.
TCairoFontMetrics SelectCairoFont(cairo_t* cr, const TFontData& font, bool antiAlias);
// Width (advance) and cell height of one line of text with the font selected on cr.
TSize CairoTextExtent(cairo_t* cr, const TCairoFontMetrics& metrics, const std::string& text);
// The same without a device (controls measure text before they have one).
TSize MeasureText(const std::string& text, const TFontData& font);
