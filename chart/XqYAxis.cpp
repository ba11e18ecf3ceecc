/*
 * Draws a chart's vertical axis in linear, logarithmic or dB scale, with its labels, ticks, line
 * and unit text, and tells the chart when a property that affects the layout changes. Redraw
 * chooses the drawing by scale and adds the unit last. The linear drawing plans its rows and label
 * step first and then walks the values; LabelledHeight runs the same two steps without a canvas.
 * The logarithmic and dB drawings refresh LogScale and LogOffset before placing anything, and
 * Y2Log and YKoo2YVal read these two fields, so they answer for the range and rectangle of the
 * last such drawing. Ticks are collected in a batch while labels are written and painted after the
 * axis line.
 */
#include "chart/XqYAxis.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/controls.h"

namespace {
// Bounds the widening loop in LinearLabels, so very tall text cannot keep it running; at the bound
// the label step becomes the whole span.
constexpr int CMaxLabelStepGrowths = 101;
}  // namespace

THVKYAxis::THVKYAxis() : FFont(std::make_unique<TFont>()), FFontUnit(std::make_unique<TFont>()) {
    FFont->SetName("Arial");
    FFont->SetColor(clBlack);
    FFontUnit->SetName("Arial");
    // FRotatedFontValid starts out true, so the turned font has to exist by the end of
    // construction. From then on the flag is true exactly while FRotatedFont holds a font.
    FRotatedFont = RotateFont(FFontUnit.get(), 900, nullptr);
}

THVKYAxis::~THVKYAxis() = default;

// ---------------------------------------------------------------------------------------------
// Change notification

void THVKYAxis::Notify() {
    // Setters store before they call this, so a handler already reads the new value.
    if (OnChanged) OnChanged(this);
}

// A setter stores the value and fires also when it is unchanged, so that a caller can ask the
// chart for a new layout by setting it.
void THVKYAxis::SetMin(double Value) {
    Min = Value;
    Notify();
}

// Min and Max are not checked against each other. Setting both in turn fires twice, and the first
// event shows one new end beside one old one.
void THVKYAxis::SetMax(double Value) {
    Max = Value;
    Notify();
}

void THVKYAxis::SetGap(double Value) {
    Gap = Value;
    Notify();
}

void THVKYAxis::SetDecimals(int Value) {
    Decimals = Value;
    Notify();
}

// Offsets from a file are limited as control sizes are, so the axis length they leave, and every
// position on it, stays inside the int range.
void THVKYAxis::SetOffsetLower(int Value) {
    OffsetLower = std::clamp(Value, -MaxControlCoord, MaxControlCoord);
    Notify();
}

void THVKYAxis::SetOffsetUpper(int Value) {
    OffsetUpper = std::clamp(Value, -MaxControlCoord, MaxControlCoord);
    Notify();
}

void THVKYAxis::SetColorLine(TColor Value) {
    ColorLine = Value;
    Notify();
}

void THVKYAxis::SetColor3DTop(TColor Value) {
    Color3DTop = Value;
    Notify();
}

void THVKYAxis::SetColor3DBottom(TColor Value) {
    Color3DBottom = Value;
    Notify();
}

void THVKYAxis::SetAxisAlignment(THVKYAxisAlignment Value) {
    AxisAlignment = Value;
    Notify();
}

void THVKYAxis::SetAxisScale(THVKAxisScale Value) {
    AxisScale = Value;
    Notify();
}

void THVKYAxis::SetAxisStyle(THVKAxisStyle Value) {
    AxisStyle = Value;
    Notify();
}

void THVKYAxis::SetdBReference(double Value) {
    dBReference = Value;
    Notify();
}

void THVKYAxis::SetdBScale(double Value) {
    dBScale = Value;
    Notify();
}

void THVKYAxis::SetFont(const TFont* Value) {
    // A null font leaves the current one in place, but the event still fires.
    if (Value) FFont->Assign(Value);
    Notify();
}

void THVKYAxis::SetFontUnit(const TFont* Value) {
    if (Value) FFontUnit->Assign(Value);
    // The turned font was built from the old unit font, so it is dropped and DrawUnit builds it
    // again when needed. Unlike SetFont this fires no event; a caller that wants a repaint has to
    // ask for it.
    if (FRotatedFontValid) FRotatedFont.reset();
    FRotatedFontValid = false;
}

void THVKYAxis::Resize(const TRect& Rect) {
    BoundingRect = Rect;
    Notify();
}

// ---------------------------------------------------------------------------------------------
// Measures, mappings, zoom

std::string THVKYAxis::GetFormatString() const {
    // With engineering units the scaling by decade keeps the numbers short, so the exponent
    // pictures below are passed over and Decimals alone decides.
    if (!UseEngineeringUnits) {
        const double aMin = std::fabs(Min), aMax = std::fabs(Max);
        if (aMin >= 100000.0 || aMax >= 100000.0) return "#.##E-00";
        // Both conditions are needed: 0 to 0.0005 gets exponents, while 0 to 10 also has an end
        // below 0.001 but a wide span and keeps the decimal picture.
        if ((aMax < 0.001 || aMin < 0.001) && std::fabs(Max - Min) < 0.001) return "#.##E-00";
    }
    return HVKDecimalPicture(Decimals);
}

// Measures only the labels of the two ends, not those between them, and leaves the label font
// selected on the canvas.
int THVKYAxis::GetNeededWidth(TCanvas* Canvas) {
    Canvas->Font()->Assign(FFont.get());
    int width = 20;
    if (AxisScale == axsLin) {
        const std::string picture = GetFormatString() + HVKEngPrefix(UseEngineeringUnits, EngUnitDecade);
        const double f = HVKEngFactor(UseEngineeringUnits, EngUnitDecade);
        width += std::max(Canvas->TextWidth(FormatFloat(picture, Min * f) + "0"),
                          Canvas->TextWidth(FormatFloat(picture, Max * f) + "0"));
    } else if (Min > 0.0 && Max > 0.0 && std::isfinite(Min) && std::isfinite(Max)) {
        // Stands in for a decade label, with the same characters in another order. For 2000 the
        // logarithm's floor is 3 and the sample "83()10^* " has the nine characters' worth of "2
        // (*10^3)". The scale test above sends dB and date-time axes here too.
        auto sample = [&](double v) { return std::string("8").append(IntToStr(Floor(SaverLog10(v)))).append("()10^* "); };
        width += std::max(Canvas->TextWidth(sample(Max)), Canvas->TextWidth(sample(Min)));
    }
    // The unit is written on its side, so it costs one text height of width, not its text width.
    if (ShowUnit) width += Canvas->TextHeight("0789,");
    return width;
}

THVKFontHandle THVKYAxis::RotateFont(const TFont* Font, int Angle, THVKFontHandle Old) {
    // Old is owned by this call and freed here. A caller that moves its cached font in has to
    // store the result, or it is left with none.
    Old.reset();
    auto font = std::make_unique<TFontData>();
    font->Name = Font->Name();
    font->Height = Font->Height();
    font->Style = Font->Style();  // bold (weight 700), italic, underline and strike-out
    font->Pitch = Font->Pitch();
    // Orientation counts in tenths of a degree, so the 900 passed by the callers is a quarter
    // turn. The colour is not carried over; DrawUnit fills it in when it selects the font.
    font->Orientation = Angle;
    font->Charset = ANSI_CHARSET;
    return font;
}

void THVKYAxis::CalcLogYPar() {
    const TRect& R = BoundingRect;
    // The length is passed as -H(), negative because rows grow downwards while values grow
    // upwards. A rectangle from 20 to 220 without offsets passes -200 and the bottom row 220.
    HVKLogMapping(Min, Max, R.Top + OffsetLower + OffsetUpper - R.Bottom, R.Bottom - OffsetLower, LogScale, LogOffset);
}

int THVKYAxis::Y2Log(double Value) const { return HVKLogPixel(Value, LogScale, LogOffset, -HVKLogPixelLimit); }

// The inverse of the logarithmic mapping. It needs an earlier log or dB drawing, since LogScale is
// 0 until then, and after a change of range or size it follows the old mapping until the next
// drawing.
double THVKYAxis::YKoo2YVal(int Pixel) const { return std::exp((Pixel - LogOffset) / LogScale); }

void THVKYAxis::ZoomTo(double AMin, double AMax) {
    // Both ends change under a single event, and none fires when the zoom memory answers false.
    if (Zoom.ZoomTo(Min, Max, AMin, AMax)) Notify();
}

void THVKYAxis::UnZoom() {
    if (Zoom.UnZoom(Min, Max)) Notify();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void THVKYAxis::Redraw(TCanvas* Canvas) {
    switch (AxisScale) {
    case axsLin: DrawAxisLinear(Canvas); break;
    case axsLog: DrawAxisLog(Canvas); break;
    case axsdB: DrawAxisdB(Canvas); break;
    case axsDateTime: break;
    }
    // Runs whatever the drawing above did, so a date-time axis, or one whose range cannot be
    // drawn, still shows its unit.
    if (ShowUnit) DrawUnit(Canvas);
}

int THVKYAxis::PrepareText(TCanvas* Canvas) {
    Canvas->Font()->Assign(FFont.get());
    Canvas->SetBkMode(bkTransparent);
    // Measured after the font is assigned, because the callers space and centre their labels by
    // this height.
    return Canvas->TextHeight("012.");
}

void THVKYAxis::SetLinePen(TCanvas* Canvas, bool PrintBlack) {
    // Only the linear drawing passes PrintBlack, so a printed log or dB axis keeps ColorLine
    // unless ForceBlackAndWhite is set.
    HVKSetAxisPen(Canvas, ForceBlackAndWhite || (PrintBlack && IsPrinting) ? clBlack : ColorLine);
}

void THVKYAxis::WriteLabel(TCanvas* Canvas, int Top, const std::string& Text) {
    if (!ShowValues) return;
    // Labels sit on the far side of the ticks from the axis line. On a left axis they end 10
    // pixels before the right edge: with Right at 60 and a text 25 wide they start at 25.
    const int left = AxisAlignment == yalRight ? BoundingRect.Left + LabelIndent
                                               : BoundingRect.Right - Canvas->TextWidth(Text) - LabelIndent;
    Canvas->TextOut(left, Top, Text);
}

void THVKYAxis::AddTick(THVKLineBatch& Ticks, int Y) const {
    if (AxisAlignment == yalLeft) {
        Ticks.Add(TPoint{BoundingRect.Right - 6, Y}, TPoint{BoundingRect.Right - 4, Y});
    } else {
        Ticks.Add(TPoint{BoundingRect.Left + 6, Y}, TPoint{BoundingRect.Left + 4, Y});
    }
}

void THVKYAxis::DrawAxisLine(TCanvas* Canvas, TColor LineColor, bool Log) {
    const TRect& R = BoundingRect;
    const int top = R.Top + OffsetUpper;
    const int bottom = R.Bottom - OffsetLower;
    const bool left = AxisAlignment == yalLeft;
    switch (AxisStyle) {
    case ass3D: {
        const bool black = ForceBlackAndWhite || (!Log && IsPrinting);
        TRect bar = left ? TRect{R.Right - 4, top, R.Right, bottom + (Log ? 1 : 0)}
                         : TRect{R.Left, top, R.Left + 4, bottom + (Log ? 1 : 0)};
        Frame3D(Canvas, bar, black ? clBlack : Color3DTop, black ? clBlack : Color3DBottom, 1);
        // The callers draw their ticks with this pen straight after, so it gets the line colour
        // back once the frame is done.
        Canvas->Pen()->SetColor(LineColor);
        break;
    }
    case assLineOpen:
    case assLineClosed: {
        const int x = left ? R.Right - 4 : R.Left + 4;
        Canvas->MoveTo(x, top);
        Canvas->LineTo(x, Log ? bottom - 1 : bottom);
        if (AxisStyle == assLineClosed) {
            // The end caps reach 4 pixels from the line towards the labels, the same way as the
            // ticks.
            const int capX = left ? R.Right - 8 : R.Left + 8;
            const int capRow = Log ? bottom - 2 : bottom;
            Canvas->MoveTo(x, top);
            Canvas->LineTo(capX, top);
            Canvas->MoveTo(x, capRow);
            Canvas->LineTo(capX, capRow);
        }
        break;
    }
    }
}

bool THVKYAxis::LinearLabels(int Height, int Bottom, int TextHeight, TLinearLabels& L) const {
    // Equal ends would divide by zero below. The finite test on the difference also catches NaN,
    // infinite ends and a span too large for a double.
    if (Height <= 0 || Max == Min || !std::isfinite(Max - Min)) return false;
    L.S = Max < Min ? -1.0 : 1.0;
    // Min falls on the row Bottom - 1 and Max on the top row. With height 200, bottom 220 and a
    // range of 0 to 10, K is -19.9 and O is 219, so 0 lands on row 219, 5 on 119.5 and 10 on 20.
    L.K = -(Height - 1.0) / (Max - Min);
    L.O = Bottom - 1 - Min * L.K;
    // Nine tenths of a pixel expressed as a value, so an end label survives rounding. It takes the
    // sign of the axis direction, so on a reversed axis it also widens the range outwards.
    L.T = -0.9 / L.K;
    // A height of one pixel gives a K of 0 and an infinite tolerance, which would let every value
    // through. The replacement keeps K usable as a divisor and the tolerance at nothing.
    if (L.K == 0.0) {
        L.K = -1.0;
        L.T = 0.0;
    }
    // Ticks less than 2 pixels apart (or a gap that cannot space them) get the 2-5-10 step above
    // one text height.
    L.Gap = Gap;
    // Over 0 to 1000 on 200 pixels a gap of 5 spans 0.995 pixels, truncated to 0, so it is
    // replaced. Zero and negative gaps fail the same test, which keeps the division by Gap in
    // ForLinearLabels sound.
    if (!std::isfinite(L.Gap) || !(std::trunc(std::fabs(L.K) * L.Gap) >= 2.0)) L.Gap = HVKStepAbove(TextHeight / std::fabs(L.K));
    // The distance of labels is measured at each step, not summed from the truncated pixels of one
    // gap: summed, a band one pixel lower jumped to a step beyond its range and kept its zero alone.
    L.Step = L.S * L.Gap;
    double pixelStep = std::fabs(L.K) * L.Gap;
    // Widens the step by whole gaps, so labels stay on multiples of the gap from the first one.
    // With 10 pixel text and a gap of 2 pixels the limit is 12: a step of 12 still fails and the
    // loop ends at 14, seven gaps.
    for (int growths = 0; pixelStep <= 1.2 * TextHeight;) {
        L.Step += L.S * L.Gap;
        pixelStep = std::fabs(L.K * L.Step);
        if (++growths == CMaxLabelStepGrowths) {
            // Max - Min already carries the direction, so no factor S is needed.
            L.Step = Max - Min;
            break;
        }
    }
    return true;
}

void THVKYAxis::ForLinearLabels(const TLinearLabels& L, const std::function<void(double)>& Visit) const {
    const double s = L.S;
    auto pass = [&](double v, double step) {
        // Multiplying by the direction turns a reversed range into a rising one, so one comparison
        // serves both. The count limits each pass on its own.
        for (int labels = 0; s * v <= s * (Max + L.T) && s * v >= s * (Min - L.T) && labels < CMaxAxisLabels; ++labels) {
            Visit(v);
            const double next = v + step;
            // A step too small to change v in double precision would visit the same value until
            // the count ran out.
            if (next == v) return;
            v = next;
        }
    };
    // Zero lies outside the range, so labels start at the first multiple of the gap inside it. For
    // 12 to 30 with gap 5, t0 is 10, lies before Min and moves to 15; a step of 5 gives 15, 20,
    // 25, 30 and a step of 10 gives 15, 25.
    if (s * Min > 0.0 || s * Max < 0.0) {
        double t0 = std::trunc(Min / L.Gap) * L.Gap;
        if (s * Min > s * t0) t0 += s * L.Gap;
        pass(t0, L.Step);
    } else {
        // With zero in the range the labels grow from it both ways, which keeps zero itself
        // labelled. Both passes begin there, so it is visited twice; a caller that counts labels
        // has to allow for that.
        pass(0.0, L.Step);
        pass(0.0, -L.Step);
    }
}

int THVKYAxis::LabelledHeight(int TextHeight) const {
    const int most = 10 * std::max(TextHeight, 1);
    if (AxisScale != axsLin || !ShowValues) return 0;
    // Tries heights upwards with the same planning as the drawing. The bottom passed in does not
    // matter, because it only shifts the rows and not which values are labelled.
    for (int height = 2; height < most; ++height) {
        TLinearLabels L;
        // Heights here are at least 2, so a refusal comes from the range itself and no greater
        // height would help.
        if (!LinearLabels(height, height, TextHeight, L)) return 0;
        int labels = 0;
        double first = 0.0;
        ForLinearLabels(L, [&](double v) {
            // Compares with the first value so that the second visit to zero does not pass for a
            // second label.
            if (labels == 0 || v != first) ++labels;
            if (labels == 1) first = v;
        });
        // Offsets are added because the height tried here is what H() leaves after taking them
        // off.
        if (labels >= 2) return height + OffsetLower + OffsetUpper;
    }
    return most + OffsetLower + OffsetUpper;
}

void THVKYAxis::DrawAxisLinear(TCanvas* Canvas) {
    const TRect& R = BoundingRect;
    if (R.Right <= R.Left) return;
    const int h = PrepareText(Canvas);
    TLinearLabels L;
    if (!LinearLabels(H(), R.Bottom - OffsetLower, h, L)) return;
    // A widened gap is kept without a change event.
    Gap = L.Gap;
    const double f = HVKEngFactor(UseEngineeringUnits, EngUnitDecade);
    const std::string picture = GetFormatString();
    const std::string prefix = HVKEngPrefix(UseEngineeringUnits, EngUnitDecade);
    const TColor lineColor = ForceBlackAndWhite || IsPrinting ? clBlack : ColorLine;
    SetLinePen(Canvas, true);
    THVKLineBatch ticks;
    ForLinearLabels(L, [&](double v) {
        const int top = HVKPixel(v * L.K + L.O - h / 2);
        WriteLabel(Canvas, top, HVKAxisLabel(picture, prefix, v * f));
        // The tick row is derived from the converted text row, not converted separately, so
        // rounding cannot move a label and its tick apart.
        AddTick(ticks, top + h / 2);
    });
    DrawAxisLine(Canvas, lineColor, false);
    ticks.Draw(Canvas);
}

void THVKYAxis::DrawAxisLog(TCanvas* Canvas) {
    const TRect& R = BoundingRect;
    // Written as negated comparisons so that NaN ends are refused along with zero and negative
    // ones, which have no logarithm.
    if (R.Right - R.Left < 1 || H() < 1 || !(Min > 0.0) || !(Max > 0.0) || Min == Max || !std::isfinite(Min) ||
        !std::isfinite(Max)) {
        return;
    }
    SetLinePen(Canvas, false);
    CalcLogYPar();
    const int h = PrepareText(Canvas);
    const double f = HVKEngFactor(UseEngineeringUnits, EngUnitDecade);
    THVKLineBatch ticks;
    // Starting far above any row lets the first label pass the spacing test.
    int last = -HVKLogPixelLimit;  // labels are written from the top down

    // More than one decade gets labels by digit and power; a smaller span gets plain numbers. 1 to
    // 100 takes the first way, 20 to 150 and also exactly 1 to 10 the second.
    if (SaverLog10(Max) - SaverLog10(Min) > 1.0) {
        bool pending = false;
        HVKForLogDecades(Min, Max, [&](int d, int i, double v) {
            const int y = Y2Log(v);
            AddTick(ticks, y);
            // Marks that a power of ten is due. If the label of the 1 finds no room, the mark
            // stays set and the next label written carries the power of its own decade, such as
            // "(10^2*) 5" on a left axis.
            if (i == 1) pending = true;
            std::string text = IntToStr(i);
            if (pending) {
                const bool right = AxisAlignment == yalRight;
                if (UseEngineeringUnits) {
                    const std::string m = HVKEngMultiplier(d);
                    text = right ? text + " *" + m : m + "* " + text;
                } else {
                    text = right ? text + " (*10^" + IntToStr(d) + ")" : "(10^" + IntToStr(d) + "*) " + text;
                }
            }
            // Only the label is dropped when it would touch the last one; its tick is already in
            // the batch. With text 12 high and the last label at row 100, the next needs row 113
            // or lower.
            if (!(y > last + h)) return;
            WriteLabel(Canvas, y - h / 2, text);
            last = y;
            pending = false;
        });
    } else {
        const std::string picture = HVKDecimalPicture(Decimals) + HVKEngPrefix(UseEngineeringUnits, EngUnitDecade);
        HVKForSpanValues(Min, Max, [&](double v) {
            const int y = Y2Log(v);
            AddTick(ticks, y);
            if (!(y > last + h)) return;
            WriteLabel(Canvas, y - h / 2, FormatFloat(picture, v * f));
            last = y;
        });
    }
    DrawAxisLine(Canvas, ForceBlackAndWhite ? clBlack : ColorLine, true);
    ticks.Draw(Canvas);
}

void THVKYAxis::DrawAxisdB(TCanvas* Canvas) {
    const TRect& R = BoundingRect;
    if (R.Right <= R.Left || H() <= 0 || !(Min > 0.0) || !(Max > 0.0) || dBReference == 0.0) return;
    SetLinePen(Canvas, false);
    // The ends in dB relative to the reference. With scale 20 and reference 1, 0.01 becomes -40
    // and 10 becomes 20.
    const double d1 = dBScale * SaverLog10(Min / dBReference);
    const double d2 = dBScale * SaverLog10(Max / dBReference);
    CalcLogYPar();
    const int h = PrepareText(Canvas);
    THVKLineBatch ticks;
    int e = 0, n = 0, shift = 0;
    double step = 0.0;
    if (HVKdBStep(d2 - d1, e, n, shift, step)) {
        const int decimals = e > 0 ? (e == 1 && n == 2 ? 1 : 0) : shift - e;
        const std::string picture = HVKDecimalPicture(decimals);
        int last = -HVKLogPixelLimit;
        HVKFordBValues(d1, d2, e, shift, step, [&](double dB) {
            // Turns the dB value back into a plain one, because the rows are mapped from values:
            // at scale 20 and reference 1, -20 dB is 0.1.
            const int y = Y2Log(dBReference * std::pow(10.0, dB / dBScale));
            AddTick(ticks, y);
            if (y > last + h) {
                WriteLabel(Canvas, y - h / 2, FormatFloat(picture, dB));
                last = y;
            }
            return true;
        });
    }
    DrawAxisLine(Canvas, ForceBlackAndWhite ? clBlack : ColorLine, true);
    ticks.Draw(Canvas);
}

void THVKYAxis::DrawUnit(TCanvas* Canvas) {
    const TRect& R = BoundingRect;
    Canvas->Font()->Assign(FFont.get());
    if (ShowUnitInDataArea) {
        // The opaque background is needed only for this text, so the brush and background mode are
        // saved and put back for whatever is drawn next.
        const TBrushData brush = Canvas->Brush()->Data();
        const TBkMode mode = Canvas->BkMode();
        Canvas->Brush()->SetColor(Color3DTop);
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->SetBkMode(bkOpaque);
        Canvas->TextOut(R.Right + Canvas->TextWidth("8"), R.Top, YUnit);
        Canvas->Brush()->SetColor(brush.Color);
        Canvas->Brush()->SetStyle(brush.Style);
        Canvas->SetBkMode(mode);
        return;
    }
    const int hu = Canvas->TextHeight(YUnit);
    // Reading upwards beside the labels on the axis's outer side: at the left of a left axis, at
    // the right of a right one, whose labels start at its left side.
    const int x = AxisAlignment == yalLeft ? R.Left + hu / 2 : R.Right - hu - hu / 2;
    const int y = (R.Top + R.Bottom) / 2 + hu / 2;
    // A unit that fits across the room of its turned text is written upright there: on its side a
    // lone sign reads as another ("V" as ">").
    {
        const TFontData current = Canvas->Font()->Data();
        Canvas->Font()->Assign(FFontUnit.get());
        // The unit takes its face and size from the unit font but its colour from the label font.
        Canvas->Font()->SetColor(current.Color);
        const int wu = Canvas->TextWidth(YUnit);
        // The room is the height of the label font while the width is measured in the unit font.
        // With 12 pixels of room, a unit 8 wide is moved 2 pixels in to centre it.
        if (wu <= hu) {
            Canvas->TextOut(x + (hu - wu) / 2, (R.Top + R.Bottom) / 2 - Canvas->TextHeight(YUnit) / 2, YUnit);
            Canvas->Font()->SetData(current);
            return;
        }
        Canvas->Font()->SetData(current);
    }
    // Declared outside the branches because rotated only points at a font; this one has to live
    // until the text is written.
    THVKFontHandle printFont;
    const TFontData* rotated;
    if (!IsPrinting) {
        if (!FRotatedFontValid) {
            FRotatedFont = RotateFont(FFontUnit.get(), 900, std::move(FRotatedFont));
            FRotatedFontValid = true;
        }
        rotated = FRotatedFont.get();
    } else {
        // Built for this drawing at the printer's resolution; the screen's font is built again
        // at the next screen drawing.
        if (FRotatedFont) {
            FRotatedFont.reset();
            Canvas->Font()->Assign(FFontUnit.get());
            printFont = RotateFont(Canvas->Font(), 900, nullptr);
        } else {
            printFont = RotateFont(FFontUnit.get(), 900, nullptr);
        }
        FRotatedFontValid = false;
        rotated = printFont.get();
    }
    const TFontData current = Canvas->Font()->Data();
    // Works on a copy, so the colour is set without touching the cached font.
    TFontData selected = *rotated;
    selected.Color = current.Color;
    Canvas->Font()->SetData(selected);
    Canvas->TextOut(x, y, YUnit);
    Canvas->Font()->SetData(current);
}

// The Default values repeat the initialisers in the class and have to change with them, since a
// stream may leave out a property that equals its default. Entries that name the member itself as
// setter are stored without an event; YUnit, ShowUnit, ShowValues and FontUnit have setters that
// fire none either.
PUBLISHED(THVKYAxis, TPersistent,
    PROPERTY("Min", &THVKYAxis::Min, &THVKYAxis::SetMin),
    PROPERTY("Max", &THVKYAxis::Max, &THVKYAxis::SetMax),
    PROPERTY("Gap", &THVKYAxis::Gap, &THVKYAxis::SetGap),
    PROPERTY("Font", &THVKYAxis::Font, &THVKYAxis::SetFont),
    PROPERTY("Decimals", &THVKYAxis::Decimals, &THVKYAxis::SetDecimals, Default(1)),
    PROPERTY("OffsetLower", &THVKYAxis::OffsetLower, &THVKYAxis::SetOffsetLower, Default(0)),
    PROPERTY("OffsetUpper", &THVKYAxis::OffsetUpper, &THVKYAxis::SetOffsetUpper, Default(0)),
    PROPERTY("ColorLine", &THVKYAxis::ColorLine, &THVKYAxis::SetColorLine, Idents("TColor"), Default(clBtnShadow)),
    PROPERTY("Color3DTop", &THVKYAxis::Color3DTop, &THVKYAxis::SetColor3DTop, Idents("TColor"), Default(clBtnShadow)),
    PROPERTY("Color3DBottom", &THVKYAxis::Color3DBottom, &THVKYAxis::SetColor3DBottom, Idents("TColor"),
             Default(clBtnHighlight)),
    PROPERTY("AxisAlignment", &THVKYAxis::AxisAlignment, &THVKYAxis::SetAxisAlignment, Default(yalLeft)),
    PROPERTY("AxisScale", &THVKYAxis::AxisScale, &THVKYAxis::SetAxisScale, Default(axsLin)),
    PROPERTY("AxisStyle", &THVKYAxis::AxisStyle, &THVKYAxis::SetAxisStyle, Default(ass3D)),
    PROPERTY("YUnit", &THVKYAxis::YUnit, &THVKYAxis::SetYUnit),
    PROPERTY("ShowUnit", &THVKYAxis::ShowUnit, &THVKYAxis::SetShowUnit),
    PROPERTY("ShowValues", &THVKYAxis::ShowValues, &THVKYAxis::SetShowValues),
    PROPERTY("FontUnit", &THVKYAxis::FontUnit, &THVKYAxis::SetFontUnit),
    PROPERTY("UseEngineeringUnits", &THVKYAxis::UseEngineeringUnits, &THVKYAxis::UseEngineeringUnits),
    PROPERTY("EngUnitDecade", &THVKYAxis::EngUnitDecade, &THVKYAxis::EngUnitDecade),
    PROPERTY("ShowUnitInDataArea", &THVKYAxis::ShowUnitInDataArea, &THVKYAxis::ShowUnitInDataArea),
    PROPERTY("dBReference", &THVKYAxis::dBReference, &THVKYAxis::SetdBReference),
    PROPERTY("dBScale", &THVKYAxis::dBScale, &THVKYAxis::SetdBScale));
