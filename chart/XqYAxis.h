#pragma once
// THVKYAxis: one vertical axis of a chart. It draws value labels, ticks and its axis line or 3D
// bar, optionally its unit text (rotated, or in the data area), answers how wide it must be, maps
// values to rows for the logarithmic and dB scales and keeps a one-level zoom memory.
#include <functional>
#include <memory>
#include <string>

#include "chart/UHVKGrafyxTypes.h"
#include "chart/UHVKGrafyxUtils.h"
#include "platform/core/types.h"
#include "platform/gfx/graphics.h"
#include "platform/stream/component.h"

class TCanvas;

// A font as the device takes it: its height already in the device's pixels, turned by its
// orientation. A canvas draws with it as selected, keeping its own text colour.
using THVKFontHandle = std::unique_ptr<TFontData>;

class THVKYAxis : public TPersistent {
    QV_CLASS(THVKYAxis, TPersistent)
public:
    THVKYAxis();
    ~THVKYAxis() override;

    static constexpr int LabelIndent = 10;  // pixels between the outer side and the labels

    double Min = 0.0;
    double Gap = 5.0;  // the linear drawing may widen it and writes the widened value back
    double Max = 10.0;  // Max < Min gives a reversed axis
    int Decimals = 1;
    THVKZoomMemory Zoom;
    double LogScale = 0.0;  // row = ln(value) x LogScale + LogOffset, of the last log or dB drawing
    double LogOffset = 0.0;
    int OffsetUpper = 0;
    int OffsetLower = 0;
    TColor Color3DTop = clBtnShadow;
    TColor ColorLine = clBtnShadow;
    TColor Color3DBottom = clBtnHighlight;
    THVKYAxisAlignment AxisAlignment = yalLeft;
    THVKAxisScale AxisScale = axsLin;
    THVKAxisStyle AxisStyle = ass3D;
    TRect BoundingRect{0, 0, 100, 100};
    bool ShowUnit = false;
    bool ShowValues = true;
    std::string YUnit;
    TNotifyEvent OnChanged;
    bool UseEngineeringUnits = false;
    int EngUnitDecade = 0;
    bool ShowUnitInDataArea = false;
    double dBReference = 1.0;
    double dBScale = 20.0;

    TFont* Font() const { return FFont.get(); }
    TFont* FontUnit() const { return FFontUnit.get(); }
    // The cached rotated unit font; nullptr while none is built.
    const TFontData* RotatedUnitFont() const { return FRotatedFont.get(); }
    bool RotatedFontValid() const { return FRotatedFontValid; }

    void Redraw(TCanvas* Canvas);
    void Resize(const TRect& Rect);
    TRect GetDrawRect() const { return BoundingRect; }
    int GetNeededWidth(TCanvas* Canvas);
    std::string GetFormatString() const;
    static std::string GetEngUnitString(int Decade) { return HVKEngUnitString(Decade); }
    static THVKFontHandle RotateFont(const TFont* Font, int Angle, THVKFontHandle Old);
    int Y2Log(double Value) const;
    double YKoo2YVal(int Pixel) const;
    void ZoomTo(double AMin, double AMax);
    void UnZoom();

    void SetMin(double Value);
    void SetMax(double Value);
    void SetGap(double Value);
    void SetDecimals(int Value);
    void SetOffsetLower(int Value);
    void SetOffsetUpper(int Value);
    void SetColorLine(TColor Value);
    void SetColor3DTop(TColor Value);
    void SetColor3DBottom(TColor Value);
    void SetAxisAlignment(THVKYAxisAlignment Value);
    void SetAxisScale(THVKAxisScale Value);
    void SetAxisStyle(THVKAxisStyle Value);
    void SetdBReference(double Value);
    void SetdBScale(double Value);
    void SetFont(const TFont* Value);
    void SetFontUnit(const TFont* Value);
    void SetShowUnit(bool Value) { ShowUnit = Value; }
    void SetShowValues(bool Value) { ShowValues = Value; }
    void SetYUnit(const std::string& Value) { YUnit = Value; }

    void DrawAxisLinear(TCanvas* Canvas);
    void DrawAxisLog(TCanvas* Canvas);
    // The least height (offsets included) at which the linear drawing writes two labels of different
    // values with text TextHeight high; 0 where it writes none at any height (another scale, or
    // without values), ten text heights where it needs more.
    int LabelledHeight(int TextHeight) const;
    void DrawAxisdB(TCanvas* Canvas);

private:
    void Notify();
    // How a linear drawing Height pixels high with its lowest row above Bottom labels the axis: the
    // direction S, the rows of a value (v x K + O), the tolerance T, the gap (widened where its ticks
    // would stand less than 2 pixels apart) and the label step; false where it draws nothing.
    struct TLinearLabels {
        double S = 1.0, K = -1.0, O = 0.0, T = 0.0, Gap = 0.0, Step = 0.0;
    };
    bool LinearLabels(int Height, int Bottom, int TextHeight, TLinearLabels& L) const;
    // The values the linear drawing labels, in the order it writes them.
    void ForLinearLabels(const TLinearLabels& L, const std::function<void(double)>& Visit) const;
    int H() const { return BoundingRect.Bottom - BoundingRect.Top - OffsetLower - OffsetUpper; }
    // The logarithmic mapping of the log and dB drawings; kept when Min and Max give no span.
    void CalcLogYPar();
    // Font, transparent text; answers the text height of the labels.
    int PrepareText(TCanvas* Canvas);
    void SetLinePen(TCanvas* Canvas, bool PrintBlack);
    void WriteLabel(TCanvas* Canvas, int Top, const std::string& Text);
    void AddTick(THVKLineBatch& Ticks, int Y) const;
    // The bar or line at the axis side; Log: the end rows of the logarithmic and dB drawings.
    void DrawAxisLine(TCanvas* Canvas, TColor LineColor, bool Log);
    void DrawUnit(TCanvas* Canvas);

    std::unique_ptr<TFont> FFont;
    THVKFontHandle FRotatedFont;
    bool FRotatedFontValid = true;
    std::unique_ptr<TFont> FFontUnit;
};
