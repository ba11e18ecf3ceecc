/*
 * Feeds x and y arrays to a TBSpline and samples the curve. CalcKoefficients loads the points and
 * resets mode and fragment count, so both have to be set after it; GetYArray then samples the
 * curve and stores the x range that GetYValues needs to turn an x into a parameter.
 */
#include "chart/UBSplineInterpol.h"

#include <algorithm>

#include "chart/UBSplines.h"

THVKBSpline::THVKBSpline() : FSpline(std::make_unique<TBSpline>()) {
    FSpline->FSetInterpolated(true);
    FSpline->ShowPoints = false;
    FSpline->Color = clBlack;
    FSpline->FSetFragments(600);
}

// Defined here, where TBSpline is a complete type; unique_ptr needs that to delete it.
THVKBSpline::~THVKBSpline() = default;

void THVKBSpline::CalcKoefficients(std::span<const double> X, std::span<const double> Y) {
    FSpline->Clear();
    if (X.size() != Y.size()) return;
    for (size_t i = 0; i < X.size(); ++i) FSpline->AddPoint(TVertex{static_cast<float>(X[i]), static_cast<float>(Y[i])});
}

void THVKBSpline::GetYArray(int Count, THVKDynArrayDouble& Y) {
    Y.assign(std::max(Count, 0), 0.0);
    try {
        for (int i = 0; i < Count; ++i) {
            TVertex p;
            FSpline->Value(p, static_cast<float>(i) / static_cast<float>(Count));
            Y[i] = p.y;
        }
    } catch (const std::exception&) {
        throw EHVKBSpline("cannot calculate B-spline data");
    }
    double mn, mx;
    GetMinMax(mn, mx);
    FXMin = static_cast<float>(mn);
    FXMax = static_cast<float>(mx);
}

void THVKBSpline::GetYValues(THVKDynArrayDouble& Y, double X) {
    Y.clear();
    if (FXMin == FXMax) return;
    TVertex p;
    // For a range of 2 to 6, X = 3 gives the parameter 0.25. The curve's own x there can differ
    // from 3 unless the points rise in even x steps.
    FSpline->Value(p, (X - FXMin) / (double(FXMax) - FXMin));
    Y.push_back(p.y);
}

void THVKBSpline::GetMinMax(double& Min, double& Max) const {
    Min = Max = 0.0;
    const int n = FSpline->FGetNumberOfPoints();
    for (int i = 1; i <= n; ++i) {
        const double x = FSpline->FGetPoint(i).x;
        // The points may come in any order of x, so all are compared; the first one seeds both
        // limits.
        if (i == 1 || x < Min) Min = x;
        if (i == 1 || x > Max) Max = x;
    }
}

int THVKBSpline::GetFragments() const { return FSpline->Fragments(); }
void THVKBSpline::SetFragments(int Value) { FSpline->FSetFragments(Value); }
int THVKBSpline::GetNrOfPoints() const { return FSpline->FGetNumberOfPoints(); }
int THVKBSpline::GetNrOfVertices() { return FSpline->FGetNumberOfVertices(); }
bool THVKBSpline::GetInterpolated() const { return FSpline->Interpolated(); }
void THVKBSpline::SetInterpolated(bool Value) { FSpline->FSetInterpolated(Value); }
