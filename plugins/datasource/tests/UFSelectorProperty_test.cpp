/*
 * Drives the selector's property page and checks the channels, name and data the selector ends up
 * with. TSelectorPageSheet puts two sources and a selector on a form and takes the page from the
 * host; its helpers choose a source and click channels on the page, while Origins reads the result
 * back from the selector. A source has to be chosen before its channels can be clicked. OK and
 * Cancel close the page, which is gone once messages have been processed.
 */
#include "plugins/datasource/UFSelectorProperty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/UPropertyPageHandler.h"
#include "platform/core/classes.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/input.h"
#include "platform/ui/stdctrls.h"
#include "plugins/datasource/UZmSelector.h"
#include "plugins/datasource/tests/LanekitTest.h"
#include "toolkit/HVKTansparentTreeView.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"

using namespace lanetest;
using conntest::AddPanel;
using conntest::ClickNode;
using conntest::NodeNamed;

namespace {

// Two sources and a selector whose page the host shows.
struct TSelectorPageSheet {
    // Has to be declared before the panels, since their initializers place them on it.
    TForm Sheet{nullptr};
    TTestSource* A = AddPanel<TTestSource>(Sheet, "AD1", "Board A", 8);
    TTestSource* B = AddPanel<TTestSource>(Sheet, "AD2", "Board B", 96);
    TZmSelector* Selector = AddPanel<TZmSelector>(Sheet, "Selector1", "Selector", 184);
    THostPages Host;
    TFormSelectorProperty* Page = nullptr;

    TSelectorPageSheet() {
        A->AddChannels(4);
        // With another prefix than the channels of A, a mix-up of the two sources shows in the
        // origins.
        B->AddChannels(2, "Other.A/D0.In ");
        Sheet.Show();
        Selector->CallSetup();
        Page = Host.Shown<TFormSelectorProperty>();
    }
    void ChooseSource(const std::string& Description) {
        // The handler is null once the page was closed with OK, so this works on an open page
        // alone.
        TComboBox* list = Page->Handler()->SourceComboBox();
        for (int i = 0; i < list->Items()->Count(); ++i) {
            if (list->Items()->Strings(i) == Description) list->SetItemIndex(i);
        }
        // The change is reported by hand after the index is set. A description that is not in the
        // list leaves the index as it was, and the report is still made.
        Page->Handler()->DoOnMeasureSourceComboChange(list);
    }
    void ClickChannel(const std::string& Leaf) {
        THVKTansparentTreeView* tree = Page->ChannelTree;
        // Goes down folder by folder, as "Dev.A/D0.Ch 3" is split at its dots. This path fits the
        // channels of Board A, not those of Board B under "Other".
        TTreeNode* folder = NodeNamed(tree, "Dev");
        ASSERT_NE(folder, nullptr);
        TTreeNode* ad = NodeNamed(tree, "A/D0", folder);
        ASSERT_NE(ad, nullptr);
        TTreeNode* leaf = NodeNamed(tree, Leaf, ad);
        ASSERT_NE(leaf, nullptr) << Leaf;
        ClickNode(tree, leaf);
    }
    // Original names in the selector's own order, so comparing them checks the order as well as
    // the choice.
    std::vector<std::string> Origins() const {
        std::vector<std::string> o;
        for (int i = 0; i < Selector->GetChannelListCount(); ++i) o.push_back(Selector->GetChannelList(i)->OrigName);
        return o;
    }
};

}  // namespace

TEST(SelectorPage, ChoosesSourceAndChannelsAndOkRebuildsTheSelector) {
    TSelectorPageSheet s;
    ASSERT_NE(s.Page, nullptr);
    EXPECT_EQ(s.Page->ClientWidth(), 435);
    EXPECT_EQ(s.Page->ClientHeight(), 436);
    EXPECT_EQ(s.Page->EName->Text(), "Selector");
    EXPECT_EQ(s.Page->PageControl->ActivePage(), s.Page->TSGeneral);
    EXPECT_EQ(s.Page->WizardSwitcher->DescriptionPanelText(), s.Page->TSGeneral->Hint());
    EXPECT_TRUE(s.Page->WizardSwitcher->ForwardEnabled());
    EXPECT_FALSE(s.Page->WizardSwitcher->BackwardEnabled());
    ASSERT_TRUE(TakeScreenshot(s.Page, PicturePath("selector_page_general.png")));

    SimulateClick(s.Page->WizardSwitcher->SBNext, mbLeft, {}, 5, 5);
    EXPECT_EQ(s.Page->PageControl->ActivePage(), s.Page->TSDataSource);
    s.ChooseSource("Board A");
    // The source reaches the selector at once, before any Apply; so does the number of channels
    // below.
    EXPECT_EQ(s.Selector->GetMeasureSource(), s.A);
    s.ClickChannel("Ch 3");
    s.ClickChannel("Ch 1");
    EXPECT_EQ(s.Selector->GetChannelCount(), 2);
    s.Page->EName->SetText("Two of A");
    ASSERT_TRUE(TakeScreenshot(s.Page, PicturePath("selector_page_channels.png")));

    // Apply writes the page and keeps it open.
    AspectFactoryConnection->Apply();
    EXPECT_TRUE(s.Page->Visible());
    EXPECT_EQ(s.Selector->ObjectDescription(), "Two of A");
    // The order is that of the clicks, Ch 3 before Ch 1, not that of the source.
    EXPECT_EQ(s.Origins(), (std::vector<std::string>{"Dev.A/D0.Ch 3", "Dev.A/D0.Ch 1"}));

    // "Select all channels" adds the others behind the chosen ones.
    SimulateClick(s.Page->BSelectAllChannels, mbLeft, {}, 5, 5);
    AspectFactoryConnection->OK();
    EXPECT_EQ(s.Host.Closed, 1);
    EXPECT_EQ(s.Page->Handler(), nullptr);
    // The closed page goes.
    Application->ProcessMessages();
    EXPECT_EQ(s.Selector->FindComponent("FormSelectorProperty"), nullptr);
    // The two chosen channels keep their places, and the remaining ones follow in the order of the
    // source.
    EXPECT_EQ(s.Origins(),
              (std::vector<std::string>{"Dev.A/D0.Ch 3", "Dev.A/D0.Ch 1", "Dev.A/D0.Ch 0", "Dev.A/D0.Ch 2"}));
    TReceiver sink(s.Selector);
    s.A->Send(2);
    ASSERT_EQ(sink.Blocks.size(), 1u);
    // Place 0 has to carry the data of Ch 3 and place 3 those of Ch 2, so the samples follow the
    // chosen order and not just the names.
    EXPECT_EQ(sink.Blocks[0].Data[0].front(), 3000.0);
    EXPECT_EQ(sink.Blocks[0].Data[3].front(), 2000.0);
}

TEST(SelectorPage, CancelKeepsTheNameAndTheSelectorNeverListsItself) {
    TSelectorPageSheet s;
    TComboBox* list = s.Page->Handler()->SourceComboBox();
    // Opened and closed once, so that the entries read below are those a user would have seen.
    list->SetDroppedDown(true);
    list->SetDroppedDown(false);
    std::vector<std::string> offered;
    for (int i = 0; i < list->Items()->Count(); ++i) offered.push_back(list->Items()->Strings(i));
    // The selector lies on the same sheet as the two boards and still is not among the entries.
    EXPECT_EQ(offered, (std::vector<std::string>{"Board A", "Board B"}));
    s.Page->EName->SetText("Not taken");
    AspectFactoryConnection->Cancel();
    EXPECT_EQ(s.Host.Closed, 1);
    EXPECT_EQ(s.Selector->ObjectDescription(), "Selector");
}

// A page closed by Cancel or OK goes, so the selector's page opens again.
TEST(SelectorPage, OpensAgainAfterItClosed) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // A fresh sheet for each way of closing, so the second round owes nothing to the first.
        TSelectorPageSheet s;
        ASSERT_NE(s.Page, nullptr);
        if (ok)
            AspectFactoryConnection->OK();
        else
            AspectFactoryConnection->Cancel();
        // Until the messages run, the closed page is still a component of the selector, and the
        // second CallSetup would meet it.
        Application->ProcessMessages();
        EXPECT_EQ(s.Selector->FindComponent("FormSelectorProperty"), nullptr) << "the closed page stayed";
        s.Selector->CallSetup();
        auto* again = s.Host.Shown<TFormSelectorProperty>();
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->Visible());
        // The second page is closed and released too, before the sheet goes out of scope.
        AspectFactoryConnection->Cancel();
        Application->ProcessMessages();
    }
}
