/*
 * Tests the slider panel on a worksheet host that holds the slider and two targets it can write
 * to. Value changes run both ways: an operator's move goes from the inner slider control through
 * the panel to each connected target, and a changed target moves the slider without an echo.
 * Counters and event logs are set up after connecting, so they record just the step under test.
 * Other cases stream the panel to text and back or drive its property page through OK, Apply and
 * Cancel. Tests that close or release a page process the pending messages at the end, because
 * pages are freed from there.
 */
#include "plugins/operator/glidectl/UQvCtrlSrcCliSlider.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/CtrlClientPropSelector.h"
#include "framework/XqHostConnection.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/graphics.h"
#include "platform/stream/filer.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/glidectl/UZmWizPropPageControlSlider.h"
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

// Common sheet for the tests below. The sheet starts unconnected and hidden, so a test calls
// Connect when it needs the targets and Show before it uses the mouse.
struct TSliderSheet : TOperatorHost {
    TEdTarget* Heater = Add<TEdTarget>("Heater1", "Heater", 8);
    TEdTarget* Lamp = Add<TEdTarget>("Lamp1", "Lamp", 96);
    TQvCtrlSrcCliSlider* Slider = Add<TQvCtrlSrcCliSlider>("Slider1", "Setpoint", 184);
    TSliderSheet() { Host.SetBounds(0, 0, 480, 300); }
    // Connects the slider to the heater's level and the lamp's pulse count.
    void Connect() {
        // The order fixes the indexes: the heater becomes connection 0 and the lamp connection 1.
        // LoadFinished follows once both are in the list.
        Slider->AddConnection(NewConnection("Heater1", "Level"));
        Slider->AddConnection(NewConnection("Lamp1", "Count"));
        Slider->LoadFinished();
    }
    // Shown and painted, so that the slider knows where its track is.
    void Show() {
        Host.Show();
        // Handles the messages that showing the host has queued, painting among them; the track
        // rectangle that PressAt reads depends on it.
        Application->ProcessMessages();
    }
    // A press on the track at the share (0 bottom, 1 top) of its length, then the release.
    void PressAt(double Share) {
        TXqSlider* s = Slider->Slider();
        const TRect track = s->SlideRect();
        const int x = (track.Left + track.Right) / 2;
        // Keeps the point inside the track at both ends: share 0 gives Bottom - 1 and share 1
        // gives Top + 1. With a track 202 high, 0.75 gives Round(0.75 * 200) = 150, so the press
        // lands at Bottom - 151.
        const int y = track.Bottom - 1 - Round(Share * (track.Height() - 2));
        SimulateMouseDown(s, mbLeft, {}, x, y);
        SimulateMouseUp(s, mbLeft, {}, x, y);
    }
};

}  // namespace

TEST(SliderPanel, ClassQueriesConstructionAndRegistry) {
    EXPECT_EQ(TQvCtrlSrcCliSlider::GetDescription(TQvCtrlSrcCliSlider::StaticClass()), "Control Slider");
    // The list starts with the panel's own package and continues with whatever the base class
    // needs, so a change in the base does not break this check.
    EXPECT_EQ(TQvCtrlSrcCliSlider::GetDependencies(TQvCtrlSrcCliSlider::StaticClass()),
              "Glidectl.bpl," + TQvMSSink::GetDependencies(TQvMSSink::StaticClass()));
    TBitmap* icon = nullptr;
    ASSERT_TRUE(TQvCtrlSrcCliSlider::GetClassIcon(TQvCtrlSrcCliSlider::StaticClass(), icon));
    EXPECT_EQ(icon->Width(), 32);
    // The icon is handed over to the caller, who has to delete it.
    delete icon;

    // The values a newly created panel starts with. Later tests build on them, above all on the
    // range -10 to 10, the value 0 and the gap 1.
    TSliderSheet w;
    TQvCtrlSrcCliSlider* p = w.Slider;
    EXPECT_EQ(p->Width(), 90);
    EXPECT_EQ(p->Height(), 270);
    EXPECT_EQ(p->WindowMinSize(), (TPoint{50, 50}));
    EXPECT_EQ(p->Version(), "2001.1");
    EXPECT_TRUE(p->ShowActualValue && !p->UseActiveValue && !p->UsePassiveValue);
    EXPECT_EQ(p->Slider()->Parent(), p);
    EXPECT_EQ(p->Slider()->Align(), alClient);
    EXPECT_EQ(p->ValueMin(), -10);
    EXPECT_EQ(p->ValueMax(), 10);
    EXPECT_EQ(p->Value(), 0);
    EXPECT_EQ(p->ValueGap(), 1);
    EXPECT_EQ(p->Kind(), sbVertical);
    EXPECT_EQ(p->TextStyle(), lbsSymmetric);
    EXPECT_EQ(p->LabelFont()->Name(), "Arial");

    const struct {
        const char* Name;
        const char* Description;
        uint16_t Type;
        std::vector<std::string> Items;
    } properties[] = {
        {"Kind", "Slider Orientation", xqvtEnumeration, {"Horizontal", "Vertical"}},
        {"TextStyle", "Label Style", xqvtEnumeration,
         {"None", "Lines", "Labels", "Labels and lines", "Symmetric labels and lines", "Asymmetric"}},
        {"Accuracy", "Accuracy", xqvtInteger, {}},
        {"TextOrietation", "Label Orientation", xqvtEnumeration, {"Labels left/before", "Labels right/above"}},
    };
    for (const auto& c : properties) {
        TXqPropertyItem* item = p->FindProperty(HandleOf(p, c.Name));
        ASSERT_NE(item, nullptr) << c.Name;
        EXPECT_EQ(item->Description, c.Description);
        EXPECT_EQ(item->VarType, c.Type);
        EXPECT_FALSE(item->HasRange);
        // Accuracy is a plain integer without a list of texts, so its items are not compared.
        if (!c.Items.empty()) {
            EXPECT_EQ(VarArrayTexts(item->Items), c.Items);
        }
    }
    EXPECT_EQ(UserEventDescription(p, "ValueChanged"), "Value changed");
}

// Both the type and the unit decide: type 3 is accepted with the unit Volt and refused with
// TColor. CanClientHandle and CanClientAdd have to agree, or a connection could be offered that
// cannot be added.
TEST(SliderPanel, ConnectsOnlyNumbersThatAreNoColour) {
    TSliderSheet w;
    const struct {
        uint32_t Type;
        const char* Units;
        bool Accepted;
    } cases[] = {{2, "", true},         {3, "Volt", true},   {4, "", true},     {5, "", true},
                 {3, "TColor", false},  {256, "", false},    {257, "", false},  {11, "", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(w.Slider->CanClientHandle(nullptr, c.Type, c.Units), c.Accepted) << c.Type << c.Units;
        EXPECT_EQ(w.Slider->CanClientAdd(nullptr, c.Type, c.Units), c.Accepted) << c.Type << c.Units;
    }
}

TEST(SliderPanel, AnOperatorMoveWritesEachConnectionOnceAndFiresOnce) {
    TSliderSheet w;
    w.Connect();
    w.Show();
    TUserEventLog events(w.Slider);
    // Created after Connect and Show, so whatever those two cause is not counted.
    TWriteCount heater(w.Heater, "Level");
    TWriteCount lamp(w.Lamp, "Count");

    w.PressAt(0.75);
    const double moved = w.Slider->Value();
    // Three quarters up a range of -10 to 10 is about 5. Asking just for more than 2 keeps the
    // check independent of the exact mapping from pixels to values.
    EXPECT_GT(moved, 2.0);
    EXPECT_EQ(heater.Count, 1);
    EXPECT_EQ(lamp.Count, 1);
    EXPECT_EQ(events.Events, (std::vector<std::string>{"0/"}));
    EXPECT_EQ(w.Heater->Level, Variant(moved));
    for (int i = 0; i < 2; ++i) {
        // Each connection keeps the sent value as a double, also the lamp's, whose property is a
        // pulse count.
        EXPECT_EQ(w.Slider->Connection(i)->FActiveValue.VarType(), varDouble);
        EXPECT_EQ(w.Slider->Connection(i)->FActiveValue, Variant(moved));
    }
    // A drag of the button: one write per value it passes, no more.
    TXqSlider* s = w.Slider->Slider();
    // Read only now, because the press above has moved the button. A rectangle taken earlier would
    // make the drag start beside it.
    const TRect button = s->ButtonRect();
    const int x = (button.Left + button.Right) / 2, y = (button.Top + button.Bottom) / 2;
    SimulateMouseDown(s, mbLeft, {}, x, y);
    SimulateMouseMove(s, {}, x, y + 40);
    // The second move to the same point passes no new value. The counts therefore go from 1 to 2
    // for the whole drag, and the release adds nothing either.
    SimulateMouseMove(s, {}, x, y + 40);
    SimulateMouseUp(s, mbLeft, {}, x, y + 40);
    EXPECT_LT(w.Slider->Value(), moved);
    EXPECT_EQ(heater.Count, 2);
    EXPECT_EQ(lamp.Count, 2);
    EXPECT_EQ(events.Events.size(), 2u);
    EXPECT_EQ(w.Heater->Level, Variant(w.Slider->Value()));
    // The same value again writes nothing and fires nothing.
    w.Slider->SetValue(w.Slider->Value());
    EXPECT_EQ(heater.Count, 2);
    EXPECT_EQ(events.Events.size(), 2u);
}

TEST(SliderPanel, AChangedTargetMovesTheSliderWithoutWritingBack) {
    TSliderSheet w;
    w.Connect();
    TUserEventLog events(w.Slider);
    TWriteCount heater(w.Heater, "Level");
    TWriteCount lamp(w.Lamp, "Count");

    EXPECT_TRUE(Write(w.Heater, "Level", 4.5));
    EXPECT_EQ(w.Slider->Value(), 4.5);
    EXPECT_EQ(w.Slider->LastValue(), 4.5);
    // The one write counted is the test's own; an echo from the slider would make it 2. The lamp
    // stays at 0, so a value coming from one target is not passed on to the other.
    EXPECT_EQ(heater.Count, 1);
    EXPECT_EQ(lamp.Count, 0);
    EXPECT_TRUE(events.Events.empty());
    // The operator moving it to that very value does not write it again.
    w.Slider->SetValue(4.5);
    EXPECT_EQ(heater.Count, 1);
    // Beyond the range the slider stops at its end.
    Write(w.Heater, "Level", 99.0);
    // 99 is held at the upper end of 10, while the heater keeps its 99. Stopping at the end is not
    // a move by the operator and must not overwrite the target.
    EXPECT_EQ(w.Slider->Value(), 10);
    EXPECT_EQ(w.Heater->Level, Variant(99.0));
    EXPECT_EQ(heater.Count, 2);
    EXPECT_EQ(lamp.Count, 0);
    // An update of all properties, and a value that is no number, leave the slider.
    w.Heater->Level = 2.0;
    // Level was assigned directly, so this event is the only notice the slider gets. It names no
    // property, and the slider stays at 10 instead of fetching the 2.
    w.Heater->EventFire(0, xqecControlSourceUpdated, "");
    EXPECT_EQ(w.Slider->Value(), 10);
    Write(w.Heater, "Level", "warm");
    EXPECT_EQ(w.Slider->Value(), 10);
    EXPECT_TRUE(events.Events.empty());
    EXPECT_EQ(lamp.Count, 0);
}

TEST(SliderPanel, AFailingOrMissingTargetDoesNotStopTheOthers) {
    TSliderSheet w;
    w.Slider->AddConnection(NewConnection("Gone1", "Level", 1.0));
    w.Slider->AddConnection(NewConnection("Heater1", "Level"));
    // With the flag set during LoadFinished, the connection to Gone1, a name no component on the
    // sheet has, stays in the list, as the count of 2 below confirms. The flag is global and is
    // put back at once so that other tests are not affected.
    DisableProperyDelete = true;
    w.Slider->LoadFinished();
    DisableProperyDelete = false;
    ASSERT_EQ(w.Slider->ConnectionCount(), 2);
    TUserEventLog events(w.Slider);
    w.Slider->SetValue(3);
    EXPECT_EQ(w.Heater->Level, Variant(3.0));
    // The missing target is connection 0, ahead of the heater. It still records the value meant
    // for it, the heater behind it is written, and the event fires once for the move, not once per
    // target.
    EXPECT_EQ(w.Slider->Connection(0)->FActiveValue, Variant(3.0));
    EXPECT_EQ(events.Events.size(), 1u);
}

TEST(SliderPanel, WithoutConnectionsEveryChangeIsTold) {
    TSliderSheet w;
    TUserEventLog events(w.Slider);
    w.Slider->SetValue(3);
    // Going back to the starting value 0 is a change as well, because it is compared with the 3
    // before it.
    w.Slider->SetValue(0);
    EXPECT_EQ(events.Events.size(), 2u);
}

TEST(SliderPanel, RangeSettersMoveTheValueAndSendIt) {
    TSliderSheet w;
    w.Connect();
    w.Slider->SetValue(8);
    // The value 8 no longer fits and is pulled down to 5, which goes out like a move. Raising the
    // lower end from -20 to -12 does the same with -15 further down.
    w.Slider->SetValueMax(5);
    EXPECT_EQ(w.Slider->Value(), 5);
    EXPECT_EQ(w.Heater->Level, Variant(5.0));
    w.Slider->SetValueMin(-20);
    w.Slider->SetValue(-15);
    w.Slider->SetValueMin(-12);
    EXPECT_EQ(w.Lamp->Count, Variant(-12.0));
    // The kept gap comes back on a resize.
    w.Slider->SetValueGap(2.5);
    // Sets the gap on the inner control behind the panel's back; the resize has to replace the 7
    // with the 2.5 the panel keeps.
    w.Slider->Slider()->SetLabelingGap(7);
    w.Slider->SetBounds(w.Slider->Left(), w.Slider->Top(), 100, 260);
    EXPECT_EQ(w.Slider->Slider()->LabelingGap(), 2.5);
}

TEST(SliderPanel, ControlPropertiesTakeTextsAndIndexesAlsoWhileDisabled) {
    TSliderSheet w;
    // A disabled panel refuses the operator, but writes to its properties must still arrive.
    Write(w.Slider, "PanelEnable", 0);
    const struct {
        const char* Property;
        Variant Value;
        int Read;
    } cases[] = {
        {"Kind", "Horizontal", sbHorizontal}, {"Kind", 1, sbVertical},        {"Kind", 7, sbVertical},
        {"TextStyle", "Lines", lbsLines},     {"TextStyle", 5, lbsAsymmetric}, {"TextStyle", -1, lbsAsymmetric},
        {"TextOrietation", "Labels right/above", lboRight}, {"TextOrietation", 3, lboBelow},
        {"TextOrietation", 4, lboBelow},
    };
    // The cases build on each other, because a refused index keeps what the case before it set:
    // Kind 7 stays vertical after index 1, and TextStyle -1 stays asymmetric after 5. For
    // TextOrietation, index 3 is taken although the property lists just two texts, and 4 is
    // refused.
    for (const auto& c : cases) {
        EXPECT_TRUE(Write(w.Slider, c.Property, c.Value));
        const Variant read = ValueOf(w.Slider, c.Property);
        // Reading gives the short integer index, whether the property was written as a text or as
        // a number.
        EXPECT_EQ(read.VarType(), varShortInt) << c.Property;
        EXPECT_EQ(read.AsInteger(), c.Read) << c.Property << " " << VarToStr(c.Value);
    }
    Write(w.Slider, "Accuracy", 3);
    EXPECT_EQ(w.Slider->ValueAccuracy(), 3);
    EXPECT_EQ(ValueOf(w.Slider, "Accuracy"), Variant(3));
    TDebugLines debug;
    // A text that is not in the list leaves the orientation alone and is reported as a debug line
    // instead of an exception.
    Write(w.Slider, "Kind", "Sideways");
    EXPECT_EQ(w.Slider->Kind(), sbVertical);
    ASSERT_FALSE(debug.Lines.empty());
    EXPECT_NE(debug.Lines.back().find("Could not convert"), std::string::npos) << debug.Lines.back();
}

namespace {
// The slider panel after reading a "SliderEx" list of these lines.
std::string SliderExText(const std::vector<std::string>& Lines) {
    std::string text = "object Slider1: TQvCtrlSrcCliSlider\r\n  SliderEx = (";
    // Each line becomes one quoted string of the list and is not escaped, so the lines passed in
    // must not contain a single quote.
    for (const std::string& l : Lines) text += "\r\n    '" + l + "'";
    return text + ")\r\nend\r\n";
}
}  // namespace

// The new panel starts at -10 to 10. For 50 to 60 the new lower end lies above the current upper
// end, and for -50 to -40 the new upper end lies below the current lower end, so neither setting
// the minimum first nor the maximum first suits both cases. The third case shows that another
// section's values are ignored.
TEST(SliderPanel, SliderExSetsTheRangeInAnOrderTheSliderAcceptsAndSendsNothing) {
    const struct {
        std::vector<std::string> Lines;
        double Min, Max, Gap, Step, Value;
    } cases[] = {
        {{"[Slider]", "ValueMin=50", "ValueMax=60", "ValueGap=2", "ValueStepWidth=0.5", "Value=55.5"}, 50, 60, 2, 0.5, 55.5},
        {{"[Slider]", "ValueMin=-50", "ValueMax=-40", "Value=-45"}, -50, -40, 1, 0, -45},
        {{"[Other]", "ValueMin=5"}, -10, 10, 1, 0, 0},
    };
    // Stored numbers have a decimal point whatever the locale says. Under a comma, 55.5 and 0.5
    // would not convert if the reader followed the current setting.
    for (char separator : {'.', ','}) {
        const TFormatSettingsGuard locale(separator);
        for (const auto& c : cases) {
            std::unique_ptr<TComponent> read(ReadComponentFromText(SliderExText(c.Lines), nullptr));
            auto* p = dynamic_cast<TQvCtrlSrcCliSlider*>(read.get());
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->ValueMin(), c.Min) << c.Lines[1];
            EXPECT_EQ(p->ValueMax(), c.Max);
            EXPECT_EQ(p->ValueGap(), c.Gap);
            EXPECT_EQ(p->ValueStepWidth(), c.Step);
            EXPECT_EQ(p->Value(), c.Value);
            // The loaded value counts as the last one already, so loading is not taken for a move
            // that has yet to be sent.
            EXPECT_EQ(p->LastValue(), c.Value);
            // Reading must leave the separator as the guard set it, for the rest of the program
            // uses the same global setting.
            EXPECT_EQ(FormatSettings.DecimalSeparator, separator);
        }
    }
}

TEST(SliderPanel, StreamsThroughTheWorksheetByteForByte) {
    TSliderSheet w;
    w.Connect();
    w.Slider->SetValueMin(-2.5);
    w.Slider->SetValueMax(7.25);
    w.Slider->SetValueGap(0.5);
    w.Slider->SetValueStepWidth(0.25);
    w.Slider->SetValue(1.75);
    w.Slider->SetKind(sbHorizontal);
    w.Slider->SetTextOrietation(lboBelow);
    w.Slider->SetButtonColor(clRed);
    w.Slider->SetLabelTextPosfix("V");
    w.Slider->SetLabelScientificUnitPosfix(sipMilli);
    std::string text;
    {
        // The comma applies to this first writing only. Reading and the second writing run outside
        // the guard, so equal texts at the end also show that the locale does not get into the
        // stream.
        const TFormatSettingsGuard locale(',');
        WriteComponentToText(w.Sheet, text);
    }
    EXPECT_NE(text.find("'ValueMin=-2.5'"), std::string::npos) << text;
    EXPECT_NE(text.find("'Value=1.75'"), std::string::npos);
    EXPECT_NE(text.find("ControlSourceClientEx"), std::string::npos);
    // The inner control is created by the panel itself. Streamed as a component of its own, it
    // would exist twice after loading.
    EXPECT_EQ(text.find("TXqSlider"), std::string::npos);
    // Properties are read in the order of the text, so the connections are in place before the
    // range and the value arrive.
    EXPECT_LT(text.find("ControlSourceClientEx"), text.find("SliderEx"));
    std::unique_ptr<TComponent> back(ReadComponentFromText(text, nullptr));
    auto* copy = dynamic_cast<TQvCtrlSrcCliSlider*>(back->FindComponent("Slider1"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Value(), 1.75);
    EXPECT_EQ(copy->ValueMin(), -2.5);
    EXPECT_EQ(copy->Kind(), sbHorizontal);
    EXPECT_EQ(copy->LabelScientificUnitPosfix(), sipMilli);
    EXPECT_EQ(copy->ConnectionCount(), 2);
    std::string again;
    WriteComponentToText(back.get(), again);
    EXPECT_EQ(again, text);
}

TEST(SliderPanel, AfterLoadingTheFirstMoveGoesOutEvenToZero) {
    // Neither stored value is 0, since 0 is what a new slider starts with. A last value left at
    // that start would make the move to 0 look like no change and keep it from going out.
    for (const double stored : {5.0, -3.5}) {
        SCOPED_TRACE(stored);
        std::string text;
        {
            TSliderSheet w;
            w.Connect();
            w.Slider->SetValue(stored);
            WriteComponentToText(w.Sheet, text);
        }
        std::unique_ptr<TComponent> back(ReadComponentFromText(text, nullptr));
        auto* slider = dynamic_cast<TQvCtrlSrcCliSlider*>(back->FindComponent("Slider1"));
        auto* heater = dynamic_cast<TEdTarget*>(back->FindComponent("Heater1"));
        ASSERT_TRUE(slider && heater);
        slider->LoadFinished();
        // Moves the target away from the slider without telling it, so the 0 checked below can
        // only come from the slider's own write.
        heater->Level = 7.0;
        TUserEventLog events(slider);
        // Goes through the inner control, as an operator's move does, and not through the panel's
        // setter.
        slider->Slider()->SetValue(stored);
        EXPECT_TRUE(events.Events.empty());  // where it was loaded: nothing to send
        slider->Slider()->SetValue(0);
        EXPECT_EQ(heater->Level, Variant(0.0));
        EXPECT_EQ(events.Events, (std::vector<std::string>{"0/"}));
    }
}

namespace {
// Opens the page the way a double step in the designer would: design mode first, then setup. The
// result is null when no page of this class is showing, so callers check it before use.
TZmWizPropPageControlSlider* OpenPage(TSliderSheet& w) {
    w.Slider->SetDesignMode(true);
    w.Slider->CallSetup();
    return dynamic_cast<TZmWizPropPageControlSlider*>(w.Host.CurrentPage());
}
}  // namespace

TEST(SliderPanel, PageShowsTheSettingsAndOkWritesThemBack) {
    TSliderSheet w;
    w.Slider->SetButtonTransparent(true);
    w.Slider->SetTextOrietation(lboRight);
    w.Slider->SetValueAccuracy(2);
    TZmWizPropPageControlSlider* page = OpenPage(w);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PGCMain->ActivePage(), page->TSGeneral);
    EXPECT_EQ(page->CtrlClientPropSelector1->GetTheComponent(), w.Slider);
    EXPECT_EQ(page->EDTPanelName->Text(), "Setpoint");
    EXPECT_EQ(page->EDTLowestValue->Text(), "-10");
    EXPECT_EQ(page->EDTHighestValue->Text(), "10");
    EXPECT_EQ(page->EDTAccuracy->Text(), "2");
    EXPECT_TRUE(page->RBSliderTransparent->Checked());
    EXPECT_TRUE(page->RBSliderVertical->Checked());
    // The buttons are indexed by the label style's own value, so their order in the vector has to
    // follow the enumeration.
    EXPECT_TRUE(page->RBLabelStyles[lbsSymmetric]->Checked());
    EXPECT_TRUE(page->RBLabelsRightAbove->Checked());
    EXPECT_EQ(page->CBSiUnit->ItemIndex(), 0);
    EXPECT_EQ(page->PNLFont->Caption(), "Arial");

    page->EDTPanelName->SetText("Pressure");
    page->EDTLowestValue->SetText("0");
    page->EDTHighestValue->SetText("50");
    page->EDTGabValue->SetText("5");
    page->EDTStepWidth->SetText("0.5");
    // One step up from the accuracy of 2 set above; the up-down control has to carry the new
    // number into the edit.
    page->SPBTNAccuracy->Press(btNext);
    EXPECT_EQ(page->EDTAccuracy->Text(), "3");
    page->EDTButtonWidth->SetText("30");
    page->EDTButtonHeight->SetText("12");
    page->RBSliderOpaque->SetChecked(true);
    // The unit's enumeration value serves as the list index, so the entries must stay in the order
    // of the enumeration.
    page->CBSiUnit->SetItemIndex(sipKilo);
    page->EDTUnitPostfix->SetText("Pa");
    page->RBSliderHorizontal->SetChecked(true);
    page->RBLabelStyles[lbsLabels]->SetChecked(true);
    page->RBLabelsLeftBelow->SetChecked(true);
    {
        // The click below opens a modal dialog and does not return until it closes, so the
        // responder must be in place beforehand. Its scope ends before the font dialog, which
        // needs a different one.
        TModalResponderScope colour([](TCustomForm& form) {
            auto& c = dynamic_cast<TColorDialogForm&>(form);
            c.ColorButton(0)->Click();
            c.OkButton->Click();
        });
        page->PNLButtonColor->Click();
    }
    // Taken from the page instead of being written out, so the test does not depend on which
    // colour the dialog's first button has.
    const TColor chosen = page->PNLButtonColor->Color();
    {
        TModalResponderScope font([](TCustomForm& form) {
            auto& f = dynamic_cast<TFontDialogWindow&>(form);
            f.NameCombo->SetText("Times New Roman");
            f.SizeEdit->SetText("10");
            f.OkButton->Click();
        });
        page->PNLFont->Click();
    }
    EXPECT_EQ(page->PNLFont->Caption(), "Times New Roman");
    AspectFactoryConnection->OK();
    EXPECT_EQ(w.Host.CurrentPage(), nullptr);
    TQvCtrlSrcCliSlider* s = w.Slider;
    EXPECT_EQ(s->ObjectDescription(), "Pressure");
    EXPECT_EQ(s->ValueMin(), 0);
    EXPECT_EQ(s->ValueMax(), 50);
    EXPECT_EQ(s->ValueGap(), 5);
    EXPECT_EQ(s->ValueStepWidth(), 0.5);
    EXPECT_EQ(s->ValueAccuracy(), 3);
    EXPECT_EQ(s->ButtonHeight(), 12);
    EXPECT_FALSE(s->ButtonTransparent());
    EXPECT_EQ(s->LabelScientificUnitPosfix(), sipKilo);
    EXPECT_EQ(s->LabelTextPosfix(), "Pa");
    EXPECT_EQ(s->Kind(), sbHorizontal);
    EXPECT_EQ(s->TextStyle(), lbsLabels);
    EXPECT_EQ(s->TextOrietation(), lboBelow);
    EXPECT_EQ(s->ButtonColor(), chosen);
    EXPECT_EQ(s->LabelFont()->Name(), "Times New Roman");
    // The size is checked on the inner control, which shows that the font chosen on the page
    // reaches the part that draws the labels.
    EXPECT_EQ(s->Slider()->Font()->Size(), 10);
    Application->ProcessMessages();
}

TEST(SliderPanel, PageApplyKeepsItOpenAndCancelWritesNothing) {
    TSliderSheet w;
    TZmWizPropPageControlSlider* page = OpenPage(w);
    ASSERT_NE(page, nullptr);
    page->EDTHighestValue->SetText("20");
    AspectFactoryConnection->Apply();
    EXPECT_EQ(w.Slider->ValueMax(), 20);
    EXPECT_EQ(w.Host.CurrentPage(), page);
    page->EDTHighestValue->SetText("30");
    page->EDTPanelName->SetText("Other");
    // Cancel drops only what was typed since Apply: the 30 and the new name are lost, while the 20
    // already applied stays.
    AspectFactoryConnection->Cancel();
    EXPECT_EQ(w.Slider->ValueMax(), 20);
    EXPECT_EQ(w.Slider->ObjectDescription(), "Setpoint");
    EXPECT_EQ(w.Host.CurrentPage(), nullptr);
    Application->ProcessMessages();
}

TEST(SliderPanel, PageLimits) {
    // Equal limits keep the page open with the message and keep the range, but apply the rest; a new
    // lower end equal to the current upper end still gives the whole new range.
    const struct {
        const char* Low;
        const char* High;
        double Min, Max;
        bool Closes;
    } cases[] = {{"5", "5", -10, 10, false}, {"10", "20", 10, 20, true}, {"x", "4", -10, 4, true},
                 {"-30", "-20", -30, -20, true}};
    // A lower limit that is no number, the x, keeps the current -10 and still lets the new upper
    // limit of 4 through. For -30 to -20 the whole range lies below the current one, so the order
    // of setting matters here too. The gap of 2 has to arrive in each case, also in the refused
    // one.
    for (const auto& c : cases) {
        TSliderSheet w;
        TZmWizPropPageControlSlider* page = OpenPage(w);
        ASSERT_NE(page, nullptr);
        page->EDTLowestValue->SetText(c.Low);
        page->EDTHighestValue->SetText(c.High);
        page->EDTGabValue->SetText("2");
        AspectFactoryConnection->OK();
        EXPECT_EQ(w.Slider->ValueMin(), c.Min) << c.Low;
        EXPECT_EQ(w.Slider->ValueMax(), c.Max) << c.Low;
        EXPECT_EQ(w.Slider->ValueGap(), 2);
        EXPECT_EQ(w.Host.CurrentPage() == nullptr, c.Closes) << c.Low;
        if (!c.Closes) {
            EXPECT_EQ(page->Switcher->DescriptionPanelText(), "Error: Upper limit must be greater then lower limit.");
            // The refused page is still open and has to be closed before the sheet goes away.
            AspectFactoryConnection->Cancel();
        }
        Application->ProcessMessages();
    }
}

TEST(SliderPanel, PageRefusesGapsThatAreNoNumberOrNegative) {
    TSliderSheet w;
    w.Slider->SetValueGap(1.5);
    TZmWizPropPageControlSlider* page = OpenPage(w);
    ASSERT_NE(page, nullptr);
    const struct {
        const char* Text;
        const char* Shown;
        const char* Message;
    } cases[] = {{"abc", "1.5", "Error: Invalid argument."},
                 {"-2", "1.5", "Error: Value must be greater or eqeual 0."},
                 {"3", "3", "The Control Slider panel allows you"}};
    for (const auto& c : cases) {
        page->EDTGabValue->SetText(c.Text);
        // The handler is called directly, since the test does not move the focus. A refused text
        // is replaced by the panel's current gap of 1.5.
        page->EDTGabValue->OnExit(page->EDTGabValue);
        EXPECT_EQ(page->EDTGabValue->Text(), c.Shown);
        // Compares the beginning of the text only. After the valid 3, the panel's usual
        // description is back in place of the error.
        EXPECT_EQ(page->Switcher->DescriptionPanelText().rfind(c.Message, 0), 0u) << page->Switcher->DescriptionPanelText();
    }
    // A gap that does not convert at OK raises to the caller; what came before it is applied.
    page->EDTPanelName->SetText("Renamed");
    page->EDTGabValue->SetText("wide");
    // The name is written before the gap, so Renamed is already in the panel when the conversion
    // raises, and the gap keeps its 1.5.
    EXPECT_THROW(AspectFactoryConnection->OK(), EConvertError);
    EXPECT_EQ(w.Slider->ObjectDescription(), "Renamed");
    EXPECT_EQ(w.Slider->ValueGap(), 1.5);
    AspectFactoryConnection->Cancel();
    Application->ProcessMessages();
}

TEST(SliderPanel, APageTheHostFailsToTakeIsReleasedAfterPendingMessages) {
    TSliderSheet w;
    // Stands in for a host that fails while taking the page. The exception does not leave
    // CallSetup, but the new page is already owned by the slider by then.
    AspectFactoryConnection->OnConnectPropertyPage = [](TQvMSSink*, TObject*, bool&, TNotifyEvent, TNotifyEvent,
                                                        TNotifyEvent, TVentrelloGetGroup, TVentrelloGetGroups,
                                                        TXqProjectChanged) { throw Exception("host busy"); };
    const int owned = w.Slider->ComponentCount();
    w.Slider->CallSetup();
    // The page is still there right after the failure and goes only when the messages are handled,
    // so the count falls back to its old value in two steps.
    EXPECT_EQ(w.Slider->ComponentCount(), owned + 1);
    Application->ProcessMessages();
    EXPECT_EQ(w.Slider->ComponentCount(), owned);
    // Released, then freed with its panel before the release is handled: freed once.
    w.Slider->CallSetup();
    // Deleting the slider frees the page it owns while the page's release is still queued.
    // Handling the messages afterwards must not touch the page again.
    delete w.Slider;
    Application->ProcessMessages();
    // The hook sits on a global object and would otherwise stay in force for later tests.
    AspectFactoryConnection->OnConnectPropertyPage = nullptr;
}
