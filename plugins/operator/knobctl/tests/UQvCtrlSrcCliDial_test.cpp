/*
 * Exercises the dial panel on a test host, next to target objects whose property writes are
 * counted. Tests of the connections add them first, call LoadFinished, and only then start the
 * event log and the write counters, so that the setup itself is not counted. The value is then
 * changed by the mouse, by a target, from a stream or from code, and the knob, the target and the
 * fired events are checked together. The page tests open or build the setup page, fill its
 * controls and close it with OK or Cancel.
 */
#include "plugins/operator/knobctl/UQvCtrlSrcCliDial.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/CtrlClientPropSelector.h"
#include "framework/XqHostConnection.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/graphics.h"
#include "platform/stream/filer.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/glidectl/UQvCtrlSrcCliSlider.h"
#include "plugins/operator/knobctl/UFormWizardPropertyPageDial.h"
#include "plugins/operator/tests/OperatorTestHost.h"
#include "signal/xqSlider.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"
#include "toolkit/UTDColorDialog.h"

using namespace optest;
using conntest::NewConnection;
using conntest::TEdTarget;

namespace {

// The members are built in the order of their declaration, after the host base class, so Add can
// already use the host and the heater exists before the dial.
struct TDialSheet : TOperatorHost {
    TEdTarget* Heater = Add<TEdTarget>("Heater1", "Heater", 8);
    TQvCtrlSrcCliDial* Dial = Add<TQvCtrlSrcCliDial>("Dial1", "Speed", 96);
    TDialSheet() { Host.SetBounds(0, 0, 480, 300); }
    void Show() {
        Host.Show();
        // Handles the queued messages at once, so a test goes on with a window whose pending work
        // is done.
        Application->ProcessMessages();
    }
};

}  // namespace

TEST(DialPanel, ClassQueriesConstructionAndRegistry) {
    EXPECT_EQ(TQvCtrlSrcCliDial::GetDescription(TQvCtrlSrcCliDial::StaticClass()), "Control Dial");
    // Comparing with TQvMSSink's list shows that the classes between it and the dial add no
    // library of their own.
    EXPECT_EQ(TQvCtrlSrcCliDial::GetDependencies(TQvCtrlSrcCliDial::StaticClass()),
              "Knobctl.bpl," + TQvMSSink::GetDependencies(TQvMSSink::StaticClass()));
    TBitmap* icon = nullptr;
    ASSERT_TRUE(TQvCtrlSrcCliDial::GetClassIcon(TQvCtrlSrcCliDial::StaticClass(), icon));
    EXPECT_EQ(icon->Height(), 32);
    // GetClassIcon hands the bitmap over, and the caller has to delete it.
    delete icon;

    TDialSheet w;
    TQvCtrlSrcCliDial* p = w.Dial;
    EXPECT_EQ(p->Width(), 180);
    EXPECT_EQ(p->Height(), 180);
    EXPECT_EQ(p->WindowMinSize(), (TPoint{50, 40}));
    EXPECT_EQ(p->Version(), "2003.1");
    EXPECT_EQ(p->Color(), clBtnFace);
    EXPECT_TRUE(p->ShowActualValue && !p->UseActiveValue && !p->UsePassiveValue);
    EXPECT_EQ(p->Dial()->Parent(), p);
    EXPECT_EQ(p->Dial()->Align(), alClient);
    EXPECT_EQ(p->LabelFont()->Name(), "Arial");
    EXPECT_EQ(p->ValueMin(), -10);
    EXPECT_EQ(p->ValueMax(), 10);
    EXPECT_EQ(p->Value(), 0);
    EXPECT_EQ(p->ValueGap(), 1);
    EXPECT_EQ(p->ValueStepWidth(), 0);
    EXPECT_EQ(p->Dial()->ValueDecimals(), 1);
    EXPECT_TRUE(p->Ticks() && p->Labels());
    EXPECT_EQ(HandleOf(p, "Kind"), 0u);
    EXPECT_EQ(UserEventDescription(p, "ValueChanged"), "Value changed");
    // No list item is needed for the answer, hence the null. Type 3 passes here and fails below
    // with "TColor", so it is the units that tell a colour from a number.
    for (uint32_t type : {2u, 3u, 4u, 5u}) EXPECT_TRUE(p->CanClientAdd(nullptr, type, "")) << type;
    EXPECT_FALSE(p->CanClientHandle(nullptr, 3, "TColor"));
    EXPECT_FALSE(p->CanClientHandle(nullptr, xqvtString, ""));
}

TEST(DialPanel, TurningWritesEveryConnectionOnceAndResolvesLateTargets) {
    TDialSheet w;
    w.Dial->AddConnection(NewConnection("Heater1", "Level"));
    w.Dial->AddConnection(NewConnection("Later1", "Count"));
    // Later1 does not exist yet, and its connection has to outlast LoadFinished until the target
    // is added. The flag is not part of this test's sheet, so it is put back straight afterwards.
    DisableProperyDelete = true;
    w.Dial->LoadFinished();
    DisableProperyDelete = false;
    auto* later = w.Add<TEdTarget>("Later1", "Later", 280);
    w.Show();
    // The log and the counters start after the sheet is shown, so they see the press alone.
    TUserEventLog events(w.Dial);
    TWriteCount heater(w.Heater, "Level");
    TWriteCount counted(later, "Count");
    // A press at the knob's right-hand side turns it there.
    TXqDial* d = w.Dial->Dial();
    // The point lies halfway between the centre and the rim, level with the centre. The value
    // there depends on the knob's geometry, so the checks ask only for more than 0 and compare the
    // targets with the value read back.
    const int x = d->Width() / 2 + d->KnobRadius() / 2, y = d->Height() / 2;
    // With a radius of 0 the press would fall on the centre and point nowhere, so the test stops
    // here if the knob has no size.
    ASSERT_GT(d->KnobRadius(), 10);
    SimulateMouseDown(d, mbLeft, {}, x, y);
    SimulateMouseUp(d, mbLeft, {}, x, y);
    const double turned = w.Dial->Value();
    EXPECT_GT(turned, 0);
    EXPECT_EQ(heater.Count, 1);
    EXPECT_EQ(counted.Count, 1);
    EXPECT_EQ(w.Heater->Level, Variant(turned));
    EXPECT_EQ(later->Count, Variant(turned));
    // The connection holds the value as a double, also for the property Count.
    EXPECT_EQ(w.Dial->Connection(1)->FActiveValue.VarType(), varDouble);
    // One event stands for the whole turn, not one for each of the two connections.
    EXPECT_EQ(events.Events, (std::vector<std::string>{"0/"}));
}

TEST(DialPanel, AChangedTargetTurnsTheKnobAndATargetWritingBackIsNotEchoed) {
    TDialSheet w;
    w.Dial->AddConnection(NewConnection("Heater1", "Level"));
    w.Dial->LoadFinished();
    TUserEventLog events(w.Dial);
    TWriteCount heater(w.Heater, "Level");
    Write(w.Heater, "Level", -4.0);
    EXPECT_EQ(w.Dial->Value(), -4);
    // The one write counted is the test's own. An echo from the dial would make it 2.
    EXPECT_EQ(heater.Count, 1);
    EXPECT_TRUE(events.Events.empty());
    // An update that brings no new value leaves the knob where it is.
    w.Heater->EventFire(0, xqecControlSourceUpdated, "");
    EXPECT_EQ(w.Dial->Value(), -4);
    // A target that turns the dial while it hears the dial's value: that turn goes nowhere.
    heater.Then = [&w] { w.Dial->SetValue(9); };
    // The 2 goes out and is the second counted write. During that write the hook turns the dial to
    // 9, but FReentry is already 1, so the nested change is neither written nor fired. The target
    // stays at 2, with one event in the log.
    w.Dial->SetValue(2);
    heater.Then = nullptr;
    EXPECT_EQ(heater.Count, 2);
    EXPECT_EQ(w.Heater->Level, Variant(2.0));
    EXPECT_EQ(w.Dial->Value(), 9);
    EXPECT_EQ(events.Events.size(), 1u);
}

TEST(DialPanel, RangeAndGapSettersKeepTheGap) {
    TDialSheet w;
    w.Dial->SetValueGap(4);
    // Goes past the panel straight to the inner dial, so that the two gaps differ and the next
    // panel setter has something to put right.
    w.Dial->Dial()->SetValueGap(9);
    w.Dial->SetValueMax(40);
    EXPECT_EQ(w.Dial->Dial()->ValueGap(), 4);
    w.Dial->Dial()->SetValueGap(9);
    // The constructor made the panel 180 by 180, so 150 by 150 is a real change of size and brings
    // the kept gap back through Resize.
    w.Dial->SetBounds(w.Dial->Left(), w.Dial->Top(), 150, 150);
    EXPECT_EQ(w.Dial->Dial()->ValueGap(), 4);
    w.Dial->Dial()->SetValueGap(9);
    w.Dial->SetVisible(false);
    w.Dial->SetVisible(true);
    w.Show();
    EXPECT_EQ(w.Dial->ValueGap(), 4);
}

namespace {
// Builds the text of a dial that has only the float list, so reading it into an existing panel
// changes nothing but those values. The caller supplies the line breaks between the numbers.
std::string DialText(const std::string& Values) {
    return "object Dial1: TQvCtrlSrcCliDial\r\n  FakeCtrlSrcCliDialProperties = (" + Values + ")\r\nend\r\n";
}
}  // namespace

TEST(DialPanel, ReadingItsFloatsSendsANewValueAndKeepsTheAngles) {
    TDialSheet w;
    w.Dial->AddConnection(NewConnection("Heater1", "Level"));
    w.Dial->LoadFinished();
    TUserEventLog events(w.Dial);
    // The list holds start angle, end angle, lower limit, upper limit, value, gap and step width.
    // The dial stands at 0, which stays inside the range while the limits become 0 and 50, so only
    // the step to 25 changes the value and one event is fired.
    ReadComponentTextInto(DialText("\r\n    200.000000000000000000\r\n    300.000000000000000000\r\n    0\r\n    50\r\n    "
                                   "25\r\n    5\r\n    0.5"),
                          w.Dial);
    EXPECT_EQ(w.Dial->ScaleAngle1(), 200);
    EXPECT_EQ(w.Dial->ScaleAngle2(), 300);
    EXPECT_EQ(w.Dial->ValueMin(), 0);
    EXPECT_EQ(w.Dial->ValueMax(), 50);
    EXPECT_EQ(w.Dial->Value(), 25);
    EXPECT_EQ(w.Dial->ValueGap(), 5);
    EXPECT_EQ(w.Dial->ValueStepWidth(), 0.5);
    EXPECT_EQ(events.Events.size(), 1u);
    EXPECT_EQ(w.Heater->Level, Variant(25.0));
    // Too few values: the reader's error, nothing read past the list.
    EXPECT_THROW(ReadComponentTextInto(DialText("\r\n    1\r\n    2"), w.Dial), Exception);
}

TEST(DialPanel, StreamsThroughTheWorksheetByteForByte) {
    TDialSheet w;
    w.Dial->AddConnection(NewConnection("Heater1", "Level"));
    w.Dial->LoadFinished();
    w.Dial->SetScaleAngle1(-120);
    w.Dial->SetValueMax(20.5);
    w.Dial->SetValue(3.25);
    w.Dial->SetValueGap(2.5);
    w.Dial->SetIndicatorStyle(diaTriangle);
    w.Dial->SetBackGroundColor(clYellow);
    w.Dial->SetRingWidth(30);
    std::string text;
    {
        // A comma as the decimal separator must not reach the text: 3.25 is still written with a
        // point. The guard ends with this block, before the text is read back.
        const TFormatSettingsGuard locale(',');
        WriteComponentToText(w.Sheet, text);
    }
    // The values stand in the order of the list. Those the test did not set show their starting
    // values, such as the end angle 150 and the step width 0.
    EXPECT_NE(text.find("FakeCtrlSrcCliDialProperties = (\r\n      -120.0\r\n      150.0\r\n      -10.0\r\n      20.5\r\n      "
                        "3.25\r\n      2.5\r\n      0.0)"),
              std::string::npos)
        << text;
    // Each panel makes its inner dial in its constructor, so the dial must not appear in the text
    // as a component of its own.
    EXPECT_EQ(text.find("TXqDial"), std::string::npos);
    std::unique_ptr<TComponent> back(ReadComponentFromText(text, nullptr));
    auto* copy = dynamic_cast<TQvCtrlSrcCliDial*>(back->FindComponent("Dial1"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Value(), 3.25);
    EXPECT_EQ(copy->IndicatorStyle(), diaTriangle);
    EXPECT_EQ(copy->BackGroundColor(), clYellow);
    EXPECT_EQ(copy->RingWidth(), 30);
    std::string again;
    WriteComponentToText(back.get(), again);
    // Writing the copy again has to give the same text, which also covers the streamed properties
    // that are not checked one by one above.
    EXPECT_EQ(again, text);
}

namespace {
// Opens the page as setup does in design mode. The cast gives null if no page or one of another
// class is current, so callers assert the result before using it.
TFormWizardPropertyPageDial* OpenPage(TDialSheet& w) {
    w.Dial->SetDesignMode(true);
    w.Dial->CallSetup();
    return dynamic_cast<TFormWizardPropertyPageDial*>(w.Host.CurrentPage());
}
}  // namespace

TEST(DialPanel, PageShowsTheSettingsAndOkWritesThemBack) {
    TDialSheet w;
    TFormWizardPropertyPageDial* page = OpenPage(w);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PGCMain->ActivePage(), page->TSGeneral);
    EXPECT_EQ(page->Switcher->DescriptionPanelText(), page->TSGeneral->Hint());
    EXPECT_EQ(page->CtrlClientPropSelector1->GetTheComponent(), w.Dial);
    EXPECT_EQ(page->EName->Text(), "Speed");
    EXPECT_EQ(page->LimitGapEdit->Text(), "1");
    EXPECT_EQ(page->IndicatorStyleCombo->Items()->Count(), 3);
    EXPECT_EQ(page->IndicatorStyleCombo->Text(), "Circle");
    EXPECT_TRUE(page->TicksEnableCheckBox->Checked());
    page->EName->SetText("Fan");
    page->LowerLimitEdit->SetText("0");
    page->UpperLimitEdit->SetText("100");
    page->LimitGapEdit->SetText("10");
    page->LimitStepWidthEdit->SetText("5");
    // Indexes start at 0, so 2 picks the last of the three styles, which is diaLine.
    page->IndicatorStyleCombo->SetItemIndex(2);
    page->AccuracyEdit->SetText("0");
    // The dial's end angle is still 150, and it refuses a start that is not below the end. The new
    // pair 160 and 200 therefore only arrives if the end is written first.
    page->StartAngleEdit->SetText("160");
    page->EndAngleEdit->SetText("200");
    page->LabelsEnableCheckBox->SetChecked(false);
    page->RingWidthEdit->SetText("20");
    page->IndicatorOuterEdit->SetText("90");
    {
        // The click below does not return until the colour dialog closes, so its answer has to be
        // in place beforehand. It picks the first colour and presses OK from inside the dialog.
        TModalResponderScope colour([](TCustomForm& form) {
            auto& c = dynamic_cast<TColorDialogForm&>(form);
            c.ColorButton(0)->Click();
            c.OkButton->Click();
        });
        page->RingColorPanel->Click();
    }
    // Read before OK, since the page is no longer current afterwards. The test need not know which
    // colour the button gives.
    const TColor ring = page->RingColorPanel->Color();
    AspectFactoryConnection->OK();
    EXPECT_EQ(w.Host.CurrentPage(), nullptr);
    TQvCtrlSrcCliDial* d = w.Dial;
    EXPECT_EQ(d->ObjectDescription(), "Fan");
    EXPECT_EQ(d->ValueMin(), 0);
    EXPECT_EQ(d->ValueMax(), 100);
    EXPECT_EQ(d->ValueGap(), 10);
    EXPECT_EQ(d->ValueStepWidth(), 5);
    EXPECT_EQ(d->IndicatorStyle(), diaLine);
    EXPECT_EQ(d->ValueDecimals(), 0);
    EXPECT_EQ(d->ScaleAngle1(), 160);
    EXPECT_EQ(d->ScaleAngle2(), 200);
    EXPECT_FALSE(d->Labels());
    EXPECT_EQ(d->RingWidth(), 20);
    EXPECT_EQ(d->IndicatorOuter(), 90);
    EXPECT_EQ(d->RingColor(), ring);
    Application->ProcessMessages();
}

TEST(DialPanel, PageRefusesEqualLimitsAndCancelWritesNothing) {
    TDialSheet w;
    TFormWizardPropertyPageDial* page = OpenPage(w);
    ASSERT_NE(page, nullptr);
    page->LowerLimitEdit->SetText("3");
    page->UpperLimitEdit->SetText("3");
    page->LimitGapEdit->SetText("2");
    AspectFactoryConnection->OK();
    EXPECT_EQ(w.Host.CurrentPage(), page);
    EXPECT_EQ(page->Switcher->DescriptionPanelText(), "Error: Upper limit must be greater then lower limit.");
    EXPECT_EQ(w.Dial->ValueMin(), -10);
    // The limits are refused but the gap from the same page has been taken, so a refused OK still
    // writes some of the settings.
    EXPECT_EQ(w.Dial->ValueGap(), 2);
    page->EName->SetText("Other");
    // The name was typed after the refused OK, and Cancel drops it.
    AspectFactoryConnection->Cancel();
    EXPECT_EQ(w.Dial->ObjectDescription(), "Speed");
    EXPECT_EQ(w.Host.CurrentPage(), nullptr);
    Application->ProcessMessages();
}

TEST(DialPanel, AModallyShownPageEndsWithTheResultOfItsButton) {
    TDialSheet w;
    const struct {
        // A pointer to the button handler lets one loop run both ways of closing, with 1 expected
        // for OK and 2 for Cancel.
        void (TQvOperatorPropertyPage::*Press)(TObject*);
        TModalResult Result;
    } cases[] = {{&TQvOperatorPropertyPage::OkClick, 1}, {&TQvOperatorPropertyPage::CancelClick, 2}};
    for (const auto& c : cases) {
        auto* page = New<TFormWizardPropertyPageDial>(w.Dial);
        // This page is not opened through CallSetup, so the test gives it its panel before showing
        // it.
        page->SetPanel(w.Dial);
        // ShowModal blocks, so the button is pressed by a responder that runs once the form is up.
        TModalResponderScope press([&c, page](TCustomForm&) { (page->*c.Press)(nullptr); });
        EXPECT_EQ(page->ShowModal(), c.Result);
        // The panel owns the page and would otherwise keep it until the panel itself is destroyed.
        delete page;
    }
}

TEST(DialPanel, ASliderAndADialOnOneTargetFollowEachOther) {
    TOperatorHost w;
    w.Host.SetBounds(0, 0, 400, 320);
    auto* heater = w.Add<TEdTarget>("Heater1", "Heater", 8);
    auto* slider = w.Add<TQvCtrlSrcCliSlider>("Slider1", "Setpoint", 96);
    auto* dial = w.Add<TQvCtrlSrcCliDial>("Dial1", "Speed", 196);
    slider->AddConnection(NewConnection("Heater1", "Level"));
    dial->AddConnection(NewConnection("Heater1", "Level"));
    slider->LoadFinished();
    dial->LoadFinished();
    TWriteCount writes(heater, "Level");
    TUserEventLog sliderEvents(slider);
    TUserEventLog dialEvents(dial);
    w.Host.Show();
    Application->ProcessMessages();
    TXqSlider* s = slider->Slider();
    const TRect track = s->SlideRect();
    // The press is a quarter of the track's height below its top, which sets the slider above 2.
    SimulateMouseDown(s, mbLeft, {}, (track.Left + track.Right) / 2, track.Top + track.Height() / 4);
    SimulateMouseUp(s, mbLeft, {}, (track.Left + track.Right) / 2, track.Top + track.Height() / 4);
    EXPECT_GT(slider->Value(), 2);
    EXPECT_EQ(dial->Value(), slider->Value());
    // The slider's write is the only one. The dial follows the target with its guard set, so it
    // neither writes the value again nor fires its event.
    EXPECT_EQ(writes.Count, 1);
    EXPECT_EQ(sliderEvents.Events.size(), 1u);
    EXPECT_TRUE(dialEvents.Events.empty());
    // Now the other way round: the dial's -6 is the second write and its first event, and the
    // slider follows in silence, with its own count still at 1.
    dial->SetValue(-6);
    EXPECT_EQ(slider->Value(), -6);
    EXPECT_EQ(writes.Count, 2);
    EXPECT_EQ(sliderEvents.Events.size(), 1u);
    EXPECT_EQ(dialEvents.Events.size(), 1u);
    slider->SetDesignMode(true);
    EXPECT_TRUE(w.Picture("SliderAndDialPanels"));
}
