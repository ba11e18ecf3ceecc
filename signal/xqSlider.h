#pragma once
// A linear slider: a track split into up to 16 coloured value ranges, a button that the mouse drags,
// and a scale of labels and tick lines on one side or both, horizontal or vertical. A value change
// repaints only the strips the button left and entered.
#include <memory>
#include <string>

#include "platform/gfx/color.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "signal/XqLinearScale.h"
#include "signal/xqCommon.h"
#include "signal/xqGaugeUtils.h"

class TBitmap;
class TCanvas;
class TFont;
class TPicture;
class TFiler;
class TReader;
class TWriter;

class TXqSlider : public TCustomPanel {
    QV_CLASS(TXqSlider, TCustomPanel)
public:
    static constexpr int MaxRanges = 16;

    explicit TXqSlider(TComponent* AOwner);
    ~TXqSlider() override;

    std::string Version() const;
    std::string Copyright() const;
    void SetNothing(const std::string& Value) {}

    // The width of every 3-D frame (it stands in for the panel's bevel width).
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    int SliderWidth() const { return FSliderWidth; }
    void SeTXqSliderWidth(int Value);
    // Across the track; never more than the control's extent across less 2.
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int Value);
    // Along the track.
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int Value);
    int RangeNumber() const { return FRanges.Number; }
    void SetRangeNumber(int Value);  // 1..16
    int RangeCurrent() const { return FRanges.Current; }
    void SetRangeCurrent(int Value);  // 1..16
    int LabelingDecimals() const { return FLabelingDecimals; }
    void SetLabelingDecimals(int Value);
    int OffsetLower() const { return FOffsetLower; }
    void SetOffsetLower(int Value);
    int OffsetUpper() const { return FOffsetUpper; }
    void SetOffsetUpper(int Value);
    double Value() const { return FValue; }
    // Snapped to ValueStepWidth and clamped into the range; a change calls OnValueChange and repaints
    // the button at once. An undefined value is ignored.
    void SetValue(double Value);
    double ValueMin() const { return FValueMin; }
    void SetValueMin(double Value);  // only below ValueMax; Value stays
    double ValueMax() const { return FValueMax; }
    void SetValueMax(double Value);  // only above ValueMin; Value stays
    double ValueStepWidth() const { return FValueStepWidth; }
    void SetValueStepWidth(double Value);  // 0: continuous
    // Colour and limit of range RangeCurrent; 0 (and writes ignored) when it is not in use.
    double GetRangeLimit() const;
    void SetRangeLimit(double Value);
    TColor GetRangeColor() const;
    void SetRangeColor(TColor Value);
    double LabelingGap() const { return FLabelingGap; }
    void SetLabelingGap(double Value);  // only above 0; painting may raise it
    TSiPrefixesId LabelScientificUnitPosfix() const { return FLabelScientificUnitPosfix; }
    void SetLabelScientificUnitPosfix(TSiPrefixesId Value) { FLabelScientificUnitPosfix = Value; }
    const std::string& LabelTextPosfix() const { return FLabelTextPosfix; }
    void SetLabelTextPosfix(const std::string& Value) { FLabelTextPosfix = Value; }
    TColor BevelColor1() const { return FBevelColor1; }
    void SetBevelColor1(TColor Value);
    TColor BevelColor2() const { return FBevelColor2; }
    void SetBevelColor2(TColor Value);
    TColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(TColor Value);
    TColor ButtonBorderColor() const { return FButtonBorderColor; }
    void SetButtonBorderColor(TColor Value);
    // Stretched over the track's area (vertical sliders only).
    TPicture* PictureSlide() const { return FPictureSlide.get(); }
    void SetPictureSlide(const TPicture* Value);
    // Drawn over the button (or-ed) after the mask; it replaces the framed button.
    TPicture* PictureButton() const { return FPictureButton.get(); }
    void SetPictureButton(const TPicture* Value);
    // And-ed into the button's place first: white keeps the background, black clears it.
    TPicture* PictureMask() const { return FPictureMask.get(); }
    void SetPictureMask(const TPicture* Value);
    const std::string& ButtonCaption() const { return FButtonCaption; }
    void SetButtonCaption(const std::string& Value);
    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind Value);
    TFont* ButtonFont() const { return FButtonFont.get(); }
    void SetButtonFont(const TFont* Value);
    bool ButtonTransparent() const { return FButtonTransparent; }
    void SetButtonTransparent(bool Value);
    TFont* LabelingFont() const { return FLabelingFont.get(); }
    void SetLabelingFont(const TFont* Value);
    // Partial repaints composed off-screen.
    bool ReduceFlicker() const { return FReduceFlicker; }
    void SetReduceFlicker(bool Value);
    TLabelingOrientation LabelingOrientation() const { return FLabelingOrientation; }
    void SetLabelingOrientation(TLabelingOrientation Value);
    TLabelingStyle LabelingStyle() const { return FLabelingStyle; }
    void SetLabelingStyle(TLabelingStyle Value);
    TNotifyEvent OnValueChange;

    // Limits of ranges in use clamped into ValueMin..ValueMax; the last range in use ends at ValueMax.
    void CheckLimits();
    // Track and ranges; the scale; the button. Each on Canvas.
    void PainTXqSlider(TCanvas* Canvas);
    void PaintLabeling(TCanvas* Canvas);
    void PaintButton(TCanvas* Canvas);
    // Repaints around the button at OldValue and at Value.
    void PaintNewValue(TCanvas* Canvas, double OldValue);
    const TRect& ButtonRect() const { return FButtonRect; }
    const TRect& SlideRect() const { return FSlideRect; }
    int LabelHeight() const { return FLabelHeight; }
    int LastLabelWidth() const { return FLastLabelWidth; }
    // The button's offset from the track's start for a value.
    int ButtonOffset(double Value) const;

    void DefineProperties(TFiler* Filer) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    bool Vertical() const { return FKind == sbVertical; }
    int ExtentAcross() const { return Vertical() ? Width() : Height(); }
    // The track length that the button travels.
    int TrackLength() const;
    // (Value − ValueMin) / (ValueMax − ValueMin), 0 while the range has no width.
    double Share(double Value) const;
    bool HasGraphic(const TPicture* Picture) const;
    // The button's place for a value, as a value change repaints it.
    TRect NewValueRect(double Value) const;
    void PaintAll(TCanvas* Canvas);
    void ReadOldRange(TReader& Reader);
    void ReadDoubles(TReader& Reader);
    void WriteDoubles(TWriter& Writer);

    int FBevelWidth = 1;
    int FSliderWidth = 10;
    int FButtonWidth = 40;
    int FButtonHeight = 10;
    int FLabelingDecimals = 1;
    int FOffsetLower = 8;
    int FOffsetUpper = 8;
    double FValue = 0;
    double FValueMin = 0;
    double FValueMax = 100;
    double FValueStepWidth = 0;
    double FLabelingGap = 5;
    TSiPrefixesId FLabelScientificUnitPosfix = sipNone;
    std::string FLabelTextPosfix;
    TColor FBevelColor1 = clBtnHighlight;
    TColor FBevelColor2 = clBtnShadow;
    TColor FButtonColor = clBtnFace;
    TColor FButtonBorderColor = clBtnFace;
    std::unique_ptr<TPicture> FPictureSlide;
    std::unique_ptr<TPicture> FPictureButton;
    std::unique_ptr<TPicture> FPictureMask;
    std::string FButtonCaption;
    TScrollBarKind FKind = sbVertical;
    std::unique_ptr<TFont> FButtonFont;
    bool FButtonTransparent = false;
    std::unique_ptr<TFont> FLabelingFont;
    bool FReduceFlicker = false;
    TLabelingOrientation FLabelingOrientation = lboLeft;
    TLabelingStyle FLabelingStyle = lbsNone;
    TXqColorRanges FRanges;

    int FRememberedWidth = 0;
    int FRememberedHeight = 0;
    int FLastLabelWidth = 0;
    int FLabelHeight = 0;
    TRect FButtonRect;
    TRect FSlideRect;
    bool FDragging = false;
    TPoint FDragStart;
    double FDragValue = 0;
    std::unique_ptr<TBitmap> FBitmap;  // only while ReduceFlicker
};
