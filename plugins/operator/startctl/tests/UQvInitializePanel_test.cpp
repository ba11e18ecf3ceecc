/*
 * Exercises the initialize panel and its property page against a test host with real target
 * panels. Most tests write "Actions" through the property interface, then compare the targets'
 * values, the logged user events and the value read back. Others drive the connection editor, the
 * text streaming and the page's Apply, OK and Cancel. The fixture supplies two targets and one
 * panel; each test builds its own, so no connections carry over.
 */
#include "plugins/operator/startctl/UQvInitializePanel.h"

#include <gtest/gtest.h>

#include "framework/CtrlClientPropSelector.h"
#include "framework/XqHostConnection.h"
#include "platform/gfx/bitmap.h"
#include "platform/stream/filer.h"
#include "platform/ui/comctrls.h"
#include "plugins/operator/startctl/UZmWizPropPageInitialize.h"
#include "plugins/operator/tests/OperatorTestHost.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKWizardSwitcher.h"

using namespace optest;
using conntest::NewConnection;
using conntest::TEdTarget;

namespace {

struct TInitWorksheet : TOperatorHost {
    // The initializers run in declaration order after the TOperatorHost base is built, so Add
    // already has a working host.
    TEdTarget* Heater = Add<TEdTarget>("Heater1", "Heater", 8);
    TEdTarget* Lamp = Add<TEdTarget>("Lamp1", "Lamp", 96);
    TQvInitializePanel* Init = Add<TQvInitializePanel>("Init1", "Start state", 184);
};

}  // namespace

// Checks what the class reports without an instance, then what the constructor sets and publishes.
TEST(InitializePanel, ClassQueriesSizesAndRegistry) {
    EXPECT_EQ(TQvInitializePanel::GetDescription(TQvInitializePanel::StaticClass()), "Initialize");
    const std::string deps = TQvInitializePanel::GetDependencies(TQvInitializePanel::StaticClass());
    // The expected tail comes from TQvMSSink, so this also holds the classes between it and the
    // panel to adding no library of their own.
    EXPECT_EQ(deps, "Startctl.bpl," + TQvMSSink::GetDependencies(TQvMSSink::StaticClass()));
    TBitmap* icon = nullptr;
    ASSERT_TRUE(TQvInitializePanel::GetClassIcon(TQvInitializePanel::StaticClass(), icon));
    EXPECT_EQ(icon->Width(), 32);
    EXPECT_EQ(icon->Height(), 32);
    // The bitmap is handed over to the caller, which has to delete it.
    delete icon;
    std::vector<uint8_t> group;
    ASSERT_TRUE(FindResource(StartctlResources(), RT_RCDATA, "description", group));
    // The text is stored as two bytes a character with a two-byte terminator: the 11 letters of
    // "Controlling" make 24 bytes.
    EXPECT_EQ(group, (std::vector<uint8_t>{'C', 0, 'o', 0, 'n', 0, 't', 0, 'r', 0, 'o', 0, 'l', 0, 'l', 0, 'i', 0, 'n',
                                           0, 'g', 0, 0, 0}));

    TInitWorksheet w;
    TQvInitializePanel* p = w.Init;
    // The same 82 by 70 that the constructor falls back to when the picture does not load.
    EXPECT_EQ(p->Width(), 82);
    EXPECT_EQ(p->Height(), 70);
    EXPECT_EQ(p->WindowMinSize(), (TPoint{50, 40}));
    EXPECT_EQ(p->Version(), "2001.1");
    EXPECT_FALSE(p->VisibleAtRunTime);
    EXPECT_FALSE(p->Resizable);
    EXPECT_TRUE(p->ShowActualValue && p->UseActiveValue && !p->UsePassiveValue);
    EXPECT_TRUE(p->GetControlSourceCapabilities().Contains(xqcscSupportsProperties));
    // CanResize refuses once construction is over, so asking for 200 by 150 leaves 82 by 70.
    p->SetBounds(p->Left(), p->Top(), 200, 150);
    EXPECT_EQ(p->Width(), 82);
    EXPECT_EQ(p->Height(), 70);

    TXqPropertyItem* actions = p->FindProperty(HandleOf(p, "Actions"));
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->Description, "Actions");
    EXPECT_EQ(actions->VarType, xqvtEnumeration);
    EXPECT_EQ(VarArrayTexts(actions->Items), (std::vector<std::string>{"DoInitialize"}));
    EXPECT_FALSE(actions->HasRange);
    // Starts at 99 so that the 0 expected below can only come from the lookup.
    uint32_t event = 99;
    TXqEventClass cls;
    ASSERT_TRUE(p->EventNameToHandle("InitialAction", event, cls));
    EXPECT_EQ(event, 0u);
    EXPECT_EQ(cls, xqecUserEvent);
    EXPECT_EQ(UserEventDescription(p, "InitialAction"), "DoInitialize");
}

TEST(InitializePanel, InitializingWritesEveryResolvedActiveValueInOrderThenFiresOnce) {
    TInitWorksheet w;
    // Lamp "Mode" is first: the heater's write comes after it.
    std::vector<std::string> order;
    // Logs a target's name each time it reports an updated control source. The callback holds a
    // reference to order, so the links are declared after it and are destroyed before it.
    auto watch = [&order](TEdTarget* t) {
        auto* link = new TXqEventLink(nullptr);
        link->OnEvent = [&order, t](TObject*, uint32_t, TXqEventClass c, const std::string&) {
            if (c == xqecControlSourceUpdated) order.push_back(t->Name());
        };
        link->SetEventSource(t);
        return std::unique_ptr<TXqEventLink>(link);
    };
    auto lampLink = watch(w.Lamp);
    auto heaterLink = watch(w.Heater);
    // "Ready" and 4.5 are the active values that must arrive. "Off" and 0.0 must not, because
    // DoInitAction passes on FActiveValue alone.
    w.Init->AddConnection(NewConnection("Lamp1", "Mode", "Ready", "Off"));
    w.Init->AddConnection(NewConnection("Heater1", "Level", 4.5, 0.0));
    // No panel is called Gone1, so this connection has no target and the pass must step over it.
    w.Init->AddConnection(NewConnection("Gone1", "Level", 9.0));
    // Raised around LoadFinished so that the unresolved Gone1 connection stays in the list; the
    // count of 3 below depends on it. It is lowered again at once because it outlives this test.
    DisableProperyDelete = true;
    w.Init->LoadFinished();
    DisableProperyDelete = false;
    ASSERT_EQ(w.Init->ConnectionCount(), 3);
    TUserEventLog events(w.Init);

    // Each row gives the value written and whether the panel is enabled, then the expected lamp
    // mode, heater level, number of events and "Actions" value read back. "Idle" and 1.5 are the
    // starting values, so they mean that nothing was written.
    const struct {
        Variant Value;
        bool Enabled;
        const char* Mode;
        double Level;
        int Events;
        int Read;
    } cases[] = {
        {"DoInitialize", true, "Ready", 4.5, 1, 0},
        {0, true, "Ready", 4.5, 1, 0},
        {3, true, "Idle", 1.5, 0, 3},
        {"DoInitialize", false, "Idle", 1.5, 0, 7},
    };
    for (const auto& c : cases) {
        w.Lamp->Mode = "Idle";
        w.Heater->Level = 1.5;
        order.clear();
        events.Events.clear();
        Write(w.Init, "PanelEnable", 1);
        // 7 names no action, so it is stored without touching the targets. The panel is enabled
        // first because a disabled one would not store it; the last row then reads 7 back, which
        // shows that its own write was ignored.
        Write(w.Init, "Actions", 7);
        Write(w.Init, "PanelEnable", c.Enabled ? 1 : 0);
        // Set back once more so that the checks below see only the effect of the write that
        // follows.
        w.Lamp->Mode = "Idle";
        w.Heater->Level = 1.5;
        order.clear();
        events.Events.clear();
        // The write succeeds in the disabled row too: SetAction returns early there and raises no
        // error.
        EXPECT_TRUE(Write(w.Init, "Actions", c.Value));
        EXPECT_EQ(w.Lamp->Mode.AsString(), c.Mode) << VarToStr(c.Value);
        EXPECT_EQ(w.Heater->Level.AsDouble(), c.Level);
        EXPECT_EQ(static_cast<int>(events.Events.size()), c.Events);
        if (c.Events) {
            // The order follows the connection list, with the lamp added first.
            EXPECT_EQ(order, (std::vector<std::string>{"Lamp1", "Heater1"}));
            // The logged form of EventFire with handle 0 and an empty text.
            EXPECT_EQ(events.Events[0], "0/");
        }
        EXPECT_EQ(ValueOf(w.Init, "Actions"), Variant(c.Read));
        // Even after a text was written the value reads back as an integer, because only the
        // converted index is kept.
        EXPECT_EQ(ValueOf(w.Init, "Actions").VarType(), varInteger);
    }
}

// With an empty list the loop has nothing to do, yet the event still fires.
TEST(InitializePanel, WithoutConnectionsOnlyTheEventFiresAndAnUnknownTextIsAConversionError) {
    TInitWorksheet w;
    TUserEventLog events(w.Init);
    Write(w.Init, "Actions", "DoInitialize");
    EXPECT_EQ(events.Events, (std::vector<std::string>{"0/"}));
    // Leaves a 5 behind, so the check below can tell a refused write from one that stored 0.
    Write(w.Init, "Actions", 5);
    TDebugLines debug;
    EXPECT_FALSE(Write(w.Init, "Actions", "Start"));  // refused: the text names no action
    EXPECT_EQ(events.Events.size(), 1u);
    // The conversion throws before FActionValue is assigned, so the 5 survives.
    EXPECT_EQ(ValueOf(w.Init, "Actions"), Variant(5));
    ASSERT_FALSE(debug.Lines.empty());
    EXPECT_NE(debug.Lines.back().find("Could not convert"), std::string::npos) << debug.Lines.back();
}

// With a ring of two, panel 0 writes panel 1, whose write back to panel 0 stops at FActing. Panel
// 1 then sets its counter to 11 and fires, and after that panel 0 sets its own to 10 and fires.
TEST(InitializePanel, PanelsThatInitializeEachOtherActOnceEach) {
    // Rings of initialize panels, each writing the next one's "Actions" and then a counter of its own.
    for (const int ring : {2, 3}) {
        SCOPED_TRACE(ring);
        TOperatorHost w;
        std::vector<TQvInitializePanel*> panels;
        std::vector<TEdTarget*> counters;
        for (int i = 0; i < ring; ++i) {
            const std::string n = std::to_string(i);
            panels.push_back(w.Add<TQvInitializePanel>(("Init" + n).c_str(), ("Init " + n).c_str(), 8 + 90 * i));
            counters.push_back(w.Add<TEdTarget>(("Counter" + n).c_str(), ("Counter " + n).c_str(), 8 + 90 * i, 100));
        }
        // A second loop, because every panel a connection names must exist before LoadFinished.
        // The remainder closes the ring: with three panels, number 2 names (2 + 1) % 3 = 0.
        for (int i = 0; i < ring; ++i) {
            panels[i]->AddConnection(NewConnection("Init" + std::to_string((i + 1) % ring), "Actions", 0));
            panels[i]->AddConnection(NewConnection("Counter" + std::to_string(i), "Count", 10 + i));
            panels[i]->LoadFinished();
            ASSERT_EQ(panels[i]->ConnectionCount(), 2);
        }
        std::vector<std::unique_ptr<TUserEventLog>> events;
        for (TQvInitializePanel* p : panels) events.push_back(std::make_unique<TUserEventLog>(p));
        // One write from outside sets off the whole ring; the other panels are reached only
        // through connections.
        Write(panels[0], "Actions", "DoInitialize");
        for (int i = 0; i < ring; ++i) {
            EXPECT_EQ(events[i]->Events, (std::vector<std::string>{"0/"})) << i;
            EXPECT_EQ(counters[i]->Count, Variant(10 + i)) << i;
        }
        // Done, the first panel acts again on the next write.
        Write(panels[0], "Actions", 0);
        EXPECT_EQ(events[0]->Events.size(), 2u);
    }
}

// The panel's own "Actions" can be selected in the tree; the refusal comes when it is added.
TEST(InitializePanel, ItsConnectionEditorRefusesItsOwnProperties) {
    TInitWorksheet w;
    TForm form(nullptr);
    form.SetBounds(0, 0, 424, 257);
    auto* selector = New<TCtrlClientPropSelector>(&form);
    selector->SetParent(&form);
    form.Show();
    selector->SetTheComponent(w.Init);
    conntest::ChooseProperty(selector->AvaiblePropTreeView, "Start state", "Actions");
    ASSERT_NE(selector->AvaiblePropTreeView->Selected(), nullptr);
    selector->AddPropToActiveListButtonClick(nullptr);
    EXPECT_EQ(w.Init->ConnectionCount(), 0);
    // The same button with another panel's property does add, so the empty list above was due to
    // the target and not to the button.
    conntest::ChooseProperty(selector->AvaiblePropTreeView, "Heater", "Bare value");
    selector->AddPropToActiveListButtonClick(nullptr);
    ASSERT_EQ(w.Init->ConnectionCount(), 1);
    EXPECT_EQ(w.Init->Connection(0)->FPanelName, "Heater1");
    // A query without an item is answered with yes, whatever the type.
    EXPECT_TRUE(w.Init->CanClientHandle(nullptr, xqvtEnumeration, ""));
}

// Writes the panel to text, reads a second panel from it and compares both the connection and the
// text.
TEST(InitializePanel, StreamsItsConnectionsAndSize) {
    TInitWorksheet w;
    w.Init->AddConnection(NewConnection("Heater1", "Level", 4.5, 0.0));
    w.Init->LoadFinished();
    std::string text;
    WriteComponentToText(w.Init, text);
    EXPECT_NE(text.find("object Init1: TQvInitializePanel"), std::string::npos);
    EXPECT_NE(text.find("ControlSourceClientEx"), std::string::npos);
    // Read without an owner, so the test deletes the copy itself at the end.
    TComponent* back = ReadComponentFromText(text, nullptr);
    auto* copy = dynamic_cast<TQvInitializePanel*>(back);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ObjectDescription(), "Start state");
    EXPECT_EQ(copy->Width(), 82);
    ASSERT_EQ(copy->ConnectionCount(), 1);
    EXPECT_EQ(copy->Connection(0)->FPanelName, "Heater1");
    EXPECT_EQ(copy->Connection(0)->FActiveValue, Variant(4.5));
    std::string again;
    WriteComponentToText(copy, again);
    // Writing the copy must give the identical text, which catches a property that is written but
    // not restored.
    EXPECT_EQ(again, text);
    delete copy;
}

// Runs the three buttons on a freshly opened page. Apply stores the name and keeps the page, OK
// stores it and closes, Cancel closes and leaves the name alone.
TEST(InitializePanel, PageWritesTheNameOnApplyAndOkAndNothingOnCancel) {
    TInitWorksheet w;
    w.Init->SetDesignMode(true);
    struct {
        void (TVentrelloConnection::*Press)();
        const char* Name;
        bool Written;
        bool StaysOpen;
    } cases[] = {{&TVentrelloConnection::Apply, "Applied", true, true},
                 {&TVentrelloConnection::OK, "Confirmed", true, false},
                 {&TVentrelloConnection::Cancel, "Cancelled", false, false}};
    for (const auto& c : cases) {
        // Undoes the name stored by the case before, so each page opens with the same text.
        w.Init->SetObjectDescription("Start state");
        w.Init->CallSetup();
        auto* page = dynamic_cast<TZmWizPropPageInitialize*>(w.Host.CurrentPage());
        ASSERT_NE(page, nullptr);
        // The panel owns its page, as CallSetup creates it with the panel as owner.
        EXPECT_EQ(page->Owner(), w.Init);
        EXPECT_EQ(page->EDTPanelName->Text(), "Start state");
        EXPECT_EQ(page->PGCMain->ActivePage(), page->TSGeneral);
        EXPECT_EQ(page->CtrlClientPropSelector1->GetTheComponent(), w.Init);
        EXPECT_FALSE(page->TSGeneral->TabVisible());
        page->EDTPanelName->SetText(c.Name);
        (AspectFactoryConnection->*c.Press)();
        EXPECT_EQ(w.Init->ObjectDescription(), c.Written ? c.Name : "Start state");
        EXPECT_EQ(w.Host.CurrentPage() == page, c.StaysOpen);
        // Apply leaves the page open, so it is cancelled here; otherwise the next case would not
        // start without a page.
        if (c.StaysOpen) {
            EXPECT_TRUE(page->Visible());
            AspectFactoryConnection->Cancel();
        }
        Application->ProcessMessages();
        EXPECT_EQ(w.Host.CurrentPage(), nullptr);
    }
}

// Covers the page's lifetime when the host refuses it, when the project changes and when the panel
// is deleted.
TEST(InitializePanel, ARefusedPageIsFreedAndTheProjectChangeRebindsItsEditor) {
    TInitWorksheet w;
    w.Host.RefusePropertyPages = true;
    const int owned = w.Init->ComponentCount();
    w.Init->CallSetup();
    EXPECT_EQ(w.Host.CurrentPage(), nullptr);
    // CallSetup has made a page owned by the panel before the host refuses it; an unchanged count
    // shows that the page was freed.
    EXPECT_EQ(w.Init->ComponentCount(), owned);
    w.Host.RefusePropertyPages = false;
    w.Init->CallSetup();
    auto* page = dynamic_cast<TZmWizPropPageInitialize*>(w.Host.CurrentPage());
    ASSERT_NE(page, nullptr);
    const int before = page->CtrlClientPropSelector1->AvailableList()->Count();
    w.Add<TEdTarget>("Pump1", "Pump", 280);
    // With true the list stays as it was although Pump1 is already there; only the call with false
    // makes the selector read the panels again.
    AspectFactoryConnection->ProjectChanged(true);
    EXPECT_EQ(page->CtrlClientPropSelector1->AvailableList()->Count(), before);
    AspectFactoryConnection->ProjectChanged(false);
    EXPECT_GT(page->CtrlClientPropSelector1->AvailableList()->Count(), before);
    page->PGCMain->SetActivePage(page->TSControlSource);
    // Brings the switcher in line with the sheet just set from code, before the picture is taken.
    page->Switcher->Update();
    page->SetBounds(0, 0, 440, 360);
    Application->ProcessMessages();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(page, std::string(QV_TEST_PICTURES) + "/InitializePage.png"));
    // The panel goes with its open page: the host is told.
    delete w.Init;
    EXPECT_EQ(w.Host.CurrentPage(), nullptr);
}

// Takes the same panel in both modes; the constructor has switched VisibleAtRunTime off, so the
// run picture is of a panel marked as not visible there.
TEST(InitializePanel, PicturesInDesignAndRunMode) {
    TInitWorksheet w;
    w.Init->SetDesignMode(true);
    EXPECT_TRUE(w.Picture("InitializePanelDesign"));
    w.Init->SetDesignMode(false);
    EXPECT_TRUE(w.Picture("InitializePanelRun"));
}
