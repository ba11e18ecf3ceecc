/*
 * Drives the connection selector of the wizard against real control panels and checks what its two
 * trees, its value editors and the panel's connection list hold afterwards. Each test that binds a
 * panel pairs a page carrying the selector with a worksheet of targets; SetTheComponent ties the
 * two together, and later clicks and key strokes act on the worksheet's client. The client logs in
 * AskedWith whether it was handed an item, so clearing that log before a step shows how the step
 * queried the candidates. One test runs the property page beside the selector to pin down where
 * they differ.
 */
#include "framework/CtrlClientPropSelector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "framework/UFRkPropSourceControlClient.h"
#include "framework/tests/ConnectionTestPanels.h"
#include "platform/ui/application.h"
#include "platform/ui/messages.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/WizardTopicDot.h"

using namespace conntest;

namespace {

// A target whose "Action" enumeration reports a unit.
class TEdStepTarget : public TEdTarget {
    QV_CLASS(TEdStepTarget, TEdTarget)
public:
    using TEdTarget::TEdTarget;
    // The base class fills VarType first, so the unit can depend on it: enumerations such as
    // "Action" get "Steps", while the other properties keep the unit they were registered with.
    bool GetPropertyType(TXqPropertyHandle Handle, uint16_t& VarType, std::string& UnitText) override {
        const bool known = TEdTarget::GetPropertyType(Handle, VarType, UnitText);
        if (VarType == xqvtEnumeration) UnitText = "Steps";
        return known;
    }
};

// The wizard page of a control panel carrying the selector.
struct TSelectorPage {
    // The form has no border and the size the first test expects of the selector, 424 by 257.
    // Selector is a plain pointer to a control created with the form as owner, so it must not be
    // used after the form is gone.
    TForm Form{nullptr};
    TCtrlClientPropSelector* Selector;
    TSelectorPage() {
        Form.SetBorderStyle(bsNone);
        Form.SetBounds(0, 0, 424, 257);
        Selector = New<TCtrlClientPropSelector>(&Form);
        Selector->SetParent(&Form);
    }
};

// Selects a connection without the mouse: the selection is set first because the click handler,
// called directly, gets no node as an argument. If the panel is not found, the inner NodeNamed
// returns nullptr and the outer one searches the top-level nodes instead.
void Choose(TCtrlClientPropSelector* S, const char* Panel, const char* Property) {
    S->SelectedPropTreeView->SetSelected(NodeNamed(S->SelectedPropTreeView, Property, NodeNamed(S->SelectedPropTreeView, Panel)));
    S->SelectedPropTreeViewClick(S->SelectedPropTreeView);
}

// True when no value row offers anything to edit. For the edit both visibility and enabling count,
// for the label just enabling, for the colour panel and combo box just visibility.
bool ValueControlsAtDefaults(TCtrlClientPropSelector* S) {
    for (auto row : {TQvPropConnectionEditor::vrActual, TQvPropConnectionEditor::vrActive, TQvPropConnectionEditor::vrPassive}) {
        if (S->ValueEdit(row)->Visible() || S->ValueEdit(row)->Enabled() || S->ValueLabel(row)->Enabled()) return false;
        if (S->ValuePanel(row)->Visible() || S->ValueComboBox(row)->Visible()) return false;
    }
    return true;
}

}  // namespace

TEST(ConnectionSelector, BindsAPanelAndShowsItsConnections) {
    TSelectorPage p;
    TCtrlClientPropSelector* s = p.Selector;
    EXPECT_EQ(s->BoundsRect(), Bounds(0, 0, 424, 257));
    EXPECT_EQ(s->ItemLabel->Caption(), "Available items");
    EXPECT_EQ(s->SequenceLabel->Caption(), "Item sequence");
    EXPECT_EQ(s->SelectedPropTreeView->BoundsRect(), Bounds(272, 32, 139, 64));
    EXPECT_EQ(s->ActiveValuePanel->BoundsRect(), Bounds(282, 184, 129, 17));
    EXPECT_EQ(s->PassiveValueComboBox->Top(), 215);
    EXPECT_TRUE(ValueControlsAtDefaults(s));

    TEdWorksheet<> w;
    // Lamp is connected before Heater although Heater comes first on the worksheet, so the tree
    // check further down proves that the selected list follows the order of connections.
    w.Client->AddConnection(NewConnection("Lamp1", "Mode", "On", "Off"));
    w.Client->AddConnection(NewConnection("Heater1", "Level", 2.0, 0.0));
    w.Client->LoadFinished();
    // Drops the queries made while the connections were set up, leaving those that binding causes.
    // The log must then be checked for being non-empty, as all_of is also true for an empty range.
    w.Client->AskedWith.clear();
    s->SetTheComponent(w.Client);
    EXPECT_EQ(s->GetTheComponent(), w.Client);
    // Bound to a panel with connections, the candidates are asked for themselves, and the entry of
    // the first connection is selected.
    ASSERT_FALSE(w.Client->AskedWith.empty());
    EXPECT_TRUE(std::all_of(w.Client->AskedWith.begin(), w.Client->AskedWith.end(), [](bool b) { return b; }));
    EXPECT_FALSE(s->FirstConnection());
    TTreeNode* chosen = s->AvaiblePropTreeView->Selected();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Text(), "Operating mode");
    EXPECT_EQ(chosen->Parent()->Text(), "Lamp");
    EXPECT_TRUE(chosen->Parent()->Expanded());
    EXPECT_EQ(TreeTexts(s->SelectedPropTreeView),
              (std::vector<std::string>{"Lamp [Operating mode]", "Heater [Level of the heater]"}));

    p.Form.Show();
    s->ShowSomeLabelControls(true, true, false);
    EXPECT_FALSE(s->ActualValueLabel->Enabled());
    EXPECT_TRUE(s->ActiveValueLabel->Enabled());
    EXPECT_FALSE(s->PassiveValueLabel->Enabled());
    // A real click, unlike Choose, works with the node's row on screen, so the form has to be
    // shown before it. It also enables the passive edit, whose label was left disabled just above.
    ClickNode(s->SelectedPropTreeView, NodeNamed(s->SelectedPropTreeView, "Operating mode", NodeNamed(s->SelectedPropTreeView, "Lamp")));
    EXPECT_TRUE(s->ActiveValueSmartEdit->Visible() && s->ActiveValueSmartEdit->Enabled());
    EXPECT_TRUE(s->PassiveValueSmartEdit->Enabled());
    EXPECT_FALSE(s->ActualValueSmartEdit->Enabled());
    EXPECT_EQ(s->ActiveValueSmartEdit->Text(), "On");
    EXPECT_EQ(s->PassiveValueSmartEdit->Text(), "Off");

    // Pending messages are handled before the picture is taken, and the folder is created first
    // because the screenshot is written into it.
    Application->ProcessMessages();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(&p.Form, std::string(QV_TEST_PICTURES) + "/CtrlClientPropSelector.png"));

    // The panel goes before the page.
    delete w.Client;
    // The worksheet would otherwise keep a dangling pointer. The selector is not told by the test;
    // it has to drop its binding and empty its tree by itself.
    w.Client = nullptr;
    EXPECT_EQ(s->GetTheComponent(), nullptr);
    EXPECT_EQ(s->SelectedPropTreeView->Items()->Count(), 0);
    // No expectation follows: the call has to return normally with no panel bound.
    s->UpdateControl();
}

TEST(ConnectionSelector, AddsByDoubleClickAndKeepsAMovedConnectionSelected) {
    TSelectorPage p;
    TCtrlClientPropSelector* s = p.Selector;
    TEdWorksheet<TEdSequencer> w;
    p.Form.Show();
    s->SetTheComponent(w.Client);
    for (const char* property : {"Operating mode", "Pulse count"}) {
        // The node is looked up anew on each pass, since adding the first connection can build the
        // tree again and a pointer kept from before would be stale.
        TTreeNode* heater = NodeNamed(s->AvaiblePropTreeView, "Heater");
        if (!heater->Expanded()) OpenFolder(s->AvaiblePropTreeView, heater);
        DoubleClickNode(s->AvaiblePropTreeView, NodeNamed(s->AvaiblePropTreeView, property, heater));
    }
    ASSERT_EQ(w.Client->ConnectionCount(), 2);
    EXPECT_EQ(w.Client->Connection(1)->FPropertyName, "Count");
    // A sequencer's candidates are always asked for themselves.
    EXPECT_TRUE(std::all_of(w.Client->AskedWith.begin(), w.Client->AskedWith.end(), [](bool b) { return b; }));

    Choose(s, "Heater", "Pulse count");
    SimulateClick(s->ItemUpButton, mbLeft, {}, 5, 5);
    EXPECT_EQ(w.Client->Connection(0)->FPropertyName, "Count");
    ASSERT_NE(s->SelectedPropTreeView->Selected(), nullptr);
    // Compares the item itself, not its text: the selected node must carry the very connection
    // that moved from index 1 to index 0.
    EXPECT_EQ(TQvPropConnectionEditor::ItemOf(s->SelectedPropTreeView->Selected()), w.Client->Connection(0));
    EXPECT_TRUE(ValueControlsAtDefaults(s));
    // Nothing is chosen again before this click, so it depends on the selection having survived
    // the move up.
    SimulateClick(s->ItemDownButton, mbLeft, {}, 5, 5);
    EXPECT_EQ(w.Client->Connection(1)->FPropertyName, "Count");

    // Removing a sequencer's last connection leaves the flag set.
    SimulateClick(s->RemovePropFromActiveListButton, mbLeft, {}, 5, 5);
    // The removal above took "Count", still selected after the moves. The remaining connection is
    // chosen explicitly before it is removed too.
    Choose(s, "Heater", "Operating mode");
    SimulateClick(s->RemovePropFromActiveListButton, mbLeft, {}, 5, 5);
    EXPECT_EQ(w.Client->ConnectionCount(), 0);
    EXPECT_TRUE(s->FirstConnection());
    EXPECT_TRUE(ValueControlsAtDefaults(s));
}

TEST(ConnectionSelector, MustFilterNamesTheCountersAndSequencers) {
    // The whole text has to match, in upper or lower case: "SEQUENCER" passes, while "Sequencer 2"
    // fails although it starts with the name.
    const struct {
        const char* text;
        bool filter;
    } cases[] = {{"Action Counter", true}, {"action counter", true}, {"SEQUENCER", true}, {"Sequencer 2", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(TCtrlClientPropSelector::IsMustFilter(c.text), c.filter) << c.text;
}

TEST(ConnectionSelector, DiffersFromThePageInEnumerationUnitsAndRefusedTexts) {
    // The worksheet is declared before the selector's form and the property page, so both are
    // destroyed while the client they are bound to still exists.
    TEdWorksheet<> w;
    // Left 360 continues the worksheet's row, whose panels stand 88 apart: 8, 96, 184, 272.
    auto* stepper = AddPanel<TEdStepTarget>(w.Form, "Stepper1", "Stepper", 360);
    w.Client->AddConnection(NewConnection("Stepper1", "Action"));
    w.Client->AddConnection(NewConnection("Heater1", "Count"));
    w.Client->LoadFinished();
    ASSERT_EQ(w.Client->ConnectionCount(), 2);
    ASSERT_NE(stepper, nullptr);

    TSelectorPage p;
    TCtrlClientPropSelector* s = p.Selector;
    p.Form.Show();
    s->SetTheComponent(w.Client);
    const std::unique_ptr<TQvSourceControlPropertyPage> page(New<TQvSourceControlPropertyPage>(w.Client));
    page->Client = w.Client;
    page->FormShow(page.get());

    // An enumeration with a unit has editors on the page only.
    Choose(s, "Stepper", "Heater action");
    EXPECT_EQ(s->EditedConnection(), w.Client->Connection(0));
    EXPECT_FALSE(s->ActiveValueComboBox->Visible());
    // The same steps as Choose, written out because Choose takes a selector and not the page.
    page->SelectedPropTreeView->SetSelected(
        NodeNamed(page->SelectedPropTreeView, "Heater action", NodeNamed(page->SelectedPropTreeView, "Stepper")));
    page->SelectedPropTreeViewClick(page.get());
    EXPECT_TRUE(page->ActiveValueComboBox->Visible());
    // The two items are the "Stop" and "Start" of the target's enumeration.
    EXPECT_EQ(page->ActiveValueComboBox->Items()->Count(), 2);

    // A text that does not convert is swallowed: the edit shows the stored value again.
    Choose(s, "Heater", "Pulse count");
    s->ActiveValueSmartEdit->SetText("x");
    s->ActiveValueSmartEdit->SetFocus();
    // Tab makes the edit take over its text, and the failed conversion must not escape as an
    // exception. The 3 expected next equals the target's initial Count; the connection itself was
    // created without an active value.
    EXPECT_NO_THROW(SimulateKeyDown(s->ActiveValueSmartEdit, VK_TAB, {}));
    EXPECT_EQ(s->ActiveValueSmartEdit->Text(), "3");
    EXPECT_EQ(w.Client->Connection(1)->FActiveValue.AsInteger(), 3);
}

TEST(ConnectionSelector, TheFirstConnectionAsksTheCandidatesAndEditsGoIntoIt) {
    TSelectorPage p;
    TCtrlClientPropSelector* s = p.Selector;
    TEdWorksheet<> w;
    p.Form.Show();
    s->SetTheComponent(w.Client);
    // Without connections nothing is selected and the candidates are not asked for themselves.
    EXPECT_EQ(s->AvaiblePropTreeView->Selected(), nullptr);
    ASSERT_FALSE(w.Client->AskedWith.empty());
    EXPECT_TRUE(std::none_of(w.Client->AskedWith.begin(), w.Client->AskedWith.end(), [](bool b) { return b; }));

    w.Client->AskedWith.clear();
    ChooseProperty(s->AvaiblePropTreeView, "Lamp", "Pulse count");
    SimulateClick(s->AddPropToActiveListButton, mbLeft, {}, 5, 5);
    ASSERT_EQ(w.Client->ConnectionCount(), 1);
    // The list was built again with the first connection: every candidate asked for itself.
    ASSERT_GT(w.Client->AskedWith.size(), 2u);
    // More than two queries mean the list was rebuilt: an add that leaves the list alone causes
    // exactly two, as the end of this test counts.
    EXPECT_TRUE(std::all_of(w.Client->AskedWith.begin(), w.Client->AskedWith.end(), [](bool b) { return b; }));
    EXPECT_FALSE(s->FirstConnection());
    ASSERT_NE(s->AvaiblePropTreeView->Selected(), nullptr);
    EXPECT_EQ(s->AvaiblePropTreeView->Selected()->Text(), "Pulse count");
    EXPECT_EQ(s->EditedConnection(), w.Client->Connection(0));

    s->ActiveValueSmartEdit->SetFocus();
    // Typing replaces the selected text; without this the 42 would be mixed with the value already
    // shown.
    s->ActiveValueSmartEdit->SelectAll();
    SimulateTyping(s->ActiveValueSmartEdit, "42");
    SimulateKeyDown(s->ActiveValueSmartEdit, VK_TAB, {});
    EXPECT_EQ(w.Client->Connection(0)->FActiveValue.AsInteger(), 42);

    // A second connection leaves the candidates as they are.
    w.Client->AskedWith.clear();
    ChooseProperty(s->AvaiblePropTreeView, "Lamp", "Operating mode");
    SimulateClick(s->AddPropToActiveListButton, mbLeft, {}, 5, 5);
    EXPECT_EQ(w.Client->ConnectionCount(), 2);
    EXPECT_EQ(w.Client->AskedWith.size(), 2u);  // the add and the value editors
}

TEST(ConnectionSelector, InPanelLevelModeEachPanelIsOneEntry) {
    TSelectorPage p;
    TCtrlClientPropSelector* s = p.Selector;
    TEdWorksheet<> w;
    // Set before the panel is bound, because binding fills the tree of available items.
    w.Client->PanelLevelMode = true;
    w.Client->Handles.insert(0);  // a whole panel is asked without a type
    p.Form.Show();
    s->SetTheComponent(w.Client);
    // "Plain" is absent, as it offers no properties, while the control panel itself is listed as
    // "Switch". Nodes show descriptions; the item behind a node holds the panel's name, "Lamp1"
    // for "Lamp".
    ASSERT_EQ(TreeTexts(s->AvaiblePropTreeView), (std::vector<std::string>{"Heater", "Lamp", "Switch"}));
    EXPECT_EQ(TQvPropConnectionEditor::ItemOf(NodeNamed(s->AvaiblePropTreeView, "Lamp"))->FPanelName, "Lamp1");

    ClickNode(s->AvaiblePropTreeView, NodeNamed(s->AvaiblePropTreeView, "Lamp"));
    SimulateClick(s->AddPropToActiveListButton, mbLeft, {}, 5, 5);
    ASSERT_EQ(w.Client->ConnectionCount(), 1);
    EXPECT_EQ(w.Client->Connection(0)->FPanelName, "Lamp1");
    // An empty property name is what marks a connection to a whole panel.
    EXPECT_EQ(w.Client->Connection(0)->FPropertyName, "");
    EXPECT_EQ(TreeTexts(s->SelectedPropTreeView), (std::vector<std::string>{"Lamp"}));
    EXPECT_EQ(TQvPropConnectionEditor::ItemOf(s->SelectedPropTreeView->Selected()), w.Client->Connection(0));
    ASSERT_NE(s->AvaiblePropTreeView->Selected(), nullptr);
    EXPECT_EQ(s->AvaiblePropTreeView->Selected()->Text(), "Lamp");
    // A whole panel has no value to edit.
    EXPECT_EQ(s->EditedConnection(), nullptr);
    EXPECT_TRUE(ValueControlsAtDefaults(s));

    SimulateClick(s->RemovePropFromActiveListButton, mbLeft, {}, 5, 5);
    EXPECT_EQ(w.Client->ConnectionCount(), 0);
    EXPECT_EQ(s->SelectedPropTreeView->Items()->Count(), 0);
}
