#include "toolkit/UPlattformTools.h"

#include <gtest/gtest.h>

TEST(UPlattformToolsTest, LayeredAttributesAndDeactivation) {
    HWND wnd = CreateWindowHandle("TForm", "layered", nullptr, [](TMessage&) {});
    EXPECT_FALSE(SetLayeredWindowAttributes(wnd, 0x00FF00FF, 128, LWA_ALPHA));  // not layered yet
    SetWindowLong(wnd, GWL_EXSTYLE, GetWindowLong(wnd, GWL_EXSTYLE) | WS_EX_LAYERED | WS_EX_TOPMOST);
    EXPECT_TRUE(SetLayeredWindowAttributes(wnd, 0x00FF00FF, 128, LWA_ALPHA | LWA_COLORKEY));
    TLayeredAttributes attributes;
    ASSERT_TRUE(GetLayeredWindowAttributes(wnd, attributes));
    EXPECT_EQ(attributes.Alpha, 128);
    EXPECT_EQ(attributes.ColorKey, 0x00FF00FFu);

    EXPECT_TRUE(ActivateLayeredWindow(wnd));
    EXPECT_EQ(GetWindowLong(wnd, GWL_EXSTYLE) & WS_EX_LAYERED, WS_EX_LAYERED);
    EXPECT_TRUE(DeactivateLayeredWindow(wnd));
    EXPECT_EQ(GetWindowLong(wnd, GWL_EXSTYLE), WS_EX_TOPMOST);
    EXPECT_FALSE(SetLayeredWindowAttributes(wnd, 0, 255, LWA_ALPHA));
    DestroyWindowHandle(wnd);
}
