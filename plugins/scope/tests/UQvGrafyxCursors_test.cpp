/*
 * Drives an oscilloscope panel through simulated mouse input, toolbar clicks, dialogs and property
 * writes, and checks its cursors, x axis, ranges and printout. TCursorScope prepares the common
 * state: a block of known samples, a shown form and an open cursor panel. Tests that need another
 * scale, channel set or order of steps start from TScope instead. Samples follow simple formulas,
 * so each expected read-out can be computed from a cursor's sample index. A modal dialog is
 * answered by a responder that must be in place before the action that opens the dialog.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "chart/UHVKCursorObject.h"
#include "chart/UHVKDataObjects.h"
#include "chart/UHVKDrawSurface.h"
#include "chart/XqXAxis.h"
#include "platform/core/classes.h"
#include "framework/UFChannelVisibilities.h"
#include "framework/UFormAxisSetup.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/printer.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "plugins/scope/UQvGrafyx.h"
#include "plugins/scope/tests/scopetest.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"

namespace {
// Channel c gains 0.001 * (c + 1) per sample, so a value tells which curve it was read from: at i
// = 50, channel 0 gives 0.05 and channel 1 gives 0.1.
double Slope(int c, int i) { return 0.001 * (c + 1) * i; }

// A shown panel of two channels with one block of 200 samples over 0.2 s and its cursor panel on.
struct TCursorScope : TScope {
    TCursorScope() : TScope({0, 1}) {
        Scope->SetBypassTrigger(true);
        // One count for each of the source's four channels, although the panel shows only channels
        // 0 and 1.
        Source->Send({200, 200, 200, 200}, 0, 0.2, Slope);
        Form.Show();
        Application->ProcessMessages();
        Click(Scope->Toolbar()->BCursorPanel);
        // The messages of the form's showing are handled before the click, and those of the click
        // before a test reads the layout or the cursors.
        Application->ProcessMessages();
    }
    // Static, so that a test built on a plain TScope can use it too.
    static void Click(TControl* Button) { SimulateClick(Button, mbLeft, TShiftState{ssLeft}, 3, 3); }
    TQvGrafyxUI* Chart() const { return Scope->Chart(); }
    TRect Band() const { return Chart()->BandGet(0)->BoundingRect; }
    // A press and release at x below the bands, where only the active cursor moves.
    void PressBelowBands(int X) {
        // Inside a band the same press would belong to the zoom and pan gestures.
        const int y = Band().Bottom + 4;
        SimulateMouseDown(Chart(), mbLeft, TShiftState{ssLeft}, X, y);
        SimulateMouseUp(Chart(), mbLeft, TShiftState{}, X, y);
        Application->ProcessMessages();
    }
};

// The axis setup confirmed with x 0.05 .. 0.15 and the curves at +-2 and +-3; the edits show the
// entry that closing the form stores.
void EditAxes(TFormAxisSetup& Form) {
    // Entry 0 is the x axis and entries 1 and 2 are the curves in the form's order, so this fits
    // only a form that lists exactly two curves.
    Form.MinValues = {0.05, -2.0, -3.0};
    Form.MaxValues = {0.15, 2.0, 3.0};
    // Otherwise the old text of the edits would replace the new values of the current entry. With
    // CurrentIndex 0 the edits now read 0.05 and 0.15.
    Form.EMin->SetText(FloatToStr(Form.MinValues[static_cast<size_t>(Form.CurrentIndex)]));
    Form.EMax->SetText(FloatToStr(Form.MaxValues[static_cast<size_t>(Form.CurrentIndex)]));
    Form.BOK->Click();
}
}  // namespace

TEST(QvOscilloscopeCursors, CursorsMovedByMouseReadTheDataUnderThem) {
    TCursorScope s;
    EXPECT_EQ(s.Scope->CursorPanelPosition(), hvklalTop);
    EXPECT_TRUE(s.Scope->ShowCursor());
    THVKCursorObject* c1 = s.Chart()->GetCursorObjects(1);
    THVKCursorObject* c2 = s.Chart()->GetCursorObjects(2);
    // A handle of -1 means that the cursor sits on no curve, and nothing below could then be read
    // from it.
    ASSERT_GE(c1->SurfaceHandle, 0);
    EXPECT_EQ(s.Scope->CursorPanel()->ECurve1->Text(), "Channel1");

    const TRect band = s.Band();
    s.PressBelowBands(band.Left + band.Width() / 4);
    const int i1 = c1->CurrentIndex;
    // A quarter of a band that spans the 200 samples is near index 50; the loose bound leaves room
    // for the axis limits and pixel rounding.
    EXPECT_GT(i1, 20);
    // The sample step is 0.2 s / 200 = 0.001 s. At index 50 the cursor on Channel1 would read x =
    // 0.05 and y = 0.001 * 2 * 50 = 0.1.
    EXPECT_NEAR(s.Get("Cursor1XPos").AsDouble(), i1 * 0.001, 1e-9);
    EXPECT_NEAR(s.Get("Cursor1YPos").AsDouble(), Slope(1, i1), 1e-9);
    // The read-out shows the same value.
    EXPECT_EQ(s.Scope->CursorPanel()->LY1->Caption(), "y = " + FloatToStrF(Slope(1, i1), ffFixed, 15, 3) + " V");

    // Cursor 2 becomes the active one through the cursor panel and moves on its own.
    s.Scope->CursorPanel()->SetSelectedCursorIndex(2);
    // The test calls the handler itself; the press that follows must then move cursor 2 and leave
    // cursor 1 at i1.
    s.Scope->DoOnSelectedCursorIndexCHanged(nullptr);
    s.PressBelowBands(band.Left + band.Width() * 3 / 4);
    EXPECT_EQ(c1->CurrentIndex, i1);
    EXPECT_NEAR(s.Get("Cursor2XPos").AsDouble(), c2->CurrentIndex * 0.001, 1e-9);
    EXPECT_GT(c2->CurrentIndex, i1);

    // The curve buttons move cursor 2 to the other curve and keep its x.
    const int index = c2->CurrentIndex;
    // updUp goes to the lower surface handle and updDown to the higher, so with handles 0 and 1
    // the direction depends on where the cursor sits now.
    s.Scope->DoCurveChanged(nullptr, 2, c2->SurfaceHandle == 0 ? updDown : updUp);
    EXPECT_EQ(c2->CurrentIndex, index);
    // Its new curve label leaves cursor 2 the selected and the active one.
    EXPECT_TRUE(s.Scope->CursorPanel()->RBCursor2->Checked());
    EXPECT_EQ(s.Chart()->ActiveCursorIndex, 2);

    std::filesystem::create_directories(QV_TEST_PICTURES);
    ASSERT_TRUE(TakeScreenshot(&s.Form, std::string(QV_TEST_PICTURES) + "/oscilloscope_cursors.png"));

    // Hidden: the cursors let go of the curves.
    TCursorScope::Click(s.Scope->Toolbar()->BCursorPanel);
    EXPECT_EQ(s.Scope->CursorPanelPosition(), hvklalHide);
    EXPECT_FALSE(s.Scope->ShowCursor());
    EXPECT_EQ(c1->SurfaceHandle, -1);
}

// The steps build on each other: panning needs the range that the zoom left, and the unzoom must
// return to the limits read at the start.
TEST(QvOscilloscopeCursors, MouseGesturesZoomPanAndUnzoom) {
    TCursorScope s;
    const TRect band = s.Band();
    THVKXAxis* axis = s.Chart()->XAxis();
    const double min = axis->Min, max = axis->Max;
    const int y = band.Top + band.Height() / 2;
    const int x0 = band.Left + band.Width() / 4, x1 = band.Left + band.Width() / 2;
    // Shift with the left button does nothing.
    SimulateMouseDown(s.Chart(), mbLeft, TShiftState{ssLeft, ssShift}, x0, y);
    // The button is already up at a release, so the state holds only the key that is still
    // pressed.
    SimulateMouseUp(s.Chart(), mbLeft, TShiftState{ssShift}, x0, y);
    EXPECT_FALSE(s.Scope->Zoomed());
    EXPECT_EQ(axis->Min, min);
    // A left drag zooms in.
    SimulateMouseDown(s.Chart(), mbLeft, TShiftState{ssLeft}, x0, band.Top + 5);
    SimulateMouseMove(s.Chart(), TShiftState{ssLeft}, x1, band.Bottom - 5);
    SimulateMouseUp(s.Chart(), mbLeft, TShiftState{}, x1, band.Bottom - 5);
    EXPECT_TRUE(s.Scope->Zoomed());
    // The drag covers the second quarter of the band, so the new range lies strictly inside the
    // old one at both ends.
    EXPECT_GT(axis->Min, min);
    EXPECT_LT(axis->Max, max);
    // Ctrl with the left button pans.
    const double zoomedMin = axis->Min, zoomedSpan = axis->Max - axis->Min;
    SimulateMouseDown(s.Chart(), mbLeft, TShiftState{ssLeft, ssCtrl}, x1, y);
    SimulateMouseMove(s.Chart(), TShiftState{ssLeft, ssCtrl}, x0, y);
    SimulateMouseUp(s.Chart(), mbLeft, TShiftState{ssCtrl}, x0, y);
    // Dragging left brings later times into view. If 0.05 .. 0.1 is shown, a move by a quarter of
    // the band shifts it by about 0.0125, to 0.0625 .. 0.1125, and the span stays 0.05.
    EXPECT_GT(axis->Min, zoomedMin);
    EXPECT_NEAR(axis->Max - axis->Min, zoomedSpan, zoomedSpan * 1e-6);
    // The right button unzooms.
    SimulateMouseDown(s.Chart(), mbRight, TShiftState{ssRight}, x0, y);
    SimulateMouseUp(s.Chart(), mbRight, TShiftState{}, x0, y);
    EXPECT_FALSE(s.Scope->Zoomed());
    EXPECT_DOUBLE_EQ(axis->Min, min);
    EXPECT_DOUBLE_EQ(axis->Max, max);
}

TEST(QvOscilloscopeCursors, ToolbarButtonsAndAPrintout) {
    TCursorScope s;
    TCursorScope::Click(s.Scope->Toolbar()->BAutoscale);
    EXPECT_TRUE(s.Scope->Autoscale());
    EXPECT_TRUE(s.Get("AutoScale").AsBoolean());
    TCursorScope::Click(s.Scope->Toolbar()->BDefault);
    EXPECT_FALSE(s.Scope->Autoscale());
    TCursorScope::Click(s.Scope->Toolbar()->BHold);
    EXPECT_TRUE(s.Get("DisplayHold").AsBoolean());
    TCursorScope::Click(s.Scope->Toolbar()->BHold);

    // Axis setup: the curves' y ranges and the x range as edited.
    {
        // The click returns only after the modal form has closed, so the answer is registered
        // first. The cast to a reference throws if another form appears.
        TModalResponderScope scope([](TCustomForm& form) {
            auto& f = dynamic_cast<TFormAxisSetup&>(form);
            EXPECT_EQ(f.Names, (std::vector<std::string>{"X-Axis", "Channel0", "Channel1"}));
            EditAxes(f);
        });
        TCursorScope::Click(s.Scope->Toolbar()->BAxisSetup);
    }
    EXPECT_EQ(s.Scope->ChannelDataObject(1)->YMax, 3.0);
    EXPECT_TRUE(s.Scope->FixedXRange());
    EXPECT_DOUBLE_EQ(s.Chart()->XAxis()->Min, 0.05);
    // One pair of minimum and maximum for each selected channel; the x range is not among them.
    EXPECT_EQ(s.Scope->MinMaxOverrides(), (std::vector<std::pair<double, double>>{{-2.0, 2.0}, {-3.0, 3.0}}));

    // The printout: one page in a PDF file, titled with the panel's own description.
    s.Scope->SetObjectDescription("Inlet pressure");
    const std::string pdf = std::string(QV_TEST_PICTURES) + "/oscilloscope_print.pdf";
    std::filesystem::create_directories(QV_TEST_PICTURES);
    // A file left by an earlier run could otherwise pass for this printout.
    std::filesystem::remove(pdf);
    {
        TModalResponderScope scope([&](TCustomForm& form) {
            auto& w = dynamic_cast<TPrintDialogWindow&>(form);
            w.FileEdit->SetText(pdf);
            w.OkButton->Click();
        });
        TCursorScope::Click(s.Scope->Toolbar()->BPrint);
    }
    // "Inlet pressure - " has 17 characters; what the title adds after it is not checked.
    EXPECT_EQ(Printer()->Title().substr(0, 17), "Inlet pressure - ");
    std::ifstream in(pdf, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    ASSERT_EQ(text.substr(0, 5), "%PDF-");
    size_t pages = 0;
    // The search text also matches "/Type /Pages", the node of the page tree, and the 12-character
    // comparison adds 0 for it. One tree node and one page give two matches and a count of 1.
    for (size_t at = text.find("/Type /Page"); at != std::string::npos; at = text.find("/Type /Page", at + 1)) {
        pages += text.compare(at, 12, "/Type /Pages") != 0;
    }
    EXPECT_EQ(pages, 1u);
    // Cancelled: nothing is printed.
    std::filesystem::remove(pdf);
    {
        // The earlier PDF is gone by now, so a file found afterwards could only come from the
        // cancelled print.
        TModalResponderScope scope([](TCustomForm& form) { form.SetModalResult(mrCancel); });
        TCursorScope::Click(s.Scope->Toolbar()->BPrint);
    }
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST(QvOscilloscopeCursors, DecibelReadOutsAndNoValueWithoutALogarithm) {
    TScope s({0, 1});
    s.Scope->SetYAxisScale(axsdB);
    s.Scope->SetBypassTrigger(true);
    s.Scope->InitializeGrafyxgraph();
    // Channel 0 is constantly 100 and the others 0, so the read-outs do not depend on where a
    // cursor stands.
    s.Source->Send({200, 200, 200, 200}, 0, 0.2, [](int c, int) { return c == 0 ? 100.0 : 0.0; });
    s.Set("dBReference1", 10.0);
    s.Set("dBReference2", 10.0);
    s.Form.Show();
    Application->ProcessMessages();
    TCursorScope::Click(s.Scope->Toolbar()->BCursorPanel);
    Application->ProcessMessages();
    // Both cursors start on the last curve, whose value 0 has no logarithm.
    THVKCursorObject* c2 = s.Scope->Chart()->GetCursorObjects(2);
    ASSERT_EQ(c2->SurfaceHandle, 1);
    s.Scope->DoCurveChanged(nullptr, 2, updUp);
    EXPECT_EQ(c2->SurfaceHandle, 0);
    // With reference 10 the value 100 reads 20 * log10(100 / 10) = 20 dB. Back on the zero curve
    // the read-out is -200, a finite number in place of the missing logarithm.
    EXPECT_DOUBLE_EQ(s.Get("Cursor2YPos").AsDouble(), 20.0);
    s.Scope->DoCurveChanged(nullptr, 2, updDown);
    EXPECT_DOUBLE_EQ(s.Get("Cursor2YPos").AsDouble(), -200.0);
}

TEST(QvOscilloscopeCursors, TheVisibilityListHidesCurvesAndTheAxisSetupKeepsAFollowingTimeAxis) {
    TCursorScope s;
    std::vector<std::string> listed;
    {
        TModalResponderScope scope([&](TCustomForm& form) {
            auto& f = dynamic_cast<TFChannelVisibilities&>(form);
            for (int i = 0; i < f.CLBVisibilities->Items()->Count(); ++i) {
                listed.push_back(f.CLBVisibilities->Items()->Get(i) +
                                 (f.CLBVisibilities->Checked(i) ? "+" : "-"));
            }
            // The states were recorded before this change, so the list holds what the form showed
            // on opening.
            f.CLBVisibilities->SetChecked(0, false);
            f.BOK->Click();
        });
        TCursorScope::Click(s.Scope->Toolbar()->BVisible);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"Channel0+", "Channel1+"}));
    EXPECT_EQ(s.Scope->VisibilityOverrides(), (std::vector<bool>{false, true}));
    EXPECT_FALSE(s.Scope->ChannelDataObject(0)->Visible);
    // The numbered properties count from 1: YAxisVisible1 belongs to data object 0.
    EXPECT_FALSE(s.Get("YAxisVisible1").AsBoolean());

    // With a time channel in use the x range entered in the form must not become fixed, while the
    // y ranges still apply.
    s.Scope->SetUseTimeChannel(true);
    TModalResponderScope scope([](TCustomForm& form) {
        EditAxes(dynamic_cast<TFormAxisSetup&>(form));
    });
    TCursorScope::Click(s.Scope->Toolbar()->BAxisSetup);
    EXPECT_EQ(s.Scope->ChannelDataObject(1)->YMin, -3.0);
    // Channel0 was hidden above and still takes its range of -2 .. 2.
    EXPECT_EQ(s.Scope->MinMaxOverrides(), (std::vector<std::pair<double, double>>{{-2.0, 2.0}, {-3.0, 3.0}}));
    EXPECT_FALSE(s.Scope->FixedXRange());
}

namespace {
// Each cursor sits on a shown curve and its label names that curve.
void ExpectCursorsOnShownCurves(TScope& s, const std::string& Case) {
    TQvGrafyxUI* chart = s.Scope->Chart();
    for (int k = 1; k <= 2; ++k) {
        // The path runs from the cursor to its surface and on to that surface's data object. A
        // null surface ends only this helper, since the assertion returns from the function it
        // stands in; the calling test goes on.
        const THVKSurface* surface = chart->SurfaceGet(chart->GetCursorObjects(k)->SurfaceHandle);
        ASSERT_NE(surface, nullptr) << Case << ": cursor " << k;
        EXPECT_TRUE(chart->DataObjectGet(surface->DataObjectIndexYt)->Visible) << Case;
        EXPECT_EQ((k == 1 ? s.Scope->CursorPanel()->ECurve1 : s.Scope->CursorPanel()->ECurve2)->Text(),
                  surface->Description)
            << Case;
    }
}
}  // namespace

TEST(QvOscilloscopeCursors, WritingShowCursorConnectsAndReleasesTheCursors) {
    TScope s({0, 1});
    s.Scope->SetBypassTrigger(true);
    s.Source->Send({100, 100}, 0, 0.1, Slope);
    s.Set("CursorPanelPosition", 1);
    s.Set("ShowCursor", 1);
    ExpectCursorsOnShownCurves(s, "shown");
    EXPECT_EQ(s.Scope->CursorPanel()->ECurve1->Text(), "Channel1");
    s.Set("ShowCursor", 0);
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(s.Scope->Chart()->GetCursorObjects(k)->SurfaceHandle, -1);
    // The label shows "?" while its cursor is on no curve.
    EXPECT_EQ(s.Scope->CursorPanel()->ECurve1->Text(), "?");
}

// A write that lays the bands out again moves the cursors off a curve that is no longer drawn.
TEST(QvOscilloscopeCursors, WritesThatLayTheBandsOutKeepTheCursorsOnShownCurves) {
    struct Case {
        const char* Name;
        int Value;
    };
    // In YAxisVisible the values 0 and 1 stand for none and all and the channels follow, so 3
    // leaves Channel1 alone. YAxisVisible3 counts from 1 and hides Channel2. Each case gets a new
    // panel, so no write affects the next.
    for (const Case& c : {Case{"DisplayStyle", 1}, Case{"XAxisScale", 1}, Case{"AutoScale", 0}, Case{"YAxisVisible", 3},
                          Case{"YAxisVisible3", 0}}) {
        TScope s({0, 1, 2, 3});
        s.Scope->SetBypassTrigger(true);
        s.Source->Send({100, 100, 100, 100}, 0, 0.1, Slope);
        s.Set("ShowCursor", 1);
        // The cursors start on the last of the four curves, handle 3, which is the one hidden
        // next.
        ASSERT_EQ(s.Scope->Chart()->GetCursorObjects(1)->SurfaceHandle, 3);
        // The curve under the cursors is no longer to be drawn.
        s.Object(3)->Visible = false;
        s.Set(c.Name, c.Value);
        ExpectCursorsOnShownCurves(s, c.Name);
        // Of these writes only XAxisScale makes the x axis logarithmic, and the cursor has to
        // follow it; in the other cases LogX stays false.
        EXPECT_EQ(s.Scope->Chart()->GetCursorObjects(1)->LogX, std::string(c.Name) == "XAxisScale") << c.Name;
    }
}

// With an FFT channel among the selected ones, the edited ranges go to the positions of the channels
// the curves show, and a rebuild of the chart keeps them.
TEST(QvOscilloscopeCursors, TheAxisSetupKeepsTheRangesOfTheSelectedChannels) {
    TScope s({0, 1, 2});
    // Flagged before the chart is rebuilt, channel 1 gets no curve there: curve 0 shows channel 0
    // and curve 1 shows channel 2.
    s.Source->GetChannelList(1)->Flags = TXqMSChannelFlags{msexFFTArrayData};
    s.Scope->SetBypassTrigger(true);
    s.Scope->InitializeGrafyxgraph();
    ASSERT_EQ(s.Scope->ChannelDataObjectCount(), 2);
    s.Source->Send({100, 100, 100}, 0, 0.1, Slope);
    {
        // The form lists the x axis and two curves, which is the number of entries that EditAxes
        // fills.
        TModalResponderScope scope([](TCustomForm& form) { EditAxes(dynamic_cast<TFormAxisSetup&>(form)); });
        s.Scope->DoOnAxisSetupClick(nullptr);
    }
    // Overrides are kept by position among the selected channels, not by curve. Curve 1 is the
    // channel at position 2, so -3 .. 3 goes there, and the FFT channel at position 1 has -10 ..
    // 10.
    EXPECT_EQ(s.Scope->MinMaxOverrides(),
              (std::vector<std::pair<double, double>>{{-2.0, 2.0}, {-10.0, 10.0}, {-3.0, 3.0}}));
    s.Scope->InitializeGrafyxgraph();
    // The rebuild takes the ranges from the overrides again; a range stored under the curve's
    // number would reach the wrong channel here.
    EXPECT_EQ(s.Scope->ChannelDataObject(0)->YMin, -2.0);
    EXPECT_EQ(s.Scope->ChannelDataObject(1)->YMax, 3.0);
}
