/*
 * Converts between a value and a pixel position along a track, and draws and drags a button at
 * that position. A mouse press or move becomes a value and goes through SetValue, which snaps and
 * clamps it, calls OnValueChange and then repaints around the old and new button. Painting runs in
 * a fixed order, track, scale, button, because each step draws over the one before and the button
 * uses label sizes measured by the scale. It also leaves behind the rectangles that the mouse code
 * tests against. Streaming writes the fields directly and goes round the setters.
 */
#include "signal/xqSlider.h"

#include <cmath>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/picture.h"
#include "platform/stream/filer.h"
#include "signal/xqGaugeUtils.h"
#include "signal/xqVersion.h"

TXqSlider::TXqSlider(TComponent* AOwner)
    : TCustomPanel(AOwner),
      FPictureSlide(std::make_unique<TPicture>()),
      FPictureButton(std::make_unique<TPicture>()),
      FPictureMask(std::make_unique<TPicture>()),
      FButtonFont(std::make_unique<TFont>()),
      FLabelingFont(std::make_unique<TFont>()) {
    // csOpaque promises that the control fills its whole client area, so nothing behind it has to
    // be painted first. PainTXqSlider keeps that promise by filling everything around the track.
    ControlStyle.Include(csOpaque);
    // The first range ends at 100, the initial FValueMax, so a new slider shows one band over the
    // whole track.
    FRanges.Items[0] = TXqColorRange{clBtnFace, 100};
    FButtonFont->SetName("Arial");
    FLabelingFont->SetName("Arial");
    SetColor(clBtnFace);
    SetWidth(49);
    SetHeight(165);
}

// Defined here and not in the header, because the header only forward-declares TPicture, TFont and
// TBitmap, and the unique_ptr members need the complete types to delete them.
TXqSlider::~TXqSlider() = default;

std::string TXqSlider::Version() const { return XqVersionText; }

std::string TXqSlider::Copyright() const { return XqCopyrightText; }

// ---- geometry

int TXqSlider::TrackLength() const {
    // The button's own length is taken off because its leading edge, not its centre, is what
    // moves. With the initial sizes this is 165 - 10 - 8 - 8 = 139 pixels. A small control or
    // large offsets can make it zero or negative, so the mouse methods test it before dividing by
    // it.
    return (Vertical() ? Height() : Width()) - FButtonHeight - FOffsetLower - FOffsetUpper;
}

double TXqSlider::Share(double Value) const {
    const double range = FValueMax - FValueMin;
    // The finite test covers limits so far apart that their difference overflows to infinity. The
    // result is not clamped: a value outside the limits, possible after SetValueMin or
    // SetValueMax, gives a share below 0 or above 1.
    return range != 0 && std::isfinite(range) ? (Value - FValueMin) / range : 0;
}

int TXqSlider::ButtonOffset(double Value) const { return XqRoundPx(Share(Value) * TrackLength()); }

bool TXqSlider::HasGraphic(const TPicture* Picture) const {
    // The picture objects exist from the constructor on, so a missing image shows as a null or
    // empty graphic and not as a null picture.
    return Picture->Graphic() != nullptr && !Picture->Graphic()->Empty();
}

// Vertical sliders count upwards from the bottom, horizontal ones from the left. With the initial
// sizes, value 0 gives top 147 and bottom 157, and value 100 gives top 8 and bottom 18, which is
// exactly FOffsetUpper from the edge. In asymmetric style the rectangle spans the full extent
// across, since the scale and a transparent button can reach that far.
TRect TXqSlider::NewValueRect(double Value) const {
    const int p = ButtonOffset(Value);
    const bool asymmetric = FLabelingStyle == lbsAsymmetric;
    if (Vertical()) {
        const int left = asymmetric ? 0 : (Width() - FButtonWidth) / 2;
        const int right = asymmetric ? Width() : left + FButtonWidth;
        const int bottom = Height() - FOffsetLower - p;
        return TRect{left, bottom - FButtonHeight, right, bottom};
    }
    const int top = asymmetric ? 0 : (Height() - FButtonWidth) / 2;
    const int bottom = asymmetric ? Height() : top + FButtonWidth;
    const int left = FOffsetLower + p;
    return TRect{left, top, left + FButtonHeight, bottom};
}

// ---- painting

void TXqSlider::Paint() {
    TCustomPanel::Paint();
    // The off-screen bitmap has to match the control, because PaintNewValue copies areas between
    // the two at the same coordinates.
    if (FBitmap && (FBitmap->Width() != Width() || FBitmap->Height() != Height())) {
        FBitmap->SetSize(Width(), Height());
    }
    // The remembered size starts at 0, so the first paint of a sized control also passes here. The
    // width is only ever reduced: a control narrowed to 30 cuts a 40-pixel button to 28, and
    // widening it again does not bring 40 back.
    if (Width() != FRememberedWidth || Height() != FRememberedHeight) {
        FRememberedWidth = Width();
        FRememberedHeight = Height();
        FButtonWidth = std::min(FButtonWidth, ExtentAcross() - 2);
    }
    PaintAll(Canvas());
}

// The order matters: PaintLabeling stores the label sizes that PaintButton uses for its window,
// and a transparent button relies on the labels already being there to show through.
void TXqSlider::PaintAll(TCanvas* Canvas) {
    PainTXqSlider(Canvas);
    PaintLabeling(Canvas);
    PaintButton(Canvas);
}

void TXqSlider::PainTXqSlider(TCanvas* Canvas) {
    const int W = Width();
    const int H = Height();
    Canvas->SetCopyMode(cmSrcCopy);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color());
    Canvas->Pen()->SetStyle(psSolid);
    // A slide picture covers the whole client area and replaces the background, the frame and the
    // coloured ranges. The fill comes first so that transparent parts of the picture show the
    // control's colour.
    if (Vertical() && HasGraphic(FPictureSlide.get())) {
        Canvas->FillRect(ClientRect());
        Canvas->StretchDraw(ClientRect(), FPictureSlide->Graphic());
        return;
    }
    const bool asymmetric = FLabelingStyle == lbsAsymmetric;
    const bool highSide = FLabelingOrientation == lboRight || FLabelingOrientation == lboBelow;
    TRect slide;
    if (Vertical()) {
        slide.Top = FOffsetUpper;
        slide.Bottom = H - FOffsetLower;
        // Asymmetric style moves the track towards the side opposite the labels. With W = 100 and
        // a track 10 wide, labels on the right put it at 10..20 and labels on the left at 80..90.
        slide.Left = asymmetric ? (highSide ? XqTruncPx(W * 0.1) : XqTruncPx(W * 0.9) - FSliderWidth)
                                : (W - FSliderWidth) / 2;
        slide.Right = slide.Left + FSliderWidth;
    } else {
        slide.Left = FOffsetLower;
        slide.Right = W - FOffsetUpper;
        slide.Top = asymmetric ? (highSide ? XqTruncPx(H * 0.1) : XqTruncPx(H * 0.9) - FSliderWidth)
                               : (H - FSliderWidth) / 2;
        slide.Bottom = slide.Top + FSliderWidth;
    }
    // Kept for MouseDown, which accepts a press beside the button only inside this rectangle.
    FSlideRect = slide;
    // Four strips fill the surroundings and leave the track out, so its pixels are not first
    // painted in the background colour and then again, which would flicker.
    Canvas->FillRect(TRect{0, 0, W, slide.Top});
    Canvas->FillRect(TRect{0, slide.Bottom, W, H});
    Canvas->FillRect(TRect{0, slide.Top, slide.Left, slide.Bottom});
    Canvas->FillRect(TRect{slide.Right, slide.Top, W, slide.Bottom});

    TRect inner = slide;
    // Frame3D shrinks inner by the bevel width, so the ranges below fill only the inside of the
    // frame. The shadow colour comes first, at the top and left, which makes the track look
    // sunken.
    Frame3D(Canvas, inner, FBevelColor2, FBevelColor1, FBevelWidth);
    const int half = FButtonHeight / 2;
    int previous = Vertical() ? inner.Bottom : inner.Left;
    // Each band starts where the one before it ended, so the bands follow the order of Items. The
    // last one ignores its limit and runs to the end of the track, which leaves no gap from
    // rounding.
    for (int i = 0; i < FRanges.Number; ++i) {
        const TXqColorRange& range = FRanges.Items[static_cast<size_t>(i)];
        const bool last = i == FRanges.Number - 1;
        Canvas->Brush()->SetColor(range.Color);
        if (Vertical()) {
            // The button's length is left out of the scaling and half of it added back, so that a
            // boundary lines up with the button's centre and not its edge. With the initial sizes
            // inner runs from 9 to 156, and a limit at share 0 lies at 156 - 0 - 5 = 151, one
            // bevel away from the centre of the button at 152.
            const int y = last ? inner.Top
                               : inner.Bottom - XqRoundPx(Share(range.Limit) * (inner.Height() - FButtonHeight)) - half;
            Canvas->FillRect(TRect{inner.Left, y, inner.Right, previous});
            previous = y;
        } else {
            const int x = last ? inner.Right
                               : inner.Left + XqRoundPx(Share(range.Limit) * (inner.Width() - FButtonHeight)) + half;
            Canvas->FillRect(TRect{previous, inner.Top, x, inner.Bottom});
            previous = x;
        }
    }
}

void TXqSlider::PaintLabeling(TCanvas* Canvas) {
    const bool mask = HasGraphic(FPictureMask.get());
    int start = 0;
    int end = 0;
    if (Vertical()) {
        const int h = mask ? FPictureMask->Height() : FButtonHeight;
        // The scale runs between the button's centre positions at both ends of its travel. With
        // the initial sizes these are 8 + 5 = 13 at the top and 165 - 8 - 5 = 152 at the bottom.
        start = FOffsetUpper + h / 2;
        end = Height() - FOffsetLower - h / 2;
    } else if (mask) {
        start = FPictureMask->Width() / 2;
        end = Width() - FPictureMask->Width() / 2;
    } else {
        start = FButtonHeight / 2 + FOffsetLower;
        end = Width() - FButtonHeight / 2 - FOffsetUpper;
    }
    TXqLinearScale scale = XqLinearScaleOf(*this, start, end, FSliderWidth);
    PaintLinearScale(Canvas, scale);
    // Painting can change the gap, so it is copied back. It goes straight into the field because
    // SetLabelingGap would invalidate the control from within its own painting. The two label
    // sizes are read by PaintButton.
    FLabelingGap = scale.LabelingGap;
    FLabelHeight = scale.LabelHeight;
    FLastLabelWidth = scale.LastLabelWidth;
}

void TXqSlider::PaintButton(TCanvas* Canvas) {
    const int W = Width();
    const int H = Height();
    const int BW = FBevelWidth;
    const int p = ButtonOffset(FValue);
    TRect r;
    if (Vertical()) {
        r.Left = (W - FButtonWidth) / 2 + 1;
        r.Right = r.Left + FButtonWidth;
        r.Bottom = H - FOffsetLower - p;
        r.Top = r.Bottom - FButtonHeight;
    } else {
        r.Top = (H - FButtonWidth) / 2;
        r.Bottom = r.Top + FButtonWidth;
        r.Left = FOffsetLower + p;
        r.Right = r.Left + FButtonHeight;
    }
    // Stored before the picture branch, which returns early and leaves this as the rectangle for
    // hit tests.
    FButtonRect = r;
    if (HasGraphic(FPictureMask.get())) {
        // The mask and the picture together give a button of free shape: and-ing clears the pixels
        // where the mask is black, and or-ing the picture then sets its colours there while its
        // black parts leave the background alone. This needs the mask to be drawn first.
        Canvas->SetCopyMode(cmSrcAnd);
        Canvas->StretchDraw(r, FPictureMask->Graphic());
    }
    if (HasGraphic(FPictureButton.get())) {
        Canvas->SetCopyMode(cmSrcPaint);
        Canvas->StretchDraw(Vertical() ? XqGrow(r, -1) : r, FPictureButton->Graphic());
        Canvas->SetCopyMode(cmSrcCopy);
        return;
    }
    Canvas->SetCopyMode(cmSrcCopy);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Brush()->SetStyle(bsSolid);
    TRect b = r;
    if (FButtonTransparent && FLabelingStyle == lbsAsymmetric) {
        // A frame across the whole slider with a window on the label column, which shows through.
        if (Vertical()) {
            b.Left = 0;
            b.Right = W;
        } else {
            b.Top = 0;
            b.Bottom = H;
        }
        Frame3D(Canvas, b, FBevelColor1, FBevelColor2, BW);
        // The labelling font has to be selected before measuring, because the window is sized in
        // digits of the labels and not of the caption.
        Canvas->Font()->Assign(FLabelingFont.get());
        const int eight = Canvas->TextWidth("8");
        const bool lowSide = FLabelingOrientation == lboLeft || FLabelingOrientation == lboAbove;
        TRect window = b;
        if (Vertical()) {
            // The window begins one bevel outside the label column and is as wide as the last
            // label plus two digits. With W = 100, BW = 1, a label of 20 and a digit of 6, it
            // spans 19..52 on the left side and 48..81 on the right.
            if (lowSide) {
                window.Left = XqTruncPx(W * 0.2) - BW;
                window.Right = XqTruncPx(W * 0.2) + FLastLabelWidth + 2 * eight;
            } else {
                window.Right = XqTruncPx(W * 0.8) + BW;
                window.Left = window.Right - FLastLabelWidth - 2 * eight - BW;
            }
        } else if (lowSide) {
            window.Top = XqTruncPx(H * 0.2) - BW;
            window.Bottom = window.Top + 2 * FLabelHeight + BW;
        } else {
            window.Bottom = XqTruncPx(H * 0.8) + BW;
            window.Top = window.Bottom - 2 * FLabelHeight - BW;
        }
        Canvas->Brush()->SetColor(FButtonBorderColor);
        if (Vertical()) {
            // Only the parts on either side of the window are filled. The pixels between them are
            // left as PaintLabeling drew them.
            Canvas->FillRect(TRect{b.Left, b.Top, window.Left, b.Bottom});
            Canvas->FillRect(TRect{window.Right, b.Top, b.Right, b.Bottom});
        } else {
            Canvas->FillRect(TRect{b.Left, b.Top, b.Right, window.Top});
            Canvas->FillRect(TRect{b.Left, window.Bottom, b.Right, b.Bottom});
        }
        // A flat frame in the border colour comes first, then one with the bevel colours swapped,
        // so the window looks sunken inside the raised outer frame.
        Frame3D(Canvas, window, FButtonBorderColor, FButtonBorderColor, BW);
        Frame3D(Canvas, window, FBevelColor2, FBevelColor1, BW);
    } else {
        // Three nested frames, raised, flat and sunken, each shrink b by BW. What remains is the
        // face, which is left unfilled when the button is transparent so that the track stays
        // visible.
        Frame3D(Canvas, b, FBevelColor1, FBevelColor2, BW);
        Frame3D(Canvas, b, FButtonBorderColor, FButtonBorderColor, BW);
        Frame3D(Canvas, b, FBevelColor2, FBevelColor1, BW);
        if (!FButtonTransparent) {
            Canvas->Brush()->SetColor(FButtonColor);
            Canvas->FillRect(b);
        }
    }
    // The caption is centred in b as the frames left it. It is not drawn over a button picture,
    // since that branch has already returned.
    if (!FButtonCaption.empty()) {
        Canvas->Font()->Assign(FButtonFont.get());
        Canvas->SetBkMode(bkTransparent);
        const TSize size = Canvas->TextExtent(FButtonCaption);
        Canvas->TextOut(b.Left + (b.Width() - size.cx) / 2, b.Top + (b.Height() - size.cy) / 2, FButtonCaption);
    }
    FButtonRect = XqGrow(b, 3 * BW);
}

// Both rectangles are needed, the old one to restore what the button covered and the new one to
// draw it. FValue must already hold the new value, because PaintAll draws from the field.
void TXqSlider::PaintNewValue(TCanvas* Canvas, double OldValue) {
    const TRect now = NewValueRect(FValue);
    const TRect old = NewValueRect(OldValue);
    // Set before the device test, so the hit rectangle follows the value even when nothing can be
    // painted yet.
    FButtonRect = now;
    if (Canvas->Device() == nullptr) {
        return;  // not on a window yet: the first paint shows the value
    }
    const std::vector<TRect> areas = XqRepaintAreas(old, now, 2);
    // One area can be composed off-screen and copied in a single step, so the button is not seen
    // being erased and redrawn. Several areas, or no bitmap, are painted directly.
    if (areas.size() == 1 && FBitmap) {
        // A value can change after a resize but before the next Paint, so the size is checked here
        // as well.
        if (FBitmap->Width() != Width() || FBitmap->Height() != Height()) {
            FBitmap->SetSize(Width(), Height());
        }
        TCanvas* offscreen = FBitmap->Canvas();
        // PaintAll draws the complete slider, and the clip keeps the effect to the one area that
        // is then copied.
        XqPaintClipped(offscreen, areas[0], [&] { PaintAll(offscreen); });
        Canvas->SetCopyMode(cmSrcCopy);
        Canvas->CopyRect(areas[0], offscreen, areas[0]);
        return;
    }
    for (const TRect& area : areas) {
        XqPaintClipped(Canvas, area, [&] { PaintAll(Canvas); });
    }
}

// ---- the value and the range

void TXqSlider::SetValue(double Value) {
    // NaN compares unequal to everything, so it would pass both equality tests below and be
    // stored.
    if (std::isnan(Value)) {
        return;
    }
    // Snapping comes before clamping, so the limits stay reachable when they are not multiples of
    // the step: with a step of 30 and a maximum of 100, 120 ends as 100.
    Value = XqSnap(Value, FValueStepWidth);
    if (Value == FValue) {
        return;
    }
    Value = XqLimit(Value, FValueMin, FValueMax);
    // Compared again because clamping can lead back to the current value. Dragging on past the end
    // therefore calls no further OnValueChange.
    if (Value == FValue) {
        return;
    }
    const double old = FValue;
    FValue = Value;
    // The handler already reads the new value, but the button is still drawn at the old one. If
    // the handler sets Value again, the inner call repaints first, and this call then repaints
    // from old to whatever FValue has become.
    if (OnValueChange) {
        OnValueChange(this);
    }
    PaintNewValue(Canvas(), old);
}

void TXqSlider::SetValueMin(double Value) {
    // Written as a negated comparison so that NaN is rejected too. Because each limit is checked
    // against the other, the order of calls matters: going from 0..100 to 200..300 needs the
    // maximum first, as a minimum of 200 is ignored while the maximum is 100.
    if (Value == FValueMin || !(Value < FValueMax)) {
        return;
    }
    FValueMin = Value;
    CheckLimits();
    Invalidate();
}

void TXqSlider::SetValueMax(double Value) {
    if (Value == FValueMax || !(Value > FValueMin)) {
        return;
    }
    FValueMax = Value;
    CheckLimits();
    Invalidate();
}

void TXqSlider::SetValueStepWidth(double Value) {
    if (std::isnan(Value) || !XqStore(FValueStepWidth, Value)) {
        return;
    }
    // Puts the current value on the new grid, which can call OnValueChange: 95 becomes 90 when the
    // step changes from 0 to 30.
    SetValue(FValue);
    Invalidate();
}

void TXqSlider::SetLabelingGap(double Value) {
    if (Value > 0 && XqStore(FLabelingGap, Value)) Invalidate();
}

void TXqSlider::CheckLimits() { FRanges.CheckLimits(FValueMin, FValueMax); }

double TXqSlider::GetRangeLimit() const {
    const TXqColorRange* range = FRanges.Addressed();
    return range != nullptr ? range->Limit : 0;
}

void TXqSlider::SetRangeLimit(double Value) {
    // The limits are checked after storing, so the value read back can differ from the one
    // written. With one range in use over 0..100, writing 40 ends as 100, because the last range
    // reaches to ValueMax.
    if (TXqColorRange* range = FRanges.Addressed(); range != nullptr && XqStore(range->Limit, Value)) {
        CheckLimits();
        Invalidate();
    }
}

TColor TXqSlider::GetRangeColor() const {
    const TXqColorRange* range = FRanges.Addressed();
    return range != nullptr ? range->Color : 0;
}

void TXqSlider::SetRangeColor(TColor Value) {
    if (TXqColorRange* range = FRanges.Addressed(); range != nullptr && XqStore(range->Color, Value)) {
        Invalidate();
    }
}

void TXqSlider::SetRangeNumber(int Value) {
    if (FRanges.SetNumber(Value)) {
        CheckLimits();
        Invalidate();
    }
}

void TXqSlider::SetRangeCurrent(int Value) {
    if (FRanges.SetCurrent(Value)) Invalidate();
}

// ---- the look

void TXqSlider::SetButtonWidth(int Value) {
    // In asymmetric style with a button picture the width stays fixed and writes are ignored.
    if (Value == FButtonWidth || (FLabelingStyle == lbsAsymmetric && HasGraphic(FPictureButton.get()))) {
        return;
    }
    // The upper bound is itself kept at or above the lower one, since std::clamp is undefined when
    // its bounds are reversed. On a slider 49 wide, 60 becomes 47.
    FButtonWidth = std::clamp(Value, -XqPixelLimit, std::max(ExtentAcross() - 2, -XqPixelLimit));
    Invalidate();
}

void TXqSlider::SetLabelingStyle(TLabelingStyle Value) {
    if (!XqStore(FLabelingStyle, Value)) {
        return;
    }
    // A framed button in asymmetric style spans the slider, 47 of 49 pixels, so that it reaches
    // over the labels. Changing to another style afterwards only limits the width and does not
    // restore the earlier one.
    if (Value == lbsAsymmetric && !HasGraphic(FPictureButton.get())) {
        FButtonWidth = ExtentAcross() - 2;
    } else {
        FButtonWidth = std::min(FButtonWidth, ExtentAcross() - 2);
    }
    Invalidate();
}

void TXqSlider::SetKind(TScrollBarKind Value) {
    if (!XqStore(FKind, Value)) {
        return;
    }
    // The sides are swapped only when the user turns the slider in the designer. During loading
    // the bounds come from the stream, and swapping would spoil them.
    if (ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading)) {
        SetBounds(Left(), Top(), Height(), Width());
    }
    Invalidate();
}

void TXqSlider::SetReduceFlicker(bool Value) {
    if (!XqStore(FReduceFlicker, Value)) {
        return;
    }
    // The existence of the bitmap is what the painting methods test, not the flag. It starts
    // without a size, and Paint or PaintNewValue gives it one before use.
    if (Value) {
        FBitmap = std::make_unique<TBitmap>();
        FBitmap->Canvas()->SetCopyMode(cmSrcCopy);
    } else {
        FBitmap.reset();
    }
    Invalidate();
}

void TXqSlider::SetLabelingFont(const TFont* Value) {
    // The contents are assigned into the slider's own font, so pointers handed out by
    // LabelingFont() stay valid and the caller keeps its object. Passing that same font back skips
    // the assignment and just repaints, which shows edits made to it in place. The other font and
    // the pictures work alike.
    if (Value != FLabelingFont.get()) {
        FLabelingFont->Assign(Value);
    }
    Invalidate();
}

void TXqSlider::SetButtonFont(const TFont* Value) {
    if (Value != FButtonFont.get()) {
        FButtonFont->Assign(Value);
    }
    Invalidate();
}

void TXqSlider::SetPictureSlide(const TPicture* Value) {
    if (Value != FPictureSlide.get()) FPictureSlide->Assign(Value);
    Invalidate();
}

void TXqSlider::SetPictureButton(const TPicture* Value) {
    if (Value != FPictureButton.get()) FPictureButton->Assign(Value);
    Invalidate();
}

void TXqSlider::SetPictureMask(const TPicture* Value) {
    if (Value != FPictureMask.get()) FPictureMask->Assign(Value);
    Invalidate();
}

void TXqSlider::SetButtonCaption(const std::string& Value) {
    if (XqStore(FButtonCaption, Value)) Invalidate();
}

void TXqSlider::SetBevelWidth(int Value) {
    if (XqStoreSize(FBevelWidth, Value)) Invalidate();
}

void TXqSlider::SeTXqSliderWidth(int Value) {
    if (XqStoreSize(FSliderWidth, Value)) Invalidate();
}

void TXqSlider::SetButtonHeight(int Value) {
    if (XqStoreSize(FButtonHeight, Value)) Invalidate();
}

void TXqSlider::SetLabelingDecimals(int Value) {
    if (XqStore(FLabelingDecimals, Value)) Invalidate();
}

void TXqSlider::SetOffsetLower(int Value) {
    // Repaint draws at once where Invalidate waits for the next paint message, so the hit
    // rectangles stored by painting do not lag behind the new offset.
    if (XqStoreSize(FOffsetLower, Value)) Repaint();
}

void TXqSlider::SetOffsetUpper(int Value) {
    if (XqStoreSize(FOffsetUpper, Value)) Repaint();
}

void TXqSlider::SetBevelColor1(TColor Value) {
    if (XqStore(FBevelColor1, Value)) Invalidate();
}

void TXqSlider::SetBevelColor2(TColor Value) {
    if (XqStore(FBevelColor2, Value)) Invalidate();
}

void TXqSlider::SetButtonColor(TColor Value) {
    if (XqStore(FButtonColor, Value)) Invalidate();
}

void TXqSlider::SetButtonBorderColor(TColor Value) {
    if (XqStore(FButtonBorderColor, Value)) Invalidate();
}

void TXqSlider::SetButtonTransparent(bool Value) {
    if (XqStore(FButtonTransparent, Value)) Invalidate();
}

void TXqSlider::SetLabelingOrientation(TLabelingOrientation Value) {
    if (XqStore(FLabelingOrientation, Value)) Invalidate();
}

// ---- mouse

void TXqSlider::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomPanel::MouseDown(Button, Shift, X, Y);
    if (!Enabled() || Button != mbLeft) {
        return;
    }
    const TPoint at{X, Y};
    // A press on the button starts a drag without changing the value. A press elsewhere on the
    // track first moves the button there.
    if (!FButtonRect.Contains(at)) {
        if (!FSlideRect.Contains(at)) {
            return;
        }
        // A track without length has no value under the pointer.
        const int L = TrackLength();
        if (L > 0) {
            const double range = FValueMax - FValueMin;
            const double half = FButtonHeight / 2.0;
            // Half the button's length is taken off so that its centre lands under the pointer.
            // With the initial sizes, Y = 152 gives 0 and Y = 13 gives 139 / 139 of the range,
            // which is 100.
            SetValue(Vertical() ? FValueMin + range * (Height() - half - FOffsetLower - Y) / L
                                : FValueMin + range * (X - half - FOffsetLower) / L);
        }
    }
    FDragging = true;
    FDragStart = at;
    // Taken after the jump, so the drag starts from the snapped and clamped value and not from the
    // raw pointer position.
    FDragValue = FValue;
}

void TXqSlider::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomPanel::MouseMove(Shift, X, Y);
    const int L = TrackLength();
    if (!FDragging || L <= 0) {
        return;
    }
    const double range = FValueMax - FValueMin;
    // Measured from the start of the drag and not from the last move, so small movements add up
    // even with a step. At 100 / 139 per pixel and a step of 10, single pixels would snap back
    // each time, but 14 pixels from 50 give 60.07 and so 60. Y grows downwards, hence the reversed
    // difference.
    SetValue(FDragValue + range * (Vertical() ? FDragStart.Y - Y : X - FDragStart.X) / L);
}

void TXqSlider::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomPanel::MouseUp(Button, Shift, X, Y);
    // Releasing another button leaves the drag running. Enabled is not tested, so a drag also ends
    // when the slider was disabled in the meantime.
    if (Button == mbLeft) {
        FDragging = false;
    }
}

// ---- streaming

void TXqSlider::DefineProperties(TFiler* Filer) {
    TCustomPanel::DefineProperties(Filer);
    // "Range" is only read: it reports no data to write and its writer is empty. "Ranges" and
    // "Doubles" carry the same content when saving.
    Filer->DefineProperty(
        "Range", [this](TReader& r) { ReadOldRange(r); }, [](TWriter&) {}, false);
    Filer->DefineProperty(
        "Ranges", [this](TReader& r) { FRanges.Read(r); }, [this](TWriter& w) { FRanges.Write(w); },
        FRanges.Number > 0);
    Filer->DefineProperty(
        "Doubles", [this](TReader& r) { ReadDoubles(r); }, [this](TWriter& w) { WriteDoubles(w); }, true);
}

// Every stream property stores what it reads as read: no checks, no repaint, no OnValueChange.
// Entries beyond the 16th range are dropped, and RangeNumber counts the entries read within 1..16.
void TXqSlider::ReadOldRange(TReader& Reader) {
    // One list holds the range entries followed by the five numbers, so the ranges must be read
    // first to leave the reader at the numbers.
    Reader.ReadListBegin();
    FRanges.Read(Reader);
    XqReadFloats(Reader, {&FValue, &FValueMin, &FValueMax, &FValueStepWidth, &FLabelingGap});
    Reader.ReadListEnd();
}

void TXqSlider::ReadDoubles(TReader& Reader) {
    Reader.ReadListBegin();
    // The numbers have no names in the stream, so their order must match WriteDoubles and
    // ReadOldRange. Storing them directly also avoids the checks between the limits, which would
    // refuse a minimum of 200 while the maximum is still 100.
    XqReadFloats(Reader, {&FValue, &FValueMin, &FValueMax, &FValueStepWidth, &FLabelingGap});
    Reader.ReadListEnd();
}

void TXqSlider::WriteDoubles(TWriter& Writer) {
    Writer.WriteListBegin();
    // The gap is saved as it stands, including a change made by painting.
    for (double value : {FValue, FValueMin, FValueMax, FValueStepWidth, FLabelingGap}) {
        Writer.WriteFloat(value);
    }
    Writer.WriteListEnd();
}

PUBLISHED(TXqSlider, TCustomPanel,
    PROPERTY("Version", &TXqSlider::Version, &TXqSlider::SetNothing),
    PROPERTY("Copyright", &TXqSlider::Copyright, &TXqSlider::SetNothing),
    PROPERTY("BevelWidth", &TXqSlider::BevelWidth, &TXqSlider::SetBevelWidth, Default(1)),
    PROPERTY("SliderWidth", &TXqSlider::SliderWidth, &TXqSlider::SeTXqSliderWidth, Default(10)),
    PROPERTY("ButtonWidth", &TXqSlider::ButtonWidth, &TXqSlider::SetButtonWidth, Default(40)),
    PROPERTY("ButtonHeight", &TXqSlider::ButtonHeight, &TXqSlider::SetButtonHeight, Default(10)),
    PROPERTY("RangeNumber", &TXqSlider::RangeNumber, &TXqSlider::SetRangeNumber, Default(1)),
    PROPERTY("RangeCurrent", &TXqSlider::RangeCurrent, &TXqSlider::SetRangeCurrent),
    PROPERTY("LabelingDecimals", &TXqSlider::LabelingDecimals, &TXqSlider::SetLabelingDecimals),
    PROPERTY("OffsetLower", &TXqSlider::OffsetLower, &TXqSlider::SetOffsetLower, Default(8)),
    PROPERTY("OffsetUpper", &TXqSlider::OffsetUpper, &TXqSlider::SetOffsetUpper, Default(8)),
    PROPERTY("Value", &TXqSlider::Value, &TXqSlider::SetValue),
    PROPERTY("ValueMin", &TXqSlider::ValueMin, &TXqSlider::SetValueMin),
    PROPERTY("ValueMax", &TXqSlider::ValueMax, &TXqSlider::SetValueMax),
    PROPERTY("ValueStepWidth", &TXqSlider::ValueStepWidth, &TXqSlider::SetValueStepWidth),
    PROPERTY("RangeLimit", &TXqSlider::GetRangeLimit, &TXqSlider::SetRangeLimit),
    PROPERTY("LabelingGap", &TXqSlider::LabelingGap, &TXqSlider::SetLabelingGap),
    PROPERTY("LabelScientificUnitPosfix", &TXqSlider::LabelScientificUnitPosfix,
             &TXqSlider::SetLabelScientificUnitPosfix),
    PROPERTY("LabelTextPosfix", &TXqSlider::LabelTextPosfix, &TXqSlider::SetLabelTextPosfix),
    PROPERTY("BevelColor1", &TXqSlider::BevelColor1, &TXqSlider::SetBevelColor1, Idents("TColor"),
             Default(clBtnHighlight)),
    PROPERTY("BevelColor2", &TXqSlider::BevelColor2, &TXqSlider::SetBevelColor2, Idents("TColor"),
             Default(clBtnShadow)),
    PROPERTY("ButtonColor", &TXqSlider::ButtonColor, &TXqSlider::SetButtonColor, Idents("TColor"),
             Default(clBtnFace)),
    PROPERTY("ButtonBorderColor", &TXqSlider::ButtonBorderColor, &TXqSlider::SetButtonBorderColor, Idents("TColor"),
             Default(clBtnFace)),
    PROPERTY("RangeColor", &TXqSlider::GetRangeColor, &TXqSlider::SetRangeColor, Idents("TColor")),
    PROPERTY("PictureSlide", &TXqSlider::PictureSlide, &TXqSlider::SetPictureSlide),
    PROPERTY("PictureButton", &TXqSlider::PictureButton, &TXqSlider::SetPictureButton),
    PROPERTY("PictureMask", &TXqSlider::PictureMask, &TXqSlider::SetPictureMask),
    PROPERTY("ButtonCaption", &TXqSlider::ButtonCaption, &TXqSlider::SetButtonCaption),
    PROPERTY("Kind", &TXqSlider::Kind, &TXqSlider::SetKind),
    PROPERTY("ButtonFont", &TXqSlider::ButtonFont, &TXqSlider::SetButtonFont),
    PROPERTY("ButtonTransparent", &TXqSlider::ButtonTransparent, &TXqSlider::SetButtonTransparent,
             Default(false)),
    PROPERTY("LabelingFont", &TXqSlider::LabelingFont, &TXqSlider::SetLabelingFont),
    PROPERTY("ReduceFlicker", &TXqSlider::ReduceFlicker, &TXqSlider::SetReduceFlicker, Default(false)),
    PROPERTY("LabelingOrientation", &TXqSlider::LabelingOrientation, &TXqSlider::SetLabelingOrientation,
             Default(lboLeft)),
    PROPERTY("LabelingStyle", &TXqSlider::LabelingStyle, &TXqSlider::SetLabelingStyle, Default(lbsNone)));

namespace {
// Registers the class during static initialization, so that streaming can find it by name before
// any slider has been created. The comma expression only supplies a value for the constant.
const bool SliderClassRegistered = (RegisterClass(TXqSlider::StaticClass()), true);
}  // namespace
