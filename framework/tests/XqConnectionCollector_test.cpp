/*
 * Builds small forms of linked panels, lets TXqConnectionCollector scan them and checks the
 * overview it produces. A scan fills three separate lists of roots, for data, control and event
 * sources; each root holds targets, and each target holds lines of text. Panels must be created,
 * named and linked before ScanRoot, as the lists show what the scan found. Results add up over
 * scans until Clear is called. Control and event targets also keep a pointer to their panel, which
 * becomes null when that panel is deleted.
 */
#include "framework/XqConnectionCollector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/XqHostConnection.h"
#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "framework/tests/ConnectionTestPanels.h"
#include "framework/tests/DeleteFlagGuard.h"
#include "platform/core/classes.h"
#include "platform/core/debugout.h"

using namespace conntest;

namespace {

// Control panels of the classes the overview knows by name.
class TQvCtrlSrcCliButton : public TEdClient {
    QV_CLASS(TQvCtrlSrcCliButton, TEdClient)
public:
    using TEdClient::TEdClient;
};

// In the test this panel drives itself: its connection names Compound1, its own name, and is
// listed as "!Compound control!".
class TQvDAQCompound : public TEdClient {
    QV_CLASS(TQvDAQCompound, TEdClient)
public:
    using TEdClient::TEdClient;
};

// A panel that listens to another panel's events.
class TQvCtrlSrcCliEvent : public TQvMSSink {
    QV_CLASS(TQvCtrlSrcCliEvent, TQvMSSink)
public:
    explicit TQvCtrlSrcCliEvent(TComponent* AOwner) : TQvMSSink(AOwner), Link(this) {}
    const std::string& ActiveEventEventDescription() const { return FDescription; }
    void SetActiveEventEventDescription(const std::string& Value) { FDescription = Value; }
    TXqEventLink Link;

private:
    std::string FDescription;
};

// A sink that takes channels from a source through its own link.
class TEdSink : public TQvMSSink {
    QV_CLASS(TEdSink, TQvMSSink)
public:
    // The sink asks for a list of channels, matching the several indexes the test hands it through
    // ChannelAddMultiple.
    explicit TEdSink(TComponent* AOwner) : TQvMSSink(AOwner), Link(this) { ChannelNeeds = qvmsnChannelList; }
    TXqMeasureLinkEx Link;
};

// A null target gives an empty list, so a missing target shows up as a failed comparison and not
// as a crash.
std::vector<std::string> Lines(const TXqConnectionTarget* Target) {
    std::vector<std::string> lines;
    for (int i = 0; Target && i < Target->GetConnectionCount(); ++i) lines.push_back(Target->GetConnection(i));
    return lines;
}

// The getter is passed as a member pointer so that one helper can read whichever root list is
// wanted. Count must come from the same list, because the result of Get is used without a null
// check.
std::vector<std::string> RootNames(const TXqConnectionCollector& C, TXqConnectionRoot* (TXqConnectionCollector::*Get)(int) const,
                                   int Count) {
    std::vector<std::string> names;
    for (int i = 0; i < Count; ++i) names.push_back((C.*Get)(i)->PanelName);
    return names;
}

}  // namespace

// The listener class is local to these tests, so the collector can reach its description only
// through the published property name. Renaming the property would lose the line "Heater
// switched".
PUBLISHED(TQvCtrlSrcCliEvent, TQvMSSink,
          PROPERTY("ActiveEventEventDescription", &TQvCtrlSrcCliEvent::ActiveEventEventDescription,
                   &TQvCtrlSrcCliEvent::SetActiveEventEventDescription));

TEST(ConnectionCollector, ListsTheChannelsEachSinkTakesFromItsSource) {
    TForm form(nullptr);
    auto* source = AddPanel<TXqMeasureSourceEx>(form, "AD1", "Analog input", 0);
    for (const char* name : {"Voltage", "Current", "Speed"}) {
        source->ChannelListAdd(name, name, "V", -10, 2.5, {}, clBlack, 0u, false);
    }
    auto* scope = AddPanel<TEdSink>(form, "Scope1", "Scope", 100);
    // Four indexes lead to only two lines below: index 0 gives Voltage with its unit and range,
    // and a single "unknown" stands for an index without a channel. Current, index 1 in the fourth
    // place, is not listed.
    scope->ChannelAddMultiple({0, -1, 5, 1});  // more indexes than the source has channels
    scope->Link.SetXqMeasureSourceEx(source);
    // Has a description but neither a name nor a sink, and adds no root: the count below stays at
    // 1.
    auto* unnamed = New<TXqMeasureSourceEx>(&form);
    unnamed->SetObjectDescription("Unnamed source");

    TXqConnectionCollector c;
    c.ScanRoot(&form);
    ASSERT_EQ(c.GetDataSourceRootCount(), 1);
    TXqConnectionRoot* root = c.GetDataSourceRoot(0);
    EXPECT_EQ(root->PanelDescription, "Analog input");
    EXPECT_EQ(root->PanelClassName, "TXqMeasureSourceEx");
    EXPECT_EQ(root->PanelName, "AD1");
    ASSERT_EQ(root->GetConnectionTargetCount(), 1);
    TXqConnectionTarget* target = root->GetConnectionTarget(0);
    EXPECT_EQ(target->PanelName, "Scope1");
    EXPECT_EQ(target->PanelClassName, "TEdSink");
    // Targets of a data source carry names and text but no panel pointer, unlike the control and
    // event targets further down.
    EXPECT_EQ(target->Panel, nullptr);
    EXPECT_EQ(Lines(target), (std::vector<std::string>{"Voltage [V];  {-10,2.5}", "unknown"}));
    // Reading past the end is allowed: lines come back as an empty string, targets and roots as
    // null.
    EXPECT_EQ(target->GetConnection(5), "");
    EXPECT_EQ(root->GetConnectionTarget(1), nullptr);
    EXPECT_EQ(c.GetDataSourceRoot(-1), nullptr);

    // Scanning again without Clear lists everything twice.
    c.ScanRoot(&form);
    EXPECT_EQ(c.GetDataSourceRootCount(), 2);
    c.Clear();
    EXPECT_EQ(c.GetDataSourceRootCount(), 0);
}

TEST(ConnectionCollector, ListsWhatEachControlPanelDrivesWithItsValues) {
    TForm form(nullptr);
    auto* heater = AddPanel<TEdTarget>(form, "Heater1", "Heater", 0);
    auto* twin = AddPanel<TEdTarget>(form, "Heater2", "Heater", 100);  // the same description
    auto* button = AddPanel<TQvCtrlSrcCliButton>(form, "Button1", "Start button", 200);
    // The two numbers are the active and passive values, used as item indexes of the Action list:
    // 1 is shown as Start and 0 as Stop.
    button->AddConnection(NewConnection("Heater1", "Action", 1, 0));
    button->AddConnection(NewConnection("Heater2", "Mode"));
    button->AddConnection(NewConnection("Heater1", "Level"));
    button->AddConnection(NewConnection("Heater2", "Action", 7));  // not an item index
    auto* slider = AddPanel<TEdClient>(form, "Slider1", "Level slider", 300);
    slider->AddConnection(NewConnection("Heater1", "Level"));
    // A compound on a page of its own.
    auto* page = New<TComponent>(&form);
    // Owned by the page and not by the form itself, so it is found only if the scan also goes into
    // nested components.
    auto* compound = New<TQvDAQCompound>(page);
    compound->SetName("Compound1");
    compound->SetObjectDescription("Compound");
    compound->AddConnection(NewConnection("Compound1", "PanelEnable"));
    twin->SetObjectDescription("Heater");
    // The heaters get different modes to show where a value is read. The merged target carries the
    // name Heater1, yet its mode line must say Hot, because that connection names Heater2.
    heater->Mode = "Warm";
    twin->Mode = "Hot";
    // Resolves and keeps what it can: a connection to nothing goes at the scan.
    slider->AddConnection(NewConnection("Nobody", "Level"));

    TXqConnectionCollector c;
    c.ScanRoot(&form);
    // Roots come out sorted by description and not in order of creation, which was button, slider,
    // compound. The indexes 0 to 2 used below depend on this.
    EXPECT_EQ(RootNames(c, &TXqConnectionCollector::GetControlSourceRoot, c.GetControlSourceRootCount()),
              (std::vector<std::string>{"Compound1", "Slider1", "Button1"}));  // Compound, Level slider, Start button
    // The scan changes the panels it visits: the slider had two connections, and the one to
    // "Nobody" is removed.
    EXPECT_EQ(slider->ConnectionCount(), 1);

    TXqConnectionRoot* buttonRoot = c.GetControlSourceRoot(2);
    ASSERT_EQ(buttonRoot->GetConnectionTargetCount(), 1);  // both heaters are one target
    TXqConnectionTarget* t = buttonRoot->GetConnectionTarget(0);
    EXPECT_EQ(t->PanelName, "Heater1");
    // A merged target points to the first heater, the one its name comes from.
    EXPECT_EQ(t->Panel, heater);
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"Heater action : [active: Start][passive: Stop]", "Operating mode : Hot",
                                                  "Level of the heater : ",
                                                  // the values come from the first connection of that name
                                                  "Heater action : [active: Start][passive: Stop]"}));
    EXPECT_EQ(Lines(c.GetControlSourceRoot(1)->GetConnectionTarget(0)),
              (std::vector<std::string>{"Level of the heater : [variable]"}));
    EXPECT_EQ(Lines(c.GetControlSourceRoot(0)->GetConnectionTarget(0)),
              (std::vector<std::string>{"!Compound control! : [variable]"}));

    // A connection naming an item the list does not have.
    button->UseActiveValue = false;
    // With UseActiveValue off only the passive value is printed, and 9 matches no item, so the
    // line reads "[passive: unknown]".
    button->Connection(0)->FPassiveValue = Variant(9);
    // Without Clear the second scan would add to the old roots, and index 2 would no longer be
    // sure to mean the button.
    c.Clear();
    c.ScanRoot(&form);
    EXPECT_EQ(Lines(c.GetControlSourceRoot(2)->GetConnectionTarget(0))[0], "Heater action : [passive: unknown]");

    // The overview never names a freed panel.
    delete heater;
    // Only the pointer is reset; the root and its target remain readable without a new scan.
    EXPECT_EQ(c.GetControlSourceRoot(2)->GetConnectionTarget(0)->Panel, nullptr);
}

TEST(ConnectionCollector, ListsThePanelsThatListenToEvents) {
    TForm form(nullptr);
    auto* heater = AddPanel<TEdTarget>(form, "Heater1", "Heater", 0);
    auto* listener = AddPanel<TQvCtrlSrcCliEvent>(form, "Event1", "On heater", 100);
    listener->SetActiveEventEventDescription("Heater switched");
    listener->Link.SetEventSource(heater);
    auto* client = AddPanel<TEdClient>(form, "Switch1", "Switch", 200);
    client->AddConnection(NewConnection("Heater1", "Level"));  // a connection's link is no listener
    // A link without an owning panel has nothing to be listed under, so it adds no target.
    // Declared after the form, it is destroyed first, while the heater it refers to still exists.
    TXqEventLink loose(nullptr);
    loose.SetEventSource(heater);

    TXqConnectionCollector c;
    c.ScanRoot(&form);
    ASSERT_EQ(c.GetEventSourceRootCount(), 1);
    TXqConnectionRoot* root = c.GetEventSourceRoot(0);
    EXPECT_EQ(root->PanelName, "Heater1");
    // Three links refer to the heater, but only the listener counts.
    ASSERT_EQ(root->GetConnectionTargetCount(), 1);
    EXPECT_EQ(root->GetConnectionTarget(0)->Panel, listener);
    EXPECT_EQ(Lines(root->GetConnectionTarget(0)), (std::vector<std::string>{"Heater switched"}));
    delete listener;
    EXPECT_EQ(root->GetConnectionTarget(0)->Panel, nullptr);
}

TEST(ConnectionCollector, AConnectionWithoutTargetDropsOnlyItsPanel) {
    DeleteFlagGuard guard;
    // With this flag set the scan keeps a connection it cannot resolve, where the earlier slider
    // lost its own. The panel then stays in a state that makes its scan fail.
    DisableProperyDelete = true;
    std::vector<std::string> debug;
    // The listener writes into a local vector, so it has to be taken off again before the test
    // ends.
    SetDebugOutputListener([&](const std::string& text) { debug.push_back(text); });
    TForm form(nullptr);
    auto* heater = AddPanel<TEdTarget>(form, "Heater1", "Heater", 0);
    auto* lost = AddPanel<TEdClient>(form, "Switch1", "Switch", 100);
    lost->AddConnection(NewConnection("Gone1", "Level"));
    auto* other = AddPanel<TEdClient>(form, "Switch2", "Other switch", 200);
    other->AddConnection(NewConnection("Heater1", "Level"));
    // Listens to the panel whose scan will fail, so that the test can see whether a root for it is
    // left behind.
    AddPanel<TQvCtrlSrcCliEvent>(form, "Event1", "On switch", 300)->Link.SetEventSource(lost);

    TXqConnectionCollector c;
    c.ScanRoot(&form);
    SetDebugOutputListener(nullptr);
    // Switch2 is still listed, so the failure of one panel does not end the scan for the others.
    EXPECT_EQ(RootNames(c, &TXqConnectionCollector::GetControlSourceRoot, c.GetControlSourceRootCount()),
              (std::vector<std::string>{"Switch2"}));
    EXPECT_EQ(c.GetEventSourceRootCount(), 0);  // the lost panel's listener root went with it
    EXPECT_EQ(lost->ConnectionCount(), 1);      // kept by the flag
    // Exactly one message, for the one panel that failed. The text has to match in full, including
    // the line ending.
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "***EXCEPTION*** IntScanEventAndControlSource\r\n"), 1);
    EXPECT_NE(heater, nullptr);
}
