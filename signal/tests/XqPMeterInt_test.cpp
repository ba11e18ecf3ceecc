#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/classes.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/pngimage.h"
#include "platform/stream/filer.h"
#include "signal/XqMLSingleSinks.h"
#include "signal/XqPMeterInt.h"

namespace {

std::unique_ptr<TXqPanelMeterInt> MakeMeter() {
    return std::unique_ptr<TXqPanelMeterInt>(New<TXqPanelMeterInt>(nullptr));
}

// The cells as text: each cell's character, a "." after it when its point is lit.
std::string Shown(const TXqPanelMeterInt& m) {
    std::string s;
    for (const TXqPanelMeterCell& c : m.DisplayCells()) {
        s += c.Ch;
        if (c.Point) s += '.';
    }
    return s;
}

std::unique_ptr<TBitmap> Render(TXqPanelMeterInt& m) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(m.Width(), m.Height());
    m.PaintMeter(bitmap->Canvas());
    return bitmap;
}

int CountColor(TBitmap& b, TColor color) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += ColorToRGB(b.Canvas()->Pixels(x, y)) == color;
    return n;
}

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(XqPanelMeterInt, CreatedWithItsDefaults) {
    auto m = MakeMeter();
    EXPECT_EQ(m->Width(), 117);
    EXPECT_EQ(m->Height(), 50);
    EXPECT_EQ(m->Color(), clBlack);
    EXPECT_EQ(m->FormatText(), " 0.000;-0.000");
    EXPECT_EQ(m->ValueMin(), -1.999);
    EXPECT_EQ(m->ValueMax(), 1.999);
    EXPECT_EQ(m->SlotFont()->Name(), "Arial");
    EXPECT_TRUE(m->SlotFont()->Style().Contains(fsBold));
}

TEST(XqPanelMeterInt, CellsShowTheValueOrTheOverrangePattern) {
    struct Case {
        int Digits, DecimalPoint;
        TXqPanelMeterSign Sign;
        bool SuppressZero;
        double Value;
        const char* Shown;
    };
    const Case cases[] = {
        {4, 1, pmrNegative, false, 1.5, " 1.500"},
        {4, 1, pmrNegative, false, -1.5, "-1.500"},
        {4, 1, pmrNegative, false, 12.5, "12.500"},
        {4, 1, pmrNegative, false, -12.5, "/////"},
        {4, 1, pmrNegative, false, 123.5, "/////"},
        {4, 1, pmrNegative, false, 1e20, "/////"},
        {4, 0, pmrNegative, false, 7, " 0007"},
        {4, 0, pmrNegative, false, 12345, "12345"},
        {4, 4, pmrNegative, false, 12, " 0012"},
        {4, 1, pmrOnlyPositive, false, 0.7, "0.700"},
        {4, 1, pmrOnlyPositive, false, 12.5, "////"},
        {4, 2, pmrNegative, true, 1.5, "  1.50"},
        {4, 2, pmrNegative, true, -1.5, "- 1.50"},
        {4, 2, pmrNegative, true, -12.5, "-12.50"},
        {4, 2, pmrNegative, true, -123.5, "/////"},
        {4, 1, pmrNegative, false, Inf, "     "},
        {4, 1, pmrNegative, false, NaN, "     "},
        {4, 1, pmrNegative, false, -Inf, "-    "},
        {4, 1, pmrOnlyPositive, false, NaN, "    "},
    };
    for (const Case& c : cases) {
        auto m = MakeMeter();
        m->SetDigits(c.Digits);
        m->SetDecimalPoint(c.DecimalPoint);
        m->SetSign(c.Sign);
        m->SetSuppressZero(c.SuppressZero);
        m->SetValue(c.Value);
        EXPECT_EQ(Shown(*m), c.Shown) << c.Value << " digits " << c.Digits << "." << c.DecimalPoint;
    }
}

TEST(XqPanelMeterInt, OverrangeDisplayShowsMiddleBarsInEveryCell) {
    auto m = MakeMeter();
    m->SetValue(1.25);
    m->SetShowOverrangeDisplay(true);
    EXPECT_EQ(Shown(*m), "/////");
}

TEST(XqPanelMeterInt, RangeCheckReportsChangesOnly) {
    auto m = MakeMeter();
    std::vector<int> reports;
    m->OnRangeCheck = [&](TObject* sender, int range) {
        EXPECT_EQ(sender, m.get());
        reports.push_back(range);
    };
    for (double v : {2.5, 3.0, 1.0, -2.5, Inf, NaN}) m->SetValue(v);
    EXPECT_EQ(reports, (std::vector<int>{-2, 0, -1, -2, 0}));

    auto positive = MakeMeter();
    positive->SetSign(pmrOnlyPositive);
    reports.clear();
    positive->OnRangeCheck = [&](TObject*, int range) { reports.push_back(range); };
    positive->SetValue(-0.7);
    EXPECT_EQ(reports, (std::vector<int>{-3}));
    EXPECT_EQ(positive->Value(), 0.7);
    EXPECT_EQ(Shown(*positive), "0.700");
}

TEST(XqPanelMeterInt, SettersIgnoreWhatTheyCannotTake) {
    auto m = MakeMeter();
    m->SetDecimalPoint(5);
    EXPECT_EQ(m->DecimalPoint(), 1);
    m->SetDecimalPoint(-1);
    EXPECT_EQ(m->DecimalPoint(), 1);
    for (int digits : {0, TXqPanelMeterInt::MaxDigits + 1, std::numeric_limits<int>::max()}) {
        m->SetDigits(digits);
        EXPECT_EQ(m->Digits(), 4) << digits;
    }
    m->SetDigits(6);
    m->SetDecimalPoint(3);
    EXPECT_EQ(m->FormatText(), " 000.000;-000.000");
    m->SetSign(pmrOnlyPositive);
    m->SetSuppressZero(true);
    EXPECT_EQ(m->FormatText(), "  0.000");
}

TEST(XqPanelMeterInt, SlotsLightInTheDisplayColour) {
    auto m = MakeMeter();
    m->SetBounds(0, 0, 160, 70);
    TStringList slots;
    slots.Add("AC");
    slots.Add("DC");
    m->SetSlots(&slots);
    m->SetSlotVisible(1, true);
    m->SetSlotVisible(5, true);
    EXPECT_FALSE(m->GetSlotVisible(0));
    EXPECT_TRUE(m->GetSlotVisible(1));
    EXPECT_FALSE(m->GetSlotVisible(2));
    m->SetValue(Inf);
    auto bitmap = Render(*m);
    // The digits are all dark; only the lit slot shows the display colour.
    const int lime = CountColor(*bitmap, clLime);
    EXPECT_GT(lime, 0);
    m->SetSlotVisible(1, false);
    bitmap = Render(*m);
    EXPECT_EQ(CountColor(*bitmap, clLime), 0);
}

TEST(XqPanelMeterInt, ANegativeValueLightsTheSignCell) {
    auto m = MakeMeter();
    m->SetValue(1.5);
    const int positive = CountColor(*Render(*m), clLime);
    m->SetValue(-1.5);
    const int negative = CountColor(*Render(*m), clLime);
    EXPECT_GT(negative, positive);
    m->SetValue(NaN);
    EXPECT_EQ(CountColor(*Render(*m), clLime), 0);
}

TEST(XqPanelMeterInt, RangeStreamRestoresTheFieldsDirectly) {
    std::unique_ptr<TXqPanelMeter> m(New<TXqPanelMeter>(nullptr));
    m->SetValueMin(-5);
    m->SetValueMax(5);
    m->SetValue(3.25);
    m->SetDisplayAngle(8);
    const std::string text = ComponentToText(m.get());
    EXPECT_NE(text.find("Range"), std::string::npos);
    std::unique_ptr<TComponent> read(ReadComponentFromText(text, nullptr));
    auto* copy = dynamic_cast<TXqPanelMeter*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Value(), 3.25);
    EXPECT_EQ(copy->ValueMin(), -5);
    EXPECT_EQ(copy->ValueMax(), 5);
    EXPECT_EQ(copy->DisplayAngle(), 8);
}

TEST(XqPanelMeterInt, WidthsNearTheIntegerLimitsPaintWithoutOverflow) {
    auto m = MakeMeter();
    m->SetBounds(0, 0, 120, 40);
    m->SetDigits(TXqPanelMeterInt::MaxDigits);
    for (int width : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        m->SetBevelWidth(width);
        m->SetBorderWidth(width);
        m->SetValue(-1.5);
        EXPECT_EQ(Render(*m)->Width(), 120);
    }
}

TEST(XqPanelMeterInt, ReadingsToPng) {
    struct Reading {
        double Value;
        int Digits, DecimalPoint;
        bool Overrange;
    };
    const Reading readings[] = {{1.5, 4, 1, false},  {-1.5, 4, 1, false}, {12.5, 4, 1, false},
                                {0.375, 4, 1, false}, {-12.5, 4, 1, false}, {7, 4, 0, false},
                                {1.234, 4, 1, true},  {Inf, 4, 1, false},   {-987.6, 5, 4, false}};
    auto m = MakeMeter();
    m->SetBounds(0, 0, 240, 90);
    TStringList slots;
    slots.Add("mV");
    slots.Add("V");
    slots.Add("AUTO");
    m->SetSlots(&slots);
    m->SetSlotVisible(1, true);
    m->SetSlotVisible(2, true);
    const int columns = 3;
    TBitmap sheet;
    sheet.SetSize(columns * 250, 3 * 100);
    sheet.Canvas()->Brush()->SetColor(clBtnFace);
    sheet.Canvas()->FillRect(TRect{0, 0, sheet.Width(), sheet.Height()});
    for (size_t i = 0; i < std::size(readings); ++i) {
        const Reading& r = readings[i];
        m->SetDigits(r.Digits);
        m->SetDecimalPoint(r.DecimalPoint);
        m->SetShowOverrangeDisplay(r.Overrange);
        m->SetValue(r.Value);
        const int at = static_cast<int>(i);
        sheet.Canvas()->SetOrigin(TPoint{(at % columns) * 250 + 5, (at / columns) * 100 + 5});
        m->PaintMeter(sheet.Canvas());
    }
    sheet.Canvas()->SetOrigin(TPoint{});
    std::filesystem::create_directories(QV_TEST_PICTURES);
    SavePngFile(sheet, std::string(QV_TEST_PICTURES) + "/panel_meter_readings.png");
}
