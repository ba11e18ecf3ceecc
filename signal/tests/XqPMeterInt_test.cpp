#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/pngimage.h"
#include "platform/gfx/recordingdevice.h"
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

// The box of a recorded polygon's points.
TRect Box(const TDrawRecord& Polygon) {
    TRect box{Polygon.Points[0].X, Polygon.Points[0].Y, Polygon.Points[0].X, Polygon.Points[0].Y};
    for (const TPoint& p : Polygon.Points)
        box = TRect{std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X), std::max(box.Bottom, p.Y)};
    return box;
}

// The characters a painted meter shows, read back from the seven-segment cells the recording device
// got (eight polygons a cell, lit ones in the display colour) by where each segment lies in its cell:
// a "." after a character whose point is lit, "-" for a cell that lights its middle bar only. The
// cells and the lit slots' texts lie within the meter, the cells one after the other.
std::string ReadBack(TXqPanelMeterInt& m, std::vector<std::string>& Slots) {
    TRecordingDevice device;
    TCanvas canvas(&device);
    m.PaintMeter(&canvas);
    std::vector<std::pair<TRect, bool>> segments;  // each segment's box, and whether it is lit
    const auto inside = [&m](const TRect& r) {
        return r.Left >= 0 && r.Top >= 0 && r.Right <= m.Width() && r.Bottom <= m.Height();
    };
    for (const TDrawRecord& d : device.Records()) {
        if (d.Kind == "PolyPolygon") {
            segments.emplace_back(Box(d), d.Brush.Color == m.DisplayColor());
            EXPECT_TRUE(inside(segments.back().first)) << "a segment outside the meter";
        } else if (d.Kind == "TextOut") {
            Slots.push_back(d.Text);
            EXPECT_TRUE(inside(d.Rect)) << d.Text << " outside the meter";
        }
    }
    EXPECT_EQ(segments.size() % 8, 0u);
    // Segments by place: top, upper left, upper right, middle, lower left, lower right, bottom.
    const std::map<std::string, char> digits = {
        {"1111111", '8'}, {"1110111", '0'}, {"0010010", '1'}, {"1011101", '2'}, {"1011011", '3'},
        {"0111010", '4'}, {"1101011", '5'}, {"1101111", '6'}, {"1010010", '7'}, {"1111011", '9'},
        {"0001000", '-'}, {"0000000", ' '}};
    std::string shown;
    int lastRight = -1;
    for (size_t cell = 0; cell + 8 <= segments.size(); cell += 8) {
        TRect box = segments[cell].first;
        for (size_t i = cell; i < cell + 8; ++i) {
            const TRect& r = segments[i].first;
            box = TRect{std::min(box.Left, r.Left), std::min(box.Top, r.Top), std::max(box.Right, r.Right),
                        std::max(box.Bottom, r.Bottom)};
        }
        EXPECT_GE(box.Left, lastRight) << "cells overlap";
        lastRight = box.Right;
        std::string lit(7, '0');
        bool point = false;
        for (size_t i = cell; i < cell + 8; ++i) {
            const auto& [r, on] = segments[i];
            if (!on) continue;
            const int w = r.Right - r.Left, h = r.Bottom - r.Top;
            const bool upper = r.Top + r.Bottom < box.Top + box.Bottom;
            const bool left = r.Left + r.Right < box.Left + box.Right;
            const int third = (box.Bottom - box.Top) / 3;
            if (w > 2 * h) {
                const int middle = (r.Top + r.Bottom) / 2;
                lit[middle < box.Top + third ? 0 : middle > box.Bottom - third ? 6 : 3] = '1';
            } else if (h > 2 * w) {
                lit[upper ? (left ? 1 : 2) : (left ? 4 : 5)] = '1';
            } else {
                point = true;
            }
        }
        const auto digit = digits.find(lit);
        shown += digit == digits.end() ? '?' : digit->second;
        if (point) shown += '.';
    }
    return shown;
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
        // What the picture shows: the cells' characters (a sign and the overrange pattern light the
        // middle bar alike) and the lit slots.
        std::string cells = Shown(*m);
        std::replace(cells.begin(), cells.end(), '/', '-');
        std::vector<std::string> slotTexts;
        EXPECT_EQ(ReadBack(*m, slotTexts), cells) << r.Value;
        EXPECT_EQ(slotTexts, (std::vector<std::string>{"V", "AUTO"})) << r.Value;
    }
    sheet.Canvas()->SetOrigin(TPoint{});
    std::filesystem::create_directories(QV_TEST_PICTURES);
    SavePngFile(sheet, std::string(QV_TEST_PICTURES) + "/panel_meter_readings.png");
}
