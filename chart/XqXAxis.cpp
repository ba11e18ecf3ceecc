/*
 * Turns the x range into labels, ticks and a bar on a canvas, on a linear, date-time or
 * logarithmic scale. Setters that affect the layout store their value and go through Refresh,
 * which recomputes the logarithmic mapping before OnChanged fires. Redraw picks the drawing by
 * AxisScale. The linear and date-time forms share one template and derive their mapping afresh at
 * each drawing, while the logarithmic form uses the LogScale and LogOffset left by the last
 * CalcLogXPar. Range and rectangle must therefore be set through the methods before a logarithmic
 * axis is drawn.
 */
#include "chart/XqXAxis.h"

#include <algorithm>
#include <cmath>

#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/controls.h"

THVKXAxis::THVKXAxis() : FFont(std::make_unique<TFont>()) {
    FFont->SetName("Arial");
    FFont->SetColor(clBlack);
}

THVKXAxis::~THVKXAxis() = default;

// ---------------------------------------------------------------------------------------------
// Change notification

void THVKXAxis::Notify() {
    if (OnChanged) OnChanged(this);
}

void THVKXAxis::Refresh() {
    // The mapping is renewed before the event, so a handler that calls X2Log or redraws at once
    // already sees columns for the new range.
    if (AxisScale == axsLog) CalcLogXPar(BoundingRect);
    Notify();
}

// These fire also when the value is unchanged, so a caller can ask for a new layout by setting it.
void THVKXAxis::SetMin(double Value) {
    Min = Value;
    Refresh();
}

void THVKXAxis::SetMax(double Value) {
    Max = Value;
    Refresh();
}

void THVKXAxis::SetDecimals(int Value) {
    Decimals = Value;
    Refresh();
}

// Offsets from a file are limited as control sizes are, so the axis length they leave, and every
// position on it, stays inside the int range.
void THVKXAxis::SetOffsetLeft(int Value) {
    OffsetLeft = std::clamp(Value, -MaxControlCoord, MaxControlCoord);
    Refresh();
}

void THVKXAxis::SetOffsetRight(int Value) {
    OffsetRight = std::clamp(Value, -MaxControlCoord, MaxControlCoord);
    Refresh();
}

void THVKXAxis::SetAxisAlignment(THVKXAxisAlignment Value) {
    AxisAlignment = Value;
    Refresh();
}

void THVKXAxis::SetAxisScale(THVKAxisScale Value) {
    AxisScale = Value;
    Refresh();
}

void THVKXAxis::SetGap(double Value) {
    // The gap plays no part in the logarithmic mapping, so Notify is enough here, and an equal
    // value fires nothing.
    if (Gap == Value) return;
    Gap = Value;
    Notify();
}

void THVKXAxis::SetColorLine(TColor Value) {
    if (ColorLine == Value) return;
    ColorLine = Value;
    Notify();
}

void THVKXAxis::SetColor3DTop(TColor Value) {
    if (Color3DTop == Value) return;
    Color3DTop = Value;
    Notify();
}

void THVKXAxis::SetColor3DBottom(TColor Value) {
    if (Color3DBottom == Value) return;
    Color3DBottom = Value;
    Notify();
}

void THVKXAxis::SetFont(const TFont* Value) {
    // The settings are copied into the axis's own font, so the caller keeps its object. Null
    // leaves the font as it is but still fires the event.
    if (Value) FFont->Assign(Value);
    Notify();
}

void THVKXAxis::Resize(const TRect& Rect) {
    BoundingRect = Rect;
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Mappings and zoom

void THVKXAxis::CalcLogXPar(const TRect& Rect) {
    // An empty, reversed or NaN range keeps the previous mapping.
    if (!(Min < Max)) return;
    // With Min 1, Max 1000, a left edge of 0, no offsets and a width of 300, LogScale is 300 / ln
    // 1000 = 43.43 and LogOffset 0, so the value 10 falls at about column 100.
    HVKLogMapping(Min, Max, Rect.Right - Rect.Left - OffsetLeft - OffsetRight, Rect.Left + OffsetLeft, LogScale,
                  LogOffset);
}

// A value whose arithmetic fails is sent to the far left limit, -30000.
int THVKXAxis::X2Log(double Value) const { return HVKLogPixel(Value, LogScale, LogOffset, -HVKLogPixelLimit); }

// The inverse of X2Log, which needs a nonzero LogScale, so CalcLogXPar must have succeeded before.
// X2Log cuts off the fraction of a column, so a round trip returns the value only to within one
// pixel.
double THVKXAxis::XKoo2XVal(int Pixel) const { return std::exp((Pixel - LogOffset) / LogScale); }

void THVKXAxis::ZoomTo(double AMin, double AMax) {
    // The zoom memory writes Min and Max directly, bypassing the setters, so one Refresh covers
    // both limits and a refused zoom fires no event.
    if (Zoom.ZoomTo(Min, Max, AMin, AMax)) Refresh();
}

void THVKXAxis::UnZoom() {
    if (Zoom.UnZoom(Min, Max)) Refresh();
}

int THVKXAxis::GetNeededHeight(TCanvas* Canvas) {
    Canvas->Font()->Assign(FFont.get());
    const int h = Canvas->TextHeight("0789.,");
    // A linear axis needs half a text height of distance plus one label row. The other scales get
    // 3 heights, which leaves room for the second row where the logarithmic drawing puts its
    // exponents. A text height of 12 gives 18 or 36.
    return static_cast<int>(Round(h * (AxisScale == axsLin ? 1.5 : 3.0)));
}

// ---------------------------------------------------------------------------------------------
// Drawing

void THVKXAxis::Redraw(TCanvas* Canvas) {
    switch (AxisScale) {
    case axsLin: DrawAxisLinear(Canvas); break;
    case axsLog: DrawAxisLog(Canvas); break;
    case axsDateTime: DrawAxisDateTime(Canvas); break;
    case axsdB: break;
    }
}

// Rows are stacked away from the bar. With H 12 and the bar at Top 0, rows 0 and 1 start at 6 and
// 18; with the bar at Bottom 100 they start at 82 and 70.
int THVKXAxis::LabelTop(int H, int DistanceLines) const {
    const int distance = static_cast<int>(Round(H * 0.5));
    return AxisAlignment == xalTop ? BoundingRect.Top + distance + DistanceLines * H
                                   : BoundingRect.Bottom - distance - H - DistanceLines * H;
}

void THVKXAxis::DrawBar(TCanvas* Canvas, int Right, bool PrintBlack) {
    const TRect& R = BoundingRect;
    TRect bar = AxisAlignment == xalTop ? TRect{R.Left + OffsetLeft, R.Top, Right, R.Top + 4}
                                        : TRect{R.Left + OffsetLeft, R.Bottom - 4, Right, R.Bottom};
    const bool black = PrintBlack && (ForceBlackAndWhite || IsPrinting);
    Frame3D(Canvas, bar, black ? clBlack : Color3DTop, black ? clBlack : Color3DBottom, 1);
}

template <class Text>
void THVKXAxis::DrawLinearLabels(TCanvas* Canvas, bool DateTime, Text&& text) {
    const TRect& R = BoundingRect;
    if (R.Right <= R.Left || R.Bottom <= R.Top || !(Max > Min)) return;
    const int W = R.Right - R.Left - OffsetLeft - OffsetRight;
    // Min maps to the left end of the axis and Max to W + 1 pixels further on. A W of 399 over a
    // range of 0 to 10 gives 40 pixels per unit.
    const double k = (W + 1.0) / (Max - Min);
    // Offsets wider than the rectangle, or a span too large to map, leave nothing to draw.
    if (!(k > 0.0) || !std::isfinite(k)) return;
    const double o = HVKLinearOffset(R.Left + OffsetLeft, Min, k);
    Canvas->Font()->Assign(FFont.get());
    Canvas->SetBkMode(bkTransparent);
    const int h = Canvas->TextHeight("0,798");
    const TColor lineColor = ForceBlackAndWhite || IsPrinting ? clBlack : ColorLine;
    HVKSetAxisPen(Canvas, lineColor);

    // Ticks closer than 10 pixels (or a gap that cannot space them) get the 2-5-10 step above
    // 10 pixels; the widened gap is kept without a change event.
    if (!(Gap > 0.0) || !std::isfinite(Gap) || std::trunc((Max - Min) * 10.0 / Gap) > W + 1.0) {
        // At 40 pixels per unit, a gap of 0.1 would put ticks 4 pixels apart. 10 / k is 0.25, its
        // leading digit is 2, and the step above that is 0.5, or 20 pixels.
        Gap = HVKStepAbove(10.0 / k);
    }

    // Label spacing is judged by one sample: the limit of larger magnitude with a spare character,
    // or the current time in the chosen format.
    const std::string sample = DateTime ? FormatDateTime(DateTimeFormat, Now())
                                        : text(std::fabs(Max) > std::fabs(Min) ? Max : Min) + "-";
    const double wL = Canvas->TextWidth(sample);
    const double p0 = std::trunc(k * Gap);
    double labelStep = Gap;
    // Labels take the smallest multiple of the gap that leaves 10 pixels beyond the sample's
    // width. With p0 20 and wL 35 the loop ends at 60 pixels, three gaps. A p0 of 0 would never
    // add up, hence the second condition.
    for (double pixelStep = p0; pixelStep < wL + 10.0 && p0 > 0.0; pixelStep += p0) labelStep += Gap;

    const double step = DateTime ? labelStep : Gap;
    // Trunc rounds towards zero, so only a positive start can lie below Min and need raising. With
    // step 0.5, a Min of 2.3 gives 2.0 and then 2.5, while -2.3 gives -2.0 at once.
    double v = std::trunc(Min / step) * step;
    if (v < Min) v += step;

    const int top = LabelTop(h, 0);
    const int tickFrom = AxisAlignment == xalTop ? R.Top + 4 : R.Bottom - 4;
    const int tickTo = AxisAlignment == xalTop ? R.Top + 6 : R.Bottom - 6;
    THVKLineBatch ticks;
    for (int labels = 0; v <= Max && labels < CMaxAxisLabels; ++labels) {
        const std::string s = text(v);
        const int x = HVKPixel(v * k + o);
        // Centred on its tick, but never past the axis's right end, where the chart's frame would cut
        // it; at the left the y-axes leave room.
        const int width = Canvas->TextWidth(s);
        Canvas->TextOut(std::min(x - width / 2, R.Right + 1 - width), top, s);
        ticks.Add(TPoint{x, tickFrom}, TPoint{x, tickTo});
        const double next = v + labelStep;
        // A step too small to change a double of this size would repeat the same label until the
        // count limit.
        if (next == v) break;
        v = next;
    }
    DrawBar(Canvas, R.Right - OffsetRight, true);
    // The pen is set again so that the ticks do not depend on what drawing the bar left selected.
    HVKSetAxisPen(Canvas, lineColor);
    ticks.Draw(Canvas);
}

void THVKXAxis::DrawAxisLinear(TCanvas* Canvas) {
    const double f = HVKEngFactor(UseEngineeringUnits, EngUnitDecade);
    std::string picture, prefix;
    if (UseEngineeringUnits) {
        picture = HVKDecimalPicture(Decimals);
        prefix = GetEngUnitString(EngUnitDecade);
    } else if (Min <= -100000.0 || Max >= 100000.0 || Max - Min < 0.001) {
        // Large limits or a very narrow span switch to exponent notation, and Decimals is then
        // ignored.
        picture = "#.##E-00";
    } else {
        picture = HVKDecimalPicture(Decimals);
    }
    DrawLinearLabels(Canvas, false, [&](double v) { return HVKAxisLabel(picture, prefix, v * f); });
}

void THVKXAxis::DrawAxisDateTime(TCanvas* Canvas) {
    DrawLinearLabels(Canvas, true, [&](double v) { return FormatDateTime(DateTimeFormat, v); });
}

void THVKXAxis::DrawAxisLog(TCanvas* Canvas) {
    const TRect& R = BoundingRect;
    const int W = R.Right - R.Left - OffsetLeft - OffsetRight;
    // The decade walk below requires a positive Min and a finite Max.
    if (W < 1 || R.Bottom - R.Top < 1 || !(Min > 0.0) || !(Min < Max) || !std::isfinite(Max)) return;
    Canvas->Font()->Assign(FFont.get());
    Canvas->SetBkMode(bkTransparent);
    const int h = Canvas->TextHeight("0,789");
    HVKSetAxisPen(Canvas, ColorLine);
    const double f = HVKEngFactor(UseEngineeringUnits, EngUnitDecade);
    const int top = LabelTop(h, 0);
    const int tickFrom = AxisAlignment == xalTop ? R.Top + 4 : R.Bottom - 4;
    const int tickTo = AxisAlignment == xalTop ? R.Top + 6 : R.Bottom - 6;
    THVKLineBatch ticks;
    int last = HVKLogPixelLimit;  // left edge of the last label written; labels go right to left
    // A label fits when its tick lies more than 1.2 label widths left of the last mark: with width
    // 10, more than 12 pixels.
    auto fits = [&](int x, int width) { return x < last - Round(1.2 * width); };

    // 1 to 1000 spans three decades and is labelled by mantissas with exponents; 20 to 90 stays
    // within one and gets full values.
    if (SaverLog10(Max) - SaverLog10(Min) > 1.0) {
        bool pending = false;
        std::string exponent;
        HVKForLogDecades(Min, Max, [&](int d, int i, double v) {
            const int x = X2Log(v);
            ticks.Add(TPoint{x, tickFrom}, TPoint{x, tickTo});
            // The exponent belongs under mantissa 1. If that label finds no room, pending carries
            // over to the next one written, and the text is rebuilt for each value meanwhile, so a
            // 9 of the decade below shows its own exponent.
            if (i == 1 || pending) {
                exponent = UseEngineeringUnits ? HVKEngMultiplier(d) : "(*10^" + IntToStr(d) + ")";
                pending = true;
            }
            const std::string s = IntToStr(i);
            const int width = Canvas->TextWidth(s);
            if (!fits(x, width)) return;
            last = x - width / 2;
            Canvas->TextOut(last, top, s);
            if (pending) Canvas->TextOut(x - Canvas->TextWidth(exponent) / 2, LabelTop(h, 1), exponent);
            pending = false;
        });
    } else {
        const std::string picture = HVKDecimalPicture(Decimals) + HVKEngPrefix(UseEngineeringUnits, EngUnitDecade);
        HVKForSpanValues(Min, Max, [&](double v) {
            const int x = X2Log(v);
            ticks.Add(TPoint{x, tickFrom}, TPoint{x, tickTo});
            const std::string s = FormatFloat(picture, v * f);
            const int width = Canvas->TextWidth(s);
            if (!fits(x, width)) return;
            Canvas->TextOut(x - width / 2, top, s);
            // Here the tick's column is kept, not the label's left edge, so spacing runs from
            // centre to centre: labels 20 wide stand more than 24 pixels apart.
            last = x;
        });
    }
    DrawBar(Canvas, R.Right - OffsetRight + 1, false);
    HVKSetAxisPen(Canvas, ColorLine);
    ticks.Draw(Canvas);
}

// The Default values repeat the field initialisers of the class, so the two must be changed
// together. UseEngineeringUnits, EngUnitDecade and DateTimeFormat are bound straight to their
// fields, so setting them fires no change event.
PUBLISHED(THVKXAxis, TPersistent,
    PROPERTY("Min", &THVKXAxis::Min, &THVKXAxis::SetMin),
    PROPERTY("Max", &THVKXAxis::Max, &THVKXAxis::SetMax),
    PROPERTY("Gap", &THVKXAxis::Gap, &THVKXAxis::SetGap),
    PROPERTY("Font", &THVKXAxis::Font, &THVKXAxis::SetFont),
    PROPERTY("Decimals", &THVKXAxis::Decimals, &THVKXAxis::SetDecimals, Default(1)),
    PROPERTY("OffsetLeft", &THVKXAxis::OffsetLeft, &THVKXAxis::SetOffsetLeft, Default(0)),
    PROPERTY("OffsetRight", &THVKXAxis::OffsetRight, &THVKXAxis::SetOffsetRight, Default(0)),
    PROPERTY("ColorLine", &THVKXAxis::ColorLine, &THVKXAxis::SetColorLine, Idents("TColor"), Default(clBtnShadow)),
    PROPERTY("Color3DTop", &THVKXAxis::Color3DTop, &THVKXAxis::SetColor3DTop, Idents("TColor"), Default(clBtnShadow)),
    PROPERTY("Color3DBottom", &THVKXAxis::Color3DBottom, &THVKXAxis::SetColor3DBottom, Idents("TColor"),
             Default(clBtnHighlight)),
    PROPERTY("AxisAlignment", &THVKXAxis::AxisAlignment, &THVKXAxis::SetAxisAlignment, Default(xalTop)),
    PROPERTY("AxisScale", &THVKXAxis::AxisScale, &THVKXAxis::SetAxisScale, Default(axsLin)),
    PROPERTY("XUnit", &THVKXAxis::XUnit, &THVKXAxis::SetXUnit),
    PROPERTY("Description", &THVKXAxis::Description, &THVKXAxis::SetDescription),
    PROPERTY("UseEngineeringUnits", &THVKXAxis::UseEngineeringUnits, &THVKXAxis::UseEngineeringUnits),
    PROPERTY("EngUnitDecade", &THVKXAxis::EngUnitDecade, &THVKXAxis::EngUnitDecade),
    PROPERTY("DateTimeFormat", &THVKXAxis::DateTimeFormat, &THVKXAxis::DateTimeFormat));
