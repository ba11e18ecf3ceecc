#pragma once
// The chart's bands: each band is a horizontal strip of the chart in which some of the chart's
// curves are drawn over the band's grid and event overlay, with an optional time marker. A band
// keeps its curves' y ranges and its grid in step with their y-axes and scrolls its curves by whole
// pixels while strip-charting.
#include <memory>
#include <string>
#include <vector>

#include "chart/UHVKGrafyxTypes.h"
#include "platform/core/object.h"
#include "platform/core/types.h"
#include "platform/gfx/graphics.h"

class TCanvas;
class THVKDataObject;
class THVKGrafyxEventOverlayBand;
class THVKGrafyxEvents;
class THVKGrid;
class THVKSurface;
class THVKYAxis;

// What the parts of a chart (bands, cursors) ask of the chart control that holds them. Curves,
// data objects and y-axes are named by their numbers in the chart; out-of-range numbers give nil.
class THVKChartHost {
public:
    virtual ~THVKChartHost() = default;

    virtual int SurfaceCount() const = 0;
    virtual THVKSurface* SurfaceGet(int Index) const = 0;
    virtual int DataObjectCount() const = 0;
    virtual THVKDataObject* DataObjectGet(int Index) const = 0;
    virtual int YAxisCount() const = 0;
    virtual THVKYAxis* YAxisGet(int Index) const = 0;
    // The event list the overlay bands show.
    virtual THVKGrafyxEvents* GetEvents() const = 0;
    // Curves join a y-axis whatever their units.
    virtual bool GetYAxisJoinIgnoreUnit() const = 0;
    // The canvas a band scrolls on: the off-screen bitmap's when the chart reduces flicker, else
    // the control's own.
    virtual TCanvas* GetDrawingCanvas() = 0;
    // The off-screen bitmap's canvas.
    virtual TCanvas* GetFlickerCanvas() = 0;
    virtual void InvalidateChart() = 0;
};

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

private:
    THVKYAxis* AxisOf(const THVKSurface* Surface) const;

    // Cleared by the destructor; the bound events reach the band through it.
    std::shared_ptr<THVKBand*> FSelf;
};
