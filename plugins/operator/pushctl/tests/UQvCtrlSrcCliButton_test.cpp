/*
 * Exercises the button panel and its setup page inside a shown host, with simulated clicks,
 * property writes and page buttons. Most tests start from TButtonSheet, add connections, call
 * Connect so that these find their targets, then click or write and compare the targets, the
 * switch state and the event log. The log holds one text per event, the handle and a slash: "0/"
 * for Clicked, "1/" for SwitchDown, "2/" for SwitchUp. The project test loads and saves text
 * instead, and the page tests open the page with CallSetup and have to close it again before the
 * sheet goes.
 */
#include "plugins/operator/pushctl/UQvCtrlSrcCliButton.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/CtrlClientPropSelector.h"
#include "framework/XqHostConnection.h"
#include "framework/XqNamedProperties.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/buttons.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/pushctl/UFormWizardPropPageButton.h"
#include "plugins/operator/tests/OperatorTestHost.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"
#include "toolkit/UQvPageControl.h"
#include "toolkit/UTDColorDialog.h"

using namespace optest;
using conntest::NewConnection;
using conntest::TEdTarget;

namespace {

// A heater whose level never goes above 10: what it stores may differ from what it was given.
class TLimitedHeater : public TQvMSSink {
    QV_CLASS(TLimitedHeater, TQvMSSink)
public:
    explicit TLimitedHeater(TComponent* AOwner) : TQvMSSink(AOwner) {
        SetControlSourceCapabilities(TXqControlSourceCapabilities{xqcscSupportsProperties});
        RegisterNamedProperties(*this, {XqValue("Level", "Level", xqvtDouble, this, &TLimitedHeater::Level,
                                                &TLimitedHeater::SetLevel, TXqWrite::Always)
                                            .WithUnit("Volt")});
    }
    // Caps without an error: 12 is stored as 10, so an active value of 12 is never what the heater
    // holds.
    void SetLevel(double Value) { Level = std::min(Value, 10.0); }
    double Level = 0;
};

// Add takes the name that connections refer to and then the description; the page tests read
// "Start" back as the button's description.
struct TButtonSheet : TOperatorHost {
    TEdTarget* Heater = Add<TEdTarget>("Heater1", "Heater", 8);
    TEdTarget* Lamp = Add<TEdTarget>("Lamp1", "Lamp", 96);
    TQvCtrlSrcCliButton* Button = Add<TQvCtrlSrcCliButton>("Button1", "Start", 184);
    TButtonSheet() {
        // The host is shown and its messages are handled first, so that the simulated clicks meet
        // finished windows.
        Host.Show();
        Application->ProcessMessages();
    }
    // Resolves the connections as loading a project does.
    void Connect() { Button->LoadFinished(); }
    // Hits the middle of the inner button, clear of the marker, which ends 16 pixels from the left
    // edge.
    void Click() {
        Application->ProcessMessages();
        SimulateClick(Button->Button(), mbLeft, {}, Button->Button()->Width() / 2, Button->Button()->Height() / 2);
    }
};

// The order in which the targets heard of a write.
struct TWriteOrder {
    std::vector<std::string> Names;
    // Declared after Names, so the links are destroyed first and cannot report into a list that is
    // gone.
    std::vector<std::unique_ptr<TXqEventLink>> Links;
    explicit TWriteOrder(std::initializer_list<TXqControlSource*> Panels) {
        for (TXqControlSource* p : Panels) {
            auto link = std::make_unique<TXqEventLink>(nullptr);
            // The handler keeps a pointer to this object, so the object must stay where it was
            // built while the links live.
            link->OnEvent = [this, p](TObject*, uint32_t, TXqEventClass c, const std::string&) {
                if (c == xqecControlSourceUpdated) Names.push_back(p->Name());
            };
            // Attached after the handler is set, so no event of the panel can arrive at a link
            // without one.
            link->SetEventSource(p);
            Links.push_back(std::move(link));
        }
    }
};

}  // namespace

TEST(ButtonPanel, ClassQueriesSizesAndRegistry) {
    EXPECT_EQ(TQvCtrlSrcCliButton::GetDescription(TQvCtrlSrcCliButton::StaticClass()), "Control Button");
    EXPECT_EQ(TQvCtrlSrcCliButton::GetDependencies(TQvCtrlSrcCliButton::StaticClass()),
              "Pushctl.bpl," + TQvMSSink::GetDependencies(TQvMSSink::StaticClass()));
    // The caller owns the bitmap that GetClassIcon hands out, hence the delete below.
    TBitmap* icon = nullptr;
    ASSERT_TRUE(TQvCtrlSrcCliButton::GetClassIcon(TQvCtrlSrcCliButton::StaticClass(), icon));
    EXPECT_EQ(icon->Width(), 32);
    EXPECT_EQ(icon->Height(), 32);
    delete icon;
    std::vector<uint8_t> group;
    ASSERT_TRUE(FindResource(PushctlResources(), RT_RCDATA, "DESCRIPTION", group));
    // 11 letters and the zero make 12 units of 2 bytes, 24 in all.
    EXPECT_EQ(group.size(), 24u);  // "Controlling" in UTF-16 with its terminating zero

    TButtonSheet w;
    TQvCtrlSrcCliButton* b = w.Button;
    EXPECT_EQ(b->Width(), 110);
    EXPECT_EQ(b->Height(), 40);
    EXPECT_EQ(b->WindowMinSize(), (TPoint{50, 40}));
    EXPECT_EQ(b->Version(), "2001.1");
    // The three flags start out true; opening the setup page of a push button later turns
    // UsePassiveValue off.
    EXPECT_TRUE(b->ShowActualValue && b->UseActiveValue && b->UsePassiveValue);
    EXPECT_TRUE(b->GetControlSourceCapabilities().Contains(xqcscSupportsProperties));
    EXPECT_TRUE(b->IsClientVisible());
    EXPECT_FALSE(b->IsSwitchButton());
    EXPECT_EQ(b->ButtonCaption(), "Button");
    EXPECT_EQ(b->ButtonColor(), clRed);
    // 65280 is 0x00FF00, full green, the value of clLime.
    EXPECT_EQ(b->ColorSwitchPressed(), 65280);
    EXPECT_EQ(b->ColorSwitchUnPressed(), clBtnShadow);
    EXPECT_EQ(b->ButtonFont()->Name(), "Arial");
    EXPECT_EQ(b->ButtonFont()->Size(), 8);
    EXPECT_EQ(b->Button()->Align(), alClient);
    TPanel* marker = b->Marker();
    EXPECT_EQ(marker->Parent(), b->Button());
    EXPECT_EQ(marker->Owner(), b->Button());
    // 4 pixels of margin at the top and 4 at the bottom make the 8 taken off the height.
    EXPECT_EQ(marker->BoundsRect(), Bounds(4, 4, 12, b->Button()->Height() - 8));
    EXPECT_FALSE(marker->Visible());
    EXPECT_EQ(marker->Color(), clBtnShadow);

    TXqPropertyItem* caption = b->FindProperty(HandleOf(b, "Caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->Description, "Caption");
    EXPECT_EQ(caption->VarType, xqvtString);
    TXqPropertyItem* actions = b->FindProperty(HandleOf(b, "Actions"));
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->VarType, xqvtEnumeration);
    EXPECT_EQ(VarArrayTexts(actions->Items),
              (std::vector<std::string>{"None", "Click", "Button Active", "Button Inactive"}));
    const struct {
        const char* Name;
        uint32_t Handle;
        const char* Description;
    } events[] = {{"Clicked", 0, "Clicked"}, {"SwitchDown", 1, "Switch down"}, {"SwitchUp", 2, "Switch up"}};
    for (const auto& e : events) {
        // 99 is the handle of none of the three events, so a lookup that leaves it untouched fails
        // the check below.
        uint32_t handle = 99;
        TXqEventClass cls;
        ASSERT_TRUE(b->EventNameToHandle(e.Name, handle, cls)) << e.Name;
        EXPECT_EQ(handle, e.Handle);
        EXPECT_EQ(cls, xqecUserEvent);
        EXPECT_EQ(UserEventDescription(b, e.Name), e.Description);
    }
}

TEST(ButtonPanel, APushButtonWritesEveryActiveValueInOrderThenFiresClickedOnce) {
    TButtonSheet w;
    // The lamp is connected first although the heater was added to the sheet first, so the order
    // checked below can only come from the list of connections.
    w.Button->AddConnection(NewConnection("Lamp1", "Mode", "Ready", "Off"));
    w.Button->AddConnection(NewConnection("Heater1", "Level", 4.5, 0.0));
    // Its own caption is written; its own "Actions" never, or a click would click again.
    w.Button->AddConnection(NewConnection("Button1", "Caption", "Running", "Stopped"));
    // 1 is the index of "Click".
    w.Button->AddConnection(NewConnection("Button1", "Actions", 1, 0));
    w.Connect();
    // The connection to the button's own "Actions" stays in the list; it is passed over only when
    // the button writes.
    ASSERT_EQ(w.Button->ConnectionCount(), 4);
    // Created after Connect, so what it records comes from the click.
    TWriteOrder order{w.Lamp, w.Heater};
    TUserEventLog events(w.Button);
    w.Click();
    EXPECT_EQ(order.Names, (std::vector<std::string>{"Lamp1", "Heater1"}));
    EXPECT_EQ(w.Lamp->Mode.AsString(), "Ready");
    EXPECT_EQ(w.Heater->Level.AsDouble(), 4.5);
    EXPECT_EQ(w.Button->ButtonCaption(), "Running");
    // This proves that "Actions" was not written: SetAction would have recorded the 1 even with
    // the click itself blocked.
    EXPECT_EQ(w.Button->LastActionValue(), 0);
    // One event for the whole action, not one for each connection.
    EXPECT_EQ(events.Events, (std::vector<std::string>{"0/"}));
    // Each write presses and releases a push button, so nothing remains of the press.
    EXPECT_FALSE(w.Button->IsPressed());
    EXPECT_FALSE(w.Button->Marker()->Visible());
}

TEST(ButtonPanel, ASwitchButtonTogglesBetweenActiveAndPassiveValues) {
    TButtonSheet w;
    w.Button->SetIsSwitchButton(true);
    w.Button->AddConnection(NewConnection("Lamp1", "Mode", "Ready", "Off"));
    w.Button->AddConnection(NewConnection("Heater1", "Level", 4.5, 0.5));
    w.Connect();
    TUserEventLog events(w.Button);
    EXPECT_TRUE(w.Button->Marker()->Visible());
    // The rows build on each other: each click toggles the state that the row before it left, so
    // they cannot be reordered freely. The first two click the button, the last two its marker.
    const struct {
        bool ByMarker;
        bool Pressed;
        const char* Mode;
        double Level;
        const char* Event;
        TColor Marker;
    } clicks[] = {
        {false, true, "Ready", 4.5, "1/", clLime},
        {false, false, "Off", 0.5, "2/", clBtnShadow},
        {true, true, "Ready", 4.5, "1/", clLime},
        {true, false, "Off", 0.5, "2/", clBtnShadow},
    };
    for (const auto& c : clicks) {
        events.Events.clear();
        Application->ProcessMessages();
        // The point 5, 3 is measured from the marker's own corner and lies within its width of 12.
        if (c.ByMarker) SimulateClick(w.Button->Marker(), mbLeft, {}, 5, 3);
        else w.Click();
        EXPECT_EQ(w.Button->IsPressed(), c.Pressed);
        EXPECT_EQ(w.Lamp->Mode.AsString(), c.Mode);
        EXPECT_EQ(w.Heater->Level.AsDouble(), c.Level);
        EXPECT_EQ(events.Events, (std::vector<std::string>{c.Event}));
        EXPECT_EQ(w.Button->Marker()->Color(), c.Marker);
    }
}

TEST(ButtonPanel, ActionsWrites) {
    // A text and its index must act alike, as "Click" and 1 do. "Push" and "Start" name no action,
    // so they write nothing and read back as 0, while "Button Active" on a push button writes
    // nothing but reads back as 2.
    const struct {
        bool Switch;
        bool PressedBefore;
        Variant Value;
        const char* Mode;  // the lamp's mode afterwards; "Idle" when nothing was written
        bool PressedAfter;
        std::vector<std::string> Events;
        int Read;
    } cases[] = {
        {false, false, "Click", "Ready", false, {"0/"}, 1},
        {false, false, 1, "Ready", false, {"0/"}, 1},
        {false, false, "Button Active", "Idle", false, {}, 2},
        {false, false, "Button Inactive", "Idle", false, {}, 3},
        {false, false, "None", "Idle", false, {}, 0},
        {false, false, "Push", "Idle", false, {}, 0},
        {true, false, "Click", "Ready", true, {"1/"}, 1},
        {true, true, "Click", "Off", false, {"2/"}, 1},
        {true, false, "Button Active", "Ready", true, {"1/"}, 2},
        {true, true, "Button Active", "Ready", true, {"1/"}, 2},
        {true, true, 3, "Off", false, {"2/"}, 3},
        {true, true, "Start", "Idle", true, {}, 0},
    };
    for (const auto& c : cases) {
        // A new sheet for each row, so that no state, value or event carries over.
        TButtonSheet w;
        w.Button->SetIsSwitchButton(c.Switch);
        // Sets the running state only; this call writes no connection and fires no event.
        w.Button->SetIsPressed(c.PressedBefore);
        w.Button->AddConnection(NewConnection("Lamp1", "Mode", "Ready", "Off"));
        w.Connect();
        // Neither the active nor the passive value, so a write of either one shows.
        w.Lamp->Mode = "Idle";
        TUserEventLog events(w.Button);
        // Written also while the panel is disabled.
        Write(w.Button, "PanelEnable", 0);
        // The write is accepted even when the text names no action.
        EXPECT_TRUE(Write(w.Button, "Actions", c.Value));
        const std::string what = VarToStr(c.Value) + (c.Switch ? " on a switch" : " on a push button");
        EXPECT_EQ(w.Lamp->Mode.AsString(), c.Mode) << what;
        EXPECT_EQ(w.Button->IsPressed(), c.PressedAfter) << what;
        EXPECT_EQ(events.Events, c.Events) << what;
        EXPECT_EQ(ValueOf(w.Button, "Actions"), Variant(c.Read)) << what;
        // The property reads back as the index, also after a text was written.
        EXPECT_EQ(ValueOf(w.Button, "Actions").VarType(), varInteger);
    }
}

TEST(ButtonPanel, CaptionPropertyReadsAndWritesTheInnerButtonEvenWhileDisabled) {
    TButtonSheet w;
    Write(w.Button, "PanelEnable", 0);
    // Gets through after PanelEnable 0 because the property is registered with TXqWrite::Always.
    EXPECT_TRUE(Write(w.Button, "Caption", "Pump"));
    EXPECT_EQ(w.Button->Button()->Caption(), "Pump");
    EXPECT_EQ(ValueOf(w.Button, "Caption"), Variant("Pump"));
}

TEST(ButtonPanel, TheSwitchStateFollowsTheTarget) {
    TButtonSheet w;
    w.Button->SetIsSwitchButton(true);
    // The active value is a text; the target holds a number: compared as the target's type.
    w.Button->AddConnection(NewConnection("Heater1", "Level", "4.5", "0"));
    w.Connect();
    // Nobody clicks here: the heater's own report of its new value presses the switch.
    Write(w.Heater, "Level", 4.5);
    EXPECT_TRUE(w.Button->IsPressed());
    EXPECT_EQ(w.Button->Marker()->Color(), clLime);
    // 2 is neither the active 4.5 nor the passive 0; whatever differs from the active value
    // releases the switch.
    Write(w.Heater, "Level", 2.0);
    EXPECT_FALSE(w.Button->IsPressed());
    EXPECT_EQ(w.Button->Marker()->Color(), clBtnShadow);
    // An active value that does not convert changes nothing.
    w.Button->Connection(0)->FActiveValue = "warm";
    // 4.5 pressed the switch before. Now the conversion of "warm" to a number throws, and the
    // switch stays released as the write of 2 left it.
    Write(w.Heater, "Level", 4.5);
    EXPECT_FALSE(w.Button->IsPressed());
    // A push button only keeps the state.
    w.Button->SetIsSwitchButton(false);
    w.Button->Connection(0)->FActiveValue = 4.5;
    // The heater holds 4.5 already. Writing the same value is reported again, and the check below
    // relies on that.
    Write(w.Heater, "Level", 4.5);
    EXPECT_TRUE(w.Button->IsPressed());
    EXPECT_FALSE(w.Button->Marker()->Visible());
}

TEST(ButtonPanel, OneActionWritesTheValuesOfOneStateWhateverTheTargetsAnswer) {
    TButtonSheet w;
    auto* limited = w.Add<TLimitedHeater>("Boiler1", "Boiler", 300);
    w.Button->SetIsSwitchButton(true);
    // The boiler stores 10 for 12: its answer tells the button it is no longer pressed.
    w.Button->AddConnection(NewConnection("Boiler1", "Level", 12.0, 1.0));
    w.Button->AddConnection(NewConnection("Heater1", "Level", 4.5, 0.5));
    w.Connect();
    TUserEventLog events(w.Button);
    w.Click();
    EXPECT_EQ(limited->Level, 10.0);
    // 0.5 here would mean that the second write had used the state after the boiler's answer
    // instead of the state at the click.
    EXPECT_EQ(w.Heater->Level.AsDouble(), 4.5);
    // SwitchDown, taken from the state at the start of the action, although the boiler's 10 has
    // released the switch meanwhile.
    EXPECT_EQ(events.Events, (std::vector<std::string>{"1/"}));
}

TEST(ButtonPanel, ButtonsThatClickEachOtherClickOnceEach) {
    TButtonSheet w;
    auto* other = w.Add<TQvCtrlSrcCliButton>("Button2", "Stop", 300);
    // The click on Button1 sets its FActing and writes 1 to Button2, which clicks and writes 1
    // back. Button1 ignores that, Button2 goes on to the lamp and fires, and only then does
    // Button1 write the heater and fire. Without the flag the two would call each other without
    // end.
    w.Button->AddConnection(NewConnection("Button2", "Actions", 1, 0));
    w.Button->AddConnection(NewConnection("Heater1", "Level", 4.5, 0.5));
    other->AddConnection(NewConnection("Button1", "Actions", 1, 0));
    other->AddConnection(NewConnection("Lamp1", "Mode", "Ready", "Off"));
    w.Connect();
    // Connect resolves the first button's connections only, so the second needs its own call.
    other->LoadFinished();
    TUserEventLog first(w.Button);
    TUserEventLog second(other);
    w.Click();
    EXPECT_EQ(first.Events, (std::vector<std::string>{"0/"}));
    EXPECT_EQ(second.Events, (std::vector<std::string>{"0/"}));
    EXPECT_EQ(w.Heater->Level.AsDouble(), 4.5);
    EXPECT_EQ(w.Lamp->Mode.AsString(), "Ready");
}

TEST(ButtonPanel, ATransparentButtonIsClickedInsideItsFrame) {
    TButtonSheet w;
    w.Button->AddConnection(NewConnection("Heater1", "Count", 1, 0));
    w.Connect();
    TUserEventLog events(w.Button);
    const int W = w.Button->Width(), H = w.Button->Height();
    // Accepted corners and the first points outside them: with 110 by 40, 1, 12 and 109, 30 click,
    // while 0 or 110 across and 11 or 31 down do not. The last two rows repeat the corners on a
    // visible button, where the panel itself must ignore the press.
    const struct {
        bool Transparent;
        bool Enabled;
        TMouseButton MouseButton;
        int X, Y;
        bool Clicked;
    } cases[] = {
        {true, true, mbLeft, 1, 12, true},       {true, true, mbLeft, W - 1, H - 10, true},
        {true, true, mbRight, 1, 12, true},      {true, true, mbLeft, 0, 12, false},
        {true, true, mbLeft, 1, 11, false},      {true, true, mbLeft, W, 12, false},
        {true, true, mbLeft, 1, H - 9, false},   {true, false, mbLeft, 1, 12, false},
        {false, true, mbLeft, 1, 12, false},     {false, true, mbLeft, W - 1, H - 10, false},
    };
    for (const auto& c : cases) {
        // Both settings are written for each row, so a row does not depend on the one before.
        w.Button->SetIsClientVisible(!c.Transparent);
        Write(w.Button, "PanelEnable", c.Enabled ? 1 : 0);
        events.Events.clear();
        const UINT down = c.MouseButton == mbLeft ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
        const UINT up = c.MouseButton == mbLeft ? WM_LBUTTONUP : WM_RBUTTONUP;
        // Sent straight to the panel's window, so the press arrives there even when the inner
        // button covers that point.
        w.Button->Perform(down, c.MouseButton == mbLeft ? MK_LBUTTON : MK_RBUTTON, MakeLParam(c.X, c.Y));
        w.Button->Perform(up, 0, MakeLParam(c.X, c.Y));
        EXPECT_EQ(events.Events.size(), c.Clicked ? 1u : 0u) << c.X << "," << c.Y << " transparent " << c.Transparent;
    }
    // As a user clicks it: the inner button is hidden and the panel takes the click; the pointer is a hand.
    Write(w.Button, "PanelEnable", 1);
    // Left transparent for the simulated mouse below, which looks for the control under the
    // pointer.
    w.Button->SetIsClientVisible(false);
    EXPECT_FALSE(w.Button->Button()->Visible());
    EXPECT_NE(GetWindowLong(w.Button->Handle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    events.Events.clear();
    // The rows above have already written 1, so the count is cleared to make the next write
    // visible.
    w.Heater->Count = 0;
    Application->ProcessMessages();
    SimulateMouseMove(w.Button, {}, W / 2, H / 2);
    EXPECT_EQ(w.Button->Cursor(), crHandPoint);
    SimulateClick(w.Button, mbLeft, {}, W / 2, H / 2);
    EXPECT_EQ(events.Events.size(), 1u);
    EXPECT_EQ(w.Heater->Count, Variant(1));
    w.Button->SetIsClientVisible(true);
    // Showing the button again must also take the transparent bit off the window.
    EXPECT_EQ(GetWindowLong(w.Button->Handle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    EXPECT_TRUE(w.Button->Button()->Visible());
}

TEST(ButtonPanel, AProjectIsSavedByteForByte) {
    // Button1 sets values that differ from the defaults, Button2 keeps them, so one text covers
    // both what must be saved and what must be left out.
    const char* const project =
        "object Worksheet: TQvPageControl\n"
        "  Width = 640\n"
        "  Height = 400\n"
        "  object Page1: TQvPanelTabPage\n"
        "    Caption = 'Operate'\n"
        "    object Heater1: TEdTarget\n"
        "      Left = 8\n"
        "      Top = 8\n"
        "      ObjectDescription = 'Heater'\n"
        "    end\n"
        "    object Button1: TQvCtrlSrcCliButton\n"
        "      Left = 100\n"
        "      Top = 8\n"
        "      ObjectDescription = 'Pump switch'\n"
        "      IsClientVisible = False\n"
        "      ButtonFont.Height = -15\n"
        "      ButtonColor = clYellow\n"
        "      ButtonCaption = 'Pump ''on'''\n"
        "      IsSwitchButton = True\n"
        "      IsPressed = True\n"
        "      ColorSwitchPressed = clRed\n"
        "      ColorSwitchUnPressed = clNavy\n"
        "      ControlSourceClientEx = (\n"
        "        '[General]'\n"
        "        'PanelEnabled=1'\n"
        "        '[Listitems]'\n"
        "        'Len=1'\n"
        "        'listitem.0.FPanelName=Heater1'\n"
        "        'listitem.0.FPropertyName=Level'\n"
        "        'listitem.0.FDataType=0'\n"
        "        'listitem.0.vartypeinfo=5'\n"
        "        'listitem.0.FActiveValue=4.5'\n"
        "        'listitem.0.FPassiveValue=0.5')\n"
        "    end\n"
        "    object Button2: TQvCtrlSrcCliButton\n"
        "      Left = 100\n"
        "      Top = 60\n"
        "    end\n"
        "  end\n"
        "end\n";
    TFormMain host(nullptr);
    // The first round turns the hand-written text into the form the program saves.
    const std::string canonical = LoadProjectText(host, project);
    TFormMain again(nullptr);
    // Compared with that saved form and not with the text above, which need not list everything a
    // save writes.
    EXPECT_EQ(LoadProjectText(again, canonical), canonical);
    // The inner controls are the panel's own, never the project's.
    EXPECT_EQ(canonical.find("TButton"), std::string::npos) << canonical;
    EXPECT_EQ(canonical.find(": TPanel"), std::string::npos);
    auto* b = dynamic_cast<TQvCtrlSrcCliButton*>(again.Worksheet()->FindComponent("Button1"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsSwitchButton());
    EXPECT_TRUE(b->IsPressed());
    EXPECT_FALSE(b->IsClientVisible());
    EXPECT_FALSE(b->Button()->Visible());
    // In the project text a doubled quote stands for a single one.
    EXPECT_EQ(b->ButtonCaption(), "Pump 'on'");
    EXPECT_EQ(b->ButtonColor(), clYellow);
    EXPECT_EQ(b->ButtonFont()->Height(), -15);
    // The text gives IsPressed before the two colours, so the marker is right only because each
    // colour setter recolours it.
    EXPECT_EQ(b->Marker()->Color(), clRed);
    ASSERT_EQ(b->ConnectionCount(), 1);
    // Loading the project has resolved the connection; no separate LoadFinished call is needed
    // here.
    EXPECT_NE(b->Connection(0)->Target, nullptr);
    EXPECT_EQ(b->Connection(0)->FPassiveValue, Variant(0.5));
    // The defaults are not written.
    const std::string plain = canonical.substr(canonical.find("object Button2"));
    EXPECT_EQ(plain.find("IsClientVisible"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("ColorSwitchPressed"), std::string::npos);
    EXPECT_EQ(plain.find("IsSwitchButton"), std::string::npos);
}

namespace {
// Returns nullptr when the host shows no page or one of another class, which the callers check
// before they use it.
TFormWizardPropPageButton* OpenPage(TButtonSheet& w) {
    w.Button->CallSetup();
    return dynamic_cast<TFormWizardPropPageButton*>(w.Host.CurrentPage());
}
}  // namespace

TEST(ButtonPanel, PageShowsThePanelAndTheKindOfButtonAtOnce) {
    TButtonSheet w;
    w.Button->SetDesignMode(true);
    // Moved away from its default, so that the page has to read the panel to show the right
    // answer.
    w.Button->SetIsClientVisible(false);
    // Switched off to show that opening the page alone switches it on again.
    w.Button->UseActiveValue = false;
    TFormWizardPropPageButton* page = OpenPage(w);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Owner(), w.Button);
    EXPECT_EQ(page->EName->Text(), "Start");
    EXPECT_EQ(page->EButtonCaptionText->Text(), "Button");
    EXPECT_TRUE(page->RBPushButton->Checked());
    EXPECT_TRUE(page->RBTransparent->Checked());
    EXPECT_EQ(page->FontPanel->Caption(), "Arial");
    EXPECT_EQ(page->PActiveSwitch->Color(), clLime);
    EXPECT_EQ(page->CtrlClientPropSelector1->GetTheComponent(), w.Button);
    EXPECT_EQ(page->PGCMain->ActivePage(), page->TSGeneral);
    EXPECT_TRUE(w.Button->ShowActualValue && w.Button->UseActiveValue);
    // It started as true; the push button turned it off when the page was read.
    EXPECT_FALSE(w.Button->UsePassiveValue);
    EXPECT_FALSE(page->TSSwitchColor->Enabled());
    EXPECT_FALSE(page->CtrlClientPropSelector1->PassiveValueLabel->Enabled());
    EXPECT_EQ(page->TSControlChannels->Hint(),
              "Add the properties you want to control. In the Active value section, specify the value that you want "
              "to assign to the property when the button is pushed down.  ");
    // Choosing a switch button applies at once, before OK.
    page->RBSwitchButton->Click();
    EXPECT_TRUE(w.Button->UsePassiveValue);
    // The kind of button itself is written by WritePanel only, which has not run yet.
    EXPECT_FALSE(w.Button->IsSwitchButton());
    EXPECT_TRUE(page->TSSwitchColor->Enabled());
    EXPECT_TRUE(page->CtrlClientPropSelector1->PassiveValueLabel->Enabled());
    EXPECT_EQ(page->TSControlChannels->Hint(),
              "Add the properties you want to control. In the Active value section, specify the value that you want "
              "to assign to the property when the button is pushed down. The Passive value can be used when you have "
              "selected a switch button. ");
    // Next goes to the marker colours, then to the connections.
    page->Switcher->SBNext->Click();
    EXPECT_EQ(page->PGCMain->ActivePage(), page->TSSwitchColor);
    // This disables the colour sheet while it is the active one, so the test goes back to General,
    // from where Next must now pass it by.
    page->RBPushButton->SetChecked(true);
    page->PGCMain->SetActivePage(page->TSGeneral);
    // The sheet was changed from outside the switcher, so the switcher is brought up to date
    // before Next is used.
    page->Switcher->Update();
    page->Switcher->SBNext->Click();
    EXPECT_EQ(page->PGCMain->ActivePage(), page->TSControlChannels);
    AspectFactoryConnection->Cancel();
    Application->ProcessMessages();
}

TEST(ButtonPanel, PageWritesOnApplyAndOkAndNothingOnCancel) {
    // One round for each way of pressing the page's buttons; Written tells whether the panel must
    // have taken the values and StaysOpen whether the page is still there.
    for (const TPagePress& c : PagePresses) {
        TButtonSheet w;
        w.Button->SetDesignMode(true);
        TFormWizardPropPageButton* page = OpenPage(w);
        ASSERT_NE(page, nullptr);
        page->EName->SetText("Pump switch");
        page->EButtonCaptionText->SetText("Pump");
        page->RBSwitchButton->SetChecked(true);
        page->RBTransparent->SetChecked(true);
        {
            // The font as a user picks it in the font dialog.
            TModalResponderScope font([](TCustomForm& Form) {
                auto& dialog = dynamic_cast<TFontDialogWindow&>(Form);
                dialog.NameCombo->SetText("Times New Roman");
                dialog.SizeEdit->SetText("12");
                dialog.OkButton->Click();
            });
            page->FontPanel->Click();
        }
        EXPECT_EQ(page->FontPanel->Caption(), "Times New Roman");
        {
            // The marker colour as a user picks it.
            TModalResponderScope responder([](TCustomForm& Form) {
                auto& dialog = dynamic_cast<TColorDialogForm&>(Form);
                dialog.ColorButton(12)->Click();
                dialog.OkButton->Click();
            });
            page->PPassiveSwitch->Click();
        }
        // Kept in a local, because the press below may close the page.
        const TColor picked = page->PPassiveSwitch->Color();
        // If the pick equalled the default, the check after the press would pass even without a
        // write.
        EXPECT_NE(picked, clBtnShadow);
        (AspectFactoryConnection->*c.Press)();
        TQvCtrlSrcCliButton* b = w.Button;
        EXPECT_EQ(b->ObjectDescription(), c.Written ? "Pump switch" : "Start");
        EXPECT_EQ(b->ButtonCaption(), c.Written ? "Pump" : "Button");
        EXPECT_EQ(b->IsSwitchButton(), c.Written);
        // The page chose a transparent button, so a written panel is the one that is not visible.
        EXPECT_EQ(b->IsClientVisible(), !c.Written);
        EXPECT_EQ(b->ButtonFont()->Name(), c.Written ? "Times New Roman" : "Arial");
        EXPECT_EQ(b->ButtonFont()->Size(), c.Written ? 12 : 8);
        EXPECT_EQ(b->ColorSwitchUnPressed(), c.Written ? picked : clBtnShadow);
        EXPECT_EQ(w.Host.CurrentPage() == page, c.StaysOpen);
        // A page that stays open has to be closed here, or the last check of the round would find
        // it.
        if (c.StaysOpen) AspectFactoryConnection->Cancel();
        Application->ProcessMessages();
        EXPECT_EQ(w.Host.CurrentPage(), nullptr);
    }
}

TEST(ButtonPanel, ARefusedPageIsFreed) {
    TButtonSheet w;
    w.Host.RefusePropertyPages = true;
    // The button owns the page, so a refused page that was left behind would raise this count by
    // one.
    const int owned = w.Button->ComponentCount();
    w.Button->CallSetup();
    EXPECT_EQ(w.Host.CurrentPage(), nullptr);
    EXPECT_EQ(w.Button->ComponentCount(), owned);
}
