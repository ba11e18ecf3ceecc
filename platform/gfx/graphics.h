#pragma once
// The drawing tools of a canvas: pen, brush and font, each a persistent object with OnChange.
// Their plain values (TPenData, TBrushData, TFontData) are what devices receive and record.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/gfx/color.h"
#include "platform/stream/component.h"
#include "platform/stream/sets.h"
#include "platform/stream/typinfo.h"

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

// The sixteen binary raster operations, in the order of the VCL's enumeration.
enum TPenMode {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

enum TFontPitch { fpDefault, fpVariable, fpFixed };

QV_ENUM_IDENTS(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
QV_ENUM_IDENTS(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
               pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)
QV_ENUM_IDENTS(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
               bsDiagCross)
QV_ENUM_IDENTS(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
QV_ENUM_IDENTS(TFontPitch, fpDefault, fpVariable, fpFixed)

// Character sets; streamed by name ("DEFAULT_CHARSET") through the integer identifiers "TFontCharset".
using TFontCharset = uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;
constexpr TFontCharset HANGEUL_CHARSET = 129;
constexpr TFontCharset GB2312_CHARSET = 134;
constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
constexpr TFontCharset GREEK_CHARSET = 161;
constexpr TFontCharset TURKISH_CHARSET = 162;
constexpr TFontCharset HEBREW_CHARSET = 177;
constexpr TFontCharset ARABIC_CHARSET = 178;
constexpr TFontCharset BALTIC_CHARSET = 186;
constexpr TFontCharset RUSSIAN_CHARSET = 204;
constexpr TFontCharset THAI_CHARSET = 222;
constexpr TFontCharset EASTEUROPE_CHARSET = 238;
constexpr TFontCharset OEM_CHARSET = 255;
bool CharsetToIdent(int charset, std::string& ident);
bool IdentToCharset(const std::string& ident, int& charset);

// On/off run lengths in pixels of a one-pixel pen's style, starting with on; empty when solid.
std::vector<int> PenDashPattern(TPenStyle style);

// Applies a binary raster operation to 24-bit RGB values: pen P, destination D.
uint32_t ApplyPenMode(TPenMode mode, uint32_t pen, uint32_t dest);

struct TPenData {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
    friend bool operator==(const TPenData&, const TPenData&) = default;
};

struct TBrushData {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    friend bool operator==(const TBrushData&, const TBrushData&) = default;
};

struct TFontData {
    std::string Name = "MS Sans Serif";
    int Height = -11;  // pixels: negative = character height, positive = cell height
    TFontStyles Style;
    TColor Color = clWindowText;
    TFontPitch Pitch = fpDefault;
    int Orientation = 0;  // tenths of a degree, counter-clockwise
    TFontCharset Charset = DEFAULT_CHARSET;
    friend bool operator==(const TFontData&, const TFontData&) = default;
};

class TGraphicsObject : public TPersistent {
    QV_CLASS(TGraphicsObject, TPersistent)
public:
    TNotifyEvent OnChange;

protected:
    void Changed();
};

class TPen : public TGraphicsObject {
    QV_CLASS(TPen, TGraphicsObject)
public:
    TColor Color() const { return FData.Color; }
    void SetColor(TColor value);
    int Width() const { return FData.Width; }
    void SetWidth(int value);  // values below 1 count as 1, as cosmetic pens do
    TPenStyle Style() const { return FData.Style; }
    void SetStyle(TPenStyle value);
    TPenMode Mode() const { return FData.Mode; }
    void SetMode(TPenMode value);

    const TPenData& Data() const { return FData; }
    void Assign(const TPersistent* Source) override;

private:
    TPenData FData;
};

class TBrush : public TGraphicsObject {
    QV_CLASS(TBrush, TGraphicsObject)
public:
    TColor Color() const { return FData.Color; }
    // A solid or hatched colour; clear stays clear.
    void SetColor(TColor value);
    TBrushStyle Style() const { return FData.Style; }
    void SetStyle(TBrushStyle value);

    const TBrushData& Data() const { return FData; }
    void Assign(const TPersistent* Source) override;

private:
    TBrushData FData;
};

class TFont : public TGraphicsObject {
    QV_CLASS(TFont, TGraphicsObject)
public:
    const std::string& Name() const { return FData.Name; }
    void SetName(const std::string& value);
    // Points at PixelsPerInch: Size = -Height * 72 / PixelsPerInch for a character height.
    int Size() const;
    void SetSize(int value);
    int Height() const { return FData.Height; }
    void SetHeight(int value);
    TFontStyles Style() const { return FData.Style; }
    void SetStyle(TFontStyles value);
    TColor Color() const { return FData.Color; }
    void SetColor(TColor value);
    TFontPitch Pitch() const { return FData.Pitch; }
    void SetPitch(TFontPitch value);
    int Orientation() const { return FData.Orientation; }
    void SetOrientation(int value);
    TFontCharset Charset() const { return FData.Charset; }
    void SetCharset(TFontCharset value);
    // 96 on the screen; a printer's canvas gives its font the printer's resolution.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value);

    const TFontData& Data() const { return FData; }
    void SetData(const TFontData& value);
    // Copies name, height (scaled when the resolutions differ, so the size stays), style, colour,
    // pitch, orientation and character set.
    void Assign(const TPersistent* Source) override;

private:
    TFontData FData;
    int FPixelsPerInch = 96;
};
