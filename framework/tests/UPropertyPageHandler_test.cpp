/*
 * Checks the handler that adds a source list above a channel tree on a property page and keeps
 * both in step with a sink. A user's choice in the list goes to the sink's SetMeasureSource and
 * refills the tree, and clicks in the tree change the sink's channel list. The fixture builds a
 * sheet with two sources and a sink, and Open then creates the page, the tree and the handler.
 * Tests set up the sink before Open and write its Source field directly, so that Assigned counts
 * just what the handler does.
 */
#include "framework/UPropertyPageHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "framework/tests/ConnectionTestPanels.h"
#include "platform/core/classes.h"
#include "platform/ui/application.h"
#include "platform/ui/messages.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/WizardTopicDot.h"

using namespace conntest;

namespace {

// The source a test sink was given, and how often.
struct TGivenSource {
    TXqMeasureSourceEx* Source = nullptr;
    int Assigned = 0;
    void Give(TXqMeasureSourceEx* Value) {
        Source = Value;
        ++Assigned;
    }
};

// A sink that is not itself a source, so it does not turn up in the source list.
class TPageSink : public TQvMSSink, public TGivenSource {
    QV_CLASS(TPageSink, TQvMSSink)
public:
    using TQvMSSink::TQvMSSink;
    TXqMeasureSourceEx* GetMeasureSource() override { return Source; }
    void SetMeasureSource(TXqMeasureSourceEx* Value) override { Give(Value); }
};

// A panel that is a source and a sink, as the channel selector is.
class TSelfSink : public TXqMeasureSourceEx, public TGivenSource {
    QV_CLASS(TSelfSink, TXqMeasureSourceEx)
public:
    using TXqMeasureSourceEx::TXqMeasureSourceEx;
    TXqMeasureSourceEx* GetMeasureSource() override { return Source; }
    void SetMeasureSource(TXqMeasureSourceEx* Value) override { Give(Value); }
};

TXqMeasureSourceEx* AddSource(TForm& Form, const char* Name, const char* Description, std::vector<std::string> Channels) {
    auto* source = AddPanel<TXqMeasureSourceEx>(Form, Name, Description, 0);
    // The name is passed twice; a dot in it makes a folder in the tree, so "Group.Voltage" appears
    // as Voltage under Group.
    for (const std::string& c : Channels) source->ChannelListAdd(c, c, "V", -10, 10, {}, clBlack, 0u, false);
    return source;
}

// A worksheet with two sources of the same description, a page with its channel tree, and the
// handler for a sink of the given class.
template <class TSink>
struct TPageFixture {
    TForm Sheet{nullptr};
    // AD1 is created before AD2, and the source list shows them in that order.
    TXqMeasureSourceEx* AD1 = AddSource(Sheet, "AD1", "Analog input", {"Group.Voltage", "Group.Current", "Speed"});
    TXqMeasureSourceEx* AD2 = AddSource(Sheet, "AD2", "Analog input", {"Pressure"});
    TSink* Sink = AddPanel<TSink>(Sheet, "Sink1", "Scope", 100);
    TForm Page{nullptr};
    THVKTansparentTreeView* Tree = nullptr;
    // Declared last and so destroyed first, while the forms that hold the sink and the tree still
    // exist.
    std::unique_ptr<TQvPropertyPageHandler> Handler;

    // Kept apart from construction so that a test can give the sink its needs, channels and source
    // before the handler is created.
    void Open() {
        Page.SetBorderStyle(bsNone);
        Page.SetBounds(0, 0, 300, 320);
        Tree = New<THVKTansparentTreeView>(&Page);
        Tree->SetParent(&Page);
        // Filling the page at first lets a test see that the handler resets the alignment and
        // places the tree itself.
        Tree->SetAlign(alClient);
        Page.Show();
        Handler.reset(New<TQvPropertyPageHandler>(Sink, Tree));
    }
    TComboBox* List() const { return Handler->SourceComboBox(); }
    // Returns the list's texts in order, with "*" appended to the selected one; no star means that
    // nothing is selected.
    std::vector<std::string> Entries() const {
        std::vector<std::string> e;
        for (int i = 0; i < List()->Items()->Count(); ++i) {
            e.push_back(List()->Items()->Strings(i) + (List()->ItemIndex() == i ? "*" : ""));
        }
        return e;
    }
    // Channel positions that are switched on, in tree order, which can differ from the order in
    // which the sink holds them.
    std::vector<int> On() const {
        std::vector<int> on;
        for (const THVKTreeViewItem& item : Tree->ItemList()) {
            if (item.State == tvisOn) on.push_back(item.Id);
        }
        return on;
    }
    std::vector<int> SinkChannels() const {
        std::vector<int> c;
        for (int i = 0; i < Sink->GetChannelCount(); ++i) c.push_back(Sink->GetChannelArray(static_cast<uint32_t>(i)));
        return c;
    }
    void ClickChannel(const std::string& Folder, const std::string& Leaf) {
        // An empty folder name means a leaf at the top level; otherwise the leaf is searched below
        // the folder's node.
        TTreeNode* node = Folder.empty() ? NodeNamed(Tree, Leaf) : NodeNamed(Tree, Leaf, NodeNamed(Tree, Folder));
        // A fatal assertion needs a function returning void and leaves only this helper, so the
        // calling test runs on.
        ASSERT_NE(node, nullptr) << Leaf;
        ClickNode(Tree, node);
    }
};

std::vector<TWizardTopicDotLabel*> Headings(TWinControl* Parent) {
    std::vector<TWizardTopicDotLabel*> h;
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        if (auto* l = dynamic_cast<TWizardTopicDotLabel*>(Parent->Controls(i))) h.push_back(l);
    }
    return h;
}

}  // namespace

TEST(PropertyPageHandler, PlacesItsControlsAboveTheTreeAndShowsTheSinksChannels) {
    TPageFixture<TPageSink> f;
    f.Sink->ChannelNeeds = qvmsnChannelList;
    f.Sink->ChannelAddMultiple({2, 0, 7});  // 7: the source has no such channel
    f.Sink->Source = f.AD2;
    f.Open();

    const std::vector<TWizardTopicDotLabel*> headings = Headings(&f.Page);
    ASSERT_EQ(headings.size(), 2u);
    EXPECT_EQ(headings[0]->Caption(), "Data sources:");
    EXPECT_EQ(headings[1]->Caption(), "Channels:");
    const int h = headings[0]->Height();
    // On the page of 300 by 320 the heading ends at 16 + 276 = 292, the list and the tree at 32 +
    // 260 = 292, so all keep 8 pixels free on the right; the tree keeps 8 below as well.
    EXPECT_EQ(headings[0]->BoundsRect(), Bounds(16, 16, 300 - 24, h));
    EXPECT_EQ(f.List()->Owner(), &f.Page);
    EXPECT_EQ(f.List()->Style(), csDropDownList);
    EXPECT_EQ(f.List()->BoundsRect(), Bounds(32, h + 24, 300 - 40, f.List()->Height()));
    EXPECT_EQ(headings[1]->Top(), h + f.List()->Height() + 32);
    const int treeTop = headings[1]->Top() + headings[1]->Height() + 8;
    EXPECT_EQ(f.Tree->BoundsRect(), Bounds(32, treeTop, 300 - 40, 320 - treeTop - 8));
    EXPECT_EQ(f.Tree->Align(), alNone);
    EXPECT_FALSE(f.Tree->AutoExpand());

    // The first of the two equal descriptions is selected; the tree shows the sink's source.
    EXPECT_EQ(f.Entries(), (std::vector<std::string>{"Analog input*", "Analog input"}));
    EXPECT_EQ(f.Handler->Source(), f.AD2);
    // The single item is AD2's Pressure.
    EXPECT_EQ(f.Tree->ItemList().size(), 1u);
    // So it is after the list was dropped down.
    f.List()->SetDroppedDown(true);
    f.List()->SetDroppedDown(false);
    EXPECT_EQ(f.Entries(), (std::vector<std::string>{"Analog input*", "Analog input"}));

    // Given directly to the handler, a source changes the tree alone: the sink's Assigned is still
    // 0 below.
    f.Handler->SetMeasureSource(f.AD1);
    EXPECT_EQ(f.Tree->MaximalActiveChannel(), 3);
    // The sink holds 2, 0 and 7; the tree shows 0 and 2 in its own order and has no item for 7.
    EXPECT_EQ(f.On(), (std::vector<int>{0, 2}));
    EXPECT_EQ(TreeTexts(f.Tree), (std::vector<std::string>{"Group [Voltage, Current]", "Speed"}));
    EXPECT_EQ(f.Sink->Assigned, 0);

    Application->ProcessMessages();
    std::filesystem::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(&f.Page, std::string(QV_TEST_PICTURES) + "/UPropertyPageHandler.png"));
}

TEST(PropertyPageHandler, TheSinksNeedsLimitWhatCanBeSwitchedOn) {
    // With one channel allowed, each click replaces the one before, so Speed (2) remains. With
    // two, Voltage and Current stay and the third click is refused. A channel list may take as
    // many as the source has, here 3.
    const struct {
        TQvMeasureSourceNeeds needs;
        int maximal;
        std::vector<int> afterClicks;  // Voltage, then Current, then Speed clicked
    } cases[] = {
        {qvmsnNoChannels, 0, {}},
        {qvmsnSingleChannel, 1, {2}},
        {qvmsnDualChannel, 2, {0, 1}},
        {qvmsnChannelList, 3, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        TPageFixture<TPageSink> f;
        f.Sink->ChannelNeeds = c.needs;
        f.Sink->Source = f.AD1;
        f.Open();
        EXPECT_EQ(f.Tree->MaximalActiveChannel(), c.maximal) << c.needs;
        f.ClickChannel("Group", "Voltage");
        f.ClickChannel("Group", "Current");
        f.ClickChannel("", "Speed");  // refused for the dual sink: the click report that follows changes nothing
        EXPECT_EQ(f.SinkChannels(), c.afterClicks) << c.needs;
        EXPECT_EQ(f.On(), c.afterClicks) << c.needs;
    }
}

TEST(PropertyPageHandler, SwitchingOffRemovesTheChannelAndTheOnlyOneClearsTheList) {
    TPageFixture<TPageSink> f;
    f.Sink->ChannelNeeds = qvmsnChannelList;
    f.Sink->ChannelAddMultiple({2, 0, 1});
    f.Sink->Source = f.AD1;
    f.Open();
    f.ClickChannel("Group", "Voltage");
    // The remaining channels keep the sink's order, 2 before 1, and are not sorted.
    EXPECT_EQ(f.SinkChannels(), (std::vector<int>{2, 1}));
    f.ClickChannel("", "Speed");
    EXPECT_EQ(f.SinkChannels(), (std::vector<int>{1}));
    // The only channel goes whichever is switched off.
    f.Handler->DoOnClickTreeviewChannel(f.Tree, 0, tvisOff);
    // The sink held channel 1 and the call named 0, yet the list is empty: with one channel left
    // the number is not compared.
    EXPECT_TRUE(f.SinkChannels().empty());
    // A folder changes nothing.
    f.Sink->ChannelAdd(1);
    f.Handler->DoOnClickTreeviewChannel(f.Tree, -1, tvisNone);
    EXPECT_EQ(f.SinkChannels(), (std::vector<int>{1}));
}

TEST(PropertyPageHandler, ChoosingASourceAttachesTheSinkButNeverToItself) {
    TPageFixture<TSelfSink> f;
    f.Sink->ChannelNeeds = qvmsnChannelList;
    f.Sink->ChannelListAdd("Own", "Own", "V", 0, 1, {}, clBlack, 0u, false);
    f.Sink->Source = f.AD1;
    // A description of its own makes the two sources distinguishable in the list.
    f.AD2->SetObjectDescription("Pressure input");
    f.Open();
    // The panel itself is listed until the list is first dropped down.
    EXPECT_EQ(f.Entries(), (std::vector<std::string>{"Analog input*", "Pressure input", "Scope"}));
    f.List()->SetFocus();
    // One step down moves from entry 0 to entry 1, which is AD2.
    SimulateKeyDown(f.List(), VK_DOWN, {});
    EXPECT_EQ(f.Handler->Source(), f.AD2);
    EXPECT_EQ(f.Sink->Source, f.AD2);
    EXPECT_EQ(f.Tree->ItemList().size(), 1u);
    // Its own entry, chosen with the keyboard, changes nothing.
    SimulateKeyDown(f.List(), VK_DOWN, {});
    EXPECT_EQ(f.Handler->Source(), f.AD2);
    EXPECT_EQ(f.Sink->Source, f.AD2);
    EXPECT_EQ(f.Sink->Assigned, 1);
    // The selection has gone back from the refused entry to the source that is in use.
    EXPECT_EQ(f.Entries(), (std::vector<std::string>{"Analog input", "Pressure input*", "Scope"}));
    EXPECT_EQ(f.Tree->ItemList().size(), 1u);

    // Dropping the list down rebuilds it, this time without the sink's own panel.
    f.List()->SetDroppedDown(true);
    f.List()->SetDroppedDown(false);
    EXPECT_EQ(f.Entries(), (std::vector<std::string>{"Analog input", "Pressure input*"}));
}

// A panel that is a source and a sink is never offered a source that reads its own blocks: the list
// leaves it out once dropped down, and choosing it before that changes nothing.
TEST(PropertyPageHandler, ASourceThatReadsTheSinkIsNeverTaken) {
    TPageFixture<TSelfSink> f;
    f.Sink->Source = f.AD1;
    f.AD2->SetObjectDescription("Pressure input");
    // AD2 now reads from the sink, so attaching the sink to AD2 would close a loop.
    TXqMeasureLinkEx reads(f.AD2);
    reads.SetXqMeasureSourceEx(f.Sink);
    ASSERT_EQ(reads.Source(), f.Sink);
    f.Open();
    f.List()->SetFocus();
    SimulateKeyDown(f.List(), VK_DOWN, {});
    EXPECT_EQ(f.Handler->Source(), f.AD1);
    EXPECT_EQ(f.Sink->Assigned, 0);
    EXPECT_EQ(f.Entries(), (std::vector<std::string>{"Analog input*", "Pressure input", "Scope"}));
    f.List()->SetDroppedDown(true);
    f.List()->SetDroppedDown(false);
    // Both the sink's own entry and AD2, which reads from it, are gone after the rebuild.
    EXPECT_EQ(f.Entries(), (std::vector<std::string>{"Analog input*"}));
}

TEST(PropertyPageHandler, AFreedSourceLeavesTheListAndTheTree) {
    TPageFixture<TPageSink> f;
    f.Sink->ChannelNeeds = qvmsnSingleChannel;
    f.Sink->Source = f.AD2;
    f.Open();
    // The two descriptions are equal, so the entry has to be chosen by position: 1 is AD2.
    f.List()->SelectByUser(1);
    ASSERT_EQ(f.Handler->Source(), f.AD2);
    delete f.AD2;
    // The test sink keeps a plain pointer that nothing resets, so it is cleared by hand before
    // anything can read it.
    f.Sink->Source = nullptr;
    EXPECT_EQ(f.Handler->Source(), nullptr);
    EXPECT_EQ(f.Tree->Items()->Count(), 0);
    // No star: after the chosen source is gone no other takes its place until the user picks one.
    EXPECT_EQ(f.Entries(), (std::vector<std::string>{"Analog input"}));
    f.List()->SelectByUser(0);
    EXPECT_EQ(f.Handler->Source(), f.AD1);
    EXPECT_EQ(f.Sink->Source, f.AD1);
}

// A source without a description (as a project that never named one stores it) is listed by its name,
// and the sink's source shows as chosen.
TEST(PropertyPageHandler, ASourceWithoutADescriptionIsListedAndShownByItsName) {
    TPageFixture<TPageSink> f;
    f.AD1->SetObjectDescription("");
    f.AD2->SetObjectDescription("");
    f.Sink->Source = f.AD2;
    f.Open();
    // Unlike two equal descriptions, where the first entry is selected, the names differ and the
    // star stands at the source in use.
    EXPECT_EQ(f.Entries(), (std::vector<std::string>{"AD1", "AD2*"}));
    EXPECT_EQ(f.List()->Text(), "AD2");
}
