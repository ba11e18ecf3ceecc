/*
 * Checks the transparent base control for its defaults, its client area inside each border style,
 * the lookup of the dialog panel around it and the rotated font copy. A last test renders all
 * border styles with a button and a check box to a picture. The tests share no fixture; each
 * builds the controls it needs.
 */
#include "toolkit/HVKTransparentControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/gfx/graphics.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "toolkit/HVKDialogBackGroundPanel.h"

TEST(TransparentControl, Construction) {
    THVKTransparentControl c(nullptr);
    EXPECT_TRUE(c.TabStop());
    // TabStop() and TabStopFlag() are separate values: the first reads true while the second is
    // still false.
    EXPECT_FALSE(c.TabStopFlag());
    EXPECT_FALSE(c.TransparentMode());
    EXPECT_EQ(c.ShadowDepth(), 3);
    EXPECT_EQ(c.ControlBorderStyle(), cbsFrameIn);
    // The call must not change what Enabled() reports.
    c.SetEnabled(false);
    EXPECT_TRUE(c.Enabled());
}

TEST(TransparentControl, ClientAreaInsideTheFrame) {
    const struct {
        TControlBorderStyle style;
        int inset;
    } cases[] = {{cbsNone, 0}, {cbsIn, 2}, {cbsOut, 2}, {cbsFrameIn, 4}, {cbsFrameOut, 4}};
    for (const auto& c : cases) {
        THVKTransparentControl control(nullptr);
        control.SetBounds(0, 0, 100, 50);
        control.SetControlBorderStyle(c.style);
        TRect r = control.ClientRect();
        // The rectangle is adjusted in place. For cbsFrameIn, a control of 100 by 50 ends up with
        // 4, 4, 96, 46.
        control.AdjustClientRect(r);
        EXPECT_EQ(r, (TRect{c.inset, c.inset, 100 - c.inset, 50 - c.inset})) << c.style;
    }
}

// A control looks up its panel when its own parent is set, so moving an ancestor leaves the old
// answer in place below it. SetParentAgain on the moved control brings its children up to date.
TEST(TransparentControl, FindsItsDialogFrameUnderEveryParentChain) {
    TForm form(nullptr);
    auto* frame = new THVKDialogBackGroundPanel(&form);
    frame->SetParent(&form);
    auto* outer = new THVKTransparentControl(&form);
    auto* inner = new THVKTransparentControl(&form);
    inner->SetParent(outer);
    EXPECT_EQ(inner->DialogPanel(), nullptr);
    outer->SetParent(frame);
    EXPECT_EQ(outer->DialogPanel(), frame);
    EXPECT_EQ(inner->DialogPanel(), nullptr);  // its own parent did not change
    THVKTransparentControl::SetParentAgain(outer);
    EXPECT_EQ(inner->DialogPanel(), frame);
    // Takes outer off the frame before the frame is deleted, so both controls can still be asked
    // afterwards. Neither may go on returning the deleted panel.
    outer->SetParent(&form);
    delete frame;
    EXPECT_EQ(outer->DialogPanel(), nullptr);
    EXPECT_EQ(inner->DialogPanel(), nullptr);
}

TEST(TransparentControl, RotateFontTurnsACopy) {
    TFont font;
    font.SetName("DejaVu Sans");
    font.SetHeight(-13);
    font.SetStyle({fsBold, fsItalic});
    font.SetPitch(fpFixed);
    auto old = std::make_unique<TFont>();
    // The old font is handed over by unique_ptr, so the caller's pointer is empty after the call.
    // An orientation of 900 is 90 degrees, counted in tenths. The source font must keep its
    // orientation of 0.
    const std::unique_ptr<TFont> turned = THVKTransparentControl::RotateFont(&font, 900, std::move(old));
    EXPECT_EQ(turned->Name(), "DejaVu Sans");
    EXPECT_EQ(turned->Height(), -13);
    EXPECT_EQ(turned->Style(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(turned->Pitch(), fpFixed);
    EXPECT_EQ(turned->Orientation(), 900);
    EXPECT_EQ(turned->Charset(), ANSI_CHARSET);
    EXPECT_EQ(font.Orientation(), 0);
}

TEST(TransparentControl, BorderStylesRenderToPng) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 320, 120);
    auto* frame = new THVKDialogBackGroundPanel(&form);
    frame->SetParent(&form);
    frame->SetAlign(alClient);
    frame->SetHasCaption(true);
    frame->SetCaption("Framed controls");
    const TControlBorderStyle styles[] = {cbsNone, cbsIn, cbsOut, cbsFrameIn, cbsFrameOut};
    for (int i = 0; i < 5; ++i) {
        auto* c = new THVKTransparentControl(&form);
        c->SetParent(frame);
        // Steps of 60 with a width of 50 leave gaps of 10; the fifth control ends at 300, inside
        // the form's width of 320.
        c->SetBounds(10 + 60 * i, 40, 50, 40);
        c->SetControlBorderStyle(styles[i]);
    }
    auto* button = new THVKTransparentButton(&form);
    button->SetParent(frame);
    button->SetBounds(10, 88, 75, 25);
    button->SetCaption("Button");
    auto* check = new THVKTransparentCheckBox(&form);
    check->SetParent(frame);
    check->SetBounds(100, 92, 100, 17);
    check->SetCaption("Check box");
    form.Show();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    // Only the writing of the picture is checked, not its pixels.
    EXPECT_TRUE(TakeScreenshot(&form, std::string(QV_TEST_PICTURES) + "/HVKTransparentControl.png"));
}
