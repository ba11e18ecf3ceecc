#include "toolkit/UTDColorDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "platform/core/exception.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/picture.h"
#include "platform/ui/application.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKTransparentControl.h"

namespace {

struct ColorDialogResponder : TModalResponderScope {
    explicit ColorDialogResponder(std::function<void(TColorDialogForm&)> r)
        : TModalResponderScope([r](TCustomForm& form) { r(dynamic_cast<TColorDialogForm&>(form)); }) {}
};

// Each test starts from the HSV model with the cross and slider of the colour shown.
class ColorDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        TColorDialogForm* form = TColorDialogForm::Instance();
        form->ColorModelSelect->SelectByUser(1);
        form->SetWidth(205);
    }
    static void Leave(TEdit* edit, TColorDialogForm& form) {
        edit->SetFocus();
        form.OkButton->SetFocus();
    }
    static TColor FieldPixel(TColorDialogForm& form, int x, int y) {
        return form.BigColorGradientImage->Picture()->Bitmap()->Canvas()->Pixels(x, y);
    }
};

}  // namespace

TEST(ColorConversion, HexconeBothWays) {
    const struct {
        int r, g, b;
        double h, s, v;
    } cases[] = {
        {255, 0, 0, 360, 1, 1},  // red is the largest channel and green the smallest: 5 + 1 sextants
        {128, 128, 128, 0, 0, 128 / 255.0},
        {0, 255, 0, 120, 1, 1},
        {0, 0, 255, 240, 1, 1},
        {255, 255, 0, 60, 1, 1},
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        double h = -1, s = -1, v = -1;
        RGB_to_HSL(c.r, c.g, c.b, h, s, v);
        EXPECT_DOUBLE_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_DOUBLE_EQ(s, c.s);
        EXPECT_DOUBLE_EQ(v, c.v);
        EXPECT_EQ(HSL_to_RGB(c.v, c.s, c.h), RGB(c.r, c.g, c.b));
    }
    EXPECT_EQ(HSL_to_RGB(1, 1, 0), RGB(255, 0, 0));
    EXPECT_EQ(HSL_to_RGB(0.5, 0, 0), RGB(128, 128, 128));  // 127.5 rounds to the even 128
    EXPECT_EQ(HSL_to_RGB(1, 1, std::nan("")), RGB(255, 0, 0));
}

TEST_F(ColorDialogTest, PureRedAndGreyPlaceCrossAndSlider) {
    const struct {
        TColor color;
        TPoint cross;
        int slider;
    } cases[] = {{RGB(255, 0, 0), {255, 0}, 255}, {RGB(128, 128, 128), {0, 255}, 128}};
    for (const auto& c : cases) {
        bool checked = false;
        ColorDialogResponder scope([&](TColorDialogForm& form) {
            EXPECT_EQ(form.CrossPosition(), c.cross);
            EXPECT_EQ(form.BlueSlider->Position(), c.slider);
            EXPECT_EQ(FieldPixel(form, 0, 0), RGB(255, 0, 0));
            checked = true;
            form.CancelButton->Click();
        });
        TColor color = c.color;
        EXPECT_EQ(TColorDialogForm::Execute(nullptr, nullptr, color), mrCancel);
        EXPECT_EQ(color, c.color);
        EXPECT_TRUE(checked);
    }
}

TEST_F(ColorDialogTest, OkReturnsTheBasicColourClickedAndCancelKeepsTheColour) {
    ColorDialogResponder scope([](TColorDialogForm& form) {
        form.ColorButton(8)->Click();  // row 2, first: FF0000
        EXPECT_EQ(form.PressedButton(), form.ColorButton(8));
        EXPECT_EQ(form.ColorButton(8)->ControlBorderStyle(), cbsFrameIn);
        form.ColorButton(12)->Click();
        EXPECT_EQ(form.ColorButton(8)->ControlBorderStyle(), cbsFrameOut);
        EXPECT_EQ(form.GreenValueEdit->Text(), "255");
        EXPECT_EQ(form.BlueValueEdit->Text(), "255");
        form.OkButton->Click();
    });
    TColor color = clBlack;
    EXPECT_EQ(TColorDialogForm::Execute(nullptr, nullptr, color), mrOk);
    EXPECT_EQ(color, RGB(0, 255, 255));
    // The frame's close icon is a cancel.
    ColorDialogResponder cancel([](TColorDialogForm& form) { form.ColorButton(0)->Click(); });
    color = clBlack;
    EXPECT_EQ(TColorDialogForm::Execute(nullptr, nullptr, color), mrCancel);
    EXPECT_EQ(color, clBlack);
}

TEST_F(ColorDialogTest, EditValuesWrapAtAByteAndTextThatIsNoNumberRaises) {
    ColorDialogResponder scope([](TColorDialogForm& form) {
        form.ColorModelSelect->SelectByUser(0);
        EXPECT_EQ(form.ColorModel(), cmRGB);
        form.RedValueEdit->SetText("300");
        form.GreenValueEdit->SetText("");
        form.BlueValueEdit->SetText("7");
        Leave(form.RedValueEdit, form);
        EXPECT_EQ(form.PreviewColor(), RGB(44, 0, 7));
        EXPECT_EQ(form.CrossPosition(), (TPoint{0, 44}));
        EXPECT_EQ(form.BlueSlider->Position(), 7);
        EXPECT_EQ(FieldPixel(form, 10, 20), RGB(20, 10, 7));  // red down, green across, blue from the slider
        form.GreenValueEdit->SetText("lots");
        EXPECT_THROW(Leave(form.GreenValueEdit, form), EConvertError);
        EXPECT_EQ(form.PreviewColor(), RGB(44, 0, 7));
        form.GreenValueEdit->SetText("0");
        form.OkButton->Click();
    });
    TColor color = clWhite;
    TColorDialogForm::Execute(nullptr, nullptr, color);
    EXPECT_EQ(color, RGB(44, 0, 7));
}

TEST_F(ColorDialogTest, TheCrossFollowsTheMouseInsideTheField) {
    ColorDialogResponder scope([](TColorDialogForm& form) {
        form.ColorButton(0)->Click();
        form.DialogExpandButton->Click();  // the field is in the part that expands
        SimulateMouseDown(form.BigColorGradientImage, mbLeft, {}, 10, 20);
        EXPECT_EQ(form.PressedButton(), nullptr);
        EXPECT_EQ(form.CrossPosition(), (TPoint{10, 20}));
        EXPECT_EQ(form.PreviewColor(), HSL_to_RGB(1, 1 - 20 / 255.0, 10 / 255.0 * 360));
        SimulateMouseMove(form.BigColorGradientImage, TShiftState{ssLeft}, 300, -5);
        EXPECT_EQ(form.CrossPosition(), (TPoint{255, 0}));
        SimulateMouseUp(form.BigColorGradientImage, mbLeft, {}, 300, -5);
        SimulateMouseMove(form.BigColorGradientImage, {}, 40, 40);  // released: no more following
        EXPECT_EQ(form.CrossPosition(), (TPoint{255, 0}));
        EXPECT_EQ(form.PreviewColor(), RGB(255, 0, 0));
        // the cross leaves the point itself free
        EXPECT_EQ(FieldPixel(form, 100, 100), HSL_to_RGB(1, 1 - 100 / 255.0, 100 / 255.0 * 360));
        SimulateClick(form.BigColorGradientImage, mbLeft, {}, 100, 100);
        EXPECT_EQ(FieldPixel(form, 100, 100), form.PreviewColor());
        EXPECT_EQ(FieldPixel(form, 100, 99), clAqua);
        EXPECT_EQ(FieldPixel(form, 101, 100), clAqua);
        // The slider holds the value.
        form.BlueSlider->SetPosition(0);
        EXPECT_EQ(form.PreviewColor(), clBlack);
        form.CancelButton->Click();
    });
    TColor color = clBlack;
    TColorDialogForm::Execute(nullptr, nullptr, color);
}

TEST_F(ColorDialogTest, CustomColoursComeInAndGoBack) {
    TCustomColors own;
    TColorDialogForm::GetCustomColors(own);
    TCustomColors colors;
    for (int i = 0; i < 16; ++i) colors[static_cast<size_t>(i)] = RGB(i * 10, 0, 255 - i * 10);
    ColorDialogResponder scope([&](TColorDialogForm& form) {
        for (int i = 0; i < 16; ++i) EXPECT_EQ(form.ColorButton(48 + i)->Color(), colors[static_cast<size_t>(i)]);
        form.ColorButton(50)->Click();
        EXPECT_EQ(form.LastSelectedCustomColorPanelName(), "HVKTransparentControl51");
        EXPECT_EQ(form.PreviewColor(), colors[2]);
        form.ColorButton(1)->Click();  // FFFF80
        form.DialogExpandButton->Click();
        form.AddToCustomColorButton->Click();
        // Dragging the preview onto a custom colour.
        form.ColorButton(40)->Click();  // black
        TControl* preview = form.ColorPreviewPanel;
        const TPoint target = preview->ScreenToClient(form.ColorButton(63)->ClientToScreen(TPoint{8, 8}));
        SimulateMouseDown(preview, mbLeft, {}, 10, 10);
        SimulateMouseMove(preview, TShiftState{ssLeft}, target.X, target.Y);
        SimulateMouseUp(preview, mbLeft, {}, target.X, target.Y);
        form.CancelButton->Click();
    });
    TColor color = clBlack;
    TColorDialogForm::Execute(nullptr, &colors, color);
    EXPECT_EQ(colors[2], RGB(255, 255, 128));
    EXPECT_EQ(colors[15], clBlack);
    EXPECT_EQ(colors[0], RGB(0, 0, 255));
    // Without an array the form keeps its own, which now are these.
    ColorDialogResponder none([](TColorDialogForm& form) { form.CancelButton->Click(); });
    TColorDialogForm::Execute(nullptr, nullptr, color);
    TCustomColors kept;
    TColorDialogForm::GetCustomColors(kept);
    EXPECT_EQ(kept, colors);
    TColorDialogForm::SetCustomColors(own);
}

TEST_F(ColorDialogTest, TheExpandButtonTogglesTheCustomPart) {
    TColorDialogForm* form = TColorDialogForm::Instance();
    EXPECT_EQ(form->Width(), 205);
    form->DialogExpandButton->Click();
    EXPECT_EQ(form->Width(), 588);
    EXPECT_EQ(form->DialogExpandButton->Caption(), "<< Define Custom Colors");
    form->DialogExpandButton->Click();
    EXPECT_EQ(form->Width(), 205);
    EXPECT_EQ(form->DialogExpandButton->Caption(), "Define Custom Colors >>");
}

TEST_F(ColorDialogTest, RendersToPng) {
    std::filesystem::create_directories(QV_TEST_PICTURES);
    ColorDialogResponder scope([](TColorDialogForm& form) {
        form.DialogExpandButton->Click();
        form.ColorButton(21)->Click();
        Application->ProcessMessages();
        EXPECT_TRUE(TakeScreenshot(&form, std::string(QV_TEST_PICTURES) + "/UTDColorDialog.png"));
        form.DialogExpandButton->Click();
        Application->ProcessMessages();
        EXPECT_TRUE(TakeScreenshot(&form, std::string(QV_TEST_PICTURES) + "/UTDColorDialog_collapsed.png"));
        form.CancelButton->Click();
    });
    TColor color = RGB(0, 128, 255);
    TColorDialogForm::Execute(nullptr, nullptr, color);
}
