#include "toolkit/UPlattformTools.h"

#include <gtest/gtest.h>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"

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

TEST(UPlattformToolsTest, LayeredWindowImageAppliesAlphaAndColourKey) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 120, 90);
    form.SetColor(clFuchsia);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 40, 30);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clNavy);
    EXPECT_TRUE(LayeredWindowImage(&form).Data.empty());  // nothing painted yet
    form.Show();
    Application->ProcessMessages();
    const TPoint client = form.ClientOffset();
    auto at = [&](const TImagePixels& image, int x, int y) {
        return image.Data[static_cast<std::size_t>(client.Y + y) * image.Width + client.X + x];
    };

    const TImagePixels opaque = LayeredWindowImage(&form);
    ASSERT_EQ(opaque.Width, form.WindowImage()->Width());
    EXPECT_TRUE(opaque.Alpha);
    EXPECT_EQ(at(opaque, 80, 60), 0xFFFF00FFu);
    EXPECT_EQ(at(opaque, 20, 20), 0xFF000080u);

    SetWindowLong(form.Handle(), GWL_EXSTYLE, WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(form.Handle(), clFuchsia, 128, LWA_ALPHA | LWA_COLORKEY));
    const TImagePixels layered = LayeredWindowImage(&form);
    EXPECT_EQ(at(layered, 80, 60), 0x00FF00FFu);  // the key: fully transparent
    EXPECT_EQ(at(layered, 20, 20), 0x80000080u);  // everything else at the layered alpha

    ASSERT_TRUE(SetLayeredWindowAttributes(form.Handle(), clFuchsia, 128, LWA_COLORKEY));
    EXPECT_EQ(at(LayeredWindowImage(&form), 20, 20), 0xFF000080u);
    DeactivateLayeredWindow(form.Handle());
    EXPECT_EQ(at(LayeredWindowImage(&form), 80, 60), 0xFFFF00FFu);
}
