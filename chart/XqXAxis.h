#pragma once
// THVKXAxis: the one horizontal axis of a chart. It holds the x range, the tick gap and the label
// settings, draws labels, ticks and its 3D bar into the rectangle the chart's layout gives it,
// maps values to columns for a logarithmic scale and keeps a one-level zoom memory.
#include <memory>
#include <string>

#include "chart/UHVKGrafyxTypes.h"
#include "chart/UHVKGrafyxUtils.h"
#include "platform/core/types.h"
#include "platform/gfx/graphics.h"
#include "platform/stream/component.h"

class TCanvas;

class THVKXAxis : public TPersistent {
    QV_CLASS(THVKXAxis, TPersistent)
public:
    THVKXAxis();
    ~THVKXAxis() override;

    double Min = 0.0;
    double Gap = 5.0;  // drawing may widen it and writes the widened value back
    double Max = 10.0;
    int Decimals = 1;
    THVKZoomMemory Zoom;
    double LogScale = 0.0;   // column = ln(value) x LogScale + LogOffset
    double LogOffset = 0.0;
    int OffsetRight = 0;
    int OffsetLeft = 0;
    TColor Color3DTop = clBtnShadow;
    TColor ColorLine = clBtnShadow;
    TColor Color3DBottom = clBtnHighlight;
    THVKXAxisAlignment AxisAlignment = xalTop;
    THVKAxisScale AxisScale = axsLin;
    TRect BoundingRect{0, 0, 100, 100};
    TNotifyEvent OnChanged;
    std::string Description;
    std::string XUnit;
    bool UseEngineeringUnits = false;  // written directly by the chart's layout pass
    int EngUnitDecade = 0;
    std::string DateTimeFormat = "hh:nn:ss";

    TFont* Font() const { return FFont.get(); }

    void Redraw(TCanvas* Canvas);
    void Resize(const TRect& Rect);
    int GetNeededHeight(TCanvas* Canvas);
    static std::string GetEngUnitString(int Decade) { return HVKEngUnitString(Decade); }
    void CalcLogXPar(const TRect& Rect);
    int X2Log(double Value) const;
    double XKoo2XVal(int Pixel) const;
    void ZoomTo(double AMin, double AMax);
    void UnZoom();

    void SetMin(double Value);
    void SetMax(double Value);
    void SetGap(double Value);
    void SetDecimals(int Value);
    void SetOffsetLeft(int Value);
    void SetOffsetRight(int Value);
    void SetColorLine(TColor Value);
    void SetColor3DTop(TColor Value);
    void SetColor3DBottom(TColor Value);
    void SetAxisAlignment(THVKXAxisAlignment Value);
    void SetAxisScale(THVKAxisScale Value);
    void SetFont(const TFont* Value);
    void SetXUnit(const std::string& Value) { XUnit = Value; }
    void SetDescription(const std::string& Value) { Description = Value; }

    void DrawAxisLinear(TCanvas* Canvas);
    void DrawAxisDateTime(TCanvas* Canvas);
    void DrawAxisLog(TCanvas* Canvas);

private:
    // Reruns the logarithmic mapping on the axis rectangle when the scale is logarithmic, then
    // fires OnChanged.
    void Refresh();
    void Notify();
    // Top of a label line: DistanceLines text heights further from the bar than the first line.
    int LabelTop(int H, int DistanceLines) const;
    void DrawBar(TCanvas* Canvas, int Right, bool PrintBlack);
    // The linear and date-time drawings; Text formats a label value.
    template <class Text>
    void DrawLinearLabels(TCanvas* Canvas, bool DateTime, Text&& text);

    std::unique_ptr<TFont> FFont;
};
