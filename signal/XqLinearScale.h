#pragma once
// The scale beside a straight track, shared by the slider and the bar graph: number labels and tick
// lines along a horizontal or vertical axis, on one side or both, with a label spacing that adapts
// to the text size and an optional SI prefix and unit text.
#include <string>

#include "platform/gfx/color.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/stdctrls.h"
#include "signal/xqCommon.h"

class TCanvas;
class TFont;

// The slider's label styles; the bar graph's are the same without lbsAsymmetric.
enum TLabelingStyle { lbsNone, lbsLines, lbsLabels, lbsBoth, lbsSymmetric, lbsAsymmetric };
QV_ENUM_IDENTS(TLabelingStyle, lbsNone, lbsLines, lbsLabels, lbsBoth, lbsSymmetric, lbsAsymmetric)

// lboLeft and lboAbove put the scale on the low-coordinate side, lboRight and lboBelow on the high.
enum TLabelingOrientation { lboLeft, lboRight, lboAbove, lboBelow };
QV_ENUM_IDENTS(TLabelingOrientation, lboLeft, lboRight, lboAbove, lboBelow)

// What a control hands to the scale painter, and what comes back.
struct TXqLinearScale {
    TScrollBarKind Kind = sbVertical;
    int Width = 0;   // the control's size
    int Height = 0;
    TLabelingStyle Style = lbsNone;
    TLabelingOrientation Orientation = lboLeft;
    double ValueMin = 0;
    double ValueMax = 0;
    double LabelingGap = 0;  // raised when tick lines would lie less than 2 pixels apart
    int LabelingDecimals = 0;
    const TFont* LabelingFont = nullptr;
    TSiPrefixesId Prefix = sipNone;
    std::string TextPosfix;
    TColor Color = clBtnFace;
    int AxisStart = 0;  // y0 (top) of a vertical axis, x0 (left) of a horizontal one
    int AxisEnd = 0;    // y1 (bottom), x1 (right)
    int Thickness = 0;  // of the track across the axis

    int LabelHeight = 0;     // out: the height of a label
    int LastLabelWidth = 0;  // out: the width of the last label measured
};

// The scale of a control that publishes the labelling properties under these names, along the axis
// from AxisStart to AxisEnd beside a track Thickness pixels thick.
template <class TGauge>
TXqLinearScale XqLinearScaleOf(const TGauge& Gauge, int AxisStart, int AxisEnd, int Thickness) {
    TXqLinearScale scale;
    scale.Kind = Gauge.Kind();
    scale.Width = Gauge.Width();
    scale.Height = Gauge.Height();
    scale.Style = static_cast<TLabelingStyle>(Gauge.LabelingStyle());
    scale.Orientation = static_cast<TLabelingOrientation>(Gauge.LabelingOrientation());
    scale.ValueMin = Gauge.ValueMin();
    scale.ValueMax = Gauge.ValueMax();
    scale.LabelingGap = Gauge.LabelingGap();
    scale.LabelingDecimals = Gauge.LabelingDecimals();
    scale.LabelingFont = Gauge.LabelingFont();
    scale.Prefix = Gauge.LabelScientificUnitPosfix();
    scale.TextPosfix = Gauge.LabelTextPosfix();
    scale.Color = Gauge.Color();
    scale.AxisStart = AxisStart;
    scale.AxisEnd = AxisEnd;
    scale.Thickness = Thickness;
    scale.LabelHeight = Gauge.LabelHeight();
    scale.LastLabelWidth = Gauge.LastLabelWidth();
    return scale;
}

// Draws the scale on Canvas. An axis without length, a range whose maximum is not above its minimum
// and a gap that is not above 0 draw nothing and leave Scale as it is.
void PaintLinearScale(TCanvas* Canvas, TXqLinearScale& Scale);
