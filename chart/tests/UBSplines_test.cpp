#include "chart/UBSplines.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/UBSplineInterpol.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/recordingdevice.h"

namespace {

std::unique_ptr<TBSpline> SplineThrough(const std::vector<TVertex>& points, bool interpolated = false) {
    auto s = std::make_unique<TBSpline>();
    for (const TVertex& p : points) s->AddPoint(p);
    s->FSetInterpolated(interpolated);
    return s;
}

TVertex At(TBSpline& s, double t) {
    TVertex p;
    s.Value(p, t);
    return p;
}

template <class F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

}  // namespace

TEST(HVKBSplineCurve, ApproximatingVerticesAndEnds) {
    auto s = SplineThrough({{0, 0}, {1, 1}, {2, 0}});
    EXPECT_EQ(s->FGetNumberOfVertices(), 3);
    const TVertex expected[] = {{-1, -1}, {0, 0}, {1, 1}, {2, 0}, {3, -1}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(s->FGetVertex(i).x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(s->FGetVertex(i).y, expected[i].y) << i;
    }
    TVertex p = At(*s, 0);
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 0);
    p = At(*s, 1);
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.y, 0);
    // A parameter beyond the curve weights no vertex past the last phantom.
    At(*s, 1.5);
    At(*s, 1e9);
    At(*s, -3);
    At(*s, std::nan(""));
    TVertex d;
    s->FirstDerive(d, 7.0);
    s->SecondDerive(d, -7.0);
}

TEST(HVKBSplineCurve, DerivativeSumsOfAStraightCurve) {
    // Equally spaced points on a line: the curve moves by (1, 2) per vertex step, and the sums of the
    // basis derivatives (taken over i - u) give the negative of that, with no second derivative.
    auto s = SplineThrough({{0, 0}, {1, 2}, {2, 4}, {3, 6}});
    for (double t : {0.2, 0.5, 0.8}) {
        TVertex d1, d2;
        s->FirstDerive(d1, t);
        s->SecondDerive(d2, t);
        EXPECT_NEAR(d1.x, -1, 1e-6);
        EXPECT_NEAR(d1.y, -2, 1e-6);
        EXPECT_NEAR(d2.x, 0, 1e-6);
        EXPECT_NEAR(d2.y, 0, 1e-6);
    }
}

TEST(HVKBSplineCurve, Knuckles) {
    auto s = SplineThrough({{0, 0}, {1, 1}, {2, 0}});
    s->FSetKnuckle(2, true);
    EXPECT_EQ(s->FGetNumberOfVertices(), 5);
    s->FSetKnuckle(1, true);
    s->FSetKnuckle(3, true);
    EXPECT_FALSE(s->FGetKnuckle(1));
    EXPECT_FALSE(s->FGetKnuckle(3));
    EXPECT_TRUE(s->FGetKnuckle(2));
    EXPECT_EQ(s->FGetNumberOfVertices(), 5);
    // Interpolated, the tripled vertex stays put: the curve runs through the corner point.
    s->FSetInterpolated(true);
    TVertex p = At(*s, 0.5);
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
}

TEST(HVKBSplineCurve, InterpolatedIsTheNaturalCubicSpline) {
    // Points at x = 0 .. 6: x runs linearly with the parameter, and y is the natural cubic spline of
    // the points, here computed apart from this library.
    std::vector<TVertex> pts = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, 0.5f}, {5, 1.5f}, {6, 1}};
    auto s = SplineThrough(pts, true);
    for (int k = 0; k < 7; ++k) {
        TVertex p = At(*s, k / 6.0);
        EXPECT_NEAR(p.x, pts[k].x, 2e-6);
        EXPECT_NEAR(p.y, pts[k].y, 2e-6);
    }
    const double expected[][2] = {{0.5, 1.4221153846153847}, {1.25, 1.7671875}, {2.6, 2.4188307692307696},
                                  {3.5, 1.8807692307692307}, {4.8, 1.2236923076923074}, {5.9, 1.1251384615384612}};
    for (auto& e : expected) {
        TVertex p = At(*s, e[0] / 6);
        EXPECT_NEAR(p.x, e[0], 2e-6);
        EXPECT_NEAR(p.y, e[1], 1e-5) << e[0];
    }
    // sin over [0, pi] has no curvature at either end, as the natural spline: fourth-order accuracy.
    std::vector<TVertex> sine;
    for (int i = 0; i <= 20; ++i) sine.push_back({float(M_PI * i / 20), float(std::sin(M_PI * i / 20))});
    auto sn = SplineThrough(sine, true);
    for (int i = 0; i <= 400; ++i) {
        TVertex p = At(*sn, i / 400.0);
        EXPECT_NEAR(p.y, std::sin(p.x), 1e-5) << i;
    }
}

TEST(HVKBSplineCurve, KnownXFindsEveryCrossing) {
    auto s = SplineThrough({{0, 0}, {10, 1}, {0, 2}, {10, 3}}, true);
    T2DResults r;
    ASSERT_TRUE(s->KnownX(5, r));
    ASSERT_EQ(r.Count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.Point[i].x, 5.0f);
        TVertex p = At(*s, r.Parameter[i]);
        EXPECT_NEAR(p.x, 5, 5e-4);
        EXPECT_NEAR(p.y, r.Point[i].y, 1e-3);
        if (i > 0) { EXPECT_GT(r.Parameter[i], r.Parameter[i - 1]); }
    }
    EXPECT_FALSE(s->KnownX(20, r));
    EXPECT_EQ(r.Count, 0);
    ASSERT_TRUE(s->KnownY(1.51f, r));  // y runs straight from 0 to 3
    EXPECT_EQ(r.Count, 1);
    EXPECT_EQ(r.Point[0].y, 1.51f);
    EXPECT_NEAR(r.Parameter[0], 1.51 / 3, 1e-5);
    // Two points make a straight curve, in whatever x order they come.
    auto two = SplineThrough({{2, 0}, {0, 1}});
    ASSERT_TRUE(two->KnownX(0.5f, r));
    EXPECT_FLOAT_EQ(r.Point[0].x, 0.5f);
    EXPECT_NEAR(r.Point[0].y, 0.75, 1e-6);
    EXPECT_FALSE(two->KnownX(3, r));
    auto none = std::make_unique<TBSpline>();
    EXPECT_FALSE(none->KnownX(0, r));
}

TEST(HVKBSplineCurve, OnePointMakesNoCurveToFindPointsOn) {
    auto one = SplineThrough({{5, 5}});
    T2DResults r;
    for (float target : {3.0f, 5.0f, 0.0f, -2.0f}) {
        EXPECT_FALSE(one->KnownX(target, r)) << target;
        EXPECT_EQ(r.Count, 0);
        EXPECT_FALSE(one->KnownY(target, r)) << target;
        EXPECT_EQ(r.Count, 0);
    }
}

TEST(HVKBSplineCurve, TheVertexCountFollowsThePointsThroughEveryRebuild) {
    auto s = SplineThrough({{0, 0}, {1, 1}, {2, 0}, {3, 1}});
    s->FSetKnuckle(2, true);
    EXPECT_EQ(s->FGetNumberOfVertices(), 6);
    struct Step {
        int deleted;   // point taken away before the count is asked
        int vertices;  // the count after the rebuild
    };
    const Step steps[] = {{4, 5}, {2, 2}, {1, 1}};
    for (const Step& step : steps) {
        s->DeletePoint(step.deleted);
        EXPECT_EQ(s->FGetNumberOfVertices(), step.vertices) << s->FGetNumberOfPoints() << " points";
    }
    EXPECT_EQ(s->FGetVertex(2).x, 0.0f);  // one point: vertices 0 .. 2 read as (0, 0)
    EXPECT_THROW(s->FGetVertex(3), Exception);
    s->Rebuild();
    EXPECT_EQ(s->FGetNumberOfVertices(), 1);
    THVKBSpline w;
    w.CalcKoefficients(std::vector<double>{0, 1, 2}, std::vector<double>{0, 1, 0});
    EXPECT_EQ(w.GetNrOfVertices(), 3);
    w.CalcKoefficients(std::vector<double>{5}, std::vector<double>{5});
    EXPECT_EQ(w.GetNrOfVertices(), 1);
}

TEST(HVKBSplineCurve, SettingBuiltMakesVerticesThatAreNotThereYet) {
    for (bool interpolated : {false, true}) {
        const std::vector<TVertex> points{{0, 0}, {1, 1}, {2, 0}, {4, 3}};
        auto fresh = SplineThrough(points, interpolated);
        auto claimed = SplineThrough(points, interpolated);
        claimed->FSetBuild(true);
        EXPECT_TRUE(claimed->Build());
        for (double t : {0.0, 0.3, 0.5, 1.0}) {
            EXPECT_EQ(At(*claimed, t).x, At(*fresh, t).x) << t;
            EXPECT_EQ(At(*claimed, t).y, At(*fresh, t).y) << t;
        }
        T2DResults r;
        auto known = SplineThrough(points, interpolated);
        known->FSetBuild(true);
        EXPECT_TRUE(known->KnownX(1.5f, r));
        EXPECT_EQ(r.Count, 1);
        auto drawn = SplineThrough(points, interpolated);
        drawn->FSetBuild(true);
        TRecordingDevice device;
        TCanvas canvas(&device);
        drawn->Draw(&canvas);
        EXPECT_EQ(device.Records().at(0).Points.size(), 101u);
        EXPECT_EQ(drawn->FGetNumberOfVertices(), 4);
    }
    // Vertices that are current stay as they were edited.
    auto s = SplineThrough({{0, 0}, {1, 1}, {2, 0}});
    s->FGetVertex(2);
    s->FSetVertex(2, {1, 4});
    s->FSetBuild(true);
    EXPECT_EQ(s->FGetVertex(2).y, 4);
    s->FSetBuild(false);
    EXPECT_FALSE(s->Build());
    EXPECT_EQ(s->FGetVertex(2).y, 1);
}

TEST(HVKBSplineCurve, IndexErrorsAndStorage) {
    auto s = SplineThrough({{0, 0}, {1, 1}, {2, 0}});
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { s->FGetPoint(0); }, "List index out of bounds in TBSpline.FGetPoint. (0)."},
        {[&] { s->FSetPoint(4, {}); }, "List index out of bounds in TBSpline.FSetPoint. (4)."},
        {[&] { s->FGetVertex(5); }, "List index out of bounds in TBSpline.FGetVertex. (5)."},
        {[&] { s->FSetVertex(-1, {}); }, "List index out of bounds in TBSpline.FSetVertex. (-1)."},
        {[&] { s->FGetKnuckle(4); }, "List index out of bounds in TBSplineFGetKnuckle. (4)."},
        {[&] { s->FSetKnuckle(0, true); }, "List index out of bounds in TBSpline.FSetKnuckle. (0)."},
        {[&] { s->InsertPoint(4, {}); }, "Index out of range"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message);

    EXPECT_EQ(s->Capacity(), 25);
    s->InsertPoint(1, {-1, 5});
    EXPECT_EQ(s->FGetNumberOfPoints(), 4);
    EXPECT_EQ(s->FGetPoint(1).x, -1);
    EXPECT_EQ(s->FGetPoint(2).x, 0);
    s->DeletePoint(9);  // out of range: nothing
    s->DeletePoint(2);
    EXPECT_EQ(s->FGetPoint(2).x, 1);
    s->FSetFragments(1000);
    EXPECT_EQ(s->Fragments(), 600);
    s->FSetInterpolated(true);
    for (int i = 0; i < 3; ++i) s->DeletePoint(1);  // the last one clears the spline
    EXPECT_EQ(s->FGetNumberOfPoints(), 0);
    EXPECT_FALSE(s->Interpolated());
    EXPECT_EQ(s->Fragments(), 100);
    EXPECT_EQ(s->Capacity(), 0);
    // Fewer than two points: the curve and its vertices are at the origin.
    s->AddPoint({3, 4});
    TVertex p = At(*s, 0.5);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(s->FGetVertex(1).x, 0);
    s->FSetVertex(1, {9, 9});
    TVertex mn{100, 100}, mx{-100, -100};
    s->Extents(mn, mx);
    EXPECT_EQ(mn.x, 3);
    EXPECT_EQ(mx.y, 4);
    // Less room than points: the points beyond it are gone.
    s->AddPoint({5, 6});
    s->FSetCapacity(1);
    EXPECT_EQ(s->FGetNumberOfPoints(), 1);
    EXPECT_THROW(s->FGetPoint(2), Exception);
}

TEST(HVKBSplineCurve, EditedVertexHoldsUntilTheNextRebuild) {
    auto s = SplineThrough({{0, 0}, {1, 1}, {2, 0}});
    s->FGetVertex(2);
    s->FSetVertex(2, {1, 4});
    EXPECT_NEAR(At(*s, 0.5).y, 4 * 2.0 / 3, 1e-6);  // V1 / 6 + 2/3 V2 + V3 / 6, V1 and V3 at y 0
    s->FSetPoint(3, {2, 0});  // a point change drops the vertices
    EXPECT_NEAR(At(*s, 0.5).y, 4.0 / 6, 1e-6);
}

TEST(HVKBSplineCurve, DrawsItsFragments) {
    auto s = SplineThrough({{10, 10}, {20.4f, 30.6f}, {30, 10}});
    s->Color = clBlue;
    s->FSetFragments(2);
    s->ShowPoints = true;
    TRecordingDevice device;
    TCanvas canvas(&device);
    s->Draw(&canvas);
    const auto& r = device.Records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].Kind, "Polyline");
    EXPECT_EQ(r[0].Pen.Color, clBlue);
    EXPECT_EQ(r[0].Points, (std::vector<TPoint>{{10, 10}, {20, 24}, {30, 10}}));  // (V1 + 4 V2 + V3) / 6 rounded
    EXPECT_EQ(r[2].Kind, "Ellipse");
    EXPECT_EQ(r[2].Pen.Color, clRed);
    EXPECT_EQ(r[2].Rect, (TRect{18, 29, 22, 33}));
    s->FSetFragments(0);  // no fragments: nothing to draw
    s->Draw(&canvas);
    EXPECT_EQ(device.Records().size(), 4u);
}

TEST(HVKSplines, ListKeepsReferences) {
    TSplines list(nullptr);
    auto* a = new TBSpline;
    auto* b = new TBSpline;
    auto* c = new TBSpline;
    EXPECT_EQ(list.AddSpline(a), 0);
    EXPECT_EQ(list.AddSpline(c), 1);
    list.InsertSpline(1, b);
    list.InsertSpline(7, b);  // out of range: nothing
    EXPECT_EQ(list.FGetCount(), 3);
    EXPECT_EQ(list.FGetSpline(1), b);
    EXPECT_EQ(list.FGetSpline(3), nullptr);
    list.DeleteSpline(b);  // taken out, not freed
    EXPECT_EQ(list.FGetSpline(1), c);
    list.FSetSpline(0, b);
    delete a;
    list.Clear();  // frees b and c
    EXPECT_EQ(list.FGetCount(), 0);
}

TEST(HVKBSplineWrapper, SamplesTheCurveOverItsParameter) {
    THVKBSpline w;
    EXPECT_TRUE(w.GetInterpolated());
    EXPECT_EQ(w.GetFragments(), 600);
    std::vector<double> x = {1, 2, 3, 4, 5}, y = {2, 4, 6, 8, 10};
    w.CalcKoefficients(x, y);
    EXPECT_FALSE(w.GetInterpolated());  // as any Clear leaves it
    EXPECT_EQ(w.GetFragments(), 100);
    EXPECT_EQ(w.GetNrOfPoints(), 5);
    EXPECT_EQ(w.GetNrOfVertices(), 5);
    std::vector<double> v;
    w.GetYValues(v, 3);  // no sampling yet: no x range
    EXPECT_TRUE(v.empty());
    w.GetYArray(4, v);  // a straight curve: y = 2 + 8 t at t = 0, 0.25, 0.5, 0.75
    ASSERT_EQ(v.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], 2 + 8 * i / 4.0, 1e-5);
    w.GetYValues(v, 4);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0], 8, 1e-5);
    w.GetYValues(v, 1e6);  // far beyond the curve: reads no vertex past the end
    double mn = -1, mx = -1;
    w.GetMinMax(mn, mx);
    EXPECT_EQ(mn, 1);
    EXPECT_EQ(mx, 5);
    std::vector<double> shorter = {1, 2};
    w.CalcKoefficients(x, shorter);
    EXPECT_EQ(w.GetNrOfPoints(), 0);
    w.GetMinMax(mn, mx);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 0);
    const TPropInfo* points = GetPropInfo(THVKBSpline::StaticClass(), "NrOfPoints");
    ASSERT_NE(points, nullptr);
    EXPECT_FALSE(points->SetOrd);
    ASSERT_NE(GetPropInfo(THVKBSpline::StaticClass(), "Interpolated"), nullptr);
}

TEST(HVKBSplineWrapper, AnyXStaysOnTheVertices) {
    THVKBSpline w;
    std::vector<double> x = {0, 1, 2}, y = {0, 1, 0};
    w.CalcKoefficients(x, y);
    std::vector<double> v;
    w.GetYArray(2, v);
    w.GetYValues(v, 5.0);
    ASSERT_EQ(v.size(), 1u);
    w.GetYValues(v, 2.0);
    EXPECT_NEAR(v[0], 0, 1e-6);  // the last point
}
