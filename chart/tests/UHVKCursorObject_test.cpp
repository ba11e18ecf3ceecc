/*
 * Exercises a chart cursor that stands on one sample of a curve, either a y(t) curve or one with
 * an x channel of its own. SetSurfaceHandle binds the cursor to a curve; keys, mouse moves and
 * SetNewDOIndex then choose a sample, and a successful move updates index and values and reports
 * through OnCursorPos. The refusals matter as much: a target with no samples or outside the plot
 * leaves the cursor where it was. The last case runs updates against a thread that refills the
 * channel.
 */
#include "chart/UHVKCursorObject.h"

#include <atomic>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "chart/tests/ChartDrawingHelpers.h"
#include "chart/tests/ChartTestValues.h"
#include "chart/tests/TestChartHost.h"

namespace {
// One y(t) curve over its channel's whole x range on the plot 0 .. 1000 x 20 .. 220.
struct CursorFixture {
    TTestChartHost chart;
    // Built from the chart's address, so the chart has to be declared first and is destroyed last.
    THVKCursorObject cursor{&chart};
    THVKSurface* surface = nullptr;
    int moves = 0;
    explicit CursorFixture(const std::vector<double>& samples, double xStart = 0.0, double xStep = 1.0,
                           double xShown = -1) {
        surface = chart.AddSurface();
        chart.Bind(surface, chart.AddChannel(samples, xStart, xStep));
        surface->SetXCurrentMin(xStart);
        // A positive xShown sets the right end of the visible range; otherwise it is the last
        // sample, for example 0.5 + 0.01 * 19 for 20 samples.
        surface->SetXCurrentMax(xShown > 0 ? xShown : xStart + xStep * (samples.size() - 1));
        surface->Resize(Rect(0, 20, 1000, 220));
        cursor.OnCursorPos = [this](TObject* s) { moves += s == &cursor; };
    }
};

// One x/y curve over the x channel's range, 100 pixels a unit of x.
struct PairFixture {
    TTestChartHost chart;
    THVKCursorObject cursor{&chart};
    int x, y;
    // The initializers run in the order of declaration, so both channels exist before the surface
    // is bound to them; x gets index 0 and y index 1.
    THVKSurface* surface;
    PairFixture(const std::vector<double>& xs, const std::vector<double>& ys)
        : x(chart.AddChannel(xs)), y(chart.AddChannel(ys)), surface(chart.AddSurface()) {
        chart.Bind(surface, y, x);
        surface->SetXCurrentMin(xs.front());
        surface->SetXCurrentMax(xs.back());
        surface->Resize(Rect(0, 20, static_cast<int>(100 * (xs.back() - xs.front())), 220));
    }
};

}  // namespace

TEST(Cursor, StandsOnASampleAndReadsItInTheCurvesUnit) {
    std::vector<double> samples = Steps(20);
    samples[10] = 3;
    CursorFixture f(samples, 0.5, 0.01);
    f.surface->SetYRawToPhysScale(2);
    f.surface->SetYRawToPhysOffset(1);
    ASSERT_TRUE(f.cursor.SetSurfaceHandle(0));
    EXPECT_EQ(f.moves, 1);
    ASSERT_TRUE(f.cursor.SetNewDOIndex(10));
    EXPECT_DOUBLE_EQ(f.cursor.GetCurrentXValue(), 0.6);
    // The raw sample 3 goes through the curve's scale and offset: 2 * 3 + 1 = 7. The x value is
    // 0.5 + 10 * 0.01 = 0.6.
    EXPECT_DOUBLE_EQ(f.cursor.GetCurrentYValue(), 7);
    EXPECT_EQ(f.cursor.CurrentIndex, 10);
    EXPECT_EQ(f.cursor.LastColumn, f.surface->XValToXKoo(0.6));
    EXPECT_DOUBLE_EQ(f.cursor.GetXIncrement(), 0.01);
    EXPECT_EQ(f.cursor.GetYRawToPhysScale(), 2);
    EXPECT_EQ(f.moves, 2);
}

TEST(Cursor, ArrowKeysStepAndStopAtTheEnds) {
    CursorFixture f(Steps(300));
    f.cursor.SetSurfaceHandle(0);
    f.cursor.KeyPressed(THVKCursorObject::VK_LEFT, {});  // on sample 0: nothing
    EXPECT_EQ(f.cursor.CurrentIndex, 0);
    EXPECT_EQ(f.moves, 1);
    // Ctrl moves by 100 samples, and Shift together with Ctrl by one, as a plain arrow does.
    f.cursor.KeyPressed(THVKCursorObject::VK_RIGHT, TShiftState{ssCtrl});
    EXPECT_EQ(f.cursor.CurrentIndex, 100);
    f.cursor.KeyPressed(THVKCursorObject::VK_RIGHT, TShiftState{ssCtrl, ssShift});
    EXPECT_EQ(f.cursor.CurrentIndex, 101);
    f.cursor.KeyPressed(THVKCursorObject::VK_LEFT, {});
    EXPECT_EQ(f.cursor.CurrentIndex, 100);
    // One for each of the three key presses that moved the cursor; the press on sample 0 repaints
    // nothing.
    EXPECT_EQ(f.chart.Invalidations, 3);
    ASSERT_TRUE(f.cursor.SetNewDOIndex(299));
    const int moves = f.moves;
    EXPECT_FALSE(f.cursor.SetNewDOIndex(300));  // the object answers its last sample instead
    f.cursor.KeyPressed(THVKCursorObject::VK_RIGHT, {});
    EXPECT_EQ(f.cursor.CurrentIndex, 299);
    EXPECT_EQ(f.moves, moves);
    f.cursor.KeyPressed(65, {});
    EXPECT_EQ(f.cursor.CurrentIndex, 299);
}

TEST(Cursor, AKeyMoveOutOfThePlotIsUndone) {
    CursorFixture f(Steps(10), 0, 1, 4.5);  // samples 5 and later lie right of the plot
    f.cursor.SetSurfaceHandle(0);
    ASSERT_TRUE(f.cursor.SetNewDOIndex(4));
    // Sample 5 would lie at x = 5, beyond the visible end 4.5, so the step is taken back and index
    // and x value stay those of sample 4.
    f.cursor.KeyPressed(THVKCursorObject::VK_RIGHT, {});
    EXPECT_EQ(f.cursor.CurrentIndex, 4);
    EXPECT_EQ(f.cursor.GetCurrentXValue(), 4);
}

TEST(Cursor, AChannelWithoutSamplesLeavesTheCursorWhereItStands) {
    CursorFixture f(Steps(10));
    f.cursor.SetSurfaceHandle(0);
    ASSERT_TRUE(f.cursor.SetNewDOIndex(5));
    auto* channel = static_cast<THVKDataObjectMemoryArray*>(f.chart.DataObjectGet(0));
    channel->SetDataArrayDouble(nullptr, 0);
    const int moves = f.moves;
    // Repeated presses must not add up while there is nothing to stand on, or the index would have
    // run away once samples return.
    for (int i = 0; i < 3; ++i) f.cursor.KeyPressed(THVKCursorObject::VK_RIGHT, {});
    f.cursor.KeyPressed(THVKCursorObject::VK_LEFT, TShiftState{ssCtrl});
    EXPECT_FALSE(f.cursor.SetNewDOIndex(100));
    EXPECT_FALSE(f.cursor.Update());
    EXPECT_EQ(f.cursor.CurrentIndex, 5);
    EXPECT_EQ(f.cursor.GetCurrentXValue(), 5);
    EXPECT_EQ(f.moves, moves);
    const std::vector<double> back = Steps(8);
    channel->SetDataArrayDouble(back.data(), 8);
    // Index 5 is still valid among the 8 new samples, so the cursor picks up again at the same
    // place.
    EXPECT_TRUE(f.cursor.Update());
    EXPECT_EQ(f.cursor.CurrentIndex, 5);
}

TEST(Cursor, APairWhoseYChannelHasNoSamplesKeepsItsIndex) {
    PairFixture f({0, 2, 4, 6, 8}, {5, 6, 7, 8, 9});
    f.cursor.SetSurfaceHandle(0);
    ASSERT_TRUE(f.cursor.SetNewDOIndex(3));
    static_cast<THVKDataObjectMemoryArray*>(f.chart.DataObjectGet(f.y))->SetDataArrayDouble(nullptr, 0);
    EXPECT_FALSE(f.cursor.SetNewDOIndex(1));
    f.cursor.KeyPressed(THVKCursorObject::VK_RIGHT, {});
    EXPECT_EQ(f.cursor.CurrentIndex, 3);
    EXPECT_EQ(f.cursor.GetCurrentXValue(), 6);
    // The call fails, yet the index moves: the x channel clips 9 to its last sample, 4, and that
    // index is taken over.
    EXPECT_FALSE(f.cursor.SetNewDOIndex(9));  // the x channel answers its last sample
    EXPECT_EQ(f.cursor.CurrentIndex, 4);
}

TEST(Cursor, ElementTypes) {
    unsigned char ones[8];
    std::memset(ones, 0xFF, sizeof ones);
    // Eight 0xFF bytes show how many are read and with which sign: type 15 takes four as unsigned,
    // 4294967295, and type 2 takes a signed value, -1. A type that is not converted gives 0.
    EXPECT_EQ(THVKCursorObject::ConvertValueToDouble(ones, 15), 4294967295.0);
    EXPECT_EQ(THVKCursorObject::ConvertValueToDouble(ones, 2), -1);
    for (int type : {0, 1, 18}) EXPECT_EQ(THVKCursorObject::ConvertValueToDouble(ones, type), 0) << type;
}

TEST(Cursor, PairsTakeTheRawXSample) {
    PairFixture f({0, 2, 4, 6}, {5, 6, 7, 8});
    f.chart.DataObjects[static_cast<size_t>(f.x)]->Scale = 10;
    ASSERT_TRUE(f.cursor.SetSurfaceHandle(0));
    ASSERT_TRUE(f.cursor.SetNewDOIndex(2));
    // The x channel's Scale of 10 is not applied here, or the value would be 40. FindMinDelta
    // compares raw values too: 4.9 is 0.9 from 4 and 1.1 from 6.
    EXPECT_EQ(f.cursor.GetCurrentXValue(), 4);
    EXPECT_EQ(f.cursor.GetCurrentYValue(), 7);
    EXPECT_EQ(f.cursor.FindMinDelta(f.chart.DataObjectGet(f.x), 4.9), 2);
    EXPECT_EQ(f.cursor.FindMinDelta(f.chart.DataObjectGet(f.x), 5.0), 2);  // the first of equal distances
    f.cursor.MouseMove(f.surface->XValToXKoo(5.5));  // nearest raw x: 6
    EXPECT_EQ(f.cursor.CurrentIndex, 3);
}

TEST(Cursor, UnboundOrHiddenCursors) {
    TTestChartHost chart;
    THVKCursorObject cursor(&chart);
    int moves = 0;
    cursor.OnCursorPos = [&](TObject*) { ++moves; };
    EXPECT_EQ(cursor.GetCurrentYValue(), 0);
    EXPECT_EQ(cursor.GetXIncrement(), 0);
    EXPECT_FALSE(cursor.SetNewDOIndex(0));
    EXPECT_EQ(moves, 1);  // reported also when there is nothing to stand on
    EXPECT_FALSE(cursor.IsHit(Point(0, 0)));
    cursor.SetVisible(true);
    EXPECT_FALSE(cursor.IsHit(Point(0, 0)));
    cursor.MouseMove(10);
    cursor.KeyPressed(THVKCursorObject::VK_RIGHT, {});
    TRecordingCanvas rc;
    cursor.Draw(&rc.Canvas);
    EXPECT_TRUE(rc.Device.Records().empty());
    // The single repaint comes from SetVisible; mouse, key and drawing calls on an unbound cursor
    // cause none.
    EXPECT_EQ(chart.Invalidations, 1);
}

TEST(Cursor, IsHitBeforeTheFirstDrawingUsesAnEmptyLabel) {
    CursorFixture f(Steps(10));
    f.cursor.SetSurfaceHandle(0);
    f.cursor.SetVisible(true);
    // No drawing has set the column yet, so the hit box lies around column 0. Its right edge does
    // not belong to it, which is why x = 4 misses.
    EXPECT_EQ(f.cursor.LastColumn, 0);
    EXPECT_TRUE(f.cursor.IsHit(Point(0, 15)));  // box (-4, 11) .. (4, 19)
    EXPECT_FALSE(f.cursor.IsHit(Point(4, 15)));
    f.cursor.SetVisible(false);
    EXPECT_FALSE(f.cursor.IsHit(Point(0, 15)));
}

TEST(Cursor, DrawsACrossAndItsLabelBox) {
    CursorFixture f(Steps(11), 0, 1);  // 1001 / 10 pixels a sample
    f.surface->SetLineColor(clBlue);
    f.cursor.SetSurfaceHandle(0);
    f.cursor.SetNewDOIndex(2);
    f.cursor.SetVisible(true);
    f.cursor.Active = true;
    TRecordingCanvas rc;
    f.cursor.Draw(&rc.Canvas);
    const int x = f.surface->XValToXKoo(2), y = f.surface->YValToYKoo(2);
    EXPECT_EQ(f.cursor.PixelPosition, Point(x, y));
    const auto lines = rc.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].From, Point(0, y));
    EXPECT_EQ(lines[0].To, Point(1000, y));
    EXPECT_EQ(lines[1].From, Point(x, 20));
    EXPECT_EQ(lines[1].To, Point(x, 220));
    EXPECT_EQ(rc.Device.Records()[0].Pen.Color, clBlue);
    // The label box ends one pixel above the plot's top at 20 and is centred on the cursor's
    // column. Red is its brush while the cursor is active; the cross takes the curve's own colour.
    const TDrawRecord box = rc.Records("Rectangle").at(0);
    EXPECT_EQ(box.Rect, Rect(x - 7, 20 - 14 - 9, x + 7, 19));
    EXPECT_EQ(box.Brush.Color, clRed);
    EXPECT_EQ(rc.Texts().at(0).X, x - 7 + 3);
    EXPECT_TRUE(f.cursor.IsHit(Point(x, 10)));
    EXPECT_FALSE(f.cursor.IsHit(Point(x, 19)));
}

TEST(Cursor, MouseMovesToTheNearestSample) {
    CursorFixture f(Steps(11));
    f.cursor.SetSurfaceHandle(0);
    // A sample is about 100 pixels wide here, so 20 pixels are 0.2 of a step.
    f.cursor.MouseMove(f.surface->XValToXKoo(7) + 20);  // 7.2 rounds to 7
    EXPECT_EQ(f.cursor.CurrentIndex, 7);
    EXPECT_EQ(f.chart.Invalidations, 1);
    f.cursor.MouseMove(0);  // on the plot's edge: ignored
    EXPECT_EQ(f.cursor.CurrentIndex, 7);
}

TEST(Cursor, AChannelWithoutAStepLeavesTheCursor) {
    // A step of 0 also makes the visible range empty, as 0 + 0 * 2 = 0, so no sample can be worked
    // out from a column.
    CursorFixture f({1, 2, 3}, 0, 0);
    f.cursor.SetSurfaceHandle(0);
    f.cursor.MouseMove(500);
    EXPECT_EQ(f.cursor.CurrentIndex, 0);
}

TEST(Cursor, UpdatesWhileAProducerRefillsTheChannel) {
    CursorFixture f(Steps(100));
    f.cursor.SetSurfaceHandle(0);
    f.cursor.SetNewDOIndex(50);
    auto* channel = static_cast<THVKDataObjectMemoryArray*>(f.chart.DataObjectGet(0));
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (int round = 0; !stop; ++round) {
            // Refills hold 20 to 219 samples, so index 50 is sometimes past the end and Update has
            // to cope with either state.
            const std::vector<double> data = Steps(20 + round % 200);
            channel->SetDataArrayDouble(data.data(), static_cast<uint32_t>(data.size()));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        f.cursor.Update();
        f.cursor.FindMinDelta(channel, 10);
    }
    // The producer has to be stopped and joined before the fixture goes: it writes into a channel
    // of the chart, and destroying a joinable thread ends the process.
    stop = true;
    producer.join();
    EXPECT_FALSE(f.cursor.Updating);
}
