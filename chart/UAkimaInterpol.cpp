/*
 * Turns data points into one cubic per interval and evaluates them. CalcKoefficients has to run
 * first; it checks its input before it touches any member, and GetYValue and GetYArray then read
 * the stored coefficients. GetYValue remembers its last interval in FLastInterval, so evaluating
 * the curve writes to the object.
 */
#include "chart/UAkimaInterpol.h"

#include <cmath>

THVKAkimaSpline::THVKAkimaSpline() {
    volatile double e = 1.0;  // volatile: each sum is rounded to double, as the threshold means
    while (1.0 + e > 1.0) e = e / 2.0;
    FZero = 2.0 * e;
}

void THVKAkimaSpline::CalcKoefficients(std::span<const double> X, std::span<const double> Y) {
    if (X.size() < 5) throw EHVKAkima("Less than 5 datapoints -> cannot calculate spline coefficients");
    if (X.size() != Y.size()) throw EHVKAkima("X- and Y-array do not correspond");
    const size_t n = X.size();
    // m[j + 2] is the secant of interval j; two slopes are extrapolated at each end.
    std::vector<double> m(n + 3);
    for (size_t j = 0; j + 1 < n; ++j) {
        const double h = X[j + 1] - X[j];
        if (!(h > 0.0)) throw EHVKAkima("X-values not monoton");
        m[j + 2] = (Y[j + 1] - Y[j]) / h;
    }
    // The end slopes continue the secants in a straight line, so the end points too have two on
    // each side: first secants 4 and 3 give m[1] = 5 and m[0] = 6.
    m[0] = 3.0 * m[2] - 2.0 * m[3];
    m[1] = 2.0 * m[2] - m[3];
    m[n + 1] = 2.0 * m[n] - m[n - 1];
    m[n + 2] = 3.0 * m[n] - 2.0 * m[n - 1];

    std::vector<double> left(n), right(n);
    for (size_t k = 0; k < n; ++k) {
        // The side whose secants change less weighs more. Secants 0, 1, 3, 4 change by 1 on both
        // sides, so f / g is 1/2 and the slope is 2.
        const double f = std::fabs(m[k + 1] - m[k]);
        const double g = std::fabs(m[k + 3] - m[k + 2]) + f;
        if (g > FZero) {
            left[k] = right[k] = m[k + 1] + (m[k + 2] - m[k + 1]) * f / g;
        } else {
            left[k] = m[k + 1];
            right[k] = m[k + 2];
        }
    }
    // The last point starts no interval, so its zeros stay and GetYValue returns the last y from
    // there on.
    FB.assign(n, 0.0);
    FC.assign(n, 0.0);
    FD.assign(n, 0.0);
    for (size_t k = 0; k + 1 < n; ++k) {
        const double h = X[k + 1] - X[k];
        FB[k] = right[k];
        FC[k] = (3.0 * m[k + 2] - 2.0 * FB[k] - left[k + 1]) / h;
        FD[k] = (FB[k] + left[k + 1] - 2.0 * m[k + 2]) / (h * h);
    }
    FA.assign(Y.begin(), Y.end());
    FX.assign(X.begin(), X.end());
    FLastInterval = 0;
}

double THVKAkimaSpline::GetYValue(double X) {
    const int n = static_cast<int>(FX.size());
    if (n == 0) return 0.0;
    int i = FLastInterval;
    if (!(i < n - 1 && FX[i] <= X && X < FX[i + 1])) i = FLastInterval = Interval(X);
    const double t = X - FX[i];
    return ((FD[i] * t + FC[i]) * t + FB[i]) * t + FA[i];
}

void THVKAkimaSpline::GetYArray(double XStart, double XEnd, int Count, THVKDynArrayDouble& Y) {
    Y.assign(Count > 0 ? Count : 0, 0.0);
    for (int i = 0; i < Count; ++i) Y[i] = GetYValue(XStart + i * (XEnd - XStart) / Count);
}

void THVKAkimaSpline::GetMinMax(double& Min, double& Max) const {
    if (FX.empty()) return;
    Min = FX.front();
    Max = FX.back();
}

int THVKAkimaSpline::Interval(double X) const {
    const int n = static_cast<int>(FX.size());
    int low = 0, high = n, middle = n / 2;
    // Ends when low and high are neighbours; low then is at most n - 1, a valid index unless there
    // are no points.
    while (middle != low) {
        if (X < FX[middle])
            high = middle;
        else
            low = middle;
        middle = (low + high) / 2;
    }
    return low;
}
