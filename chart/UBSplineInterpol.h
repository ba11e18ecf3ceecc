#pragma once
// THVKBSpline: a B-spline through data given as x and y arrays, sampled over its parameter.
#include <memory>
#include <span>

#include "chart/UAkimaInterpol.h"
#include "platform/stream/typinfo.h"

class TBSpline;

QV_EXCEPTION(EHVKBSpline, Exception)

class THVKBSpline : public TObject {
    QV_CLASS(THVKBSpline, TObject)
public:
    THVKBSpline();
    ~THVKBSpline() override;

    // Empties the spline (which also leaves it approximating, with 100 fragments) and, when both
    // arrays have the same length, takes the points (X[i], Y[i]).
    void CalcKoefficients(std::span<const double> X, std::span<const double> Y);
    // Count values: the y of the curve at the parameters i / Count, i = 0 .. Count - 1. Keeps the
    // points' x range for GetYValues.
    void GetYArray(int Count, THVKDynArrayDouble& Y);
    // One value, the y at the parameter X takes in the x range of the last GetYArray; none while
    // that range is empty.
    void GetYValues(THVKDynArrayDouble& Y, double X);
    // The smallest and largest x of the points; both 0 when there are none.
    void GetMinMax(double& Min, double& Max) const;

    int GetFragments() const;
    void SetFragments(int Value);
    int GetNrOfPoints() const;
    int GetNrOfVertices();
    bool GetInterpolated() const;
    void SetInterpolated(bool Value);

private:
    float FXMin = 0.0f;
    float FXMax = 0.0f;
    std::unique_ptr<TBSpline> FSpline;
};

PUBLISHED(THVKBSpline, TObject,
          PROPERTY("Fragments", &THVKBSpline::GetFragments, &THVKBSpline::SetFragments),
          PROPERTY("NrOfPoints", &THVKBSpline::GetNrOfPoints, nullptr),
          PROPERTY("NrOfVertices", &THVKBSpline::GetNrOfVertices, nullptr),
          PROPERTY("Interpolated", &THVKBSpline::GetInterpolated, &THVKBSpline::SetInterpolated));
