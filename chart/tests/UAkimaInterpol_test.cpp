/*
 * Fits Akima splines to small point sets and compares them with closed formulas or values computed
 * beforehand. It covers refused input, the state before a fit, exactness on lines, parabolas and
 * corners, the error as the spacing shrinks, and the sampling and interval lookup. Each test makes
 * its own spline, and CalcKoefficients has to succeed before GetYValue has a curve to answer from.
 */
#include "chart/UAkimaInterpol.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// An empty result means the fit was accepted. Only EHVKAkima is caught, so another kind of
// exception fails the test.
std::string AkimaError(const std::vector<double>& x, const std::vector<double>& y) {
    THVKAkimaSpline s;
    try {
        s.CalcKoefficients(x, y);
    } catch (const EHVKAkima& e) {
        return e.Message();
    }
    return "";
}

// The largest distance between the spline and f over [a, b], sampled finely.
template <class F>
double MaxError(THVKAkimaSpline& s, double a, double b, const F& f) {
    double worst = 0;
    // Both ends are included: 1001 samples over 1000 equal steps.
    for (int i = 0; i <= 1000; ++i) {
        double x = a + (b - a) * i / 1000;
        worst = std::max(worst, std::fabs(s.GetYValue(x) - f(x)));
    }
    return worst;
}

}  // namespace

TEST(HVKAkima, RefusesWhatItCannotFit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row breaks one rule: too few points, unequal lengths, two equal x values, a step
    // backwards, and a NaN, which has no place in an ascending order.
    struct Case {
        std::vector<double> x, y;
        const char* message;
    } cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 3}, "Less than 5 datapoints -> cannot calculate spline coefficients"},
        {{0, 1, 2, 3, 4}, {0, 1, 2, 3}, "X- and Y-array do not correspond"},
        {{0, 1, 1, 3, 4}, {0, 1, 2, 3, 4}, "X-values not monoton"},
        {{0, 1, 3, 2, 4}, {0, 1, 2, 3, 4}, "X-values not monoton"},
        {{0, 1, nan, 3, 4}, {0, 1, 2, 3, 4}, "X-values not monoton"},
    };
    for (const Case& c : cases) EXPECT_EQ(AkimaError(c.x, c.y), c.message);
}

TEST(HVKAkima, WithoutPointsAnswersZeroAndSetsNothing) {
    THVKAkimaSpline s;
    EXPECT_EQ(s.GetYValue(1.0), 0.0);
    // Start values no fit has produced, so an unwanted write to them would show.
    double mn = 7, mx = 8;
    s.GetMinMax(mn, mx);
    EXPECT_EQ(mn, 7);
    EXPECT_EQ(mx, 8);
    std::vector<double> y;
    s.GetYArray(0, 1, 3, y);
    EXPECT_EQ(y, (std::vector<double>{0, 0, 0}));
    // A refused fit leaves the earlier one in use.
    std::vector<double> x = {0, 1, 2, 3, 4}, v = {0, 2, 4, 6, 8};
    s.CalcKoefficients(x, v);
    std::vector<double> bad = {0, 0, 0, 0, 0};
    EXPECT_THROW(s.CalcKoefficients(bad, v), EHVKAkima);
    EXPECT_DOUBLE_EQ(s.GetYValue(2.5), 5.0);
}

TEST(HVKAkima, LinesAndParabolasAreReproduced) {
    std::vector<double> x = {0, 1, 2, 3, 4, 5}, line = {0, 2, 4, 6, 8, 10};
    THVKAkimaSpline s;
    s.CalcKoefficients(x, line);
    for (double X = 0; X <= 5; X += 0.05) EXPECT_NEAR(s.GetYValue(X), 2 * X, 1e-12);
    // Equally spaced points of a parabola: the weighted slopes are its exact derivatives, so the
    // cubics are the parabola itself, also before the first point.
    std::vector<double> px, py;
    // With x = i / 2 this is y = x * x - 3 * x; for i = 4, x = 2 and y = 4 - 6 = -2.
    for (int i = 0; i <= 9; ++i) {
        px.push_back(0.5 * i);
        py.push_back(0.25 * i * i - 1.5 * i);
    }
    s.CalcKoefficients(px, py);
    for (double X = -0.5; X <= 4.5; X += 0.01) EXPECT_NEAR(s.GetYValue(X), X * X - 3 * X, 1e-12) << X;
    // The two sides differ: before the first point the first cubic continues, but past the end the
    // value is held at 6.75, where the parabola would give 70.
    EXPECT_DOUBLE_EQ(s.GetYValue(10.0), py.back());  // beyond the last point: the last y
}

TEST(HVKAkima, MatchesAnIndependentHermiteEvaluation) {
    // The spacing is uneven on purpose of the check: the slopes must use the real distances. The
    // expected values below take one x from each of the seven intervals.
    std::vector<double> x = {0.0, 1.0, 2.5, 3.0, 4.5, 6.0, 7.0, 9.0};
    std::vector<double> y = {1.0, 3.0, 2.0, 2.5, 6.0, 5.0, 5.5, 0.0};
    // Akima's weighted slopes in the cubic Hermite form, computed apart from this library.
    const double expected[][2] = {{0.5, 2.371794871794872},  {1.7, 2.5439696106362772}, {2.75, 2.185515873015873},
                                  {3.9, 4.822171428571429},  {5.2, 5.714524444444444},  {6.4, 5.195055094339623},
                                  {8.1, 3.4501149764150947}};
    THVKAkimaSpline s;
    s.CalcKoefficients(x, y);
    for (auto& e : expected) EXPECT_NEAR(s.GetYValue(e[0]), e[1], 1e-12) << e[0];
    // and it passes through every point, in any order of calls
    for (int i = int(x.size()) - 1; i >= 0; --i) EXPECT_NEAR(s.GetYValue(x[i]), y[i], 1e-12);
}

TEST(HVKAkima, SmoothFunctionConverges) {
    auto fit = [](int n, THVKAkimaSpline& s) {
        std::vector<double> x, y;
        for (int i = 0; i < n; ++i) {
            // Dividing by n - 1 puts points on both 0 and 2 pi, so 21 and 41 points give 20 and 40
            // intervals, exactly half the spacing.
            x.push_back(2 * M_PI * i / (n - 1));
            y.push_back(std::sin(x.back()));
        }
        s.CalcKoefficients(x, y);
    };
    THVKAkimaSpline coarse, fine;
    fit(21, coarse);
    fit(41, fine);
    auto f = [](double x) { return std::sin(x); };
    const double e1 = MaxError(coarse, 0, 2 * M_PI, f), e2 = MaxError(fine, 0, 2 * M_PI, f);
    EXPECT_LT(e1, 5e-3);
    // Halving the spacing at second order divides the error by about 4; 3.5 leaves some margin.
    EXPECT_GT(e1 / e2, 3.5);  // at least second order in the spacing
}

TEST(HVKAkima, AgreeingNeighboursKeepACorner) {
    // At x = 2 the chord slopes are 0, 0 on the left and 1, 1 on the right, so both Akima weights
    // vanish. The exact corner needs slope 0 for the cubic ending there and 1 for the one starting
    // there; a shared mean of 0.5 would already give -0.0625 at X = 1.5.
    std::vector<double> x = {0, 1, 2, 3, 4, 5, 6}, y = {0, 0, 0, 1, 2, 3, 4};
    THVKAkimaSpline s;
    s.CalcKoefficients(x, y);
    for (double X = 0; X <= 6; X += 0.125) EXPECT_NEAR(s.GetYValue(X), std::max(0.0, X - 2), 1e-12) << X;
}

TEST(HVKAkima, SamplesAndInterval) {
    std::vector<double> x = {0, 2, 4, 6, 8}, y = {1, -3, 2, 7, 5};
    THVKAkimaSpline s;
    s.CalcKoefficients(x, y);
    std::vector<double> v;
    s.GetYArray(0, 10, 5, v);  // x = 0, 2, 4, 6, 8: XEnd is not sampled
    ASSERT_EQ(v.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(v[i], y[i], 1e-12);
    double mn = 0, mx = 0;
    s.GetMinMax(mn, mx);
    // GetMinMax answers the x range, 0 to 8, and not the y range, which is -3 to 7 at the points.
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 8);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A point belongs to the interval it starts, so 2 gives 1. Values before the first point clamp
    // to 0, and from the last point on the answer is 4, the index of that point.
    const std::pair<double, int> intervals[] = {{-5, 0}, {0, 0}, {1.9, 0}, {2, 1}, {7.5, 3}, {8, 4}, {100, 4}};
    for (auto [X, i] : intervals) EXPECT_EQ(s.Interval(X), i) << X;
    // NaN has no proper interval, but the index must still stay within the points; the value
    // itself then comes out as NaN.
    EXPECT_GE(s.Interval(nan), 0);
    EXPECT_LE(s.Interval(nan), 4);
    EXPECT_TRUE(std::isnan(s.GetYValue(nan)));
}
