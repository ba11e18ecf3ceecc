#pragma once
// A bar graph: a framed bar, horizontal or vertical, filled from ValueMin up to the value in the
// colours of up to 16 value ranges, with a scale beside it and an optional background picture.
#include <memory>
#include <string>

#include "platform/gfx/color.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "signal/xqCommon.h"
#include "signal/xqGaugeUtils.h"

class TCanvas;
class TFont;
class TPicture;
class TFiler;
class TReader;
class TWriter;

// The bar graph's own enumerations (the analogue meter has another TXqLabelingStyle).
namespace xqbargraphint {
enum TXqLabelingStyle { lbsNone, lbsLines, lbsLabels, lbsBoth, lbsSymmetric };
enum TXqLabelingOrientation { lboLeft, lboRight, lboAbove, lboBelow };
}  // namespace xqbargraphint
QV_ENUM_IDENTS(xqbargraphint::TXqLabelingStyle, xqbargraphint::lbsNone, xqbargraphint::lbsLines,
               xqbargraphint::lbsLabels, xqbargraphint::lbsBoth, xqbargraphint::lbsSymmetric)
QV_ENUM_IDENTS(xqbargraphint::TXqLabelingOrientation, xqbargraphint::lboLeft, xqbargraphint::lboRight,
               xqbargraphint::lboAbove, xqbargraphint::lboBelow)

class TXqBarGraphInt : public TCustomPanel {
    QV_CLASS(TXqBarGraphInt, TCustomPanel)
public:
    static constexpr int MaxRanges = 16;

    explicit TXqBarGraphInt(TComponent* AOwner);
    ~TXqBarGraphInt() override;

    std::string Version() const;
    std::string Copyright() const;
    void SetNothing(const std::string& Value) {}

    // The width of the bar's frame (it stands in for the panel's bevel width).
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    int BarWidth() const { return FBarWidth; }
    void SetSliderWidth(int Value);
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
    // Clamped into the range; the strip of the bar that changed is repainted at once. An undefined value
    // is ignored.
    void SetValue(double Value);
    double ValueMin() const { return FValueMin; }
    void SetValueMin(double Value);  // only below ValueMax
    double ValueMax() const { return FValueMax; }
    void SetValueMax(double Value);  // only above ValueMin
    // Both ends, unchecked.
    void SetValueParams(double Min, double Max);
    // Colour and limit of range RangeCurrent; 0 (and writes ignored) when it is not in use.
    double GetRangeLimit() const;
    void SetRangeLimit(double Value);
    TColor GetRangeColor() const;
    void SetRangeColor(TColor Value);
    double LabelingGap() const { return FLabelingGap; }
    void SetLabelingGap(double Value);  // only above 0
    TSiPrefixesId LabelScientificUnitPosfix() const { return FLabelScientificUnitPosfix; }
    void SetLabelScientificUnitPosfix(TSiPrefixesId Value) { FLabelScientificUnitPosfix = Value; }
    const std::string& LabelTextPosfix() const { return FLabelTextPosfix; }
    void SetLabelTextPosfix(const std::string& Value) { FLabelTextPosfix = Value; }
    TColor BevelColor1() const { return FBevelColor1; }
    void SetBevelColor1(TColor Value);
    TColor BevelColor2() const { return FBevelColor2; }
    void SetBevelColor2(TColor Value);
    TColor BarColor() const { return FBarColor; }
    void SetBarColor(TColor Value);
    TPicture* PictureBackground() const { return FPictureBackground.get(); }
    void SetPictureBackground(const TPicture* Value);
    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind Value);
    TFont* LabelingFont() const { return FLabelingFont.get(); }
    void SetLabelingFont(const TFont* Value);
    xqbargraphint::TXqLabelingOrientation LabelingOrientation() const { return FLabelingOrientation; }
    void SetLabelingOrientation(xqbargraphint::TXqLabelingOrientation Value);
    xqbargraphint::TXqLabelingStyle LabelingStyle() const { return FLabelingStyle; }
    void SetLabelingStyle(xqbargraphint::TXqLabelingStyle Value);

    // Limits of ranges in use clamped into ValueMin..ValueMax; the last range in use ends at ValueMax.
    void CheckLimits();
    // The framed bar filled in the range colours up to the value.
    void PaintSlider(TCanvas* Canvas);
    // The scale beside the bar on Canvas; it may raise LabelingGap.
    void PaintLabeling(TCanvas* Canvas);
    // Repaints the strip of the bar between the ends at OldValue and at Value.
    void PaintNewValue(TCanvas* Canvas, double OldValue);
    const TRect& BarRect() const { return FBarRect; }
    int LabelHeight() const { return FLabelHeight; }
    int LastLabelWidth() const { return FLastLabelWidth; }

    void DefineProperties(TFiler* Filer) override;

protected:
    void Paint() override;

private:
    // A range the bar can be drawn on (ValueMin below ValueMax).
    bool RangeDrawable() const;
    void ReadRange(TReader& Reader);
    void WriteRange(TWriter& Writer);

    int FBevelWidth = 1;
    int FBarWidth = 10;
    int FLabelingDecimals = 1;
    int FOffsetLower = 8;
    int FOffsetUpper = 8;
    double FValue = 0;
    double FValueMin = 0;
    double FValueMax = 100;
    double FLabelingGap = 5;
    TSiPrefixesId FLabelScientificUnitPosfix = sipNone;
    std::string FLabelTextPosfix;
    TColor FBevelColor1 = clBtnHighlight;
    TColor FBevelColor2 = clBtnShadow;
    TColor FBarColor = clBtnFace;
    std::unique_ptr<TPicture> FPictureBackground;
    TScrollBarKind FKind = sbVertical;
    std::unique_ptr<TFont> FLabelingFont;
    xqbargraphint::TXqLabelingOrientation FLabelingOrientation = xqbargraphint::lboLeft;
    xqbargraphint::TXqLabelingStyle FLabelingStyle = xqbargraphint::lbsNone;
    TXqColorRanges FRanges;
    int FLabelHeight = 0;
    int FLastLabelWidth = 0;
    TRect FBarRect;
};
