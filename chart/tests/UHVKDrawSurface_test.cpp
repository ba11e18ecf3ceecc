// The curve (THVKSurface) drawn on a recording canvas, in these sections (each from a marker line of
// its name): the recording canvas, the reference per-column reduction and the data stand-ins first;
// then Scales and change tracking; Pull loop and dispatch; Push drawing; Line families; Markers and
// marker texts; Conversions, line-marker positions, hit test; x/y pairs; Symbols.
#include "chart/UHVKDrawSurface.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "chart/UHVKDataObjects.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/pngimage.h"

namespace {

// Keeps every poly-line, symbol outline or polygon, ellipse, text and image it is given.
class TLogDevice : public TCanvasDevice {
public:
    // One outline out of a run. Filled tells which call delivered it, PolyPolyline or PolyPolygon,
    // and the brush colour is recorded for both, so a test should check Filled before it reads
    // anything into Brush.
    struct TShape {
        std::vector<TPoint> Points;
        bool Filled;
        TFillMode FillMode;
        TColor Brush;
    };
    std::vector<std::vector<TPoint>> Lines;
    std::vector<TPenData> LinePens;
    std::vector<std::vector<TShape>> Runs;  // one per poly-polyline or poly-polygon call
    std::vector<TRect> Ellipses;
    std::vector<std::pair<TPoint, std::string>> Texts;
    std::vector<TRect> Images;

    int Width() const override { return 20000; }
    int Height() const override { return 20000; }
    // Lines and LinePens grow together here, so LinePens[i] is the pen of Lines[i] until a test
    // clears one of the two on its own.
    void Polyline(const TPoint* p, int n, const TDrawState& st) override {
        Lines.emplace_back(p, p + n);
        LinePens.push_back(st.Pen);
    }
    void PolyPolyline(const TPoint* p, const int* counts, int lines, const TDrawState& st) override {
        AddRun(p, counts, lines, false, st);
    }
    void PolyPolygon(const TPoint* p, const int* counts, int polygons, const TDrawState& st) override {
        AddRun(p, counts, polygons, true, st);
    }
    void AddRun(const TPoint* p, const int* counts, int n, bool filled, const TDrawState& st) {
        auto& run = Runs.emplace_back();
        // The loop step moves p past the points of outline i and only then raises i, so in the
        // body counts[i] still belongs to the outline that starts at p. Counts {5, 5} give the
        // points 0 .. 4 and then 5 .. 9 of the flat array.
        for (int i = 0; i < n; p += counts[i++]) run.push_back({{p, p + counts[i]}, filled, st.FillMode, st.Brush.Color});
    }
    void Rectangle(const TRect&, const TDrawState&) override {}
    void RoundRect(const TRect&, int, int, const TDrawState&) override {}
    void Ellipse(const TRect& r, const TDrawState&) override { Ellipses.push_back(r); }
    void Arc(TArcKind, const TRect&, TPoint, TPoint, const TDrawState&) override {}
    void FillRect(const TRect&, const TDrawState&) override {}
    void FrameRect(const TRect&, const TDrawState&) override {}
    void TextOut(int x, int y, const std::string& t, const TDrawState&) override { Texts.push_back({{x, y}, t}); }
    // A fixed metric of 7 pixels per character and 20 in height, with the font ignored, lets the
    // tests work out label places by hand: "hi" is 14 x 20 whatever fonts the machine has.
    TSize TextExtent(const std::string& t, const TFontData&) override { return TSize{int(t.size()) * 7, 20}; }
    void DrawImage(const TRect& r, const TPixelBuffer&, const TRect&, TCopyMode, TColor, const TDrawState&) override {
        Images.push_back(r);
    }

    // Joins the poly-lines end to end as they were drawn. Where a curve is split into several, the
    // shared seam point appears once for each of them, so a comparison with a reference holds as
    // it stands only for curves drawn in one piece.
    std::vector<TPoint> AllPoints() const {
        std::vector<TPoint> all;
        for (auto& l : Lines) all.insert(all.end(), l.begin(), l.end());
        return all;
    }
    size_t PointCount() const { return AllPoints().size(); }
};

// Marker texts "probe" drawn: how often a surface drew its markers.
int ProbesDrawn(const TLogDevice& d) {
    return int(std::count_if(d.Texts.begin(), d.Texts.end(), [](const auto& t) { return t.second == "probe"; }));
}

// Device is declared before Canvas because the canvas is built on its address. Members are
// destroyed in reverse order, so the canvas is gone before the device it points to.
struct TCanvasFixture {
    TLogDevice Device;
    TCanvas Canvas{&Device};
};

// The per-column reduction exactly as described, one sample at a time, as the reference for the run
// search of the library.
std::vector<TPoint> ReferenceMinMax(const THVKSurface& s, double X0, const std::vector<double>& d) {
    std::vector<TPoint> pts;
    // Pixel column of the block's first sample. X0 is an x value, and dividing it by the increment
    // turns it into samples: X0 = 4 with an increment of 0.5 is sample 8, which is 8 * XScale
    // pixels away from XOffset.
    double x0 = X0 * s.XScale / s.XNominalIncrement + s.XOffset;
    int count = int(d.size());
    // The visible index range, limited as doubles before the conversion, because casting an
    // out-of-range double to int is undefined. The + 1 in the next statement takes one sample
    // beyond the right edge, so the line runs out of the rectangle: columns 0 .. 99 at 0.25 pixels
    // per sample give 0 .. 397, if there are that many samples.
    int first = int(std::clamp(std::trunc((s.DrawRect.Left - x0) / s.XScale), 0.0, count - 1.0));
    int last = int(std::clamp(std::trunc((s.DrawRect.Right - x0) / s.XScale) + 1, 0.0, count - 1.0));
    if (first == last) return pts;
    auto col = [&](int i) { return int(std::trunc(x0 + i * s.XScale)); };
    // Rows are limited to three million either way before the cast. A NaN passes through
    // std::clamp unchanged, so this reference is meant for plain numbers; NaN samples have a test
    // of their own with literal rows.
    auto row = [&](double v) { return int(std::trunc(std::clamp(v * s.YScale + s.YOffset, -3e6, 3e6))); };
    int c = col(first);
    // start keeps the value that opened the column. It is needed after the scan, when mn and mx no
    // longer tell in which direction the column began.
    double mn = d[first], mx = mn, start = mn;
    for (int i = first; i <= last; ++i) {
        int cc = col(i);
        if (cc == c) {
            if (d[i] < mn)
                mn = d[i];
            else if (d[i] > mx)
                mx = d[i];
        }
        // A column is written out when the next one begins or when the samples end. If the last
        // sample itself opens a new column, the pair written is that of the column before, and the
        // last sample gets no pair of its own.
        if (cc != c || i == last) {
            TPoint a{c, row(mn)}, b{c, row(mx)};
            // The minimum comes first unless the column opened above it. The samples 5, 1, 9 open
            // with 5 > 1, so the pair is 9 then 1, although 1 was met before 9.
            if (start > mn) std::swap(a, b);
            pts.push_back(a);
            pts.push_back(b);
            c = cc;
            mn = mx = start = d[i];
        }
    }
    pts.pop_back();  // the last point gathered is not drawn
    return pts;
}

// A data object stand-in that answers fixed windows and logs the requests.
struct TStubSource {
    std::vector<double> Samples;
    // Largest number of samples in one answer. A longer request is cut to this length and answered
    // with more set, which makes the caller come back for the rest.
    uint32_t Window = 0;  // 0: everything at once
    // Answers 0 .. 5 with more set, whatever was asked for. A pull loop that relied on more alone
    // would go on for ever with it.
    bool NeverAdvance = false;
    std::vector<std::pair<uint32_t, uint32_t>> Requests;
    int Locks = 0, Unlocks = 0;

    // The handlers hold a pointer to this stub, so it has to stay where it is and outlive every
    // draw of the surface. Samples needs at least one value before the first pull, because the
    // last index is computed as size minus one in unsigned arithmetic.
    void Bind(THVKSurface& s) {
        s.OnNeedData = [this](TObject*, uint32_t f, uint32_t t, const void*& p, uint32_t& gf, uint32_t& gt, int& ty,
                              bool& more) {
            Requests.push_back({f, t});
            uint32_t last = uint32_t(Samples.size() - 1);
            gf = NeverAdvance ? 0 : std::min(f, last);
            gt = NeverAdvance ? 5 : std::min(t, last);
            more = NeverAdvance;
            // Both ends are inclusive, hence the + 1. With Window = 300 a request for 0 .. 1005
            // would hold 1006 samples and becomes 0 .. 299 with more set.
            if (Window && gt - gf + 1 > Window) {
                gt = gf + Window - 1;
                more = true;
            }
            ty = hvkDouble;
            // The pointer addresses sample gf and not sample 0, so the receiver indexes from the
            // start of the window.
            p = Samples.data() + gf;
        };
        s.SetOnNeedDataLock([this](TObject*) { ++Locks; });
        s.SetOnNeedDataUnlock([this](TObject*) { ++Unlocks; });
    }
};

// A surface over DrawRect 0..w-1 x 0..100 showing samples 0 .. span, not transparent.
void ShowSamples(THVKSurface& s, int w, double span, double ymin = 0, double ymax = 10) {
    // Right is inclusive, so w columns end at w - 1. With w = 100 and a span of 10 the scale is
    // 100 / 10 = 10 pixels per sample. Bottom minus Top is 100, so the default range 0 .. 10 puts
    // a value v on row 100 - 10 v, which many expected points below rely on.
    s.Resize(TRect{0, 0, w - 1, 100});
    s.SetXCurrentMin(0);
    s.SetXCurrentMax(span);
    s.SetYMin(ymin);
    s.SetYMax(ymax);
    s.SetTransparentMode(false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scales and change tracking

TEST(HVKSurface, NewSurfaceMapsTenByTenOntoItsRectangle) {
    THVKSurface s(nullptr);
    EXPECT_TRUE(s.Changed);
    // The rectangle is 0 .. 100 on both axes. Columns count both edges, 101 / 10 = 10.1, while
    // rows use the plain difference, 100 / 10 = 10, negative because rows grow downwards.
    EXPECT_DOUBLE_EQ(s.XScale, 10.1);
    EXPECT_EQ(s.XOffset, 0.0);
    EXPECT_DOUBLE_EQ(s.YScale, -10.0);
    EXPECT_DOUBLE_EQ(s.YOffset, 100.0);
    // A negative column marks that no point is kept from an earlier block, so the first block
    // drawn starts with its own first point.
    EXPECT_EQ(s.LastPoint.X, -1);
    EXPECT_EQ(s.XNominalRate, 1.0);
    EXPECT_TRUE(s.TransparentMode);
}

TEST(HVKSurface, ChangedFlag) {
    THVKSurface s(nullptr);
    int fired = 0;
    s.OnChanged = [&](TObject* sender) {
        EXPECT_EQ(sender, &s);
        ++fired;
    };
    // GetChanged reads the flag and clears it in the same call, so two reads in a row give true
    // and then false. The checks below depend on this order.
    EXPECT_TRUE(s.GetChanged());
    EXPECT_FALSE(s.GetChanged());
    // The argument false does not clear the flag: the call fires OnChanged and leaves the flag
    // set, as the next two checks show.
    s.SetChanged(false);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(s.GetChanged());
    // These three setters get the values already in force, which has to leave the flag alone and
    // fire nothing; the count therefore still stands at 1 before the colour is set.
    s.SetYMax(10.0);
    s.SetXCurrentMin(0.0);
    s.SetTransparentMode(true);
    EXPECT_FALSE(s.GetChanged());
    s.SetLineColor(clRed);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(s.GetChanged());
    s.DataHasChanged(nullptr);
    EXPECT_EQ(fired, 3);
    s.SetDescription("d");
    EXPECT_EQ(fired, 4);
}

TEST(HVKSurface, StoreOnlyFactorsWaitForTheNextComputation) {
    THVKSurface s(nullptr);
    s.GetChanged();
    s.SetYRawToPhysScale(2.0);
    s.SetYMax(10.0);  // unchanged value: no recomputation
    EXPECT_DOUBLE_EQ(s.YScale, -10.0);
    s.Resize(TRect{0, 0, 100, 100});
    // The stored factor 2 is picked up here: 10 pixels per displayed unit times 2 displayed units
    // per raw unit is 20. With YMax = 20 further down it is 5 * 2 = 10 again.
    EXPECT_DOUBLE_EQ(s.YScale, -20.0);
    // a changed bound after the flag was read recomputes
    s.GetChanged();
    s.SetYMax(20.0);
    EXPECT_DOUBLE_EQ(s.YScale, -10.0);
}

TEST(HVKSurface, LinearScalesWithFactors) {
    THVKSurface s(nullptr);
    // The two steps chain: physical = 0.5 raw + 1, displayed = 2 physical - 1, together displayed
    // = raw + 1. The raw values shown are therefore one below the bounds, -6 .. 4 for a range of
    // -5 .. 5.
    s.SetYRawToPhysScale(0.5);
    s.SetYRawToPhysOffset(1.0);
    s.SetYExtraScale(2.0);
    s.SetYExtraOffset(-1.0);
    s.Resize(TRect{10, 20, 210, 220});
    s.SetYMin(-5);
    s.SetYMax(5);
    // raw 4: physical 3, displayed 5 -> top; raw -6: physical -2, displayed -5 -> bottom
    EXPECT_DOUBLE_EQ(4 * s.YScale + s.YOffset, 20.0);
    EXPECT_DOUBLE_EQ(-6 * s.YScale + s.YOffset, 220.0);
    s.SetXNominalIncrement(0.5);
    EXPECT_EQ(s.XNominalRate, 2.0);
    s.SetXCurrentMin(2.0);
    s.SetXCurrentMax(4.0);
    // pixels per sample, offset a whole number of pixels
    EXPECT_DOUBLE_EQ(s.XScale, 201.0 / 2.0 * 0.5);
    // 201 columns over 2 x units with two samples each give 50.25 pixels per sample. The minimum
    // 2.0 is sample 4, or 201 pixels, so the offset is 10 - 201 = -191. Truncating it keeps the
    // offset a whole number when the product is not one.
    EXPECT_EQ(s.XOffset, 10.0 - std::trunc(2.0 * s.XScale / 0.5));
    s.SetXCurrentMax(1.0);  // not above the minimum: kept
    EXPECT_DOUBLE_EQ(s.XScale, 201.0 / 2.0 * 0.5);
    // An increment of zero has no reciprocal, so the rate becomes 0 instead of an infinity.
    s.SetXNominalIncrement(0.0);
    EXPECT_EQ(s.XNominalRate, 0.0);
}

TEST(HVKSurface, LogarithmicScales) {
    THVKSurface s(nullptr);
    s.Resize(TRect{0, 0, 100, 101});
    s.SetYMin(1);
    s.SetYMax(1000);
    s.SetXCurrentMin(1);
    s.SetXCurrentMax(100);
    s.SetGridScale(hvkgsLogLog);
    EXPECT_EQ(s.Y2Log(1.0), 100);
    EXPECT_EQ(s.Y2Log(1000.0), 0);
    EXPECT_EQ(s.X2Log(1.0), 0);
    EXPECT_NEAR(s.X2Log(100.0), 100, 1);
    EXPECT_NEAR(s.X2Log(10.0), 50, 1);
    // displayed values at or below 1e-30 are drawn as 1e-30
    const int floorRow = int(std::trunc(std::log(1e-30) * s.YLogScale + s.YLogOffset));
    // The axis covers three decades and 1e-30 lies thirty decades below its lower end, so the
    // floor is about ten plot heights below the rectangle. A value without a logarithm thus draws
    // as a steep line out of the plot and not as a gap.
    EXPECT_GT(floorRow, 101);
    EXPECT_EQ(s.Y2Log(0.0), floorRow);
    EXPECT_EQ(s.Y2Log(-5.0), floorRow);
    // No offset is added here because XCurrentMin is 1, whose logarithm is 0, and the rectangle
    // starts at column 0.
    EXPECT_EQ(s.X2Log(-1.0), int(std::trunc(std::log(1e-30) * s.XLogScale)));
    EXPECT_EQ(s.Y2Log(std::nan("")), 0);
    EXPECT_EQ(s.XValToXKoo(10.0), s.X2Log(10.0));
    // ... limited to 30000
    s.SetYMax(1.0001);
    EXPECT_EQ(s.Y2Log(0.0), 30000);
    s.SetYMax(1000);
    // Column 50 is half of the two decades from 1 to 100, so it maps back to 10.
    EXPECT_NEAR(s.XKooToXVal(50), 10.0, 1e-9);
    EXPECT_EQ(s.YValToYKoo(1000.0), 0);
}

TEST(HVKSurface, ValuePixelConversionsAreLimited) {
    THVKSurface s(nullptr);
    EXPECT_EQ(s.XValToXKoo(1e300), 2000000);
    EXPECT_EQ(s.XValToXKoo(-1e300), -2000000);
    // The sign turns round for rows: a huge value lies far above the plot and gets the negative
    // limit. A NaN gives 0, since no limit applies to it.
    EXPECT_EQ(s.YValToYKoo(1e300), -2000000);
    EXPECT_EQ(s.YValToYKoo(std::nan("")), 0);
    // 5 * 10.1 = 50.5 is truncated to 50, so converting back gives 50 / 10.1, about 4.95, and not
    // 5. A round trip is exact to one pixel at best.
    EXPECT_EQ(s.XValToXKoo(5.0), 50);
    EXPECT_DOUBLE_EQ(s.XKooToXVal(50), 50 / 10.1);
    uint32_t c = 4294967295u;
    EXPECT_EQ(THVKSurface::ConvertValueToDouble(&c, hvkCardinal), 4294967295.0);
    double d = 3;
    // A type code the conversion does not handle yields 0, and the memory behind the pointer has
    // no influence on the result.
    EXPECT_EQ(THVKSurface::ConvertValueToDouble(&d, hvkDateTime), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Pull loop and dispatch

TEST(HVKSurface, PlainOrMinMaxByDensity) {
    // The rectangle is 0 .. 500, so a span of 1000 is exactly two samples for each step between
    // Left and Right, and 1001 is just above. The upper bound of 2 * 502 points allows a pair for
    // each of the 501 columns and one more for the sample beyond the right edge.
    for (double span : {1000.0, 1001.0}) {
        TCanvasFixture f;
        THVKSurface s(nullptr);
        ShowSamples(s, 501, span);
        TStubSource src;
        src.Samples = std::vector<double>(3000, 1.0);
        src.Bind(s);
        s.Redraw(&f.Canvas);
        if (span == 1000.0)
            EXPECT_GE(f.Device.PointCount(), 1000u) << "one point per sample";
        else
            EXPECT_LE(f.Device.PointCount(), 2u * 502) << "two points per column";
    }
}

TEST(HVKSurface, PullLoopAsksForEachNextChunk) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 200, 1000);
    TStubSource src;
    src.Samples.resize(2000);
    for (int i = 0; i < 2000; ++i) src.Samples[i] = std::sin(i * 0.01) * 4 + 5;
    src.Window = 300;
    src.Bind(s);
    s.Redraw(&f.Canvas);
    ASSERT_EQ(src.Requests.size(), 4u);  // 0 .. 1005 in windows of 300 sharing one sample
    // Each request starts on the last sample of the window before: 0 .. 299, 299 .. 598, 598 ..
    // 897, 897 .. 1005. The shared sample carries the line across the seam; starting one later
    // would leave out the segment between two windows. The last window holds 109 samples, so more
    // stays false and the loop ends.
    const uint32_t froms[] = {0, 299, 598, 897};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(src.Requests[k].first, froms[k]);
        EXPECT_EQ(src.Requests[k].second, 1005u);
    }
    EXPECT_EQ(src.Locks, 1);
    EXPECT_EQ(src.Unlocks, 1);
    // continuous: the columns run on from chunk to chunk
    std::vector<TPoint> pts = f.Device.AllPoints();
    for (size_t i = 1; i < pts.size(); ++i) EXPECT_LE(pts[i].X - pts[i - 1].X, 1);
    EXPECT_EQ(pts.front().X, 0);
    EXPECT_GE(pts.back().X, 198);
}

TEST(HVKSurface, AWindowThatDoesNotAdvanceEndsTheLoop) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 50);
    TStubSource src;
    src.Samples = std::vector<double>(100, 3.0);
    // The first answer ends at 5, so the loop asks again from there. The second answer ends at 5
    // as well, and this lack of progress has to stop the loop even though more is still set.
    src.NeverAdvance = true;
    src.Bind(s);
    s.Redraw(&f.Canvas);
    EXPECT_EQ(src.Requests.size(), 2u);  // the second answer does not move on
    EXPECT_EQ(src.Unlocks, 1);
    EXPECT_FALSE(f.Device.Lines.empty());
}

TEST(HVKSurface, ViewsFarFromTheData) {
    // The first view ends left of sample 0, and the second starts beyond the largest 32-bit index,
    // so neither has anything to ask for. The third covers everything, and its request is limited
    // to 0 .. 4294967295 instead of wrapping.
    struct Case {
        double min, max;
        bool draws;
    } cases[] = {{-100, -11, false}, {1e12, 1e12 + 10, false}, {-1e12, 1e12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min);
        TCanvasFixture f;
        THVKSurface s(nullptr);
        s.MarkerTextCreate(5, 5, "probe");
        ShowSamples(s, 100, 10);
        s.SetXCurrentMin(c.min);
        s.SetXCurrentMax(c.max);
        TStubSource src;
        src.Samples = std::vector<double>(1000, 3.0);
        src.Bind(s);
        s.Redraw(&f.Canvas);
        EXPECT_EQ(!src.Requests.empty(), c.draws);
        EXPECT_EQ(ProbesDrawn(f.Device), c.draws ? 1 : 0);  // the early end skips the markers too
        if (c.draws) {
            ASSERT_EQ(src.Requests.size(), 1u);
            EXPECT_EQ(src.Requests[0].first, 0u);
            EXPECT_EQ(src.Requests[0].second, 4294967295u);
        }
    }
}

TEST(HVKSurface, NoIncrementNoCurve) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    s.MarkerTextCreate(5, 5, "probe");
    ShowSamples(s, 100, 10);
    // Without an increment no sample has a column, so both the drawing and the hit test have to
    // give up before they pull. Markers are placed by their x value and are drawn all the same,
    // unlike in a view that lies off the data.
    s.SetXNominalIncrement(0.0);
    TStubSource src;
    src.Samples = std::vector<double>(100, 3.0);
    src.Bind(s);
    s.Redraw(&f.Canvas);
    EXPECT_TRUE(src.Requests.empty());
    EXPECT_TRUE(f.Device.Lines.empty());
    EXPECT_EQ(ProbesDrawn(f.Device), 1);
    TPoint nearest;
    double dist = -1, x = -1, y = -1;
    int index = -1;
    EXPECT_FALSE(s.GetNearestPoint(TPoint{50, 50}, nearest, dist, index, x, y));
    EXPECT_TRUE(src.Requests.empty());
}

TEST(HVKSurface, UnassignedPullStillDrawsMarkers) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    s.MarkerTextCreate(5, 5, "probe");
    ShowSamples(s, 100, 10);
    s.Redraw(&f.Canvas);
    EXPECT_EQ(ProbesDrawn(f.Device), 1);
    // The device keeps its texts from one redraw to the next, so an unchanged count of 1 means
    // that the invisible surface drew nothing at all, markers included.
    s.Visible = false;
    s.Redraw(&f.Canvas);
    EXPECT_EQ(ProbesDrawn(f.Device), 1);
    s.Visible = true;
    s.SetTransparentMode(true);  // no curve, markers still
    TStubSource src;
    src.Samples = std::vector<double>(100, 3.0);
    src.Bind(s);
    s.Redraw(&f.Canvas);
    EXPECT_TRUE(src.Requests.empty());
    EXPECT_EQ(ProbesDrawn(f.Device), 2);
}

TEST(HVKSurface, ErrorsPassOnAfterTheUnlock) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10);
    TStubSource src;
    src.Bind(s);
    // Replaces the pull alone; the lock and unlock counters of the stub stay bound. An error that
    // left the lock held would block the next thread that wants to refill the data, so the unlock
    // has to come before the exception reaches the caller.
    s.OnNeedData = [](TObject*, uint32_t, uint32_t, const void*&, uint32_t&, uint32_t&, int&, bool&) {
        throw EInOutError("read");
    };
    EXPECT_THROW(s.Redraw(&f.Canvas), EInOutError);
    EXPECT_EQ(src.Locks, 1);
    EXPECT_EQ(src.Unlocks, 1);
}

TEST(HVKSurface, DrawsADataObjectUnderItsLock) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 300, 100, -1, 1);
    THVKDataObjectMemoryArray obj(0, 1, 0, 1, 0, -1, 1, "", "", false, -1);
    std::vector<double> v(100);
    for (int i = 0; i < 100; ++i) v[i] = std::sin(i * 0.1);
    obj.SetDataArrayDouble(v.data(), 100);
    s.OnNeedData = [&obj](TObject* sender, uint32_t a, uint32_t b, const void*& p, uint32_t& c, uint32_t& d, int& t,
                          bool& m) { obj.NeedData(sender, a, b, p, c, d, t, m); };
    s.SetOnNeedDataLock([&obj](TObject* sender) { obj.DoOnLock(sender); });
    s.SetOnNeedDataUnlock([&obj](TObject* sender) { obj.DoOnUnlock(sender); });
    s.Redraw(&f.Canvas);
    ASSERT_EQ(f.Device.Lines.size(), 1u);
    EXPECT_EQ(f.Device.Lines[0].size(), 100u);  // samples 0 .. 99, one point each
    // sin(0) = 0 is the middle of -1 .. 1 and falls on row 50. At 3 pixels per sample there is
    // nothing to reduce, so each sample keeps its own point.
    EXPECT_EQ(f.Device.Lines[0][0], (TPoint{0, 50}));
}

TEST(HVKSurface, ElementTypes) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10, 0, 5e9);
    uint32_t card[3] = {4294967295u, 4294967295u, 4294967295u};
    s.DrawYt(&f.Canvas, 0, card, 3, hvkCardinal);
    ASSERT_EQ(f.Device.Lines.size(), 1u);
    // 4294967295 of 5e9 is 85.9 rows up from row 100, which truncates to 14. Read as signed, the
    // same bytes would be -1 and lie at the bottom.
    EXPECT_EQ(f.Device.Lines[0][0].Y, 14);  // the positive number, near the top
    // An unknown element code draws nothing; the count of poly-lines stays at one.
    s.DrawYt(&f.Canvas, 0, card, 3, 19);
    EXPECT_EQ(f.Device.Lines.size(), 1u);

    ShowSamples(s, 100, 10, -10, 10);
    // The axis is now -10 .. 10, so row = 50 - 5 v. All-ones bytes are 255 as a Byte, giving 50 -
    // 1275 = -1225, and 65535 as a Word, giving -327625. A Cardinal runs into the limit of one
    // million. The signed types read -1 and give 55, so a wrong width or signedness shows at once.
    struct Case {
        int code;
        int expectedRow;  // of the all-ones pattern
    } cases[] = {{hvkByte, -1225}, {hvkWord, -327625}, {hvkCardinal, -1000000},
                 {hvkShortInt, 55}, {hvkSmallInt, 55}, {hvkInteger, 55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        f.Device.Lines.clear();
        unsigned char ones[16];
        std::memset(ones, 0xFF, sizeof ones);
        s.DrawYt(&f.Canvas, 0, ones, 2, c.code);
        ASSERT_EQ(f.Device.Lines.size(), 1u);
        EXPECT_EQ(f.Device.Lines[0][0].Y, c.expectedRow);
    }
}

TEST(HVKSurface, LinDBDrawsLikeLinLog) {
    std::vector<std::vector<TPoint>> drawn[2];
    THVKGridScale scales[2] = {hvkgsLinLog, hvkgsLindB};
    for (int k = 0; k < 2; ++k) {
        TCanvasFixture f;
        THVKSurface s(nullptr);
        ShowSamples(s, 300, 2000, 0.01, 100);
        s.SetGridScale(scales[k]);
        TStubSource src;
        // The values run from about 0.05 to 20, all positive and inside the axis, so no sample
        // falls back to the logarithmic floor. With 2000 samples over 300 columns there are
        // several to a column.
        for (int i = 0; i < 2500; ++i) src.Samples.push_back(std::exp(std::sin(i * 0.05) * 3));
        src.Bind(s);
        s.Redraw(&f.Canvas);
        drawn[k] = f.Device.Lines;
        EXPECT_FALSE(drawn[k].empty());
    }
    EXPECT_EQ(drawn[0], drawn[1]);
}

TEST(HVKSurface, SymbolStylesGoToTheirFamilies) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10);
    s.DrawStyle = hvkdsSymbol;
    double d[3] = {1, 2, 3};
    s.DrawYt(&f.Canvas, 0, d, 3, hvkDouble);
    ASSERT_EQ(f.Device.Runs.size(), 1u);
    EXPECT_EQ(f.Device.Runs[0].size(), 3u);
    EXPECT_TRUE(f.Device.Lines.empty());
}

TEST(HVKSurface, NumberedLineMarkersWhilePrinting) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10);
    s.SetDataObjectIndexYt(0);
    s.LineNumber = 4;
    TStubSource src;
    src.Samples = {0, 5, 1, 3};
    src.Bind(s);
    // IsPrinting is shared by all surfaces, so it is switched off directly after the redraw. A
    // failing ASSERT leaves the test function, and the flag would otherwise stay set for the tests
    // that follow.
    IsPrinting = true;
    s.Redraw(&f.Canvas);
    IsPrinting = false;
    // Samples 0 .. 9 are visible: the positions are 1 and 8. Sample 1 lies at column 10, row 50; the
    // pull of 8 answers 3 and is left out; r = 2 of a 20-pixel text.
    EXPECT_EQ(s.LineMarkerPositions, (std::vector<uint32_t>{1, 8}));
    ASSERT_EQ(f.Device.Ellipses.size(), 1u);
    EXPECT_EQ(f.Device.Ellipses[0], (TRect{8, 48, 12, 52}));
    ASSERT_EQ(f.Device.Texts.size(), 1u);
    EXPECT_EQ(f.Device.Texts[0].first, (TPoint{10, 30}));
    // The label is LineNumber + 1 = 5 and stands one text height above the point, on row 50 - 20 =
    // 30. With OwnLabel set, LabelNumber is printed as it is, 12 and not 13. The two locks are one
    // for the curve and one for the labels.
    EXPECT_EQ(f.Device.Texts[0].second, "5");
    EXPECT_EQ(src.Locks, 2);
    EXPECT_EQ(src.Unlocks, 2);
    s.OwnLabel = true;
    s.LabelNumber = 12;
    IsPrinting = true;
    s.Redraw(&f.Canvas);
    IsPrinting = false;
    EXPECT_EQ(f.Device.Texts.back().second, "12");
}

TEST(HVKSurface, EmptyDataObjectPrintsWithoutReadingAnything) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10);
    THVKDataObjectMemoryArray obj(0, 1, 0, 1, 0, -1, 1, "", "", false, -1);
    s.OnNeedData = [&obj](TObject* sender, uint32_t a, uint32_t b, const void*& p, uint32_t& c, uint32_t& d, int& t,
                          bool& m) { obj.NeedData(sender, a, b, p, c, d, t, m); };
    // The bound y index together with the printing flag asks for numbered line markers too, so the
    // labels as well as the curve have to cope with a pull that yields no samples.
    s.SetDataObjectIndexYt(0);
    IsPrinting = true;
    s.Redraw(&f.Canvas);
    IsPrinting = false;
    EXPECT_TRUE(f.Device.Lines.empty());
    EXPECT_TRUE(f.Device.Ellipses.empty());
}

// ---------------------------------------------------------------------------------------------
// Push drawing

TEST(HVKSurface, PushedBlocksJoinInTransparentMode) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    s.Resize(TRect{0, 0, 100, 100});
    double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    s.AddData(&f.Canvas, 0.0, a, 3);
    s.AddData(&f.Canvas, 3.0, b, 3);
    ASSERT_EQ(f.Device.Lines.size(), 2u);
    EXPECT_EQ(f.Device.Lines[1].front(), f.Device.Lines[0].back());
    // Clear forgets the kept point, so the next block starts on its own: two samples, two points.
    // The first lies at 6 * 10.1 = 60.6, truncated to column 60, and on row 100 - 70 = 30.
    s.Clear();
    float c[2] = {7, 8};
    s.AddData(&f.Canvas, 6.0, c, 2);
    EXPECT_EQ(f.Device.Lines[2].size(), 2u);
    EXPECT_EQ(f.Device.Lines[2][0], (TPoint{60, 30}));

    // The same two values through the other overloads must give the same poly-line. Clear stands
    // between the calls because a kept point would otherwise be put in front of the second and
    // third line and make them differ.
    long double e[2] = {1, 2};
    int32_t i[2] = {1, 2};
    int16_t h[2] = {1, 2};
    s.Clear();
    s.AddData(&f.Canvas, 0.0, e, 2);
    s.Clear();
    s.AddData(&f.Canvas, 0.0, i, 2);
    s.Clear();
    s.AddData(&f.Canvas, 0.0, h, 2);
    EXPECT_EQ(f.Device.Lines[3], f.Device.Lines[4]);
    EXPECT_EQ(f.Device.Lines[4], f.Device.Lines[5]);
}

// ---------------------------------------------------------------------------------------------
// Line families

TEST(HVKFamilies, TooFewSamplesDrawNothing) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    // A recognisable kept point. A call that draws nothing must neither draw from it nor replace
    // it, or the next block would join on at the wrong place.
    s.LastPoint = TPoint{5, 5};
    double d[4] = {1, 2, 3, 4};
    s.DrawYtLinLin(&f.Canvas, 0, d, 1, hvkDouble);
    s.DrawYtLinLinMinMax(&f.Canvas, 0, d, 1, hvkDouble);
    // X0 = 50 puts the first sample at column 505 of a rectangle that ends at 100, and -50 puts
    // the last one at about -474. In both cases the limited index range shrinks to a single
    // sample.
    s.DrawYtLinLin(&f.Canvas, 50, d, 4, hvkDouble);  // wholly right of the rectangle
    s.DrawYtLinLin(&f.Canvas, -50, d, 4, hvkDouble);
    EXPECT_TRUE(f.Device.Lines.empty());
    EXPECT_EQ(s.LastPoint, (TPoint{5, 5}));
}

TEST(HVKFamilies, PlainLogarithmicRowsOnePointPerSample) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    s.Resize(TRect{0, 0, 100, 101});
    s.SetYMin(1);
    s.SetYMax(1000);
    s.SetGridScale(hvkgsLinLog);
    double d[4] = {1, 10, 1000, 0};
    s.DrawYtLinLog(&f.Canvas, 0, d, 4, hvkDouble);
    ASSERT_EQ(f.Device.Lines.size(), 1u);
    // The sample 0 has no logarithm but still gets a point, on the floor row, so the poly-line
    // keeps one point per sample. The columns are multiples of 10.1, truncated.
    const std::vector<TPoint> expected = {{0, 100}, {10, s.Y2Log(10.0)}, {20, 0}, {30, s.Y2Log(0.0)}};
    EXPECT_EQ(f.Device.Lines[0], expected);
}

TEST(HVKFamilies, ColumnPairOrder) {
    // Each case gives the three samples of one column. Only the first of them decides the order:
    // when it is above the column's minimum, the maximum is drawn first. That holds for 5, 1, 9 as
    // well as for 9, 5, 1, while 1, 5, 9 begins with the minimum.
    struct Case {
        double a, b, c;
        int firstRow, secondRow;
    } cases[] = {{5, 1, 9, 10, 90}, {1, 5, 9, 90, 10}, {9, 5, 1, 10, 90}};  // row = 100 - 10 v
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        TCanvasFixture f;
        THVKSurface s(nullptr);
        s.XScale = 1.0 / 3.0;  // three samples a column
        // The four zeros open two further columns. They are needed because the last point gathered
        // is not drawn, which would otherwise cut off the second point of the column under test.
        double d[7] = {c.a, c.b, c.c, 0, 0, 0, 0};
        s.DrawYtLinLinMinMax(&f.Canvas, 0, d, 7, hvkDouble);
        ASSERT_EQ(f.Device.Lines.size(), 1u);
        EXPECT_EQ(f.Device.Lines[0][0], (TPoint{0, c.firstRow}));
        EXPECT_EQ(f.Device.Lines[0][1], (TPoint{0, c.secondRow}));
    }
}

TEST(HVKFamilies, RowLimits) {
    TCanvasFixture f;
    THVKSurface s(nullptr);  // row = 100 - 10 v
    // The first value maps to 100 + 1999900 = 2000000 and is limited to one million, as are the
    // two huge ones on their sides. A NaN takes the upper limit, like a very large value.
    double d[4] = {-199990, std::nan(""), 1e300, -1e300};
    s.DrawYtLinLin(&f.Canvas, 0, d, 4, hvkDouble);
    ASSERT_EQ(f.Device.Lines.size(), 1u);
    const auto& l = f.Device.Lines[0];
    EXPECT_EQ(l[0].Y, 1000000);
    EXPECT_EQ(l[1].Y, -1000000);
    EXPECT_EQ(l[2].Y, -1000000);
    EXPECT_EQ(l[3].Y, 1000000);

    // per column: the bound of the side, for a normal and an inverted axis
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        f.Device.Lines.clear();
        THVKSurface m(nullptr);
        if (inverted) {
            m.SetYMin(10);
            m.SetYMax(0);
        }
        m.XScale = 0.25;
        // Four samples share a column, so index 0 opens column 0 and index 4 opens column 1; their
        // pairs are the points 0, 1 and 2, 3. The reduction limits rows at three million, not at
        // the one million of the plain drawing.
        std::vector<double> big(12, 0.0);
        big[0] = 1e9;
        big[4] = -1e9;
        m.DrawYtLinLinMinMax(&f.Canvas, 0, big.data(), 12, hvkDouble);
        ASSERT_EQ(f.Device.Lines.size(), 1u);
        const auto& p = f.Device.Lines[0];
        EXPECT_EQ(p[0].Y, inverted ? 3000000 : -3000000);  // the column of 1e9 opens with its maximum
        EXPECT_EQ(p[2].Y, inverted ? -3000000 : 3000000);  // the column of -1e9 with its minimum
    }
}

TEST(HVKFamilies, ZeroYScale) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    // Written to the field directly, so no setter computes it anew. The plain drawing still works
    // with a zero scale and puts all samples on YOffset, row 42, while the other two families draw
    // nothing here.
    s.YScale = 0.0;
    s.YOffset = 42.0;
    double d[40] = {};
    s.DrawYtLinLinMinMax(&f.Canvas, 0, d, 40, hvkDouble);
    s.DrawYtLogLin(&f.Canvas, 0, d, 40, hvkDouble);
    EXPECT_TRUE(f.Device.Lines.empty());
    s.DrawYtLinLin(&f.Canvas, 0, d, 40, hvkDouble);
    ASSERT_EQ(f.Device.Lines.size(), 1u);
    for (TPoint p : f.Device.Lines[0]) EXPECT_EQ(p.Y, 42);
}

TEST(HVKFamilies, ReductionMatchesTheSampleBySampleRule) {
    // The fixed seed gives the generator the same sequence in each run, and the trace prints the
    // trial number, so a failing case can be run again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        TCanvasFixture f;
        THVKSurface s(nullptr);
        s.DrawRect = TRect{int(u(rng) * 20), 0, 300 + int(u(rng) * 50), 100};
        s.XScale = std::pow(10.0, u(rng) * 2.5 - 0.5);  // 0.01 .. 100 pixels per sample
        s.XOffset = std::trunc(u(rng) * 40);
        // Without transparent mode no kept point is put in front, and at fewer than 400 columns
        // the pairs fit into one poly-line. Only under these two conditions can the points on the
        // device be compared one to one with the reference.
        s.SetTransparentMode(false);
        std::vector<double> d(int(500 + 3000 * (u(rng) + 1)));
        for (double& v : d) v = u(rng) * 8;
        const double X0 = std::trunc(u(rng) * 30);
        s.DrawYtLinLinMinMax(&f.Canvas, X0, d.data(), int(d.size()), hvkDouble);
        EXPECT_EQ(f.Device.AllPoints(), ReferenceMinMax(s, X0, d));
    }
}

TEST(HVKFamilies, NaNSamples) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    s.XScale = 0.25;  // four samples a column
    const double nan = std::nan("");
    // Column 0 opens with a NaN. Comparisons with it are false, so 1, 2, 3 replace neither minimum
    // nor maximum, and both points go to the upper limit. In column 1 the NaN comes second, is
    // passed over for the same reason, and leaves the minimum 4 (row 60) and the maximum 6 (row
    // 40).
    std::vector<double> d = {nan, 1, 2, 3, 4, nan, 6, 5, 0, 0, 0, 0, 0};
    s.DrawYtLinLinMinMax(&f.Canvas, 0, d.data(), int(d.size()), hvkDouble);
    ASSERT_EQ(f.Device.Lines.size(), 1u);
    const auto& p = f.Device.Lines[0];
    EXPECT_EQ(p[0], (TPoint{0, -3000000}));
    EXPECT_EQ(p[1], (TPoint{0, -3000000}));
    EXPECT_EQ(p[2], (TPoint{1, 60}));  // 4 opens, so the minimum comes first
    EXPECT_EQ(p[3], (TPoint{1, 40}));
}

TEST(HVKFamilies, WideRectangleDrawsTwoPolylinesThatMeet) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    s.DrawRect = TRect{0, 0, 9000, 100};
    s.XScale = 0.5;
    // Two samples per column fill 9001 columns, with one sample beyond the right edge and a few
    // spare. This makes 18002 points, more than one buffer holds. The last is not drawn and the
    // seam is drawn twice, which is what the final check counts.
    std::vector<double> d(18010);
    for (size_t i = 0; i < d.size(); ++i) d[i] = double(i % 7);
    s.DrawYtLinLinMinMax(&f.Canvas, 0, d.data(), int(d.size()), hvkDouble);
    ASSERT_EQ(f.Device.Lines.size(), 2u);
    EXPECT_EQ(f.Device.Lines[0].size(), size_t(HVKPointBufferSize));
    EXPECT_EQ(f.Device.Lines[1].front(), f.Device.Lines[0].back());
    EXPECT_EQ(f.Device.Lines[0].size() + f.Device.Lines[1].size() - 1, 2u * 9001 - 1);
}

TEST(HVKFamilies, TransparentBlocksThroughTheReductionJoin) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    s.XScale = 0.25;
    std::vector<double> a(40), b(40, 2.0);
    // Alternating 0 and 1 gives the two points of a column different rows, 100 and 90. With equal
    // values the kept point and the last one drawn would coincide, and the check that they differ
    // could not hold.
    for (int i = 0; i < 40; ++i) a[i] = i % 2;
    s.DrawYtLinLinMinMax(&f.Canvas, 0, a.data(), 40, hvkDouble);
    TPoint kept = s.LastPoint;
    s.DrawYtLinLinMinMax(&f.Canvas, 40, b.data(), 40, hvkDouble);
    ASSERT_EQ(f.Device.Lines.size(), 2u);
    EXPECT_NE(f.Device.Lines[0].back(), kept);  // gathered, not drawn
    EXPECT_EQ(f.Device.Lines[1].front(), kept);
}

TEST(HVKFamilies, ExtremeColumnsEndTheGathering) {
    // Sample 5 lies at column -5e8, sample 6 (the first right of the rectangle) beyond the integer
    // range: the gathering ends before it, and what was gathered is drawn from the kept point.
    const TPoint kept{-10, 7};
    const TPoint gathered{-500000000, 100};  // row = 100 - 10 v
    for (bool minMax : {false, true}) {
        SCOPED_TRACE(minMax);
        TCanvasFixture f;
        THVKSurface s(nullptr);
        // The visible range starts at trunc(1.55e10 / 3e9) = 5 and ends one later, at 6. Sample 5
        // lies at 1.5e10 - 1.55e10 = -5e8, which fits an int; sample 6 would be 2.5e9, which does
        // not and must not be cast.
        s.XScale = 3e9;
        s.XOffset = -1.55e10;
        s.LastPoint = kept;
        double d[20] = {};
        if (minMax) {
            s.DrawYtLinLinMinMax(&f.Canvas, 0, d, 20, hvkDouble);
        } else {
            s.DrawYtLinLin(&f.Canvas, 0, d, 20, hvkDouble);
        }
        ASSERT_EQ(f.Device.Lines.size(), 1u);
        EXPECT_EQ(f.Device.Lines[0], (std::vector<TPoint>{kept, gathered}));
        EXPECT_EQ(s.LastPoint, gathered);
    }
}

TEST(HVKFamilies, LogarithmicX) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    double d[20];
    for (int i = 0; i < 20; ++i) d[i] = i;
    // never computed: nothing
    s.DrawYtLogLin(&f.Canvas, 0, d, 20, hvkDouble);
    EXPECT_TRUE(f.Device.Lines.empty());

    s.Resize(TRect{0, 0, 100, 100});
    // The axis 0.001 .. 100 spans five decades over 100 pixels, so x = 1 is three decades in, at
    // column 60.
    s.SetXCurrentMin(0.001);
    s.SetXCurrentMax(100);
    s.SetYMax(20);
    s.SetGridScale(hvkgsLogLin);
    s.SetTransparentMode(false);
    // The samples 0 .. 5 lie at x = -5 .. 0, where there is no logarithm, so the drawing has to
    // begin with sample 6. Its value 6 on the axis 0 .. 20 gives row 100 - 30 = 70.
    s.DrawYtLogLin(&f.Canvas, -5, d, 20, hvkDouble);  // x = -5 .. 14: starts at x = 1 (sample 6)
    ASSERT_EQ(f.Device.Lines.size(), 1u);
    EXPECT_EQ(f.Device.Lines[0][0], (TPoint{s.X2Log(1.0), 70}));
    EXPECT_EQ(s.X2Log(1.0), 60);
    // a chunk placed by its own X0
    f.Device.Lines.clear();
    // The pointer is moved on by 15 samples and X0 by the same amount, from -5 to 10. The value 15
    // thus stays at x = 10, as in the call before, on row 100 - 75 = 25.
    s.DrawYtLogLin(&f.Canvas, 10, d + 15, 5, hvkDouble);
    ASSERT_EQ(f.Device.Lines.size(), 1u);
    EXPECT_EQ(f.Device.Lines[0][0].X, s.X2Log(10));
    EXPECT_EQ(f.Device.Lines[0][0].Y, 25);
}

// ---------------------------------------------------------------------------------------------
// Markers and marker texts

namespace {

// Lines of exactly two points: the strokes of markers.
std::vector<std::vector<TPoint>> Strokes(const TLogDevice& d) {
    // The split between these two helpers is by length alone: a connection between just two
    // markers has two points as well and is counted among the strokes.
    std::vector<std::vector<TPoint>> out;
    for (auto& l : d.Lines)
        if (l.size() == 2) out.push_back(l);
    return out;
}

std::vector<size_t> LongLineSizes(const TLogDevice& d) {
    std::vector<size_t> out;
    for (auto& l : d.Lines)
        if (l.size() > 2) out.push_back(l.size());
    return out;
}

// Works for any type with a NeedData of this signature. The object is captured by reference, so it
// has to outlive the surface's use of the handler.
template <class T>
void BindObject(THVKOnNeedData& pull, T& obj) {
    pull = [&obj](TObject* sender, uint32_t a, uint32_t b, const void*& p, uint32_t& c, uint32_t& d, int& t,
                  bool& m) { obj.NeedData(sender, a, b, p, c, d, t, m); };
}

}  // namespace

TEST(HVKMarkers, CrossStarAndTextGeometry) {
    // 100 columns over 0 .. 10 and rows 100 .. 0: the value (5, 5) lies at (50, 50). The log device's
    // text is 7 pixels per character and 20 high.
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10);
    int changes = 0;
    s.OnChanged = [&](TObject*) { ++changes; };
    // The texts of a cross are given as upper left, upper right, lower left, lower right. The
    // overload with six texts makes a star, in the order upper left, top, upper right, lower left,
    // bottom, lower right.
    s.MarkerCreate(5, 5, "ab", "c", "d", "ef");
    s.MarkerCreate(5, 5, "ab", "t", "u", "d", "b", "ef");
    s.MarkerTextCreate(5, 5, "hi");
    EXPECT_EQ(changes, 3);
    s.SetMarkerLineColor(clRed);
    s.Redraw(&f.Canvas);
    const std::vector<std::vector<TPoint>> strokes = {
        {{50, 30}, {50, 70}}, {{30, 50}, {70, 50}},                        // cross
        {{41, 27}, {59, 73}}, {{59, 27}, {41, 73}}, {{27, 50}, {73, 50}}};  // star: O = 3, A = 9
    EXPECT_EQ(Strokes(f.Device), strokes);
    EXPECT_EQ(f.Device.LinePens[0].Color, clRed);
    EXPECT_EQ(f.Device.LinePens[0].Width, 1);
    // Beside a cross the texts keep 7 pixels from the centre: "ab" is 14 wide and starts at 50 - 7
    // - 14 = 29, "c" at 57. Beside a star the distance is 8, giving 28 and 58. The single text
    // "hi" is centred on the point, at (50 - 7, 50 - 10).
    const std::vector<std::pair<TPoint, std::string>> texts = {
        {{29, 30}, "ab"}, {{36, 51}, "d"}, {{57, 51}, "ef"}, {{57, 30}, "c"},
        {{28, 30}, "ab"}, {{35, 51}, "d"}, {{47, 20}, "t"}, {{47, 60}, "b"}, {{58, 51}, "ef"}, {{58, 30}, "u"},
        {{43, 40}, "hi"}};
    EXPECT_EQ(f.Device.Texts, texts);

    // Printed black and wide.
    f.Device.LinePens.clear();
    // Both flags are shared state and are reset before the checks. Only LinePens was cleared
    // above, so its first entry is now the first stroke of this call and no longer matches
    // Lines[0].
    ForceBlackAndWhite = IsPrinting = true;
    s.DrawMarker(&f.Canvas, s.Markers[0].get());
    ForceBlackAndWhite = IsPrinting = false;
    EXPECT_EQ(f.Device.LinePens[0].Color, clBlack);
    EXPECT_EQ(f.Device.LinePens[0].Width, 3);

    s.MarkerClear();
    s.MarkerTextClear();
    EXPECT_TRUE(s.Markers.empty());
    EXPECT_TRUE(s.MarkerTexts.empty());
}

TEST(HVKMarkers, PlacesOutsideTheViewAndEmptyRanges) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10);
    s.MarkerCreate(20, 5, "", "", "", "");   // outside the visible range: drawn where it maps
    s.MarkerCreate(1e15, 5, "", "", "", "");  // far outside: limited, never wrapped into the plot
    s.MarkerCreate(std::nan(""), 5, "", "", "", "");
    s.SetConnectMarkers(true);  // the sort puts the position without a number last
    s.Redraw(&f.Canvas);
    EXPECT_EQ(LongLineSizes(f.Device), (std::vector<size_t>{3}));
    EXPECT_TRUE(std::isnan(s.Markers[2]->X));
    auto strokes = Strokes(f.Device);
    // Four strokes for three markers: the one without a number draws no cross, although it counts
    // as a point of the connection. The strokes 0 and 1 belong to x = 20 at column 200, and 2 and
    // 3 to x = 1e15 at the limit of two million.
    ASSERT_EQ(strokes.size(), 4u);
    EXPECT_EQ(strokes[0][0].X, 200);
    EXPECT_EQ(strokes[2][0].X, 2000000);
    f.Device.Lines.clear();
    s.SetConnectMarkers(false);
    s.SetXCurrentMin(10);  // XCurrentMin = XCurrentMax: nothing
    s.MarkerTextCreate(5, 5, "probe");
    s.Redraw(&f.Canvas);
    EXPECT_TRUE(f.Device.Lines.empty());
    EXPECT_EQ(ProbesDrawn(f.Device), 0);
}

// Each marker adds two strokes of its cross, and a connection of two points adds one more, so two
// markers give 2 * 2 + 1 = 5. A length of 600 is a computed curve; a length equal to the number of
// markers is the plain poly-line.
TEST(HVKMarkers, Connections) {
    struct Case {
        THVKConnectMarkerLineType type;
        bool fewAsPolyline;
        int markers;
        std::vector<size_t> longLines;  // poly-lines of more than two points
        size_t strokes;                 // two-point lines: marker crosses and a two-point connection
    } cases[] = {
        {hvkMarkerLine, true, 1, {}, 2},
        {hvkMarkerLine, true, 2, {}, 5},
        {hvkMarkerSplineAuto, true, 4, {4}, 8},
        {hvkMarkerSplineAuto, true, 5, {600}, 10},
        {hvkMarkerSplineAuto, false, 4, {600}, 8},  // a B-spline below five
        {hvkMarkerBSpline, true, 5, {600}, 10},
        {hvkMarkerSpline, false, 3, {3}, 6},  // the Akima fit needs five: the poly-line instead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.markers);
        TCanvasFixture f;
        THVKSurface s(nullptr);
        ShowSamples(s, 100, 10);
        s.SetConnectMarkers(true);
        s.SetConnectMarkerType(c.type);
        s.FewMarkersAsPolyline = c.fewAsPolyline;
        // The markers are created from right to left, so the connection works only if the redraw
        // sorts them by x first. The check at the end of the loop sees that order in Markers
        // itself, which means the redraw rearranges the list.
        for (int i = c.markers; i >= 1; --i) s.MarkerCreate(i * 1.5, (i * 7) % 5 + 2, "", "", "", "");
        s.Redraw(&f.Canvas);
        EXPECT_EQ(LongLineSizes(f.Device), c.longLines);
        EXPECT_EQ(Strokes(f.Device).size(), c.strokes);
        for (size_t i = 1; i < s.Markers.size(); ++i) EXPECT_LT(s.Markers[i - 1]->X, s.Markers[i]->X);
    }
}

TEST(HVKMarkers, SplinesThatCannotBeFittedBecomePolylines) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10);
    s.SetConnectMarkers(true);
    s.SetConnectMarkerType(hvkMarkerSpline);
    for (double x : {3.0, 1.0, 2.0}) s.MarkerTextCreate(x, x, "probe");
    s.Redraw(&f.Canvas);
    ASSERT_EQ(LongLineSizes(f.Device), (std::vector<size_t>{3}));
    EXPECT_EQ(f.Device.Lines[0], (std::vector<TPoint>{{10, 90}, {20, 80}, {30, 70}}));
    EXPECT_EQ(ProbesDrawn(f.Device), 3);  // the texts after the connection

    f.Device.Lines.clear();
    s.MarkerTextClear();
    // Two markers share x = 2. An interpolating curve y(x) needs distinct x values, so in spite of
    // five markers the result has to be the poly-line through all five.
    for (double x : {1.0, 2.0, 2.0, 3.0, 4.0}) s.MarkerCreate(x, 5, "", "", "", "");
    s.Redraw(&f.Canvas);
    EXPECT_EQ(LongLineSizes(f.Device), (std::vector<size_t>{5}));
    EXPECT_EQ(Strokes(f.Device).size(), 10u);

    // Texts joined by an Akima spline once there are five.
    f.Device.Lines.clear();
    s.MarkerClear();
    // Five texts with distinct x are enough for the curve. The markers were cleared above so that
    // only the texts can supply points.
    for (int i = 0; i < 5; ++i) s.MarkerTextCreate(i * 2, i, "");
    s.Redraw(&f.Canvas);
    EXPECT_EQ(LongLineSizes(f.Device), (std::vector<size_t>{600}));
}

TEST(HVKMarkers, FewerThanTwoMarkersJoinNothing) {
    for (THVKConnectMarkerLineType type : {hvkMarkerLine, hvkMarkerSpline, hvkMarkerBSpline, hvkMarkerSplineAuto}) {
        for (int markers : {0, 1}) {
            SCOPED_TRACE(testing::Message() << type << " " << markers);
            TCanvasFixture f;
            THVKSurface s(nullptr);
            s.Resize(TRect{0, 0, 999, 1000});
            s.SetXCurrentMin(0);
            s.SetXCurrentMax(100);
            s.SetYMin(-10);
            s.SetYMax(10);
            s.SetTransparentMode(false);
            s.SetConnectMarkers(true);
            s.SetConnectMarkerType(type);
            s.FewMarkersAsPolyline = false;
            if (markers) s.MarkerCreate(50, 5, "", "", "", "");
            // Printing is switched on because a printed connection also gets circles and number
            // labels near its ends. With no connection to draw, none of these may appear.
            IsPrinting = true;
            s.Redraw(&f.Canvas);
            IsPrinting = false;
            EXPECT_TRUE(LongLineSizes(f.Device).empty());
            EXPECT_EQ(Strokes(f.Device).size(), size_t(2 * markers));  // the marker's cross only
            EXPECT_TRUE(f.Device.Ellipses.empty());
            // The marker still writes its own texts, which are empty here, so the list need not be
            // empty; only a text with content would be a stray label.
            for (auto& t : f.Device.Texts) EXPECT_TRUE(t.second.empty()) << t.second;
        }
    }
}

TEST(HVKMarkers, EndLabelsOfAPrintedConnection) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    s.Resize(TRect{0, 0, 999, 1000});
    s.SetXCurrentMin(0);
    s.SetXCurrentMax(100);
    s.SetTransparentMode(false);
    s.SetConnectMarkers(true);
    s.LineNumber = 2;
    // All four have the value 5 on a default axis of 0 .. 10, so they lie on row 500, and x maps
    // to ten columns per unit: 10, 300, 700 and 990.
    for (double x : {1.0, 30.0, 70.0, 99.0}) s.MarkerCreate(x, 5, "", "", "", "");
    IsPrinting = true;
    s.Redraw(&f.Canvas);
    IsPrinting = false;
    // The inner rectangle leaves 40 pixels (twice the text height) on each side: columns 10 and 990
    // are outside, 300 and 700 get the labels; radius 2.
    EXPECT_EQ(f.Device.Ellipses, (std::vector<TRect>{{298, 498, 302, 502}, {698, 498, 702, 502}}));
    std::vector<std::pair<TPoint, std::string>> labels;
    // The markers write their empty texts too; what remains after this filter are the labels.
    // Their text is LineNumber + 1, and they stand 20 pixels above the line, on row 480.
    for (auto& t : f.Device.Texts)
        if (!t.second.empty()) labels.push_back(t);
    EXPECT_EQ(labels, (std::vector<std::pair<TPoint, std::string>>{{{300, 480}, "3"}, {{700, 480}, "3"}}));
    EXPECT_EQ(f.Device.LinePens[0].Width, 3);  // the connection's print width
}

// ---------------------------------------------------------------------------------------------
// Conversions, line-marker positions, hit test

TEST(HVKConversions, RoundTripsAndLimits) {
    for (THVKGridScale scale : {hvkgsLinLin, hvkgsLogLog}) {
        SCOPED_TRACE(scale);
        THVKSurface s(nullptr);
        s.Resize(TRect{0, 0, 999, 500});
        s.SetXCurrentMin(1);
        s.SetXCurrentMax(1000);
        s.SetYMin(0.5);
        s.SetYMax(50);
        s.SetGridScale(scale);
        for (double x : {1.5, 10.0, 333.0, 999.0}) {
            const double back = s.XKooToXVal(s.XValToXKoo(x));
            // The value of one pixel at this place is the tolerance, since converting to a column
            // truncates. It is measured anew for each x because on a logarithmic axis a pixel near
            // 1000 covers far more than one near 1.
            const double pixel = std::fabs(s.XKooToXVal(s.XValToXKoo(x) + 1) - back);
            EXPECT_NEAR(back, x, pixel) << x;
        }
        for (double y : {0.7, 3.0, 42.0}) {
            const double back = s.YKooToYVal(s.YValToYKoo(y));
            const double pixel = std::fabs(s.YKooToYVal(s.YValToYKoo(y) - 1) - back);
            EXPECT_NEAR(back, y, pixel) << y;
        }
        if (scale == hvkgsLinLin) {
            // The linear conversions are limited at two million, the logarithmic ones at 30000. A
            // value below zero is first raised to the logarithmic floor, so it meets the same
            // limit.
            EXPECT_EQ(s.YValToYKoo(1e12), -2000000);
            EXPECT_EQ(s.YValToYKoo(-1e12), 2000000);
        } else {
            EXPECT_LE(std::abs(s.YValToYKoo(1e300)), 30000);
            EXPECT_LE(std::abs(s.YValToYKoo(-1e300)), 30000);
        }
    }
}

TEST(HVKLineMarkers, PositionsOfAPrintedSeries) {
    THVKSurface s(nullptr);
    s.Resize(TRect{0, 0, 1000, 100});  // 1001 columns over 1001 samples: one column each
    s.SetXCurrentMin(100);
    s.SetXCurrentMax(1101);
    s.SetDataObjectIndexYt(0);
    EXPECT_TRUE(s.LineMarkerPositions.empty());  // only while printing
    IsPrinting = true;
    s.CalcLineMarkerPositions();
    EXPECT_EQ(s.LineMarkerPositions, (std::vector<uint32_t>{180, 980}));
    s.SetDataObjectIndexYt(-1);
    EXPECT_TRUE(s.LineMarkerPositions.empty());
    // Binding the y object again while printing computes the positions once more, so the empty
    // list checked at the end is due to the zero increment and not to the missing binding.
    s.SetDataObjectIndexYt(0);
    s.SetXNominalIncrement(0);
    s.CalcLineMarkerPositions();
    IsPrinting = false;
    EXPECT_TRUE(s.LineMarkerPositions.empty());
}

TEST(HVKLineMarkers, PositionsOfAPrintedPairAndTheXChange) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    s.SetYtData(false);
    // At ten columns per unit the x values land on columns 2, 5, 20, 50, 80, 95 and 99. The first
    // and the last that stay clear of both edges are those at 20 and 80.
    ShowSamples(s, 100, 10);  // 100 columns over x 0 .. 10
    THVKDataObjectMemoryArray xo(0, 1, 0, 1, 0, 0, 10, "", "x", true, -1), yo(0, 1, 0, 1, 0, 0, 10, "", "y", false, 0);
    std::vector<double> x = {0.2, 0.5, 2, 5, 8, 9.5, 9.9}, y = {5, 5, 5, 5, 5, 5, 5};
    xo.SetDataArrayDouble(x.data(), 7);
    yo.SetDataArrayDouble(y.data(), 7);
    BindObject(s.OnNeedXData, xo);
    BindObject(s.OnNeedData, yo);
    int locks = 0, unlocks = 0;
    s.SetOnNeedDataLock([&](TObject*) { ++locks; });
    s.SetOnNeedDataUnlock([&](TObject*) { ++unlocks; });
    IsPrinting = true;
    s.CalcLineMarkerPositions();
    IsPrinting = false;
    // The search rectangle keeps 10 columns clear on either side: x 2 .. 8 (indexes 2 .. 4) lie in it.
    EXPECT_EQ(s.LineMarkerPositions, (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(unlocks, 1);

    THVKDataObjectMemoryArray thousand(0, 1, 0, 1, 0, 0, 1, "", "", true, -1);
    std::vector<double> v(1000);
    thousand.SetDataArrayDouble(v.data(), 1000);
    // Reads the flag away, so that the next check sees the effect of DataHasChangedX alone.
    s.GetChanged();
    s.DataHasChangedX(&thousand);
    EXPECT_TRUE(s.GetChanged());
    EXPECT_TRUE(s.LineMarkerPositions.empty());  // no y object bound
    s.SetDataObjectIndexYt(1);
    int changes = 0;
    // Counts an event only when the surface is the sender; one passed on with the data object as
    // sender would leave the count at 0.
    s.OnChanged = [&](TObject* sender) { changes += sender == &s; };
    s.DataHasChangedX(&thousand);
    // These positions come from the 1000 samples of the object passed in, not from the seven of
    // the bound pair, and they are computed although nothing is being printed.
    EXPECT_EQ(s.LineMarkerPositions, (std::vector<uint32_t>{500, 900}));
    EXPECT_EQ(changes, 1);
    // The argument has to be a data object. For any other sender the call throws, but the change
    // is recorded and the old positions are dropped before that, as the two checks below require.
    EXPECT_THROW(s.DataHasChangedX(&s), EInvalidCast);
    EXPECT_TRUE(s.Changed);
    EXPECT_TRUE(s.LineMarkerPositions.empty());
}

TEST(HVKLineMarkers, AProducerRefillsThePairWhileAPrintRuns) {
    THVKDataObjectMemoryArray xo(0, 1, 0, 1, 0, 0, 10, "", "x", true, -1), yo(0, 1, 0, 1, 0, 0, 10, "", "y", false, 0);
    std::vector<double> v(600);
    for (int i = 0; i < 600; ++i) v[i] = i / 60.0;
    xo.SetDataArrayDouble(v.data(), 600);
    yo.SetDataArrayDouble(v.data(), 600);
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10);
    s.SetYtData(false);
    BindObject(s.OnNeedXData, xo);
    BindObject(s.OnNeedData, yo);
    // Both threads take the x object's lock first and then the y object's. With opposite orders
    // each could hold one lock and wait for the other without end.
    s.SetOnNeedDataLock([&](TObject*) {
        xo.Lock();
        yo.Lock();
    });
    s.SetOnNeedDataUnlock([&](TObject*) {
        yo.Unlock();
        xo.Unlock();
    });
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        // A producer refills a pair under both locks, so a redraw never sees a half-updated pair.
        for (uint32_t k = 0; !stop; ++k) {
            xo.Lock();
            yo.Lock();
            // The count runs through 100 .. 599, inside the 600 values of v, and is the same for
            // both objects, so a redraw that holds both locks finds as many x as y samples.
            xo.SetDataArrayDouble(v.data(), 100 + k % 500);
            yo.SetDataArrayDouble(v.data(), 100 + k % 500);
            yo.Unlock();
            xo.Unlock();
        }
    });
    IsPrinting = true;
    for (int i = 0; i < 300; ++i) s.Redraw(&f.Canvas);
    IsPrinting = false;
    stop = true;
    // The producer uses xo, yo and v by reference, so it must have ended before they go out of
    // scope. Destroying a thread object that is still joinable would end the program.
    producer.join();
    EXPECT_FALSE(f.Device.Lines.empty());
}

TEST(HVKHitTest, NearestSampleOfASeries) {
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10);
    s.SetYRawToPhysScale(10);
    s.SetYMax(100);  // the new factor takes effect with this computation
    TStubSource src;
    src.Samples = {1, 2, 3, 4, 5};
    src.Bind(s);
    // Values that no answer would produce, so the checks can tell which outputs a call has written
    // and which it left alone.
    TPoint nearest{-7, -7};
    double dist = -1, x = -1, y = -1;
    int index = -1;
    // sample 3 (raw 4, displayed 40) lies at column 30, row 60
    ASSERT_TRUE(s.GetNearestPoint(TPoint{30, 60}, nearest, dist, index, x, y));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(x, 3.0);
    // The value comes back as displayed, 4 * 10 = 40, and not as the raw sample.
    EXPECT_EQ(y, 40.0);
    EXPECT_LT(dist, 0.1);
    EXPECT_EQ(nearest, (TPoint{-7, -7}));  // not written for a series
    EXPECT_EQ(src.Locks, src.Unlocks);
    // Left of the data and right of its last sample: no answer, nothing written.
    index = -1;
    dist = -1;
    EXPECT_FALSE(s.GetNearestPoint(TPoint{-15, 60}, nearest, dist, index, x, y));
    // Column 80 would be sample 8, but the data end with sample 4, so a plain y is not carried on
    // to the right. These refusals, like the ones for an invisible or a transparent surface below,
    // leave index and dist as they were.
    EXPECT_FALSE(s.GetNearestPoint(TPoint{80, 60}, nearest, dist, index, x, y));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(src.Locks, src.Unlocks);
    s.Visible = false;
    EXPECT_FALSE(s.GetNearestPoint(TPoint{30, 60}, nearest, dist, index, x, y));
    s.Visible = true;
    s.SetTransparentMode(true);
    EXPECT_FALSE(s.GetNearestPoint(TPoint{30, 60}, nearest, dist, index, x, y));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(dist, -1);
}

TEST(HVKHitTest, PixelDistancesNeedSixtyFourBits) {
    THVKSurface s(nullptr);
    s.SetTransparentMode(false);
    s.XScale = 1;
    s.XOffset = 0;
    s.YScale = 1;
    s.YOffset = 0;
    s.YtData = false;
    // The squared distances are about 1e12, far beyond 32 bits. Wrapped around, they could not be
    // compared, and the second point, nearer by a single pixel, would not be found reliably.
    int32_t x[2] = {0, 0}, y[2] = {1000000, -999999};
    double dist = 1e38, vx = 0, vy = 0;
    TPoint nearest;
    int index = -1;
    ASSERT_TRUE(s.GetNearestXY(x, 2, hvkInteger, y, hvkInteger, TPoint{0, 0}, dist, nearest, index, vx, vy));
    EXPECT_EQ(dist, 999999.0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(nearest, (TPoint{0, -999999}));
    EXPECT_FALSE(s.GetNearestXY(x, 0, hvkInteger, y, hvkInteger, TPoint{0, 0}, dist, nearest, index, vx, vy));
    EXPECT_FALSE(s.GetNearestXY(x, 2, 19, y, hvkInteger, TPoint{0, 0}, dist, nearest, index, vx, vy));
}

TEST(HVKHitTest, NearTheEndOfAMillionSamples) {
    constexpr int n = 1000000;
    std::vector<double> xs(n), ys(n);
    for (int i = 0; i < n; ++i) {
        xs[i] = i;
        ys[i] = i % 7;
    }
    THVKDataObjectMemoryArray xo(0, 1, 0, 1, 0, 0, 1, "", "x", true, -1), yo(0, 1, 0, 1, 0, 0, 1, "", "y", false, 0);
    xo.SetDataArrayDouble(xs.data(), n);
    yo.SetDataArrayDouble(ys.data(), n);
    // pairs: column = x, row = y
    THVKSurface s(nullptr);
    s.SetYtData(false);
    s.Resize(TRect{0, 0, n - 1, 100});
    s.SetXCurrentMin(0);
    s.SetXCurrentMax(n);
    // An axis turned upside down, 100 at the bottom of a formula that counts from the top: with
    // minimum 100 and maximum 0 over 100 rows, the row equals the value. A click on (x, y) then
    // hits a sample exactly, with distance 0.
    s.SetYMin(100);
    s.SetYMax(0);
    s.SetTransparentMode(false);
    BindObject(s.OnNeedXData, xo);
    BindObject(s.OnNeedData, yo);
    TPoint nearest;
    double dist = -1, x = 0, y = 0;
    int index = -1;
    const int target = 999990;
    ASSERT_TRUE(s.GetNearestPoint(TPoint{target, target % 7}, nearest, dist, index, x, y));
    EXPECT_EQ(index, target);
    EXPECT_EQ(dist, 0.0);
    EXPECT_EQ(nearest, (TPoint{target, target % 7}));
    // and the same curve as a series
    THVKSurface t(nullptr);
    ShowSamples(t, 1000, n, 0, 10);
    BindObject(t.OnNeedData, yo);
    const int column = t.XValToXKoo(target);
    ASSERT_TRUE(t.GetNearestPoint(TPoint{column, 50}, nearest, dist, index, x, y));
    // A million samples over 1000 columns put a thousand of them under each pixel, so the index
    // can only be right to within one column. The value must still belong to the index returned.
    EXPECT_NEAR(index, target, 1000);
    EXPECT_EQ(y, ys[index]);
}

// ---------------------------------------------------------------------------------------------
// x/y pairs

namespace {

// A pair surface with column = x and row = raw y (both scales 1, no offset).
void ShowPairsOneToOne(THVKSurface& s) {
    s.SetYtData(false);
    s.SetTransparentMode(false);
    // The fields are set directly, past the setters. A later Resize or change of a bound computes
    // the scales anew and ends this one-to-one mapping, so call this helper after such setters.
    s.XScale = 1;
    s.XOffset = 0;
    s.YScale = 1;
    s.YOffset = 0;
}

// The points of consecutive poly-lines with each seam point once: a line that starts where the last
// one ended continues it.
std::vector<TPoint> Joined(const std::vector<std::vector<TPoint>>& lines, bool& gapless) {
    std::vector<TPoint> all;
    gapless = true;
    for (auto& l : lines) {
        // gapless is an output: it turns false for good as soon as one line does not begin where
        // the one before ended. The first point of each later line is left out either way, so
        // check gapless before using the points.
        if (!all.empty()) gapless = gapless && l.front() == all.back();
        all.insert(all.end(), l.begin() + (all.empty() ? 0 : 1), l.end());
    }
    return all;
}

struct TTempFile {
    std::string Name = ScratchFile("plotmill-xy.rvx");
    // The file is removed when the test ends, passed or failed. Declare this before the reader of
    // the file: objects are destroyed in reverse order, so the reader is gone before the name is
    // removed.
    ~TTempFile() { std::filesystem::remove(Name); }
};

}  // namespace

TEST(HVKPairs, LongWindowsAreDrawnInChunksThatJoin) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowPairsOneToOne(s);
    std::vector<int32_t> x(40000), y(40000);
    for (int i = 0; i < 40000; ++i) {
        x[i] = i;
        y[i] = i % 100;
    }
    s.DrawXY(&f.Canvas, x.data(), 40000, hvkInteger, y.data(), 40000, hvkInteger);
    ASSERT_EQ(f.Device.Lines.size(), 3u);
    // The first line has 16382 pairs; each later one begins with the seam point again. The second
    // therefore holds 1 + 16382 points and the third 1 + 7236, and 16382 + 16382 + 7236 = 40000.
    EXPECT_EQ(f.Device.Lines[0].size(), 16382u);
    EXPECT_EQ(f.Device.Lines[1].size(), 16383u);
    EXPECT_EQ(f.Device.Lines[2].size(), 7237u);
    bool gapless;
    std::vector<TPoint> all = Joined(f.Device.Lines, gapless);
    EXPECT_TRUE(gapless);
    ASSERT_EQ(all.size(), 40000u);
    for (int i = 0; i < 40000; i += 997) EXPECT_EQ(all[i], (TPoint{i, i % 100}));
    EXPECT_EQ(s.LastPoint.X, -1);  // kept only in transparent mode

    f.Device.Lines.clear();
    // Four windows that give no line: unequal counts, no pairs, an unknown y element code, and a
    // single pair, which has no second end for a segment.
    s.DrawXY(&f.Canvas, x.data(), 5, hvkInteger, y.data(), 6, hvkInteger);
    s.DrawXY(&f.Canvas, x.data(), 0, hvkInteger, y.data(), 0, hvkInteger);
    s.DrawXY(&f.Canvas, x.data(), 5, hvkInteger, y.data(), 5, 19);
    s.DrawXY(&f.Canvas, x.data(), 1, hvkInteger, y.data(), 1, hvkInteger);  // one pair: no segment
    EXPECT_TRUE(f.Device.Lines.empty());
    s.SetDrawStyle(hvkdsSymbol);
    s.DrawXY(&f.Canvas, x.data(), 1, hvkInteger, y.data(), 1, hvkInteger);  // but one symbol
    ASSERT_EQ(f.Device.Runs.size(), 1u);
    EXPECT_EQ(f.Device.Runs[0].size(), 1u);
}

TEST(HVKPairs, FillersLimitEveryElementType) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowPairsOneToOne(s);
    // Coordinates of pairs are limited at one million, and a NaN becomes the lower limit. The
    // Cardinal column shows the same limit for a whole-number type.
    double x[4] = {2e6, -2e6, std::nan(""), 7};
    uint32_t card[4] = {4294967295u, 0, 1, 2};
    s.DrawXY(&f.Canvas, x, 4, hvkDouble, card, 4, hvkCardinal);
    ASSERT_EQ(f.Device.Lines.size(), 1u);
    EXPECT_EQ(f.Device.Lines[0], (std::vector<TPoint>{{1000000, 1000000}, {-1000000, 0}, {-1000000, 1}, {7, 2}}));
    // every element type reads its own width and signedness
    unsigned char ones[16];
    // Sixteen bytes are just enough for two elements of the widest type in the list, the 8-byte
    // Double.
    std::memset(ones, 0xFF, sizeof ones);
    const std::pair<int, int> rows[] = {{hvkByte, 255},     {hvkWord, 65535},  {hvkShortInt, -1},
                                        {hvkSmallInt, -1},  {hvkInteger, -1},  {hvkCardinal, 1000000},
                                        {hvkSingle, -1000000}, {hvkDouble, -1000000}};  // all-ones floats are NaN
    for (auto [code, row] : rows) {
        f.Device.Lines.clear();
        s.DrawXY(&f.Canvas, ones, 2, code, ones, 2, code);
        ASSERT_EQ(f.Device.Lines.size(), 1u) << code;
        EXPECT_EQ(f.Device.Lines[0][0].Y, row) << code;
    }
    // A logarithmic x: 0 or below is drawn where 1e-30 would be.
    s.SetXCurrentMin(0.1);
    s.SetXCurrentMax(100);
    // Resize computes both scales anew, so from here on rows no longer equal the raw y; this is
    // why the expected row below is taken from YValToYKoo.
    s.Resize(TRect{0, 0, 300, 100});
    s.SetGridScale(hvkgsLogLin);
    f.Device.Lines.clear();
    double lx[3] = {0, -5, 10};
    double ly[3] = {1, 2, 3};
    s.DrawXY(&f.Canvas, lx, 3, hvkDouble, ly, 3, hvkDouble);
    ASSERT_EQ(f.Device.Lines.size(), 1u);
    EXPECT_EQ(f.Device.Lines[0][0].X, s.X2Log(1e-30));
    EXPECT_EQ(f.Device.Lines[0][1].X, s.X2Log(1e-30));
    EXPECT_EQ(f.Device.Lines[0][2].X, s.X2Log(10));
    EXPECT_EQ(f.Device.Lines[0][2].Y, s.YValToYKoo(3));
    s.SetXCurrentMax(0.1000001);  // so steep that 1e-30 lies beyond the limit
    s.DrawXY(&f.Canvas, lx, 3, hvkDouble, ly, 3, hvkDouble);
    EXPECT_EQ(f.Device.Lines[1][0].X, -30000);
}

TEST(HVKPairs, PushedBlocksJoinInTransparentMode) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    s.SetYtData(false);
    double x1[3] = {1, 2, 3}, y1[3] = {1, 2, 3}, x2[3] = {4, 5, 6}, y2[3] = {6, 5, 4};
    s.AddDataXY(&f.Canvas, x1, 3, hvkDouble, y1, 3, hvkDouble);
    s.AddDataXY(&f.Canvas, x2, 3, hvkDouble, y2, 3, hvkDouble);
    ASSERT_EQ(f.Device.Lines.size(), 2u);
    // The kept point followed by the three new ones. After Clear the same block is drawn with
    // three points again, equal to the very first line.
    EXPECT_EQ(f.Device.Lines[1].size(), 4u);
    EXPECT_EQ(f.Device.Lines[1].front(), f.Device.Lines[0].back());
    EXPECT_EQ(f.Device.Lines[0].front(), (TPoint{10, 90}));
    s.Clear();
    s.AddDataXY(&f.Canvas, x1, 3, hvkDouble, y1, 3, hvkDouble);
    EXPECT_EQ(f.Device.Lines[2], f.Device.Lines[0]);
}

TEST(HVKPairs, PassOverAnRvxPairWithWindowsOfDifferentSize) {
    constexpr int n = 40000;
    TTempFile file;
    {
        std::vector<double> x(n);
        std::vector<int16_t> y(n);
        for (int i = 0; i < n; ++i) {
            x[i] = i;
            y[i] = int16_t(i % 50);
        }
        // The writer is used in a fixed order: add the channels, open the file, append the data,
        // then combine it for reading. The enclosing block ends its life before the reader opens
        // the same name.
        THVKFileWriter w;
        ASSERT_TRUE(w.AddChannel(hvkDouble, true, -1, 1, 0, 0, n, "s", "x", 0, 1));
        ASSERT_TRUE(w.AddChannel(hvkSmallInt, false, 0, 1, 0, 0, 50, "V", "y", 0, 1));
        ASSERT_TRUE(w.OpenToWrite(file.Name));
        ASSERT_TRUE(w.AddData(0, x.data(), n));
        ASSERT_TRUE(w.AddData(1, y.data(), n));
        ASSERT_TRUE(w.CombineForRead(file.Name));
    }
    THVKDataObjectsRVX reader(file.Name);
    THVKDataObject& xo = *reader.GetDataObject(0);
    THVKDataObject& yo = *reader.GetDataObject(1);
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowPairsOneToOne(s);
    BindObject(s.OnNeedXData, xo);
    BindObject(s.OnNeedData, yo);
    int locks = 0, unlocks = 0;
    s.SetOnNeedDataLock([&](TObject*) { ++locks; });
    s.SetOnNeedDataUnlock([&](TObject*) { ++unlocks; });
    s.Redraw(&f.Canvas);
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(unlocks, 1);
    // 32768 Doubles against 131072 SmallInts a pull: the common part, then the rest from its end.
    std::vector<std::vector<TPoint>> lines = f.Device.Lines;
    std::vector<TPoint> all;
    for (auto& l : lines) {
        // The seam point is dropped only where a line really begins on the end of the one before.
        // A point lost or repeated anywhere shifts the rest, and the comparison of all 40000 pairs
        // below would find it.
        size_t skip = !all.empty() && l.front() == all.back() ? 1 : 0;
        all.insert(all.end(), l.begin() + skip, l.end());
    }
    ASSERT_EQ(all.size(), size_t(n));
    for (int i = 0; i < n; ++i) ASSERT_EQ(all[i], (TPoint{i, i % 50})) << i;

    // the nearest pair behind the first window
    TPoint nearest;
    double dist, vx, vy;
    int index = -1;
    // Pair 39000 lies behind the first 32768 x samples, so the search has to go on to a later
    // window, and the index returned has to count from the start of the data and not of that
    // window.
    ASSERT_TRUE(s.GetNearestPoint(TPoint{39000, 0}, nearest, dist, index, vx, vy));
    EXPECT_EQ(index, 39000);
    EXPECT_EQ(dist, 0);
}

TEST(HVKPairs, WindowsThatStartAtDifferentIndexesPairWhatBothHold) {
    // Each side answers one fixed window of its samples, whatever the pass asks for.
    struct TWindowSide {
        std::vector<double> Samples;
        uint32_t From, To;
        THVKOnNeedData Pull() {
            return [this](TObject*, uint32_t, uint32_t, const void*& p, uint32_t& gf, uint32_t& gt, int& ty, bool& more) {
                gf = From;
                gt = To;
                more = false;
                ty = hvkDouble;
                // Each side's pointer addresses its own first sample. Pairing by position in the
                // windows would therefore join x sample 0 with y sample 5 in the first case below.
                p = Samples.data() + From;
            };
        }
    };
    std::vector<double> xs(20), ys(20);
    for (int i = 0; i < 20; ++i) {
        xs[i] = i;
        ys[i] = 3 * i;
    }
    // What can be drawn runs from the larger start to the smaller end: 0 .. 9 and 5 .. 14 share 5
    // .. 9, and 3 .. 12 and 0 .. 9 share 3 .. 9. The windows of the last case do not overlap, so
    // it has no pairs at all.
    struct Case {
        uint32_t xFrom, xTo, yFrom, yTo;
        std::vector<int> pairs;  // the sample indexes drawn
    } cases[] = {
        {0, 9, 5, 14, {5, 6, 7, 8, 9}},
        {3, 12, 0, 9, {3, 4, 5, 6, 7, 8, 9}},
        {10, 19, 10, 19, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {0, 4, 10, 14, {}},
    };
    for (const Case& c : cases) {
        TCanvasFixture f;
        THVKSurface s(nullptr);
        ShowPairsOneToOne(s);
        TWindowSide x{xs, c.xFrom, c.xTo}, y{ys, c.yFrom, c.yTo};
        s.OnNeedXData = x.Pull();
        s.OnNeedData = y.Pull();
        s.Redraw(&f.Canvas);
        std::vector<TPoint> expected;
        for (int i : c.pairs) expected.push_back(TPoint{i, 3 * i});
        EXPECT_EQ(f.Device.AllPoints(), expected) << c.xFrom << ".." << c.xTo << " / " << c.yFrom << ".." << c.yTo;

        TPoint nearest{-1, -1};
        double dist = -1, vx, vy;
        int index = -1;
        const bool found = s.GetNearestPoint(TPoint{7, 3 * 7}, nearest, dist, index, vx, vy);
        EXPECT_EQ(found, !c.pairs.empty());
        // Sample 7 lies exactly at the point asked for, if it is among the pairs. In the case that
        // starts at 10 the nearest one is the first, hence the limit to the range drawn.
        if (found) { EXPECT_EQ(index, std::clamp(7, c.pairs.front(), c.pairs.back())); }

        // Printed line markers go on the first and last pair inside (10, 2) .. (90, 100).
        std::vector<uint32_t> positions;
        for (int i : c.pairs)
            if (i >= 10) positions.push_back(uint32_t(i));
        // Leaves the first and the last entry. For the pairs 10 .. 19 this gives {10, 19}; the
        // other cases have no pair from column 10 on and expect an empty list.
        if (positions.size() > 2) positions.erase(positions.begin() + 1, positions.end() - 1);
        IsPrinting = true;
        s.CalcLineMarkerPositions();
        IsPrinting = false;
        EXPECT_EQ(s.LineMarkerPositions, positions);
    }
}

TEST(HVKPairs, PassEnds) {
    struct TSide {
        std::vector<double> Samples;
        bool NeverAdvance = false;
        int Pulls = 0;
        THVKOnNeedData Pull() {
            return [this](TObject*, uint32_t from, uint32_t, const void*& p, uint32_t& gf, uint32_t& gt, int& ty,
                          bool& more) {
                ++Pulls;
                // Returning without touching the outputs is how an empty object answers, so the
                // caller has to set them to something harmless before it pulls.
                if (Samples.empty()) return;  // an object without samples answers nothing
                gf = NeverAdvance ? 0 : from;
                gt = uint32_t(Samples.size() - 1);
                more = NeverAdvance;
                ty = hvkDouble;
                p = Samples.data() + gf;
            };
        }
    };
    // The third case draws twice: the first window 0 .. 2, then the same window once more. The
    // second answer brings nothing new, so the pass ends after two pulls although more is still
    // set.
    struct Case {
        std::vector<double> x, y;
        bool neverAdvance;
        size_t lines;
        int pulls;
    } cases[] = {
        {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6}, false, 0, 1},  // counts that differ
        {{}, {}, false, 0, 1},
        {{1, 2, 3}, {3, 2, 1}, true, 2, 2},  // the same window again with more: the pass ends
    };
    for (const Case& c : cases) {
        TCanvasFixture f;
        THVKSurface s(nullptr);
        ShowSamples(s, 100, 10);
        s.SetYtData(false);
        TSide xs{c.x, c.neverAdvance}, ys{c.y, c.neverAdvance};
        s.OnNeedXData = xs.Pull();
        s.OnNeedData = ys.Pull();
        s.Redraw(&f.Canvas);
        EXPECT_EQ(f.Device.Lines.size(), c.lines);
        EXPECT_EQ(xs.Pulls, c.pulls);
        EXPECT_EQ(ys.Pulls, c.pulls);
    }
}

// ---------------------------------------------------------------------------------------------
// Symbols

namespace {

Variant SymbolOf(const std::vector<std::pair<double, double>>& vertices, TVarType type = varDouble) {
    // Row 1 holds the x and row 2 the y of each vertex, both counted from 1. Vertices are given
    // with y upwards and in units of the symbol size. The type varVariant allows an element to be
    // replaced by something other than a number.
    Variant v = VarArrayCreate({1, 2, 1, int(vertices.size())}, type);
    for (int j = 0; j < int(vertices.size()); ++j) {
        VarArrayPut(v, vertices[j].first, {1, j + 1});
        VarArrayPut(v, vertices[j].second, {2, j + 1});
    }
    return v;
}

std::vector<TPoint> Around(TPoint p, const std::vector<TPoint>& offsets) {
    std::vector<TPoint> out;
    for (TPoint o : offsets) out.push_back(TPoint{p.X + o.X, p.Y + o.Y});
    return out;
}

// The default symbol at its default size 5, as pixel offsets from the sample. The first corner is
// repeated at the end, because an outline drawn as a poly-line is not closed by itself.
const std::vector<TPoint> CSquare5 = {{5, -5}, {-5, -5}, {-5, 5}, {5, 5}, {5, -5}};

}  // namespace

TEST(HVKSymbols, DefaultSquareAndScaling) {
    THVKSurface s(nullptr);
    EXPECT_EQ(s.SymbolPoints, CSquare5);
    EXPECT_EQ(s.SymbolPointCount, 5);
    EXPECT_EQ(s.SymbolBitmap->Width(), 8);
    EXPECT_TRUE(s.SymbolBitmap->Transparent());
    EXPECT_EQ(s.SymbolBitmap->Canvas()->Pixels(6, 6), clBlack);
    EXPECT_EQ(s.SymbolBitmap->Canvas()->Pixels(7, 7), clWhite);

    // At size 5 the products are 2.5, 2.5, 7.5 and -12.5. They round to 2, 2, 8 and -12, and y
    // changes its sign because rows grow downwards.
    s.SetSymbol(SymbolOf({{0.5, 0.5}, {1.5, -2.5}}));
    EXPECT_EQ(s.SymbolPoints, (std::vector<TPoint>{{2, -2}, {8, 12}}));  // ties to the even neighbour
    s.SetSymbolSize(0);
    EXPECT_EQ(s.SymbolPoints, (std::vector<TPoint>{{0, 0}, {0, 0}}));
    // any bounds of the second dimension
    Variant shifted = VarArrayCreate({0, 3, -2, -1}, varInteger);
    VarArrayPut(shifted, 1, {1, -2});
    VarArrayPut(shifted, 2, {2, -1});
    s.SetSymbolSize(3);
    s.SetSymbol(shifted);
    EXPECT_EQ(s.SymbolPoints, (std::vector<TPoint>{{3, 0}, {0, -6}}));
}

TEST(HVKSymbols, RefusedShapesLeaveTheSymbolInUse) {
    THVKSurface s(nullptr);
    Variant oneDim = VarArrayCreate({1, 5}, varDouble);
    Variant noY = VarArrayCreate({0, 1, 1, 3}, varDouble);
    Variant text = SymbolOf({{1, 1}, {2, 2}}, varVariant);
    VarArrayPut(text, Variant("corner"), {2, 2});
    // A plain number, one dimension, no row 2 for the y values, and a vertex that is text. The
    // last one fails only at its final element, so nothing may be taken over before the whole
    // array has been read.
    for (const Variant& bad : {Variant(3.0), oneDim, noY, text}) {
        EXPECT_THROW(s.SetSymbol(bad), EVariantError);
        EXPECT_EQ(s.SymbolPoints, CSquare5);
    }
    // Scaling again works from the stored vertices. It shows that the refused arrays left these
    // alone too, and not just the computed points.
    s.SetSymbolSize(10);
    EXPECT_EQ(s.SymbolPoints, (std::vector<TPoint>{{10, -10}, {-10, -10}, {-10, 10}, {10, 10}, {10, -10}}));
    // an empty symbol draws nothing
    s.SetSymbol(VarArrayCreate({1, 2, 1, 0}, varDouble));
    EXPECT_EQ(s.SymbolPointCount, 0);
    TCanvasFixture f;
    ShowSamples(s, 100, 10);
    s.SetDrawStyle(hvkdsSymbol);
    double d[3] = {1, 2, 3};
    s.DrawYt(&f.Canvas, 0, d, 3, hvkDouble);
    EXPECT_TRUE(f.Device.Runs.empty());
}

TEST(HVKSymbols, OutlinesFillsAndBitmaps) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10);
    s.SetDrawStyle(hvkdsSymbol);
    double d[3] = {1, 2, 3};
    s.DrawYt(&f.Canvas, 0, d, 3, hvkDouble);
    ASSERT_EQ(f.Device.Runs.size(), 1u);
    ASSERT_EQ(f.Device.Runs[0].size(), 3u);
    // Sample 1 has the value 2 and lies at column 10, row 80; the outline is the square moved
    // there.
    EXPECT_EQ(f.Device.Runs[0][1].Points, Around({10, 80}, CSquare5));
    EXPECT_FALSE(f.Device.Runs[0][1].Filled);

    s.SetSymbolFilled(true);
    s.SetSymbolFillColor(clRed);
    s.SetSymbolFillWinding(true);
    s.DrawYt(&f.Canvas, 0, d, 3, hvkDouble);
    ASSERT_EQ(f.Device.Runs.size(), 2u);
    EXPECT_TRUE(f.Device.Runs[1][0].Filled);
    EXPECT_EQ(f.Device.Runs[1][0].FillMode, fmWinding);
    EXPECT_EQ(f.Device.Runs[1][0].Brush, clRed);

    TBitmap nine;
    nine.SetSize(9, 9);
    s.SetSymbolBitmap(&nine);
    // Setting the bitmap raises the flag once. The bitmap in use is transparent afterwards,
    // although nothing made the one passed in transparent.
    EXPECT_TRUE(s.GetChanged());
    EXPECT_FALSE(s.GetChanged());
    EXPECT_TRUE(s.SymbolBitmap->Transparent());
    s.SetDrawStyle(hvkdsBitmap);
    s.DrawYt(&f.Canvas, 0, d, 3, hvkDouble);
    ASSERT_EQ(f.Device.Images.size(), 3u);
    // Half of 9 in whole numbers is 4, so the picture covers 6 .. 14 and 76 .. 84 with the sample
    // at its middle pixel. Right and bottom are exclusive.
    EXPECT_EQ(f.Device.Images[1], (TRect{6, 76, 15, 85}));  // top-left at (x - 4, y - 4)
}

TEST(HVKSymbols, StarFilledByTheWindingRule) {
    // One self-crossing five-pointed star, filled on a raster canvas.
    std::vector<std::pair<double, double>> star;
    for (int k = 0; k <= 5; ++k) {
        // Steps of 144 degrees go to every second corner of a pentagon, so the outline crosses
        // itself. Six vertices are needed to come back to the first.
        double a = M_PI / 2 + k * 4 * M_PI / 5;
        star.push_back({std::cos(a), std::sin(a)});
    }
    const std::filesystem::path dir = QV_TEST_PICTURES;
    std::filesystem::create_directories(dir);
    for (bool winding : {true, false}) {
        TBitmap picture;
        picture.SetSize(100, 100);
        TCanvas* canvas = picture.Canvas();
        canvas->Brush()->SetColor(clWhite);
        canvas->FillRect(TRect{0, 0, 100, 100});
        THVKSurface s(nullptr);
        ShowSamples(s, 100, 10);
        s.SetSymbol(SymbolOf(star));
        s.SetSymbolSize(40);
        s.SetDrawStyle(hvkdsSymbol);
        s.SetSymbolFilled(true);
        s.SetSymbolFillColor(clBlue);
        s.SetSymbolFillWinding(winding);
        double d[3] = {-100, 5, -100};
        s.DrawYt(canvas, 4, d, 3, hvkDouble);  // sample 1 at (50, 50), its neighbours off the picture
        SavePngFile(picture, (dir / (winding ? "symbol-star-winding.png" : "symbol-star-alternate.png")).string());
        // The outline runs round the centre twice. The winding rule fills it because the count is
        // not zero; the alternate rule leaves it white because the count is even. The arms are
        // enclosed once and are filled by both.
        EXPECT_EQ(canvas->Pixels(50, 50), winding ? clBlue : clWhite);
        EXPECT_EQ(canvas->Pixels(50, 20), clBlue);  // inside the upper arm either way
    }
}

TEST(HVKSymbols, RunsOfAtMostABufferFull) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 30000);  // the chunk of 20000 ends inside the rectangle
    s.SetDrawStyle(hvkdsSymbol);
    std::vector<double> d(20000, 5.0);
    s.DrawYt(&f.Canvas, 0, d.data(), 20000, hvkDouble);
    ASSERT_EQ(f.Device.Runs.size(), 2u);
    // The first run is a full buffer of 16383 symbols. The second repeats the last of them and
    // adds the remaining 3617. Symbols are stamped for each sample, even with 300 samples to a
    // column.
    EXPECT_EQ(f.Device.Runs[0].size(), 16383u);
    EXPECT_EQ(f.Device.Runs[1].size(), 3618u);
    EXPECT_EQ(f.Device.Runs[1][0].Points, f.Device.Runs[0].back().Points);  // the seam twice

    f.Device.Runs.clear();
    // For a series, one sample gives no symbol, unlike a single x/y pair, which gives one.
    s.DrawYt(&f.Canvas, 0, d.data(), 1, hvkDouble);        // one sample
    s.DrawYt(&f.Canvas, -50000, d.data(), 100, hvkDouble);  // wholly left of the rectangle
    s.DrawYt(&f.Canvas, 50000, d.data(), 100, hvkDouble);   // wholly right
    EXPECT_TRUE(f.Device.Runs.empty());
    EXPECT_EQ(s.LastPoint.X, -1);
}

TEST(HVKSymbols, TransparentRunsContinueAndExtremeScales) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10);
    s.SetTransparentMode(true);
    s.SetDrawStyle(hvkdsSymbol);
    double d[3] = {1, 2, 3};
    s.DrawYt(&f.Canvas, 0, d, 3, hvkDouble);
    // In transparent mode the last symbol's place is kept, here sample 2 at column 20 and row 100
    // - 30 = 70. The next call stamps it again before its own three.
    EXPECT_EQ(s.LastPoint, (TPoint{20, 70}));
    s.DrawYt(&f.Canvas, 3, d, 3, hvkDouble);
    ASSERT_EQ(f.Device.Runs.size(), 2u);
    EXPECT_EQ(f.Device.Runs[1].size(), 4u);  // the last symbol of the call before, again
    EXPECT_EQ(f.Device.Runs[1][0].Points, Around({20, 70}, CSquare5));

    // Columns beyond the integer range end the gathering; the points before it are stamped.
    f.Device.Runs.clear();
    s.Clear();
    s.XScale = 1e9;
    s.XOffset = 0;
    s.DrawYt(&f.Canvas, 0, d, 3, hvkDouble);
    ASSERT_EQ(f.Device.Runs.size(), 1u);
    EXPECT_EQ(f.Device.Runs[0].size(), 2u);
    // A logarithmic x whose scale was never computed draws nothing.
    f.Device.Runs.clear();
    THVKSurface t(nullptr);
    ShowSamples(t, 100, 10);
    t.SetGridScale(hvkgsLogLin);  // x from 0: no logarithmic scale
    t.SetDrawStyle(hvkdsSymbol);
    t.DrawYtSymbolLogLin(&f.Canvas, 0, d, 3, hvkDouble);
    EXPECT_TRUE(f.Device.Runs.empty());
}

TEST(HVKSymbols, LogarithmicXSkipsSamplesAtOrBelowZero) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    s.Resize(TRect{0, 0, 300, 100});
    s.SetXCurrentMin(0.1);
    s.SetXCurrentMax(100);
    s.SetXNominalIncrement(0.5);
    s.SetGridScale(hvkgsLogLog);
    s.SetYMin(0.1);
    s.SetYMax(10);
    s.SetTransparentMode(false);
    s.SetDrawStyle(hvkdsSymbol);
    double d[4] = {1, 1, 1, 1};
    s.DrawYt(&f.Canvas, 0, d, 4, hvkDouble);
    ASSERT_EQ(f.Device.Runs.size(), 1u);
    // At an increment of 0.5 the samples lie at x = 0, 0.5, 1 and 1.5. The first has no logarithm
    // and is left out, so the first symbol belongs to sample 1.
    ASSERT_EQ(f.Device.Runs[0].size(), 3u);
    const int row = s.Y2Log(1);
    EXPECT_EQ(f.Device.Runs[0][0].Points, Around({s.X2Log(0.5), row}, CSquare5));
    EXPECT_EQ(f.Device.Runs[0][1].Points, Around({s.X2Log(1.0), row}, CSquare5));
}
