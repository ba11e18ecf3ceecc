/*
 * Computes minimum, maximum, mean and difference curves of data objects, and minimum, maximum and
 * mean curves of splines laid through marker points. Members of the group share their x layout, so
 * a sample index stands for the same x in each of them. Marker points are gathered with
 * CreateMarkerCurve and AddMarkerToCurve; ProcessMarkerData turns them into the splines that the
 * spline statistics read, so it has to run before these. The result curves are built by MakeCurve
 * and belong to the caller. The bins filled by AddMarkerData are a separate store that the curves
 * do not use.
 */
#include "chart/UHVKDataGroup.h"

#include <algorithm>

#include "platform/core/variant.h"
#include "platform/ui/dialogs.h"

namespace {

const char* const SFailedToAddToGroup = "Failed to add object to group!";

constexpr float CNoSplineValue = -1e12f;           // the maximum and minimum where no spline gives a value
// As a double this differs from CNoSplineValue, but MakeSplineCurve stores Singles, and there both
// become the same number: Singles near 1e12 lie 65536 apart.
constexpr double CNoSplineMean = -999999999999.0;  // the mean there

// The first of values, replaced by every later one that better prefers, held as a Single.
template <class Better>
double PickSplineValue(const std::vector<double>& values, Better better) {
    if (values.empty()) return CNoSplineValue;
    // Each pick is narrowed at once, so the result has Single precision although it is returned as
    // a double. For a maximum, the values 1.5, 3, 2 pick 1.5, then 3, and keep it.
    float picked = static_cast<float>(values[0]);
    for (double v : values)
        if (better(v, picked)) picked = static_cast<float>(v);
    return picked;
}

float ElementAsSingle(const THVKDataObjectMemory& obj, int Index) {
    return static_cast<float>(VarArrayGet(obj.Data(), {Index}).AsDouble());
}

}  // namespace

float THVKDataBin::GetMin() const { return FValues.empty() ? 0.0f : *std::min_element(FValues.begin(), FValues.end()); }

float THVKDataBin::GetMax() const { return FValues.empty() ? 0.0f : *std::max_element(FValues.begin(), FValues.end()); }

float THVKDataBin::GetMean() const {
    if (FValues.empty()) return 0.0f;
    float sum = 0.0f;
    for (float v : FValues) sum += v;
    return sum / static_cast<float>(FValues.size());
}

THVKDataGroup::THVKDataGroup() = default;
THVKDataGroup::~THVKDataGroup() = default;

bool THVKDataGroup::AddDataObj(THVKDataObjectMemory* Obj) {
    if (!Obj) return false;
    try {
        if (CheckIfSameType(Obj)) {
            FMembers.push_back(Obj);
            return true;
        }
        ShowMessage(SFailedToAddToGroup);
    } catch (const std::exception&) {
    }
    return false;
}

bool THVKDataGroup::CheckIfSameType(const THVKDataObject* Obj) const {
    // The first member sets the layout, so an empty group accepts whatever comes. Later objects
    // must match its step, start and end exactly, with no tolerance.
    if (FMembers.empty()) return true;
    const THVKDataObjectMemory& first = *FMembers[0];
    return Obj && Obj->XStep == first.XStep && Obj->XStart == first.XStart && Obj->XEnd == first.XEnd;
}

void THVKDataGroup::RemoveDataObj(int Index) {
    if (Index >= 0 && Index < static_cast<int>(FMembers.size())) FMembers.erase(FMembers.begin() + Index);
}

template <class Fold>
float THVKDataGroup::FoldIndex(int Index, Fold&& fold) {
    float value = 0.0f;
    for (size_t m = 0; m < FMembers.size(); ++m) {
        THVKDataObjectLock lock(*FMembers[m]);
        const float element = ElementAsSingle(*FMembers[m], Index);
        // The first member's element replaces the starting 0, which would otherwise distort the
        // result: elements -3 and -5 have the maximum -3, not 0. An empty group gives 0.
        value = m == 0 ? element : fold(value, element);
    }
    return value;
}

float THVKDataGroup::GetMinValueOfIndex(int Index) {
    return FoldIndex(Index, [](float a, float b) { return b < a ? b : a; });
}

float THVKDataGroup::GetMaxValueOfIndex(int Index) {
    return FoldIndex(Index, [](float a, float b) { return b > a ? b : a; });
}

float THVKDataGroup::GetMeanValueOfIndex(int Index) {
    // Checked before dividing, as 0 / 0 would give NaN. Otherwise elements 2, 4 and 9 sum to 15
    // and give 5.
    if (FMembers.empty()) return 0.0f;
    return FoldIndex(Index, [](float a, float b) { return a + b; }) / static_cast<float>(FMembers.size());
}

template <class ValueOf>
THVKDataObjectMemory* THVKDataGroup::MakeCurve(const THVKDataObject& Template, double XStart, double XStep,
                                               double XEnd, double Scale, double Offset, const std::string& Name,
                                               int Count, ValueOf&& valueOf) {
    // The pointer owns the curve until it is complete, so an exception from valueOf frees it;
    // release then hands it to the caller, who must free it.
    std::unique_ptr<THVKDataObjectMemory> curve(New<THVKDataObjectMemory>(
        XStart, XStep, XEnd, Scale, Offset, Template.YMin, Template.YMax, Template.Unit, Name, false,
        Template.XChannelIndex));
    Variant samples = VarArrayCreate({0, Count - 1}, varSingle);
    {
        TVarArrayLock lock(samples);
        auto* elements = static_cast<float*>(lock.Data());
        // valueOf is called once per index in rising order. MakeSplineCurve counts on this, since
        // its function moves x on at each call.
        for (int i = 0; i < Count; ++i) elements[i] = valueOf(i);
    }
    curve->SetDataOle(samples);
    return curve.release();
}

THVKDataObjectMemory* THVKDataGroup::GetMeanCurve() {
    if (FMembers.empty()) return nullptr;
    const THVKDataObjectMemory& t = *FMembers[0];
    // The first member supplies the x layout, scaling, y range and length of the result. The
    // values are its members' stored samples, so they carry over with that scale and offset
    // unapplied.
    return MakeCurve(t, t.XStart, t.XStep, t.XEnd, t.Scale, t.Offset, "mean value curve", static_cast<int>(t.SampleCount),
                     [&](int i) { return GetMeanValueOfIndex(i); });
}

THVKDataObjectMemory* THVKDataGroup::GetMinCurve() {
    if (FMembers.empty()) return nullptr;
    const THVKDataObjectMemory& t = *FMembers[0];
    return MakeCurve(t, t.XStart, t.XStep, t.XEnd, t.Scale, t.Offset, "min. curve", static_cast<int>(t.SampleCount),
                     [&](int i) { return GetMinValueOfIndex(i); });
}

THVKDataObjectMemory* THVKDataGroup::GetMaxCurve() {
    if (FMembers.empty()) return nullptr;
    const THVKDataObjectMemory& t = *FMembers[0];
    return MakeCurve(t, t.XStart, t.XStep, t.XEnd, t.Scale, t.Offset, "max. curve", static_cast<int>(t.SampleCount),
                     [&](int i) { return GetMaxValueOfIndex(i); });
}

THVKDataObjectMemory* THVKDataGroup::GetDifferenceCurve(THVKDataObjectMemory* A, THVKDataObjectMemory* B) {
    if (!A || !B) return nullptr;
    // Both objects stay locked until the curve is filled, so that the samples subtracted do not
    // change halfway. Layout, scaling and length are taken from A.
    THVKDataObjectLock lockA(*A);
    THVKDataObjectLock lockB(*B);
    return MakeCurve(*A, A->XStart, A->XStep, A->XEnd, A->Scale, A->Offset, "diff. curve",
                     static_cast<int>(A->SampleCount), [&](int i) {
                         return static_cast<float>(VarArrayGet(A->Data(), {i}).AsDouble() -
                                                   VarArrayGet(B->Data(), {i}).AsDouble());
                     });
}

void THVKDataGroup::ClearAll() {
    // Marker curves and their splines stay; ClearMarkerCurves removes those.
    FMembers.clear();
    FStatisticMarkers.clear();
}

int THVKDataGroup::AddMarkerData(float X, float Value) {
    for (size_t i = 0; i < FStatisticMarkers.size(); ++i) {
        // Bins are matched by exact Single equality. Adding 5 and 7 at X = 2 fills one bin with
        // the mean 6, while X = 2.1 opens another.
        if (FStatisticMarkers[i]->X() == X) {
            FStatisticMarkers[i]->AddValue(Value);
            return static_cast<int>(i);
        }
    }
    FStatisticMarkers.emplace_back(New<THVKDataBin>(X));
    FStatisticMarkers.back()->AddValue(Value);
    return GetStatisticMarkerCount();
}

THVKDataBin* THVKDataGroup::GetStatisticMarker(int Index) const {
    // The group keeps ownership of the bin, and ClearAll frees it, so the pointer must not be used
    // after that.
    return Index >= 0 && Index < GetStatisticMarkerCount() ? FStatisticMarkers[Index].get() : nullptr;
}

int THVKDataGroup::CreateMarkerCurve(THVKSplineType SplineType, float XMin, float XMax, float YMin, float YMax) {
    TMarkerCurveData curve;
    curve.XMax = XMax;
    curve.XMin = XMin;
    curve.YMax = YMax;
    curve.YMin = YMin;
    curve.SplineType = SplineType;
    FMarkerCurves.push_back(std::move(curve));
    // The index is the handle that AddMarkerToCurve expects. Numbering starts at 0 again after
    // ClearMarkerCurves.
    return static_cast<int>(FMarkerCurves.size()) - 1;
}

bool THVKDataGroup::AddMarkerToCurve(int Curve, float X, float Y) {
    if (Curve < 0 || Curve >= static_cast<int>(FMarkerCurves.size())) return false;
    FMarkerCurves[Curve].Points.push_back({X, Y});
    // The splines are not rebuilt here; the flag records that points were added since
    // ProcessMarkerData last ran.
    MarkerCurvesChanged = true;
    return true;
}

void THVKDataGroup::ClearMarkerCurves() {
    FMarkerCurves.clear();
    FSplineCurves.clear();
}

void THVKDataGroup::ProcessMarkerData() {
    for (size_t i = 0; i < FMarkerCurves.size(); ++i) {
        const TMarkerCurveData& c = FMarkerCurves[i];
        // A curve without points gets no spline, so positions in the two lists can differ. The
        // name keeps the curve's number: if curve 0 is empty, curve 1 still becomes "spline1".
        if (c.Points.empty()) continue;
        const int n = static_cast<int>(c.Points.size());
        Variant xs = VarArrayCreate({0, n - 1}, varSingle);
        Variant ys = VarArrayCreate({0, n - 1}, varSingle);
        {
            TVarArrayLock lockX(xs), lockY(ys);
            auto* x = static_cast<float*>(lockX.Data());
            auto* y = static_cast<float*>(lockY.Data());
            for (int k = 0; k < n; ++k) {
                x[k] = c.Points[k].x;
                y[k] = c.Points[k].y;
            }
        }
        std::unique_ptr<THVKDataObjectMemorySpline> spline(New<THVKDataObjectMemorySpline>(
            c.XMin, (c.XMax - c.XMin) / HVKSplineSamples, c.XMax, 1.0, 0.0, c.YMin, c.YMax, "",
            "spline" + std::to_string(i), false, -1));
        spline->SplineType = c.SplineType;
        spline->SetDataOle(xs, ys);
        FSplineCurves.push_back(std::move(spline));
    }
    MarkerCurvesChanged = false;
}

std::vector<double> THVKDataGroup::SplineValuesAt(double X) {
    std::vector<double> values;
    for (auto& spline : FSplineCurves) {
        double y = 0.0;
        // Splines that have no y at X are left out, so the statistics cover just those that
        // answered: if two of three give 2 and 4, the mean is 3.
        if (spline->GetYValue(X, y)) values.push_back(y);
    }
    return values;
}

double THVKDataGroup::GetMaxSplineValueOfPosX(float X) {
    return PickSplineValue(SplineValuesAt(X), [](double v, float picked) { return v > picked; });
}

double THVKDataGroup::GetMinSplineValueOfPosX(float X) {
    return PickSplineValue(SplineValuesAt(X), [](double v, float picked) { return v < picked; });
}

double THVKDataGroup::GetMeanSplineValueOfPosX(float X) {
    const std::vector<double> values = SplineValuesAt(X);
    if (values.empty()) return CNoSplineMean;
    double sum = 0.0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

bool THVKDataGroup::GetXMinXmaxOfSplines(float& XMin, float& XMax) const {
    XMin = XMax = 0.0f;
    for (size_t i = 0; i < FSplineCurves.size(); ++i) {
        const float start = static_cast<float>(FSplineCurves[i]->XStart);
        const float end = static_cast<float>(FSplineCurves[i]->XEnd);
        // The first spline replaces the starting zeros: ranges 5 .. 10 and 8 .. 20 give 5 .. 20,
        // not 0 .. 20. Without splines both results stay 0.
        if (i == 0 || start < XMin) XMin = start;
        if (i == 0 || end > XMax) XMax = end;
    }
    return true;
}

template <class Statistic>
THVKDataObjectMemory* THVKDataGroup::MakeSplineCurve(const std::string& Name, Statistic&& statistic) {
    // There is nothing to sample until ProcessMarkerData has built a spline, and the first one is
    // needed below as the template for y range and unit.
    if (FSplineCurves.empty()) return nullptr;
    float xmin = 0.0f, xmax = 0.0f;
    GetXMinXmaxOfSplines(xmin, xmax);
    // HVKSplineSamples samples starting at xmin put the last one a step short of xmax, apart from
    // rounding.
    const float step = (xmax - xmin) / static_cast<float>(HVKSplineSamples);
    float x = xmin;  // grows by step after each sample, in Single arithmetic
    return MakeCurve(*FSplineCurves[0], xmin, step, xmax, 1.0, 0.0, Name, HVKSplineSamples, [&](int) {
        const float value = static_cast<float>(statistic(x));
        x += step;
        return value;
    });
}

THVKDataObjectMemory* THVKDataGroup::GetMaxSplineCurve() {
    return MakeSplineCurve("max. spline curve", [&](float x) { return GetMaxSplineValueOfPosX(x); });
}

THVKDataObjectMemory* THVKDataGroup::GetMinSplineCurve() {
    return MakeSplineCurve("min. spline curve", [&](float x) { return GetMinSplineValueOfPosX(x); });
}

THVKDataObjectMemory* THVKDataGroup::GetMeanSplineCurve() {
    return MakeSplineCurve("mean spline curve", [&](float x) { return GetMeanSplineValueOfPosX(x); });
}
