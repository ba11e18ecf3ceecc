/*
 * Checks the chart's after-paint event, its cursor panel and its toolbar, and a few free functions
 * for channel names, data objects and the save dialog. Most cursor panel tests share a fixture
 * that puts the panel on a borderless form of fixed size, and watch it through captions, bounds
 * and events. Setting a position is what docks, shows and lays out the panel, so the tests of its
 * geometry do that first.
 */
#include "framework/UGrafyxCommon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "chart/UHVKDataObjects.h"
#include "platform/core/exception.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/region.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/UHVKTransparentMessageBox.h"

TEST(QvGrafyxUI, AfterPaintRunsOncePerPaintWithTheChartAsSender) {
    TForm Form(nullptr);
    Form.SetBorderStyle(bsNone);
    Form.SetBounds(0, 0, 300, 200);
    auto* Chart = New<TQvGrafyxUI>(&Form);
    Chart->SetParent(&Form);
    Chart->SetBounds(0, 0, 300, 200);
    EXPECT_FALSE(Chart->OnAfterPaint);

    std::vector<TObject*> Senders;
    Chart->OnAfterPaint = [&](TObject* Sender) { Senders.push_back(Sender); };
    Form.Show();
    Application->ProcessMessages();
    ASSERT_FALSE(Senders.empty());
    // Showing the form may bring more than one paint, so the count is taken only now; one
    // Invalidate must then add exactly one.
    const size_t Before = Senders.size();
    Chart->Invalidate();
    Application->ProcessMessages();
    EXPECT_EQ(Senders.size(), Before + 1);
    for (TObject* s : Senders) EXPECT_EQ(s, Chart);
}

namespace {

// A form with a cursor panel on it, as a chart panel holds one.
struct CursorPanelFixture : ::testing::Test {
    // The form owns the panel through the constructor argument, so Panel is a plain pointer that
    // the fixture does not delete. No position is set here: each test starts with the panel
    // hidden.
    CursorPanelFixture() {
        Form.SetBorderStyle(bsNone);
        Form.SetBounds(0, 0, 700, 300);
        Panel = New<TQvGrafyxCursorPanel>(&Form);
        Panel->XUnit = "s";
        Panel->YUnit1 = "V";
        Panel->YUnit2 = "A";
    }
    TForm Form{nullptr};
    TQvGrafyxCursorPanel* Panel = nullptr;
};

}  // namespace

TEST_F(CursorPanelFixture, ValueLinesCarryPrefixesUnitsAndDifferences) {
    // X1E, Y1E, X2E and Y2E are powers of ten that go into the unit prefix and leave the figure as
    // it is: 1.5 with -3 in seconds reads "1.5000 ms". The strings are the captions expected on
    // the labels of the same names.
    struct Case {
        double X1, Y1;
        int X1E, Y1E;
        double X2, Y2;
        int X2E, Y2E;
        const char *LX1, *LY1, *LX2, *LY2, *LDX, *LDY, *LFrequency;
    };
    // In the first row dx is 3.5 - 1.5 = 2 ms, and the frequency is its inverse, 1 / 2 ms = 0.5
    // kHz. In the second row the figures are subtracted as they stand, 1.25 - 1 = 0.25, and the
    // exponent -3 names the unit, which gives 1 / 0.25 = 4 kHz. In the last row dx is 0, so the
    // frequency is a question mark instead of a division by zero.
    const Case cases[] = {
        {1.5, 2, -3, 0, 3.5, -1, -3, 0, "x = 1.5000 ms", "y = 2.0000 V", "x = 3.5000 ms", "y = -1.0000 A",
         "dx = 2.0000 ms", "dy = -3.0000 A", "dx = 0.5000 kHz"},
        // mixed exponents: the smaller one names the differences; 1 is no prefix of the table
        {1, 0.25, 3, 1, 1.25, 0.5, -3, -6, "x = 1.0000 ks", "y = 0.2500 xV", "x = 1.2500 ms", "y = 0.5000 \u00b5A",
         "dx = 0.2500 ms", "dy = 0.2500 \u00b5A", "dx = 4.0000 kHz"},
        {2, 1, 0, 0, 2, 1, 0, 0, "x = 2.0000 s", "y = 1.0000 V", "x = 2.0000 s", "y = 1.0000 A", "dx = 0.0000 s",
         "dy = 0.0000 A", "dx = ? Hz"},
    };
    for (const Case& c : cases) {
        Panel->SetValues(c.X1, c.Y1, c.X1E, c.Y1E, c.X2, c.Y2, c.X2E, c.Y2E, axsLin, "");
        EXPECT_EQ(Panel->LX1->Caption(), c.LX1);
        EXPECT_EQ(Panel->LY1->Caption(), c.LY1);
        EXPECT_EQ(Panel->LX2->Caption(), c.LX2);
        EXPECT_EQ(Panel->LY2->Caption(), c.LY2);
        EXPECT_EQ(Panel->LDX->Caption(), c.LDX);
        EXPECT_EQ(Panel->LDY->Caption(), c.LDY);
        EXPECT_EQ(Panel->LFrequency->Caption(), c.LFrequency);
    }
    // Decimals1 rounds the first cursor's value and Decimals2 the second's: 1.26 becomes 1.3 with
    // one decimal, and 3.6 becomes 4 with none.
    Panel->Decimals1 = 1;
    Panel->Decimals2 = 0;
    Panel->SetValues(1.26, 1, 0, 0, 3.6, 1, 0, 0, axsLog, "");
    EXPECT_EQ(Panel->LX1->Caption(), "x = 1.3 s");
    EXPECT_EQ(Panel->LX2->Caption(), "x = 4 s");
}

TEST_F(CursorPanelFixture, DateTimeValuesAreScaledAndACursorOutsideTheCalendarShowsQuestionMarks) {
    // 0.5 x 10^1 days after the epoch; the second cursor lies beyond any date.
    Panel->SetValues(0.5, 1, 1, 0, 1e10, 2, 0, 3, axsDateTime, "yyyy-mm-dd hh:nn");
    // Day 0 of the platform's calendar is 1899-12-30, so 0.5 x 10 = 5 days later is midnight of
    // 1900-01-04.
    EXPECT_EQ(Panel->LX1->Caption(), "x = 1900-01-04 00:00");
    EXPECT_EQ(Panel->LY1->Caption(), "y = 1.0000 V");
    EXPECT_EQ(Panel->LX2->Caption(), "Cursor 2: x = ? s");
    // The y value is dropped along with the date, though its exponent of 3 still gives the k of
    // kA.
    EXPECT_EQ(Panel->LY2->Caption(), "y = ? kA");
    // the differences take the scaled first value
    EXPECT_EQ(Panel->LDX->Caption(), "dx = " + FloatToStrF(1e10 - 5, ffFixed, 7, 4) + " s");
}

TEST_F(CursorPanelFixture, PositionsDockHideAndLayOutOnce) {
    EXPECT_EQ(Panel->Parent(), &Form);
    EXPECT_EQ(Panel->GetCursorPanelPosition(), hvklalHide);
    std::vector<THVKLegendAlignment> shown;
    int selections = 0;
    // The position is asked for inside the event, so the list holds what the panel reports at that
    // moment and not after the call has finished.
    Panel->OnShow = [&](TObject* s) {
        EXPECT_EQ(s, Panel);
        shown.push_back(Panel->GetCursorPanelPosition());
    };
    Panel->OnSelectedCursorChanged = [&](TObject*) { ++selections; };
    Form.Show();

    Panel->SetCursorPanelPosition(hvklalTop);
    EXPECT_EQ(Panel->Align(), alTop);
    const int h = Panel->LX1->Height();
    EXPECT_EQ(Panel->Height(), 2 * Panel->MarginY + 2 * Panel->ECurve1->Height());
    // The width comes from a long sample number plus 8 pixels and not from the current value. With
    // AutoSize off, the columns keep their places while the cursors move.
    EXPECT_EQ(Panel->LX1->Width(), ScreenTextExtent(Panel->Font(), "749.98765489E-44").cx + 8);
    EXPECT_FALSE(Panel->LX1->AutoSize());
    EXPECT_EQ(Panel->LCursor1->Left(), Panel->MarginX + Panel->RBCursor1->Height());
    EXPECT_EQ(Panel->LX1->Left(), Panel->LCursor1->Left() + Panel->LCursor2->Width());
    EXPECT_EQ(Panel->LY1->Left(), Panel->LX1->Left() + Panel->LX1->Width());
    EXPECT_EQ(Panel->LDY->Left(), Panel->LDX->Left());
    EXPECT_EQ(Panel->LX2->Top(), 2 * Panel->MarginY + h);
    EXPECT_EQ(Panel->RBCursor2->Top(), Panel->LX2->Top() - 1);
    EXPECT_EQ(Panel->ECurve2->Top(), Panel->ECurve1->Height() + Panel->MarginY);
    EXPECT_EQ(Panel->ECurve1->Left(), Panel->LDX->Left() + Panel->LDX->Width());
    // the edits stretch to the right edge, each up-down two pixels right of its edit
    EXPECT_EQ(Panel->ECurve1->Width(), Panel->Width() - Panel->ECurve1->Left() - Panel->UDCurve1->Width() - 8);
    EXPECT_EQ(Panel->UDCurve1->Left(), Panel->ECurve1->Left() + Panel->ECurve1->Width() + 2);
    EXPECT_EQ(Panel->UDCurve2->Top(), Panel->ECurve2->Top());
    EXPECT_EQ(Panel->ECurve1->Anchors(), (TAnchors{akLeft, akTop, akRight}));
    EXPECT_TRUE(Panel->RBCursor1->Checked());
    EXPECT_FALSE(Panel->LFrequency->Visible());

    // the same position again changes nothing and lays nothing out
    Panel->LX1->SetLeft(3);
    Panel->SetCursorPanelPosition(hvklalTop);
    EXPECT_EQ(Panel->LX1->Left(), 3);

    Panel->SetValues(1, 2, 0, 0, 1.5, 3, 0, 0, axsLin, "");
    Panel->UpdateCurveLabel(1, "Sine");
    Panel->UpdateCurveLabel(2, "Triangle");
    Application->ProcessMessages();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(&Form, std::string(QV_TEST_PICTURES) + "/UGrafyxCommon_cursorpanel_top.png"));

    Panel->SetCursorPanelPosition(hvklalLeft);
    EXPECT_EQ(Panel->Align(), alLeft);
    const int m = Panel->MarginY;
    // At the side the controls stand in one column, so the panel is as wide as the widest of them
    // with its margins.
    EXPECT_EQ(Panel->Width(),
              std::max(std::max(Panel->LX1->Width(), Panel->UDCurve1->Width()) + Panel->MarginX, Panel->LY1->Width()) +
                  Panel->MarginX);
    // Rows are counted in label heights h below the margin m, and the curve edits get half a
    // margin more. With h = 13 and m = 4 the frequency line starts at 4 + 14 * 13 = 186.
    EXPECT_EQ(Panel->LCursor2->Top(), m + 6 * h);
    EXPECT_EQ(Panel->ECurve2->Top(), m + m / 2 + 9 * h);
    EXPECT_EQ(Panel->LFrequency->Top(), m + 14 * h);
    EXPECT_EQ(Panel->LDX->Left(), Panel->MarginX);
    // The frequency line is hidden at the top and comes back at the side.
    EXPECT_TRUE(Panel->LFrequency->Visible());
    Application->ProcessMessages();
    EXPECT_TRUE(TakeScreenshot(&Form, std::string(QV_TEST_PICTURES) + "/UGrafyxCommon_cursorpanel_left.png"));

    Panel->SetCursorPanelPosition(hvklalHide);
    EXPECT_EQ(Panel->Align(), alNone);
    EXPECT_FALSE(Panel->Visible());
    // told as the form shows it, before it docks, and as it hides: its own position each time
    EXPECT_EQ(shown, (std::vector<THVKLegendAlignment>{hvklalHide, hvklalHide}));
    // One event for all the positions: the first layout turns cursor 1 on, and the later ones find
    // it on already.
    EXPECT_EQ(selections, 1);
}

TEST_F(CursorPanelFixture, OnShowRunsOnEveryChangeOfTheShowingState) {
    // With a host in between, showing depends on the form, the host and the panel itself. The
    // event must follow the combined state and not one of these flags.
    auto* host = New<TPanel>(&Form);
    host->SetParent(&Form);
    host->SetBounds(0, 0, 700, 300);
    Panel->SetParent(host);
    int shows = 0;
    Panel->OnShow = [&](TObject* sender) {
        EXPECT_EQ(sender, Panel);
        ++shows;
    };
    const struct {
        std::function<void()> Change;
        // The running total after the step, not the increase. Hiding the host brings it to 2;
        // hiding the form then leaves it at 2, because the panel was no longer showing.
        int Shows;
    } steps[] = {
        {[&] { Panel->SetCursorPanelPosition(hvklalTop); }, 0},     // on a form not shown yet
        {[&] { Form.Show(); }, 1},                                   // the form shown
        {[&] { host->SetVisible(false); }, 2},                       // its parent hidden
        {[&] { Form.Hide(); }, 2},                                   // not showing either way
        {[&] { host->SetVisible(true); }, 2},
        {[&] { Form.Show(); }, 3},
        {[&] { Panel->SetCursorPanelPosition(hvklalHide); }, 4},    // its own visibility
        {[&] { Panel->SetCursorPanelPosition(hvklalBottom); }, 5},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].Change();
        EXPECT_EQ(shows, steps[i].Shows) << "step " << i;
    }
}

TEST_F(CursorPanelFixture, CurveLabelsUpDownsAndCursorSelection) {
    Panel->UpdateCurveLabel(2, "Channel 2");
    EXPECT_EQ(Panel->ECurve2->Text(), "Channel 2");
    EXPECT_EQ(Panel->UDCurve2->Hint(), "Channel 2");
    EXPECT_TRUE(Panel->ECurve2->ShowHint());
    // There are only curves 1 and 2, so this call changes neither edit.
    Panel->UpdateCurveLabel(3, "nothing");
    EXPECT_EQ(Panel->ECurve1->Text(), "");
    EXPECT_EQ(Panel->ECurve2->Text(), "Channel 2");

    std::vector<std::tuple<TObject*, int, TUpDownDirection>> changes;
    // The sender is the up-down that was pressed and not the panel, while the cursor number counts
    // from 1: btNext on the second one gives (UDCurve2, 2, updUp).
    Panel->OnCurveChange = [&](TObject* s, int cursor, TUpDownDirection d) { changes.emplace_back(s, cursor, d); };
    Panel->UDCurve2->Press(btNext);
    Panel->UDCurve1->Press(btPrev);
    EXPECT_EQ(changes, (std::vector<std::tuple<TObject*, int, TUpDownDirection>>{
                           {Panel->UDCurve2, 2, updUp}, {Panel->UDCurve1, 1, updDown}}));

    std::vector<int> selected;
    Panel->OnSelectedCursorChanged = [&](TObject* s) {
        EXPECT_EQ(s, Panel);
        // SelectedCursor counts from 0, but SetSelectedCursorIndex from 1. Choosing cursor 2
        // therefore records 1 and choosing cursor 1 records 0; the 7 in between adds nothing.
        selected.push_back(Panel->SelectedCursor);
    };
    Panel->SetSelectedCursorIndex(2);
    Panel->SetSelectedCursorIndex(7);  // already on: no click
    Panel->SetSelectedCursorIndex(1);
    EXPECT_TRUE(Panel->RBCursor1->Checked());
    EXPECT_EQ(selected, (std::vector<int>{1, 0}));
}

TEST_F(CursorPanelFixture, ANewLayoutKeepsTheSelectedCursor) {
    Panel->SetCursorPanelPosition(hvklalTop);
    std::vector<int> selected;
    // Set after the first layout, so that turning cursor 1 on there is not recorded. The single 1
    // expected at the end then shows that the later layouts raised no event.
    Panel->OnSelectedCursorChanged = [&](TObject*) { selected.push_back(Panel->SelectedCursor); };
    Panel->SetSelectedCursorIndex(2);
    // Curve labels and positions lay the panel out again; cursor 2 stays the selected one.
    Panel->UpdateCurveLabel(1, "Sine");
    Panel->UpdateCurveLabel(2, "Triangle");
    Panel->SetCursorPanelPosition(hvklalBottom);
    EXPECT_TRUE(Panel->RBCursor2->Checked());
    EXPECT_FALSE(Panel->RBCursor1->Checked());
    EXPECT_EQ(Panel->SelectedCursor, 1);
    EXPECT_EQ(selected, (std::vector<int>{1}));
}

// At every position each control the panel shows has a place of its own: none is drawn over another,
// and none lies past the panel's edges; the selected cursor's radio is on, from the first layout on.
TEST_F(CursorPanelFixture, NothingIsDrawnOverAnythingElseAtAnyPosition) {
    Form.Show();
    Panel->SetValues(1, 2, 0, 0, 1.5, 3, 0, 0, axsLin, "");
    Panel->UpdateCurveLabel(1, "Sine");
    Panel->UpdateCurveLabel(2, "Triangle");
    const std::pair<THVKLegendAlignment, const char*> positions[] = {
        {hvklalLeft, "left"}, {hvklalRight, "right"}, {hvklalTop, "top"}, {hvklalBottom, "bottom"}};
    for (const auto& [position, name] : positions) {
        SCOPED_TRACE(name);
        // Hiding first makes sure that each round lays the panel out from the hidden state,
        // whichever position came before.
        Panel->SetCursorPanelPosition(hvklalHide);
        Panel->SetCursorPanelPosition(position);
        Application->ProcessMessages();
        EXPECT_TRUE(Panel->RBCursor1->Checked());
        EXPECT_FALSE(Panel->RBCursor2->Checked());
        // Has to name each child of the panel. The count check below fails when a control is added
        // to the panel but not here, so a new one cannot slip past the overlap test.
        const std::pair<TControl*, const char*> controls[] = {
            {Panel->RBCursor1, "RBCursor1"}, {Panel->RBCursor2, "RBCursor2"}, {Panel->LCursor1, "LCursor1"},
            {Panel->LCursor2, "LCursor2"},   {Panel->LX1, "LX1"},             {Panel->LY1, "LY1"},
            {Panel->LX2, "LX2"},             {Panel->LY2, "LY2"},             {Panel->LDX, "LDX"},
            {Panel->LDY, "LDY"},             {Panel->LFrequency, "LFrequency"}, {Panel->ECurve1, "ECurve1"},
            {Panel->ECurve2, "ECurve2"},     {Panel->UDCurve1, "UDCurve1"},   {Panel->UDCurve2, "UDCurve2"}};
        ASSERT_EQ(Panel->ControlCount(), static_cast<int>(std::size(controls)));
        for (size_t i = 0; i < std::size(controls); ++i) {
            const auto& [a, aName] = controls[i];
            if (!a->Visible()) continue;
            // Cutting a rectangle to the client area leaves it unchanged only if it lies wholly
            // inside.
            EXPECT_EQ(IntersectRect(a->BoundsRect(), Panel->ClientRect()), a->BoundsRect()) << aName;
            // Starting behind i tests each pair once and no control against itself: 15 controls
            // make at most 15 * 14 / 2 = 105 pairs.
            for (size_t j = i + 1; j < std::size(controls); ++j) {
                const auto& [b, bName] = controls[j];
                if (!b->Visible()) continue;
                EXPECT_TRUE(IntersectRect(a->BoundsRect(), b->BoundsRect()).IsEmpty()) << aName << " and " << bName;
            }
        }
        // A narrower chart panel: what does not fit goes past the edge, but covers no value.
        if (position == hvklalTop || position == hvklalBottom) {
            Form.SetBounds(0, 0, 400, 300);
            Application->ProcessMessages();
            // Only the six value labels are held against the two up-downs here; an up-down that
            // has been hidden covers nothing and passes.
            for (TControl* value : {Panel->LX1, Panel->LY1, Panel->LDX, Panel->LX2, Panel->LY2, Panel->LDY})
                for (TControl* over : {static_cast<TControl*>(Panel->UDCurve1), static_cast<TControl*>(Panel->UDCurve2)})
                    EXPECT_TRUE(IntersectRect(value->BoundsRect(), over->BoundsRect()).IsEmpty() || !over->Visible())
                        << ": an up-down covers a value at width 400";
            // Back to the full width, so that the picture and the next position start from the
            // same size as before.
            Form.SetBounds(0, 0, 700, 300);
            Application->ProcessMessages();
        }
        std::filesystem::create_directories(QV_TEST_PICTURES);
        EXPECT_TRUE(
            TakeScreenshot(&Form, std::string(QV_TEST_PICTURES) + "/UGrafyxCommon_cursorpanel_at_" + name + ".png"));
    }
}

TEST(QvGrafyxCursorPanel, NeedsAWindowedOwner) {
    // The panel takes its owner as its parent, as the check of Parent() against the form shows
    // above. A plain component has no window that could hold it.
    TComponent owner(nullptr);
    EXPECT_THROW(New<TQvGrafyxCursorPanel>(&owner), EInvalidOperation);
}

TEST(QvGrafyxToolbar, TenFlatButtonsWithTheirGlyphsHintsAndGroups) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 260, 60);
    auto* bar = New<TQvGrafyxToolbar>(&form);
    bar->SetParent(&form);
    struct Row {
        TSpeedButton* Button;
        const char* Name;
        int Left;
        const char* Hint;
        // Group 0 means no group, so the button springs back after a click. A button alone in its
        // group with AllowAllUp becomes a toggle: without that flag a second click could not
        // release it.
        int Group;
        bool AllUp;
        bool Visible;
    };
    // The buttons are 23 pixels wide and mostly stand 24 apart, which leaves one pixel between
    // them. BAutoscale and BCaptureScale touch: 26 + 23 = 49. The two scroll buttons have their
    // places but start hidden.
    const Row rows[] = {
        {bar->BAxisSetup, "BAxisSetup", 2, "Axis setup", 0, false, true},
        {bar->BAutoscale, "BAutoscale", 26, "Autoscale", 1, true, true},
        {bar->BCaptureScale, "BCaptureScale", 49, "Capture scale", 0, false, true},
        {bar->BDefault, "BDefault", 73, "Default scale", 0, false, true},
        {bar->BCursorPanel, "BCursorPanel", 97, "Cursor panel", 2, true, true},
        {bar->BPrint, "BPrint", 121, "Print", 0, false, true},
        {bar->BHold, "BHold", 169, "Hold", 3, true, true},
        {bar->BVisible, "BVisible", 145, "Channel visibilities", 0, true, true},
        {bar->BForward, "BForward", 217, "Scroll forward", 0, false, false},
        {bar->BBackward, "BBackward", 193, "Scroll backward", 0, false, false},
    };
    EXPECT_EQ(bar->Height(), 26);
    EXPECT_EQ(bar->Align(), alTop);
    EXPECT_EQ(bar->BevelOuter(), bvSpace);
    for (const Row& r : rows) {
        ASSERT_NE(r.Button, nullptr) << r.Name;
        EXPECT_EQ(r.Button->Name(), r.Name);
        EXPECT_EQ(r.Button->BoundsRect(), Bounds(r.Left, 2, 23, 22)) << r.Name;
        EXPECT_EQ(r.Button->Hint(), r.Hint);
        EXPECT_TRUE(r.Button->ShowHint());
        EXPECT_TRUE(r.Button->Flat());
        EXPECT_EQ(r.Button->GroupIndex(), r.Group) << r.Name;
        EXPECT_EQ(r.Button->AllowAllUp(), r.AllUp) << r.Name;
        EXPECT_EQ(r.Button->Visible(), r.Visible) << r.Name;
        EXPECT_EQ(r.Button->Glyph()->Width(), 16) << r.Name;
        EXPECT_EQ(r.Button->Glyph()->Height(), 16) << r.Name;
        EXPECT_EQ(r.Button->Glyph()->TransparentColor(), clFuchsia) << r.Name;
    }
    // the grouped buttons toggle; the visibilities button stays a push button
    bar->BHold->Click();
    EXPECT_TRUE(bar->BHold->Down());
    bar->BHold->Click();
    EXPECT_FALSE(bar->BHold->Down());
    // AllowAllUp is set for this button too, but its group is 0, so the click leaves it up.
    bar->BVisible->Click();
    EXPECT_FALSE(bar->BVisible->Down());
    // Pressed before the picture is taken, so that the picture has a button that is down as well.
    bar->BCursorPanel->Click();
    form.Show();
    Application->ProcessMessages();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(&form, std::string(QV_TEST_PICTURES) + "/UGrafyxCommon_toolbar.png"));
}

TEST(GrafyxCommon, NameFromFullPath) {
    // Up to two leading parts are dropped, and the rest keeps its dots:
    // Source.Module.Group.Channel1 gives Group.Channel1. With a single dot only the part before it
    // goes, so a trailing dot leaves an empty name, and a path without dots comes back whole.
    const std::pair<const char*, const char*> cases[] = {
        {"Source.Module.Channel1", "Channel1"}, {"Source.Module.Group.Channel1", "Group.Channel1"},
        {"Channel1", "Channel1"},               {"Channel1.", ""},
        {"Module.Channel1", "Channel1"},        {"", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(GetNameFromFullPath(path), name) << path;
}

TEST(GrafyxCommon, YAxisDataObjectsSkipTheXChannels) {
    TForm form(nullptr);
    auto* chart = New<TQvGrafyxUI>(&form);
    chart->SetParent(&form);
    const auto add = [&](const char* name, bool x) {
        auto* o = New<THVKDataObjectMemoryArray>(0.0, 0.001, 0.0, 1.0, 0.0, -1.0, 1.0, "V", name, x, -1);
        chart->DataObjectAdd(o);
        return o;
    };
    // The x channels take positions 0 and 2 of the chart. The index asked for below counts only
    // the others: 0 is a, at position 1, and 1 is b, at position 3.
    add("t", true);
    THVKDataObject* a = add("a", false);
    add("t2", true);
    THVKDataObject* b = add("b", false);
    EXPECT_EQ(YAxisDataObjectGet(0, chart), a);
    EXPECT_EQ(YAxisDataObjectGet(1, chart), b);
    // An index past the end, a negative one and a missing chart all give null, so a caller can
    // count upwards until null comes back.
    EXPECT_EQ(YAxisDataObjectGet(2, chart), nullptr);
    EXPECT_EQ(YAxisDataObjectGet(-1, chart), nullptr);
    EXPECT_EQ(YAxisDataObjectGet(0, nullptr), nullptr);
}

TEST(GrafyxCommon, SaveFileNameComesWithoutExtensionAndStaysOnCancelOrFailure) {
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_PICTURES) / "savename";
    std::filesystem::create_directories(dir);
    std::string title;
    {
        // The lambda stands in for the user in the file dialog: it checks the proposed name, types
        // another one with its extension and accepts.
        TModalResponderScope scope([&](TCustomForm& form) {
            auto& w = dynamic_cast<TFileDialogWindow&>(form);
            title = w.Caption();
            EXPECT_EQ(w.FileNameEdit->Text(), "run");
            w.FileNameEdit->SetText("capture.rvx");
            w.Accept();
        });
        // The answer is the full path without .rvx, although the extension was typed.
        EXPECT_EQ(SelectRVXSaveFileName(nullptr, dir.string(), "run"), (dir / "capture").string());
    }
    EXPECT_EQ(title, "Save data file");
    {
        TModalResponderScope scope([](TCustomForm& form) { form.SetModalResult(mrCancel); });
        // On cancel the proposed name comes back just as it was passed in, without the folder in
        // front.
        EXPECT_EQ(SelectRVXSaveFileName(nullptr, dir.string(), "run"), "run");
    }
    std::vector<std::string> boxes;
    {
        TModalResponderScope scope([&](TCustomForm& form) {
            // The responder is called twice here: first for the file dialog, where it throws as if
            // the folder had gone, and then for the message box that reports the failure.
            if (auto* box = dynamic_cast<THVKTransparentMessageBox*>(&form)) {
                // Title, message, button text and the first button's visibility are joined into
                // one string; the 0 at its end means that the first button is hidden.
                boxes.push_back(box->HVKDialogBackGroundPanel1->Caption() + "|" + box->MessageLine1->Caption() + "|" +
                                box->SecondButton->Caption() + "|" + std::to_string(box->FirstButton->Visible()));
                // The second button is the one the box shows, and pressing it lets the box close
                // so that the call can return the old name.
                box->SecondButton->Click();
                return;
            }
            throw EInOutError("the folder went away");
        });
        EXPECT_EQ(SelectRVXSaveFileName(nullptr, dir.string(), "run"), "run");
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Error|Cannot save project. Either the path is invalid or the project file is read-only!|"
                         "Continue|0"}));
}
