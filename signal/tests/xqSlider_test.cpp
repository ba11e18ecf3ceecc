#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/picture.h"
#include "platform/stream/filer.h"
#include "platform/ui/input.h"
#include "signal/tests/gaugeform.h"
#include "signal/xqGaugeUtils.h"
#include "signal/xqSlider.h"

namespace {

std::unique_ptr<TXqSlider> MakeSlider() { return std::unique_ptr<TXqSlider>(New<TXqSlider>(nullptr)); }

// The slider as the slider panel sets it up.
void PanelSetup(TXqSlider& s) {
    s.SetColor(clBtnFace);
    for (TFont* font : {s.Font(), s.LabelingFont()}) {
        font->SetName("Arial");
        font->SetSize(8);
        font->SetColor(clWindowText);
    }
    s.SetValueMin(-10);
    s.SetValueMax(10);
    s.SetLabelingGap(1);
    s.SetLabelingStyle(lbsSymmetric);
    s.SetKind(sbVertical);
    s.SetReduceFlicker(true);
}

std::string SliderStream(const std::string& properties) {
    return "object TXqSlider\r\n" + properties + "end\r\n";
}

TXqSlider* Read(const std::string& text, std::unique_ptr<TComponent>& holder) {
    holder.reset(ReadComponentFromText(text, nullptr));
    return dynamic_cast<TXqSlider*>(holder.get());
}

// A picture of Width x Height in Background with a filled ellipse in Shape.
void Picture(TPicture& picture, int Width, int Height, TColor Background, TColor Shape) {
    TBitmap b;
    b.SetSize(Width, Height);
    b.Canvas()->Brush()->SetColor(Background);
    b.Canvas()->FillRect(TRect{0, 0, Width, Height});
    b.Canvas()->Brush()->SetColor(Shape);
    b.Canvas()->Pen()->SetColor(Shape);
    b.Canvas()->Ellipse(0, 0, Width, Height);
    picture.SetGraphic(&b);
}

// A dark groove down the middle of the background.
void Groove(TPicture& picture) {
    TBitmap b;
    b.SetSize(9, 1);
    for (int x = 0; x < 9; ++x) b.Canvas()->SetPixels(x, 0, x == 4 ? clGray : ColorToRGB(clBtnFace));
    picture.SetGraphic(&b);
}

}  // namespace

TEST(XqSlider, ButtonStandsAtItsValue) {
    TGaugeForm f(60, 170);
    auto* s = f.Add<TXqSlider>(0, 0, 49, 165);
    f.Paint();
    EXPECT_EQ(s->ButtonRect().Bottom, 157);
    s->SetValue(100);
    EXPECT_EQ(s->ButtonRect().Bottom, 18);
    f.Paint();
    EXPECT_EQ(s->ButtonRect(), (TRect{(49 - 40) / 2 + 1, 8, (49 - 40) / 2 + 41, 18}));
}

TEST(XqSlider, ValuesSnapClampAndReportEveryChange) {
    auto s = MakeSlider();
    std::vector<double> changes;
    s->OnValueChange = [&](TObject* sender) {
        EXPECT_EQ(sender, s.get());
        changes.push_back(s->Value());
    };
    s->SetValueStepWidth(0.5);
    for (double v : {1.26, 0.25, 150.0, 150.0, 99.8}) s->SetValue(v);
    EXPECT_EQ(changes, (std::vector<double>{1.5, 0, 100}));
    s->SetValueStepWidth(3);
    EXPECT_EQ(s->Value(), 99);
    s->SetValue(std::nan(""));
    EXPECT_EQ(s->Value(), 99);

    s->SetValueMin(100);
    s->SetValueMax(-5);
    EXPECT_EQ(s->ValueMin(), 0);
    EXPECT_EQ(s->ValueMax(), 100);
    s->SetValueMax(50);
    EXPECT_EQ(s->Value(), 99);
    s->SetLabelingGap(0);
    EXPECT_EQ(s->LabelingGap(), 5);
}

TEST(XqSlider, RangesFollowTheScale) {
    auto s = MakeSlider();
    s->SetRangeNumber(3);
    for (int i = 1; i <= 3; ++i) {
        s->SetRangeCurrent(i);
        s->SetRangeLimit(30.0 * i);
        s->SetRangeColor(RGB(i, 0, 0));
    }
    s->SetValueMax(50);
    for (int i = 1; i <= 3; ++i) {
        s->SetRangeCurrent(i);
        EXPECT_EQ(s->GetRangeLimit(), i == 1 ? 30 : 50) << i;
    }
    s->SetRangeNumber(2);
    s->SetRangeCurrent(3);
    EXPECT_EQ(s->GetRangeColor(), 0);
    s->SetRangeColor(clRed);
    s->SetRangeNumber(3);
    EXPECT_EQ(s->GetRangeColor(), RGB(3, 0, 0));
    s->SetRangeNumber(0);
    s->SetRangeCurrent(17);
    EXPECT_EQ(s->RangeNumber(), 3);
    EXPECT_EQ(s->RangeCurrent(), 3);
}

TEST(XqSlider, ButtonKeepsInsideTheSlider) {
    auto s = MakeSlider();
    s->SetButtonWidth(100);
    EXPECT_EQ(s->ButtonWidth(), 47);
    s->SetButtonWidth(30);
    s->SetLabelingStyle(lbsAsymmetric);
    EXPECT_EQ(s->ButtonWidth(), 47);
    s->SetLabelingStyle(lbsBoth);
    s->SetButtonWidth(30);
    // A button picture keeps its width in the asymmetric style.
    Picture(*s->PictureButton(), 20, 10, clBlack, clRed);
    s->SetLabelingStyle(lbsAsymmetric);
    EXPECT_EQ(s->ButtonWidth(), 30);
    s->SetButtonWidth(20);
    EXPECT_EQ(s->ButtonWidth(), 30);
}

TEST(XqSlider, StreamRestoresTheValuesExactly) {
    auto s = MakeSlider();
    s->SetValueMax(200);
    s->SetValueMin(150);
    s->SetValue(150);
    s->SetRangeNumber(2);
    const std::string text = ComponentToText(s.get());
    EXPECT_EQ(text.find("Range ="), std::string::npos);
    std::unique_ptr<TComponent> holder;
    TXqSlider* copy = Read(text, holder);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Value(), 150);
    EXPECT_EQ(copy->ValueMin(), 150);
    EXPECT_EQ(copy->ValueMax(), 200);
    EXPECT_EQ(copy->RangeNumber(), 2);

    // "Ranges" keeps at most 16 ranges and at least one; the older "Range" is read as well.
    struct Case {
        int Entries, RangeNumber;
    };
    for (const Case c : {Case{0, 1}, Case{3, 3}, Case{20, 16}}) {
        std::string ranges = "  Ranges = (";
        for (int i = 0; i < c.Entries; ++i) ranges += "\r\n    255\r\n    " + std::to_string(i + 1) + ".0";
        TXqSlider* r = Read(SliderStream(ranges + ")\r\n"), holder);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->RangeNumber(), c.RangeNumber) << c.Entries;
        EXPECT_EQ(r->GetRangeLimit(), c.Entries == 0 ? 100 : 1);
    }
    TXqSlider* old = Read(SliderStream("  Range = (\r\n    (\r\n      255\r\n      40.0\r\n      65280\r\n      80.0)\r\n"
                                       "    30.0\r\n    10.0\r\n    80.0\r\n    0.5\r\n    2.0)\r\n"),
                          holder);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->RangeNumber(), 2);
    EXPECT_EQ(old->Value(), 30);
    EXPECT_EQ(old->ValueMin(), 10);
    EXPECT_EQ(old->ValueStepWidth(), 0.5);
    EXPECT_EQ(old->LabelingGap(), 2);
}

// A range without width from a stream: the button at the track's start, the last range filling the
// slide, no scale.
TEST(XqSlider, AFlatRangeDrawsTheButtonAtTheStart) {
    TGaugeForm f(60, 170);
    std::unique_ptr<TComponent> holder;
    TXqSlider* s = Read(SliderStream("  LabelingStyle = lbsBoth\r\n  Doubles = (\r\n    5.0\r\n    5.0\r\n    5.0\r\n"
                                     "    0.0\r\n    5.0)\r\n"),
                        holder);
    ASSERT_NE(s, nullptr);
    s->SetParent(&f.Form);
    s->SetBounds(0, 0, 49, 165);
    s->SetRangeColor(clRed);
    f.Paint();
    EXPECT_EQ(s->ButtonRect().Bottom, 157);
    EXPECT_EQ(f.At(s, 24, 30), clRed);
    s->SetParent(nullptr);
}

// Pressing on the slide jumps to the value under the pointer; dragging then moves the button with
// the pointer, snapped to the step width, and beyond the track's ends to the range's ends.
TEST(XqSlider, DragsFollowThePointer) {
    struct Case {
        TScrollBarKind Kind;
        double Step;
    };
    for (const Case c : {Case{sbVertical, 0}, Case{sbVertical, 5}, Case{sbHorizontal, 0}, Case{sbHorizontal, 5}}) {
        const bool vertical = c.Kind == sbVertical;
        TGaugeForm f(vertical ? 60 : 230, vertical ? 230 : 60);
        auto* s = f.Add<TXqSlider>(0, 0, vertical ? 49 : 226, vertical ? 226 : 49);
        s->SetKind(c.Kind);
        s->SetValueStepWidth(c.Step);
        f.Paint();
        // The track is 200 pixels long, 2 pixels a value unit; its start lies at 8 + 10 / 2.
        const auto at = [&](double v) {
            const int along = XqTruncPx(13 + 2 * v);
            return vertical ? TPoint{24, 226 - along} : TPoint{along, 24};
        };
        const auto snapped = [&](double v) { return XqSnap(v, c.Step); };
        std::vector<double> changes;
        s->OnValueChange = [&](TObject*) { changes.push_back(s->Value()); };
        SimulateMouseDown(s, mbLeft, {}, at(31).X, at(31).Y);
        EXPECT_DOUBLE_EQ(s->Value(), snapped(31));
        for (double v : {47.0, 63.0, 12.0}) {
            SimulateMouseMove(s, {ssLeft}, at(v).X, at(v).Y);
            EXPECT_NEAR(s->Value(), snapped(snapped(31) + v - 31), 1e-9) << v;
        }
        SimulateMouseMove(s, {ssLeft}, at(150).X, at(150).Y);
        EXPECT_EQ(s->Value(), 100);
        SimulateMouseUp(s, mbLeft, {}, at(150).X, at(150).Y);
        const size_t seen = changes.size();
        SimulateMouseMove(s, {}, at(40).X, at(40).Y);
        EXPECT_EQ(changes.size(), seen);
        // A press on the button itself starts a drag without a jump.
        f.Paint();
        const TRect b = s->ButtonRect();
        SimulateMouseDown(s, mbLeft, {}, b.Left + 1, b.Top + 1);
        EXPECT_EQ(s->Value(), 100);
        SimulateMouseUp(s, mbLeft, {}, b.Left + 1, b.Top + 1);
        EXPECT_EQ(f.ChangedByFullRepaint(), 0);
    }
}

TEST(XqSlider, ATrackWithoutLengthTakesNoValueFromTheMouse) {
    TGaugeForm f(60, 40);
    auto* s = f.Add<TXqSlider>(0, 0, 49, 26);
    f.Paint();
    SimulateMouseDown(s, mbLeft, {}, 24, 20);
    for (int y : {2, 25, 20}) SimulateMouseMove(s, {ssLeft}, 24, y);
    SimulateMouseUp(s, mbLeft, {}, 24, 20);
    EXPECT_EQ(s->Value(), 0);
}

TEST(XqSlider, StylesAtThreeValuesToPng) {
    struct Setup {
        TScrollBarKind Kind;
        TLabelingStyle Style;
        TLabelingOrientation Orientation;
        bool Transparent, ReduceFlicker, Pictures;
        int ButtonHeight;
    };
    const Setup setups[] = {
        {sbVertical, lbsSymmetric, lboLeft, false, true, false, 18},
        {sbVertical, lbsAsymmetric, lboLeft, true, false, false, 26},
        {sbVertical, lbsBoth, lboRight, false, false, true, 20},
        {sbHorizontal, lbsBoth, lboBelow, false, true, false, 18},
        {sbHorizontal, lbsAsymmetric, lboAbove, true, true, false, 40},
        {sbHorizontal, lbsLabels, lboAbove, false, false, false, 18},
    };
    int n = 0;
    for (const Setup& s : setups) {
        const bool vertical = s.Kind == sbVertical;
        const int W = vertical ? 90 : 270;
        const int H = vertical ? 270 : 90;
        TGaugeForm f(W, H);
        auto* slider = f.Add<TXqSlider>(0, 0, W, H);
        PanelSetup(*slider);
        slider->SetKind(s.Kind);
        slider->SetLabelingStyle(s.Style);
        slider->SetLabelingOrientation(s.Orientation);
        slider->SetButtonTransparent(s.Transparent);
        slider->SetReduceFlicker(s.ReduceFlicker);
        slider->SetRangeNumber(2);
        slider->SetRangeCurrent(1);
        slider->SetRangeLimit(5);
        slider->SetRangeColor(clAqua);
        slider->SetRangeCurrent(2);
        slider->SetRangeColor(clRed);
        slider->SetButtonHeight(s.ButtonHeight);
        slider->SetButtonCaption(s.Transparent || s.Pictures ? "" : "V");
        if (!vertical) {
            slider->SetLabelingGap(2);
            slider->SetOffsetLower(16);
            slider->SetOffsetUpper(16);
        }
        if (s.Pictures) {
            // A round button (mask and face) over a picture of a groove.
            TPicture picture;
            Picture(picture, 40, 20, clWhite, clBlack);
            slider->SetPictureMask(&picture);
            Picture(picture, 40, 20, clBlack, clNavy);
            slider->SetPictureButton(&picture);
            Groove(picture);
            slider->SetPictureSlide(&picture);
        }
        f.Paint();
        ++n;
        int k = 0;
        // A move too far for the strips to overlap, a small one, and one to the end.
        for (double v : {-6.0, -5.5, 10.0}) {
            slider->SetValue(v);
            EXPECT_TRUE(f.Form.InvalidRect().IsEmpty());
            EXPECT_EQ(f.ChangedByFullRepaint(), 0) << "setup " << n << " at " << v;
            ASSERT_TRUE(f.Save("slider_" + std::to_string(n) + "_" + std::to_string(++k)));
        }
    }
}

// Sizes from a stream at the integer limits are limited, and the slider paints and takes the mouse.
TEST(XqSlider, SizesNearTheIntegerLimitsAreLimited) {
    for (const char* size : {"2147483647", "-2147483648"}) {
        TGaugeForm f(60, 170);
        std::unique_ptr<TComponent> holder;
        const std::string s = size;
        TXqSlider* slider = Read(SliderStream("  BevelWidth = " + s + "\r\n  SliderWidth = " + s + "\r\n  ButtonHeight = " +
                                              s + "\r\n  ButtonWidth = " + s + "\r\n  OffsetLower = " + s +
                                              "\r\n  OffsetUpper = " + s + "\r\n"),
                                 holder);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(std::abs(slider->OffsetLower()), XqPixelLimit) << size;
        slider->SetParent(&f.Form);
        slider->SetBounds(0, 0, 49, 165);
        f.Paint();
        SimulateClick(slider, mbLeft, {}, 20, 80);
        slider->SetParent(nullptr);
    }
}
