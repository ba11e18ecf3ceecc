/*
 * Drives the collector's property page as a user and the host would, and compares what the page
 * shows with what the collector then holds. TPageSheet lays sources out on a form, calls CallSetup
 * and takes the page from THostPages; the tests then click in the trees, press keys or call the
 * page's handlers. Adding and removing act on the collector at once, while OK and Cancel go
 * through AspectFactoryConnection. A closed page stays a component of the collector until messages
 * are processed, so a test that looks for its end must pump them first.
 */
#include "plugins/datasource/UFCollectorProperty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/input.h"
#include "platform/ui/treeview.h"
#include "plugins/datasource/UZmCollector.h"
#include "plugins/datasource/UZmSelector.h"
#include "plugins/datasource/tests/LanekitTest.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"

using namespace lanetest;
using conntest::AddPanel;
using conntest::ClickNode;
using conntest::NodeNamed;

namespace {

// A synchronizer panel of another plug-in: never offered to the collector.
class TQvMasterSyncPanel : public TTestSource {
    // Apart from its class this is a plain TTestSource, so its absence from the offered sources
    // has to come from the class.
    QV_CLASS(TQvMasterSyncPanel, TTestSource)
public:
    using TTestSource::TTestSource;
};

// A source that cannot be driven through properties.
class TMuteSource : public TTestSource {
    QV_CLASS(TMuteSource, TTestSource)
public:
    // The emptied capability set is the sole difference from TTestSource, so it decides that the
    // page leaves this panel out.
    explicit TMuteSource(TComponent* AOwner) : TTestSource(AOwner) { SetControlSourceCapabilities({}); }
};

// Walks the siblings of the first node, so child nodes are left out and the order is that of the
// tree. An empty tree gives an empty vector.
std::vector<std::string> RootTexts(TTreeView* Tree) {
    std::vector<std::string> t;
    for (TTreeNode* n = Tree->Items()->GetFirstNode(); n; n = n->GetNextSibling()) t.push_back(n->Text());
    return t;
}

// A worksheet whose sources have equal descriptions, with panels the page must not offer, and the
// collector's page as the host shows it.
struct TPageSheet {
    // Declared before the panels, whose initializers take it as an argument.
    TForm Sheet{nullptr};
    // The panels are created as AD2, AD1, AD0, the reverse of the order the page should list them
    // in, so a list in creation order would fail the sorting test.
    TTestSource* B = AddPanel<TTestSource>(Sheet, "AD2", "Board", 8);
    TTestSource* A = AddPanel<TTestSource>(Sheet, "AD1", "Board", 96);
    TTestSource* Z = AddPanel<TTestSource>(Sheet, "AD0", "Analog", 184);
    TMuteSource* Mute = AddPanel<TMuteSource>(Sheet, "Mute1", "Mute", 272);
    TQvMasterSyncPanel* Master = AddPanel<TQvMasterSyncPanel>(Sheet, "Master1", "Master", 360);
    TZmCollector* Other = AddPanel<TZmCollector>(Sheet, "Collector2", "Other collector", 448);
    TZmCollector* Collector = AddPanel<TZmCollector>(Sheet, "Collector1", "Collector", 536);
    THostPages Host;
    TFormCollectorProperties* Page = nullptr;

    explicit TPageSheet(std::vector<std::string> Entries = {}) {
        // The entries go in before CallSetup, so the page opens with them already in its list.
        for (const std::string& e : Entries) Collector->AddSourceEntry(e, "Board");
        Sheet.SetBounds(0, 0, 640, 120);
        A->AddChannels(2);
        // Another subsystem name than the channels of A get, so that joined channel names tell the
        // two sources with the description "Board" apart.
        B->AddChannels(1, "Dev.A/D1.Ch ");
        Z->AddChannels(1);
        Sheet.Show();
        Collector->CallSetup();
        Page = Host.Shown<TFormCollectorProperties>();
    }
    // Clicks the node of that row, then "Add" or "Rem." beside its tree.
    void SelectAndAdd(TTreeView* Tree, int Row) {
        // Both trees lie on this sheet, so it has to be the active one before a click can reach
        // them.
        Page->PageControl->SetActivePage(Page->TSDataSources);
        TTreeNode* node = Tree->Items()->Item(Row);
        // A failed ASSERT leaves this helper alone; the calling test runs on.
        ASSERT_NE(node, nullptr);
        ClickNode(Tree, node);
        SimulateClick(Tree == Page->AvailableTree ? Page->AddButton : Page->RemoveButton, mbLeft, {}, 5, 5);
    }
    // Read from the collector, not from the page's tree, so it shows what was really applied.
    std::vector<std::string> Sources() const {
        std::vector<std::string> s;
        for (int i = 0; i < Collector->SourceCount(); ++i) s.push_back(Collector->Source(i)->FPanelName);
        return s;
    }
};

}  // namespace

TEST(CollectorPage, OffersTheDataSourcesSortedAndShowsTheFirstSheet) {
    TPageSheet s;
    ASSERT_NE(s.Page, nullptr);
    EXPECT_TRUE(s.Page->Visible());
    EXPECT_EQ(s.Page->Collector(), s.Collector);
    EXPECT_EQ(s.Page->ClientWidth(), 415);
    EXPECT_EQ(s.Page->ClientHeight(), 586);
    EXPECT_EQ(s.Page->PageControl->ActivePage(), s.Page->TSGeneral);
    EXPECT_EQ(s.Page->WizardSwitcher->DescriptionPanelText(), s.Page->TSGeneral->Hint());
    EXPECT_EQ(s.Page->EDTPanelDescriptionText->Text(), "Collector");
    // By description, then by panel name; no collector, synchronizer or panel without properties.
    ASSERT_EQ(s.Page->AvailableCount(), 3);
    EXPECT_EQ(s.Page->Available(0)->FPanelName, "AD0");
    EXPECT_EQ(s.Page->Available(1)->FPanelName, "AD1");
    EXPECT_EQ(s.Page->Available(2)->FPanelName, "AD2");
    EXPECT_EQ(RootTexts(s.Page->AvailableTree), (std::vector<std::string>{"Analog", "Board", "Board"}));
    // Nothing has been clicked in either tree yet.
    EXPECT_FALSE(s.Page->AddButton->Enabled());
    EXPECT_FALSE(s.Page->RemoveButton->Enabled());
    s.Page->PageControl->SetActivePage(s.Page->TSGeneral);
    ASSERT_TRUE(TakeScreenshot(s.Page, PicturePath("collector_page_general.png")));
}

TEST(CollectorPage, AddAndRemoveApplyAtOnceAndThePageStaysOpen) {
    TPageSheet s;
    SimulateClick(s.Page->WizardSwitcher->SBNext, mbLeft, {}, 5, 5);
    EXPECT_EQ(s.Page->PageControl->ActivePage(), s.Page->TSDataSources);
    // Typed but not applied here; the adds below have to carry it into the collector.
    s.Page->EDTPanelDescriptionText->SetText("Joined");

    // The rows follow the sorted list: 0 is AD0, 1 is AD1 and 2 is AD2.
    s.SelectAndAdd(s.Page->AvailableTree, 2);  // AD2
    s.SelectAndAdd(s.Page->AvailableTree, 1);  // AD1: the same description, another panel
    s.SelectAndAdd(s.Page->AvailableTree, 2);  // AD2 again: refused
    // The sources stand in the order they were added, not in the sorted order of the offer.
    EXPECT_EQ(s.Sources(), (std::vector<std::string>{"AD2", "AD1"}));
    EXPECT_EQ(RootTexts(s.Page->SelectedTree), (std::vector<std::string>{"Board", "Board"}));
    // AD1, the last source taken, is still selected after the refused add.
    EXPECT_EQ(s.Page->SelectedTree->Selected(), s.Page->SelectedTree->Items()->Item(1));
    EXPECT_TRUE(s.Page->Visible());
    EXPECT_EQ(s.Host.Closed, 0);
    // Each apply wrote the page into the collector.
    EXPECT_EQ(s.Collector->ObjectDescription(), "Joined");
    // The one channel of AD2 comes first because AD2 was added first, then the two of AD1. The
    // source's description and "->" stand before the original name.
    EXPECT_EQ(ChannelNames(*s.Collector), (std::vector<std::string>{"Board->Dev.A/D1.Ch 0", "Board->Dev.A/D0.Ch 0",
                                                                  "Board->Dev.A/D0.Ch 1"}));
    ASSERT_TRUE(TakeScreenshot(s.Page, PicturePath("collector_page_sources.png")));

    // "Rem." with nothing selected still applies.
    s.Page->SelectedTree->SetSelected(nullptr);
    s.Page->EDTPanelDescriptionText->SetText("Renamed");
    // The handler is called directly, so this does not depend on whether the button takes a click
    // without a selection.
    s.Page->RemoveButtonClick(s.Page->RemoveButton);
    EXPECT_EQ(s.Collector->ObjectDescription(), "Renamed");
    EXPECT_EQ(s.Collector->SourceCount(), 2);
    // Row 0 is AD2, so AD1 stays.
    s.SelectAndAdd(s.Page->SelectedTree, 0);
    EXPECT_EQ(s.Sources(), (std::vector<std::string>{"AD1"}));

    // The channel table after Next.
    SimulateClick(s.Page->WizardSwitcher->SBNext, mbLeft, {}, 5, 5);
    EXPECT_EQ(s.Page->PageControl->ActivePage(), s.Page->TSChannels);
    // A name is split at its dots: "Board->Dev.A/D0.Ch 1" lies under "Board->Dev", then "A/D0".
    TTreeNode* board = NodeNamed(s.Page->VCTTreeView, "Board->Dev");
    ASSERT_NE(board, nullptr);
    TTreeNode* ad = NodeNamed(s.Page->VCTTreeView, "A/D0", board);
    ASSERT_NE(ad, nullptr);
    ASSERT_EQ(ad->Count(), 2);
    EXPECT_EQ(ad->Item(1)->Text(), "   Ch 1 [V] , min: -10, max: 10");
    // The node holds the channel's index plus one: index 1 gives 2.
    EXPECT_EQ(ad->Item(1)->Data(), 2);
    EXPECT_EQ(ad->Item(1)->ImageIndex(), 3);
    ASSERT_TRUE(TakeScreenshot(s.Page, PicturePath("collector_page_channels.png")));

    AspectFactoryConnection->OK();
    EXPECT_EQ(s.Host.Closed, 1);
    // The host has already counted the page as closed, but the object still exists until the
    // messages run.
    EXPECT_EQ(s.Collector->FindComponent("FormCollectorProperties"), s.Page);
    Application->ProcessMessages();  // the page releases itself
    EXPECT_EQ(s.Collector->FindComponent("FormCollectorProperties"), nullptr);
}

TEST(CollectorPage, RemovingASourceListedTwiceRemovesOnlyItsFirstEntry) {
    TPageSheet s({"AD1", "AD1"});
    // Two equal entries share one node in the tree, so a single click on it has to take away one
    // entry and leave the other.
    EXPECT_EQ(RootTexts(s.Page->SelectedTree), (std::vector<std::string>{"Board"}));
    s.SelectAndAdd(s.Page->SelectedTree, 0);
    EXPECT_EQ(s.Sources(), (std::vector<std::string>{"AD1"}));
}

TEST(CollectorPage, AChangedProjectIsListedAgainUnlessPanelsOnlyMoved) {
    TPageSheet s;
    auto* added = AddPanel<TTestSource>(s.Sheet, "AD9", "Added", 8);
    // With true, as for panels that merely moved, the list is not rebuilt and the new panel stays
    // unknown; with false it is read again.
    s.Page->DoOnProjectChangedEvent(true);
    EXPECT_EQ(s.Page->AvailableCount(), 3);
    s.Page->DoOnProjectChangedEvent(false);
    EXPECT_EQ(s.Page->AvailableCount(), 4);
    // "Added" sorts before "Analog", so the new panel comes first although it was created last.
    EXPECT_EQ(RootTexts(s.Page->AvailableTree).front(), "Added");
    delete added;
}

TEST(CollectorPage, EnterClosesWithOkAndEscapeWithCancel) {
    for (const char key : {'\r', '\x1b'}) {
        // A new sheet for each key, because either key closes the page.
        TPageSheet s;
        s.Page->EDTPanelDescriptionText->SetText("Typed");
        SimulateKeyPress(s.Page->EDTPanelDescriptionText, key);
        EXPECT_EQ(s.Host.Closed, 1);
        EXPECT_EQ(s.Collector->ObjectDescription(), key == '\r' ? "Typed" : "Collector");
        Application->ProcessMessages();
    }
}

TEST(CollectorPage, NoSourceThatReadsTheCollectorsBlocksIsOffered) {
    TForm sheet(nullptr);
    auto* board = AddPanel<TTestSource>(sheet, "AD1", "Board", 8);
    auto* collector = AddPanel<TZmCollector>(sheet, "Collector1", "Collector", 96);
    auto* direct = AddPanel<TZmSelector>(sheet, "Selector1", "Of the collector", 184);
    auto* further = AddPanel<TZmSelector>(sheet, "Selector2", "Of the selector", 272);
    auto* apart = AddPanel<TZmSelector>(sheet, "Selector3", "Of the board", 360);
    board->AddChannels(2);
    collector->AddSourceEntry("AD1", "Board");
    collector->LoadFinished();
    // Selector1 reads the collector and Selector2 reads Selector1, so taking either as a source
    // would close a loop. Selector3 reads the board and stays on offer.
    direct->SetMeasureSource(collector);
    further->SetMeasureSource(direct);
    apart->SetMeasureSource(board);
    sheet.Show();
    THostPages host;
    collector->CallSetup();
    auto* page = host.Shown<TFormCollectorProperties>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(RootTexts(page->AvailableTree), (std::vector<std::string>{"Board", "Of the board"}));
    // Once the selector reads another source, it is offered again.
    direct->SetMeasureSource(board);
    page->DoOnProjectChangedEvent(false);
    EXPECT_EQ(RootTexts(page->AvailableTree),
              (std::vector<std::string>{"Board", "Of the board", "Of the collector", "Of the selector"}));
    // The page is closed and released while the sheet and its collector still live.
    AspectFactoryConnection->Cancel();
    Application->ProcessMessages();
}
