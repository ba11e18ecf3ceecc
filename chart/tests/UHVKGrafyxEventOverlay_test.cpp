/*
 * Checks the event overlay by drawing into a recording canvas and comparing the recorded
 * rectangles, lines, texts and clip regions with hand-computed pixels. Events refer to a class
 * that sets their shape, and a band maps their times to columns. Drawing and searching normally
 * consider just the classes registered with the band. The fixture supplies events, band and
 * classes with a simple scale, and records add up until the device is cleared. The interactive
 * range at the end is tested alone, without a band.
 */
#include "chart/UHVKGrafyxEventOverlay.h"

#include <memory>

#include <gtest/gtest.h>

#include "chart/tests/ChartDrawingHelpers.h"

namespace {
// A band over 0 .. 99 pixels showing 10 .. 20: 10 pixels a unit, column = 10 t - 100; the draw
// routines get the rows 1 .. 49.
struct OverlayFixture {
    // Member order matters: the band takes the address of events, so events must be declared
    // first. The classes come last and are therefore destroyed first, while band and events still
    // refer to them.
    TRecordingCanvas rc;
    THVKGrafyxEvents events;
    THVKGrafyxEventOverlayBand band{&events};
    std::vector<std::unique_ptr<THVKGrafyxEventClass>> classes;
    OverlayFixture(double xMin = 10, double xMax = 20, const TRect& r = Rect(0, 0, 99, 50)) {
        band.Resize(r);
        band.SetXMin(xMin);
        band.SetXMax(xMax);
    }
    // Name and identifier are built before the push, so the first class is "E0" with identifier 1.
    // The returned pointer stays valid when the vector grows, because only the unique_ptr moves.
    THVKGrafyxEventClass* Class(THVKGrafyxEventDisplayType type, float heightPercent = 50, bool display = true) {
        const std::string name = std::string("E").append(std::to_string(classes.size()));
        classes.push_back(std::make_unique<THVKGrafyxEventClass>(type, int(classes.size()) + 1, name, "event", clRed,
                                                                  heightPercent, true));
        if (display) band.EventClassRegisterForDisplay(classes.back().get());
        return classes.back().get();
    }
    void Add(THVKGrafyxEventClass* c, double start, double stop) { events.EventAdd(c, start, stop, {}, 0); }
    std::vector<TRect> Rectangles() const {
        std::vector<TRect> out;
        for (const TDrawRecord& r : rc.Records("Rectangle")) out.push_back(r.Rect);
        return out;
    }
};
}  // namespace

TEST(EventOverlay, EventsAndClassesKeepTheirOrder) {
    THVKGrafyxEvents events;
    THVKGrafyxEventClasses classes;
    // Registered as 3, 1, 2 but read back by index as 1, 2, 3: the list sorts by identifier.
    for (int id : {3, 1, 2}) classes.EventClassRegister(New<THVKGrafyxEventClass>(hedtPoint, id, "", "", clRed, 50.0f, true));
    EXPECT_EQ(classes.GetEventClass(0)->Identifier, 1);
    EXPECT_EQ(classes.GetEventClass(1)->Identifier, 2);
    EXPECT_EQ(classes.GetEventClass(2)->Identifier, 3);
    EXPECT_EQ(classes.GetEventClassByIdentifier(2), classes.GetEventClass(1));
    const THVKGrafyxEventClass* fallback = classes.GetEventClassByIdentifier(7);
    EXPECT_EQ(fallback->ShortName, "IEC");
    EXPECT_EQ(fallback->Name, "Invalid event class!");
    EXPECT_EQ(fallback->DisplayType, hedtRange);
    EXPECT_EQ(classes.GetEventClass(3), nullptr);

    THVKGrafyxEventClass* c = classes.GetEventClass(0);
    for (double t : {5.0, 1.0, 3.0}) events.EventAdd(c, t, t, {}, 0);
    // The same start as an existing event: it goes behind that one, giving starts 1, 3, 3, 5 with
    // the value 9 at index 2.
    events.EventAdd(c, 3.0, 3.0, {"second three", 0}, 9);
    ASSERT_EQ(events.GetEventCount(), 4);
    EXPECT_EQ(events.GetEvent(0)->StartTime, 1.0);
    EXPECT_EQ(events.GetEvent(1)->Value, 0);
    EXPECT_EQ(events.GetEvent(2)->Value, 9);
    EXPECT_EQ(events.GetEvent(2)->Parameter.Text, "second three");
    EXPECT_EQ(events.GetEvent(3)->StartTime, 5.0);
    EXPECT_EQ(events.FindFirstLaterEvent(0.5), 0);
    // Both events at 3.0 are skipped. Past the last start the result equals the event count, so it
    // is not always a valid index.
    EXPECT_EQ(events.FindFirstLaterEvent(3.0), 3);
    EXPECT_EQ(events.FindFirstLaterEvent(5.0), 3);  // the latest start itself gives the last event
    EXPECT_EQ(events.FindFirstLaterEvent(6.0), 4);
    events.DeleteEvent(events.GetEvent(0));
    EXPECT_EQ(events.GetEvent(0)->StartTime, 3.0);
}

TEST(EventOverlay, VisibleEventsAreDrawnWithTheirNames) {
    OverlayFixture f;
    THVKGrafyxEventClass* range = f.Class(hedtRange);
    THVKGrafyxEventClass* point = f.Class(hedtPoint);
    f.Add(range, 5, 12);  // began before the range, ends inside
    f.Add(range, 2, 8);   // over before the range
    f.Add(point, 15, 15);
    f.band.Redraw(&f.rc.Canvas);
    // Start 5 maps to column -50 and is cut to 0; stop 12 maps to 20. The event from 2 to 8 leaves
    // neither a rectangle nor a name.
    EXPECT_EQ(f.Rectangles(), (std::vector<TRect>{Rect(0, 1, 20, 49)}));
    const auto lines = f.rc.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].From, Point(50, 1));
    EXPECT_EQ(lines[0].To, Point(50, 49));
    EXPECT_EQ(f.rc.TextStrings(), (std::vector<std::string>{"E0", "E1"}));
    EXPECT_EQ(f.rc.Texts()[1].X, 50 + 2);
    EXPECT_EQ(f.rc.Texts()[1].Y, 2);
    ASSERT_TRUE(f.rc.Canvas.HasClipRegion());  // left for the grid and the curves
    EXPECT_EQ(f.rc.Canvas.ClipRegion()->Bounds(), Rect(1, 0, 98, 51));  // within the canvas
    // Column 1, the left edge of the clip region, converted back to a time: (1 + 100) / 10.
    EXPECT_DOUBLE_EQ(f.band.ClipXMin, 10.1);
    f.band.ShowEventNames = false;
    // Without clearing, the names recorded by the first Redraw would still be counted.
    f.rc.Device.Clear();
    f.band.Redraw(&f.rc.Canvas);
    EXPECT_TRUE(f.rc.Texts().empty());
}

TEST(EventOverlay, ARangeOnOneColumnIsOneColumnWideAndSelectedAsALine) {
    OverlayFixture f;
    THVKGrafyxEventClass* range = f.Class(hedtRange);
    // Half a pixel long from column 50; the rectangle is still given the right edge 51, as a zero
    // width would show nothing.
    f.Add(range, 15, 15.05);
    f.events.GetEvent(0)->SetSelected(true);
    f.band.Redraw(&f.rc.Canvas);
    EXPECT_EQ(f.Rectangles(), (std::vector<TRect>{Rect(50, 1, 51, 49)}));
    f.rc.Device.Clear();
    f.band.RedrawSelectionMarkers(&f.rc.Canvas);
    ASSERT_EQ(f.rc.Lines().size(), 1u);
    EXPECT_EQ(f.rc.Lines()[0].From, Point(50, 1));
    // In XOR mode a second identical drawing restores the pixels, so a marker can be removed
    // without a repaint.
    EXPECT_EQ(f.rc.Device.Records()[0].Pen.Mode, pmXor);
    EXPECT_EQ(f.rc.Canvas.ClipRegion()->Bounds(), Rect(1, 1, 98, 49));
}

TEST(EventOverlay, UpAndDownMarksMeetAtTheSplitRow) {
    OverlayFixture f;
    f.Add(f.Class(hedtPointDown, 30), 12, 12);
    f.Add(f.Class(hedtPointUp, 30), 14, 14);
    f.Add(f.Class(hedtRangeDown, 30), 16, 17);
    f.Add(f.Class(hedtRangeUp, 30), 18, 19);
    f.band.Redraw(&f.rc.Canvas);
    // The percentage is the share below the split: 30 leaves 0.7 x 48 = 33.6, cut to 33 rows above
    // it. Down marks run from row 34 to 49, up marks from 34 to 1.
    const int ys = 1 + 33;  // Trunc(0.7 x 48)
    const auto lines = f.rc.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].From, Point(20, ys));
    EXPECT_EQ(lines[0].To, Point(20, 49));
    EXPECT_EQ(lines[1].From, Point(40, ys));
    EXPECT_EQ(lines[1].To, Point(40, 1));
    EXPECT_EQ(f.Rectangles(), (std::vector<TRect>{Rect(60, ys, 70, 49), Rect(80, 1, 90, ys)}));
    const auto texts = f.rc.Texts();
    // A down mark has its name at the foot of the band, an up mark at the top.
    EXPECT_EQ(texts[0].Y, 49 - 14 - 1);
    EXPECT_EQ(texts[1].Y, 2);
}

TEST(EventOverlay, ARangeFarBeyondTheBandFillsIt) {
    OverlayFixture f(0, 0.001, Rect(0, 0, 999, 50));  // 1e6 pixels a unit
    // The ends lie about 1e11 pixels away, more than a 32-bit column can hold, so they have to be
    // limited before the conversion.
    f.Add(f.Class(hedtRange), -1e5, 1e5);
    f.band.Redraw(&f.rc.Canvas);
    EXPECT_EQ(f.Rectangles(), (std::vector<TRect>{Rect(0, 1, 999, 49)}));
}

TEST(EventOverlay, WithoutDisplayClassesNothingIsDrawnOrFound) {
    OverlayFixture f;
    THVKGrafyxEventClass* c = f.Class(hedtPoint, 50, false);
    f.Add(c, 15, 15);
    f.band.Redraw(&f.rc.Canvas);
    EXPECT_TRUE(f.rc.Lines().empty());
    EXPECT_EQ(f.band.EventFindNearest(15), -1);
    EXPECT_EQ(f.band.EventFindAtMouseX(50), nullptr);
    f.band.SetEventShowAllClasses(true);  // drawn, still not found
    f.band.Redraw(&f.rc.Canvas);
    EXPECT_EQ(f.rc.Lines().size(), 1u);
    EXPECT_EQ(f.band.EventFindAtMouseX(50), nullptr);
    f.band.EventClassRegisterForDisplay(c);
    // The mark is at column 50: 53 is 3 pixels off and hits, 55 is 5 off and misses.
    EXPECT_EQ(f.band.EventFindAtMouseX(53), f.events.GetEvent(0));  // within 4 pixels
    EXPECT_EQ(f.band.EventFindAtMouseX(55), nullptr);
    THVKGrafyxEventOverlayBand empty(&f.events);  // no x range: no mapping
    empty.Resize(Rect(0, 0, 99, 50));
    empty.EventClassRegisterForDisplay(c);
    EXPECT_EQ(empty.EventFindAtMouseX(50), nullptr);
}

TEST(EventOverlay, NearestOfTheEarlierLaterAndStopCandidates) {
    OverlayFixture f;
    THVKGrafyxEventClass* c = f.Class(hedtRange);
    THVKGrafyxEventClass* hidden = f.Class(hedtRange, 50, false);
    f.Add(c, 10, 11);       // 0
    f.Add(hidden, 13, 13);  // 1: not a display class
    f.Add(c, 14, 20);       // 2: a long one
    f.Add(c, 16, 16.5);     // 3
    // The hidden event at 13 is only 0.1 away but is passed over.
    EXPECT_EQ(f.band.EventFindNearest(12.9), 2);  // later 14 (1.1) before earlier 11 (1.9)
    EXPECT_EQ(f.band.EventFindNearest(11.5), 0);
    // Event 3 has the latest start before 19.5, yet its stop is 3 away; the stop of event 2 at 20
    // is 0.5 away. Looking at neighbouring starts alone would miss it.
    EXPECT_EQ(f.band.EventFindNearest(19.5), 2);  // the stop of the long one is nearest
    // Event 2 spans 16.2 as well, but distance counts to the ends: 2.2 for event 2 against 0.2 for
    // event 3.
    EXPECT_EQ(f.band.EventFindNearest(16.2), 3);
    EXPECT_EQ(f.band.EventFindNearest(5), 0);
}

TEST(EventOverlay, AFreedClassLeavesItsEventsUndrawn) {
    OverlayFixture f;
    f.Add(f.Class(hedtPoint), 15, 15);
    // With all classes shown, a missing registration cannot be why nothing is drawn; only the
    // freed class can.
    f.band.SetEventShowAllClasses(true);
    // The event itself stays in the list; its class reference turns null instead of dangling.
    f.classes.clear();
    f.band.Redraw(&f.rc.Canvas);
    f.band.RedrawSelectionMarkers(&f.rc.Canvas);
    EXPECT_TRUE(f.rc.Lines().empty());
    EXPECT_EQ(f.band.EventFindNearest(15), -1);
    EXPECT_EQ(f.events.GetEvent(0)->EventClass.Get(), nullptr);
}

TEST(EventOverlay, CustomDrawingReplacesTheEvents) {
    OverlayFixture f;
    f.Add(f.Class(hedtPoint), 15, 15);
    TRect seen;
    f.band.OnReDrawEventOverlayBand = [&](THVKGrafyxEventOverlayBand* s, TCanvas*, TRect r) {
        if (s == &f.band) seen = r;
    };
    f.band.Redraw(&f.rc.Canvas);
    EXPECT_EQ(seen, Rect(0, 1, 99, 49));
    EXPECT_TRUE(f.rc.Lines().empty());
    f.classes[0]->OnDraw = nullptr;  // a class may draw nothing
    f.band.OnReDrawEventOverlayBand = nullptr;
    f.band.Redraw(&f.rc.Canvas);
    EXPECT_TRUE(f.rc.Lines().empty());
}

TEST(EventOverlay, InteractiveRangeInvalidatesWhatChanged) {
    THVKGrafyxEventInteractive range;
    const TRect r = Rect(0, 10, 99, 60);
    range.StartTime = 1;
    range.StopTime = 3;
    TRect invalid;
    // At 10 pixels a unit only the strip between the old and new stop is invalid, widened by one
    // pixel on each side.
    range.SetStartStop(1, 5, 10, 0, r, invalid);  // only the stop moves: 30 -> 50
    EXPECT_EQ(invalid, Rect(29, 9, 51, 61));
    range.SetStartStop(0.5, 5, 10, 0, r, invalid);  // only the start: 10 -> 5
    EXPECT_EQ(invalid, Rect(4, 9, 11, 61));
    range.SetStartStop(-2, 20, 10, 0, r, invalid);  // both, clamped into the rectangle
    EXPECT_EQ(invalid, Rect(0, 9, 99, 61));
    // Nothing moved, so the rectangle has zero width at the right edge.
    range.SetStartStop(-2, 20, 10, 0, r, invalid);  // neither
    EXPECT_EQ(invalid, Rect(99, 9, 99, 61));
    // The clamping affects pixels only; the stored time keeps its full value.
    EXPECT_EQ(range.StopTime, 20);
    TRecordingCanvas rc;
    range.Draw(&rc.Canvas, 10, 0, r);
    EXPECT_EQ(rc.Records("Rectangle")[0].Rect, Rect(0, 10, 99, 60));
    EXPECT_EQ(rc.Records("Rectangle")[0].Pen.Mode, pmXor);
}
