#include "platform/gfx/fontmap.h"

#include <cmath>
#include <mutex>
#include <strings.h>

#include "platform/core/sanitizer.h"
#include "platform/core/sysutils.h"

#if QV_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace {
constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kMono = "DejaVu Sans Mono";
constexpr const char* kSerif = "DejaVu Serif";
// The font engine takes at most 65535 pixels an em; a larger size leaves the cairo context in an
// error state, and with it every later text drawn or measured there.
constexpr double MaxEmPixels = 65535;

struct FontAlias {
    const char* Name;
    const char* Family;
};

constexpr FontAlias kAliases[] = {
    {"MS Sans Serif", kSans}, {"Microsoft Sans Serif", kSans}, {"MS Shell Dlg", kSans},
    {"MS Shell Dlg 2", kSans}, {"Arial", kSans}, {"Tahoma", kSans}, {"Small Fonts", kSans},
    {"Verdana", kSans}, {"Segoe UI", kSans}, {"Helvetica", kSans}, {"System", kSans},
    {"Courier New", kMono}, {"Courier", kMono}, {"Fixedsys", kMono}, {"Terminal", kMono},
    {"Lucida Console", kMono}, {"Consolas", kMono},
    {"Times New Roman", kSerif}, {"Times", kSerif}, {"MS Serif", kSerif}, {"Georgia", kSerif},
};

// A pixel count from a measured length; lengths beyond any image are limited.
int PixelCount(double v) {
    if (!(v > 0)) return 0;
    if (v > 1e7) return 10000000;
    return static_cast<int>(std::lround(v));
}
}  // namespace

#if QV_ADDRESS_SANITIZER
TFontCacheScope::TFontCacheScope() { __lsan_disable(); }
TFontCacheScope::~TFontCacheScope() { __lsan_enable(); }
#else
TFontCacheScope::TFontCacheScope() = default;
TFontCacheScope::~TFontCacheScope() = default;
#endif

std::string MapFontFamily(const std::string& name, TFontPitch pitch) {
    for (const FontAlias& a : kAliases) {
        if (strcasecmp(a.Name, name.c_str()) == 0) return a.Family;
    }
    if (pitch == fpFixed) return kMono;
    return name.empty() ? kSans : name;
}

TCairoFontMetrics SelectCairoFont(cairo_t* cr, const TFontData& font, bool antiAlias) {
    const TFontCacheScope scope;
    cairo_select_font_face(cr, MapFontFamily(font.Name, font.Pitch).c_str(),
                           font.Style.Contains(fsItalic) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.Style.Contains(fsBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, antiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    TCairoFontMetrics m;
    const int height = font.Height == 0 ? -11 : font.Height;
    if (height < 0) {
        m.EmPixels = -double(height);
    } else {
        // A cell height: find the em size whose ascent + descent fill it.
        cairo_set_font_size(cr, 1000);
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        const double cell = fe.ascent + fe.descent;
        m.EmPixels = cell > 0 ? height * 1000.0 / cell : height;
    }
    // A height from a file may be anything: the font, and with it every text extent, stays at a
    // size that sums of a few extents cannot carry beyond the int range.
    const bool limited = m.EmPixels > MaxEmPixels;
    m.EmPixels = std::min(m.EmPixels, MaxEmPixels);
    cairo_set_font_size(cr, m.EmPixels);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    m.Ascent = fe.ascent;
    m.CellHeight = height > 0 && !limited ? height : PixelCount(fe.ascent + fe.descent);
    return m;
}

TSize CairoTextExtent(cairo_t* cr, const TCairoFontMetrics& metrics, const std::string& text) {
    double width = 0;
    if (!text.empty()) {
        const TFontCacheScope scope;
        cairo_text_extents_t te;
        // cairo refuses malformed UTF-8 and then leaves the context in an error state for good.
        cairo_text_extents(cr, ValidUtf8(text).c_str(), &te);
        width = te.x_advance;
    }
    return TSize{PixelCount(width), metrics.CellHeight};
}

TSize MeasureText(const std::string& text, const TFontData& font) {
    static std::mutex lock;
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    std::lock_guard<std::mutex> guard(lock);
    const TCairoFontMetrics m = SelectCairoFont(cr, font, false);
    return CairoTextExtent(cr, m, text);
}
