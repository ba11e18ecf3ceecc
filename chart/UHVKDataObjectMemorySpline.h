#pragma once
// A data object of a smooth curve through a few (x, y) points.
#include <memory>
#include <string>
#include <vector>

#include "chart/UHVKDataObjects.h"

class THVKAkimaSpline;
class THVKBSpline;

enum THVKSplineType { splAkima, splB, splAuto };

// The samples of a spline data object.
constexpr int HVKSplineSamples = 600;

// A smooth curve of 600 samples through a few (x, y) points: an Akima spline (five points or more) or
// a B-spline, fitted and sampled.
class THVKDataObjectMemorySpline : public THVKDataObject {
    QV_CLASS(THVKDataObjectMemorySpline, THVKDataObject)
public:
    THVKDataObjectMemorySpline(double XStart, double XStep, double XEnd, double Scale, double Offset, double YMin,
                               double YMax, const std::string& Unit, const std::string& Name, bool IsXChannel,
                               int XChannelIndex);
    ~THVKDataObjectMemorySpline() override;

    // Which spline is fitted; set it before SetDataOle. splAuto: Akima from five points on.
    THVKSplineType SplineType = splAuto;

    // Fits and samples the curve through the points (X[i], Y[i]), both taken through Scale and Offset;
    // the curve of a single point is that point, 600 times. A fit that fails raises and leaves the
    // previous curve as it was.
    void SetDataOle(const Variant& X, const Variant& Y);
    // The physical values of a variant array of SmallInt, Integer, Single or Double elements (empty for
    // other elements); Values is left alone when Value is no array.
    void ConvertOle(const Variant& Value, std::vector<double>& Values) const;
    // The curve at X; False with Y = 0 outside the points' x range.
    bool GetYValue(double X, double& Y);
    void NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto, const void*& dataptr,
                  uint32_t& gotindexfrom, uint32_t& gotindexto, int& mydatatype, bool& havemoredata) override;

private:
    bool AkimaInUse(int PointCount) const;

    std::unique_ptr<THVKBSpline> FBSpline;
    std::unique_ptr<THVKAkimaSpline> FAkima;
    std::vector<double> FSamples;
    int FPointCount = 0;
    bool FAkimaFitted = false;  // the Akima spline holds points
};
