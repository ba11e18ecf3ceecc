/*
 * Paints the number labels and tick lines of a linear scale from one parameter struct and hands
 * sizes back through that same struct. The painter checks the axis, range and gap, then settles
 * the tick gap, the first tick value and the number of gaps between labels. Labels come before
 * lines, because the widest label drawn decides how far the ticks stay from the control's edge.
 * Both passes start at the same value and share one value-to-pixel mapping, which keeps labels and
 * major ticks in line.
 */
#include "signal/XqLinearScale.h"

#include <algorithm>
#include <cmath>

#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "signal/xqGaugeUtils.h"

namespace {

bool DrawsLabels(TLabelingStyle s) {
    return s == lbsLabels || s == lbsBoth || s == lbsSymmetric || s == lbsAsymmetric;
}

bool DrawsLines(TLabelingStyle s) { return s == lbsLines || s == lbsBoth || s == lbsSymmetric; }

// Without an SI prefix, large ends and very narrow ranges take exponent form: 0 to 200000 and 0 to
// 0.0005 both do, while 0 to 100 keeps LabelingDecimals.
std::string LabelFormat(const TXqLinearScale& S) {
    const double range = S.ValueMax - S.ValueMin;
    if (S.Prefix == sipNone && (S.ValueMin <= -100000 || S.ValueMax >= 100000 ||
                                ((S.ValueMax < 0.001 || S.ValueMin > -0.001) && range < 0.001))) {
        return "0.00E-00";
    }
    return XqFixedLabelFormat(S.LabelingDecimals);
}

}  // namespace

void PaintLinearScale(TCanvas* Canvas, TXqLinearScale& S) {
    if (S.Style == lbsNone) {
        return;
    }
    const bool vertical = S.Kind == sbVertical;
    const int length = S.AxisEnd - S.AxisStart;
    const double range = S.ValueMax - S.ValueMin;
    // The negated tests also catch a NaN range or gap, which would pass a plain "<= 0" check.
    if (length <= 0 || !(range > 0 && std::isfinite(range)) || !(S.LabelingGap > 0 && std::isfinite(S.LabelingGap))) {
        return;
    }
    Canvas->Pen()->SetColor(S.LabelingFont->Color());
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetMode(pmCopy);
    Canvas->Pen()->SetWidth(1);

    // With 100 pixels, a range of 100 and a gap of 1, 200 exceeds 100, so the gap becomes 2. The
    // caller gets the raised gap back in S.
    if (length < TruncClamp(2 * range / S.LabelingGap, 0, XqPixelLimit, 0)) {
        S.LabelingGap = 2 * range / length;
    }
    const double gap = S.LabelingGap;
    // Finds the lowest multiple of the gap that is not below ValueMin. For 5 and a gap of 4, 1.25
    // rounds to 1, giving 4, which is below 5 and moves on to 8.
    double t0 = std::nearbyint(S.ValueMin / gap) * gap;
    if (t0 < S.ValueMin) {
        t0 += gap;
    }
    const int g = std::max(XqRoundPx(length * gap / range), 1);

    Canvas->Brush()->SetColor(S.Color);
    Canvas->SetBkMode(bkTransparent);
    Canvas->Font()->Assign(S.LabelingFont);
    const std::string format = LabelFormat(S);
    const int h = Canvas->TextHeight("012.");
    S.LabelHeight = h;

    TSiPrefixesStruct prefix;
    const bool scaled = S.Prefix != sipNone && GetSIInfos(S.Prefix, prefix);
    const auto labelText = [&](double t) {
        return (scaled ? FormatFloat(format, t / prefix.Factor) + prefix.Symbol : FormatFloat(format, t)) +
               S.TextPosfix;
    };
    // The widest label is measured as it is drawn, prefix and unit text included, so that labels with
    // a unit do not run into each other.
    const double widestEnd = std::fabs(S.ValueMin) >= std::fabs(S.ValueMax) ? S.ValueMin : S.ValueMax;
    S.LastLabelWidth = Canvas->TextWidth(labelText(widestEnd) + "-");
    const int room = vertical ? 2 * h : S.LastLabelWidth + 10;
    const int k = XqStride(room, g);
    const double labelStep = k * gap;

    const int W = S.Width;
    const int H = S.Height;
    const int across = vertical ? W : H;
    // Positions are rounded on an axis counted from value 0 and then shifted. With 200 pixels for
    // 20 to 120, the shift is 40 and the value 70 lands at 140 - 40 = 100.
    const double startOffset = std::nearbyint(length * S.ValueMin / range);
    const auto offset = [&](double t) { return XqRoundPx(std::nearbyint(length * t / range) - startOffset); };
    const bool lowSide = S.Orientation == lboLeft || S.Orientation == lboAbove || S.Style == lbsSymmetric;
    const bool highSide = S.Orientation == lboRight || S.Orientation == lboBelow || S.Style == lbsSymmetric;
    const bool asymmetric = S.Style == lbsAsymmetric;
    // Each loop ends after length + 2 steps at the latest: a gap too small to move t on at large
    // magnitudes would otherwise never end it.
    const int maxSteps = length + 2;

    int widest = 0;
    if (DrawsLabels(S.Style)) {
        const int eight = Canvas->TextWidth("8");
        double t = t0;
        for (int n = 0; t <= S.ValueMax && n < maxSteps; ++n, t += labelStep) {
            const std::string text = labelText(t);
            const int w = Canvas->TextWidth(text);
            S.LastLabelWidth = w;
            widest = std::max(widest, w);
            if (vertical) {
                // A vertical axis counts upwards from AxisEnd, its bottom, and half the text
                // height centres the label on its tick.
                const int top = S.AxisEnd - offset(t) - h / 2;
                if (lowSide) {
                    Canvas->TextOut(asymmetric ? XqTruncPx(W * 0.2) + eight : 0, top, text);
                }
                if (highSide) {
                    Canvas->TextOut((asymmetric ? W - XqTruncPx(W * 0.2) - eight : W) - w, top, text);
                }
            } else {
                const int left = S.AxisStart + offset(t) - w / 2;
                if (lowSide) {
                    Canvas->TextOut(left, asymmetric ? XqTruncPx(0.5 * h + 0.2 * H) : 0, text);
                }
                if (highSide) {
                    Canvas->TextOut(left, asymmetric ? H - XqTruncPx(1.5 * h + 0.2 * H) : H - h, text);
                }
            }
        }
    }

    if (DrawsLines(S.Style)) {
        // The labels and an 8 pixel margin are kept free of ticks; widest is known only after the
        // label loop has run.
        const int d = S.Style == lbsLines ? 0 : (vertical ? widest + 8 : h + 8);
        const int inner = (across - S.Thickness) / 2;  // the track's low edge
        const int outer = (across + S.Thickness) / 2;  // its high edge
        const auto line = [&](int from, int to, int at) {
            if (vertical) {
                Canvas->MoveTo(from, at);
                Canvas->LineTo(to, at);
            } else {
                Canvas->MoveTo(at, from);
                Canvas->LineTo(at, to);
            }
        };
        // Repeated addition drifts: three steps of 0.1 give slightly more than 0.3, and this small
        // allowance still draws that last tick.
        const double last = S.ValueMax + std::fabs(S.ValueMax) * 1e-9;
        // Starting at k makes the first tick major, under the first label. With k = 3 the count
        // runs 3, 1, 2, 3.
        int c = k;
        double t = t0;
        for (int n = 0; last >= t && n < maxSteps; ++n, t += gap) {
            const bool major = c == k;
            const int at = vertical ? S.AxisEnd - offset(t) : S.AxisStart + offset(t);
            if (lowSide) {
                const int start = major ? d - 4 : d;
                if (start <= inner) {
                    line(start, inner, at);
                }
                // A one-sided scale also gets plain ticks across the whole space on the other side
                // of the track.
                if (S.Style != lbsSymmetric) {
                    line(across, outer, at);
                }
            }
            if (highSide) {
                const int start = major ? across - d + 4 : across - d;
                if (start >= inner + S.Thickness) {
                    line(start, outer, at);
                }
                if (S.Style != lbsSymmetric) {
                    line(0, inner, at);
                }
            }
            c = c + 1 > k ? 1 : c + 1;
        }
    }
}
