#include "chart/UHVKDrawSurface.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "chart/UHVKDataObjects.h"
#include "platform/gfx/canvas.h"

namespace {

// Keeps every poly-line, ellipse and text it is given.
class TLogDevice : public TCanvasDevice {
public:
    std::vector<std::vector<TPoint>> Lines;
    std::vector<TRect> Ellipses;
    std::vector<std::pair<TPoint, std::string>> Texts;

    int Width() const override { return 20000; }
    int Height() const override { return 20000; }
    void Polyline(const TPoint* p, int n, const TDrawState&) override { Lines.emplace_back(p, p + n); }
    void PolyPolyline(const TPoint*, const int*, int, const TDrawState&) override {}
    void PolyPolygon(const TPoint*, const int*, int, const TDrawState&) override {}
    void Rectangle(const TRect&, const TDrawState&) override {}
    void RoundRect(const TRect&, int, int, const TDrawState&) override {}
    void Ellipse(const TRect& r, const TDrawState&) override { Ellipses.push_back(r); }
    void Arc(TArcKind, const TRect&, TPoint, TPoint, const TDrawState&) override {}
    void FillRect(const TRect&, const TDrawState&) override {}
    void FrameRect(const TRect&, const TDrawState&) override {}
    void TextOut(int x, int y, const std::string& t, const TDrawState&) override { Texts.push_back({{x, y}, t}); }
    TSize TextExtent(const std::string& t, const TFontData&) override { return TSize{int(t.size()) * 7, 20}; }
    void DrawImage(const TRect&, const TPixelBuffer&, const TRect&, TCopyMode, TColor, const TDrawState&) override {}

    std::vector<TPoint> AllPoints() const {
        std::vector<TPoint> all;
        for (auto& l : Lines) all.insert(all.end(), l.begin(), l.end());
        return all;
    }
    size_t PointCount() const { return AllPoints().size(); }
};

// A surface that records its seams.
class TProbeSurface : public THVKSurface {
public:
    TProbeSurface() : THVKSurface(nullptr) {}
    int MarkerLayers = 0;
    int SymbolChunks = 0;

protected:
    void DrawMarkerLayer(TCanvas*) override { ++MarkerLayers; }
    void DrawYtSymbols(TCanvas*, double, const void*, int, int) override { ++SymbolChunks; }
};

struct TCanvasFixture {
    TLogDevice Device;
    TCanvas Canvas{&Device};
};

// The per-column reduction exactly as described, one sample at a time, as the reference for the run
// search of the library.
std::vector<TPoint> ReferenceMinMax(const THVKSurface& s, double X0, const std::vector<double>& d) {
    std::vector<TPoint> pts;
    double x0 = X0 * s.XScale / s.XNominalIncrement + s.XOffset;
    int count = int(d.size());
    int first = int(std::clamp(std::trunc((s.DrawRect.Left - x0) / s.XScale), 0.0, count - 1.0));
    int last = int(std::clamp(std::trunc((s.DrawRect.Right - x0) / s.XScale) + 1, 0.0, count - 1.0));
    if (first == last) return pts;
    auto col = [&](int i) { return int(std::trunc(x0 + i * s.XScale)); };
    auto row = [&](double v) { return int(std::trunc(std::clamp(v * s.YScale + s.YOffset, -3e6, 3e6))); };
    int c = col(first);
    double mn = d[first], mx = mn, start = mn;
    for (int i = first; i <= last; ++i) {
        int cc = col(i);
        if (cc == c) {
            if (d[i] < mn)
                mn = d[i];
            else if (d[i] > mx)
                mx = d[i];
        }
        if (cc != c || i == last) {
            TPoint a{c, row(mn)}, b{c, row(mx)};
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
    uint32_t Window = 0;  // 0: everything at once
    bool NeverAdvance = false;
    std::vector<std::pair<uint32_t, uint32_t>> Requests;
    int Locks = 0, Unlocks = 0;

    void Bind(THVKSurface& s) {
        s.OnNeedData = [this](TObject*, uint32_t f, uint32_t t, const void*& p, uint32_t& gf, uint32_t& gt, int& ty,
                              bool& more) {
            Requests.push_back({f, t});
            uint32_t last = uint32_t(Samples.size() - 1);
            gf = NeverAdvance ? 0 : std::min(f, last);
            gt = NeverAdvance ? 5 : std::min(t, last);
            more = NeverAdvance;
            if (Window && gt - gf + 1 > Window) {
                gt = gf + Window - 1;
                more = true;
            }
            ty = hvkDouble;
            p = Samples.data() + gf;
        };
        s.SetOnNeedDataLock([this](TObject*) { ++Locks; });
        s.SetOnNeedDataUnlock([this](TObject*) { ++Unlocks; });
    }
};

// A surface over DrawRect 0..w-1 x 0..100 showing samples 0 .. span, not transparent.
void ShowSamples(THVKSurface& s, int w, double span, double ymin = 0, double ymax = 10) {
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
    EXPECT_DOUBLE_EQ(s.XScale, 10.1);
    EXPECT_EQ(s.XOffset, 0.0);
    EXPECT_DOUBLE_EQ(s.YScale, -10.0);
    EXPECT_DOUBLE_EQ(s.YOffset, 100.0);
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
    EXPECT_TRUE(s.GetChanged());
    EXPECT_FALSE(s.GetChanged());
    s.SetChanged(false);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(s.GetChanged());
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
    EXPECT_DOUBLE_EQ(s.YScale, -20.0);
    // a changed bound after the flag was read recomputes
    s.GetChanged();
    s.SetYMax(20.0);
    EXPECT_DOUBLE_EQ(s.YScale, -10.0);
}

TEST(HVKSurface, LinearScalesWithFactors) {
    THVKSurface s(nullptr);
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
    EXPECT_EQ(s.XOffset, 10.0 - std::trunc(2.0 * s.XScale / 0.5));
    s.SetXCurrentMax(1.0);  // not above the minimum: kept
    EXPECT_DOUBLE_EQ(s.XScale, 201.0 / 2.0 * 0.5);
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
    EXPECT_GT(floorRow, 101);
    EXPECT_EQ(s.Y2Log(0.0), floorRow);
    EXPECT_EQ(s.Y2Log(-5.0), floorRow);
    EXPECT_EQ(s.X2Log(-1.0), int(std::trunc(std::log(1e-30) * s.XLogScale)));
    EXPECT_EQ(s.Y2Log(std::nan("")), 0);
    EXPECT_EQ(s.XValToXKoo(10.0), s.X2Log(10.0));
    // ... limited to 30000
    s.SetYMax(1.0001);
    EXPECT_EQ(s.Y2Log(0.0), 30000);
    s.SetYMax(1000);
    EXPECT_NEAR(s.XKooToXVal(50), 10.0, 1e-9);
    EXPECT_EQ(s.YValToYKoo(1000.0), 0);
}

TEST(HVKSurface, ValuePixelConversionsAreLimited) {
    THVKSurface s(nullptr);
    EXPECT_EQ(s.XValToXKoo(1e300), 2000000);
    EXPECT_EQ(s.XValToXKoo(-1e300), -2000000);
    EXPECT_EQ(s.YValToYKoo(1e300), -2000000);
    EXPECT_EQ(s.YValToYKoo(std::nan("")), 0);
    EXPECT_EQ(s.XValToXKoo(5.0), 50);
    EXPECT_DOUBLE_EQ(s.XKooToXVal(50), 50 / 10.1);
    uint32_t c = 4294967295u;
    EXPECT_EQ(THVKSurface::ConvertValueToDouble(&c, hvkCardinal), 4294967295.0);
    double d = 3;
    EXPECT_EQ(THVKSurface::ConvertValueToDouble(&d, hvkDateTime), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Pull loop and dispatch

TEST(HVKSurface, PlainOrMinMaxByDensity) {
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
    src.NeverAdvance = true;
    src.Bind(s);
    s.Redraw(&f.Canvas);
    EXPECT_EQ(src.Requests.size(), 2u);  // the second answer does not move on
    EXPECT_EQ(src.Unlocks, 1);
    EXPECT_FALSE(f.Device.Lines.empty());
}

TEST(HVKSurface, ViewsFarFromTheData) {
    struct Case {
        double min, max;
        bool draws;
    } cases[] = {{-100, -11, false}, {1e12, 1e12 + 10, false}, {-1e12, 1e12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min);
        TCanvasFixture f;
        TProbeSurface s;
        ShowSamples(s, 100, 10);
        s.SetXCurrentMin(c.min);
        s.SetXCurrentMax(c.max);
        TStubSource src;
        src.Samples = std::vector<double>(1000, 3.0);
        src.Bind(s);
        s.Redraw(&f.Canvas);
        EXPECT_EQ(!src.Requests.empty(), c.draws);
        EXPECT_EQ(s.MarkerLayers, c.draws ? 1 : 0);  // the early end skips the markers too
        if (c.draws) {
            ASSERT_EQ(src.Requests.size(), 1u);
            EXPECT_EQ(src.Requests[0].first, 0u);
            EXPECT_EQ(src.Requests[0].second, 4294967295u);
        }
    }
}

TEST(HVKSurface, NoIncrementNoCurve) {
    TCanvasFixture f;
    TProbeSurface s;
    ShowSamples(s, 100, 10);
    s.SetXNominalIncrement(0.0);
    TStubSource src;
    src.Samples = std::vector<double>(100, 3.0);
    src.Bind(s);
    s.Redraw(&f.Canvas);
    EXPECT_TRUE(src.Requests.empty());
    EXPECT_TRUE(f.Device.Lines.empty());
    EXPECT_EQ(s.MarkerLayers, 1);
}

TEST(HVKSurface, UnassignedPullStillDrawsMarkers) {
    TCanvasFixture f;
    TProbeSurface s;
    ShowSamples(s, 100, 10);
    s.Redraw(&f.Canvas);
    EXPECT_EQ(s.MarkerLayers, 1);
    s.Visible = false;
    s.Redraw(&f.Canvas);
    EXPECT_EQ(s.MarkerLayers, 1);
    s.Visible = true;
    s.SetTransparentMode(true);  // no curve, markers still
    TStubSource src;
    src.Samples = std::vector<double>(100, 3.0);
    src.Bind(s);
    s.Redraw(&f.Canvas);
    EXPECT_TRUE(src.Requests.empty());
    EXPECT_EQ(s.MarkerLayers, 2);
}

TEST(HVKSurface, ErrorsPassOnAfterTheUnlock) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10);
    TStubSource src;
    src.Bind(s);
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
    EXPECT_EQ(f.Device.Lines[0][0], (TPoint{0, 50}));
}

TEST(HVKSurface, ElementTypes) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    ShowSamples(s, 100, 10, 0, 5e9);
    uint32_t card[3] = {4294967295u, 4294967295u, 4294967295u};
    s.DrawYt(&f.Canvas, 0, card, 3, hvkCardinal);
    ASSERT_EQ(f.Device.Lines.size(), 1u);
    EXPECT_EQ(f.Device.Lines[0][0].Y, 14);  // the positive number, near the top
    s.DrawYt(&f.Canvas, 0, card, 3, 19);
    EXPECT_EQ(f.Device.Lines.size(), 1u);

    ShowSamples(s, 100, 10, -10, 10);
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
    TProbeSurface s;
    ShowSamples(s, 100, 10);
    s.DrawStyle = hvkdsSymbol;
    double d[3] = {1, 2, 3};
    s.DrawYt(&f.Canvas, 0, d, 3, hvkDouble);
    EXPECT_EQ(s.SymbolChunks, 1);
    EXPECT_TRUE(f.Device.Lines.empty());
}

TEST(HVKSurface, NumberedLineMarkersWhilePrinting) {
    TCanvasFixture f;
    TProbeSurface s;
    ShowSamples(s, 100, 10);
    s.LineMarkerPositions = {2, 50};
    s.LineNumber = 4;
    TStubSource src;
    src.Samples = {0, 1, 5, 3};
    src.Bind(s);
    IsPrinting = true;
    s.Redraw(&f.Canvas);
    IsPrinting = false;
    // sample 2 at column 20, row 50; the pull of 50 answers 3 and is left out; r = 2 of a 20-pixel text
    ASSERT_EQ(f.Device.Ellipses.size(), 1u);
    EXPECT_EQ(f.Device.Ellipses[0], (TRect{18, 48, 22, 52}));
    ASSERT_EQ(f.Device.Texts.size(), 1u);
    EXPECT_EQ(f.Device.Texts[0].first, (TPoint{20, 30}));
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
    s.LineMarkerPositions = {0};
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
    s.Clear();
    float c[2] = {7, 8};
    s.AddData(&f.Canvas, 6.0, c, 2);
    EXPECT_EQ(f.Device.Lines[2].size(), 2u);
    EXPECT_EQ(f.Device.Lines[2][0], (TPoint{60, 30}));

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
    s.LastPoint = TPoint{5, 5};
    double d[4] = {1, 2, 3, 4};
    s.DrawYtLinLin(&f.Canvas, 0, d, 1, hvkDouble);
    s.DrawYtLinLinMinMax(&f.Canvas, 0, d, 1, hvkDouble);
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
    const std::vector<TPoint> expected = {{0, 100}, {10, s.Y2Log(10.0)}, {20, 0}, {30, s.Y2Log(0.0)}};
    EXPECT_EQ(f.Device.Lines[0], expected);
}

TEST(HVKFamilies, ColumnPairOrder) {
    struct Case {
        double a, b, c;
        int firstRow, secondRow;
    } cases[] = {{5, 1, 9, 10, 90}, {1, 5, 9, 90, 10}, {9, 5, 1, 10, 90}};  // row = 100 - 10 v
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        TCanvasFixture f;
        THVKSurface s(nullptr);
        s.XScale = 1.0 / 3.0;  // three samples a column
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
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        TCanvasFixture f;
        THVKSurface s(nullptr);
        s.DrawRect = TRect{int(u(rng) * 20), 0, 300 + int(u(rng) * 50), 100};
        s.XScale = std::pow(10.0, u(rng) * 2.5 - 0.5);  // 0.01 .. 100 pixels per sample
        s.XOffset = std::trunc(u(rng) * 40);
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
    for (int i = 0; i < 40; ++i) a[i] = i % 2;
    s.DrawYtLinLinMinMax(&f.Canvas, 0, a.data(), 40, hvkDouble);
    TPoint kept = s.LastPoint;
    s.DrawYtLinLinMinMax(&f.Canvas, 40, b.data(), 40, hvkDouble);
    ASSERT_EQ(f.Device.Lines.size(), 2u);
    EXPECT_NE(f.Device.Lines[0].back(), kept);  // gathered, not drawn
    EXPECT_EQ(f.Device.Lines[1].front(), kept);
}

TEST(HVKFamilies, ExtremeColumnsEndTheGathering) {
    TCanvasFixture f;
    THVKSurface s(nullptr);
    s.XScale = 3e9;
    s.XOffset = -1.5e10;  // the next sample lies beyond the integer range
    double d[20] = {};
    s.DrawYtLinLin(&f.Canvas, 0, d, 20, hvkDouble);
    s.DrawYtLinLinMinMax(&f.Canvas, 0, d, 20, hvkDouble);
    for (auto& l : f.Device.Lines)
        for (TPoint p : l) EXPECT_LE(std::abs(double(p.X)), 2147483647.0);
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
    s.SetXCurrentMin(0.001);
    s.SetXCurrentMax(100);
    s.SetYMax(20);
    s.SetGridScale(hvkgsLogLin);
    s.SetTransparentMode(false);
    s.DrawYtLogLin(&f.Canvas, -5, d, 20, hvkDouble);  // x = -5 .. 14: starts at x = 1 (sample 6)
    ASSERT_EQ(f.Device.Lines.size(), 1u);
    EXPECT_EQ(f.Device.Lines[0][0], (TPoint{s.X2Log(1.0), 70}));
    EXPECT_EQ(s.X2Log(1.0), 60);
    // a chunk placed by its own X0
    f.Device.Lines.clear();
    s.DrawYtLogLin(&f.Canvas, 10, d + 15, 5, hvkDouble);
    ASSERT_EQ(f.Device.Lines.size(), 1u);
    EXPECT_EQ(f.Device.Lines[0][0].X, s.X2Log(10));
    EXPECT_EQ(f.Device.Lines[0][0].Y, 25);
}
