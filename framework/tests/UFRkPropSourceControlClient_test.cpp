/*
 * Drives the connection property page as a user would, with simulated clicks, keys and typing, and
 * checks what happens to the connections of a test client. A responder scope is set up before
 * ShowModal and acts on the form while it is shown; RunPage wraps this, while tests that count
 * rounds or check other ways of closing build the page themselves. Edits go straight into the
 * client's connection list, so many checks read the client while the page is still open. The
 * page's Client has to be set before ShowModal.
 */
#include "framework/UFRkPropSourceControlClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "framework/tests/ConnectionTestPanels.h"
#include "platform/os/helpviewer.h"
#include "platform/stream/filer.h"
#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/messages.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKTransparentPageControl.h"
#include "toolkit/UHTMLHelp.h"
#include "toolkit/UTDColorDialog.h"

using namespace conntest;

namespace {

// A reference cast throws std::bad_cast when some other form turns up, so a test cannot go on with
// the wrong dialog.
TQvSourceControlPropertyPage& Page(TCustomForm& Form) { return dynamic_cast<TQvSourceControlPropertyPage&>(Form); }

// Opens the client's page; Act runs while it is shown, then (unless Act ended it) OK is pressed.
// Other modal forms opened meanwhile go to Other.
template <class TClient>
TModalResult RunPage(TClient* Client, const std::function<void(TQvSourceControlPropertyPage&)>& Act,
                     const std::function<void(TCustomForm&)>& Other = nullptr) {
    // The responder can be called for the page and for a modal form opened on top of it, such as
    // the colour dialog. The pointer cast tells them apart without throwing.
    ResponderScope scope([&](TCustomForm& form) {
        auto* page = dynamic_cast<TQvSourceControlPropertyPage*>(&form);
        if (!page) {
            if (Other) Other(form);
            return;
        }
        Act(*page);
        // Act may have pressed a button already, and a second press would replace its result. If
        // the page is still undecided, OK is what lets ShowModal return.
        if (page->ModalResult() == mrNone) page->OkButton->Click();
    });
    const std::unique_ptr<TQvSourceControlPropertyPage> page(New<TQvSourceControlPropertyPage>(Client));
    // OK closes the page only when a client is set, as the CloseQuery checks below show, so this
    // comes before ShowModal.
    page->Client = Client;
    return page->ShowModal();
}

// Lists the visible value controls as text, row by row: actual, active, passive, and within a row
// edit, panel, list. A hidden control adds nothing, so {"edit 3", "edit 3"} also tells that one
// row is not shown, and an empty result means that no editor is shown at all.
std::vector<std::string> Visible(TQvPropConnectionEditor& E) {
    std::vector<std::string> shown;
    for (auto row : {TQvPropConnectionEditor::vrActual, TQvPropConnectionEditor::vrActive,
                     TQvPropConnectionEditor::vrPassive}) {
        if (E.ValueEdit(row)->Visible()) shown.push_back("edit " + E.ValueEdit(row)->Text());
        // The colour is written as a decimal number: red has 255 in the low byte and reads "panel
        // 255".
        if (E.ValuePanel(row)->Visible()) shown.push_back("panel " + std::to_string(E.ValuePanel(row)->Color()));
        if (E.ValueComboBox(row)->Visible()) shown.push_back("list " + E.ValueComboBox(row)->Text());
    }
    return shown;
}

}  // namespace

// Goes the whole way from the page to a second form: two connections are made and edited, the form
// is written as text and read back, and the loaded client must drive its targets with the edited
// values.
TEST(ConnectionPage, AUserConnectsTwoPanelsAndTheConnectionSurvivesSaveAndLoad) {
    // Declared outside the block because it has to outlive the worksheet. The first form is gone
    // when the text is read, so the copy cannot lean on its components.
    std::string text;
    {
        TEdWorksheet<> w;
        w.Client->SetCaption("Power");
        bool shown = false;
        ResponderScope scope([&](TCustomForm& form) {
            TQvSourceControlPropertyPage& page = Page(form);
            // The responder may be called again while the page is open; the guard lets the steps
            // run once. The flag also proves after CallSetup that the page came up.
            if (shown) return;
            shown = true;
            EXPECT_EQ(page.HVKDialogBackGroundPanel1->Caption(), "Properties of Test switch : Power");
            EXPECT_TRUE(page.TSControlSource->Visible());
            EXPECT_EQ(page.TSControlSource->Caption(), "Control source");
            // Sorted by panel description; the panel without properties is not offered.
            std::vector<std::string> panels;
            for (TTreeNode* n = page.AvaiblePropTreeView->Items()->GetFirstNode(); n; n = n->GetNextSibling()) {
                panels.push_back(n->Text());
            }
            EXPECT_EQ(panels, (std::vector<std::string>{"Heater", "Lamp", "Switch"}));
            EXPECT_EQ(page.SelectedPropTreeView->Items()->Count(), 0);

            ChooseProperty(page.AvaiblePropTreeView, "Heater", "Level of the heater");
            SimulateClick(page.AddPropToActiveListButton, mbLeft, {}, 10, 10);
            // A failing ASSERT returns from this lambda only. It is needed here because
            // Connection(0) is read next.
            ASSERT_EQ(w.Client->ConnectionCount(), 1);
            EXPECT_EQ(TreeTexts(page.SelectedPropTreeView), (std::vector<std::string>{"Heater [Level of the heater]"}));
            // The new connection is selected and its float editors show its values.
            EXPECT_EQ(page.EditedConnection(), w.Client->Connection(0));
            // Three entries, since the passive row is shown too; with UsePassiveValue off, a later
            // test gets two.
            EXPECT_EQ(Visible(page), (std::vector<std::string>{"edit 1.5", "edit 1.5", "edit 1.5"}));
            EXPECT_FALSE(page.ActualValueSmartEdit->Enabled());
            EXPECT_EQ(page.ActiveValueSmartEdit->InputType(), SmartEditFloat);

            // Focus and a full selection come first, so that the typed text replaces 1.5 instead
            // of being added to it.
            page.ActiveValueSmartEdit->SetFocus();
            page.ActiveValueSmartEdit->SelectAll();
            SimulateTyping(page.ActiveValueSmartEdit, "7,25");  // the key filter makes it 7.25
            // Tab commits the text: the conversion runs inside this call, which is why the test
            // with the unconvertible text catches its exception here.
            SimulateKeyDown(page.ActiveValueSmartEdit, VK_TAB, {});
            page.PassiveValueSmartEdit->SetFocus();
            page.PassiveValueSmartEdit->SelectAll();
            SimulateTyping(page.PassiveValueSmartEdit, "0");
            SimulateKeyDown(page.PassiveValueSmartEdit, VK_TAB, {});
            EXPECT_EQ(w.Client->Connection(0)->FActiveValue.AsDouble(), 7.25);

            // The tree does not scroll: the user closes the heater's folder first.
            OpenFolder(page.AvaiblePropTreeView, NodeNamed(page.AvaiblePropTreeView, "Heater"));
            ChooseProperty(page.AvaiblePropTreeView, "Lamp", "Operating mode");
            SimulateClick(page.AddPropToActiveListButton, mbLeft, {}, 10, 10);
            EXPECT_EQ(TreeTexts(page.SelectedPropTreeView),
                      (std::vector<std::string>{"Heater [Level of the heater]", "Lamp [Operating mode]"}));
            // Adding the lamp has moved the editors on to the new connection, so this text goes to
            // the lamp and leaves the heater's 7.25 alone.
            page.ActiveValueSmartEdit->SetFocus();
            page.ActiveValueSmartEdit->SelectAll();
            SimulateTyping(page.ActiveValueSmartEdit, "Heating");
            SimulateKeyDown(page.ActiveValueSmartEdit, VK_TAB, {});

            // Lets pending messages, paints among them, run before the picture is taken.
            Application->ProcessMessages();
            std::filesystem::create_directories(QV_TEST_PICTURES);
            EXPECT_TRUE(TakeScreenshot(&form, std::string(QV_TEST_PICTURES) + "/UFRkPropSourceControlClient.png"));
            SimulateClick(page.OkButton, mbLeft, {}, 10, 10);
        });
        // Starts as true, so the false found after CallSetup can only come from the handler having
        // been called with false.
        bool changed = true;
        w.Client->OnPanelChanged = [&](bool c) { changed = c; };
        w.Client->CallSetup();
        EXPECT_TRUE(shown);
        EXPECT_FALSE(changed);
        ASSERT_EQ(w.Client->ConnectionCount(), 2);
        text = ComponentToText(&w.Form);
    }
    TForm copy(nullptr);
    ReadComponentTextInto(text, &copy);
    auto* client = dynamic_cast<TEdClient*>(copy.FindComponent("Switch1"));
    auto* heater = dynamic_cast<TEdTarget*>(copy.FindComponent("Heater1"));
    auto* lamp = dynamic_cast<TEdTarget*>(copy.FindComponent("Lamp1"));
    ASSERT_TRUE(client && heater && lamp);
    // LoadFinished follows the reading and comes before Operate, the same order the other tests
    // keep after AddConnection.
    client->LoadFinished();
    ASSERT_EQ(client->ConnectionCount(), 2);
    // Operate(true) writes the active values, 7.25 and Heating. Operate(false) writes the passive
    // ones: the typed 0 for the heater, and Idle for the lamp, whose passive value was not edited.
    client->Operate(true);
    EXPECT_EQ(heater->Level.AsDouble(), 7.25);
    EXPECT_EQ(lamp->Mode.AsString(), "Heating");
    client->Operate(false);
    EXPECT_EQ(heater->Level.AsDouble(), 0.0);
    EXPECT_EQ(lamp->Mode.AsString(), "Idle");
}

// Each case ends the page in a different way and names the result it must give. Enter and Escape
// are sent to the tree, not to a button, so the page has to turn them into OK and Cancel itself.
// Apply and CloseQuery follow separately, since neither fits the one-round pattern.
TEST(ConnectionPage, ButtonsKeysAndTheCloseIconEndThePageAsTheySay) {
    const struct {
        const char* what;
        std::function<void(TQvSourceControlPropertyPage&)> act;
        TModalResult result;
    } cases[] = {
        {"Ok", [](TQvSourceControlPropertyPage& p) { p.OkButton->Click(); }, mrOk},
        {"Cancel", [](TQvSourceControlPropertyPage& p) { p.CancelButton->Click(); }, mrCancel},
        {"Enter", [](TQvSourceControlPropertyPage& p) { SimulateKeyPress(p.AvaiblePropTreeView, '\r'); }, mrOk},
        {"Escape", [](TQvSourceControlPropertyPage& p) { SimulateKeyPress(p.AvaiblePropTreeView, '\x1b'); }, mrCancel},
        {"close icon",
         [](TQvSourceControlPropertyPage& p) {
             // The icon has no control of its own to click, so the click goes to the panel, at the
             // middle of the icon's rectangle.
             const TRect r = p.HVKDialogBackGroundPanel1->CloseIconRect();
             SimulateClick(p.HVKDialogBackGroundPanel1, mbLeft, {}, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
         },
         mrCancel},
    };
    TEdWorksheet<> w;
    for (const auto& c : cases) {
        int rounds = 0;
        ResponderScope scope([&](TCustomForm& form) {
            ++rounds;
            Application->ProcessMessages();
            c.act(Page(form));
        });
        // A new page for each case, so that neither the result nor the help topic carries over
        // from the one before.
        auto page = std::unique_ptr<TQvSourceControlPropertyPage>(New<TQvSourceControlPropertyPage>(w.Client));
        page->Client = w.Client;
        // Filled in so that the empty topic afterwards proves that it was cleared, whichever way
        // the page ended.
        page->HelpTopic = "Switches";
        EXPECT_EQ(page->ShowModal(), c.result) << c.what;
        // One round means that the first action was enough to end the page.
        EXPECT_EQ(rounds, 1) << c.what;
        EXPECT_EQ(page->HelpTopic, "") << c.what;
    }

    // Apply keeps the page open and captions it anew; the next round ends it.
    int rounds = 0;
    ResponderScope scope([&](TCustomForm& form) {
        TQvSourceControlPropertyPage& page = Page(form);
        if (++rounds == 1) {
            // The client is renamed while the page is open, so the title checked after Apply has
            // to be taken from the client anew.
            w.Client->SetCaption("Renamed");
            page.ApplyButton->Click();
            EXPECT_EQ(page.HVKDialogBackGroundPanel1->Caption(), "Properties of Test switch : Renamed");
        } else {
            page.CancelButton->Click();
        }
    });
    auto page = std::unique_ptr<TQvSourceControlPropertyPage>(New<TQvSourceControlPropertyPage>(w.Client));
    page->Client = w.Client;
    EXPECT_EQ(page->ShowModal(), mrCancel);
    EXPECT_EQ(rounds, 2);

    // OK needs a client; no other result closes the page.
    const struct {
        bool client;
        TModalResult result;
        bool closes;
    } queries[] = {{true, mrOk, true}, {false, mrOk, false}, {false, mrCancel, true}, {true, 6, false}, {true, mrYes + 1, false}};
    for (const auto& q : queries) {
        // CloseQuery is asked directly, with no modal loop running, so client and result can be
        // paired freely. Without a client mrOk is refused but mrCancel is let through; 6 and mrYes
        // + 1 are refused even with a client.
        page->Client = q.client ? w.Client : nullptr;
        page->SetModalResult(q.result);
        EXPECT_EQ(page->CloseQuery(), q.closes) << q.result << " " << q.client;
    }
}

TEST(ConnectionPage, ShowsTheEditorsOfEachKindAndWritesTheEditsIntoTheConnection) {
    TEdWorksheet<> w;
    // The connections are addressed by index below, in this order: Count 0, Colour 1, Mode 2,
    // Level 3, Action 4, Armed 5, Bare 6.
    for (const char* property : {"Count", "Colour", "Mode", "Level", "Action", "Armed", "Bare"}) {
        w.Client->AddConnection(NewConnection("Heater1", property));
    }
    w.Client->LoadFinished();
    ASSERT_EQ(w.Client->ConnectionCount(), 7);
    w.Client->Connection(5)->FActiveValue = Variant(1);  // Armed: converted to a Boolean when shown
    // Hides the passive row, which is why each list expected below has two entries, actual and
    // active.
    w.Client->UsePassiveValue = false;

    const struct {
        const char* property;
        std::vector<std::string> shown;
    } cases[] = {
        {"Pulse count", {"edit 3", "edit 3"}},
        {"Lamp colour", {"panel 255", "panel 255"}},
        {"Operating mode", {"edit Idle", "edit Idle"}},
        {"Level of the heater", {"edit 1.5", "edit 1.5"}},
        {"Heater action", {"list Stop", "list Stop"}},
        {"Armed", {"list False", "list True"}},
        {"Bare value", {"edit ", "edit "}},
    };
    int colour = 0;
    RunPage(w.Client, [&](TQvSourceControlPropertyPage& page) {
        EXPECT_TRUE(page.ActualValueLabel->Visible());
        EXPECT_FALSE(page.PassiveValueLabel->Visible());
        // The short tree does not scroll: the entries are chosen as a scrolled tree would show them.
        auto choose = [&page](const char* property) {
            page.SelectedPropTreeView->SetSelected(
                NodeNamed(page.SelectedPropTreeView, property, NodeNamed(page.SelectedPropTreeView, "Heater")));
            // Selecting in code is followed by the handler that a click would run, which brings up
            // the editors of the chosen entry.
            page.SelectedPropTreeViewClick(page.SelectedPropTreeView);
        };
        for (const auto& c : cases) {
            choose(c.property);
            EXPECT_EQ(Visible(page), c.shown) << c.property;
        }
        // Showing the entry was enough to change the stored type: the value went in as the integer
        // 1 and was not edited.
        EXPECT_EQ(VarType(w.Client->Connection(5)->FActiveValue), varBoolean);

        choose("Heater action");
        // The list shows texts such as Stop, yet the connection takes a number: picking entry 1
        // stores 1.
        page.ActiveValueComboBox->SelectByUser(1);
        EXPECT_EQ(w.Client->Connection(4)->FActiveValue.AsInteger(), 1);

        choose("Pulse count");
        page.ActiveValueSmartEdit->SetFocus();
        page.ActiveValueSmartEdit->SelectAll();
        SimulateTyping(page.ActiveValueSmartEdit, "12x");  // the filter refuses the letter
        SimulateKeyDown(page.ActiveValueSmartEdit, VK_TAB, {});
        // The typed 12 must arrive as an integer and not as text, so the type is checked as well
        // as the value.
        EXPECT_EQ(VarType(w.Client->Connection(0)->FActiveValue), varInteger);
        EXPECT_EQ(w.Client->Connection(0)->FActiveValue.AsInteger(), 12);

        choose("Lamp colour");
        // This click opens the colour dialog, and the second lambda picks a colour and presses OK
        // in it. The checks below run once the dialog is done.
        SimulateClick(page.ActiveValuePanel, mbLeft, {}, 5, 5);
        EXPECT_EQ(colour, 1);
        EXPECT_EQ(page.ActiveValuePanel->Color(), w.Client->Connection(1)->FActiveValue.AsInteger());
        // RGB keeps red in the low byte, so this is 0 + 255 * 256 + 255 * 65536 = 16776960.
        EXPECT_EQ(w.Client->Connection(1)->FActiveValue.AsInteger(), static_cast<int>(RGB(0, 255, 255)));
    },
    [&](TCustomForm& form) {
        ++colour;
        auto& dialog = dynamic_cast<TColorDialogForm&>(form);
        dialog.ColorButton(12)->Click();
        dialog.OkButton->Click();
    });
}

TEST(ConnectionPage, ATextThatDoesNotConvertReachesTheUserAndTheValueStays) {
    TEdWorksheet<> w;
    w.Client->AddConnection(NewConnection("Heater1", "Bare"));
    w.Client->LoadFinished();
    RunPage(w.Client, [&](TQvSourceControlPropertyPage& page) {
        ChooseProperty(page.SelectedPropTreeView, "Heater", "Bare value");
        EXPECT_EQ(page.ActiveValueSmartEdit->Text(), "");  // no handler: no value
        page.ActiveValueSmartEdit->SetFocus();
        // Leaving the field converts its empty text, and the exception comes out through the
        // simulated key. The null checked next shows that the failed conversion wrote nothing.
        EXPECT_THROW(SimulateKeyDown(page.ActiveValueSmartEdit, VK_TAB, {}), EConvertError);
        EXPECT_TRUE(VarIsNull(w.Client->Connection(0)->FActiveValue));
    });
}

// Runs with two kinds of client, because removing the last connection differs between them: the
// action counter is asked with true each time and FirstConnection turns true, while the plain
// client is asked with false and it stays false.
TEST(ConnectionPage, RemovingAndMovingActOnTheListAtOnce) {
    TEdWorksheet<TEdActionCounter> w;
    TEdWorksheet<> plain;
    // The casts give both elements the same type, which the range needs to be deduced.
    for (TEdClient* client : {static_cast<TEdClient*>(w.Client), static_cast<TEdClient*>(plain.Client)}) {
        client->AddConnection(NewConnection("Heater1", "Level"));
        client->AddConnection(NewConnection("Lamp1", "Mode"));
        client->LoadFinished();
    }
    RunPage(w.Client, [&](TQvSourceControlPropertyPage& page) {
        ChooseProperty(page.SelectedPropTreeView, "Lamp", "Operating mode");
        // The lamp goes from index 1 to 0. The move drops the selection and with it the editors,
        // so the entry has to be chosen again before the next click.
        SimulateClick(page.ItemUpButton, mbLeft, {}, 5, 5);
        EXPECT_EQ(w.Client->Connection(0)->FPropertyName, "Mode");
        EXPECT_EQ(page.SelectedPropTreeView->Selected(), nullptr);
        EXPECT_TRUE(Visible(page).empty());
        ChooseProperty(page.SelectedPropTreeView, "Lamp", "Operating mode");
        SimulateClick(page.ItemUpButton, mbLeft, {}, 5, 5);  // already first
        EXPECT_EQ(w.Client->Connection(0)->FPropertyName, "Mode");

        // The move that had no effect left the lamp selected, so this removes it without a new
        // choice.
        SimulateClick(page.RemovePropFromActiveListButton, mbLeft, {}, 5, 5);
        ASSERT_EQ(w.Client->ConnectionCount(), 1);
        EXPECT_EQ(page.EditedConnection(), nullptr);
        // Removing the last connection of an action counter asks with the candidates themselves.
        ChooseProperty(page.SelectedPropTreeView, "Heater", "Level of the heater");
        // Cleared just before the click, so that only the questions asked by this removal are
        // judged.
        w.Client->AskedWith.clear();
        SimulateClick(page.RemovePropFromActiveListButton, mbLeft, {}, 5, 5);
        EXPECT_EQ(w.Client->ConnectionCount(), 0);
        EXPECT_TRUE(page.FirstConnection());
        // An empty list would satisfy all_of as well, so it is ruled out first.
        ASSERT_FALSE(w.Client->AskedWith.empty());
        EXPECT_TRUE(std::all_of(w.Client->AskedWith.begin(), w.Client->AskedWith.end(), [](bool b) { return b; }));
        EXPECT_EQ(page.SelectedPropTreeView->Items()->Count(), 0);
    });
    RunPage(plain.Client, [&](TQvSourceControlPropertyPage& page) {
        ChooseProperty(page.SelectedPropTreeView, "Heater", "Level of the heater");
        SimulateClick(page.RemovePropFromActiveListButton, mbLeft, {}, 5, 5);
        ChooseProperty(page.SelectedPropTreeView, "Lamp", "Operating mode");
        plain.Client->AskedWith.clear();
        SimulateClick(page.RemovePropFromActiveListButton, mbLeft, {}, 5, 5);
        EXPECT_FALSE(page.FirstConnection());
        ASSERT_FALSE(plain.Client->AskedWith.empty());
        EXPECT_TRUE(std::none_of(plain.Client->AskedWith.begin(), plain.Client->AskedWith.end(), [](bool b) { return b; }));
    });
}

TEST(ConnectionPage, CandidatesNameTheirOwnPropertyAndAVanishedPropertyShowsNoEditors) {
    TEdWorksheet<> w;
    // Both properties get the description "Level" on the same panel, so only the property name
    // tells their candidates apart.
    for (const char* name : {"A", "B"}) w.Heater->RegisterProperty("Level", name, nullptr, xqvtInteger, "", false, 0, 0, 0);
    RunPage(w.Client, [&](TQvSourceControlPropertyPage& page) {
        std::vector<std::string> names;
        for (int i = 0; i < page.AvailableList()->Count(); ++i) {
            auto* c = static_cast<TQvControlSourcePropListItem*>(page.AvailableList()->Items(i));
            // The comparison is exact, which keeps "Level of the heater" out of the list.
            if (c->FPanelName == "Heater1" && c->PropertyDescription == "Level") names.push_back(c->FPropertyName);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
        TTreeNode* heater = NodeNamed(page.AvaiblePropTreeView, "Heater");
        OpenFolder(page.AvaiblePropTreeView, heater);
        // A search by text cannot tell the two nodes apart, so they are collected in tree order;
        // levels[1] is then the one for B.
        std::vector<TTreeNode*> levels;
        for (int i = 0; i < heater->Count(); ++i) {
            if (heater->Item(i)->Text() == "Level") levels.push_back(heater->Item(i));
        }
        ASSERT_EQ(levels.size(), 2u);
        ClickNode(page.AvaiblePropTreeView, levels[1]);
        SimulateClick(page.AddPropToActiveListButton, mbLeft, {}, 5, 5);
        ASSERT_EQ(w.Client->ConnectionCount(), 1);
        EXPECT_EQ(w.Client->Connection(0)->FPropertyName, "B");

        // The property goes away while its connection stays in the list. The entry can still be
        // chosen, but there is nothing left to edit.
        w.Heater->RemovePropertyByName("B");
        ChooseProperty(page.SelectedPropTreeView, "Heater", "Level");
        EXPECT_EQ(page.EditedConnection(), nullptr);
        EXPECT_TRUE(Visible(page).empty());
    });
}

// The topic is looked up by the client's class name, then under TFormMain; a HelpTopic set on the
// page goes before the client's own. With no list loaded the key stays unhandled.
TEST(ConnectionPage, F1OpensTheClientsTopicElseTheMainTopic) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(QV_TEST_PICTURES) / "page_help";
    fs::create_directories(folder);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the list is read from it.
    std::ofstream(folder / "panels.qvh") << "[TEdClient]\nhelpfile=Panels.chm\ntopic=Switch.htm\n\n"
                                          << "[TFormMain]\nhelpfile=Panels.chm\ntopic=Main.htm\n";
    std::vector<std::string> shown;
    SetHelpViewerHook([&](int command, const std::string& address) {
        if (command == HH_DISPLAY_TOPIC) shown.push_back(address);
    });
    TEdWorksheet<> w;
    TEdWorksheet<TEdSequencer> other;
    const struct {
        bool list;
        TEdClient* client;
        const char* topic;
        bool handled;
        const char* last;
    } cases[] = {
        {true, w.Client, "", true, "Switch.htm"},
        {true, other.Client, "", true, "Main.htm"},  // TEdSequencer is not listed
        {true, w.Client, "TFormMain", true, "Main.htm"},
        {false, w.Client, "", false, ""},
    };
    for (const auto& c : cases) {
        if (c.list) InitHelpTopicList(folder.string());
        else ExitHelpTopicList();
        shown.clear();
        RunPage(c.client, [&](TQvSourceControlPropertyPage& page) {
            page.HelpTopic = c.topic;
            // The handler takes the key by reference and sets it to 0 once it has dealt with it.
            uint16_t key = VK_F1;
            ASSERT_TRUE(page.OnKeyDown);
            page.OnKeyDown(&page, key, {});
            EXPECT_EQ(key == 0, c.handled) << c.topic;
            const std::string last = shown.empty() ? "" : shown.back();
            // Only the end is compared, since the address may carry more in front of the topic.
            // The size check comes first because the subtraction below is unsigned and would wrap
            // for a shorter address.
            EXPECT_TRUE(last.size() >= std::string(c.last).size() &&
                        last.compare(last.size() - std::string(c.last).size(), std::string::npos, c.last) == 0)
                << last;
        });
    }
    // The list and the hook would otherwise outlive this test, and the hook refers to a local
    // variable that ends here.
    ExitHelpTopicList();
    SetHelpViewerHook(nullptr);
}
