#pragma once
// An analogue pointer instrument: a circular scale band between two angles split into up to 16
// coloured value ranges, ticks, labels and two legends, and a needle that may overshoot the scale
// by 5 % of the range. A range can take part in limit checking, reported through OnRangeCheck.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/color.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/extctrls.h"

class TBitmap;
class TCanvas;
class TFiler;
class TReader;
class TWriter;

enum TXqIndicatorStyle { indNeedle, indWedge };
QV_ENUM_IDENTS(TXqIndicatorStyle, indNeedle, indWedge)
enum TXqTickStyle { ticNone, ticHalf, ticFull, ticLarge };
QV_ENUM_IDENTS(TXqTickStyle, ticNone, ticHalf, ticFull, ticLarge)
enum TXqLegendPosition { legLeft, LegRight, LegTop, LegBottom };
QV_ENUM_IDENTS(TXqLegendPosition, legLeft, LegRight, LegTop, LegBottom)

// The meter's own label placement (the bar graph has another TXqLabelingStyle).
namespace xqmeterInt {
enum TXqLabelingStyle { labNone, labInside, labOutside };
}  // namespace xqmeterInt
QV_ENUM_IDENTS(xqmeterInt::TXqLabelingStyle, xqmeterInt::labNone, xqmeterInt::labInside, xqmeterInt::labOutside)

// Range reports: −1 below the scale, −2 above it, else the checked range the value lies in (0: none).
using TXqRangeCheck = std::function<void(TObject* Sender, int Range)>;

class TXqMeterInt : public TCustomPanel {
    QV_CLASS(TXqMeterInt, TCustomPanel)
public:
    static constexpr int MaxRanges = 16;

    explicit TXqMeterInt(TComponent* AOwner);
    ~TXqMeterInt() override;

    std::string Version() const;
    std::string Copyright() const;
    void SetNothing(const std::string& Value) {}

    double MeterAngle1() const { return FMeterAngle1; }
    void SetMeterAngle1(double Value);  // below MeterAngle2, within −360..360
    double MeterAngle2() const { return FMeterAngle2; }
    void SetMeterAngle2(double Value);  // above MeterAngle1, within −360..360
    double ValueMin() const { return FValueMin; }
    void SetValueMin(double Value);
    double ValueMax() const { return FValueMax; }
    void SetValueMax(double Value);
    double Value() const { return FValue; }
    // Moves the needle at once (repainting only what it covered) and reports the range; an undefined
    // value is ignored.
    void SetValue(double Value);
    double ValueGap() const { return FValueGap; }
    void SetValueGap(double Value);  // only above 0
    int IndicatorScale() const { return FIndicatorScale; }
    void SetIndicatorScale(int Value);  // clamped into 0..200
    int MeterScaleWidth() const { return FMeterScaleWidth; }
    void SetMeterScaleWidth(int Value);  // clamped into 0..100
    int MeterScale() const { return FMeterScale; }
    void SetMeterScale(int Value);  // clamped into 50..210
    int RangeNumber() const { return FRangeNumber; }
    void SetRangeNumber(int Value);  // 1..16
    int RangeCurrent() const { return FRangeCurrent; }
    void SetRangeCurrent(int Value);  // 1..16
    int BevelOuterWidth() const { return FBevelOuterWidth; }
    void SetBevelOuterWidth(int Value);  // not negative
    int ValueDecimals() const { return FValueDecimals; }
    void SetValueDecimals(int Value);
    int MeterShiftX() const { return FMeterShiftX; }
    void SetMeterShiftX(int Value);  // clamped into −60..60
    int MeterShiftY() const { return FMeterShiftY; }
    void SetMeterShiftY(int Value);  // clamped into −60..60
    // Limit, colour and check flag of range RangeCurrent; 0 or false (and writes ignored) when it is
    // not in use.
    double GetRangeLimit() const;
    void SetRangeLimit(double Value);
    TColor GetRangeColor() const;
    void SetRangeColor(TColor Value);
    bool GetRangeCheck() const;
    void SetRangeCheck(bool Value);
    TColor IndicatorColor() const { return FIndicatorColor; }
    void SetIndicatorColor(TColor Value);
    bool ReduceFlicker() const { return FReduceFlicker; }
    void SetReduceFlicker(bool Value);
    const std::string& Legend1() const { return FLegend1; }
    void SetLegend1(const std::string& Value);
    const std::string& Legend2() const { return FLegend2; }
    void SetLegend2(const std::string& Value);
    TXqIndicatorStyle IndicatorStyle() const { return FIndicatorStyle; }
    void SetIndicatorStyle(TXqIndicatorStyle Value);
    xqmeterInt::TXqLabelingStyle LabelingStyle() const { return FLabelingStyle; }
    void SetLabelingStyle(xqmeterInt::TXqLabelingStyle Value);
    TXqTickStyle TickStyle() const { return FTickStyle; }
    void SetTickStyle(TXqTickStyle Value);
    TXqLegendPosition LegendPosition() const { return FLegendPosition; }
    void SetLegendPosition(TXqLegendPosition Value);
    TXqRangeCheck OnRangeCheck;

    // The value the needle shows: Value limited to 5 % of the range beyond either end.
    double NeedleValue() const { return FNeedleValue; }
    // Limits of ranges in use clamped into ValueMin..ValueMax; the last range in use ends at ValueMax.
    void CheckLimits();

    // The layout: pivot, margins, radii, ticks (at least 4 pixels apart along the arc, which may raise
    // ValueGap), labels and legends; then the band polygons and the scale line.
    void CalcLabel();
    void CalcTicks();
    void CalcPolygons();
    // Background and frame, then (while the scale is usable) band, ticks, labels, legends and needle.
    void StandardPaint(TCanvas* Canvas, const TRect& Rect);
    // Set when the label spacing or the tick arc has no length, or the range none.
    bool ScaleUnusable() const { return FScaleUnusable; }
    double OuterRadius() const { return FOuterRadius; }
    double InnerRadius() const { return FInnerRadius; }
    TPoint Pivot() const;
    int LabelCount() const { return FLabelCount; }
    int TickCount() const { return FTickPoints / 2; }

    void DefineProperties(TFiler* Filer) override;

protected:
    void Paint() override;

private:
    struct TRange {
        double Limit = 10;
        bool Check = false;
        TColor Color = 0x008000;
    };
    bool RangeAddressable() const;
    TRange& CurrentRange() { return FRanges[static_cast<size_t>(FRangeCurrent - 1)]; }
    const TRange& CurrentRange() const { return FRanges[static_cast<size_t>(FRangeCurrent - 1)]; }
    double Overshoot() const { return 0.05 * (FValueMax - FValueMin); }
    // Limits the needle value at one end of the overshoot interval, reporting Code when it moves.
    void ClampNeedleLow();
    void ClampNeedleHigh();
    void Report(int Code);
    bool ScaleDefined() const;
    double Theta(double Value) const;
    TPoint PolarPoint(double Rho, double Degrees, bool Rounded = false) const;
    double NeedleLength() const { return FIndicatorScale / 100.0 * FOuterRadius; }
    TSize TextSize(const std::string& Text) const;
    void CalcRadii();
    void CalcLegends();
    void Layout();  // CalcLabel and CalcPolygons
    // The canvas the needle moves on: the off-screen bitmap with ReduceFlicker, else the control's.
    TCanvas* NeedleCanvas();
    void MoveNeedle(double NeedleValue);
    void PaintScale(TCanvas* Canvas, bool Full);
    void PaintTicks(TCanvas* Canvas, bool Full);
    void PaintLegend(TCanvas* Canvas);
    void PaintIndicator(TCanvas* Canvas);
    void ReadRange(TReader& Reader);
    void WriteRange(TWriter& Writer);

    double FMeterAngle1 = -120;
    double FMeterAngle2 = 120;
    double FValueMin = -10;
    double FValueMax = 10;
    double FValue = 0;
    double FValueGap = 1;
    int FIndicatorScale = 100;
    int FMeterScaleWidth = 10;
    int FMeterScale = 100;
    int FRangeNumber = 1;
    int FRangeCurrent = 1;
    int FBevelOuterWidth = 1;
    int FValueDecimals = 0;
    int FMeterShiftX = 0;
    int FMeterShiftY = 0;
    TColor FIndicatorColor = clBlack;
    bool FReduceFlicker = false;
    std::string FLegend1;
    std::string FLegend2;
    TXqIndicatorStyle FIndicatorStyle = indWedge;
    xqmeterInt::TXqLabelingStyle FLabelingStyle = xqmeterInt::labOutside;
    TXqTickStyle FTickStyle = ticFull;
    TXqLegendPosition FLegendPosition = LegBottom;
    std::array<TRange, MaxRanges> FRanges{};
    double FNeedleValue = 0;
    int FLastRange = 0;
    double FInnerRadius = 0;
    double FOuterRadius = 0;

    int FPivotX = 0;
    int FPivotBottom = 0;  // the pivot's distance from the bottom edge
    int FMarginH = 0;
    int FMarginV = 0;
    double FTickRadius = 0;   // how far in the ticks reach, for a partial repaint
    double FLabelRadius = 0;  // where the labels stand, likewise
    std::vector<TPoint> FTickList;  // inner and outer point of each tick
    int FTickCapacity = 0;
    int FTickPoints = 0;
    std::vector<std::string> FLabelTexts;
    std::vector<TPoint> FLabelPositions;
    int FLabelCapacity = 0;
    int FLabelCount = 0;
    std::vector<TPoint> FScaleLine;
    int FScaleLineCapacity = 0;
    int FScaleLineCount = 0;
    struct TBand {
        std::vector<TPoint> Points;
        int Capacity = 0;
        int Count = 0;
    };
    std::array<TBand, MaxRanges> FBands;
    TPoint FLegend1Pos;
    TPoint FLegend2Pos;
    int FRememberedWidth = 0;
    int FRememberedHeight = 0;
    bool FCalculated = false;
    bool FScaleUnusable = false;
    std::unique_ptr<TBitmap> FBitmap;
};
