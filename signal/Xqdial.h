#pragma once
// A rotary knob: a shaded bezel and a coloured ring around a disc (drawn once into a bitmap), a
// circular scale of ticks and labels between two angles, an indicator that points at the value, an
// optional caption in the centre, and a mouse that turns the knob to where the pointer is.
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

enum TXqDialIndicator { diaCircle, diaTriangle, diaLine };
QV_ENUM_IDENTS(TXqDialIndicator, diaCircle, diaTriangle, diaLine)

// Angles are degrees clockwise from straight up; lengths in percent are percent of the knob radius.
// Widths and lengths are limited to the gauges' pixel limit, whatever a file holds.
class TXqDial : public TCustomPanel {
    QV_CLASS(TXqDial, TCustomPanel)
public:
    explicit TXqDial(TComponent* AOwner);
    ~TXqDial() override;

    std::string Version() const;
    std::string Copyright() const;
    void SetNothing(const std::string& Value) {}

    double ScaleAngle1() const { return FScaleAngle1; }
    void SetScaleAngle1(double Value);  // below ScaleAngle2, at least −360
    double ScaleAngle2() const { return FScaleAngle2; }
    void SetScaleAngle2(double Value);  // above ScaleAngle1, at most 360
    double ValueMin() const { return FValueMin; }
    void SetValueMin(double Value);  // raises Value to it, without OnValueChange
    double ValueMax() const { return FValueMax; }
    void SetValueMax(double Value);  // lowers Value to it, without OnValueChange
    double Value() const { return FValue; }
    // Snapped to ValueStepWidth, clamped into the range, then the indicator is repainted at once.
    void SetValue(double Value);
    double ValueGap() const { return FValueGap; }
    void SetValueGap(double Value);  // only above 0; the layout may raise it
    double ValueStepWidth() const { return FValueStepWidth; }
    void SetValueStepWidth(double Value);  // 0: continuous
    int BevelOuterWidth() const { return FBevelOuterWidth; }
    void SetBevelOuterWidth(int Value);  // negative: sunken
    int BevelInnerWidth() const { return FBevelInnerWidth; }
    void SetBevelInnerWidth(int Value);  // negative: raised
    int RingWidth() const { return FRingWidth; }
    void SetRingWidth(int Value);
    int ValueDecimals() const { return FValueDecimals; }
    void SetValueDecimals(int Value);
    int TickInner() const { return FTickInner; }
    void SetTickInner(int Value);
    int TickOuter() const { return FTickOuter; }
    void SetTickOuter(int Value);
    int IndicatorInner() const { return FIndicatorInner; }
    void SetIndicatorInner(int Value);
    int IndicatorOuter() const { return FIndicatorOuter; }
    void SetIndicatorOuter(int Value);
    TColor BevelColor() const { return FBevelColor; }
    void SetBevelColor(TColor Value);  // an RGB colour: a system colour is ignored
    TColor InnerColor() const { return FInnerColor; }
    void SetInnerColor(TColor Value);
    TColor RingColor() const { return FRingColor; }
    void SetRingColor(TColor Value);
    TColor IndicatorColor() const { return FIndicatorColor; }
    void SetIndicatorColor(TColor Value);
    bool Ticks() const { return FTicks; }
    void SetTicks(bool Value);
    bool Labels() const { return FLabels; }
    void SetLabels(bool Value);
    TXqDialIndicator IndicatorStyle() const { return FIndicatorStyle; }
    void SetIndicatorStyle(TXqDialIndicator Value);
    TNotifyEvent OnValueChange;

    // The layout of the scale: margins, knob radius, ticks and labels. The ticks keep at least 4
    // pixels apart along the arc, which may raise ValueGap.
    void CalcLabel();
    void CalcTicks();
    // Knob, ticks, labels, indicator and caption on Canvas (nothing but what the caller filled while
    // the scale is unusable).
    void StandardPaint(TCanvas* Canvas, const TRect& Rect);
    // Set when the scale has no length in pixels or no range: then only the background is painted
    // and SetValue ignores every value.
    bool ScaleUnusable() const { return FScaleUnusable; }
    int KnobRadius() const { return FRadius; }
    // Where the indicator was painted last.
    const TRect& IndicatorRect() const { return FIndicatorRect; }
    int LabelCount() const { return FLabelCount; }
    int TickCount() const { return FTickPoints / 2; }

    void DefineProperties(TFiler* Filer) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    // A range, a gap and two angles the scale can be laid out with.
    bool ScaleDefined() const;
    double Theta(double Value) const;  // the angle of a value
    TPoint PolarPoint(double Rho, double Degrees) const;
    double ArcLength() const;
    TRect KnobRect() const;
    int IndicatorHalf() const;  // half the side of the indicator's square
    TRect IndicatorBounds() const;
    // Text measured in the control's font, as the screen draws it.
    TSize TextSize(const std::string& Text) const;
    // The bitmap sized to the control, the layout and the knob drawn into it.
    void BuildKnob();
    // The layout again, and the knob when it has been built.
    void RebuildKnob();
    // The layout again; the knob is redrawn when the layout moved its edge.
    void Layout();
    void CalcKnob(TCanvas* Canvas, TRect Rect);
    void PaintShadedRing(TCanvas* Canvas, const TRect& Rect, double LightAngle);
    void PaintKnob(TCanvas* Canvas);
    void PaintTicks(TCanvas* Canvas, bool Draw);
    void PaintIndicator(TCanvas* Canvas);
    // The value at the pointer's angle; false at the centre or without a scale.
    bool PointerValue(int X, int Y, double& Value) const;
    void ReadRange(TReader& Reader);
    void WriteRange(TWriter& Writer);

    double FScaleAngle1 = -150;
    double FScaleAngle2 = 150;
    double FValueMin = 0;
    double FValueMax = 100;
    double FValue = 0;
    double FValueGap = 10;
    double FValueStepWidth = 0;
    int FBevelOuterWidth = 4;
    int FBevelInnerWidth = 4;
    int FRingWidth = 40;
    int FValueDecimals = 0;
    int FTickInner = 100;
    int FTickOuter = 110;
    int FIndicatorInner = 70;
    int FIndicatorOuter = 85;
    TColor FBevelColor = 0xFFFFFF;
    TColor FInnerColor = clBtnFace;
    TColor FRingColor = clBtnFace;
    TColor FIndicatorColor = clRed;
    bool FTicks = false;
    bool FLabels = false;
    TXqDialIndicator FIndicatorStyle = diaCircle;

    int FCenterX = 0;
    int FCenterY = 0;
    int FMarginX = 0;
    int FMarginY = 0;
    int FRadius = 0;
    int FKnobWidth = 0;
    int FKnobHeight = 0;
    TColor FKnobColor = 0;
    int FKnobRadius = 0;  // the radius the knob bitmap was drawn with
    bool FKnobBuilt = false;
    std::unique_ptr<TBitmap> FKnob;
    std::vector<TPoint> FTickList;  // inner and outer point of each tick
    int FTickCapacity = 0;
    int FTickPoints = 0;
    std::vector<std::string> FLabelTexts;
    std::vector<TPoint> FLabelPositions;
    int FLabelCapacity = 0;
    int FLabelCount = 0;
    bool FScaleUnusable = false;
    TRect FIndicatorRect;
    bool FDragging = false;
};
