// The chart control THVKGrafyxUI, one class in these sections (each starts at a marker line of its name):
//   THVKGrafyxUI                     construction, the appearance properties, the data change links
//   Bands                            creating, destroying and moving bands, their heights on the control
//   Surfaces                         curves: creating, destroying, their data objects, y-axes and bands
//   Y-axes                           creating, copying, destroying and joining y-axes
//   Data objects                     adding, destroying, reading an RVX file, clearing
//   Legend and notifications         the legend, the y-axis label flags, change events and redraws
//   Layout pass and default layouts  placing bands and axes, the automatic axes, the default binding
//   Painting and printing            background, frames, bands left out, cursors, axis assignments
//   Interaction and scaling          zoom, pan, autoscale, cursors bound to curves
#include "chart/UHVKGrafyxInterface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <unordered_set>

#include "chart/UHVKCursorObject.h"
#include "chart/UHVKDataObjects.h"
#include "chart/UHVKDrawSurface.h"
#include "chart/UHVKGrafyxEventOverlay.h"
#include "chart/UHVKGrafyxUtils.h"
#include "chart/XqXAxis.h"
#include "chart/XqYAxis.h"
#include "platform/core/sysutils.h"
#include "platform/core/threads.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/stream/typinfo.h"

// ---------------------------------------------------------------------------------------------
// THVKGrafyxUI

namespace {
// The chart's change event as bound to a data object: it reaches the chart while the chart lives,
// and tells which chart it belongs to.
struct TChartDataLink {
    // Weak, because a data object can outlive the chart. The cell it watches holds the chart's
    // address and belongs to the chart's FSelf.
    std::weak_ptr<THVKGrafyxUI*> Chart;
    void operator()(TObject* Sender) const {
        // Two tests for two moments: the lock fails once the chart and its cell are gone, and the
        // inner pointer is null from the first statement of the chart's destructor on, so an
        // object that reports during teardown calls nothing.
        if (auto chart = Chart.lock(); chart && *chart) (*chart)->DataHasChanged(Sender);
    }
};

// Holds a critical section for a scope.
class TSectionLock {
public:
    // Leaving in the destructor covers early returns and exceptions. The chart's FLock is entered
    // twice by one thread, as Paint holds it while it calls a SettingCreateDefault routine that
    // locks again, so the section must allow re-entry.
    explicit TSectionLock(TCriticalSection& Section) : FSection(Section) { FSection.Enter(); }
    ~TSectionLock() { FSection.Leave(); }
    // A copy would leave the section a second time for one Enter.
    TSectionLock(const TSectionLock&) = delete;
    TSectionLock& operator=(const TSectionLock&) = delete;

private:
    // A reference, so the section has to outlive the scope object.
    TCriticalSection& FSection;
};

// Holds a canvas's lock for a scope.
class TCanvasLock {
public:
    // The canvas is used without a null test, here and in the destructor, so it has to exist for
    // the whole scope.
    explicit TCanvasLock(TCanvas* Canvas) : FCanvas(Canvas) { FCanvas->Lock(); }
    ~TCanvasLock() { FCanvas->Unlock(); }
    TCanvasLock(const TCanvasLock&) = delete;
    TCanvasLock& operator=(const TCanvasLock&) = delete;

private:
    TCanvas* FCanvas;
};

// Saves a canvas's clip for a scope.
class TSavedDC {
public:
    // The level that SaveDC answers is kept, so that the destructor returns to this very state and
    // scopes can nest.
    explicit TSavedDC(TCanvas* Canvas) : FCanvas(Canvas), FLevel(Canvas->SaveDC()) {}
    ~TSavedDC() { FCanvas->RestoreDC(FLevel); }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

private:
    TCanvas* FCanvas;
    int FLevel;
};

// Bound for computed pixel positions. Sums and differences of a few such values stay far inside
// the range of int, even where a huge gap factor or weight went into them.
constexpr int CPixelLimit = 3000000;

// Limits before the conversion to int, so an oversized double cannot overflow: 5000000.0 becomes
// 3000000.
int RoundPixels(double Value) { return RoundClamp(Value, -CPixelLimit, CPixelLimit, 0); }

// How far above its axis a band's curve numbers are written: one and a half text heights of the
// axis's font, which it leaves on the canvas.
int CurveNumberRise(TCanvas* Canvas, const THVKYAxis& Axis) {
    // The font has to be set before measuring, since the rise depends on the axis's own font. With
    // a text height of 14 the answer is 21. Callers that need their former font save it
    // themselves.
    Canvas->Font()->Assign(Axis.Font());
    return RoundPixels(1.5 * Canvas->TextHeight("0789,"));
}

// Puts the corners in order for a rectangle dragged to the left or upwards: Left 50, Right 20
// becomes Left 20, Right 50.
TRect Ordered(const TRect& R) {
    return TRect{std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
                 std::max(R.Top, R.Bottom)};
}

// The brush stays solid and in this color afterwards, so code that writes text over a picture sets
// bsClear again first.
void FillSolid(TCanvas* Canvas, const TRect& R, TColor Color) {
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color);
    Canvas->FillRect(R);
}

// The x part of a grid scale follows the x-axis's scale; a date-time axis leaves it.
THVKGridScale GridScaleForXAxis(THVKGridScale Current, THVKAxisScale X) {
    // The two tables are paired by index: entries at the same place share their y part and differ
    // in x. With a log x-axis hvkgsLinLog becomes hvkgsLogLog, and a linear one turns it back.
    static constexpr THVKGridScale lin[] = {hvkgsLinLin, hvkgsLinLog, hvkgsLindB};
    static constexpr THVKGridScale log[] = {hvkgsLogLin, hvkgsLogLog, hvkgsLogdB};
    for (int i = 0; i < 3; ++i) {
        if (X == axsLog && Current == lin[i]) return log[i];
        if (X == axsLin && Current == log[i]) return lin[i];
    }
    // Reached when the scale already fits the axis, or when the axis is neither linear nor
    // logarithmic.
    return Current;
}

// The curve numbers L + 1 of one axis as runs: "1-3,5".
std::string CurveNumberRuns(const std::vector<int>& Labels) {
    // Walks the list once. A following label less than two above the last one continues the run,
    // so a duplicate is absorbed: 0, 1, 2, 4 gives "1-3,5" and 2, 2 gives "3". An empty list gives
    // an empty text, which the caller takes as nothing to draw.
    std::string text;
    size_t i = 0;
    while (i < Labels.size()) {
        const int first = Labels[i];
        int last = first;
        while (i + 1 < Labels.size() && Labels[i + 1] < last + 2) last = Labels[++i];
        ++i;
        if (!text.empty()) text += ",";
        // Labels count from zero, the written numbers from one.
        text += IntToStr(first + 1);
        if (last != first) text += '-' + IntToStr(last + 1);
    }
    return text;
}

// Gap, decimals and engineering decade of an axis over Min .. Max with the given Span; a date-time
// span in days is configured in seconds.
struct TAxisConfig {
    // Stays false for a span that is zero, negative or not finite; ApplyAxisConfig then leaves the
    // axis as it is.
    bool Valid = false;
    double Gap = 0.0;
    int Decimals = 0;
    // Separate from Valid: gap and decimals can be known while a limit is not finite, and then no
    // decade is set.
    bool HasDecade = false;
    int Decade = 0;
};

// Splits the span into a leading digit m and a power of ten p, lets HVKDivideDecade choose the
// divisions for m, and takes one division as the gap. A span of 400 has e = 2, p = 100 and m = 4;
// with four divisions the gap would be 100.
TAxisConfig AxisConfig(double Min, double Max, double Span, bool DateTime) {
    TAxisConfig c;
    // Date-time values count days, so half a day is worked out as 43200 seconds and the gap falls
    // on round seconds.
    if (DateTime) Span *= 86400.0;
    // Written as a negation so that NaN is refused too, since it fails each comparison.
    if (!(Span > 0.0) || !std::isfinite(Span)) return c;
    const int e = Floor(SaverLog10(Span));
    const double p = std::pow(10.0, e);
    int m = static_cast<int>(Round(Span / p));
    int divisions = 0, shift = 0;
    HVKDivideDecade(m, divisions, shift);
    c.Gap = m * p / divisions;
    if (DateTime) {
        // From ten seconds on, the gap is a whole number of seconds and at least one. Shorter
        // spans keep a fractional gap.
        if (e >= 1) c.Gap = std::max<double>(1.0, static_cast<double>(Round(c.Gap)));
        // Back to days, the unit of the axis.
        c.Gap /= 86400.0;
    }
    // For spans below ten, the decimals grow as the span shrinks: 0.05 has e = -2, so two are
    // added to the shift. A span of about 20 gets one decimal, larger ones none.
    c.Decimals = e <= 0 ? shift - e : (e == 1 && m == 2 ? 1 : 0);
    c.Valid = true;
    const double largest = std::max(std::fabs(Min), std::fabs(Max));
    if (!std::isfinite(largest)) return c;
    const int t = Floor(SaverLog10(largest));
    // Rounds the exponent down to a multiple of three. Integer division cuts towards zero, so
    // negative exponents are lowered by two first: 4 gives 3, -1 gives -3 and -4 gives -6.
    c.Decade = t < 0 ? 3 * ((t - 2) / 3) : 3 * (t / 3);
    c.HasDecade = true;
    return c;
}

// Labels in engineering units show a negative decade's digits, and three more from a decade of 3 on.
template <class Axis>
void ApplyAxisConfig(Axis& A, const TAxisConfig& c, bool UseEngineeringUnits) {
    // Without a valid configuration the axis keeps its gap, decimals and decade, so a degenerate
    // range does not wipe out the former labels.
    if (!c.Valid) return;
    A.SetGap(c.Gap);
    A.SetDecimals(c.Decimals);
    if (!c.HasDecade) return;
    // Stored whether or not engineering units are on, so the decade is ready when they are
    // switched on.
    A.EngUnitDecade = c.Decade;
    if (!UseEngineeringUnits) return;
    if (c.Decade < 0) {
        // Replaces the decimals set above. The decade is negative, so this lowers them: limits 0
        // and 0.004 give decade -3, and three decimals fewer than the plain label has.
        A.SetDecimals(c.Decimals + c.Decade);
    } else if (c.Decade >= 3) {
        // A range of 0 to 4000 has no decimals of its own and decade 3, so its labels get three.
        A.SetDecimals(c.Decimals + 3);
    }
}
}  // namespace

// FSelf is filled before the body runs, because the links handed to data objects are made from it.
THVKGrafyxUI::THVKGrafyxUI(TComponent* AOwner)
    : TCustomPanel(AOwner), FSelf(std::make_shared<THVKGrafyxUI*>(this)) {
    SetBounds(Left(), Top(), 280, 220);
    // Tells the platform that the control covers its whole area itself, so nothing needs to be
    // painted behind it.
    ControlStyle.Include(csOpaque);
    FBitmap = std::make_unique<TBitmap>();
    FXAxis.reset(New<THVKXAxis>());
    FXAxis->SetMin(0);
    FXAxis->SetMax(10);
    FXAxis->SetGap(5);
    // Bound after the first range and gap are set, so that this setup does not run XAxisHasChanged
    // on a chart that is half built.
    FXAxis->OnChanged = [this](TObject* Sender) { XAxisHasChanged(Sender); };
    FLegend.reset(New<THVKLegend>());
    SetColor(clBtnFace);
    FLock.reset(New<TCriticalSection>());
    for (int i = 0; i < 2; ++i) FCursors[static_cast<size_t>(i)].reset(New<THVKCursorObject>(this));
    // The same cursor that GetCursorObjects calls number 1.
    FCursors[0]->Active = true;
    FEvents.reset(New<THVKGrafyxEvents>());
}

// The order matters. The shared cell is cleared first, so no data object can call back into a
// chart being taken down. ClearAll enters FLock and compares links with FSelf, so it has to run
// while both members still exist.
THVKGrafyxUI::~THVKGrafyxUI() {
    *FSelf = nullptr;
    for (auto& c : FCursors) c.reset();
    ClearAll();
    FLegend.reset();
    FBitmap.reset();
    FXAxis.reset();
    FRVXFile.reset();
    FEvents.reset();
}

template <class T>
void THVKGrafyxUI::StoreAndRedraw(T& Field, const T& Value) {
    // Stores and repaints without comparing, so setting the same value again also gives a full
    // redraw.
    Field = Value;
    CompleteRedraw();
}

// The chart takes the axis over and frees the former one. Null and the axis already in use are
// skipped: resetting to the latter would delete the object that is to be kept.
void THVKGrafyxUI::SetXAxis(THVKXAxis* Value) {
    if (Value && Value != FXAxis.get()) {
        FXAxis.reset(Value);
        // The handler belongs to the axis object, so a new axis has to be connected before its
        // changes can reach the curves and grids.
        FXAxis->OnChanged = [this](TObject* Sender) { XAxisHasChanged(Sender); };
    }
    CompleteRedraw();
}

// GapTop and GapBottom count text heights, GapLeft and GapRight count widths of the digit 0.
// HelperFormatYAxis turns them into pixels, so 0.5 at a text height of 16 is 8 pixels.
void THVKGrafyxUI::SetGapTop(float Value) { StoreAndRedraw(GapTop, Value); }
void THVKGrafyxUI::SetGapBottom(float Value) { StoreAndRedraw(GapBottom, Value); }
void THVKGrafyxUI::SetGapLeft(float Value) { StoreAndRedraw(GapLeft, Value); }
void THVKGrafyxUI::SetGapRight(float Value) { StoreAndRedraw(GapRight, Value); }
// Counted in text heights as well, but only a lower limit: BandGapPixels widens the gap where
// curve numbers need the room.
void THVKGrafyxUI::SetBandGap(float Value) { StoreAndRedraw(BandGap, Value); }
void THVKGrafyxUI::SetBandColor(TColor Value) { StoreAndRedraw(BandColor, Value); }
void THVKGrafyxUI::SetBandColorHighLight(TColor Value) { StoreAndRedraw(BandColorHighLight, Value); }
void THVKGrafyxUI::SetBandColorShadow(TColor Value) { StoreAndRedraw(BandColorShadow, Value); }
void THVKGrafyxUI::SetColorHighLight(TColor Value) { StoreAndRedraw(ColorHighLight, Value); }
void THVKGrafyxUI::SetColorShadow(TColor Value) { StoreAndRedraw(ColorShadow, Value); }
void THVKGrafyxUI::SetLegendColor(TColor Value) { StoreAndRedraw(LegendColor, Value); }
void THVKGrafyxUI::SetLegendColorHighLight(TColor Value) { StoreAndRedraw(LegendColorHighLight, Value); }
void THVKGrafyxUI::SetLegendColorShadow(TColor Value) { StoreAndRedraw(LegendColorShadow, Value); }
void THVKGrafyxUI::SetDrawYAxisAssignment(bool Value) { StoreAndRedraw(DrawYAxisAssignment, Value); }
void THVKGrafyxUI::SetYAxisJoinIgnoreUnit(bool Value) { StoreAndRedraw(YAxisJoinIgnoreUnit, Value); }
void THVKGrafyxUI::SetXAxisUseEngineeringUnits(bool Value) { StoreAndRedraw(XAxisUseEngineeringUnits, Value); }
void THVKGrafyxUI::SetYAxisUseEngineeringUnits(bool Value) { StoreAndRedraw(YAxisUseEngineeringUnits, Value); }

// Answers 1 while no legend exists, as before its creation and after its release in the
// destructor.
int THVKGrafyxUI::LegendBase() const { return FLegend ? FLegend->LegendBase : 1; }

void THVKGrafyxUI::SetLegendBase(int Value) {
    if (FLegend) FLegend->LegendBase = Value;
}

// Bands --------------------------------------------------------------------------------------

THVKBand* THVKGrafyxUI::BandGet(int Index) const {
    // Null for an index outside the list, including the -1 that the Helper searches answer for
    // "not found". Callers therefore pass such a result straight in and test the pointer.
    return Index >= 0 && Index < BandCount() ? FBands[static_cast<size_t>(Index)].get() : nullptr;
}

// Places the bands anew inside the area that the last layout pass left in FBandArea. Axes, legend
// and the area itself stay; those move with HelperFormatYAxis.
void THVKGrafyxUI::ReformatBandsOnControl() {
    TCanvas* canvas = Canvas();
    const int th = canvas->TextHeight("0789,.");
    ReformatBands(FBandArea, BandGapPixels(canvas, canvas->TextHeight("0789,")), th);
}

// Starts from BandGap and raises it, when curve numbers are drawn, to the largest need between two
// neighbouring bands. With a plain gap of 8, a rise of 24 and labels reaching 8 below the upper
// band, the answer is 32, used between all bands alike.
int THVKGrafyxUI::BandGapPixels(TCanvas* Canvas, int TextHeight) {
    int gap = RoundPixels(TextHeight * BandGap);
    if (!DrawYAxisAssignment) return gap;
    // A band's curve numbers stand in the gap above it, so the gap holds them clear of the labels
    // of the band above, whose lowest reach half a text height below that band.
    const TFontData font = Canvas->Font()->Data();
    std::vector<int> used;
    int below = 0;  // how far the labels of the band above reach below it
    for (auto& band : FBands) {
        band->YAxisGetUsed(used);
        int rise = 0, reach = 0;
        for (int n : used) {
            const THVKYAxis* axis = YAxisGet(n);
            if (!axis) continue;
            rise = std::max(rise, CurveNumberRise(Canvas, *axis));
            // Measured in the axis's font, which CurveNumberRise has just left on the canvas, so
            // this line has to follow that call. The half is rounded up: 15 gives 8.
            if (axis->ShowValues) reach = std::max(reach, (Canvas->TextHeight("012.") + 1) / 2);
        }
        // The first band has no band above it, so its numbers do not widen the gap.
        if (band != FBands.front() && rise > 0) gap = std::max(gap, rise + below);
        // Updated after the test, so that a band is compared with the labels of the band above and
        // not with its own.
        below = reach;
    }
    // Measuring has changed the canvas font; the caller goes on with the one it had.
    Canvas->Font()->SetData(font);
    return gap;
}

// Appends the band at the bottom and answers its index. The list owns it from the emplace on, and
// the other bands shrink to make room.
int THVKGrafyxUI::BandCreate() {
    auto* band = New<THVKBand>(FBandArea, this);
    band->OnChanged = [this](TObject* Sender) { HasChanged(Sender); };
    FBands.emplace_back(band);
    ReformatBandsOnControl();
    return BandCount() - 1;
}

// Takes the band out without destroying its curves or axes. Indexes of later bands drop by one, so
// indexes that a caller has stored need adjusting.
void THVKGrafyxUI::BandDestroy(int Index) {
    THVKBand* band = BandGet(Index);
    if (!band) return;
    // Nothing may call into the band once it is gone; its curves are then in no band.
    for (auto& s : FSurfaces) {
        // A handler that is not this band's own is left alone, as it stays valid after the band is
        // gone.
        if (band->IsBandEvent(s->OnChanged)) s->OnChanged = nullptr;
    }
    for (auto& a : FYAxes) {
        if (band->IsBandEvent(a->OnChanged)) a->OnChanged = nullptr;
    }
    FBands.erase(FBands.begin() + Index);
    ReformatBandsOnControl();
}

// Exchanges the two bands and leaves those between them: A, B, C with 0 and 2 becomes C, B, A. An
// invalid index on either side changes nothing.
void THVKGrafyxUI::BandMove(int Index, int NewIndex) {
    if (!BandGet(Index) || !BandGet(NewIndex)) return;
    std::swap(FBands[static_cast<size_t>(Index)], FBands[static_cast<size_t>(NewIndex)]);
    ReformatBandsOnControl();
}

// Surfaces -----------------------------------------------------------------------------------

THVKSurface* THVKGrafyxUI::SurfaceGet(int Index) const {
    return Index >= 0 && Index < SurfaceCount() ? FSurfaces[static_cast<size_t>(Index)].get() : nullptr;
}

// The new curve is in no band and is connected to no data object yet. SurfaceMoveToBand and one of
// the SurfaceAssign routines complete it.
int THVKGrafyxUI::SurfaceCreate() {
    FSurfaces.emplace_back(New<THVKSurface>(this));
    return SurfaceCount() - 1;
}

void THVKGrafyxUI::SurfaceDestroy(int Index) {
    THVKSurface* s = SurfaceGet(Index);
    if (!s) return;
    // Bands hold plain pointers to curves owned by FSurfaces, so the band has to let go before the
    // erase frees the curve.
    if (THVKBand* band = BandGet(HelperFindSurfaceBand(s))) band->RemoveSurface(s);
    FSurfaces.erase(FSurfaces.begin() + Index);
}

void THVKGrafyxUI::SurfaceMoveToBand(int Surface, int Band) {
    THVKSurface* s = SurfaceGet(Surface);
    THVKBand* target = BandGet(Band);
    if (!s || !target) return;
    // A curve is taken out of its former band first, so it is not drawn in two places.
    if (THVKBand* old = BandGet(HelperFindSurfaceBand(s))) old->RemoveSurface(s);
    target->AddSurface(s);
    // Legend entries and line numbers follow the order of the bands, so a move can change them.
    FLegendStale = true;
    // Replaces the former band's handler; from here on the curve reports to the band that draws
    // it.
    s->OnChanged = target->HasChangedEvent();
}

// Connects a curve to its data and copies the object's settings into it. Surface and YObject must
// be valid, which both callers check first. A negative XObject means values over a regular time
// step rather than over an x channel.
void THVKGrafyxUI::AssignData(int Surface, int XObject, int YObject) {
    THVKSurface* s = SurfaceGet(Surface);
    THVKDataObject* y = DataObjectGet(YObject);
    THVKDataObject* x = XObject < 0 ? nullptr : DataObjectGet(XObject);
    s->SetYtData(!x);
    // The object is captured as a plain pointer. DataObjectDestroy clears these callbacks before
    // an object goes, and ClearAll drops the curves before the objects; a new way to free an
    // object has to do the same.
    s->OnNeedData = [y](TObject* Sender, uint32_t From, uint32_t To, const void*& Data, uint32_t& GotFrom,
                        uint32_t& GotTo, int& Type, bool& More) {
        y->NeedData(Sender, From, To, Data, GotFrom, GotTo, Type, More);
    };
    // Cleared first, so a curve that changes from x-y data to time data does not go on reading its
    // former x channel.
    s->OnNeedXData = nullptr;
    if (x) {
        s->OnNeedXData = [x](TObject* Sender, uint32_t From, uint32_t To, const void*& Data, uint32_t& GotFrom,
                             uint32_t& GotTo, int& Type, bool& More) {
            x->NeedData(Sender, From, To, Data, GotFrom, GotTo, Type, More);
        };
    }
    s->SetOnNeedDataLock([y](TObject* Sender) { y->DoOnLock(Sender); });
    s->SetOnNeedDataUnlock([y](TObject* Sender) { y->DoOnUnlock(Sender); });
    // An object has one OnChange handler, so this one takes the place of whatever was bound
    // before. IsDataLink later tells whether it is still this chart's.
    y->OnChange = DataLink();
    if (x) x->OnChange = DataLink();
    s->SetDataObjectIndexYt(YObject);
    s->SetDataObjectIndexX(x ? XObject : -1);
    s->SetYRawToPhysScale(y->Scale);
    s->SetYRawToPhysOffset(y->Offset);
    s->SetYExtraScale(y->YExtraScale);
    s->SetYExtraOffset(y->YExtraOffset);
    s->OwnLabel = y->OwnLabel;
    s->LabelNumber = y->LabelNumber;
    s->ShowLineMarkers = y->PrintLineMarkers;
    // A curve that already has an axis adopts the axis's range and keeps its present zoom. Without
    // an axis it starts from the range stored in the data object.
    if (THVKYAxis* axis = YAxisGet(s->YAxisNumber)) {
        s->SetYMin(axis->Min);
        s->SetYMax(axis->Max);
        axis->SetdBReference(y->dBReference);
        axis->SetdBScale(y->dBScale);
    } else {
        s->SetYMin(y->YMin);
        s->SetYMax(y->YMax);
    }
    // Start and step come from the y object also when an x channel is used.
    s->SetXNominalMin(y->XStart);
    s->SetXNominalIncrement(y->XStep);
    s->InLegend = y->ShowInLegend;
    s->SetYUnit(y->Unit);
    s->SetDescription(y->Name);
    s->SetLineColor(y->LineColor);
    s->SetLineWidth(y->LineWidth);
    s->SetLineStyle(y->LineStyle);
    // Marks the curve after all settings are in, so that BandRedraw sees it as changed and paints
    // its band.
    s->SetChanged(true);
}

// Invalid indexes are ignored without an error. The -1 selects the time based form.
void THVKGrafyxUI::SurfaceAssignDataObjectYt(int Surface, int DataObject) {
    if (!SurfaceGet(Surface) || !DataObjectGet(DataObject)) return;
    AssignData(Surface, -1, DataObject);
}

void THVKGrafyxUI::SurfaceAssignDataObjectXY(int Surface, int XObject, int YObject) {
    if (!SurfaceGet(Surface) || !DataObjectGet(XObject) || !DataObjectGet(YObject)) return;
    AssignData(Surface, XObject, YObject);
}

void THVKGrafyxUI::SurfaceAssignYAxis(int Surface, int YAxis) {
    THVKSurface* s = SurfaceGet(Surface);
    THVKYAxis* target = YAxisGet(YAxis);
    // Leaving early when the curve is on that axis already also keeps the deletion below from
    // removing the very axis asked for.
    if (!s || !target || s->YAxisNumber == YAxis) return;
    // Both bands are looked up before any axis is deleted, since the search goes by axis numbers
    // that the deletion shifts.
    const int surfaceBand = HelperFindSurfaceBand(s);
    const int axisBand = HelperFindYAxisBand(target);
    const int old = s->YAxisNumber;
    bool oldFewUsers = !YAxisGet(old);
    // The curve counts itself, so a count of one means that nobody else uses the old axis and it
    // can go.
    if (YAxisGet(old) && HelperGetYAxisUsageCount(old) <= 1) {
        HelperDeleteYAxis(old);
        oldFewUsers = true;
        // The deletion moved later axes down by one. With old axis 1 and target 3, the target is
        // number 2 from here on.
        if (old < YAxis) --YAxis;
    }
    bool takeTarget;
    if (surfaceBand < 0) {
        takeTarget = HelperGetYAxisUsageCount(YAxis) == 0;
    } else if (surfaceBand == axisBand) {
        // Within one band the axis is shared only while axes are joined; otherwise the curve gets
        // a copy of its own.
        takeTarget = FYAxisJoin;
    } else {
        // An axis used in another band is copied, since an axis is placed beside one band. One
        // that is in no band yet can be taken directly if the curve has left no shared axis
        // behind.
        takeTarget = axisBand < 0 && oldFewUsers;
    }
    const int number = takeTarget ? YAxis : YAxisCopy(YAxis);
    s->SetYAxisNumber(number);
    THVKYAxis* axis = YAxisGet(number);
    // The curve takes the axis's range, while the unit goes the other way, from the curve to the
    // axis.
    s->SetYMin(axis->Min);
    s->SetYMax(axis->Max);
    axis->SetYUnit(s->YUnit);
    // A copied axis has no handler, and one taken over may have another band's, so it is bound to
    // the band that now shows it.
    if (THVKBand* band = BandGet(surfaceBand)) axis->OnChanged = band->HasChangedYAxisEvent();
}

// Y-axes -------------------------------------------------------------------------------------

THVKYAxis* THVKGrafyxUI::YAxisGet(int Index) const {
    return Index >= 0 && Index < YAxisCount() ? FYAxes[static_cast<size_t>(Index)].get() : nullptr;
}

// The three label flags come from the chart, which keeps them for axes created later; SetYAxisFlag
// changes the existing ones. The axis goes to the end of the list, so existing numbers stay valid.
int THVKGrafyxUI::YAxisCreate() {
    auto* axis = New<THVKYAxis>();
    axis->SetShowUnit(YAxisShowUnits);
    axis->SetShowValues(YAxisShowValues);
    axis->ShowUnitInDataArea = YAxisShowUnitsInDataArea;
    FYAxes.emplace_back(axis);
    return YAxisCount() - 1;
}

void THVKGrafyxUI::YAxisDestroy(int Index) {
    if (!YAxisGet(Index)) return;
    FYAxes.erase(FYAxes.begin() + Index);
}

// Creates the new axis first and fills it from the source. With an invalid source number the
// answer is a fresh axis with its initial settings. OnChanged is not copied; the caller binds it
// to the band of the curve concerned.
int THVKGrafyxUI::YAxisCopy(int Index) {
    const int n = YAxisCreate();
    const THVKYAxis* from = YAxisGet(Index);
    if (!from) return n;
    THVKYAxis* to = YAxisGet(n);
    to->SetMin(from->Min);
    to->SetMax(from->Max);
    to->SetGap(from->Gap);
    to->SetFont(from->Font());
    to->SetDecimals(from->Decimals);
    to->SetOffsetLower(from->OffsetLower);
    to->SetOffsetUpper(from->OffsetUpper);
    to->SetColorLine(from->ColorLine);
    to->SetColor3DTop(from->Color3DTop);
    to->SetColor3DBottom(from->Color3DBottom);
    to->SetAxisAlignment(from->AxisAlignment);
    to->SetAxisScale(from->AxisScale);
    to->SetAxisStyle(from->AxisStyle);
    to->SetYUnit(from->YUnit);
    to->SetShowUnit(from->ShowUnit);
    to->ShowUnitInDataArea = from->ShowUnitInDataArea;
    to->SetFontUnit(from->FontUnit());
    return n;
}

// Applies the change band by band. Nothing happens when the value is the same, so a caller that
// wants joining done afresh has to have the flag at false beforehand, as BeginDefaultLayout does.
void THVKGrafyxUI::YAxisJoinSet(bool Value) {
    if (Value == FYAxisJoin) return;
    FYAxisJoin = Value;
    for (int b = 0; b < BandCount(); ++b) {
        if (Value) {
            HelperJoinBandAxis(b);
        } else {
            HelperUnjoinBandAxis(b);
        }
    }
}

// Counts over the whole chart, including curves that are in no band.
int THVKGrafyxUI::HelperGetYAxisUsageCount(int Axis) const {
    return static_cast<int>(std::count_if(FSurfaces.begin(), FSurfaces.end(),
                                          [Axis](const auto& s) { return s->YAxisNumber == Axis; }));
}

// Removes the axis and closes the gap in the numbering: with axis 1 gone, a curve on axis 3 is
// moved to 2. Curves on the removed axis itself keep its number, so the caller has to give them
// another one.
void THVKGrafyxUI::HelperDeleteYAxis(int Axis) {
    if (!YAxisGet(Axis)) return;
    FYAxes.erase(FYAxes.begin() + Axis);
    for (auto& s : FSurfaces) {
        if (s->YAxisNumber > Axis) s->SetYAxisNumber(s->YAxisNumber - 1);
    }
}

void THVKGrafyxUI::HelperSubstituteYAxis(int OldAxis, int NewAxis) {
    for (auto& s : FSurfaces) {
        if (s->YAxisNumber == OldAxis) s->SetYAxisNumber(NewAxis);
    }
}

int THVKGrafyxUI::HelperFindSurfaceBand(const THVKSurface* Surface) const {
    for (int b = 0; b < BandCount(); ++b) {
        if (FBands[static_cast<size_t>(b)]->ContainsSurface(Surface)) return b;
    }
    return -1;
}

// An axis has no record of its band; it is found through the curves. An axis that no curve in a
// band uses therefore gives -1.
int THVKGrafyxUI::HelperFindYAxisBand(const THVKYAxis* Axis) const {
    for (int b = 0; b < BandCount(); ++b) {
        for (const THVKSurface* s : FBands[static_cast<size_t>(b)]->Surfaces) {
            if (YAxisGet(s->YAxisNumber) == Axis) return b;
        }
    }
    return -1;
}

// Moves curves that match in range and unit onto one axis. With matching curves on axes 0, 1 and
// 2, the first step puts the second curve on 0 and renumbers 2 to 1; the next step, starting from
// the second curve, brings the third one to 0 as well.
void THVKGrafyxUI::HelperJoinBandAxis(int Band) {
    THVKBand* band = BandGet(Band);
    if (!band) return;
    for (int i = 0; i < band->SurfaceCount(); ++i) {
        const THVKSurface* s = band->SurfaceGet(i);
        const int a = s->YAxisNumber;
        if (!YAxisGet(a)) continue;
        int j = -1;
        band->GetNextMatchingSurface(s->YMin, s->YMax, s->YUnit, i, j);
        // No partner for this curve, so its axis stays as it is.
        if (j < 0) continue;
        const int b = band->SurfaceGet(j)->YAxisNumber;
        // A curve without an axis has nothing to merge (and -1 must not be renumbered chart-wide).
        if (b == a || !YAxisGet(b)) continue;
        // Moving the curves has to come before the deletion. Afterwards the number b belongs to
        // the next axis, and those curves could no longer be told apart from its own.
        HelperSubstituteYAxis(b, a);
        HelperDeleteYAxis(b);
    }
}

// The first curve on an axis keeps it and each later one gets a copy with the same range: three
// curves on axis 0 end on 0 and two new numbers. The picture keeps its scales, and the curves can
// be scaled apart afterwards.
void THVKGrafyxUI::HelperUnjoinBandAxis(int Band) {
    THVKBand* band = BandGet(Band);
    if (!band) return;
    for (int i = 0; i < band->SurfaceCount(); ++i) {
        const int a = band->SurfaceGet(i)->YAxisNumber;
        if (!YAxisGet(a)) continue;
        for (int j = i + 1; j < band->SurfaceCount(); ++j) {
            THVKSurface* later = band->SurfaceGet(j);
            if (later->YAxisNumber != a) continue;
            const int copy = YAxisCopy(a);
            later->SetYAxisNumber(copy);
            // The copy comes without a handler, so its changes would not reach the band without
            // this line.
            YAxisGet(copy)->OnChanged = band->HasChangedYAxisEvent();
        }
    }
}

// Data objects -------------------------------------------------------------------------------

TNotifyEvent THVKGrafyxUI::DataLink() const { return TChartDataLink{FSelf}; }

// Looks for the link type inside the stored function and then compares the shared cell. Handlers
// set by the application, an empty handler and the link of another chart all give false.
bool THVKGrafyxUI::IsDataLink(const TNotifyEvent& Event) const {
    const auto* link = Event.target<TChartDataLink>();
    return link && link->Chart.lock() == FSelf;
}

void THVKGrafyxUI::UnbindDataObject(THVKDataObject* Object) {
    // The test keeps a handler that someone else has bound since.
    if (IsDataLink(Object->OnChange)) Object->OnChange = nullptr;
}

// Adding an object a second time answers its existing index instead of making a second entry,
// which keeps ClearAll from deleting it twice. Null gives -1.
int THVKGrafyxUI::DataObjectAdd(THVKDataObject* DataObject) {
    if (!DataObject) return -1;
    auto it = std::find(FDataObjects.begin(), FDataObjects.end(), DataObject);
    if (it != FDataObjects.end()) return static_cast<int>(it - FDataObjects.begin());
    FDataObjects.push_back(DataObject);
    return DataObjectCount() - 1;
}

THVKDataObject* THVKGrafyxUI::DataObjectGet(int Index) const {
    return Index >= 0 && Index < DataObjectCount() ? FDataObjects[static_cast<size_t>(Index)] : nullptr;
}

// Lets curves, numbering and change link go before the object is freed. Curves lose both data
// sources even if only one of them was this object, since x-y data is of no use with half of it
// missing.
void THVKGrafyxUI::DataObjectDestroy(int Index) {
    THVKDataObject* object = DataObjectGet(Index);
    if (!object) return;
    // The curves that pull from the object let go of it; those on later objects follow their
    // objects down the list.
    for (auto& s : FSurfaces) {
        if (s->DataObjectIndexYt == Index || s->DataObjectIndexX == Index) {
            s->OnNeedData = nullptr;
            s->OnNeedXData = nullptr;
            s->SetOnNeedDataLock(nullptr);
            s->SetOnNeedDataUnlock(nullptr);
            s->SetDataObjectIndexYt(-1);
            s->SetDataObjectIndexX(-1);
            s->SetChanged(true);
            // Both indexes were just set to -1, so there is nothing to shift.
            continue;
        }
        // The list closes up behind the removed entry: with object 2 gone, a curve on object 5
        // refers to 4.
        if (s->DataObjectIndexYt > Index) s->SetDataObjectIndexYt(s->DataObjectIndexYt - 1);
        if (s->DataObjectIndexX > Index) s->SetDataObjectIndexX(s->DataObjectIndexX - 1);
    }
    // Done while the object is sure to exist. An object of the loaded file lives on after this
    // call and must not go on reporting to the chart.
    UnbindDataObject(object);
    FDataObjects.erase(FDataObjects.begin() + Index);
    if (FRVXFile) {
        for (int i = 0; i < FRVXFile->GetDataObjectCount(); ++i) {
            // Objects of the file are freed with the file, so deleting one here would free it
            // twice.
            if (FRVXFile->GetDataObject(static_cast<uint32_t>(i)) == object) return;  // the file's own
        }
    }
    delete object;
}

bool THVKGrafyxUI::DataObjectsReadFromRVXFile(const std::string& FileName) {
    // Clears curves, objects and the former file first, as curves may still read from objects that
    // the former file owns.
    ClearAll();
    FRVXFile.reset(New<THVKDataObjectsRVX>(FileName));
    for (int i = 0; i < FRVXFile->GetDataObjectCount(); ++i) {
        THVKDataObject* object = FRVXFile->GetDataObject(static_cast<uint32_t>(i));
        // The file object owns its data objects. Without this, ClearAll would delete them and the
        // file would then free them again.
        object->OwnedByChart = false;
        DataObjectAdd(object);
    }
    return true;
}

void THVKGrafyxUI::ClearLayout() {
    // Bands go first, since they point to the curves. Data objects stay, so a default layout can
    // be built from them right after.
    FBands.clear();
    FSurfaces.clear();
    FYAxes.clear();
}

void THVKGrafyxUI::ClearAll() {
    // Keeps a paint on another thread from reading the lists while they are emptied.
    TSectionLock lock(*FLock);
    // Comes before the objects are freed, because the curves' callbacks hold plain pointers to
    // them.
    ClearLayout();
    for (THVKDataObject* object : FDataObjects) {
        if (object->OwnedByChart) {
            delete object;
        } else {
            // An object that is not the chart's lives on with its owner, so only the link to this
            // chart is taken off.
            UnbindDataObject(object);
        }
    }
    FDataObjects.clear();
    // Last, because the loop above still touches the objects that the file owns.
    FRVXFile.reset();
}

// Legend and notifications -------------------------------------------------------------------

TCanvas* THVKGrafyxUI::GetFlickerCanvas() { return FBitmap->Canvas(); }

// The layout measures text on the canvas that is painted later, so measured and drawn sizes agree.
TCanvas* THVKGrafyxUI::GetDrawingCanvas() { return ReduceFlicker ? FBitmap->Canvas() : Canvas(); }

void THVKGrafyxUI::LegendAlignmentSet(THVKLegendAlignment Alignment) {
    if (Alignment == LegendAlignment) return;
    LegendAlignment = Alignment;
    // Entries run side by side above or below the bands and one under another beside them. Hiding
    // the legend keeps its former style.
    if (Alignment == hvklalTop || Alignment == hvklalBottom) FLegend->SetLegendStyle(hvklsHorizontal);
    if (Alignment == hvklalLeft || Alignment == hvklalRight) FLegend->SetLegendStyle(hvklsVertical);
    FContentChanged = true;
    HelperFormatYAxis(GetDrawingCanvas());
}

// Shared by the three label flags. Apply is a plain function pointer, so the lambdas passed in
// cannot capture anything. The layout is worked out again on a real change, since labels alter the
// width an axis needs; the repaint is asked for either way.
void THVKGrafyxUI::SetYAxisFlag(bool& Field, bool Value, void (*Apply)(THVKYAxis&, bool)) {
    if (Value != Field) {
        Field = Value;
        for (auto& a : FYAxes) Apply(*a, Value);
        HelperFormatYAxis(GetDrawingCanvas());
    }
    CompleteRedraw();
}

void THVKGrafyxUI::SetYAxisShowUnits(bool Value) {
    SetYAxisFlag(YAxisShowUnits, Value, [](THVKYAxis& a, bool v) { a.SetShowUnit(v); });
}

void THVKGrafyxUI::SetYAxisShowValues(bool Value) {
    SetYAxisFlag(YAxisShowValues, Value, [](THVKYAxis& a, bool v) { a.SetShowValues(v); });
}

void THVKGrafyxUI::SetYAxisShowUnitsInDataArea(bool Value) {
    SetYAxisFlag(YAxisShowUnitsInDataArea, Value, [](THVKYAxis& a, bool v) { a.ShowUnitInDataArea = v; });
}

void THVKGrafyxUI::CompleteRedraw() {
    // Makes DoPaint clear the background around the bands too, and makes BandRedraw paint bands
    // whose curves have not changed.
    FRedrawAll = true;
    Invalidate();
}

void THVKGrafyxUI::ColorChanged() { CompleteRedraw(); }

void THVKGrafyxUI::HasChanged(TObject* Sender) {
    // The layout pass changes bands, axes and legend itself and would be told of its own steps. It
    // reports once when it ends.
    if (FLayoutRunning) return;
    FContentChanged = true;
    FLegendStale = true;
}

// Finds the object by its address and marks the curves that use it for y or for x. A sender that
// is not in the list is ignored.
void THVKGrafyxUI::DataHasChanged(TObject* Sender) {
    auto it = std::find(FDataObjects.begin(), FDataObjects.end(), Sender);
    if (it == FDataObjects.end()) return;
    const int index = static_cast<int>(it - FDataObjects.begin());
    for (auto& s : FSurfaces) {
        if (s->DataObjectIndexYt == index || s->DataObjectIndexX == index) s->SetChanged(true);
    }
}

void THVKGrafyxUI::XAxisHasChanged(TObject* Sender) {
    // The automatic configuration below sets gap and decimals on the same axis, which reports
    // again; without this guard the call would enter itself.
    if (FXAxisChanging) return;
    TQvFlagScope changing(FXAxisChanging);
    THVKXAxis* x = FXAxis.get();
    const double min = x->Min, max = x->Max;
    // Runs before the grids are set, because they copy the gap that is chosen here.
    if (AutoConfigXAxis) DoAutoConfigXAxis(x, min, max);
    for (auto& s : FSurfaces) {
        s->SetXCurrentMin(min);
        s->SetXCurrentMax(max);
        // Curves and grids keep their own y part and follow the axis in x only.
        s->SetGridScale(GridScaleForXAxis(s->GridScale, x->AxisScale));
        s->SetChanged(true);
    }
    for (auto& band : FBands) {
        THVKGrid* grid = band->Grid.get();
        grid->SetXMin(min);
        grid->SetXMax(max);
        grid->SetXGap(x->Gap);
        grid->SetGridScale(GridScaleForXAxis(grid->GridScale, x->AxisScale));
        band->OverlayBand->SetXMin(min);
        band->OverlayBand->SetXMax(max);
    }
    FRedrawAll = true;
    // Called with the guard still set, so a handler that adjusts the x-axis does not start a
    // second pass.
    if (OnXAxisChanged) OnXAxisChanged(this);
}

// Sets the scale of one band, but the x-axis is common to the chart: through XAxisHasChanged the
// other bands follow in the x part and keep their y part.
void THVKGrafyxUI::BandSetGridScale(int Band, THVKGridScale GridScale) {
    THVKBand* band = BandGet(Band);
    if (!band) return;
    for (THVKSurface* s : band->Surfaces) s->SetGridScale(GridScale);
    std::vector<int> used;
    band->YAxisGetUsed(used);
    // The y part of the grid scale as an axis scale: hvkgsLogdB gives dB here and a logarithmic
    // x-axis below.
    THVKAxisScale y = axsLin;
    if (GridScale == hvkgsLinLog || GridScale == hvkgsLogLog) y = axsLog;
    if (GridScale == hvkgsLindB || GridScale == hvkgsLogdB) y = axsdB;
    for (int n : used) {
        if (THVKYAxis* axis = YAxisGet(n)) axis->SetAxisScale(y);
    }
    FXAxis->SetAxisScale(HVKIsLogX(GridScale) ? axsLog : axsLin);
    // Called directly, so that curves and grids are brought in line even if the axis already had
    // this scale.
    XAxisHasChanged(FXAxis.get());
    // A band has one grid but can have several axes; the grid lines go by the axis of its first
    // curve.
    if (const THVKSurface* first = band->SurfaceGet(0)) {
        if (const THVKYAxis* axis = YAxisGet(first->YAxisNumber)) {
            band->Grid->SetYMin(axis->Min);
            band->Grid->SetYMax(axis->Max);
        }
    }
    band->Grid->SetGridScale(GridScale);
    HelperFormatYAxis(GetDrawingCanvas());
}

THVKLegend* THVKGrafyxUI::LegendGet() {
    // Rebuilds the legend first if needed, so the caller does not get entries of curves that have
    // moved or gone.
    UpdateLegend();
    return FLegend.get();
}

void THVKGrafyxUI::UpdateLegend() {
    if (FLegendStale) HelperRebuildLegend();
}

void THVKGrafyxUI::HelperRebuildLegend() {
    // Cleared before the work, so a change reported during the rebuild marks the legend stale
    // again.
    FLegendStale = false;
    FLegend->Clear();
    // The first entry names the x-axis; psClear gives it no line sample.
    FLegend->LegendCreate(FXAxis->Description + " [" + FXAxis->XUnit + "]", 0, clBlack, psClear);
    int n = 0;
    for (auto& band : FBands) {
        for (THVKSurface* s : band->Surfaces) {
            if (!s->InLegend) continue;
            FLegend->LegendCreate(s->Description + " [" + s->YUnit + "]", 0, s->LineColor, s->LineStyle);
            // A curve with its own label keeps its number but still takes up a place: if the
            // second of three has its own, the others get 0 and 2. Curves outside the legend do
            // not count.
            if (!s->OwnLabel) s->LineNumber = n;
            ++n;
        }
    }
}

// Layout pass and default layouts -------------------------------------------------------------

void THVKGrafyxUI::HelperFormatYAxis(TCanvas* Canvas) {
    // The legend's size is measured below, so its entries have to be up to date.
    UpdateLegend();
    FLayoutRunning = true;
    // Ends the pass on each way out, exceptions included. The flag has to fall before HasChanged
    // is called, or that single report would be ignored like those during the pass.
    struct TEnd {
        THVKGrafyxUI* Chart;
        ~TEnd() {
            Chart->FLayoutRunning = false;
            Chart->HasChanged(Chart);
        }
    } end{this};
    const int th = Canvas->TextHeight("0789,.");
    const int tw = Canvas->TextWidth("0");
    const int gl = RoundPixels(tw * GapLeft), gr = RoundPixels(tw * GapRight);
    const int gt = RoundPixels(th * GapTop), gb = RoundPixels(th * GapBottom);
    // Gap and decimals decide how wide the labels are, so both kinds of axes are configured before
    // they are measured.
    if (AutoConfigXAxis) DoAutoConfigXAxis(FXAxis.get(), FXAxis->Min, FXAxis->Max);

    std::vector<int> used;
    // The widest sum of axis widths in any band. It is reserved in all of them so that their left
    // edges line up: axes of 40 and 30 in one band and 50 in another give 70.
    int w = 0;
    for (auto& band : FBands) {
        band->YAxisGetUsed(used);
        int sum = 0;
        for (int n : used) {
            THVKYAxis* axis = YAxisGet(n);
            if (!axis) continue;
            if (AutoConfigYAxis) DoAutoConfigYAxis(axis, axis->Min, axis->Max);
            sum += axis->GetNeededWidth(Canvas);
        }
        w = std::max(w, sum);
    }

    // While printing, the control's bounds are the print rectangle.
    const TPoint shift = IsPrinting ? TPoint{Left(), Top()} : TPoint{};
    const int width = Width(), height = Height();
    // A first rectangle with the whole inner area, so that the legend can work out what it needs.
    // Its real place is set further down.
    FLegend->Resize(OffsetRect(TRect{gl, gt, width - gr, height - gb}, shift));
    const int xh = FXAxis->GetNeededHeight(Canvas);
    const int lh = FLegend->GetNeededHeight(Canvas);
    const int lw = FLegend->GetNeededWidth(Canvas);
    const int gapTB = RoundPixels(th * LegendGap);
    const int lg = RoundPixels(tw * LegendGap);
    std::optional<TRect> legend;
    switch (LegendAlignment) {
    // The basic area: margins around, w for the y-axes on the left, and the height of the x-axis
    // below. The other cases take the legend off one side of it.
    case hvklalHide: FBandArea = TRect{w + gl, gt, width - gr, height - gb - xh}; break;
    case hvklalTop:
        // With a top margin of 5, a legend 20 high and a gap of 8, the bands begin at row 33.
        FBandArea = TRect{w + gl, gt + lh + gapTB, width - gr, height - gb - xh};
        legend = TRect{w + gl, gt, width - gr, gt + lh};
        break;
    case hvklalBottom:
        // From the bands downwards: x-axis, gap, legend, bottom margin.
        FBandArea = TRect{w + gl, gt, width - gr, height - gb - xh - lh - gapTB};
        legend = TRect{gl, height - gb - lh, width - gr, height - gb};
        break;
    case hvklalLeft:
        // From the left: margin, legend, y-axes with the gap, bands.
        FBandArea = TRect{lg + w + gl + lw, gt, width - gr, height - gb - xh};
        legend = TRect{gl, gt, gl + lw, height - gb};
        break;
    case hvklalRight:
        // The gap is taken off twice, so one gap remains between the bands and the legend's
        // rectangle, which itself begins one gap before its needed width.
        FBandArea = TRect{w + gl, gt, width - gr - lw - 2 * lg, height - gb - xh};
        legend = TRect{width - gr - lw - lg, gt, width - gr, height - gb - xh};
        break;
    }
    if (legend) FLegend->Resize(OffsetRect(*legend, shift));
    // A reference to FBandArea, so the x-axis rectangle has to be computed before the area is
    // shifted; afterwards the shift would count twice.
    const TRect& area = FBandArea;
    FXAxis->Resize(OffsetRect(TRect{area.Left, area.Bottom, area.Right, area.Bottom + xh + 1}, shift));
    FBandArea = OffsetRect(FBandArea, shift);
    ReformatBands(FBandArea, BandGapPixels(Canvas, th), th);

    const int x0 = (LegendAlignment == hvklalLeft ? gl + lw : gl) + shift.X;
    for (auto& band : FBands) {
        band->YAxisGetUsed(used);
        const TRect& b = band->BoundingRect;
        // Axes are placed from the band outwards. With w = 70 and widths of 30 and 40, the first
        // axis takes 40 to 70 and the second 0 to 40.
        int r = w;
        for (int n : used) {
            THVKYAxis* axis = YAxisGet(n);
            if (!axis) continue;
            const int aw = axis->GetNeededWidth(Canvas);
            axis->Resize(TRect{x0 + r - aw, b.Top, x0 + r, b.Bottom});
            r -= aw;
        }
    }
    FXAxis->UseEngineeringUnits = XAxisUseEngineeringUnits;
    for (auto& a : FYAxes) a->UseEngineeringUnits = YAxisUseEngineeringUnits;
}

// Decides how many bands fit at a readable height, leaves out those at the end of the list that do
// not, and shares the area among the rest by weight. A text height of zero or less skips the test
// and shows all bands.
void THVKGrafyxUI::ReformatBands(const TRect& Area, int Gap, int TextHeight) {
    int shown = BandCount();
    TRect area = Area;
    if (TextHeight > 0) {
        // The height that shows a band's curve and two labels of each of its axes.
        std::vector<int> minimum;
        std::vector<int> used;
        for (auto& band : FBands) {
            band->YAxisGetUsed(used);
            int least = 2 * TextHeight;
            for (int n : used) {
                if (const THVKYAxis* axis = YAxisGet(n)) least = std::max(least, axis->LabelledHeight(TextHeight));
            }
            minimum.push_back(least);
        }
        // The height of the first n bands with the n - 1 gaps between them. Three bands of at
        // least 40 and gaps of 10 need 140.
        const auto need = [&](int n) {
            int sum = (n - 1) * Gap;
            for (int b = 0; b < n; ++b) sum += minimum[static_cast<size_t>(b)];
            return sum;
        };
        // Continuing with 140 needed: an area of 120 and a note of 16 + 10 = 26 leave room for two
        // bands, as 90 + 26 is 116. With all bands fitting, no row is given to the note.
        if (shown > 0 && need(shown) > Area.Height()) {
            // The note of the bands left out takes a text row below the last band shown.
            const int note = TextHeight + Gap;
            int fit = shown - 1;
            while (fit > 0 && need(fit) + note > Area.Height()) --fit;
            // Where not even one band fits so, all are squeezed in as they are.
            if (fit > 0) {
                shown = fit;
                area.Bottom -= note;
            }
        }
    }
    FBandsLeftOut = BandCount() - shown;
    int weightSum = 0;
    // Weights of bands left out do not count, or their share would stay empty.
    for (int n = 0; n < shown; ++n) weightSum += FBands[static_cast<size_t>(n)]->HeightWeight;
    for (int n = 1; n <= BandCount(); ++n) {
        THVKBand& band = *FBands[static_cast<size_t>(n - 1)];
        if (n > shown) {
            // A rectangle without height, which ZoomableBand refuses and which takes no room from
            // the bands shown.
            band.BoundingRectSet(TRect{Area.Left, Area.Bottom, Area.Right, Area.Bottom});
            continue;
        }
        int top = 0, bottom = 0;
        // The area may have been shortened for the note. Band numbers count from one here.
        CalcBandPosition(area, shown, weightSum, bottom, top, Gap, n);
        band.BoundingRectSet(TRect{area.Left, top, area.Right, bottom});
    }
    // A moved band invalidates all that was drawn, frames and background included.
    FRedrawAll = true;
    FContentChanged = true;
    FLegendStale = true;
}

void THVKGrafyxUI::CalcBandPosition(const TRect& Area, int BandCount, int WeightSum, int& Bottom, int& Top,
                                    int Gap, int BandNumber) const {
    // Bands whose weights sum to nothing share the area evenly.
    const bool even = WeightSum <= 0;
    // The number counts from one, the list from zero.
    auto weight = [&](int n) {
        const THVKBand* band = BandGet(n - 1);
        return even || !band ? 1.0 : static_cast<double>(band->HeightWeight);
    };
    const double sum = even ? BandCount : WeightSum;
    // The height left for the bands after the gaps. Rows 0 to 210 with two bands and a gap of 10
    // leave 200.
    const double avail = static_cast<double>(Area.Bottom) - Area.Top - static_cast<double>(Gap) * (BandCount - 1);
    const double base = Area.Top + static_cast<double>(Gap) * (BandNumber - 1);
    double p = 0.0;
    for (int n = 1; n < BandNumber; ++n) p += weight(n);
    // Rounds the sum of the weights so far and not single heights, so rounding errors do not add
    // up. With weights 1 and 3 over 200 rows and a gap of 10, the first band takes 0 to 50 and the
    // second starts at 60.
    Top = RoundPixels(base + static_cast<double>(Round(p * avail / sum)));
    // The last band ends exactly on the area's edge, whatever the rounding gave.
    Bottom = BandNumber == BandCount ? Area.Bottom
                                     : RoundPixels(base + static_cast<double>(Round((p + weight(BandNumber)) * avail / sum)));
}

void THVKGrafyxUI::DoAutoConfigXAxis(THVKXAxis* Axis, double Min, double Max) {
    // The span keeps its sign, so an x-axis whose maximum is not above its minimum gives no valid
    // configuration and keeps its settings.
    ApplyAxisConfig(*Axis, AxisConfig(Min, Max, Max - Min, Axis->AxisScale == axsDateTime), XAxisUseEngineeringUnits);
}

void THVKGrafyxUI::DoAutoConfigYAxis(THVKYAxis* Axis, double Min, double Max) {
    // The size of the span alone decides on gap and decimals, so a reversed y-axis is configured
    // like an upright one.
    TAxisConfig c = AxisConfig(Min, Max, std::fabs(Max - Min), false);
    if (Max - Min < 0) c.Gap = -c.Gap;  // a reversed axis steps down
    ApplyAxisConfig(*Axis, c, YAxisUseEngineeringUnits);
}

// Binds a curve to an object as the object itself asks: a negative XChannelIndex means time data,
// otherwise it is the index of the x channel. An index that names no x channel gives false, and
// the curve stays unbound.
bool THVKGrafyxUI::BindDefault(int Surface, int Index, const std::vector<int>& XChannels) {
    const int x = FDataObjects[static_cast<size_t>(Index)]->XChannelIndex;
    if (x < 0) {
        SurfaceAssignDataObjectYt(Surface, Index);
        return true;
    }
    if (std::find(XChannels.begin(), XChannels.end(), x) == XChannels.end()) return false;
    SurfaceAssignDataObjectXY(Surface, x, Index);
    return true;
}

namespace {
// The indexes of the x channels among the objects.
std::vector<int> XChannelList(const std::vector<THVKDataObject*>& Objects) {
    std::vector<int> list;
    for (size_t i = 0; i < Objects.size(); ++i) {
        if (Objects[i]->IsXChannel) list.push_back(static_cast<int>(i));
    }
    return list;
}

// The smallest XStart and the largest XEnd of the objects (of the y channels only, unless All).
void XRange(const std::vector<THVKDataObject*>& Objects, bool All, double& XMin, double& XMax) {
    // Starting from the infinities lets the first object set both ends. With nothing to look at
    // they remain, which BeginDefaultLayout prevents by asking for at least one y channel.
    XMin = std::numeric_limits<double>::infinity();
    XMax = -std::numeric_limits<double>::infinity();
    for (const THVKDataObject* o : Objects) {
        if (o->IsXChannel && !All) continue;
        XMin = std::min(XMin, o->XStart);
        XMax = std::max(XMax, o->XEnd);
    }
}

// The range of a default layout's axis, with five gaps.
void SetDefaultRange(THVKYAxis* Axis, double Min, double Max) {
    Axis->SetMin(Min);
    Axis->SetMax(Max);
    // Uses the limits as the axis has stored them. For -1 to 1 the gap is 0.4.
    Axis->SetGap((Axis->Max - Axis->Min) / 5);
}
}  // namespace

bool THVKGrafyxUI::BeginDefaultLayout(bool OneBand) {
    ClearLayout();
    if (OneBand) {
        // Joining has to be off here for two reasons: the curves get axes of their own while they
        // are added, and YAxisJoinSet at the end acts only on a change of the flag.
        FYAxisJoin = false;
        BandCreate();
    }
    // False if there is no y channel, which includes an empty list, since all_of holds for no
    // elements. The old layout is cleared by then, so the chart stays without curves.
    return !std::all_of(FDataObjects.begin(), FDataObjects.end(), [](const THVKDataObject* o) { return o->IsXChannel; });
}

template <class Place, class Finish>
void THVKGrafyxUI::BuildDefaultCurves(Place&& PlaceCurve, Finish&& FinishCurve) {
    // Runs over the data objects in list order. The caller's PlaceCurve creates a curve and
    // answers its index, and FinishCurve gives it an axis once the data is bound. The order is
    // needed because binding fills in the range and unit from which an axis is set up.
    const std::vector<int> xChannels = XChannelList(FDataObjects);
    for (int i = 0; i < DataObjectCount(); ++i) {
        const THVKDataObject* o = FDataObjects[static_cast<size_t>(i)];
        if (o->IsXChannel || (HideInvisibleSurfaces && !o->Visible)) continue;
        const int s = PlaceCurve(*o);
        SurfaceGet(s)->SetTransparentMode(false);
        // An object whose x channel is missing ends the build. Its curve is removed again, and
        // those finished before it remain.
        if (!BindDefault(s, i, xChannels)) {
            SurfaceDestroy(s);
            return;
        }
        FinishCurve(s, *o);
    }
}

void THVKGrafyxUI::EndDefaultLayout(bool Join, double XMin, double XMax) {
    // Merging deletes axes, so it comes before the layout that measures them.
    if (Join) YAxisJoinSet(true);
    HelperFormatYAxis(GetDrawingCanvas());
    FXAxis->SetMin(XMin);
    // A strip chart shows a window of fixed width from the start of the data; otherwise the whole
    // range is shown.
    FXAxis->SetMax(IsStripcharting ? XMin + StripchartXAxisWidth : XMax);
    FXAxis->SetGap((FXAxis->Max - FXAxis->Min) / 5);
}

void THVKGrafyxUI::SettingCreateDefaultOneBandJoinedAxis() {
    TSectionLock lock(*FLock);
    // Without y channels the ranges below would be infinite, so nothing is set up.
    if (!BeginDefaultLayout(true)) return;
    double xMin, xMax;
    XRange(FDataObjects, false, xMin, xMax);
    auto inBandZero = [this](const THVKDataObject&) {
        const int s = SurfaceCreate();
        SurfaceMoveToBand(s, 0);
        return s;
    };
    BuildDefaultCurves(inBandZero, [this](int s, const THVKDataObject&) {
        const THVKSurface* surface = SurfaceGet(s);
        THVKYAxis* axis = YAxisGet(YAxisCreate());
        // The curve has no axis yet, so its range is the one that AssignData took from the data
        // object.
        SetDefaultRange(axis, surface->YMin, surface->YMax);
        axis->SetYUnit(surface->YUnit);
        SurfaceAssignYAxis(s, YAxisCount() - 1);
    });
    // The curves were given separate axes; joining now merges those with the same range and unit.
    EndDefaultLayout(true, xMin, xMax);
}

void THVKGrafyxUI::SettingCreateDefaultMultipleBands() {
    TSectionLock lock(*FLock);
    if (!BeginDefaultLayout(false)) return;
    double xMin, xMax;
    XRange(FDataObjects, true, xMin, xMax);
    // Shared by both lambdas through a reference: placing a curve stores the number of its axis,
    // and finishing the same curve uses it.
    int axis = -1;
    auto inNewBand = [this, &axis](const THVKDataObject& o) {
        const int b = BandCreate();
        const int s = SurfaceCreate();
        SurfaceMoveToBand(s, b);
        // BandCreate has laid the band out with its initial weight already; the new one takes
        // effect in the layout of EndDefaultLayout.
        BandGet(b)->HeightWeight = o.BandWeight;
        axis = YAxisCreate();
        return s;
    };
    BuildDefaultCurves(inNewBand, [this, &axis](int s, const THVKDataObject& o) {
        SetDefaultRange(YAxisGet(axis), o.YMin, o.YMax);
        YAxisGet(axis)->SetYUnit(SurfaceGet(s)->YUnit);
        SurfaceAssignYAxis(s, axis);
    });
    EndDefaultLayout(false, xMin, xMax);
}

void THVKGrafyxUI::SettingCreateDefaultOneBandOneAxis() {
    TSectionLock lock(*FLock);
    if (!BeginDefaultLayout(true)) return;
    // One range that covers all y channels, including those that are left out as invisible.
    double yMin = std::numeric_limits<double>::infinity(), yMax = -yMin;
    for (const THVKDataObject* o : FDataObjects) {
        if (o->IsXChannel) continue;
        yMin = std::min(yMin, o->YMin);
        yMax = std::max(yMax, o->YMax);
    }
    double xMin, xMax;
    XRange(FDataObjects, true, xMin, xMax);
    const int axis = YAxisCreate();
    SetDefaultRange(YAxisGet(axis), yMin, yMax);
    // Joining is off during the build, so later curves receive copies of this axis.
    // EndDefaultLayout switches it on and merges the copies that match.
    BuildDefaultCurves(
        [this](const THVKDataObject&) {
            const int s = SurfaceCreate();
            SurfaceMoveToBand(s, 0);
            return s;
        },
        [this, axis](int s, const THVKDataObject&) { SurfaceAssignYAxis(s, axis); });
    EndDefaultLayout(true, xMin, xMax);
}

// Painting and printing ------------------------------------------------------------------------

void THVKGrafyxUI::SelectClip(TCanvas* Canvas, const TRect* Rect) {
    // True for the canvas that Paint is working on, if it came with a clip of its own. The flicker
    // bitmap and a printer canvas are treated without that limit.
    const bool own = Canvas == FPaintCanvas && FSystemClip;
    if (!Rect) {
        // Clearing the clip on the painted canvas goes back to the clip it came with, not to an
        // unlimited one.
        Canvas->SelectClipRgn(own ? &*FSystemClip : nullptr);
        return;
    }
    // Clip regions are in device coordinates, so the logical rectangle is converted first.
    TRegion region(Canvas->LPtoDP(*Rect));
    if (own) region = region.Combine(*FSystemClip, rgnAnd);
    Canvas->SelectClipRgn(&region);
}

// White for printing and for black and white, so that screen colors do not fill the paper.
TColor THVKGrafyxUI::Background(TColor Screen) const { return IsPrinting || ForceBlackAndWhite ? clWhite : Screen; }

namespace {
// A 3D frame inside R; black and three pixels wide while printing, black in black and white.
void ChartFrame(TCanvas* Canvas, TRect R, TColor Top, TColor Bottom) {
    if (IsPrinting) {
        Frame3D(Canvas, R, clBlack, clBlack, 3);
    } else if (ForceBlackAndWhite) {
        Frame3D(Canvas, R, clBlack, clBlack, 1);
    } else {
        Frame3D(Canvas, R, Top, Bottom, 1);
    }
}

// Draws the band's overlay, grid and curves, each curve with its symbol bitmap's canvas locked.
void DrawBandContent(THVKBand& Band, TCanvas* Canvas) {
    // The order is the stacking: event ranges lie below the grid, and the curves on top of both.
    Band.OverlayBand->Redraw(Canvas);
    Band.Grid->Redraw(Canvas);
    for (THVKSurface* s : Band.Surfaces) {
        TCanvasLock symbols(s->SymbolBitmap->Canvas());
        s->Redraw(Canvas);
    }
}
}  // namespace

void THVKGrafyxUI::DrawCursors(TCanvas* Canvas) {
    for (auto& c : FCursors) {
        // A handle of -1 means that the cursor follows no curve, so there is no position to draw.
        if (!c->Visible || c->SurfaceHandle == -1) continue;
        // Brings the cursor in line with its curve first, since the curve may have changed since
        // the last paint.
        c->Update();
        c->Draw(Canvas);
    }
}

void THVKGrafyxUI::Paint() {
    if (!EnablePaint) return;
    const bool designing = ComponentState().Contains(csDesigning);
    // In the form designer an empty chart gets a sample curve, 100 points of a sine wave, so that
    // its appearance can be judged. The object joins the list, so this happens once as long as it
    // stays there.
    if (designing && FDataObjects.empty()) {
        auto* demo = New<THVKDataObjectMemoryArrayNew>(0.0, 0.1, 5.12, 1.0, 0.0, -1.0, 1.0, "Volt", "", false, -1);
        std::vector<float> samples(100);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(std::sin(0.2 * static_cast<double>(i)));
        demo->SetData(std::span<const float>(samples));
        DataObjectAdd(demo);
        SettingCreateDefaultOneBandOneAxis();
    }
    TCanvas* canvas = Canvas();
    TCanvasLock canvasLock(canvas);
    // Held to the end of the paint, so that curves and data objects cannot be cleared meanwhile.
    TSectionLock lock(*FLock);
    // Clips chosen on the control canvas stay inside the part of it this paint may touch.
    struct TClipScope {
        THVKGrafyxUI* Chart;
        ~TClipScope() {
            Chart->FPaintCanvas = nullptr;
            Chart->FSystemClip.reset();
        }
    } clipScope{this};
    FPaintCanvas = canvas;
    if (FPartialClip) {
        TRegion part = *FPartialClip;
        // The partial clip is in control coordinates; the canvas origin moves it to device
        // coordinates.
        part.Offset(canvas->Origin().X, canvas->Origin().Y);
        canvas->ExtSelectClipRgn(&part, rgnAnd);
    }
    // A copy is kept because the canvas's own region changes with each SelectClip below.
    if (canvas->ClipRegion()) FSystemClip = *canvas->ClipRegion();

    if (ReduceFlicker) {
        TCanvas* bitmap = FBitmap->Canvas();
        TCanvasLock bitmapLock(bitmap);
        // A bitmap of another size holds nothing usable, so it gets the new size and is painted
        // completely. This is also the first paint, from which on FBitmapPaintEnabled permits
        // painting into it.
        if (FBitmap->Width() != Width() || FBitmap->Height() != Height()) {
            FBitmap->SetSize(Width(), Height());
            FRedrawAll = true;
            FBitmapPaintEnabled = true;
            if (designing) SettingCreateDefaultOneBandOneAxis();
            DoPaint(bitmap);
        }
        if (designing && FRedrawAll) SettingCreateDefaultOneBandOneAxis();
        // A complete redraw changes what the bitmap shows as much as new content does.
        if ((FContentChanged || FRedrawAll) && FBitmapPaintEnabled) {
            DoPaint(bitmap);
            FContentChanged = false;
            bitmap->SelectClipRgn(nullptr);  // DoPaint leaves the legend's
            // Here the cursor becomes part of the bitmap, so moving it means painting the bitmap
            // again; MoveCursor asks for that in this mode.
            if (ReduceFlickerForCursor) DrawCursors(bitmap);
        }
        // A clip that DoPaint, Redraw or a strip-chart shift left narrows one paint only.
        bitmap->SelectClipRgn(nullptr);
        // If nothing has changed, this copy is all the work for bands, axes and legend.
        canvas->Draw(0, 0, FBitmap.get());
    } else {
        DoPaint(canvas);
    }

    // Each band's selection markers narrow the clip to that band, so it is cleared before and
    // after each of them.
    SelectClip(canvas, nullptr);
    for (auto& band : FBands) {
        band->OverlayBand->RedrawSelectionMarkers(canvas);
        SelectClip(canvas, nullptr);
    }
    for (auto& band : FBands) band->DrawTimeMarker(canvas);
    // Drawn over the copied picture, so a moved cursor leaves the bitmap untouched.
    if (!ReduceFlickerForCursor) DrawCursors(canvas);
    if (FZoomActive) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(clBlack);
        // The rectangle may have been dragged to the left or upwards, so its corners are put in
        // order first.
        canvas->FrameRect(Ordered(FZoomRect));
    }
    if (OnPaintOverlay) OnPaintOverlay(this);
}

void THVKGrafyxUI::DoPaint(TCanvas* Canvas) {
    UpdateLegend();  // the curves draw their line numbers
    // The control has been moved to the print rectangle while printing, so its bounds and not its
    // client area give the place on the page.
    const TRect r = IsPrinting ? BoundsRect() : TRect{0, 0, Width(), Height()};
    TCanvas* bitmap = FBitmap->Canvas();
    if (FRedrawAll) {
        // Drops any narrower clip that Redraw has put on the bitmap, as all of it is to be
        // painted.
        SelectClip(bitmap, &r);
        SelectClip(Canvas, &r);
        // The bands fill themselves below, so the fill leaves them out.
        TSavedDC saved(Canvas);
        for (auto& band : FBands) Canvas->ExcludeClipRect(band->BoundingRect);
        FillSolid(Canvas, IsPrinting ? r : ClientRect(), Background(Color()));
    } else {
        // Only the bands are repainted, within a clip that Redraw may have narrowed.
        auto narrow = [&](TCanvas* c) {
            if (c == FPaintCanvas) {
                // On the painted canvas the clip is set anew within the limits of this paint. The
                // bitmap's clip is cut further instead, so that a smaller rectangle chosen by
                // Redraw stays in force.
                SelectClip(c, &FBandArea);
            } else {
                c->IntersectClipRect(FBandArea);
            }
        };
        narrow(bitmap);
        // When painting goes into the bitmap, both names mean the same canvas and one cut is
        // enough.
        if (Canvas != bitmap) narrow(Canvas);
    }
    for (int b = 0; b < BandCount(); ++b) BandRedraw(b, Canvas);
    DrawBandsLeftOut(Canvas);
    if (DrawYAxisAssignment) DrawYAxisAssignments(Canvas);
    FXAxis->Redraw(Canvas);
    // Frames and legend come after the bands and axes, whose fills would otherwise cover them.
    DoPaintFrames(Canvas, IsPrinting);
    // Reset after the bands, because BandRedraw reads the flag.
    FRedrawAll = false;
    if (OnPaint) OnPaint(this);
}

void THVKGrafyxUI::DrawBandsLeftOut(TCanvas* Canvas) {
    const int count = BandCount(), shown = BandsShown();
    if (shown >= count) return;
    // With two of three bands shown the text names band 3 alone; with one of three it says bands 2
    // to 3.
    const std::string text = shown + 1 == count
                                 ? "Band " + IntToStr(count) + " is not shown: the chart is too low for it"
                                 : "Bands " + IntToStr(shown + 1) + " to " + IntToStr(count) +
                                       " are not shown: the chart is too low for them";
    Canvas->Font()->Assign(Font());
    if (ForceBlackAndWhite || IsPrinting) Canvas->Font()->SetColor(clBlack);
    Canvas->Brush()->SetStyle(bsClear);
    // The row at the lower edge of the band area, which ReformatBands has kept free for this note.
    Canvas->TextOut(FBandArea.Left, FBandArea.Bottom - Canvas->TextHeight(text), text);
}

void THVKGrafyxUI::DrawYAxisAssignments(TCanvas* Canvas) {
    std::vector<int> used;
    for (int b = 0; b < BandsShown(); ++b) {
        THVKBand* band = FBands[static_cast<size_t>(b)].get();
        band->YAxisGetUsed(used);
        for (int n : used) {
            THVKYAxis* axis = YAxisGet(n);
            if (!axis) continue;
            std::vector<int> labels;
            for (const THVKSurface* s : band->Surfaces) {
                // Only curves with a legend entry have a number that the reader can look up.
                if (s->InLegend && s->YAxisNumber == n) labels.push_back(s->LineNumber);
            }
            const std::string text = CurveNumberRuns(labels);
            if (text.empty()) continue;
            // Also leaves the axis's font on the canvas, in which the text is measured and written
            // below.
            const int above = CurveNumberRise(Canvas, *axis);
            Canvas->Brush()->SetStyle(bsClear);
            const TRect a = axis->GetDrawRect();
            // Centers the text over the axis: edges 0 and 40 with a text 10 wide give column 15.
            Canvas->TextOut((a.Left + a.Right) / 2 - Canvas->TextWidth(text) / 2, a.Top - above, text);
        }
    }
}

void THVKGrafyxUI::DoPaintFrames(TCanvas* Canvas, bool Print) {
    if (BorderStyle() == bsSingle) {
        TRect client = ClientRect();
        // The client rectangle starts at zero, while the page needs the position of the print
        // rectangle.
        if (Print) client = OffsetRect(client, TPoint{Left(), Top()});
        if (Print || ForceBlackAndWhite) {
            Frame3D(Canvas, client, clBlack, clBlack, Print ? 3 : 1);
        } else {
            Frame3D(Canvas, client, ColorHighLight, ColorShadow, 1);
        }
    }
    for (int n = 0; n < BandsShown(); ++n) {
        const TRect& b = FBands[static_cast<size_t>(n)]->BoundingRect;
        // One row larger than the band at top and bottom, so those frame lines stand outside its
        // picture. Shadow above and highlight below make the band look sunken.
        ChartFrame(Canvas, TRect{b.Left, b.Top - 1, b.Right, b.Bottom + 1}, BandColorShadow, BandColorHighLight);
    }
    if (LegendAlignment == hvklalHide) return;
    const TRect legend = FLegend->GetBoundingRect();
    // The clip stays on the legend afterwards, so a caller that goes on drawing has to clear it.
    SelectClip(Canvas, &legend);
    FillSolid(Canvas, legend, Background(LegendColor));
    FLegend->Redraw(Canvas);
    ChartFrame(Canvas, legend, LegendColorShadow, LegendColorHighLight);
}

void THVKGrafyxUI::BandRedraw(int Band, TCanvas* Canvas) {
    THVKBand* band = BandGet(Band);
    // A band left out of the layout has no place to draw in, nor its axes.
    if (!band || Band >= BandsShown()) return;
    bool dirty = false;
    // The call stands before the "or", so each curve is asked even when an earlier one has changed
    // already.
    for (THVKSurface* s : band->Surfaces) dirty = s->GetChanged() || dirty;
    // A complete redraw has cleared the band, so it is painted whether its curves changed or not.
    if (dirty || !ReduceFlicker || FRedrawAll) {
        FillSolid(Canvas, band->BoundingRect, Background(BandColor));
        // Drawing the content may narrow the clip; the axes below lie outside the band and need
        // the former one back.
        TSavedDC saved(Canvas);
        DrawBandContent(*band, Canvas);
        THVKGrafyxEventOverlayBand& overlay = *band->OverlayBand;
        if (overlay.Interactive->Enabled) {
            // The range being drawn by the user is put over the curves, with the scale that the
            // overlay has for this band.
            overlay.Interactive->Draw(Canvas, overlay.Scale, overlay.Offset, overlay.GetBoundingRect());
        }
    }
    std::vector<int> used;
    band->YAxisGetUsed(used);
    // Axes are drawn even when the band was not, so a change in labels alone shows up.
    for (int n : used) {
        THVKYAxis* axis = YAxisGet(n);
        if (!axis) continue;
        Canvas->Font()->Assign(axis->Font());
        const int half = Canvas->TextHeight("0789,") / 2;
        const TRect a = axis->GetDrawRect();
        // The labels at both ends stand half out of the axis, so the strip cleared is half a text
        // height longer on either side.
        FillSolid(Canvas, TRect{a.Left, a.Top - half, a.Right, a.Bottom + half}, Background(Color()));
        axis->Redraw(Canvas);
    }
}

void THVKGrafyxUI::Redraw(const TRect& Rect) {
    // BandRedraw skips bands without changed curves when drawing through the bitmap, so all are
    // marked to get repainted.
    for (auto& s : FSurfaces) s->SetChanged(true);
    FContentChanged = true;
    // The whole client area includes margins and legend, which are cleared only in a complete
    // redraw.
    if (Rect == TRect{0, 0, Width(), Height()}) FRedrawAll = true;
    // DoPaint cuts this clip further for a partial redraw, which limits the painting to Rect.
    SelectClip(FBitmap->Canvas(), &Rect);
    Paint();
}

void THVKGrafyxUI::Print(TCanvas* Canvas, const TRect& Rect, bool BlackAndWhite) {
    const bool oldBlackAndWhite = ForceBlackAndWhite;
    const bool oldEnablePaint = EnablePaint;
    const bool oldVisible = Visible();
    const TRect oldBounds = BoundsRect();
    // Whatever fails, the control comes back as it was; the error passes on.
    auto restore = [&] {
        // Has to be reset before the layout below, which would otherwise shift everything by the
        // control's position.
        IsPrinting = false;
        ForceBlackAndWhite = oldBlackAndWhite;
        SetBoundsRect(oldBounds);
        // If the layout fails, painting and visibility are still given back before the error goes
        // on.
        try {
            HelperFormatYAxis(this->Canvas());
        } catch (...) {
            EnablePaint = oldEnablePaint;
            SetVisible(oldVisible);
            throw;
        }
        EnablePaint = oldEnablePaint;
        SetVisible(oldVisible);
    };
    try {
        ForceBlackAndWhite = BlackAndWhite;
        IsPrinting = true;
        // Together with hiding the control, this keeps it from painting on the screen while it has
        // the size of the page.
        EnablePaint = false;
        SetVisible(false);
        // The layout reads its size and place from the control, so the control takes on the print
        // rectangle for a while.
        SetBounds(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
        // Laid out again with the target canvas, whose text sizes can differ from those of the
        // screen.
        HelperFormatYAxis(Canvas);
        FRedrawAll = true;
        DoPaint(Canvas);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void THVKGrafyxUI::SetReduceFlicker(bool Value) { StoreAndRedraw(ReduceFlicker, Value); }

// Interaction and scaling ----------------------------------------------------------------------

int THVKGrafyxUI::BandAt(const TPoint& Point) const {
    // Gives -1 for a point in a gap, on an axis or on the legend.
    for (int b = 0; b < BandCount(); ++b) {
        if (FBands[static_cast<size_t>(b)]->BoundingRect.Contains(Point)) return b;
    }
    return -1;
}

THVKBand* THVKGrafyxUI::ZoomableBand() {
    THVKBand* band = BandGet(FZoomBand);
    // The band may have been destroyed or flattened since the drag began. A width or height of
    // zero would be a divisor in ZoomBandTo, so the zoom is cancelled instead.
    if (!band || band->BoundingRect.Width() <= 0 || band->BoundingRect.Height() <= 0) {
        FZoomActive = false;
        return nullptr;
    }
    return band;
}

// Starts a zoom rectangle without size at the point. It becomes active when the point lies in a
// band, and that band is the one zoomed later.
void THVKGrafyxUI::SetZoomRect1(const TPoint& Point) {
    const int b = BandAt(Point);
    if (b >= 0) {
        FZoomBand = b;
        FZoomActive = true;
    }
    FZoomRect = TRect{Point.X, Point.Y, Point.X, Point.Y};
    Invalidate();
}

void THVKGrafyxUI::SetZoomRect2(const TPoint& Point) {
    if (!FZoomActive) return;
    const TRect old = Ordered(FZoomRect);
    FZoomRect.Right = Point.X;
    FZoomRect.Bottom = Point.Y;
    // For the old and the new rectangle, only narrow strips along the four edges are repainted, so
    // dragging does not redraw the inside. The extra pixel covers the frame line itself.
    for (const TRect& r : {old, Ordered(FZoomRect)}) {
        InvalidateRect(TRect{r.Left, r.Top, r.Right + 1, r.Top + 1});
        InvalidateRect(TRect{r.Right - 1, r.Top, r.Right + 1, r.Bottom + 1});
        InvalidateRect(TRect{r.Left, r.Bottom - 1, r.Right + 1, r.Bottom + 2});
        InvalidateRect(TRect{r.Left, r.Top, r.Left + 1, r.Bottom + 1});
    }
}

// Turns the pixel rectangle R into new limits for the band's y-axes and the common x-axis. R may
// reach outside the band, as in a pan; the values are then extended beyond the present limits.
void THVKGrafyxUI::ZoomBandTo(const THVKBand& Band, const TRect& R) {
    const TRect& b = Band.BoundingRect;
    std::vector<int> used;
    Band.YAxisGetUsed(used);
    for (int n : used) {
        THVKYAxis* axis = YAxisGet(n);
        if (!axis) continue;
        if (axis->AxisScale != axsLin) {
            // Rows and values are not proportional on such an axis, so the axis converts them
            // itself. The lower row gives the new minimum.
            axis->ZoomTo(axis->YKoo2YVal(R.Bottom), axis->YKoo2YVal(R.Top));
            continue;
        }
        auto value = [&](int y) {
            // Rows count downwards, so the top is the maximum. An axis from 0 to 10 over rows 100
            // to 300 gives 7.5 for row 150.
            return axis->Max + (axis->Min - axis->Max) * (y - b.Top) / static_cast<double>(b.Bottom - b.Top);
        };
        // Both values are worked out before the call, so the change of limits cannot affect the
        // second one.
        axis->ZoomTo(value(R.Bottom), value(R.Top));
    }
    THVKXAxis* x = FXAxis.get();
    if (x->AxisScale == axsLog) {
        x->ZoomTo(x->XKoo2XVal(R.Left), x->XKoo2XVal(R.Right));
        return;
    }
    auto value = [&](int column) {
        // A range of 0 to 10 over columns 50 to 250 gives 2.5 for column 100. Date-time axes take
        // this path too.
        return x->Min + (x->Max - x->Min) * (column - b.Left) / static_cast<double>(b.Right - b.Left);
    };
    x->ZoomTo(value(R.Left), value(R.Right));
}

void THVKGrafyxUI::DoZoom() {
    if (!FZoomActive) return;
    THVKBand* band = ZoomableBand();
    if (!band) return;
    FZoomRect = Ordered(FZoomRect);
    // A click without a drag, or a straight line, has no range to zoom to and ends the zoom.
    if (FZoomRect.Width() == 0 || FZoomRect.Height() == 0) {
        FZoomActive = false;
        return;
    }
    ZoomBandTo(*band, FZoomRect);
    // New limits can mean wider labels, so axes and bands are placed again.
    HelperFormatYAxis(GetDrawingCanvas());
    FZoomActive = false;
    Invalidate();
}

void THVKGrafyxUI::DoPan(const TPoint& FromPoint, const TPoint& ToPoint) {
    // A drag that did not move arms nothing: a rubber band left armed here would zoom on the
    // previous pan's rectangle at the next DoZoom.
    if (FromPoint == ToPoint) return;
    const int b = BandAt(FromPoint);
    if (b >= 0) {
        FZoomBand = b;
        FZoomActive = true;
    }
    if (!FZoomActive) return;
    THVKBand* band = ZoomableBand();
    if (!band) return;
    // The band's rectangle is moved against the drag and then zoomed to. Dragging 20 pixels to the
    // right over a band from 0 to 200 shows what lies at -20 to 180, so the picture follows the
    // mouse.
    FZoomRect = OffsetRect(band->BoundingRect, TPoint{FromPoint.X - ToPoint.X, FromPoint.Y - ToPoint.Y});
    ZoomBandTo(*band, FZoomRect);
    HelperFormatYAxis(GetDrawingCanvas());
    FZoomActive = false;
    Invalidate();
}

void THVKGrafyxUI::UnZoom() {
    FZoomActive = false;
    FXAxis->UnZoom();
    for (auto& a : FYAxes) a->UnZoom();
    HelperFormatYAxis(GetDrawingCanvas());
    Invalidate();
}

// Gives an axis a range of 2, 5 or 10 times a power of ten around the data. For 0 to 7 the step is
// 10, so the axis runs from -1.5 to 8.5. Answers false, with the axis unchanged, when the span is
// zero or not finite.
bool THVKGrafyxUI::RescaleAxis(THVKYAxis* Axis, double Lo, double Hi) {
    const double span = Hi - Lo;
    if (span == 0.0 || !std::isfinite(span)) return false;
    const bool logScale = Axis->AxisScale == axsLog || Axis->AxisScale == axsdB;
    int e = static_cast<int>(std::trunc(std::log10(std::fabs(span))));
    // The cut above goes towards zero, so spans below one need a correction: 0.05 has the
    // logarithm -1.3, which becomes -1 and then -2, and p is 0.01.
    if (span < 1) --e;
    const double p = std::pow(10.0, e);
    const double q = span / p;
    double m = static_cast<double>(Round(q));
    // Rounding may have gone down, which would cut off data: 2.3 rounds to 2, is raised to 3 and
    // then becomes 5.
    if (q > m) m += 1;
    m = m <= 2 ? 2 : m <= 5 ? 5 : 10;
    // Centers the data in the new range. With a fixed minimum the range is built upwards from the
    // present one.
    if (!YMinFixed) Axis->SetMin((Lo + Hi) / 2 - p * m / 2);
    if (logScale && Lo <= 0) Axis->SetMin(Lo);
    Axis->SetMax(Axis->Min + p * m);
    if (logScale) {
        // A logarithm needs limits above zero. A maximum that is not positive becomes 0.1, and
        // such a minimum is set five decades below the maximum.
        if (Axis->Max <= 0) Axis->SetMax(0.1);
        if (Axis->Min <= 0) Axis->SetMin(Axis->Max / 100000);
    }
    return true;
}

namespace {
// The sample of an x value, limited to 0 .. Count before it is rounded; nullopt without a step.
std::optional<int> SampleOf(double X, const THVKDataObject& D) {
    const double q = (X - D.XStart) / D.XStep;
    // A step of zero makes the quotient infinite or NaN; neither tells a sample.
    if (std::isnan(q) || D.XStep == 0.0) return std::nullopt;
    // The sample count is unsigned and may exceed int, so the limit is cut to what the answer can
    // hold.
    const double count = std::min<double>(D.SampleCount, std::numeric_limits<int>::max());
    // Limiting comes before the conversion, as a double outside the range of int has no defined
    // result. With XStart 0 and XStep 0.1, the x value 2.5 gives sample 25, and values before the
    // start give 0.
    return static_cast<int>(Round(std::clamp(q, 0.0, count)));
}
}  // namespace

// For each axis in use, collects the smallest and largest values of its curves and rescales the
// axis if they fit it badly. Curves without data, and on request invisible ones, are left out.
void THVKGrafyxUI::PerformAutoscale() {
    double lo = 0.0, hi = 0.0;
    std::vector<int> used;
    for (auto& band : FBands) {
        band->YAxisGetUsed(used);
        for (int n : used) {
            THVKYAxis* axis = YAxisGet(n);
            if (!axis) continue;
            // Set anew per axis, so that the limits of one axis do not run into the next.
            bool first = true;
            for (auto& s : FSurfaces) {
                if (s->YAxisNumber != n || s->DataObjectIndexYt == -1) continue;
                if (AutoscaleOnlyForVisibleSurfaces && !s->Visible) continue;
                THVKDataObject* d = DataObjectGet(s->DataObjectIndexYt);
                if (!d) continue;
                double mn = 0.0, mx = 0.0;
                bool answered;
                if (AutoscaleOnlyForVisibleRanges) {
                    const auto from = SampleOf(FXAxis->Min, *d), to = SampleOf(FXAxis->Max, *d);
                    const int count = static_cast<int>(std::min<uint32_t>(d->SampleCount, std::numeric_limits<int>::max()));
                    // If either end cannot be turned into a sample, the whole object is searched
                    // instead.
                    const int i0 = from && to ? *from : 0, i1 = from && to ? *to : count;
                    GrafyxDebugOutputString("Startindex = " + IntToStr(i0) + " Endindex = " + IntToStr(i1) +
                                            " Count = " + IntToStr(count) + "\r\n");
                    answered = d->GetMinMax(mn, mx, i0, i1);
                } else {
                    answered = d->GetMinMax(mn, mx);
                }
                // A curve without a range (no samples, a type without values) is left out.
                if (!answered) continue;
                if (first) {
                    lo = mn;
                    hi = mx;
                    first = false;
                } else {
                    lo = std::min(lo, mn);
                    hi = std::max(hi, mx);
                }
            }
            if (first) continue;  // no curve answered: the axis keeps its range
            // The fit is then judged from the fixed minimum and not from the lowest value.
            if (YMinFixed) lo = axis->Min;
            const bool logScale = axis->AxisScale == axsLog || axis->AxisScale == axsdB;
            // The axis is left alone while the data stays inside it and fills at least 40 percent.
            // On an axis from 0 to 10, data from 2 to 7 changes nothing, but 2 to 5 does, since 3
            // is less than 4.
            const bool leaves = lo < axis->Min || hi > axis->Max || hi - lo < (axis->Max - axis->Min) / 2.5;
            // A logarithmic or dB axis with a value at or below zero is rescaled in any case, so
            // that RescaleAxis can give it positive limits.
            if ((hi - lo != 0 && leaves) || (logScale && lo <= 0)) RescaleAxis(axis, lo, hi);
        }
        HelperFormatYAxis(GetDrawingCanvas());
        FZoomActive = false;
    }
    Invalidate();
}

THVKCursorObject* THVKGrafyxUI::GetCursorObjects(int Index) const {
    // Cursors are numbered 1 and 2 for callers; other numbers give null.
    return Index == 1 || Index == 2 ? FCursors[static_cast<size_t>(Index - 1)].get() : nullptr;
}

bool THVKGrafyxUI::ConnectCursorToSurface(int Cursor, int Surface) {
    THVKCursorObject* c = GetCursorObjects(Cursor);
    if (!c) return false;
    c->SetSurfaceHandle(Surface);
    // A surface of -1 disconnects the cursor and hides it.
    c->SetVisible(Surface != -1);
    if (const THVKSurface* s = SurfaceGet(Surface)) {
        // The cursor keeps the two parts of the curve's grid scale separately: x as a yes or no
        // for logarithmic, y as an axis scale.
        c->LogX = HVKIsLogX(s->GridScale);
        switch (s->GridScale) {
        case hvkgsLinLin:
        case hvkgsLogLin: c->YScaleKind = axsLin; break;
        case hvkgsLinLog:
        case hvkgsLogLog: c->YScaleKind = axsLog; break;
        case hvkgsLindB:
        case hvkgsLogdB: c->YScaleKind = axsdB; break;
        }
    }
    return true;
}

void THVKGrafyxUI::SetActiveCursorIndex(int Index) {
    // Other numbers leave the active cursor as it is.
    if (Index == 1 || Index == 2) {
        ActiveCursorIndex = Index;
        ActivateCursor();
    }
    Invalidate();
}

void THVKGrafyxUI::ActivateCursor() {
    // Both are switched off first, so at most one is active afterwards.
    for (auto& c : FCursors) c->Active = false;
    if (THVKCursorObject* c = GetCursorObjects(ActiveCursorIndex)) c->Active = true;
}

void THVKGrafyxUI::InvalidateChart() {
    // During a cursor move the request is only noted. MoveCursor then repaints the cursor's small
    // area instead of the whole control.
    if (FCursorMoving) {
        FCursorInvalidated = true;
        return;
    }
    Invalidate();
}

// Runs DoMove and repaints as little as the mode allows. The callers have made sure that the
// cursor is connected to a curve.
template <class Move>
void THVKGrafyxUI::MoveCursor(THVKCursorObject& C, Move&& DoMove) {
    if (ReduceFlickerForCursor) {
        // The cursor is painted into the bitmap, with everything else.
        FContentChanged = true;
        FRedrawAll = true;
        for (auto& s : FSurfaces) s->SetChanged(true);
        DoMove();
        return;
    }
    // Has to be taken before the move, as the old place could not be found afterwards.
    const TRegion before = C.DrawArea();
    FCursorInvalidated = false;
    {
        // The flag ends with this block, so the Invalidate below is not held back as well.
        TQvFlagScope moving(FCursorMoving);
        DoMove();
    }
    // The cursor asked for no repaint, so the screen is still right.
    if (!FCursorInvalidated) return;
    // Only the cursor's old and new place change on the screen: the bitmap is copied there and the
    // overlays drawn again, now, instead of the whole control at the next paint.
    if (!Showing()) {
        // A control that is not showing has nothing to update now; the next regular paint draws
        // the cursor.
        Invalidate();
        return;
    }
    FPartialClip = before.Combine(C.DrawArea(), rgnOr);
    // Takes the partial clip off even if Paint fails, or later paints would be cut to this area.
    struct TEnd {
        std::optional<TRegion>& Clip;
        ~TEnd() { Clip.reset(); }
    } end{FPartialClip};
    Paint();
}

void THVKGrafyxUI::CursorMouseMove(int X) {
    THVKCursorObject* c = GetCursorObjects(ActiveCursorIndex);
    // A cursor without a curve has nothing to move along.
    if (!c || c->SurfaceHandle == -1) return;
    MoveCursor(*c, [&] { c->MouseMove(X); });
}

void THVKGrafyxUI::CursorKeyPressed(uint16_t Key, TShiftState Shift) {
    THVKCursorObject* c = GetCursorObjects(ActiveCursorIndex);
    if (!c || c->SurfaceHandle == -1) return;
    MoveCursor(*c, [&] { c->KeyPressed(Key, Shift); });
}

// Moves the x range so that it ends near XMax, reusing the pixels already drawn where it can. The
// width of the range stays the same.
void THVKGrafyxUI::StripShiftXMax(double XMax) {
    THVKXAxis* x = FXAxis.get();
    const double min0 = x->Min, max0 = x->Max;
    const double span = max0 - min0;
    const double shift = XMax - max0;
    if (shift == 0 || FBands.empty()) return;
    const int w = FBands[0]->BoundingRect.Right - FBands[0]->BoundingRect.Left;
    // Pixels are reused only when the new window overlaps the old one and a pixel has a width.
    const bool scroll = span > 0 && std::isfinite(span) && w > 0 && shift < span && shift > -span;
    if (!scroll) {
        // No reuse is possible: the range is simply set, and the axis's change event has curves
        // and grids follow.
        x->SetMin(XMax - span);
        x->SetMax(XMax);
        return;
    }
    const double c = w / span;
    // The new maximum is moved by whole pixels, so that shifted and newly drawn parts meet. With
    // 200 pixels over a span of 10, a move from 10 to 10.13 is 2.6 pixels, cut to 2, which gives
    // 10.1.
    const double g = max0 + Floor(shift * c) / c;
    // Less than one pixel forwards: nothing moves. The old maximum stays, so the next call covers
    // the remainder too and no distance is lost.
    if (g == max0) return;
    TCanvas* canvas = GetDrawingCanvas();
    for (auto& band : FBands) {
        band->SurfaceShift(g);
        const TRect& b = band->BoundingRect;
        // Limited to the canvas's present clip and kept one pixel inside the band, clear of its
        // frame.
        TRect fill = IntersectRect(TRect{b.Left + 1, b.Top + 1, b.Right - 1, b.Bottom - 1}, canvas->ClipRect());
        // The strip is widened by one pixel on the side of the reused picture, left for a move
        // forwards and right for a move backwards, so that no seam remains.
        if (shift >= 0) {
            fill.Left -= 1;
        } else {
            fill.Right += 1;
        }
        FillSolid(canvas, fill, BandColor);
        DrawBandContent(*band, canvas);
        // Clears the clip of this band, which would keep the next one from being drawn.
        if (ReduceFlicker) canvas->SelectClipRgn(nullptr);
    }
    // The curves keep their scrolled scales, so the x-axis moves without telling them.
    x->OnChanged = nullptr;
    // Puts the handler back on each way out. Without it the chart would no longer notice changes
    // of the axis.
    struct TRebind {
        THVKGrafyxUI* Chart;
        ~TRebind() {
            Chart->FXAxis->OnChanged = [chart = Chart](TObject* Sender) { chart->XAxisHasChanged(Sender); };
        }
    } rebind{this};
    // The span is taken from the old limits, so repeated shifts do not stretch the window.
    x->SetMin(g - span);
    x->SetMax(g);
    // The axis strip is cleared as a whole before drawing, but a legend on the left must not be
    // wiped with it.
    const int left = LegendAlignment == hvklalLeft ? LegendGet()->GetBoundingRect().Right : 1;
    FillSolid(canvas, TRect{left, x->BoundingRect.Top, Width() - 1, x->BoundingRect.Bottom}, Color());
    x->Redraw(canvas);
    Invalidate();
}

void THVKGrafyxUI::CMMouseEnter(TMessage& Message) {
    if (OnMouseEnter) OnMouseEnter(this);
}

void THVKGrafyxUI::CMMouseLeave(TMessage& Message) {
    if (OnMouseLeave) OnMouseLeave(this);
}

// The two mouse messages end here and do not reach the base class; all others do.
void THVKGrafyxUI::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_MOUSEENTER: CMMouseEnter(Message); return;
    case CM_MOUSELEAVE: CMMouseLeave(Message); return;
    default: TCustomPanel::WndProc(Message);
    }
}

// Ties each published name to what reads it and what writes it. Entries that name a field twice,
// such as EnablePaint or LegendGap, store the value without a redraw, while those with a setter go
// through its checks and repaint. Default marks the value a property is taken to have when none is
// stored.
PUBLISHED(THVKGrafyxUI, TCustomPanel,
    PROPERTY("GapTop", &THVKGrafyxUI::GapTop, &THVKGrafyxUI::SetGapTop),
    PROPERTY("GapBottom", &THVKGrafyxUI::GapBottom, &THVKGrafyxUI::SetGapBottom),
    PROPERTY("GapLeft", &THVKGrafyxUI::GapLeft, &THVKGrafyxUI::SetGapLeft),
    PROPERTY("GapRight", &THVKGrafyxUI::GapRight, &THVKGrafyxUI::SetGapRight),
    PROPERTY("BandGap", &THVKGrafyxUI::BandGap, &THVKGrafyxUI::SetBandGap),
    PROPERTY("BandColor", &THVKGrafyxUI::BandColor, &THVKGrafyxUI::SetBandColor, Idents("TColor")),
    PROPERTY("BandColorHighLight", &THVKGrafyxUI::BandColorHighLight, &THVKGrafyxUI::SetBandColorHighLight,
             Idents("TColor")),
    PROPERTY("BandColorShadow", &THVKGrafyxUI::BandColorShadow, &THVKGrafyxUI::SetBandColorShadow, Idents("TColor")),
    PROPERTY("ColorHighLight", &THVKGrafyxUI::ColorHighLight, &THVKGrafyxUI::SetColorHighLight, Idents("TColor")),
    PROPERTY("ColorShadow", &THVKGrafyxUI::ColorShadow, &THVKGrafyxUI::SetColorShadow, Idents("TColor")),
    PROPERTY("LegendColor", &THVKGrafyxUI::LegendColor, &THVKGrafyxUI::SetLegendColor, Idents("TColor")),
    PROPERTY("LegendColorHighLight", &THVKGrafyxUI::LegendColorHighLight, &THVKGrafyxUI::SetLegendColorHighLight,
             Idents("TColor")),
    PROPERTY("LegendColorShadow", &THVKGrafyxUI::LegendColorShadow, &THVKGrafyxUI::SetLegendColorShadow,
             Idents("TColor")),
    PROPERTY("Color", &THVKGrafyxUI::Color, &THVKGrafyxUI::SetColor, Idents("TColor"), Default(clBtnFace)),
    PROPERTY("ReduceFlicker", &THVKGrafyxUI::ReduceFlicker, &THVKGrafyxUI::SetReduceFlicker),
    PROPERTY("XAxis", &THVKGrafyxUI::XAxis, &THVKGrafyxUI::SetXAxis),
    PROPERTY("DrawYAxisAssignment", &THVKGrafyxUI::DrawYAxisAssignment, &THVKGrafyxUI::SetDrawYAxisAssignment),
    PROPERTY("YAxisShowUnits", &THVKGrafyxUI::YAxisShowUnits, &THVKGrafyxUI::SetYAxisShowUnits),
    PROPERTY("YAxisShowValues", &THVKGrafyxUI::YAxisShowValues, &THVKGrafyxUI::SetYAxisShowValues),
    PROPERTY("YAxisShowUnitsInDataArea", &THVKGrafyxUI::YAxisShowUnitsInDataArea,
             &THVKGrafyxUI::SetYAxisShowUnitsInDataArea),
    PROPERTY("YAxisJoinIgnoreUnit", &THVKGrafyxUI::YAxisJoinIgnoreUnit, &THVKGrafyxUI::SetYAxisJoinIgnoreUnit,
             Default(false)),
    PROPERTY("EnablePaint", &THVKGrafyxUI::EnablePaint, &THVKGrafyxUI::EnablePaint),
    PROPERTY("LegendGap", &THVKGrafyxUI::LegendGap, &THVKGrafyxUI::LegendGap),
    PROPERTY("AutoConfigYAxis", &THVKGrafyxUI::AutoConfigYAxis, &THVKGrafyxUI::AutoConfigYAxis),
    PROPERTY("AutoConfigXAxis", &THVKGrafyxUI::AutoConfigXAxis, &THVKGrafyxUI::AutoConfigXAxis),
    PROPERTY("ActiveCursorIndex", &THVKGrafyxUI::ActiveCursorIndex, &THVKGrafyxUI::SetActiveCursorIndex),
    PROPERTY("XAxisUseEngineeringUnits", &THVKGrafyxUI::XAxisUseEngineeringUnits,
             &THVKGrafyxUI::SetXAxisUseEngineeringUnits),
    PROPERTY("YAxisUseEngineeringUnits", &THVKGrafyxUI::YAxisUseEngineeringUnits,
             &THVKGrafyxUI::SetYAxisUseEngineeringUnits),
    PROPERTY("ReduceFlickerForCursor", &THVKGrafyxUI::ReduceFlickerForCursor, &THVKGrafyxUI::ReduceFlickerForCursor),
    PROPERTY("AutoscaleOnlyForVisibleSurfaces", &THVKGrafyxUI::AutoscaleOnlyForVisibleSurfaces,
             &THVKGrafyxUI::AutoscaleOnlyForVisibleSurfaces),
    PROPERTY("AutoscaleOnlyForVisibleRanges", &THVKGrafyxUI::AutoscaleOnlyForVisibleRanges,
             &THVKGrafyxUI::AutoscaleOnlyForVisibleRanges),
    PROPERTY("IsStripcharting", &THVKGrafyxUI::IsStripcharting, &THVKGrafyxUI::SetIsStripcharting),
    PROPERTY("StripchartXAxisWidth", &THVKGrafyxUI::StripchartXAxisWidth, &THVKGrafyxUI::SetStripchartXAxisWidth),
    PROPERTY("LegendBase", &THVKGrafyxUI::LegendBase, &THVKGrafyxUI::SetLegendBase),
    PROPERTY("LegendAlignment", &THVKGrafyxUI::LegendAlignment, &THVKGrafyxUI::LegendAlignmentSet),
    PROPERTY("YMinFixed", &THVKGrafyxUI::YMinFixed, &THVKGrafyxUI::YMinFixed, Default(false)),
    PROPERTY("HideInvisibleSurfaces", &THVKGrafyxUI::HideInvisibleSurfaces, &THVKGrafyxUI::SetHideInvisibleSurfaces,
             Default(false)));

// Offers the chart on the component palette of the form designer.
void UHVKGrafyxInterface::Register() { RegisterComponents(PalettePage, {THVKGrafyxUI::StaticClass()}); }
