#pragma once
// The chart control as its parts see it.

class TCanvas;
class THVKDataObject;
class THVKGrafyxEvents;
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
