#include "platform/gfx/graphics.h"

#include <cstdlib>

namespace {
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
