#include "platform/gfx/color.h"

#include <gtest/gtest.h>

#include "platform/core/exception.h"

TEST(Color, EncodingAndComponents) {
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
    EXPECT_EQ(GetRValue(0x563412), 0x12);
    EXPECT_EQ(GetGValue(0x563412), 0x34);
    EXPECT_EQ(GetBValue(0x563412), 0x56);
    EXPECT_EQ(clBtnFace, static_cast<TColor>(0x8000000F));
    EXPECT_LT(clBtnFace, 0);
    EXPECT_EQ(clBtnFace, -2147483648 + 15);
    EXPECT_TRUE(IsSystemColor(clWindowText));
    EXPECT_FALSE(IsSystemColor(clRed));
    EXPECT_FALSE(IsSystemColor(clNone));
}

TEST(Color, ColorToRgbFromTheClassicPalette) {
    struct Case {
        TColor In, Out;
    };
    const Case cases[] = {
        {clBtnFace, RGB(192, 192, 192)}, {clWindow, clWhite},         {clWindowText, clBlack},
        {clBtnShadow, RGB(128, 128, 128)}, {clBtnHighlight, clWhite}, {clHighlight, RGB(0, 0, 128)},
        {clInfoBk, RGB(255, 255, 225)},  {clRed, clRed},              {clNone, clBlack},
        {SystemColor(200), clBlack},     {static_cast<TColor>(0x02FF0000), clBlue},
    };
    for (const Case& c : cases) EXPECT_EQ(ColorToRGB(c.In), c.Out) << std::hex << c.In;
}

TEST(Color, IdentifiersBothWays) {
    std::string ident;
    EXPECT_TRUE(ColorToIdent(clBtnFace, ident));
    EXPECT_EQ(ident, "clBtnFace");
    EXPECT_TRUE(ColorToIdent(clSilver, ident));
    EXPECT_EQ(ident, "clSilver");
    EXPECT_FALSE(ColorToIdent(0x123456, ident));
    TColor c = 0;
    EXPECT_TRUE(IdentToColor("CLWINDOWTEXT", c));
    EXPECT_EQ(c, clWindowText);
    EXPECT_FALSE(IdentToColor("clNoSuch", c));
    EXPECT_EQ(ColorToString(cl3DDkShadow), "cl3DDkShadow");
    EXPECT_EQ(ColorToString(0x00FF8000), "$00FF8000");
    EXPECT_EQ(StringToColor("clInfoBk"), clInfoBk);
    EXPECT_EQ(StringToColor("$00FF8000"), 0x00FF8000);
    EXPECT_EQ(StringToColor("$8000000F"), clBtnFace);
    EXPECT_EQ(StringToColor("255"), clRed);
    EXPECT_EQ(StringToColor("-2147483633"), clBtnFace);
    for (const char* bad : {"", "clFoo", "12x", "$", "$123456789", "99999999999"})
        EXPECT_THROW(StringToColor(bad), EConvertError) << bad;
}

TEST(CaptionGradient, RunsFromTheCaptionColourToTheGradientColour) {
    const auto strip = CaptionGradient(RGB(0, 0, 128), RGB(16, 132, 208));
    EXPECT_EQ(strip[0], RGB(0, 0, 128));
    EXPECT_EQ(strip[255], RGB(16, 132, 208));
    // 132 * 51 / 255 = 26.4 and 128 + 80 * 51 / 255 = 144
    EXPECT_EQ(strip[51], RGB(3, 26, 144));
}
