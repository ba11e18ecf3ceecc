/*
 * Runs the combo box panel and its property page on a live operator host, against pumps with
 * Boolean, enumerated and plain number properties. TComboSheet supplies two pumps and a panel, and
 * TEditor drives the connection selector as a user would. Changes go in through mouse clicks,
 * Write, UpdatedProperties or the deletion of a pump, and are read back from the combo box,
 * ActiveComboItem and the pumps' own fields. A test that adds connections directly calls
 * LoadFinished afterwards, because that is what builds the list from the first one.
 */
#include "plugins/operator/pickctl/UQvCtrlSrcCliCombo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/CtrlClientPropSelector.h"
#include "framework/XqHostConnection.h"
#include "framework/XqNamedProperties.h"
#include "platform/core/classes.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/treeview.h"
#include "plugins/operator/pickctl/UFormWizardPropertyPageComboBox.h"
#include "plugins/operator/tests/OperatorTestHost.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/UQvPageControl.h"

using namespace optest;
using conntest::NewConnection;

namespace {

// "Armed" (Boolean), "Switch" (False, True), "Power" (Off, On), "Mode" (Manual, Auto, Remote) and
// "Level", a plain double.
class TPump : public TQvMSSink {
    QV_CLASS(TPump, TQvMSSink)
public:
    explicit TPump(TComponent* AOwner) : TQvMSSink(AOwner) {
        SetControlSourceCapabilities(TXqControlSourceCapabilities{xqcscSupportsProperties});
        // Switch is an enumeration with the very texts of a Boolean, while Power has two items
        // with other texts. Together they show that the texts decide a match, not the type or the
        // number of items.
        RegisterNamedProperties(*this, {Field("Armed", "Armed", xqvtBoolean, {}, Armed),
                                        Field("Switch position", "Switch", xqvtEnumeration, {"False", "True"}, Switch)
                                            .WithIndex(1),
                                        Field("Power switch", "Power", xqvtEnumeration, {"Off", "On"}, Power).WithIndex(2)});
        RegisterMode({"Manual", "Auto", "Remote"});
        RegisterNamedProperties(*this, {Field("Level", "Level", xqvtDouble, {}, Level).WithIndex(4)});
    }
    // The mode's items change, as a panel's do when it is set up again.
    void RegisterMode(const std::vector<std::string>& Items) {
        // The constructor calls this before any Mode exists, so the removal must cope with a
        // missing name. Once a panel is connected, the caller has to follow up with
        // UpdatedProperties to make it fetch the new items.
        RemovePropertyByName("Mode");
        RegisterNamedProperties(*this, {Field("Operating mode", "Mode", xqvtEnumeration, Items, Mode).WithIndex(3)});
    }
    // The fields are Variants so that a test can check the type that was written, and can store a
    // text such as "Auto" where an index belongs.
    Variant Armed = false;
    Variant Switch = 0;
    Variant Power = 0;
    Variant Mode = 0;
    Variant Level = 0.0;

private:
    // A property that keeps what is written as it came.
    static TXqNamedProperty Field(const char* Description, const char* Name, uint16_t Type,
                                  std::vector<std::string> Items, Variant& Value) {
        // Both lambdas refer to the pump's own member, not to a copy, which stays valid after
        // Field returns but only as long as the pump lives.
        TXqNamedProperty row = XqValue(
            Description, Name, Type, [&Value] { return Value; }, [&Value](const Variant& v) { Value = v; },
            TXqWrite::Always);
        row.Items = std::move(Items);
        return row;
    }
};

// Project texts name this class, as in "object Pump1: TPump", so it has to be registered before a
// test loads one.
const bool PumpRegistered = [] {
    RegisterClass(TPump::StaticClass());
    RegisterQvMSSinkClass(TQvMSSinkClass::Of<TPump>());
    return true;
}();

// The members are created in the order written, pumps before panel, and the host is shown only
// after all three are in place.
struct TComboSheet : TOperatorHost {
    TPump* Pump = Add<TPump>("Pump1", "Pump", 8);
    TPump* Spare = Add<TPump>("Pump2", "Spare pump", 96);
    TQvCtrlSrcCliCombo* Combo = Add<TQvCtrlSrcCliCombo>("Combo1", "Mode choice", 184);
    TComboSheet() {
        Host.Show();
        Application->ProcessMessages();
    }
    // Reads the combo box and not ItemTexts, so texts that were fetched but never shown would be
    // noticed.
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (int i = 0; i < Combo->ComboBox()->Items()->Count(); ++i) texts.push_back(Combo->ComboBox()->Items()->Strings(i));
        return texts;
    }
    // Opens the list and picks an item as a user does.
    void Pick(int Index) {
        TComboBox* box = Combo->ComboBox();
        Application->ProcessMessages();
        // Five pixels from the right edge lies on the drop-down button.
        SimulateClick(box, mbLeft, {}, box->Width() - 5, 5);
        ASSERT_TRUE(box->DroppedDown());
        TWinControl* list = box->ListWindow();
        // The 2 taken off is the list's border, one pixel at the top and one at the bottom. With
        // three visible rows and a height of 50 a row is 16 high, and index 2 is clicked at 1 + 32
        // + 8 = 41. Only rows visible without scrolling can be picked this way.
        const int itemHeight = (list->Height() - 2) / std::min(box->Items()->Count(), box->DropDownCount);
        SimulateClick(list, mbLeft, {}, 10, 1 + Index * itemHeight + itemHeight / 2);
    }
};

// A connection editor on a form of its own, bound to the combo box panel.
struct TEditor {
    TForm Form{nullptr};
    TCtrlClientPropSelector* Selector;
    explicit TEditor(TQvSourceControlClient* Client) {
        Form.SetBounds(0, 0, 424, 257);
        Selector = New<TCtrlClientPropSelector>(&Form);
        Selector->SetParent(&Form);
        Form.Show();
        Selector->SetTheComponent(Client);
    }
    bool Offers(const std::string& Panel, const std::string& Property) {
        // The property is sought below the named panel's node only, since both pumps have
        // properties of the same names. A panel without a node offers nothing.
        TTreeNode* panel = conntest::NodeNamed(Selector->AvaiblePropTreeView, Panel);
        return panel && conntest::NodeNamed(Selector->AvaiblePropTreeView, Property, panel);
    }
    void Add(const std::string& Panel, const std::string& Property) {
        conntest::ChooseProperty(Selector->AvaiblePropTreeView, Panel, Property);
        // The button's handler is called directly and acts on the node that ChooseProperty has
        // just selected.
        Selector->AddPropToActiveListButtonClick(nullptr);
    }
};

}  // namespace

TEST(ComboPanel, ClassQueriesSizesAndRegistry) {
    EXPECT_EQ(TQvCtrlSrcCliCombo::GetDescription(TQvCtrlSrcCliCombo::StaticClass()), "Control Combo");
    // Compared with the sink's list, so this also holds the client base to adding no dependency of
    // its own.
    EXPECT_EQ(TQvCtrlSrcCliCombo::GetDependencies(TQvCtrlSrcCliCombo::StaticClass()),
              "Pickctl.bpl," + TQvMSSink::GetDependencies(TQvMSSink::StaticClass()));
    TBitmap* icon = nullptr;
    ASSERT_TRUE(TQvCtrlSrcCliCombo::GetClassIcon(TQvCtrlSrcCliCombo::StaticClass(), icon));
    EXPECT_EQ(icon->Width(), 32);
    // The bitmap belongs to the caller of GetClassIcon.
    delete icon;
    std::vector<uint8_t> group;
    EXPECT_TRUE(FindResource(PickctlResources(), RT_RCDATA, "DESCRIPTION", group));

    TComboSheet w;
    TQvCtrlSrcCliCombo* c = w.Combo;
    TComboBox* box = c->ComboBox();
    EXPECT_EQ(box->Style(), csDropDownList);
    EXPECT_EQ(box->Align(), alClient);
    EXPECT_EQ(box->Font()->Name(), "Arial");
    EXPECT_EQ(c->Width(), 110);
    EXPECT_EQ(c->Height(), box->Height() + 22);
    EXPECT_EQ(c->WindowMinSize(), (TPoint{50, box->Height() + 22}));
    EXPECT_EQ(c->Version(), "2001.1");
    EXPECT_TRUE(c->ShowActualValue);
    EXPECT_FALSE(c->UseActiveValue || c->UsePassiveValue);
    EXPECT_TRUE(c->ListClosed());
    EXPECT_EQ(HandleOf(c, "Actions"), 0u);
    EXPECT_EQ(HandleOf(c, "Caption"), 0u);
    // Starts at 99 so that the expected 0 can only come from the call.
    uint32_t handle = 99;
    TXqEventClass cls;
    ASSERT_TRUE(c->EventNameToHandle("ValueChanged", handle, cls));
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(UserEventDescription(c, "ValueChanged"), "Value changed");
    // Only enumerations and Booleans, whatever the candidate.
    for (uint32_t type : {xqvtInteger, xqvtDouble, xqvtString}) EXPECT_FALSE(c->CanClientHandle(nullptr, type, ""));
    EXPECT_TRUE(c->CanClientHandle(nullptr, xqvtBoolean, ""));
    EXPECT_TRUE(c->CanClientHandle(nullptr, xqvtEnumeration, ""));
}

TEST(ComboPanel, TheFirstConnectionGivesTheTextsAndOnlyMatchingOnesFollow) {
    TComboSheet w;
    // Set before the editor is bound, because the first connection takes its selection from the
    // current value: true must give index 1.
    w.Pump->Armed = true;
    TEditor editor(w.Combo);
    EXPECT_TRUE(editor.Offers("Pump", "Power switch"));
    EXPECT_FALSE(editor.Offers("Pump", "Level"));
    editor.Add("Pump", "Armed");
    ASSERT_EQ(w.Combo->ConnectionCount(), 1);
    EXPECT_EQ(w.Shown(), (std::vector<std::string>{"False", "True"}));
    EXPECT_EQ(w.Combo->ActiveComboItem(), 1);
    EXPECT_EQ(w.Combo->ComboBox()->ItemIndex(), 1);
    // Now only properties with the same texts are offered and added.
    EXPECT_TRUE(editor.Offers("Spare pump", "Switch position"));
    EXPECT_TRUE(editor.Offers("Spare pump", "Armed"));
    EXPECT_FALSE(editor.Offers("Spare pump", "Power switch"));
    EXPECT_FALSE(editor.Offers("Pump", "Operating mode"));
    // An enumeration joins a Boolean here, which is allowed because both offer False and True.
    editor.Add("Spare pump", "Switch position");
    EXPECT_EQ(w.Combo->ConnectionCount(), 2);
    // This item never joins the panel. The check below fills in its target and type from the two
    // names, so the refusal that follows comes from Off and On differing from False and True.
    TQvControlSourcePropListItem power;
    power.FPanelName = "Pump1";
    power.FPropertyName = "Power";
    ASSERT_TRUE(w.Combo->CheckPropertyConnnectionNoEventLink(&power));
    EXPECT_FALSE(w.Combo->CanClientHandle(&power, power.PropertyVarType, ""));
    // Asked about as a Boolean, the item's texts would match those shown, so only the nonzero data
    // type can cause this refusal.
    power.FDataType = 1;
    EXPECT_FALSE(w.Combo->CanClientHandle(&power, xqvtBoolean, ""));
    // An enumeration as the first connection selects the item of its current value.
    TComboSheet v;
    v.Pump->Mode = 2;
    TEditor other(v.Combo);
    other.Add("Pump", "Operating mode");
    EXPECT_EQ(v.Shown(), (std::vector<std::string>{"Manual", "Auto", "Remote"}));
    EXPECT_EQ(v.Combo->ActiveComboItem(), 2);
}

TEST(ComboPanel, AChoiceWritesItsIndexIntoEveryConnectionThenFiresOnce) {
    TComboSheet w;
    w.Combo->AddConnection(NewConnection("Pump1", "Mode"));
    // No panel has this name. The connection stands between two that resolve, to show that the
    // write loop passes over it and still reaches the last.
    w.Combo->AddConnection(NewConnection("Gone1", "Mode"));
    w.Combo->AddConnection(NewConnection("Pump2", "Mode"));
    // Keeps the unresolved connection in the list during loading, so that three remain. It is
    // reset right after the call because other tests share the flag.
    DisableProperyDelete = true;
    w.Combo->LoadFinished();
    DisableProperyDelete = false;
    ASSERT_EQ(w.Combo->ConnectionCount(), 3);
    EXPECT_EQ(w.Shown(), (std::vector<std::string>{"Manual", "Auto", "Remote"}));
    // Attached after loading, so the log holds only what the pick causes.
    TUserEventLog events(w.Combo);
    w.Pick(2);
    EXPECT_TRUE(w.Combo->ListClosed());
    EXPECT_EQ(w.Combo->ActiveComboItem(), 2);
    EXPECT_EQ(w.Pump->Mode, Variant(2));
    // The pump keeps a Variant as it came, so this sees the integer type that ComboChange sends.
    EXPECT_EQ(w.Pump->Mode.VarType(), varInteger);
    EXPECT_EQ(w.Spare->Mode, Variant(2));
    EXPECT_EQ(w.Combo->Connection(0)->FActiveValue, Variant(2));
    // A single entry although two pumps were written: the event comes after the loop, not from
    // within it.
    EXPECT_EQ(events.Events, (std::vector<std::string>{"0/"}));
}

TEST(ComboPanel, ATargetsValueIsShownUnlessTheListIsOpen) {
    TComboSheet w;
    w.Combo->AddConnection(NewConnection("Pump1", "Mode"));
    // The two connections offer different texts, which the editor would refuse. Added directly,
    // they let one panel hear from an enumeration and a Boolean.
    w.Combo->AddConnection(NewConnection("Pump2", "Armed"));
    w.Combo->LoadFinished();
    TUserEventLog events(w.Combo);
    Write(w.Pump, "Mode", 1);
    EXPECT_EQ(w.Combo->ComboBox()->ItemIndex(), 1);
    EXPECT_EQ(w.Combo->ActiveComboItem(), 1);
    Write(w.Spare, "Armed", true);
    EXPECT_EQ(w.Combo->ActiveComboItem(), 1);
    // True gave index 1, which was selected already; only the step back to 0 shows that the
    // Boolean moves the selection.
    Write(w.Spare, "Armed", false);
    EXPECT_EQ(w.Combo->ActiveComboItem(), 0);
    // A value that is no index changes nothing.
    Write(w.Pump, "Mode", "Auto");
    EXPECT_EQ(w.Combo->ActiveComboItem(), 0);
    // While the operator has the list open, the selection stays.
    w.Combo->ComboBox()->SetDroppedDown(true);
    EXPECT_FALSE(w.Combo->ListClosed());
    Write(w.Pump, "Mode", 2);
    EXPECT_EQ(w.Combo->ComboBox()->ItemIndex(), 0);
    w.Combo->ComboBox()->SetDroppedDown(false);
    EXPECT_TRUE(w.Combo->ListClosed());
    // Closing the list does not bring in the value that came meanwhile, so it is written again.
    Write(w.Pump, "Mode", 2);
    EXPECT_EQ(w.Combo->ComboBox()->ItemIndex(), 2);
    // Nothing was written back.
    EXPECT_TRUE(events.Events.empty());
    EXPECT_EQ(w.Spare->Armed, Variant(false));
}

TEST(ComboPanel, TheListFollowsTheTargetsProperties) {
    TComboSheet w;
    w.Combo->AddConnection(NewConnection("Pump1", "Mode"));
    w.Combo->LoadFinished();
    // Item 1 is selected beforehand to show that the index survives the change, although its text
    // goes from Auto to Remote.
    w.Combo->SetActiveComboItem(1);
    w.Pump->RegisterMode({"Local", "Remote"});
    // Announces the change; DoOnEventlinkPropertyChanged then fetches the new texts from the pump.
    w.Pump->UpdatedProperties();
    EXPECT_EQ(w.Shown(), (std::vector<std::string>{"Local", "Remote"}));
    EXPECT_EQ(w.Combo->ComboBox()->ItemIndex(), 1);
    // A property that is gone takes its connection, and the list, with it.
    w.Pump->RemovePropertyByName("Mode");
    w.Pump->UpdatedProperties();
    EXPECT_EQ(w.Combo->ConnectionCount(), 0);
    EXPECT_TRUE(w.Shown().empty());
}

TEST(ComboPanel, TheListEmptiesWhenItsOnlySourceGoes) {
    TComboSheet w;
    w.Combo->AddConnection(NewConnection("Pump2", "Switch"));
    w.Combo->LoadFinished();
    EXPECT_EQ(w.Shown(), (std::vector<std::string>{"False", "True"}));
    // The pump is destroyed while connected, and w.Spare must not be used after this. The panel
    // loses its only connection and clears the combo box, which leaves no item selected, hence the
    // index of -1 below.
    delete w.Spare;
    EXPECT_EQ(w.Combo->ConnectionCount(), 0);
    EXPECT_TRUE(w.Shown().empty());
    EXPECT_EQ(w.Combo->ComboBox()->ItemIndex(), -1);
}

TEST(ComboPanel, DropDownWidth) {
    // Frames of 9 and 10 lie on either side of the limit: 9 is replaced by the fixed 20 and gives
    // 120, while 10 is added as it is and gives 110.
    const struct {
        int Text;
        bool Scrolls;
        int Frame;
        int Width;
    } cases[] = {{100, false, 2, 100}, {100, true, 2, 120}, {100, true, 9, 120},
                 {100, true, 10, 110}, {100, true, 17, 117}, {0, true, 2, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TQvCtrlSrcCliCombo::DropDownWidth(c.Text, c.Scrolls, c.Frame), c.Width)
            << c.Text << " " << c.Scrolls << " " << c.Frame;
    }
    // A list longer than its drop-down count makes room for its scroll bar.
    TComboSheet w;
    w.Combo->AddConnection(NewConnection("Pump1", "Mode"));
    w.Combo->LoadFinished();
    std::vector<std::string> items;
    // Twelve items are more than the list shows at once, so it scrolls. The long text sits at
    // index 7, so measuring just the first or the last item would give a wrong width.
    for (int i = 0; i < 12; ++i) items.push_back(i == 7 ? "A rather long operating mode" : "Mode " + std::to_string(i));
    w.Pump->RegisterMode(items);
    w.Pump->UpdatedProperties();
    TComboBox* box = w.Combo->ComboBox();
    const int text = ScreenTextExtent(box->Font(), "A rather long operating mode").cx + ScreenTextExtent(box->Font(), "0").cx;
    box->SetDroppedDown(true);
    // The 17 is the frame measured on the open list; being at least 10, it is added unchanged.
    EXPECT_EQ(box->DroppedWidth(), text + 17);
    // The list window is never narrower than the combo box, whatever width was asked for.
    EXPECT_EQ(box->ListWindow()->Width(), std::max(box->Width(), text + 17));
    box->SetDroppedDown(false);
}

TEST(ComboPanel, AProjectIsSavedByteForByteAndShowsItsFirstConnectionsTexts) {
    const char* const project =
        "object Worksheet: TQvPageControl\n"
        "  Width = 640\n"
        "  Height = 400\n"
        "  object Page1: TQvPanelTabPage\n"
        "    Caption = 'Operate'\n"
        "    object Pump1: TPump\n"
        "      Left = 8\n"
        "      Top = 8\n"
        "      ObjectDescription = 'Pump'\n"
        "    end\n"
        "    object Combo1: TQvCtrlSrcCliCombo\n"
        "      Left = 100\n"
        "      Top = 8\n"
        "      ObjectDescription = 'Mode choice'\n"
        "      ActiveComboItem = 2\n"
        "      ComboFont.Height = -15\n"
        "      ControlSourceClientEx = (\n"
        "        '[General]'\n"
        "        'PanelEnabled=1'\n"
        "        '[Listitems]'\n"
        "        'Len=1'\n"
        "        'listitem.0.FPanelName=Pump1'\n"
        "        'listitem.0.FPropertyName=Mode'\n"
        "        'listitem.0.FDataType=0'\n"
        "        'listitem.0.vartypeinfo=3'\n"
        "        'listitem.0.FActiveValue=2'\n"
        "        'listitem.0.FPassiveValue=0')\n"
        "    end\n"
        "  end\n"
        "end\n";
    TFormMain host(nullptr);
    const std::string canonical = LoadProjectText(host, project);
    TFormMain again(nullptr);
    // The first load only brings the text into its saved form. Comparing a second round with that
    // form, and not with the literal above, keeps differences in how the literal was written out
    // of the test.
    EXPECT_EQ(LoadProjectText(again, canonical), canonical);
    // The combo box is the panel's own, never the project's.
    EXPECT_EQ(canonical.find("TComboBox"), std::string::npos) << canonical;
    auto* combo = dynamic_cast<TQvCtrlSrcCliCombo*>(again.Worksheet()->FindComponent("Combo1"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->ActiveComboItem(), 2);
    EXPECT_EQ(combo->ComboFont()->Height(), -15);
    ASSERT_EQ(combo->ConnectionCount(), 1);
    EXPECT_EQ(combo->ComboBox()->Items()->Count(), 3);
    // The stored index 2 has no text of its own in the project, so "Remote" can appear only if the
    // list was rebuilt from Pump1's Mode and the index selected again.
    EXPECT_EQ(combo->ComboBox()->Text(), "Remote");
}

TEST(ComboPanel, PageWritesOnApplyAndOkAndNothingOnCancel) {
    for (const TPagePress& c : PagePresses) {
        // A fresh sheet for each button, so what one press wrote cannot reach the next case.
        TComboSheet w;
        w.Combo->SetDesignMode(true);
        w.Combo->CallSetup();
        auto* page = dynamic_cast<TFormWizardPropertyPageComboBox*>(w.Host.CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Owner(), w.Combo);
        EXPECT_EQ(page->EName->Text(), "Mode choice");
        EXPECT_EQ(page->PFont->Caption(), "Arial");
        EXPECT_EQ(page->PGCMain->ActivePage(), page->TSGeneral);
        EXPECT_EQ(page->CtrlClientPropSelector1->GetTheComponent(), w.Combo);
        EXPECT_EQ(page->TSControlSource->Hint(), "Add the properties you want to control.");
        page->EName->SetText("Pump mode");
        {
            // The font dialog is modal, so its responder must be in place before the click. The
            // braces end its scope before the page's own button is pressed.
            TModalResponderScope font([](TCustomForm& Form) {
                auto& dialog = dynamic_cast<TFontDialogWindow&>(Form);
                dialog.SizeEdit->SetText("14");
                dialog.OkButton->Click();
            });
            page->PFont->Click();
        }
        (AspectFactoryConnection->*c.Press)();
        EXPECT_EQ(w.Combo->ObjectDescription(), c.Written ? "Pump mode" : "Mode choice");
        // 8 is the size the panel starts with, so finding it again shows that the 14 chosen in the
        // dialog stayed on the page.
        EXPECT_EQ(w.Combo->ComboFont()->Size(), c.Written ? 14 : 8);
        EXPECT_EQ(w.Host.CurrentPage() == page, c.StaysOpen);
        // A page that is still open after its button is cancelled here, so each case ends without
        // a current page.
        if (c.StaysOpen) AspectFactoryConnection->Cancel();
        Application->ProcessMessages();
        EXPECT_EQ(w.Host.CurrentPage(), nullptr);
    }
}
