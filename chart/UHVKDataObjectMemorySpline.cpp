/*
 * Turns a few (x, y) points into a curve of 600 stored samples. SetDataOle converts both arrays to
 * physical doubles, fits an Akima or a B-spline and keeps the fit with its samples. NeedData then
 * hands the samples out by index, while GetYValue answers at an x: from the Akima fit itself, or
 * from the stored samples for a B-spline. SplineType must stay as it was at the fit, because
 * GetYValue chooses by it again.
 */
#include "chart/UHVKDataObjectMemorySpline.h"

#include "chart/UAkimaInterpol.h"
#include "chart/UBSplineInterpol.h"
#include "platform/core/sysutils.h"
#include "platform/core/variant.h"

THVKDataObjectMemorySpline::THVKDataObjectMemorySpline(double XStart, double XStep, double XEnd, double Scale,
                                                       double Offset, double YMin, double YMax,
                                                       const std::string& Unit, const std::string& Name,
                                                       bool IsXChannel, int XChannelIndex)
    : FBSpline(New<THVKBSpline>()), FAkima(New<THVKAkimaSpline>()) {
    Init(XStart, XStep, XEnd, Scale, Offset, YMin, YMax, Unit, Name, IsXChannel, XChannelIndex);
}

// Defaulted here because the header only forward-declares the spline classes, and unique_ptr needs
// their full types to delete them.
THVKDataObjectMemorySpline::~THVKDataObjectMemorySpline() = default;

bool THVKDataObjectMemorySpline::AkimaInUse(int PointCount) const {
    return SplineType == splAkima || (SplineType == splAuto && PointCount >= 5);
}

void THVKDataObjectMemorySpline::ConvertOle(const Variant& Value, std::vector<double>& Values) const {
    if (!VarIsArray(Value)) return;
    TVarArrayLock lock(Value);
    const int type = VarType(Value) & varTypeMask;
    Values.clear();
    if (!IsConvertibleType(type)) return;
    const size_t count = VarArrayElementCount(Value);
    const auto* elements = static_cast<const unsigned char*>(lock.Data());
    Values.reserve(count);
    // ConvertToDouble gives Offset + Scale * raw: raw 4 with Scale 0.5 and Offset 1 becomes 3.
    for (size_t i = 0; i < count; ++i)
        Values.push_back(ConvertToDouble(elements + i * HVKElementSize(type), static_cast<uint16_t>(type)));
}

void THVKDataObjectMemorySpline::SetDataOle(const Variant& X, const Variant& Y) {
    THVKDataObjectLock lock(*this);
    InvalidateCache();
    if (VarIsArray(X) && VarIsArray(Y)) {
        const int points = static_cast<int>(VarArrayElementCount(X));
        std::vector<double> x, y, samples;
        ConvertOle(Y, y);
        ConvertOle(X, x);
        // The fit goes into a fresh spline, so one that raises leaves the current curve as it was.
        double xmin = 0.0, xmax = 0.0;
        if (AkimaInUse(points)) {
            std::unique_ptr<THVKAkimaSpline> akima(New<THVKAkimaSpline>());
            akima->CalcKoefficients(x, y);
            akima->GetMinMax(xmin, xmax);
            akima->GetYArray(xmin, xmax, HVKSplineSamples, samples);
            FAkima = std::move(akima);
            FAkimaFitted = true;
        } else {
            std::unique_ptr<THVKBSpline> bspline(New<THVKBSpline>());
            bspline->CalcKoefficients(x, y);
            bspline->GetMinMax(xmin, xmax);
            bspline->GetYArray(HVKSplineSamples, samples);
            // A B-spline needs two points for a curve; the curve of a single point stays on it.
            if (bspline->GetNrOfPoints() == 1) std::fill(samples.begin(), samples.end(), y.front());
            FBSpline = std::move(bspline);
        }
        FSamples = std::move(samples);
        // Kept so that GetYValue repeats this fit's splAuto choice: four points take the B-spline,
        // five the Akima.
        FPointCount = points;
        DataType = hvkDouble;
        XStart = xmin;
        XStep = (xmax - xmin) / HVKSplineSamples;
        XEnd = xmax;
        SampleCount = static_cast<uint32_t>(FSamples.size());
    }
    // Fires even when X or Y is no array and the curve stayed as it was; the lock is still held
    // during the call.
    FireChange();
}

bool THVKDataObjectMemorySpline::GetYValue(double X, double& Y) {
    THVKDataObjectLock lock(*this);
    Y = 0.0;
    double xmin = 0.0, xmax = 0.0;
    if (AkimaInUse(FPointCount)) {
        if (!FAkimaFitted) return false;
        FAkima->GetMinMax(xmin, xmax);
        // Both ends belong to the curve. Written as a negated range test so that a NaN X is
        // refused too.
        if (!(xmin <= X && X <= xmax)) return false;
        Y = FAkima->GetYValue(X);
        return true;
    }
    FBSpline->GetMinMax(xmin, xmax);
    if (FSamples.empty() || !(xmin <= X && X <= xmax)) return false;
    // Points that all share one x answer the first sample there.
    const int k =
        xmax > xmin ? TruncClamp((X - xmin) / ((xmax - xmin) / HVKSplineSamples), 0, HVKSplineSamples - 1, 0) : 0;
    // Takes the stored sample without interpolating: over x 0 to 6 the step is 0.01, so 3.005
    // reads sample 300, and 6 itself computes 600 and is limited to 599.
    Y = FSamples[static_cast<size_t>(std::min<int>(k, static_cast<int>(FSamples.size()) - 1))];
    return true;
}

void THVKDataObjectMemorySpline::NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto,
                                          const void*& dataptr, uint32_t& gotindexfrom, uint32_t& gotindexto,
                                          int& mydatatype, bool& havemoredata) {
    havemoredata = false;
    // Must come before the clipping, since ClipToSamples takes count - 1, which would wrap for a
    // count of 0.
    if (FSamples.empty()) {
        dataptr = nullptr;
        gotindexfrom = gotindexto = 0;
        return;
    }
    ClipToSamples(static_cast<uint32_t>(FSamples.size()), needindexfrom, needindexto, gotindexfrom, gotindexto);
    // Points into FSamples itself, so it holds only until the next successful SetDataOle replaces
    // them.
    dataptr = FSamples.data() + gotindexfrom;
    mydatatype = hvkDouble;
}
