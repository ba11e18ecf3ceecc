/*
 * Draws timed events as lines or rectangles in a horizontal band over a chart, and finds the event
 * near a mouse column. Event classes carry the look and the drawing handler, the event list keeps
 * events ordered by start time, and a band maps time to pixels with column = time * Scale +
 * Offset. Redraw and RedrawSelectionMarkers both call PrepareDrawing first, which sets the clip
 * and the visible time range, then walk the list with EventGetInitialize and EventGet and let each
 * event's class paint it. The walk position and the visible range are stored in the band, so one
 * band runs one walk at a time. A separate interactive range is drawn by its own object, which
 * also reports the area to repaint when it moves.
 */
#include "chart/UHVKGrafyxEventOverlay.h"

#include <algorithm>
#include <cmath>

#include "chart/UHVKGrafyxUtils.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"

namespace {
// The column of time t, limited to just outside the band before it becomes an integer, so that a
// range reaching far beyond the band keeps its side.
int EventColumn(double t, double scale, double offset, const TRect& band) {
    // With a band from 100 to 500, a computed column of 9000 becomes 501 and one of -40 becomes
    // 99; callers then pull these onto the band edge.
    return TruncClamp(t * scale + offset, band.Left - 1, band.Right + 1, band.Left - 1);
}

// The index of the first item whose key is above Key (the last item when Key equals the last key),
// by the halving search the lists share.
template <class KeyOf>
int FindFirstHigher(int count, double Key, KeyOf keyOf) {
    // The keys must be in ascending order. An empty list or a first key above Key gives 0, and a
    // Key beyond the last gives count, which callers can use as an append position.
    if (count == 0 || keyOf(0) > Key) return 0;
    if (Key > keyOf(count - 1)) return count;
    int lo = 0, hi = count - 1, last = -1;
    for (;;) {
        const int mid = (lo + hi) / 2;
        // The interval cannot shrink further once lo and hi are neighbours, and a repeated mid
        // shows that. For keys 1, 3, 5 and Key 3: mid 1 moves lo to 1, the next mid is 1 again,
        // and hi = 2 is returned.
        if (mid == last) break;
        last = mid;
        (Key >= keyOf(mid) ? lo : hi) = mid;
    }
    return hi;
}

// Distance to the nearer end of the event, also when T lies inside it: for an event from 10 to 20,
// T = 14 gives 4, not 0.
double TimeDistance(const THVKGrafyxEvent& e, double T) {
    return std::min(std::fabs(e.StartTime - T), std::fabs(e.StopTime - T));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Event classes

THVKGrafyxEventClass::THVKGrafyxEventClass(THVKGrafyxEventDisplayType ADisplayType, int AIdentifier,
                                           const std::string& AShortName, const std::string& AName, TColor Color,
                                           float AHeightPercent, bool AShowName)
    : Identifier(AIdentifier),
      DisplayType(ADisplayType),
      Brush(std::make_unique<TBrush>()),
      Pen(std::make_unique<TPen>()),
      ShortName(AShortName),
      Name(AName),
      HeightPercent(AHeightPercent),
      ShowName(AShowName),
      FOwnBrushSelection(std::make_unique<TBrush>()),
      FOwnPenSelection(std::make_unique<TPen>()) {
    Brush->SetColor(Color);
    Pen->SetColor(Color);
    FOwnBrushSelection->SetColor(Color);
    FOwnPenSelection->SetColor(Color);
    // An inverting pen makes a second drawing of the same line undo the first.
    FOwnPenSelection->SetMode(pmXor);
    // DrawSelectionMark reads these two pointers, not the owned objects, so they must point to a
    // live brush and pen whenever a selection is drawn.
    BrushSelection = FOwnBrushSelection.get();
    PenSelection = FOwnPenSelection.get();
    using namespace std::placeholders;
    // The handler is chosen once, here. Assigning DisplayType later would change DrawSelection,
    // which switches on it at each call, but not OnDraw. The bound handlers hold this, so they are
    // valid only while this object lives.
    switch (DisplayType) {
    case hedtPoint: OnDraw = std::bind(&THVKGrafyxEventClass::DefaultEventDrawPoint, this, _1, _2, _3, _4, _5, _6, _7); break;
    case hedtPointUp: OnDraw = std::bind(&THVKGrafyxEventClass::DefaultEventDrawPointUp, this, _1, _2, _3, _4, _5, _6, _7); break;
    case hedtPointDown: OnDraw = std::bind(&THVKGrafyxEventClass::DefaultEventDrawPointDown, this, _1, _2, _3, _4, _5, _6, _7); break;
    case hedtRange: OnDraw = std::bind(&THVKGrafyxEventClass::DefaultEventDrawRange, this, _1, _2, _3, _4, _5, _6, _7); break;
    case hedtRangeUp: OnDraw = std::bind(&THVKGrafyxEventClass::DefaultEventDrawRangeUp, this, _1, _2, _3, _4, _5, _6, _7); break;
    case hedtRangeDown: OnDraw = std::bind(&THVKGrafyxEventClass::DefaultEventDrawRangeDown, this, _1, _2, _3, _4, _5, _6, _7); break;
    }
}

THVKGrafyxEventClass::~THVKGrafyxEventClass() = default;

// The name appears only when both the caller and the class ask for it. Without a handler nothing
// is drawn.
void THVKGrafyxEventClass::Draw(TCanvas* canvas, const THVKGrafyxEvent* event, double scale, double offset,
                                const TRect& bandrect, bool showname) {
    if (OnDraw) OnDraw(this, canvas, event, scale, offset, bandrect, showname && ShowName);
}

// Selection marks follow DisplayType directly and do not pass through OnDraw, so replacing OnDraw
// leaves them as they are.
void THVKGrafyxEventClass::DrawSelection(TCanvas* canvas, const THVKGrafyxEvent* event, double scale,
                                         double offset, const TRect& bandrect) {
    switch (DisplayType) {
    case hedtPoint: SelectionEventDrawPoint(this, canvas, event, scale, offset, bandrect); break;
    case hedtPointUp: SelectionEventDrawPointUp(this, canvas, event, scale, offset, bandrect); break;
    case hedtPointDown: SelectionEventDrawPointDown(this, canvas, event, scale, offset, bandrect); break;
    case hedtRange: SelectionEventDrawRange(this, canvas, event, scale, offset, bandrect); break;
    case hedtRangeUp: SelectionEventDrawRangeUp(this, canvas, event, scale, offset, bandrect); break;
    case hedtRangeDown: SelectionEventDrawRangeDown(this, canvas, event, scale, offset, bandrect); break;
    }
}

// Works in place and keeps Rect.Right itself as a legal column, which serves as the exclusive
// right side of a rectangle.
void THVKGrafyxEventClass::ClipEventRect(const TRect& Rect, int& X) {
    if (X < Rect.Left) X = Rect.Left;
    if (X > Rect.Right) X = Rect.Right;
}

// The row that divides the band into the upper and the lower span, with HeightPercent measured
// from the bottom. For a band from 0 to 200 and 75 percent it is 25 * 0.01 * 200 = 50, so the
// upper span is 0 to 50 and the lower one 50 to 200. The limits apply to the distance from Top,
// before Top is added.
int THVKGrafyxEventClass::SplitRow(const TRect& bandrect) const {
    return bandrect.Top + TruncClamp((100.0 - HeightPercent) * 0.01 * (bandrect.Bottom - bandrect.Top),
                                     -2000000, 2000000, 0);
}

// Common painter of the six default handlers: Range selects a rectangle from start to stop instead
// of a line at the start, and Span selects the full band or the part above or below SplitRow. The
// class pen stays selected on the canvas afterwards.
void THVKGrafyxEventClass::DrawMark(TCanvas* canvas, const THVKGrafyxEvent* event, double scale, double offset,
                                    const TRect& bandrect, bool showname, bool Range, TSpan Span) {
    int x1 = EventColumn(event->StartTime, scale, offset, bandrect);
    int x2 = EventColumn(event->StopTime, scale, offset, bandrect);
    ClipEventRect(bandrect, x1);
    ClipEventRect(bandrect, x2);
    const int ys = SplitRow(bandrect);
    canvas->SetPen(Pen.get());
    // A copy of the caller's brush is kept because the class brush replaces it for the rectangle.
    // It is put back before the name is written, so the text is output with the caller's brush
    // rather than the class colour.
    TBrush saved;
    saved.Assign(canvas->Brush());
    const int top = Span == spLower ? ys : bandrect.Top;
    const int bottom = Span == spUpper ? ys : bandrect.Bottom;
    if (Range) {
        // A range shorter than a pixel would have no width. With both ends in column 120 it is
        // drawn from 120 to 121.
        if (x2 == x1) x2 = x1 + 1;
        canvas->SetBrush(Brush.get());
        canvas->Rectangle(x1, top, x2, bottom);
    } else if (Span == spUpper) {
        canvas->MoveTo(x1, ys);
        canvas->LineTo(x1, bandrect.Top);
    } else {
        canvas->MoveTo(x1, top);
        canvas->LineTo(x1, bottom);
    }
    canvas->SetBrush(&saved);
    if (!showname) return;
    // The height is taken from a fixed sample and not from ShortName, so the names of all classes
    // drawn in one font sit on the same row. Lower marks carry the name at the bottom of the band,
    // the others at the top.
    const int y = Span == spLower ? bandrect.Bottom - canvas->TextHeight("089.,") - 1 : bandrect.Top + 1;
    // The gap to the mark is a quarter of a digit's width, so it grows with the font: a digit 8
    // pixels wide gives 2 pixels.
    canvas->TextOut(x1 + static_cast<int>(Round(0.25 * canvas->TextWidth("0"))), y, ShortName);
}

// Marks a selected event over the same columns and rows as DrawMark, but with the selection pen
// and brush, which remain selected on the canvas.
void THVKGrafyxEventClass::DrawSelectionMark(TCanvas* canvas, const THVKGrafyxEvent* event, double scale,
                                             double offset, const TRect& bandrect, bool Range, TSpan Span) {
    int x1 = EventColumn(event->StartTime, scale, offset, bandrect);
    int x2 = EventColumn(event->StopTime, scale, offset, bandrect);
    ClipEventRect(bandrect, x1);
    ClipEventRect(bandrect, x2);
    const int ys = SplitRow(bandrect);
    const int top = Span == spLower ? ys : bandrect.Top;
    const int bottom = Span == spUpper ? ys : bandrect.Bottom;
    canvas->SetPen(PenSelection);
    // A range at most one pixel wide is marked by a line at its start column instead of a
    // rectangle. The last branch serves it for every span, since top and bottom already hold the
    // span's rows.
    if (Range && std::abs(x2 - x1) > 1) {
        canvas->SetBrush(BrushSelection);
        canvas->Rectangle(x1, top, x2, bottom);
    } else if (Span == spUpper && !Range) {
        // Runs in the same direction as the line in DrawMark, so both cover the same pixels.
        canvas->MoveTo(x1, ys);
        canvas->LineTo(x1, bandrect.Top);
    } else {
        canvas->MoveTo(x1, top);
        canvas->LineTo(x1, bottom);
    }
}

// The class parameter is there to match the signature of OnDraw. The default handlers ignore it
// and use the object they were bound to.
void THVKGrafyxEventClass::DefaultEventDrawPoint(THVKGrafyxEventClass*, TCanvas* canvas, const THVKGrafyxEvent* event,
                                                 double scale, double offset, TRect bandrect, bool showname) {
    DrawMark(canvas, event, scale, offset, bandrect, showname, false, spFull);
}

void THVKGrafyxEventClass::DefaultEventDrawPointUp(THVKGrafyxEventClass*, TCanvas* canvas,
                                                   const THVKGrafyxEvent* event, double scale, double offset,
                                                   TRect bandrect, bool showname) {
    DrawMark(canvas, event, scale, offset, bandrect, showname, false, spUpper);
}

void THVKGrafyxEventClass::DefaultEventDrawPointDown(THVKGrafyxEventClass*, TCanvas* canvas,
                                                     const THVKGrafyxEvent* event, double scale, double offset,
                                                     TRect bandrect, bool showname) {
    DrawMark(canvas, event, scale, offset, bandrect, showname, false, spLower);
}

// The range handlers differ from the point handlers only in passing true for Range, which brings
// StopTime and the class brush into play.
void THVKGrafyxEventClass::DefaultEventDrawRange(THVKGrafyxEventClass*, TCanvas* canvas, const THVKGrafyxEvent* event,
                                                 double scale, double offset, TRect bandrect, bool showname) {
    DrawMark(canvas, event, scale, offset, bandrect, showname, true, spFull);
}

void THVKGrafyxEventClass::DefaultEventDrawRangeUp(THVKGrafyxEventClass*, TCanvas* canvas,
                                                   const THVKGrafyxEvent* event, double scale, double offset,
                                                   TRect bandrect, bool showname) {
    DrawMark(canvas, event, scale, offset, bandrect, showname, true, spUpper);
}

void THVKGrafyxEventClass::DefaultEventDrawRangeDown(THVKGrafyxEventClass*, TCanvas* canvas,
                                                     const THVKGrafyxEvent* event, double scale, double offset,
                                                     TRect bandrect, bool showname) {
    DrawMark(canvas, event, scale, offset, bandrect, showname, true, spLower);
}

// The selection handlers take no showname, because the name is written by the normal drawing and
// not repeated for the mark.
void THVKGrafyxEventClass::SelectionEventDrawPoint(THVKGrafyxEventClass*, TCanvas* canvas,
                                                   const THVKGrafyxEvent* event, double scale, double offset,
                                                   TRect bandrect) {
    DrawSelectionMark(canvas, event, scale, offset, bandrect, false, spFull);
}

void THVKGrafyxEventClass::SelectionEventDrawPointUp(THVKGrafyxEventClass*, TCanvas* canvas,
                                                     const THVKGrafyxEvent* event, double scale, double offset,
                                                     TRect bandrect) {
    DrawSelectionMark(canvas, event, scale, offset, bandrect, false, spUpper);
}

void THVKGrafyxEventClass::SelectionEventDrawPointDown(THVKGrafyxEventClass*, TCanvas* canvas,
                                                       const THVKGrafyxEvent* event, double scale, double offset,
                                                       TRect bandrect) {
    DrawSelectionMark(canvas, event, scale, offset, bandrect, false, spLower);
}

void THVKGrafyxEventClass::SelectionEventDrawRange(THVKGrafyxEventClass*, TCanvas* canvas,
                                                   const THVKGrafyxEvent* event, double scale, double offset,
                                                   TRect bandrect) {
    DrawSelectionMark(canvas, event, scale, offset, bandrect, true, spFull);
}

void THVKGrafyxEventClass::SelectionEventDrawRangeUp(THVKGrafyxEventClass*, TCanvas* canvas,
                                                     const THVKGrafyxEvent* event, double scale, double offset,
                                                     TRect bandrect) {
    DrawSelectionMark(canvas, event, scale, offset, bandrect, true, spUpper);
}

void THVKGrafyxEventClass::SelectionEventDrawRangeDown(THVKGrafyxEventClass*, TCanvas* canvas,
                                                       const THVKGrafyxEvent* event, double scale, double offset,
                                                       TRect bandrect) {
    DrawSelectionMark(canvas, event, scale, offset, bandrect, true, spLower);
}

// ---------------------------------------------------------------------------------------------
// The class list

THVKGrafyxEventClasses::THVKGrafyxEventClasses()
    : FFallback(std::make_unique<THVKGrafyxEventClass>(hedtRange, 0, "IEC", "Invalid event class!", clRed, 50.0f,
                                                        true)) {}

THVKGrafyxEventClasses::~THVKGrafyxEventClasses() = default;

// Identifiers are compared as double, which represents every 32-bit int exactly, so no two of them
// fall together.
int THVKGrafyxEventClasses::FindFirstHigherEventClass(int Identifier) const {
    return FindFirstHigher(GetEventClassCount(), Identifier,
                           [this](int i) { return double(FClasses[static_cast<size_t>(i)]->Identifier); });
}

// Takes ownership of Class and inserts it so that identifiers stay ascending, as the halving
// search requires. A null pointer is ignored; an identifier already present is not rejected, and
// both classes stay in the list.
void THVKGrafyxEventClasses::EventClassRegister(THVKGrafyxEventClass* Class) {
    if (!Class) return;
    // Owned before the search and the insertion, so the object is released if the insertion
    // throws.
    std::unique_ptr<THVKGrafyxEventClass> owned(Class);
    const int at = FClasses.empty() ? 0 : FindFirstHigherEventClass(Class->Identifier);
    FClasses.insert(FClasses.begin() + at, std::move(owned));
}

// An index outside the list gives null, unlike the lookup by identifier, which always returns a
// class.
THVKGrafyxEventClass* THVKGrafyxEventClasses::GetEventClass(int Index) const {
    return Index >= 0 && Index < GetEventClassCount() ? FClasses[static_cast<size_t>(Index)].get() : nullptr;
}

THVKGrafyxEventClass* THVKGrafyxEventClasses::GetEventClassByIdentifier(int Identifier) const {
    for (const auto& c : FClasses) {
        if (c->Identifier == Identifier) return c.get();
    }
    // An unknown identifier yields the red "IEC" range class, so callers get a drawable class
    // without testing for null. It belongs to this list object and must not be deleted by them.
    return FFallback.get();
}

// ---------------------------------------------------------------------------------------------
// Events

THVKGrafyxEvent::THVKGrafyxEvent(THVKGrafyxEventClass* AEventClass, TDateTime AStartTime, TDateTime AStopTime,
                                 const THVKEventParameter& AParameter, int AValue)
    : EventClass(AEventClass), StartTime(AStartTime), StopTime(AStopTime), Parameter(AParameter), Value(AValue) {}

THVKGrafyxEvents::~THVKGrafyxEvents() = default;

// Looks at start times only. A time past every start gives the event count; a time equal to the
// last start gives the last index.
int THVKGrafyxEvents::FindFirstLaterEvent(TDateTime Time) const {
    return FindFirstHigher(GetEventCount(), Time, [this](int i) { return FEvents[static_cast<size_t>(i)]->StartTime; });
}

// Inserts in order of StartTime; StopTime has no part in the order. Events behind the new one move
// up by one index, so an index obtained earlier, or a walk in progress, may no longer refer to the
// same event.
void THVKGrafyxEvents::EventAdd(THVKGrafyxEventClass* EventClass, TDateTime StartTime, TDateTime StopTime,
                                const THVKEventParameter& Parameter, int Value) {
    auto event = std::make_unique<THVKGrafyxEvent>(EventClass, StartTime, StopTime, Parameter, Value);
    const int at = FindFirstLaterEvent(StartTime);
    FEvents.insert(FEvents.begin() + at, std::move(event));
}

// Searches by address, so a null or foreign pointer changes nothing. Erasing destroys the event,
// and the caller's pointer is invalid afterwards.
void THVKGrafyxEvents::DeleteEvent(THVKGrafyxEvent* Event) {
    auto it = std::find_if(FEvents.begin(), FEvents.end(), [Event](const auto& e) { return e.get() == Event; });
    if (it != FEvents.end()) FEvents.erase(it);
}

THVKGrafyxEvent* THVKGrafyxEvents::GetEvent(int Index) const {
    return Index >= 0 && Index < GetEventCount() ? FEvents[static_cast<size_t>(Index)].get() : nullptr;
}

// Scans the whole list, because it is ordered by start and the stop times can come in any
// sequence. Band must not be null; its DisplayClasses decide which events count.
int THVKGrafyxEvents::FindNearestEventStopTime(TDateTime Time, const THVKGrafyxEventOverlayBand* Band) const {
    int best = -1;
    // Also the search limit: a stop time 999 or more away from Time is not found, and the result
    // is then -1. Of equally near stops the first in the list wins, since only a smaller distance
    // replaces it.
    double bestDistance = 999.0;
    for (int i = 0; i < GetEventCount(); ++i) {
        const THVKGrafyxEvent& e = *FEvents[static_cast<size_t>(i)];
        if (!Band->IsInEventClasses(e.EventClass.Get())) continue;
        const double d = std::fabs(e.StopTime - Time);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// The interactive range

THVKGrafyxEventInteractive::THVKGrafyxEventInteractive()
    : Brush(std::make_unique<TBrush>()), Pen(std::make_unique<TPen>()) {
    Brush->SetColor(clRed);
    Pen->SetColor(clGreen);
    Pen->SetMode(pmXor);
}

THVKGrafyxEventInteractive::~THVKGrafyxEventInteractive() = default;

namespace {
// The columns of a range, at least one pixel wide.
void RangeColumns(double start, double stop, double scale, double offset, const TRect& Rect, int& x1, int& x2) {
    x1 = EventColumn(start, scale, offset, Rect);
    x2 = EventColumn(stop, scale, offset, Rect);
    // Two ends in one column are spread to two, as DrawMark does for ranges. A stop before the
    // start is left in that order.
    if (x2 == x1) x2 = x1 + 1;
}
}  // namespace

void HVKDrawTimeRange(TCanvas* Canvas, TDateTime Start, TDateTime Stop, double scale, double offset, const TRect& Rect) {
    int x1, x2;
    RangeColumns(Start, Stop, scale, offset, Rect, x1, x2);
    // Clamping follows the widening, so a range wholly outside disappears: to the left of a band
    // starting at 100 the columns are 99 and 100, and both end as 100, leaving no width.
    x1 = std::min(std::max(x1, Rect.Left), Rect.Right);
    x2 = std::min(std::max(x2, Rect.Left), Rect.Right);
    Canvas->Rectangle(x1, Rect.Top, x2, Rect.Bottom);
}

// StartTime and StopTime must have been set through SetStartStop or directly; the scale and offset
// have to be those of the band that Rect belongs to.
void THVKGrafyxEventInteractive::Draw(TCanvas* Canvas, double scale, double offset, const TRect& Rect) {
    Canvas->SetPen(Pen.get());
    Canvas->SetBrush(Brush.get());
    HVKDrawTimeRange(Canvas, StartTime, StopTime, scale, offset, Rect);
}

// Stores the new range and returns in InvalidRect the area whose picture changes. Nothing is drawn
// here; the caller has to repaint that area.
void THVKGrafyxEventInteractive::SetStartStop(TDateTime NewStart, TDateTime NewStop, double scale, double offset,
                                              const TRect& Rect, TRect& InvalidRect) {
    int x1o, x2o, x1n, x2n;
    RangeColumns(StartTime, StopTime, scale, offset, Rect, x1o, x2o);
    RangeColumns(NewStart, NewStop, scale, offset, Rect, x1n, x2n);
    // Columns are compared, not times, so a move of less than a pixel that stays in its column
    // does not enlarge the area.
    const bool startMoved = x1o != x1n, stopMoved = x2o != x2n;
    // If neither end changes its column, the area shrinks to a narrow strip around the stop
    // column.
    int left = x2o, right = x2o;
    if (startMoved && stopMoved) {
        left = std::min({x1o, x2o, x1n, x2n});
        right = std::max({x1o, x2o, x1n, x2n});
    } else if (stopMoved) {
        // Only the strip between the old and the new stop changes. For a stop moving from column
        // 200 to 230 this gives 200 and 230, and the margin below makes it 199 to 231.
        left = std::min(x2o, x2n);
        right = std::max(x2o, x2n);
    } else if (startMoved) {
        left = std::min(x1o, x1n);
        right = std::max(x1o, x1n);
    }
    // One pixel is added on each side to include the outline. std::clamp requires Rect.Left not to
    // exceed Rect.Right.
    InvalidRect = TRect{std::clamp(left - 1, Rect.Left, Rect.Right), Rect.Top - 1,
                        std::clamp(right + 1, Rect.Left, Rect.Right), Rect.Bottom + 1};
    // Stored last, because the old columns above are computed from the previous times.
    StartTime = NewStart;
    StopTime = NewStop;
}

// ---------------------------------------------------------------------------------------------
// Overlay band

THVKGrafyxEventOverlayBand::THVKGrafyxEventOverlayBand(THVKGrafyxEvents* AEvents)
    : Events(AEvents),
      EventNameBrush(std::make_unique<TBrush>()),
      EventNameFont(std::make_unique<TFont>()),
      Interactive(std::make_unique<THVKGrafyxEventInteractive>()) {}

THVKGrafyxEventOverlayBand::~THVKGrafyxEventOverlayBand() = default;

void THVKGrafyxEventOverlayBand::Resize(const TRect& Rect) {
    BoundingRect = Rect;
    Changed();
}

void THVKGrafyxEventOverlayBand::SetXMin(double Value) {
    XMin = Value;
    Changed();
}

void THVKGrafyxEventOverlayBand::SetXMax(double Value) {
    XMax = Value;
    Changed();
}

// Recomputes the mapping and must run after each change of BoundingRect, XMin or XMax. For columns
// 0 to 99 and x from 0 to 10, Scale is 100 / 10 = 10 pixels per unit.
void THVKGrafyxEventOverlayBand::Changed() {
    // An empty x range would divide by zero. The previous mapping stays in force, for instance
    // while XMin and XMax are set one after the other and are equal for a moment.
    if (XMax == XMin) return;
    Scale = (BoundingRect.Right - BoundingRect.Left + 1.0) / (XMax - XMin);
    Offset = HVKLinearOffset(BoundingRect.Left, XMin, Scale);
}

// Compares addresses, not identifiers, so another class object with the same identifier does not
// match. An empty DisplayClasses matches nothing.
bool THVKGrafyxEventOverlayBand::IsInEventClasses(const THVKGrafyxEventClass* Class) const {
    if (!Class) return false;
    return std::any_of(DisplayClasses.begin(), DisplayClasses.end(),
                       [Class](const THVKEventClassRef& r) { return r.Get() == Class; });
}

bool THVKGrafyxEventOverlayBand::IsDisplayEvent(const THVKGrafyxEvent& Event) const {
    return IsInEventClasses(Event.EventClass.Get());
}

// Depends on ClipXMin and ClipXMax from PrepareDrawing. An event counts if it starts inside that
// range or is still running at its left end: for 10 to 20, events 15 to 30 and 5 to 12 are
// visible, 5 to 8 is not. An event without a class is rejected, so the drawing loops can use the
// class unchecked.
bool THVKGrafyxEventOverlayBand::IsVisible(const THVKGrafyxEvent& e) const {
    const bool inRange = (ClipXMin <= e.StartTime && e.StartTime <= ClipXMax) ||
                         (e.StartTime <= ClipXMin && ClipXMin <= e.StopTime);
    if (!inRange || !e.EventClass.Get()) return false;
    return EventShowAllClasses || IsDisplayEvent(e);
}

void THVKGrafyxEventOverlayBand::EventGetInitialize() {
    const int count = Events ? Events->GetEventCount() : 0;
    WalkPosition = 0;
    while (WalkPosition < count && !IsVisible(*Events->GetEvent(WalkPosition))) ++WalkPosition;
}

// Returns the next visible event and leaves WalkPosition behind it, so the following call
// continues there. At the end it returns false and does not touch Event.
bool THVKGrafyxEventOverlayBand::EventGet(THVKGrafyxEvent*& Event) {
    const int count = Events ? Events->GetEventCount() : 0;
    for (; WalkPosition < count; ++WalkPosition) {
        THVKGrafyxEvent* e = Events->GetEvent(WalkPosition);
        if (IsVisible(*e)) {
            Event = e;
            ++WalkPosition;
            return true;
        }
    }
    return false;
}

void THVKGrafyxEventOverlayBand::EventUnselect() {
    if (!Events) return;
    for (int i = 0; i < Events->GetEventCount(); ++i) Events->GetEvent(i)->SetSelected(false);
}

// Picks among three candidates: the next displayed event to start, the previous one to start, and
// the one with the nearest stop. The third is needed for long events: at Time 50 with events 0 to
// 49, 40 to 42 and 60 to 70, the distances are 10 for the next, 8 for the previous and 1 for the
// first event's stop, so index 0 is returned. DisplayClasses decides which events count, not
// EventShowAllClasses.
int THVKGrafyxEventOverlayBand::EventFindNearest(TDateTime Time) const {
    if (!Events) return -1;
    const int count = Events->GetEventCount();
    const int first = Events->FindFirstLaterEvent(Time);
    int later = -1, earlier = -1;
    for (int j = first; j < count && later < 0; ++j) {
        if (IsDisplayEvent(*Events->GetEvent(j))) later = j;
    }
    for (int j = first - 1; j >= 0 && earlier < 0; --j) {
        if (IsDisplayEvent(*Events->GetEvent(j))) earlier = j;
    }
    const int stop = Events->FindNearestEventStopTime(Time, this);
    // The zeros only fill the places of missing candidates; the flags below keep them out of the
    // comparisons.
    const double c = later >= 0 ? TimeDistance(*Events->GetEvent(later), Time) : 0.0;
    const double d = earlier >= 0 ? TimeDistance(*Events->GetEvent(earlier), Time) : 0.0;
    const double e = stop >= 0 ? std::fabs(Events->GetEvent(stop)->StopTime - Time) : 0.0;
    const bool hasL = later >= 0, hasE = earlier >= 0, hasS = stop >= 0;
    if (hasE && hasL && hasS) {
        if (d < c && d <= e) return earlier;
        if (c < d && c <= e) return later;
        return stop;
    }
    if (hasE && hasS) return d > e ? stop : earlier;
    if (hasL && hasS) return c > e ? stop : later;
    // Reached without a stop candidate, which happens when every displayed stop is outside the
    // search limit of FindNearestEventStopTime.
    if (hasE && hasL) return c >= d ? earlier : later;
    // With neither neighbour no displayed event exists, so stop is -1 as well.
    return hasE ? earlier : hasL ? later : stop;
}

// Converts the column back to a time and accepts only the nearest event, and only if the time lies
// within it or close to one of its ends.
THVKGrafyxEvent* THVKGrafyxEventOverlayBand::EventFindAtMouseX(int X) const {
    if (Scale == 0.0) return nullptr;
    const double T = (X - Offset) / Scale;
    const int i = EventFindNearest(T);
    if (i < 0) return nullptr;
    THVKGrafyxEvent* e = Events->GetEvent(i);
    // HitTolerance is in pixels and becomes a time here: 3 pixels at 10 pixels per unit allow 0.3
    // units on either side.
    const double tolerance = HitTolerance / Scale;
    return T >= e->StartTime - tolerance && T <= e->StopTime + tolerance ? e : nullptr;
}

// Sets the canvas clip, the visible time range and the band rectangle for one drawing pass.
// TopBottom widens the clip vertically, or narrows it when negative: for rows 50 to 90, 1 gives 49
// to 91 and -1 gives 51 to 89.
bool THVKGrafyxEventOverlayBand::PrepareDrawing(TCanvas* Canvas, int TopBottom, TRect& BandRect) {
    const TRect& R = BoundingRect;
    const TRect clip =
        IntersectRect(TRect{R.Left + 1, R.Top - TopBottom, R.Right - 1, R.Bottom + TopBottom}, Canvas->ClipRect());
    // Leaves before the canvas is touched when nothing of the band needs painting.
    if (clip.IsEmpty()) return false;
    // A clip region is expressed in device coordinates, while the rectangle is in logical ones.
    const TRegion region(Canvas->LPtoDP(clip));
    Canvas->SelectClipRgn(&region);
    if (Scale == 0.0) return false;
    // The inverse of the column formula, applied to the clipped area, so a partial repaint visits
    // only the events it can show.
    ClipXMin = (clip.Left - Offset) / Scale;
    ClipXMax = (clip.Right - Offset) / Scale;
    BandRect = TRect{R.Left, R.Top + 1, R.Right, R.Bottom - 1};
    return true;
}

void THVKGrafyxEventOverlayBand::Redraw(TCanvas* Canvas) {
    TRect band;
    if (!PrepareDrawing(Canvas, 1, band)) return;
    // A handler replaces the whole event drawing, but it starts with the clip and the visible
    // range already set.
    if (OnReDrawEventOverlayBand) {
        OnReDrawEventOverlayBand(this, Canvas, band);
        return;
    }
    EventGetInitialize();
    THVKGrafyxEvent* e = nullptr;
    while (EventGet(e)) {
        // Selected anew for each event, since the handler of the previous one may have left
        // another font or brush on the canvas.
        Canvas->SetFont(EventNameFont.get());
        Canvas->SetBrush(EventNameBrush.get());
        e->EventClass.Get()->Draw(Canvas, e, Scale, Offset, band, ShowEventNames);
    }
}

// Walks the same visible events as Redraw but paints only the selected ones. With the default
// inverting pen, a second call over an unchanged picture takes the outlines away again.
void THVKGrafyxEventOverlayBand::RedrawSelectionMarkers(TCanvas* Canvas) {
    TRect band;
    if (!PrepareDrawing(Canvas, -1, band)) return;
    EventGetInitialize();
    THVKGrafyxEvent* e = nullptr;
    while (EventGet(e)) {
        if (e->Selected) e->EventClass.Get()->DrawSelection(Canvas, e, Scale, Offset, band);
    }
}
