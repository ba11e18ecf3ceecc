#pragma once
// THVKAkimaSpline: Akima's piecewise cubic through points of increasing x. Each point's slope is a
// weighted mean of the neighbouring secants, so the curve follows the data without the overshoot of
// a global cubic spline; where the neighbouring secants agree on both sides the point keeps a corner.
#include <span>
#include <vector>

#include "platform/core/exception.h"

using THVKDynArrayDouble = std::vector<double>;

QV_EXCEPTION(EHVKAkima, Exception)

class THVKAkimaSpline : public TObject {
    QV_CLASS(THVKAkimaSpline, TObject)
public:
    THVKAkimaSpline();

    // Computes the coefficients through the points (X[i], Y[i]) and keeps the points. At least five
    // points whose x values increase strictly; EHVKAkima otherwise, leaving the spline as it was.
    void CalcKoefficients(std::span<const double> X, std::span<const double> Y);
    // The spline at X; beyond the last point the last y, before the first the first cubic continued.
    // 0 while there are no points.
    double GetYValue(double X);
    // Count values at XStart + i x (XEnd - XStart) / Count, i = 0 .. Count - 1.
    void GetYArray(double XStart, double XEnd, int Count, THVKDynArrayDouble& Y);
    // The first and the last x; nothing is set while there are no points.
    void GetMinMax(double& Min, double& Max) const;
    // The last point whose x is at or below X, or 0.
    int Interval(double X) const;

private:
    double FZero;  // the machine epsilon: slope differences below it count as none
    THVKDynArrayDouble FA, FB, FC, FD;  // y, then the cubic's coefficients per interval
    THVKDynArrayDouble FX;
    int FLastInterval = 0;
};
