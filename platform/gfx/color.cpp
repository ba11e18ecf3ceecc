/*
 * Resolves colour values to plain RGB and converts them to and from text. System colours are
 * looked up by index in a fixed table, and ColorToRGB is the step that brings special values down
 * to red, green and blue. StringToColor reads back what ColorToString writes: both use the same
 * name table, with a hexadecimal form for colours that have no name. CaptionGradient resolves its
 * two ends first and then blends them.
 */
#include "platform/gfx/color.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <strings.h>

#include "platform/core/exception.h"
#include "platform/core/sysutils.h"

namespace {
// The classic light-grey scheme, by system colour index.
constexpr TColor kSystemPalette[COLOR_ENDCOLORS + 1] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(192, 192, 192),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3D dark shadow
    RGB(223, 223, 223),  // 3D light
    RGB(0, 0, 0),        // info text
    RGB(255, 255, 225),  // info background
    RGB(192, 192, 192),  // (unused index)
    RGB(0, 0, 128),      // hot light
    RGB(16, 132, 208),   // gradient of the active caption
    RGB(181, 181, 181),  // gradient of the inactive caption
    RGB(0, 0, 128),      // menu highlight
    RGB(192, 192, 192),  // menu bar
};

// Pairs a value with its identifier; the table is searched from the front in both directions, so
// the first entry wins if two share a value.
struct ColorIdent {
    TColor Value;
    const char* Name;
};

constexpr ColorIdent kColorIdents[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"}, {clActiveBorder, "clActiveBorder"}, {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"}, {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"}, {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"}, {clInfoText, "clInfoText"},
    {clMenu, "clMenu"}, {clMenuBar, "clMenuBar"}, {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"}, {clNone, "clNone"}, {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
};
}  // namespace

// An index outside the table gives black instead of failing, so a damaged system colour value
// still resolves.
TColor GetSysColor(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kSystemPalette))) return clBlack;
    return kSystemPalette[index];
}

TColor ColorToRGB(TColor color) {
    // The low byte of a system colour is its index in the palette. This test comes first, since
    // masking such a value like an ordinary colour would yield the index as a shade.
    if (IsSystemColor(color)) return GetSysColor(static_cast<int>(static_cast<uint32_t>(color) & 0xFF));
    // These two markers stand for no colour of their own, so they need a fixed answer before the
    // masking below.
    if (color == clNone || color == clDefault) return clBlack;
    return static_cast<TColor>(static_cast<uint32_t>(color) & 0x00FFFFFFu);
}

// When nothing matches, ident keeps its old content; IdentToColor treats color the same way.
bool ColorToIdent(TColor color, std::string& ident) {
    for (const ColorIdent& c : kColorIdents) {
        if (c.Value == color) {
            ident = c.Name;
            return true;
        }
    }
    return false;
}

bool IdentToColor(const std::string& ident, TColor& color) {
    for (const ColorIdent& c : kColorIdents) {
        // Names are matched without regard to case, so "CLRED" is read as clRed.
        if (strcasecmp(c.Name, ident.c_str()) == 0) {
            color = c.Value;
            return true;
        }
    }
    return false;
}

std::string ColorToString(TColor color) {
    std::string ident;
    if (ColorToIdent(color, ident)) return ident;
    char buf[16];
    // Eight digits keep the top byte, so system colours without a name survive the round trip; 255
    // becomes "$000000FF".
    std::snprintf(buf, sizeof buf, "$%.8X", static_cast<unsigned>(color));
    return buf;
}

// Accepts a colour name, a decimal number, or hexadecimal after "$" or "0x", the numbers with an
// optional sign. Anything it rejects raises EConvertError.
TColor StringToColor(const std::string& text) {
    TColor color = 0;
    if (IdentToColor(text, color)) return color;
    const char* s = text.c_str();
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    int base = 10;
    if (*s == '$') {
        base = 16;
        ++s;
    } else if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for one of this call.
    errno = 0;
    // strtoull would itself accept a blank or a second sign, so "--5" and "$-5" are stopped here.
    // They leave end null, which fails the check below, as does an empty text.
    unsigned long long v = *s && *s != '-' && *s != '+' && *s != ' ' ? std::strtoull(s, &end, base) : 0;
    // Hexadecimal may use all 32 bits. Decimal must fit a signed 32-bit value, so 2147483648
    // passes only with a minus sign; trailing characters, as in "12ab", fail as well.
    bool ok = end && *end == '\0' && errno == 0 && v <= (base == 16 ? 0xFFFFFFFFull : 0x80000000ull) &&
              (base == 16 || negative || v <= 0x7FFFFFFFull);
    if (!ok) throw EConvertError("'" + text + "' is not a valid integer value");
    uint32_t bits = static_cast<uint32_t>(v);
    // Negated as unsigned, where wrapping is well defined: "-1" gives $FFFFFFFF.
    if (negative) bits = 0u - bits;
    return static_cast<TColor>(bits);
}

// Entry 0 is the caption colour and entry 255 the gradient colour; system colours may be passed
// for either.
std::array<TColor, 256> CaptionGradient(TColor Caption, TColor Gradient) {
    const TColor c = ColorToRGB(Caption);
    const TColor g = ColorToRGB(Gradient);
    std::array<TColor, 256> strip{};
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        // The two weights add up to 1. From (0, 0, 128) to (16, 132, 208), entry 51 has t = 0.2
        // and mixes to 3.2, 26.4 and 144 before rounding.
        auto mix = [t](int gv, int cv) { return RoundClamp(gv * t + cv * (1 - t), 0, 255, 0); };
        strip[static_cast<size_t>(i)] =
            RGB(mix(GetRValue(g), GetRValue(c)), mix(GetGValue(g), GetGValue(c)), mix(GetBValue(g), GetBValue(c)));
    }
    return strip;
}
