#include "chart/XqXAxis.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "chart/tests/ChartDrawingHelpers.h"
#include "chart/tests/ChartTestValues.h"
#include "platform/core/sysutils.h"
#include "platform/stream/filer.h"
#include "platform/ui/controls.h"

namespace {

// Text is 14 pixels high and 7 wide per character on the recording device.
struct XAxisFixture {
    TRecordingCanvas rc;
    THVKXAxis axis;
    int changes = 0;
    XAxisFixture(const TRect& r, double min, double max) {
        axis.Resize(r);
        axis.SetMin(min);
        axis.SetMax(max);
        axis.OnChanged = [this](TObject* s) { changes += s == &axis; };
    }
    void Draw() { axis.Redraw(&rc.Canvas); }
    std::vector<int> TickColumns() {
        std::vector<int> xs;
        for (const TRecordedLine& l : rc.Lines())
            if (l.Vertical() && std::abs(l.To.Y - l.From.Y) == 2) xs.push_back(l.From.X);
        return xs;
    }
};
}  // namespace

TEST(XAxis, LinearLabelsAndTicksAtTheirColumns) {
    for (THVKXAxisAlignment alignment : {xalTop, xalBottom}) {
        XAxisFixture f(Rect(10, 100, 309, 140), 0, 10);  // W + 1 = 300: 30 pixels a unit
        f.axis.SetAxisAlignment(alignment);
        f.axis.SetGap(1);
        f.Draw();
        // "10.0-" is 35 wide, so labels go every second gap
        EXPECT_EQ(f.rc.TextStrings(), (std::vector<std::string>{"0.0", "2.0", "4.0", "6.0", "8.0", "10.0"}));
        EXPECT_EQ(f.TickColumns(), (std::vector<int>{10, 70, 130, 190, 250, 310}));
        const auto texts = f.rc.Texts();
        EXPECT_EQ(texts[1].X, 70 - 10);
        EXPECT_EQ(texts[1].Y, alignment == xalTop ? 107 : 140 - 7 - 14);
        const TRecordedLine tick = f.rc.Lines().back();
        EXPECT_EQ(tick.From.Y, alignment == xalTop ? 104 : 136);
        EXPECT_EQ(tick.To.Y, alignment == xalTop ? 106 : 134);
        EXPECT_EQ(f.axis.Gap, 1.0);
    }
}

// A label centred on a tick at the axis's right end would reach past it, where the chart's frame cuts
// it: it ends at that tick instead; the others stay centred on theirs.
TEST(XAxis, TheLastLabelEndsAtTheAxissRightEnd) {
    XAxisFixture f(Rect(10, 100, 309, 140), 0, 10);
    f.axis.SetGap(1);
    f.Draw();
    const auto texts = f.rc.Texts();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts.back().X, 310 - 4 * 7);  // "10.0" ends at the tick at 310
    EXPECT_EQ(texts[4].X, 250 - 3 * 7 / 2);  // "8.0" centred on its tick
    EXPECT_EQ(texts.front().X, 10 - 3 * 7 / 2);
}

TEST(XAxis, CloseTicksWidenTheGapWithoutAChangeEvent) {
    const struct {
        int width;  // W + 1
        double gap, widened;
    } cases[] = {{300, 0.01, 0.5}, {300, 0.0, 0.5}, {300, -1.0, 0.5}, {300, NaN, 0.5}, {300, Inf, 0.5},
                 {100, 0.01, 2.0},  // 10 pixels are exactly 1 unit: the next step is 2
                 {50, 0.01, 5.0}};
    for (const auto& c : cases) {
        XAxisFixture f(Rect(0, 0, c.width - 1, 40), 0, 10);
        f.axis.Gap = c.gap;
        f.Draw();
        EXPECT_DOUBLE_EQ(f.axis.Gap, c.widened) << c.width << " " << c.gap;
        EXPECT_EQ(f.changes, 0);
        EXPECT_FALSE(f.rc.Texts().empty());
    }
}

TEST(XAxis, PictureByRange) {
    const struct {
        double min, max, gap;
        const char* firstLabel;
    } cases[] = {{-200000, 0, 5, "-2E05"}, {0, 200000, 5, "0E00"}, {0.0002, 0.0006, 0.0001, "2E-04"},
                 {5.0001, 5.0004, 0.0001, "5E00"}, {0, 1, 5, "0.0"}};
    for (const auto& c : cases) {
        XAxisFixture f(Rect(0, 0, 299, 40), c.min, c.max);
        f.axis.SetGap(c.gap);
        f.Draw();
        ASSERT_FALSE(f.rc.Texts().empty()) << c.min;
        EXPECT_EQ(f.rc.Texts()[0].Text, c.firstLabel) << c.min;
    }
    XAxisFixture eng(Rect(0, 0, 299, 40), 0, 2000);
    eng.axis.UseEngineeringUnits = true;
    eng.axis.EngUnitDecade = 3;
    eng.axis.SetDecimals(0);
    eng.Draw();
    EXPECT_EQ(eng.rc.Texts().back().Text, "2k");
    // Zero has no decade: a time axis in milliseconds starts at "0", not "0m".
    XAxisFixture ms(Rect(0, 0, 299, 40), 0, 0.2);
    ms.axis.UseEngineeringUnits = true;
    ms.axis.EngUnitDecade = -3;
    ms.axis.SetDecimals(0);
    ms.axis.SetGap(0.05);
    ms.Draw();
    EXPECT_EQ(ms.rc.TextStrings(), (std::vector<std::string>{"0", "50m", "100m", "150m", "200m"}));
}

TEST(XAxis, AtMostAThousandLabels) {
    XAxisFixture f(Rect(0, 0, 99999, 40), 0, 10000);
    f.axis.SetGap(1);
    f.Draw();
    EXPECT_EQ(f.rc.Texts().size(), 1000u);
}

TEST(XAxis, EmptyRangesAndRectanglesDrawNothing) {
    for (THVKAxisScale scale : {axsLin, axsDateTime, axsLog}) {
        for (auto [r, min, max] : {std::tuple{Rect(0, 0, 300, 40), 5.0, 5.0}, std::tuple{Rect(0, 0, 300, 40), 6.0, 5.0},
                                   std::tuple{Rect(0, 0, 0, 40), 1.0, 5.0}, std::tuple{Rect(0, 10, 300, 10), 1.0, 5.0},
                                   std::tuple{Rect(0, 0, 300, 40), NaN, 5.0}}) {
            XAxisFixture f(r, min, max);
            f.axis.SetAxisScale(scale);
            f.Draw();
            EXPECT_TRUE(f.rc.Device.Records().empty()) << scale << " " << min << " " << max;
        }
    }
    XAxisFixture dB(Rect(0, 0, 300, 40), 0, 10);
    dB.axis.SetAxisScale(axsdB);
    dB.Draw();
    EXPECT_TRUE(dB.rc.Device.Records().empty());
}

TEST(XAxis, LogarithmicMappingAndItsLimits) {
    XAxisFixture f(Rect(0, 0, 600, 40), 1, 1000);
    f.axis.SetAxisScale(axsLog);
    EXPECT_EQ(f.axis.X2Log(1), 0);
    EXPECT_NEAR(f.axis.X2Log(1000), 600, 1);
    EXPECT_NEAR(f.axis.XKoo2XVal(300), std::sqrt(1000.0), 0.01);
    EXPECT_EQ(f.axis.X2Log(0), f.axis.X2Log(1e-30));
    EXPECT_EQ(f.axis.X2Log(-4), f.axis.X2Log(1e-30));
    EXPECT_EQ(f.axis.X2Log(1e300), 30000);
    EXPECT_EQ(f.axis.X2Log(NaN), -30000);
    // a range reaching 0 keeps the mapping and draws nothing
    const double scale = f.axis.LogScale, offset = f.axis.LogOffset;
    f.axis.SetMin(0);
    f.axis.Resize(Rect(0, 0, 900, 40));
    EXPECT_EQ(f.axis.LogScale, scale);
    EXPECT_EQ(f.axis.LogOffset, offset);
    f.Draw();
    EXPECT_TRUE(f.rc.Device.Records().empty());
}

TEST(XAxis, LogarithmicLabelsWithExponentsBelowTheirOnes) {
    for (bool eng : {false, true}) {
        XAxisFixture f(Rect(0, 0, 600, 60), 1, 1000);
        f.axis.SetAxisScale(axsLog);
        f.axis.UseEngineeringUnits = eng;
        f.Draw();
        std::vector<std::string> exponents;
        const auto texts = f.rc.Texts();
        for (size_t i = 1; i < texts.size(); ++i) {
            if (texts[i - 1].Text != "1") continue;
            exponents.push_back(texts[i].Text);
            EXPECT_EQ(texts[i].Y, texts[i - 1].Y + 14);
        }
        EXPECT_EQ(exponents, eng ? (std::vector<std::string>{"1k", "100", "10", "1"})
                                 : (std::vector<std::string>{"(*10^3)", "(*10^2)", "(*10^1)", "(*10^0)"}));
        EXPECT_EQ(texts[0].X, f.axis.X2Log(1000) - 3);
        EXPECT_EQ(f.TickColumns().size(), 28u);  // 1000 and 9 in each of the three decades below
    }
    XAxisFixture narrow(Rect(0, 0, 600, 60), 2, 5);
    narrow.axis.SetAxisScale(axsLog);
    narrow.Draw();
    EXPECT_EQ(narrow.rc.TextStrings(), (std::vector<std::string>{"5.0", "4.0", "3.0", "2.0"}));
}

TEST(XAxis, DateTimeLabelsKeepTheirPlaceFarFromDayZero) {
    // 45 minutes at day 45000 on 2048 pixels: Min x k is beyond the 32-bit range
    XAxisFixture f(Rect(0, 0, 2047, 40), 45000.0, 45000.0 + 1.0 / 32);
    f.axis.SetAxisScale(axsDateTime);
    f.axis.SetGap(1.0 / 128);
    f.Draw();
    EXPECT_EQ(f.rc.TextStrings(),
              (std::vector<std::string>{"00:00:00", "00:11:15", "00:22:30", "00:33:45", "00:45:00"}));
    EXPECT_EQ(f.TickColumns(), (std::vector<int>{0, 512, 1024, 1536, 2048}));
}

TEST(XAxis, ZoomMemory) {
    XAxisFixture f(Rect(0, 0, 300, 40), 0, 10);
    f.axis.ZoomTo(3, 3);
    EXPECT_FALSE(f.axis.Zoom.Zoomed);
    EXPECT_EQ(f.changes, 0);
    f.axis.ZoomTo(2, 4);
    EXPECT_EQ(f.axis.Min, 2);
    EXPECT_EQ(f.changes, 1);
    f.axis.ZoomTo(3, 3 + 1e-7);  // more than a million times smaller than 0 .. 10: refused
    EXPECT_EQ(f.axis.Min, 2);
    EXPECT_TRUE(f.axis.Zoom.Zoomed);
    f.axis.SetMin(1);  // direct settings leave the zoom memory alone
    f.axis.UnZoom();
    EXPECT_EQ(f.axis.Min, 0);
    EXPECT_EQ(f.axis.Max, 10);
    EXPECT_FALSE(f.axis.Zoom.Zoomed);
    EXPECT_EQ(f.changes, 3);
    f.axis.UnZoom();
    EXPECT_EQ(f.changes, 3);
}

TEST(XAxis, WhichSettersNotify) {
    XAxisFixture f(Rect(0, 0, 300, 40), 0, 10);
    f.axis.SetMin(0);  // fires also for the same value
    f.axis.SetDecimals(1);
    f.axis.SetGap(5);  // the same value: no event
    f.axis.SetColorLine(f.axis.ColorLine);
    f.axis.SetXUnit("s");
    f.axis.SetDescription("time");
    EXPECT_EQ(f.changes, 2);
    f.axis.SetGap(2);
    f.axis.SetFont(f.axis.Font());
    EXPECT_EQ(f.changes, 4);
    EXPECT_EQ(THVKXAxis::GetEngUnitString(1), "x");
    EXPECT_EQ(THVKXAxis::GetEngUnitString(-6), "\u00b5");
    EXPECT_EQ(THVKXAxis::GetEngUnitString(15), "P");
    EXPECT_EQ(f.axis.GetNeededHeight(&f.rc.Canvas), 21);
    f.axis.SetAxisScale(axsDateTime);
    EXPECT_EQ(f.axis.GetNeededHeight(&f.rc.Canvas), 42);
}

namespace {
class TAxisHost : public TComponent {
    QV_CLASS(TAxisHost, TComponent)
public:
    using TComponent::TComponent;
    THVKXAxis* XAxis() const { return FAxis.get(); }

private:
    std::unique_ptr<THVKXAxis> FAxis{New<THVKXAxis>()};
};
}  // namespace

PUBLISHED(TAxisHost, TComponent, PROPERTY("XAxis", &TAxisHost::XAxis, nullptr));

TEST(XAxis, StreamedAsANestedObject) {
    RegisterClass(TAxisHost::StaticClass());
    TAxisHost host(nullptr);
    host.SetName("Chart");
    host.XAxis()->SetMax(20);
    host.XAxis()->SetAxisScale(axsDateTime);
    host.XAxis()->SetColorLine(clRed);
    host.XAxis()->EngUnitDecade = -3;
    host.XAxis()->DateTimeFormat = "nn:ss";
    const std::string text = ComponentToText(&host);
    EXPECT_NE(text.find("  XAxis.Max = 20.0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  XAxis.Font.Name = 'Arial'\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  XAxis.AxisScale = axsDateTime\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("XAxis.Decimals"), std::string::npos) << text;
    std::unique_ptr<TComponent> read(ReadComponentFromText(text, nullptr));
    const THVKXAxis* axis = static_cast<TAxisHost*>(read.get())->XAxis();
    EXPECT_EQ(axis->Max, 20);
    EXPECT_EQ(axis->AxisScale, axsDateTime);
    EXPECT_EQ(axis->ColorLine, clRed);
    EXPECT_EQ(axis->EngUnitDecade, -3);
    EXPECT_EQ(axis->DateTimeFormat, "nn:ss");
    EXPECT_EQ(axis->Font()->Name(), "Arial");
}

TEST(XAxis, OffsetsNearTheIntegerLimitsDrawWithoutOverflow) {
    for (THVKAxisScale scale : {axsLin, axsDateTime, axsLog}) {
        for (int offset : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
            XAxisFixture f(Rect(0, 0, 300, 40), 1, 5);
            f.axis.SetAxisScale(scale);
            f.axis.SetOffsetLeft(offset);
            f.axis.SetOffsetRight(offset);
            f.Draw();
            EXPECT_LE(std::abs(f.axis.OffsetLeft), MaxControlCoord);
        }
    }
}
