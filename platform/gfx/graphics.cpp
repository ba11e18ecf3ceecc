#include "platform/gfx/graphics.h"

#include <cstdlib>
#include <iterator>
#include <strings.h>

namespace {
struct CharsetIdent {
    int Value;
    const char* Name;
};
constexpr CharsetIdent kCharsets[] = {
    {ANSI_CHARSET, "ANSI_CHARSET"}, {DEFAULT_CHARSET, "DEFAULT_CHARSET"}, {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"}, {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"}, {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"}, {GB2312_CHARSET, "GB2312_CHARSET"}, {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
    {GREEK_CHARSET, "GREEK_CHARSET"}, {TURKISH_CHARSET, "TURKISH_CHARSET"}, {163, "VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, "HEBREW_CHARSET"}, {ARABIC_CHARSET, "ARABIC_CHARSET"}, {BALTIC_CHARSET, "BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"}, {THAI_CHARSET, "THAI_CHARSET"}, {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
    {OEM_CHARSET, "OEM_CHARSET"},
};

// a * b / c rounded to the nearest integer, halves away from zero; 0 when c is 0.
int MulDiv(int a, int b, int c) {
    if (c == 0) return 0;
    const long long n = static_cast<long long>(a) * b;
    const long long q = (std::llabs(n) + std::llabs(static_cast<long long>(c)) / 2) / std::llabs(static_cast<long long>(c));
    const long long r = ((n < 0) != (c < 0)) ? -q : q;
    return r > 0x7FFFFFFF ? 0x7FFFFFFF : r < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<int>(r);
}
}  // namespace

std::vector<int> PenDashPattern(TPenStyle style) {
    switch (style) {
        case psDash: return {18, 6};
        case psDot: return {3, 3};
        case psDashDot: return {9, 6, 3, 6};
        case psDashDotDot: return {9, 3, 3, 3, 3, 3};
        default: return {};
    }
}

bool CharsetToIdent(int charset, std::string& ident) {
    for (const CharsetIdent& c : kCharsets) {
        if (c.Value == charset) {
            ident = c.Name;
            return true;
        }
    }
    return false;
}

bool IdentToCharset(const std::string& ident, int& charset) {
    for (const CharsetIdent& c : kCharsets) {
        if (strcasecmp(c.Name, ident.c_str()) == 0) {
            charset = c.Value;
            return true;
        }
    }
    return false;
}

uint32_t ApplyPenMode(TPenMode mode, uint32_t pen, uint32_t dest) {
    constexpr uint32_t m = 0x00FFFFFF;
    pen &= m;
    dest &= m;
    switch (mode) {
        case pmBlack: return 0;
        case pmWhite: return m;
        case pmNop: return dest;
        case pmNot: return ~dest & m;
        case pmCopy: return pen;
        case pmNotCopy: return ~pen & m;
        case pmMergePenNot: return (pen | ~dest) & m;
        case pmMaskPenNot: return pen & ~dest & m;
        case pmMergeNotPen: return (~pen | dest) & m;
        case pmMaskNotPen: return ~pen & dest & m;
        case pmMerge: return pen | dest;
        case pmNotMerge: return ~(pen | dest) & m;
        case pmMask: return pen & dest;
        case pmNotMask: return ~(pen & dest) & m;
        case pmXor: return pen ^ dest;
        case pmNotXor: return ~(pen ^ dest) & m;
    }
    return pen;
}

void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// ---- TPen

void TPen::SetColor(TColor value) {
    if (FData.Color == value) return;
    FData.Color = value;
    Changed();
}

void TPen::SetWidth(int value) {
    if (value < 1) value = 1;
    if (FData.Width == value) return;
    FData.Width = value;
    Changed();
}

void TPen::SetStyle(TPenStyle value) {
    if (FData.Style == value) return;
    FData.Style = value;
    Changed();
}

void TPen::SetMode(TPenMode value) {
    if (FData.Mode == value) return;
    FData.Mode = value;
    Changed();
}

void TPen::Assign(const TPersistent* Source) {
    if (const auto* pen = dynamic_cast<const TPen*>(Source)) {
        if (FData == pen->FData) return;
        FData = pen->FData;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

// ---- TBrush

void TBrush::SetColor(TColor value) {
    if (FData.Color == value) return;
    FData.Color = value;
    Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
    if (FData.Style == value) return;
    FData.Style = value;
    Changed();
}

void TBrush::Assign(const TPersistent* Source) {
    if (const auto* brush = dynamic_cast<const TBrush*>(Source)) {
        if (FData == brush->FData) return;
        FData = brush->FData;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

// ---- TFont

void TFont::SetName(const std::string& value) {
    if (value.empty() || FData.Name == value) return;
    FData.Name = value;
    Changed();
}

int TFont::Size() const { return -MulDiv(FData.Height, 72, FPixelsPerInch); }

void TFont::SetSize(int value) { SetHeight(-MulDiv(value, FPixelsPerInch, 72)); }

void TFont::SetHeight(int value) {
    if (FData.Height == value) return;
    FData.Height = value;
    Changed();
}

void TFont::SetStyle(TFontStyles value) {
    if (FData.Style == value) return;
    FData.Style = value;
    Changed();
}

void TFont::SetColor(TColor value) {
    if (FData.Color == value) return;
    FData.Color = value;
    Changed();
}

void TFont::SetPitch(TFontPitch value) {
    if (FData.Pitch == value) return;
    FData.Pitch = value;
    Changed();
}

void TFont::SetOrientation(int value) {
    if (FData.Orientation == value) return;
    FData.Orientation = value;
    Changed();
}

void TFont::SetCharset(TFontCharset value) {
    if (FData.Charset == value) return;
    FData.Charset = value;
    Changed();
}

void TFont::SetPixelsPerInch(int value) {
    if (value > 0) FPixelsPerInch = value;
}

void TFont::SetData(const TFontData& value) {
    if (FData == value) return;
    FData = value;
    Changed();
}

void TFont::Assign(const TPersistent* Source) {
    if (const auto* font = dynamic_cast<const TFont*>(Source)) {
        TFontData data = font->FData;
        data.Height = MulDiv(data.Height, FPixelsPerInch, font->FPixelsPerInch);
        SetData(data);
        return;
    }
    TGraphicsObject::Assign(Source);
}

// ---- published properties

namespace {
const bool kIdentsRegistered = [] {
    RegisterIntegerIdents<TColor>("TColor", ColorToIdent, IdentToColor);
    RegisterIntegerIdents<int>("TFontCharset", CharsetToIdent, IdentToCharset);
    return true;
}();
}  // namespace

PUBLISHED(TPen, TGraphicsObject,
    PROPERTY("Color", &TPen::Color, &TPen::SetColor, Idents("TColor"), Default(clBlack)),
    PROPERTY("Mode", &TPen::Mode, &TPen::SetMode, Default(pmCopy)),
    PROPERTY("Style", &TPen::Style, &TPen::SetStyle, Default(psSolid)),
    PROPERTY("Width", &TPen::Width, &TPen::SetWidth, Default(1)));

PUBLISHED(TBrush, TGraphicsObject,
    PROPERTY("Color", &TBrush::Color, &TBrush::SetColor, Idents("TColor"), Default(clWhite)),
    PROPERTY("Style", &TBrush::Style, &TBrush::SetStyle, Default(bsSolid)));

PUBLISHED(TFont, TGraphicsObject,
    PROPERTY("Charset", &TFont::Charset, &TFont::SetCharset, Idents("TFontCharset"), Default(DEFAULT_CHARSET)),
    PROPERTY("Color", &TFont::Color, &TFont::SetColor, Idents("TColor"), Default(clWindowText)),
    PROPERTY("Height", &TFont::Height, &TFont::SetHeight, Default(-11)),
    PROPERTY("Name", &TFont::Name, &TFont::SetName, Default("MS Sans Serif")),
    PROPERTY("Orientation", &TFont::Orientation, &TFont::SetOrientation, Default(0)),
    PROPERTY("Pitch", &TFont::Pitch, &TFont::SetPitch, Default(fpDefault)),
    PROPERTY("Size", &TFont::Size, &TFont::SetSize, Stored(false)),
    PROPERTY("Style", &TFont::Style, &TFont::SetStyle, Default(TFontStyles{})));
