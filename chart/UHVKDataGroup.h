#pragma once
// Statistics over curves of one x layout: point by point, of markers sorted into bins by x, and of
// marker curves turned into splines.
#include <memory>
#include <string>
#include <vector>

#include "chart/UHVKDataObjectMemorySpline.h"
#include "chart/UHVKDataObjects.h"

struct TMarkerPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The points of one marker curve and the range they are given in.
struct TMarkerCurveData {
    std::vector<TMarkerPoint> Points;
    float XMax = 0.0f;
    float XMin = 0.0f;
    float YMax = 0.0f;
    float YMin = 0.0f;
    THVKSplineType SplineType = splAuto;
};

// Values gathered at one x position.
class THVKDataBin : public TObject {
    QV_CLASS(THVKDataBin, TObject)
public:
    explicit THVKDataBin(float X) : FX(X) {}

    void AddValue(float Value) { FValues.push_back(Value); }
    // Over the values; 0 when there are none.
    float GetMin() const;
    float GetMax() const;
    float GetMean() const;
    float X() const { return FX; }

private:
    std::vector<float> FValues;
    float FX;
};

// Curves of equal x layout and the statistics curves derived from them; statistic markers sorted into
// bins by x; marker curves turned into splines and their statistics. Every curve it returns is the
// caller's.
class THVKDataGroup : public TObject {
    QV_CLASS(THVKDataGroup, TObject)
public:
    THVKDataGroup();
    ~THVKDataGroup() override;

    bool MarkerCurvesChanged = false;  // set by AddMarkerToCurve, cleared by ProcessMarkerData

    // The group does not own its members: they must outlive it or be removed first.
    bool AddDataObj(THVKDataObjectMemory* Obj);
    bool CheckIfSameType(const THVKDataObject* Obj) const;
    void RemoveDataObj(int Index);
    float GetMinValueOfIndex(int Index);
    float GetMaxValueOfIndex(int Index);
    float GetMeanValueOfIndex(int Index);
    THVKDataObjectMemory* GetMeanCurve();
    THVKDataObjectMemory* GetMinCurve();
    THVKDataObjectMemory* GetMaxCurve();
    THVKDataObjectMemory* GetDifferenceCurve(THVKDataObjectMemory* A, THVKDataObjectMemory* B);
    void ClearAll();

    int AddMarkerData(float X, float Value);
    int GetStatisticMarkerCount() const { return static_cast<int>(FStatisticMarkers.size()); }
    THVKDataBin* GetStatisticMarker(int Index) const;

    int CreateMarkerCurve(THVKSplineType SplineType, float XMin, float XMax, float YMin, float YMax);
    bool AddMarkerToCurve(int Curve, float X, float Y);
    void ClearMarkerCurves();
    void ProcessMarkerData();
    double GetMaxSplineValueOfPosX(float X);
    double GetMinSplineValueOfPosX(float X);
    double GetMeanSplineValueOfPosX(float X);
    bool GetXMinXmaxOfSplines(float& XMin, float& XMax) const;
    THVKDataObjectMemory* GetMaxSplineCurve();
    THVKDataObjectMemory* GetMinSplineCurve();
    THVKDataObjectMemory* GetMeanSplineCurve();

private:
    // Element Index of every member's samples, folded by Fold from the first member's on.
    template <class Fold>
    float FoldIndex(int Index, Fold&& fold);
    // A curve of Count Singles, element i = valueOf(i) asked in order, with these x values, scaling and
    // name and the y range, unit and x channel of Template.
    template <class ValueOf>
    THVKDataObjectMemory* MakeCurve(const THVKDataObject& Template, double XStart, double XStep, double XEnd,
                                    double Scale, double Offset, const std::string& Name, int Count,
                                    ValueOf&& valueOf);
    // The values of the spline curves that give one at X, in order.
    std::vector<double> SplineValuesAt(double X);
    // A curve of 600 Singles over the splines' x range: element k = Statistic(x).
    template <class Statistic>
    THVKDataObjectMemory* MakeSplineCurve(const std::string& Name, Statistic&& statistic);

    std::vector<TMarkerCurveData> FMarkerCurves;
    std::vector<std::unique_ptr<THVKDataObjectMemorySpline>> FSplineCurves;
    std::vector<std::unique_ptr<THVKDataBin>> FStatisticMarkers;
    std::vector<THVKDataObjectMemory*> FMembers;
};
