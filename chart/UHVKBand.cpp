/*
 * Keeps a band's curves, grid, event overlay and y-axes in step in layout, scale and x range.
 * Adding a curve binds its change event, and that of its y-axis, to the band. When an axis reports
 * a change, its range and scale flow to the curves that carry its number, and to the grid if the
 * first curve is one of them. SurfaceShift moves the pixels already drawn and advances the x range
 * of curves, grid and overlay by the same distance. The first curve in the list is the reference
 * for both the grid and the scroll.
 */
#include "chart/UHVKBand.h"

#include <algorithm>
#include <unordered_set>

#include "chart/UHVKDrawSurface.h"
#include "chart/UHVKGrafyxEventOverlay.h"
#include "chart/UHVKGrafyxUtils.h"
#include "chart/XqYAxis.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"

THVKGridScale HVKGridScaleForYAxis(THVKGridScale Current, THVKAxisScale Y) {
    const bool logX = HVKIsLogX(Current);
    switch (Y) {
    case axsLin: return logX ? hvkgsLogLin : hvkgsLinLin;
    case axsLog: return logX ? hvkgsLogLog : hvkgsLinLog;
    case axsdB: return logX ? hvkgsLogdB : hvkgsLindB;
    case axsDateTime: break;
    }
    return Current;
}

THVKBand::THVKBand(const TRect& Rect, THVKChartHost* AChart)
    : Chart(AChart),
      BoundingRect(Rect),
      Grid(std::make_unique<THVKGrid>()),
      OverlayBand(std::make_unique<THVKGrafyxEventOverlayBand>(AChart ? AChart->GetEvents() : nullptr)),
      TimeMarkerBrush(std::make_unique<TBrush>()),
      TimeMarkerPen(std::make_unique<TPen>()),
      FSelf(std::make_shared<THVKBand*>(this)) {}

// The pointer is cleared as well as released: a link that has FSelf locked keeps it alive, and the
// null tells it that the band is gone.
THVKBand::~THVKBand() { *FSelf = nullptr; }

namespace {
// A band's change event as bound to a surface or a y-axis: it reaches the band while it lives, and
// tells which band it belongs to.
struct TBandLink {
    std::weak_ptr<THVKBand*> Band;
    bool YAxis = false;
    void operator()(TObject* Sender) const {
        auto band = Band.lock();
        if (!band || !*band) return;
        if (YAxis) {
            (*band)->HasChangedYAxis(Sender);
        } else {
            (*band)->HasChanged(Sender);
        }
    }
};
}  // namespace

TNotifyEvent THVKBand::HasChangedEvent() const { return TBandLink{FSelf, false}; }

TNotifyEvent THVKBand::HasChangedYAxisEvent() const { return TBandLink{FSelf, true}; }

bool THVKBand::IsBandEvent(const TNotifyEvent& Event) const {
    const auto* link = Event.target<TBandLink>();
    // Links match by sharing this band's FSelf, whichever of the two events they carry. A callable
    // of another type gives a null link and an expired link locks to null, so both answer false.
    return link && link->Band.lock() == FSelf;
}

THVKYAxis* THVKBand::AxisOf(const THVKSurface* Surface) const {
    const int n = Surface->YAxisNumber;
    return Chart && n >= 0 && n < Chart->YAxisCount() ? Chart->YAxisGet(n) : nullptr;
}

void THVKBand::AddSurface(THVKSurface* Surface) {
    if (!Surface || ContainsSurface(Surface)) return;
    Surfaces.push_back(Surface);
    Surface->Resize(BoundingRect);
    Surface->OnChanged = HasChangedEvent();
    if (THVKYAxis* axis = AxisOf(Surface)) axis->OnChanged = HasChangedYAxisEvent();
}

void THVKBand::RemoveSurface(THVKSurface* Surface) {
    auto it = std::find(Surfaces.begin(), Surfaces.end(), Surface);
    // Erasing keeps the drawing order of the rest. When the first curve goes, the next one becomes
    // the reference for grid and scroll.
    if (it != Surfaces.end()) Surfaces.erase(it);
}

bool THVKBand::ContainsSurface(const THVKSurface* Surface) const {
    return std::find(Surfaces.begin(), Surfaces.end(), Surface) != Surfaces.end();
}

THVKSurface* THVKBand::SurfaceGet(int Index) const {
    return Index >= 0 && Index < SurfaceCount() ? Surfaces[static_cast<size_t>(Index)] : nullptr;
}

void THVKBand::BoundingRectSet(const TRect& Rect) {
    BoundingRect = Rect;
    TRect inner = Rect;
    // Curves, grid and overlay end one pixel row above the band's own bottom: a Bottom of 200
    // gives them 199.
    inner.Bottom -= 1;
    Grid->Resize(inner);
    OverlayBand->Resize(inner);
    for (THVKSurface* s : Surfaces) s->Resize(inner);
    // An axis lays out all its curves when resized: one that curves share is resized once.
    std::unordered_set<const THVKYAxis*> resized;
    for (THVKSurface* s : Surfaces) {
        THVKYAxis* axis = AxisOf(s);
        if (!axis || !resized.insert(axis).second) continue;
        TRect r = axis->GetDrawRect();
        r.Top = inner.Top;
        r.Bottom = inner.Bottom;
        axis->Resize(r);
    }
}

void THVKBand::YAxisGetUsed(std::vector<int>& List) const {
    List.clear();
    for (const THVKSurface* s : Surfaces) {
        // Axes are listed in order of first use: curves on axes 2, 0, 2 and -1 give 2, 0.
        if (s->YAxisNumber >= 0 && std::find(List.begin(), List.end(), s->YAxisNumber) == List.end()) {
            List.push_back(s->YAxisNumber);
        }
    }
}

void THVKBand::GetNextMatchingSurface(double YMin, double YMax, const std::string& Unit, int StartIndex,
                                      int& Index) const {
    Index = -1;
    const bool ignoreUnit = Chart && Chart->GetYAxisJoinIgnoreUnit();
    // The search begins after StartIndex, so -1 starts it at the first curve and passing a found
    // Index back in continues it. The ranges must be exactly equal, and Index stays -1 when no
    // curve is left.
    for (int i = std::max(StartIndex + 1, 0); i < SurfaceCount(); ++i) {
        const THVKSurface* s = Surfaces[static_cast<size_t>(i)];
        if (s->YMin == YMin && s->YMax == YMax && (ignoreUnit || s->YUnit == Unit)) {
            Index = i;
            return;
        }
    }
}

void THVKBand::HasChanged(TObject*) {
    if (OnChanged) OnChanged(this);
}

void THVKBand::HasChangedYAxis(TObject* Sender) {
    if (!Chart) return;
    int n = -1;
    for (int i = 0; i < Chart->YAxisCount() && n < 0; ++i) {
        // The axis is recognised by its address. A sender that is none of the chart's axes leaves
        // n at -1 and changes nothing.
        if (Chart->YAxisGet(i) == Sender) n = i;
    }
    if (n < 0) return;
    THVKYAxis* axis = Chart->YAxisGet(n);
    const bool ignoreUnit = Chart->GetYAxisJoinIgnoreUnit();
    for (size_t i = 0; i < Surfaces.size(); ++i) {
        THVKSurface* s = Surfaces[i];
        if (s->YAxisNumber != n) continue;
        s->SetYMin(axis->Min);
        s->SetYMax(axis->Max);
        if (!ignoreUnit) s->SetYUnit(axis->YUnit);
        s->SetGridScale(HVKGridScaleForYAxis(s->GridScale, axis->AxisScale));
        // There is one grid but the curves may use several axes, so the first curve decides: a
        // change of an axis it does not use leaves the grid alone.
        if (i != 0) continue;
        Grid->SetGridScale(s->GridScale);
        Grid->SetYMin(axis->Min);
        Grid->SetYMax(axis->Max);
        Grid->SetYGap(axis->Gap);
        Grid->dBReference = axis->dBReference;
        Grid->dBScale = axis->dBScale;
    }
}

void THVKBand::SurfaceShift(double XMax) {
    if (Surfaces.empty()) return;
    const THVKSurface* first = Surfaces.front();
    const double min0 = first->XCurrentMin, max0 = first->XCurrentMax;
    const double span = max0 - min0;
    double newMin = XMax - span;
    int shift = 0;
    // Drawn pixels can be reused only where the old and new ranges overlap. Without an overlap
    // shift stays 0, nothing is scrolled and XMax is taken over unsnapped.
    if ((min0 < newMin && newMin < max0) || (min0 < XMax && XMax < max0)) {
        const TRect& R = BoundingRect;
        const int w = R.Right - R.Left + 1;
        // A range of 0 .. 100 on w = 500 pixels with XMax = 110.3 gives -51.5, truncated to -51.
        // The next line then makes XMax 110.2, so the range moves by exactly the pixels scrolled
        // and the old and new parts of a curve meet.
        shift = TruncClamp((max0 - XMax) / span * w, -w, w, 0);
        XMax = max0 - span * shift / w;  // snapped to whole pixels
        newMin = XMax - span;
        TCanvas* drawing = Chart ? Chart->GetDrawingCanvas() : nullptr;
        TCanvas* bitmap = Chart ? Chart->GetFlickerCanvas() : nullptr;
        if (drawing && bitmap) {
            const TRect inner{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
            TRect strip = drawing->ScrollDC(shift, 0, inner, inner);
            // The strip to redraw reaches at least 2 pixels back into the scrolled picture, so
            // that new drawing overlaps what is already there.
            const int widen = std::max(2, RoundClamp(first->XScale, 0, w, 0));
            if (shift < 0) {
                strip.Left -= widen;
            } else {
                strip.Right += widen;
            }
            const TRegion region(bitmap->LPtoDP(strip));
            bitmap->SelectClipRgn(&region);
        }
    }
    for (THVKSurface* s : Surfaces) {
        s->XCurrentMax = XMax;
        s->XCurrentMin = newMin;
        s->XOffset += shift;
    }
    Grid->SetXMin(newMin);
    Grid->SetXMax(XMax);
    OverlayBand->SetXMin(newMin);
    OverlayBand->SetXMax(XMax);
}

void THVKBand::SetTimeMarker(bool Visible, TDateTime Start, TDateTime Stop, const TBrush* Brush, const TPen* Pen) {
    TimeMarkerShown = Visible;
    TimeMarkerStart = Start;
    TimeMarkerStop = Stop;
    // A null brush or pen keeps the one set before.
    if (Brush) TimeMarkerBrush->Assign(Brush);
    if (Pen) TimeMarkerPen->Assign(Pen);
    if (Chart) Chart->InvalidateChart();
}

void THVKBand::DrawTimeMarker(TCanvas* Canvas) {
    if (!TimeMarkerShown) return;
    Canvas->SetPen(TimeMarkerPen.get());
    Canvas->SetBrush(TimeMarkerBrush.get());
    HVKDrawTimeRange(Canvas, TimeMarkerStart, TimeMarkerStop, OverlayBand->Scale, OverlayBand->Offset, BoundingRect);
}
