/*
 * Moves a measurement cursor from sample to sample of its curve and draws it. Mouse moves and
 * arrow keys are turned into a sample index and end in SetNewDOIndex, which pulls the sample from
 * the curve's data objects, stores index, x and raw y, and calls OnCursorPos. Draw, IsHit and
 * DrawArea work from that stored state. Draw also records the size of the label, from which the
 * label box is computed, so hit tests and repaint areas reflect the last drawing.
 */
#include "chart/UHVKCursorObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/UHVKDataObjects.h"
#include "chart/UHVKDrawSurface.h"
#include "chart/UHVKGrafyxInterface.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"

namespace {
// The raw sample at Index. False when the object answered another index (given in Answered) or
// nothing at all (Answered is left as it was).
// The object's lock is held, so that a producer thread cannot replace the samples being read.
bool PullSample(TObject* Sender, THVKDataObject* Object, int Index, double& Value, int& Answered) {
    THVKDataObjectLock lock(*Object);
    const void* dataptr = nullptr;
    uint32_t from = 0, to = 0;
    int type = 0;
    bool more = false;
    const auto index = static_cast<uint32_t>(Index);
    Object->NeedData(Sender, index, index, dataptr, from, to, type, more);
    if (!dataptr || to < from) return false;
    if (from != index) {
        Answered = static_cast<int>(std::min<uint32_t>(from, std::numeric_limits<int>::max()));
        return false;
    }
    Value = HVKElementValue(dataptr, type);
    return true;
}

// The range test relies on the order of the type constants: the scalar types must stay together
// between hvkSmallInt and hvkDouble.
bool IsScalarType(int type) { return type >= hvkSmallInt && type <= hvkDouble; }
}  // namespace

THVKCursorObject::THVKCursorObject(THVKChartHost* Owner) : Chart(Owner), LabelFont(std::make_unique<TFont>()) {
    LabelFont->SetName("Arial");
}

THVKCursorObject::~THVKCursorObject() = default;

THVKSurface* THVKCursorObject::BoundSurface() const {
    if (!Chart || SurfaceHandle < 0 || SurfaceHandle >= Chart->SurfaceCount()) return nullptr;
    return Chart->SurfaceGet(SurfaceHandle);
}

THVKDataObject* THVKCursorObject::DataObject(int Index) const {
    if (!Chart || Index < 0 || Index >= Chart->DataObjectCount()) return nullptr;
    return Chart->DataObjectGet(Index);
}

void THVKCursorObject::InvalidateChart() const {
    if (Chart) Chart->InvalidateChart();
}

bool THVKCursorObject::SetSurfaceHandle(int Value) {
    // The handle is kept even if it names no curve; BoundSurface then gives nullptr and the result
    // is false.
    SurfaceHandle = Value;
    return SetNewDOIndex(0);
}

bool THVKCursorObject::SetNewDOIndex(int Index) {
    THVKSurface* surface = BoundSurface();
    THVKDataObject* yObject = surface ? DataObject(surface->DataObjectIndexYt) : nullptr;
    if (!yObject) {
        // Listeners are told also when the cursor has no data to stand on. The stored position
        // stays as it was.
        if (OnCursorPos) OnCursorPos(this);
        return false;
    }
    if (Index < 0) return false;
    THVKDataObject* xObject = DataObject(surface->DataObjectIndexX);
    double x = 0.0, rawY = 0.0;
    // A failed move lands on the sample the object answered instead; without an answer it stays.
    int answered = CurrentIndex;
    if (!xObject) {
        if (!PullSample(this, yObject, Index, rawY, answered)) {
            // Only the index changes here: x, raw y and LastColumn keep the last sample read, and
            // a later Update tries the answered index.
            CurrentIndex = answered;
            return false;
        }
        // Without an x object the samples are evenly spaced: XStart 2 and XStep 0.5 put index 4 at
        // x = 4.
        x = Index * yObject->XStep + yObject->XStart;
    } else if (!PullSample(this, xObject, Index, x, answered) || !PullSample(this, yObject, Index, rawY, answered)) {
        CurrentIndex = answered;
        return false;
    }
    CurrentRawY = rawY;
    CurrentXValue = x;
    CurrentIndex = Index;
    LastColumn = surface->XValToXKoo(x);
    if (OnCursorPos) OnCursorPos(this);
    return true;
}

bool THVKCursorObject::Update() {
    // Updating is on while OnCursorPos runs, so a FindMouse called from its handler does not ask
    // for a repaint.
    const TQvFlagScope updating(Updating);
    return SetNewDOIndex(CurrentIndex);
}

void THVKCursorObject::SetVisible(bool Value) {
    Visible = Value;
    InvalidateChart();
}

void THVKCursorObject::SetIdentifier(const std::string& Text) {
    Identifier = Text;
    InvalidateChart();
}

double THVKCursorObject::GetCurrentYValue() const {
    const THVKSurface* s = BoundSurface();
    // The raw value is converted on each call, so a change of the curve's scaling shows without
    // moving the cursor. Scale 0.1, offset -2 and raw value 50 give 3.
    return s ? s->YRawToPhysScale * CurrentRawY + s->YRawToPhysOffset : 0.0;
}

double THVKCursorObject::GetXIncrement() const {
    const THVKSurface* s = BoundSurface();
    return s ? s->XNominalIncrement : 0.0;
}

double THVKCursorObject::GetYRawToPhysScale() const {
    const THVKSurface* s = BoundSurface();
    return s ? s->YRawToPhysScale : 0.0;
}

double THVKCursorObject::GetYRawToPhysOffset() const {
    const THVKSurface* s = BoundSurface();
    return s ? s->YRawToPhysOffset : 0.0;
}

double THVKCursorObject::ConvertValueToDouble(const void* P, int ElementType) { return HVKElementValue(P, ElementType); }

int THVKCursorObject::FindMinDelta(THVKDataObject* DataObject, double X) {
    if (!DataObject) return -1;
    // Held across all windows of the search, so that the index found belongs to one state of the
    // data.
    THVKDataObjectLock lock(*DataObject);
    if (!IsScalarType(DataObject->DataType) || DataObject->SampleCount == 0) return -1;
    const uint32_t last = DataObject->SampleCount - 1;
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (uint32_t from = 0;;) {
        const void* dataptr = nullptr;
        uint32_t gotFrom = 0, gotTo = 0;
        int type = 0;
        bool more = false;
        DataObject->NeedData(this, from, last, dataptr, gotFrom, gotTo, type, more);
        if (dataptr && gotTo >= gotFrom && IsScalarType(type)) {
            const auto* bytes = static_cast<const unsigned char*>(dataptr);
            const size_t size = static_cast<size_t>(HVKElementSize(type));
            // i numbers the samples of the whole object, so gotFrom is taken off to find the byte
            // position in the window. Samples beyond the int range could not be returned and are
            // not looked at.
            for (uint32_t i = gotFrom; i <= gotTo && i <= static_cast<uint32_t>(std::numeric_limits<int>::max()); ++i) {
                const double d = std::fabs(HVKElementValue(bytes + (i - gotFrom) * size, type) - X);
                // Strictly less keeps the first of equally near samples: x values 1, 4, 4, 9 and X
                // = 5 give index 1. A NaN distance compares false, so such a sample is passed
                // over; if none qualifies, the result is -1.
                if (d < bestDistance) {
                    bestDistance = d;
                    best = static_cast<int>(i);
                }
                if (i == gotTo) break;
            }
        }
        // A window that does not move on, or one past the end, ends the search.
        if (!more || gotTo >= last || gotTo < from) break;
        from = gotTo + 1;
    }
    return best;
}

void THVKCursorObject::FindMouse(int X) {
    THVKSurface* s = BoundSurface();
    THVKDataObject* yObject = s ? DataObject(s->DataObjectIndexYt) : nullptr;
    if (!yObject) return;
    const double x = s->XKooToXVal(X);
    int64_t index = -1;
    if (THVKDataObject* xObject = DataObject(s->DataObjectIndexX)) {
        index = FindMinDelta(xObject, x);
    } else {
        const double q = (x - yObject->XStart) / yObject->XStep;
        // An XStep of 0 gives infinity or NaN, which is refused here, and the bound keeps the
        // rounded value well inside int64_t. XStart 0, XStep 0.5 and x = 3.3 give q = 6.6 and
        // index 7.
        if (!std::isfinite(q) || std::fabs(q) > 4.0e9) return;
        index = Round(q);
    }
    if (index < 0 || index > std::numeric_limits<int>::max()) return;
    if (SetNewDOIndex(static_cast<int>(index)) && !Updating) InvalidateChart();
}

void THVKCursorObject::MouseMove(int X) {
    const THVKSurface* s = BoundSurface();
    if (!s || X <= s->DrawRect.Left || X >= s->DrawRect.Right) return;
    // Holds the mouse column until a successful move puts the sample's own column in its place.
    LastColumn = X;
    FindMouse(X);
}

void THVKCursorObject::KeyPressed(int Key, TShiftState Shift) {
    // Ctrl has to be held alone for the large step; Ctrl with Shift moves by PlainStep. In 64 bits
    // the target can leave the int range without overflowing and is refused below.
    const int64_t step = Shift == TShiftState{ssCtrl} ? CtrlStep : PlainStep;
    int64_t back;
    int64_t target;
    if (Key == VK_LEFT) {
        target = CurrentIndex - step;
        back = step;
    } else if (Key == VK_RIGHT) {
        target = CurrentIndex + step;
        back = -step;
    } else {
        return;
    }
    // A step past the start is dropped, not shortened: going left from index 50 with a CtrlStep of
    // 100 does nothing.
    if (target < 0 || target > std::numeric_limits<int>::max()) return;
    if (!SetNewDOIndex(static_cast<int>(target))) return;
    const THVKSurface* s = BoundSurface();
    if (s && LastColumn > s->DrawRect.Left && LastColumn < s->DrawRect.Right) {
        InvalidateChart();
        return;
    }
    // The sample left the plot area: the cursor goes back where it stood.
    const int64_t previous = CurrentIndex + back;
    // After a move from 10 to 11, CurrentIndex is 11 and back is -1, which leads to 10 again.
    // OnCursorPos is raised for this second move too.
    if (previous >= 0 && previous <= std::numeric_limits<int>::max()) SetNewDOIndex(static_cast<int>(previous));
}

// Column 100, Top 50 and a label of 20 by 12 give the box 86, 29, 114, 49: 4 pixels wider than the
// text on both sides and ending one pixel above the plot area's top.
TRect THVKCursorObject::LabelBox(const THVKSurface& Surface, int Column) const {
    const int top = Surface.DrawRect.Top;
    return TRect{Column - LabelWidth / 2 - 4, top - LabelHeight - 4 - 5, Column + LabelWidth / 2 + 4, top + 4 - 5};
}

void THVKCursorObject::Draw(TCanvas* Canvas) {
    if (!Visible) return;
    THVKSurface* s = BoundSurface();
    if (!s) return;
    const TRect& r = s->DrawRect;
    PixelPosition = TPoint{s->XValToXKoo(CurrentXValue), s->YValToYKoo(CurrentRawY)};
    TPen* pen = Canvas->Pen();
    pen->SetWidth(IsPrinting ? s->PrintLineWidth : s->LineWidth);
    pen->SetStyle(psSolid);
    pen->SetMode(pmCopy);
    pen->SetColor(s->LineColor);
    const int x = PixelPosition.X, y = PixelPosition.Y;
    // The two lines are clipped separately: the horizontal one is drawn even if the sample's
    // column is outside the plot area, while the label appears only together with the vertical
    // one.
    if (y >= r.Top && y <= r.Bottom) {
        Canvas->MoveTo(r.Left, y);
        Canvas->LineTo(r.Right, y);
    }
    if (x < r.Left - 1 || x >= r.Right) return;
    Canvas->MoveTo(x, r.Top);
    Canvas->LineTo(x, r.Bottom);
    if (!LabelShown) return;
    Canvas->Font()->Assign(LabelFont.get());
    const TSize size = Canvas->TextExtent(Identifier);
    LabelWidth = size.cx;
    LabelHeight = size.cy;
    TRect box = LabelBox(*s, x);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Active ? ActiveColor : LabelColor);
    Canvas->Rectangle(box);
    Frame3D(Canvas, box, LabelColor3DTop, LabelColor3DBottom, 1);
    Canvas->TextOut(box.Left + 2, box.Top + 2, Identifier);
}

bool THVKCursorObject::IsHit(const TPoint& Point) const {
    if (!Visible) return false;
    const THVKSurface* s = BoundSurface();
    return s && LabelBox(*s, LastColumn).Contains(Point);
}

TRegion THVKCursorObject::DrawArea() const {
    const THVKSurface* s = BoundSurface();
    if (!Visible || !s) return TRegion();
    const TRect& r = s->DrawRect;
    const int x = s->XValToXKoo(CurrentXValue), y = s->YValToYKoo(CurrentRawY);
    // A LineWidth of 3 gives w = 2, so the horizontal strip runs from y - 2 to y + 3; the far edge
    // gets one more because a region leaves out its right and bottom edges.
    const int w = std::max(1, s->LineWidth) / 2 + 1;  // a wide pen is centred on the line
    TRect label = LabelBox(*s, x);
    label = TRect{label.Left - 1, label.Top - 1, label.Right + 1, label.Bottom + 1};
    return TRegion(TRect{r.Left - w, y - w, r.Right + w, y + w + 1})
        .Combine(TRegion(TRect{x - w, r.Top - w, x + w + 1, r.Bottom + w}), rgnOr)
        .Combine(TRegion(label), rgnOr);
}
