#pragma once
// A band of the chart: a horizontal strip in which some of the chart's curves are drawn over the
// band's grid and event overlay, with an optional time marker. A band keeps its curves' y ranges and
// its grid in step with their y-axes and scrolls its curves by whole pixels while strip-charting.
#include <memory>
#include <string>
#include <vector>

#include "chart/UHVKChartHost.h"
#include "chart/UHVKGrafyxTypes.h"
#include "platform/core/object.h"
#include "platform/core/types.h"
#include "platform/gfx/graphics.h"

class TCanvas;
class THVKGrafyxEventOverlayBand;
class THVKGrid;
class THVKSurface;
class THVKYAxis;

// The grid scale of a curve whose y-axis has the scale Y, keeping the x part of Current;
// axsDateTime keeps Current.
THVKGridScale HVKGridScaleForYAxis(THVKGridScale Current, THVKAxisScale Y);

class THVKBand : public TObject {
    QV_CLASS(THVKBand, TObject)
public:
    THVKBand(const TRect& Rect, THVKChartHost* AChart);
    ~THVKBand() override;

    std::vector<THVKSurface*> Surfaces;  // in drawing order; the chart owns them
    THVKChartHost* Chart = nullptr;
    TRect BoundingRect;
    TNotifyEvent OnChanged;
    std::unique_ptr<THVKGrid> Grid;
    std::unique_ptr<THVKGrafyxEventOverlayBand> OverlayBand;
    bool TimeMarkerShown = false;
    TDateTime TimeMarkerStart = 0.0;
    TDateTime TimeMarkerStop = 0.0;
    std::unique_ptr<TBrush> TimeMarkerBrush;
    std::unique_ptr<TPen> TimeMarkerPen;
    int HeightWeight = 1;

    void AddSurface(THVKSurface* Surface);
    void RemoveSurface(THVKSurface* Surface);
    bool ContainsSurface(const THVKSurface* Surface) const;
    int SurfaceCount() const { return static_cast<int>(Surfaces.size()); }
    THVKSurface* SurfaceGet(int Index) const;
    void BoundingRectGet(TRect& Rect) const { Rect = BoundingRect; }
    void BoundingRectSet(const TRect& Rect);
    void YAxisGetUsed(std::vector<int>& List) const;
    void GetNextMatchingSurface(double YMin, double YMax, const std::string& Unit, int StartIndex, int& Index) const;
    void HasChanged(TObject* Sender);
    void HasChangedYAxis(TObject* Sender);
    void SurfaceShift(double XMax);
    void SetTimeMarker(bool Visible, TDateTime Start, TDateTime Stop, const TBrush* Brush, const TPen* Pen);
    void DrawTimeMarker(TCanvas* Canvas);

    // HasChanged and HasChangedYAxis as change events to bind to surfaces and y-axes; once the band
    // is freed they do nothing.
    TNotifyEvent HasChangedEvent() const;
    TNotifyEvent HasChangedYAxisEvent() const;
    // The event is one of this band's two.
    bool IsBandEvent(const TNotifyEvent& Event) const;

private:
    THVKYAxis* AxisOf(const THVKSurface* Surface) const;

    // Cleared by the destructor; the bound events reach the band through it.
    std::shared_ptr<THVKBand*> FSelf;
};
