/*
 * Checks a collector that joins the channels and blocks of the sources on a worksheet into one
 * source of its own. The tests put sources and a collector on a form, enter the sources by panel
 * name and description, and call LoadFinished or UpdateDataSourceList, which turns entries into
 * links. Blocks then go in through the sources' Send and are read from a receiver behind the
 * collector, while an event log shows starts, stops and joined blocks. Other tests stream the
 * collector to text and back, where the stored channels must keep their places before and after
 * linking. The order matters throughout: a change of the channels after linking restarts the
 * collector and drops waiting blocks.
 */
#include "plugins/datasource/UZmCollector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/UQvMSSink.h"
#include "framework/XqMeasureLinkEx.h"
#include "platform/core/classes.h"
#include "platform/stream/filer.h"
#include "plugins/datasource/UZmSelector.h"
#include "plugins/datasource/tests/LanekitTest.h"
#include "toolkit/UHVKTransparentMessageBox.h"

using namespace lanetest;
using conntest::AddPanel;

namespace {

// A worksheet with two sources and a collector of both, linked as after loading.
struct TCollectorSheet {
    // Must stay the first member: members are initialised in declaration order, and the panels
    // below are created on this form. They are held as plain pointers, which the struct itself
    // doesn't delete.
    TForm Sheet{nullptr};
    TTestSource* A = AddPanel<TTestSource>(Sheet, "AD1", "Board A", 8);
    TTestSource* B = AddPanel<TTestSource>(Sheet, "AD2", "Board B", 96);
    TZmCollector* Collector = AddPanel<TZmCollector>(Sheet, "Collector1", "Collector", 184);
    TCollectorSheet() {
        // The channels exist before LoadFinished links the sources, so the first link already
        // finds 2 + 1 = 3 of them. Added after linking they would restart the collector and put
        // events in the way of the tests.
        A->AddChannels(2);
        B->AddChannels(1);
        Collector->AddSourceEntry("AD1", "Board A");
        Collector->AddSourceEntry("AD2", "Board B");
        Collector->LoadFinished();
    }
};

// Reads the channel index behind each place, so a test can compare the whole order at once; a sink
// without channels gives an empty vector.
std::vector<int> ChannelArray(const TQvMSSink& Sink) {
    std::vector<int> a;
    for (int i = 0; i < Sink.GetChannelCount(); ++i) a.push_back(Sink.GetChannelArray(static_cast<uint32_t>(i)));
    return a;
}

// Uses EXPECT because a fatal ASSERT can't stand in a function that returns a value. An unknown
// name therefore fails the test, but the read still goes on with handle 0.
Variant PropertyValue(TXqControlSource* Panel, const char* Name) {
    TXqPropertyHandle h = 0;
    Variant v;
    EXPECT_TRUE(Panel->GetPropertyHandle(Name, h)) << Name;
    Panel->GetPropertyValue(h, v);
    return v;
}

// An unknown name ends only this helper, before anything is set; the calling test runs on with the
// old value.
void SetProperty(TXqControlSource* Panel, const char* Name, const Variant& Value) {
    TXqPropertyHandle h = 0;
    ASSERT_TRUE(Panel->GetPropertyHandle(Name, h)) << Name;
    Panel->SetPropertyValue(nullptr, h, Value);
}

}  // namespace

TEST(Collector, IsAnInvisibleFixedSizeSourceWithActionsSampleRateAndThreeEvents) {
    TForm sheet(nullptr);
    auto* c = AddPanel<TZmCollector>(sheet, "Collector1", "Collector", 8);
    EXPECT_FALSE(c->VisibleAtRunTime);
    EXPECT_FALSE(c->Resizable);
    EXPECT_EQ(c->Width(), 82);
    EXPECT_EQ(c->Height(), 68);
    EXPECT_EQ(c->Version(), "2003.2");
    EXPECT_EQ(c->ChannelNeeds, qvmsnChannelList);
    EXPECT_TRUE(c->Running());
    EXPECT_EQ(TZmCollector::GetDescription(TZmCollector::StaticClass()), "Channel Collector");
    // rfind with start 0 can match only at the beginning, so a result of 0 means the list starts
    // with this package.
    EXPECT_EQ(TZmCollector::GetDependencies(TZmCollector::StaticClass()).rfind("Lanekit.bpl,", 0), 0u);
    EXPECT_NE(ClassNames->IndexOf("TZmCollector"), -1);

    std::string d;
    ASSERT_TRUE(c->GetDescriptionFromName("Actions", d));
    EXPECT_EQ(d, "Actions");
    ASSERT_TRUE(c->GetDescriptionFromName("SampleRate", d));
    EXPECT_EQ(d, "Sample rate");
    EXPECT_EQ(PropertyValue(c, "SampleRate").AsDouble(), 1000.0);
    EXPECT_EQ(UserEventNames(*c), (std::vector<std::string>{"HardSyncStart", "HardSyncDone", "HardSyncStop"}));
    TXqDynArrayString names, descriptions;
    TXqDynArrayEventClass classes;
    c->EventGetEvents(names, descriptions, classes);
    // Only the last three descriptions are compared, so events listed ahead of them don't matter.
    EXPECT_EQ(std::vector<std::string>(descriptions.end() - 3, descriptions.end()),
              (std::vector<std::string>{"Channel Collector started", "Channel Collector done", "Channel Collector stopped"}));

    // Without sources there is nothing to publish and nothing is ever sent.
    c->LoadFinished();
    EXPECT_EQ(c->GetChannelListCount(), 0);
    EXPECT_EQ(c->LinkCount(), 0);
}

TEST(Collector, PublishesTheChannelsOfAllSourcesInListOrder) {
    TCollectorSheet s;
    TZmCollector& c = *s.Collector;
    ASSERT_EQ(c.LinkCount(), 2);
    EXPECT_EQ(ChannelNames(c), (std::vector<std::string>{"Board A->Dev.A/D0.Ch 0", "Board A->Dev.A/D0.Ch 1",
                                                         "Board B->Dev.A/D0.Ch 0"}));
    // The number before the point is the channel's index within its own source. It begins at 0
    // again for Board B, whose only channel stands at place 2 of the joined list yet has the
    // origin "0.".
    EXPECT_EQ(c.GetChannelList(1)->OrigName, "1.Dev.A/D0.Ch 1");
    EXPECT_EQ(c.GetChannelList(2)->OrigName, "0.Dev.A/D0.Ch 0");
    // Unlike the origin, the handle doesn't start again for the second source: here it equals the
    // place in the joined list.
    EXPECT_EQ(c.GetChannelList(2)->Handle, 2u);
    EXPECT_EQ(c.GetChannelList(1)->Color, s.A->GetChannelList(1)->Color);
    EXPECT_EQ(ChannelArray(c), (std::vector<int>{0, 1, 2}));

    // A source that is not on the worksheet keeps its entry but gets no link.
    c.AddSourceEntry("Missing1", "Gone");
    c.UpdateDataSourceList();
    EXPECT_EQ(c.SourceCount(), 3);
    EXPECT_EQ(c.LinkCount(), 2);
}

TEST(Collector, JoinsTheNewestBlockOfEverySourceOnceEachHasOne) {
    TCollectorSheet s;
    // Declared after the sheet, so it is destroyed before the collector it listens to.
    TReceiver sink(s.Collector);
    TEventLog events(s.Collector);
    s.A->Send(100, 0.0);
    s.A->Send(100, 0.5);  // overwrites the waiting block of A
    EXPECT_TRUE(sink.Blocks.empty());
    // The first block of B completes the set, and the join happens inside this call: no timer or
    // message loop has to run before the check below.
    s.B->Send(50, 0.25);
    ASSERT_EQ(sink.Blocks.size(), 1u);
    const TReceivedBlock& b = sink.Blocks[0];
    ASSERT_EQ(b.Data.size(), 3u);
    EXPECT_EQ(b.Data[0].front(), 0.5);
    // The second channel of a source starts 1000 above its first, here 0.5 + 1000, which shows
    // that the channels weren't swapped.
    EXPECT_EQ(b.Data[1].front(), 1000.5);
    ASSERT_EQ(b.Data[2].size(), 50u);
    EXPECT_EQ(b.Data[2].front(), 0.25);
    // The headers keep the length of their own source: 50 values at 1000 Hz end at 0.05, although
    // the time channel beside them has 100 values.
    EXPECT_EQ(b.Headers[2].XEnd, 0.05);
    // The time channel takes the length of the first entry.
    ASSERT_EQ(b.Time.size(), 1u);
    ASSERT_EQ(b.Time[0].size(), 100u);
    // Time starts one step after zero: value n of the first block lies at n / 1000, so 100 values
    // run from 0.001 to 0.1.
    EXPECT_DOUBLE_EQ(b.Time[0].front(), 0.001);
    EXPECT_DOUBLE_EQ(b.Time[0].back(), 0.1);
    EXPECT_EQ(b.StartTime, s.Collector->StartTime());
    // Three blocks were sent but one was joined, and the event counts joins.
    EXPECT_EQ(events.Names, (std::vector<std::string>{"HardSyncDone"}));

    // A source that stops holds the others back; their newest block goes with its next one.
    s.A->Send(100, 1.0);
    s.A->Send(100, 2.0);
    EXPECT_EQ(sink.Blocks.size(), 1u);
    s.B->Send(50);
    ASSERT_EQ(sink.Blocks.size(), 2u);
    EXPECT_EQ(sink.Blocks[1].Data[0].front(), 2.0);
    // Time goes on from the joined blocks, not from what A sent. One joined block of 100 values
    // came before, so this one starts at 101 / 1000, though it is A's fourth.
    EXPECT_DOUBLE_EQ(sink.Blocks[1].Time[0].front(), 0.101);
}

TEST(Collector, TimeChannelAndHeaderEndFollowTheSampleRate) {
    struct TCase {
        bool Override;
        double Rate;
        double FirstEnd;  // XEnd of the first header
    };
    // Third block (counter 2), N = 100: 0.201 .. 0.3 at 1000 Hz; a rate that cannot divide takes the
    // step of the first header (0 .. 0.1 over 100 values).
    for (const TCase& k : {TCase{false, 1000.0, 0.1}, TCase{true, 500.0, 0.2}, TCase{true, 0.0, 0.1},
                           TCase{true, -5.0, 0.1}}) {
        TCollectorSheet s;
        TReceiver sink(s.Collector);
        // Setting the rate is also what turns the override on, even for a rate of 0 or -5 that is
        // then not used for the time.
        if (k.Override) SetProperty(s.Collector, "SampleRate", k.Rate);
        EXPECT_EQ(s.Collector->OverrideSampleRate, k.Override);
        for (int i = 0; i < 3; ++i) {
            s.A->Send(100);
            s.B->Send(100);
        }
        ASSERT_EQ(sink.Blocks.size(), 3u);
        const TReceivedBlock& b = sink.Blocks[2];
        // With a usable override the header's end is worked out anew, 100 / 500 = 0.2. For 0 and
        // -5 it stays at the source's own 0.1.
        EXPECT_DOUBLE_EQ(b.Headers[0].XEnd, k.FirstEnd) << k.Rate;
        // The fallback step is 0.1 / 100 = 0.001, the same as 1000 Hz. At 500 Hz the third block
        // runs from 201 / 500 = 0.402 to 300 / 500 = 0.6.
        const double rate = k.Rate > 0 ? k.Rate : 1000.0;
        EXPECT_DOUBLE_EQ(b.Time[0].front(), 201 / rate) << k.Rate;
        EXPECT_DOUBLE_EQ(b.Time[0].back(), 300 / rate) << k.Rate;
    }
}

TEST(Collector, StartAndStopFireTheirEventsAndAStoppedCollectorIgnoresBlocks) {
    TCollectorSheet s;
    TReceiver sink(s.Collector);
    TEventLog events(s.Collector);
    SetProperty(s.Collector, "Actions", "Start");  // already running from its creation
    EXPECT_TRUE(events.Names.empty());
    EXPECT_EQ(PropertyValue(s.Collector, "Actions").AsInteger(), 1);

    // Leaves a block of A waiting, so that the block of B below would complete the pair if the
    // stop didn't prevent it.
    s.A->Send(10);
    SetProperty(s.Collector, "Actions", "Stop");
    EXPECT_FALSE(s.Collector->Running());
    s.B->Send(10);
    EXPECT_TRUE(sink.Blocks.empty());
    SetProperty(s.Collector, "Actions", "Start");
    // The block of A from before the stop was dropped.
    s.B->Send(10);
    EXPECT_TRUE(sink.Blocks.empty());
    // Completes the pair with the block B sent after the restart, which was kept while the one
    // from before the stop was not.
    s.A->Send(10);
    EXPECT_EQ(sink.Blocks.size(), 1u);
    EXPECT_EQ(events.Names, (std::vector<std::string>{"HardSyncStop", "HardSyncStart", "HardSyncDone"}));
    // A text that is neither "Start" nor "Stop" makes the property read 0 rather than keep the 1
    // of the last start.
    SetProperty(s.Collector, "Actions", "Pause");
    EXPECT_EQ(PropertyValue(s.Collector, "Actions").AsInteger(), 0);
}

TEST(Collector, TheItemIndexActsAsItsText) {
    // An enumeration's value is its item index: 2 stops and 1 starts again, as "Stop" and "Start" do.
    for (const Variant& stop : {Variant(2), Variant("Stop")}) {
        TCollectorSheet s;
        TReceiver sink(s.Collector);
        TEventLog events(s.Collector);
        SetProperty(s.Collector, "Actions", stop);
        EXPECT_FALSE(s.Collector->Running());
        EXPECT_EQ(PropertyValue(s.Collector, "Actions").AsInteger(), 2);
        s.A->Send(10);
        s.B->Send(10);
        EXPECT_TRUE(sink.Blocks.empty());
        SetProperty(s.Collector, "Actions", 1);
        EXPECT_TRUE(s.Collector->Running());
        // No HardSyncDone stands between the two: the full pair sent while stopped was not joined,
        // not merely kept from the receiver.
        EXPECT_EQ(events.Names, (std::vector<std::string>{"HardSyncStop", "HardSyncStart"}));
    }
}

TEST(Collector, ASourceThatChangesItsChannelsIsLinkedAgain) {
    TCollectorSheet s;
    TEventLog events(s.Collector);
    TReceiver sink(s.Collector);
    // Waits in the collector while B changes its channels, to show below what the restart does
    // with it.
    s.A->Send(10);
    // The change reaches the collector without a call to UpdateDataSourceList: it stops, links
    // again and starts, and its list grows from 3 to 4 channels.
    s.B->AddChannels(1);
    EXPECT_EQ(ChannelNames(*s.Collector).size(), 4u);
    EXPECT_EQ(s.Collector->GetChannelList(3)->OrigName, "1.Dev.A/D0.Ch 1");
    EXPECT_EQ(events.Names, (std::vector<std::string>{"HardSyncStop", "HardSyncStart"}));
    EXPECT_EQ(s.B->LinkCount(), 1);  // the collector's, not doubled
    s.B->Send(10);
    EXPECT_TRUE(sink.Blocks.empty());  // the restart dropped A's block
    // Only now do both sources have a block from after the restart. The joined block carries B's
    // new channel too, 2 + 2 = 4.
    s.A->Send(10);
    ASSERT_EQ(sink.Blocks.size(), 1u);
    EXPECT_EQ(sink.Blocks[0].Data.size(), 4u);
}

TEST(Collector, AFreedSourceLeavesTheListAndTheOthersGoOnAlone) {
    TCollectorSheet s;
    TReceiver sink(s.Collector);
    TEventLog events(s.Collector);
    s.B->Send(10);
    // From here on s.A points to a freed object, so the rest of the test uses only B and the
    // collector.
    delete s.A;
    EXPECT_EQ(s.Collector->SourceCount(), 1);
    EXPECT_EQ(s.Collector->Source(0)->FPanelName, "AD2");
    EXPECT_EQ(s.Collector->LinkCount(), 1);
    EXPECT_EQ(ChannelNames(*s.Collector), (std::vector<std::string>{"Board B->Dev.A/D0.Ch 0"}));
    // Losing a source restarts the collector, as a change of channels does. B's waiting block is
    // dropped with it: it isn't sent on its own, and the only block received starts with 7.0.
    EXPECT_EQ(events.Names, (std::vector<std::string>{"HardSyncStop", "HardSyncStart"}));
    s.B->Send(10, 7.0);
    ASSERT_EQ(sink.Blocks.size(), 1u);
    EXPECT_EQ(sink.Blocks[0].Data.size(), 1u);
    EXPECT_EQ(sink.Blocks[0].Data[0].front(), 7.0);
    EXPECT_EQ(s.Collector->BlockCounter(), 1u);
}

TEST(Collector, ASourceThatLosesItsChannelsKeepsTheirPlaceUntilItHasThemAgain) {
    TForm sheet(nullptr);
    auto* a = AddPanel<TTestSource>(sheet, "AD1", "Board A", 8);
    auto* b = AddPanel<TTestSource>(sheet, "AD2", "Board B", 96);
    auto* c = AddPanel<TZmCollector>(sheet, "Collector1", "Collector", 184);
    a->AddChannels(2);
    // Board B's channel has a name of its own, so the follower's choice can be told apart from
    // Board A's channels by name.
    b->AddChannels(1, "Dev.B/D0.Ch ");
    c->AddSourceEntry("AD1", "Board A");
    c->AddSourceEntry("AD2", "Board B");
    c->LoadFinished();
    // What reads the collector chooses by place, as the oscilloscope does: Board B's channel.
    TXqMeasureLinkSelectEx follower(nullptr);
    // Applies the selection again when the collector reports new settings. The selection holds
    // places, not names, so it stays right only as long as the collector keeps its channels in
    // place.
    follower.OnUpdateSettings = [&follower](TObject*) {
        const Variant chosen = follower.SelectedChannels();
        follower.SetChannels(chosen);
    };
    follower.SetXqMeasureSourceEx(c);
    // An array of one element, index 0, that holds place 2: Board A takes places 0 and 1, so 2 is
    // Board B's channel.
    Variant chosen = VarArrayCreate({0, 0}, varInteger);
    VarArrayPut(chosen, 2, {0});
    follower.SetChannels(chosen);
    const std::vector<std::string> names = ChannelNames(*c);

    // Were A's two channels to vanish from the joined list, Board B would move from place 2 to 0
    // and the follower's choice would point past the end.
    a->ClearChannels();
    EXPECT_EQ(ChannelNames(*c), names);
    EXPECT_EQ(ChannelArray(*c), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(follower.GetChannelListCount(), 1);
    EXPECT_EQ(follower.GetChannelList(0)->Name, "Board B->Dev.B/D0.Ch 0");

    // The source's own channels take the place again.
    a->AddChannels(2, "Dev.C/D0.Ch ");
    // The new channels take places 0 and 1 although their names differ from the kept ones, so
    // Board B stays at 2.
    EXPECT_EQ(ChannelNames(*c), (std::vector<std::string>{"Board A->Dev.C/D0.Ch 0", "Board A->Dev.C/D0.Ch 1",
                                                           "Board B->Dev.B/D0.Ch 0"}));
    ASSERT_EQ(follower.GetChannelListCount(), 1);
    EXPECT_EQ(follower.GetChannelList(0)->Name, "Board B->Dev.B/D0.Ch 0");
}

TEST(Collector, ASourceNotOnTheWorksheetKeepsItsStoredChannelsInTheirPlaceWithoutValues) {
    std::string sheet, stored;
    {
        TCollectorSheet s;
        // Both texts are taken while the sources are linked. The first rebuilds the worksheet; the
        // second is what the collector must still write after it has lost a source.
        sheet = ComponentToText(&s.Sheet);
        stored = ComponentToText(s.Collector);
    }
    TForm copy(nullptr);
    ReadComponentTextInto(sheet, &copy);
    delete copy.FindComponent("AD1");  // before anything was linked to it, as in a project without it
    auto* c = dynamic_cast<TZmCollector*>(copy.FindComponent("Collector1"));
    auto* b = dynamic_cast<TTestSource*>(copy.FindComponent("AD2"));
    ASSERT_TRUE(c && b);
    int told = 0;
    {
        // Answers the message box that LoadFinished brings up and counts it, so the test doesn't
        // wait for a user. The inner block limits this to that one call.
        const TModalResponderScope answer([&told](TCustomForm& Form) { told += Form.Is<THVKTransparentMessageBox>() ? 1 : 0; });
        c->LoadFinished();
    }
    EXPECT_EQ(told, 1);
    EXPECT_EQ(c->SourceCount(), 2);
    EXPECT_EQ(c->LinkCount(), 1);
    EXPECT_EQ(ChannelNames(*c), (std::vector<std::string>{"Board A->Dev.A/D0.Ch 0", "Board A->Dev.A/D0.Ch 1",
                                                          "Board B->Dev.A/D0.Ch 0"}));
    // Saving the worksheet without the source loses nothing: its entry and its two channels are
    // written as before, ready for when the panel is back.
    EXPECT_EQ(ComponentToText(c), stored);

    // The channels of the missing source stand in the block without values; the time channel takes the
    // length of the first entry a source gave.
    TReceiver sink(c);
    // One send is enough for a block, because the collector waits only for sources it is linked
    // to.
    b->Send(10, 0.5);
    ASSERT_EQ(sink.Blocks.size(), 1u);
    const TReceivedBlock& block = sink.Blocks[0];
    ASSERT_EQ(block.Data.size(), 3u);
    EXPECT_TRUE(block.Data[0].empty());
    EXPECT_TRUE(block.Data[1].empty());
    // A channel without values still has a header with its own place, so a reader can go by
    // position.
    EXPECT_EQ(block.Headers[1].Channel, 1);
    ASSERT_EQ(block.Data[2].size(), 10u);
    EXPECT_EQ(block.Data[2].front(), 0.5);
    ASSERT_EQ(block.Time.size(), 1u);
    EXPECT_EQ(block.Time[0].size(), 10u);
}

namespace {
// A collector's stored settings: its sources (panel name, description) and channels (origin, name).
std::string StoredCollector(const std::vector<std::pair<std::string, std::string>>& Sources,
                            const std::vector<std::pair<std::string, std::string>>& Channels) {
    // Builds the text by hand to allow combinations that a linked collector wouldn't store. Names
    // go between the quotes unchanged, so they must not contain a quote themselves.
    std::string text = "object Collector1: TZmCollector\r\n  QvSynchonizerPropertiesEx = (\r\n"
                       "    '[QVSYNCSECTION]'\r\n    'SourcesCount=" + std::to_string(Sources.size()) + "'";
    for (size_t i = 0; i < Sources.size(); ++i) {
        text += "\r\n    'PanelName" + std::to_string(i) + "=" + Sources[i].first + "'";
        text += "\r\n    'PanelDesc" + std::to_string(i) + "=" + Sources[i].second + "'";
    }
    text += "\r\n    '[DataChannels]'\r\n    'ChannelCount=" + std::to_string(Channels.size()) + "'";
    for (size_t i = 0; i < Channels.size(); ++i) {
        text += "\r\n    '[DataChannel." + std::to_string(i) + "]'";
        // The number that starts an origin counts within one source. Nothing else in the text says
        // where the channels of one source end: a number that falls back to 0 begins the next run.
        text += "\r\n    'Origin=" + Channels[i].first + "'\r\n    'Name=" + Channels[i].second + "'";
    }
    return text + ")\r\nend\r\n";
}
}  // namespace

TEST(Collector, StoredChannelsStayWithTheSourceTheyWereStoredFor) {
    using TPairs = std::vector<std::pair<std::string, std::string>>;
    const TPairs three = {{"S1", "One"}, {"S2", "Two"}, {"S3", "Three"}};
    struct TCase {
        const char* What;
        TPairs Sources;
        TPairs Channels;
        // The one source on the worksheet (one channel, of its description), and the channels then.
        std::pair<const char*, const char*> Live;
        std::vector<std::string> Names;
    };
    // Origins 0, 1, 0 make two runs, one of two channels and one of a single channel. A run goes
    // to the source whose description starts its names: "Three->c" is the second run but belongs
    // to the third source, so S2 gets its live channel between them. "Old->a" matches no
    // description and falls to S1, the source still free ahead of it. A third run for two sources
    // stays at the end.
    const TCase cases[] = {
        {"a run for each source", {three[0], three[1]}, {{"0.a", "One->a"}, {"1.b", "One->b"}, {"0.c", "Two->c"}},
         {"S2", "Two"}, {"One->a", "One->b", "Two->Dev.A/D0.Ch 0"}},
        {"a source stored without channels", three, {{"0.a", "One->a"}, {"0.c", "Three->c"}}, {"S2", "Two"},
         {"One->a", "Two->Dev.A/D0.Ch 0", "Three->c"}},
        {"the first source stored without channels", {three[0], three[1]}, {{"0.c", "Two->c"}}, {"S1", "One"},
         {"One->Dev.A/D0.Ch 0", "Two->c"}},
        {"a description changed since", three, {{"0.a", "Old->a"}, {"0.c", "Three->c"}}, {"S2", "Two"},
         {"Old->a", "Two->Dev.A/D0.Ch 0", "Three->c"}},
        {"more runs than sources", {three[0], three[1]}, {{"0.a", "One->a"}, {"0.b", "Two->b"}, {"0.x", "Extra->x"}},
         {"S1", "One"}, {"One->Dev.A/D0.Ch 0", "Two->b", "Extra->x"}},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.What);
        TForm sheet(nullptr);
        // The panel name ties this source to its entry; the other entries have no panel, so their
        // channels can come only from the text.
        AddPanel<TTestSource>(sheet, k.Live.first, k.Live.second, 8)->AddChannels(1);
        auto* c = AddPanel<TZmCollector>(sheet, "Collector1", "Collector", 96);
        // Must come before LoadFinished, which needs both the entries and the stored channels to
        // give each run its place.
        ReadComponentTextInto(StoredCollector(k.Sources, k.Channels), c);
        c->LoadFinished();
        EXPECT_EQ(ChannelNames(*c), k.Names);
    }
}

TEST(Collector, AReceiverThatRaisesReachesTheSourceWithoutLosingBuffers) {
    TCollectorSheet s;
    TXqMeasureLinkEx thrower(nullptr);
    thrower.OnNewData = [](TObject*, const TRkShortdefs&, const TRkDataDoubleArray&, const TRkDataDoubleArray&,
                           double) { throw EListError("receiver failed"); };
    thrower.SetXqMeasureSourceEx(s.Collector);
    s.A->Send(10);
    // The block of B completes the pair, so the receiver is called within this Send and its
    // exception passes through the collector to whoever sent the block.
    EXPECT_THROW(s.B->Send(10), EListError);
    // Both queues are empty again: the next pair is joined.
    TReceiver sink(s.Collector);
    // Taken off before the next pair, which would otherwise raise again on its way to the sink.
    thrower.SetXqMeasureSourceEx(nullptr);
    s.A->Send(10);
    s.B->Send(10);
    EXPECT_EQ(sink.Blocks.size(), 1u);
}

TEST(Collector, SettingsSurviveStreamingAndTheChannelsComeBackFromTheSources) {
    std::string text;
    {
        TCollectorSheet s;
        // Stored as the third entry although it never gets a link: the text counts entries, not
        // links.
        s.Collector->AddSourceEntry("Missing1", "Gone");
        // A fraction shows that the rate isn't rounded on its way through the text. The call also
        // sets the override, stored as 1.
        SetProperty(s.Collector, "SampleRate", 2000.5);
        s.Collector->UpdateDataSourceList();
        text = ComponentToText(&s.Sheet);
    }
    // The lines are looked for one by one, so their order in the text is not checked here; the
    // comparison of the whole text at the end covers it.
    for (const char* line : {"QvSynchonizerPropertiesEx = (", "'[QVSYNCSECTION]'", "'SourcesCount=3'",
                             "'PanelName0=AD1'", "'PanelDesc1=Board B'", "'PanelName2=Missing1'", "'[Common]'",
                             "'OverrideSampleRate=1'", "'SampleRate=2000.5'", "'[DataChannels]'",
                             "'ChannelArrayCount=3'", "'DataChannelArray2=2'", "'[DataChannel.1]'",
                             "'Origin=1.Dev.A/D0.Ch 1'", "'Name=Board A->Dev.A/D0.Ch 1'", "'PolynomFitCount=7'",
                             "'Polynom.6=0'", "'ChannelCount=3'"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    TForm copy(nullptr);
    ReadComponentTextInto(text, &copy);
    auto* c = dynamic_cast<TZmCollector*>(copy.FindComponent("Collector1"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->SourceCount(), 3);
    EXPECT_TRUE(c->OverrideSampleRate);
    EXPECT_EQ(c->SampleRate, 2000.5);
    // Until the sources are linked the stored descriptions stand.
    ASSERT_EQ(c->GetChannelListCount(), 3);
    // The stored description comes back as a single value. After LoadFinished the same channel has
    // array data, which shows that it was then taken from the source.
    EXPECT_EQ(c->GetChannelList(1)->Flags, (TXqMSChannelFlags{msexSingleValue, msexADChannel}));
    EXPECT_EQ(c->GetChannelList(1)->OrigName, "1.Dev.A/D0.Ch 1");
    c->LoadFinished();
    EXPECT_EQ(c->LinkCount(), 2);
    ASSERT_EQ(c->GetChannelListCount(), 3);
    EXPECT_EQ(c->GetChannelList(1)->Flags, (TXqMSChannelFlags{msexArrayData, msexADChannel}));
    // Linking replaces the channels in memory but changes nothing that is stored, so opening and
    // saving a worksheet leaves its text as it was.
    EXPECT_EQ(ComponentToText(&copy), text);
}

TEST(Collector, StoredChannelsAreTheSectionsThereAreAndATextWithAGapOrASectionTwiceIsRefused) {
    // The count of 5 is deliberately higher than the number of sections in any case below: the
    // sections found decide, so the first text gives two channels.
    const auto text = [](const std::string& Sections) {
        return "object Collector1: TZmCollector\r\n  QvSynchonizerPropertiesEx = (\r\n"
               "    '[DataChannels]'\r\n    'ChannelCount=5'" +
               Sections + ")\r\nend\r\n";
    };
    TForm sheet(nullptr);
    auto* c = AddPanel<TZmCollector>(sheet, "Collector1", "Collector", 8);
    ReadComponentTextInto(text("\r\n    '[DataChannel.0]'\r\n    '[DataChannel.1]'\r\n    'Name=Second'"), c);
    ASSERT_EQ(c->GetChannelListCount(), 2);
    EXPECT_EQ(c->GetChannelList(1)->Name, "Second");
    const struct {
        const char* Sections;
        const char* Reason;
    } cases[] = {{"\r\n    '[DataChannel.0]'\r\n    '[DataChannel.2]'", "section \"DataChannel.1\" is missing before later ones"},
                 {"\r\n    '[DataChannel.0]'\r\n    '[DataChannel.1]'\r\n    '[DataChannel.0]'",
                  "section \"DataChannel.0\" comes twice"}};
    for (const auto& k : cases) {
        // Caught by hand rather than with EXPECT_THROW because the message matters: it must name
        // the component, the property and the section at fault. Reaching the next line after the
        // read means that the text was accepted.
        try {
            ReadComponentTextInto(text(k.Sections), c);
            ADD_FAILURE() << "taken: " << k.Reason;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find("Collector1.QvSynchonizerPropertiesEx: " + std::string(k.Reason)),
                      std::string::npos)
                << e.Message();
        }
    }
}

TEST(Collector, StoredCountsAreTakenWithinTheTextAndAtMostSevenCoefficients) {
    TForm sheet(nullptr);
    auto* c = AddPanel<TZmCollector>(sheet, "Collector1", "Collector", 8);
    // The counts here are wrong on purpose: a negative one, one far beyond the text, and nine
    // coefficients where a channel has room for seven.
    const std::string text =
        "object Collector1: TZmCollector\r\n  QvSynchonizerPropertiesEx = (\r\n"
        "    '[QVSYNCSECTION]'\r\n    'SourcesCount=-4'\r\n"
        "    '[DataChannels]'\r\n    'ChannelArrayCount=2000000000'\r\n    'ChannelCount=1'\r\n"
        "    '[DataChannel.0]'\r\n    'Name=Kept'\r\n    'PolynomFitCount=9'\r\n"
        "    'Polynom.0=1.5'\r\n    'Polynom.6=7'\r\n    'Polynom.7=8')\r\nend\r\n";
    ReadComponentTextInto(text, c);
    // A negative count reads as no sources.
    EXPECT_EQ(c->SourceCount(), 0);
    EXPECT_LE(c->GetChannelCount(), 1);  // every stored index reads 0, added once
    ASSERT_EQ(c->GetChannelListCount(), 1);
    const TXqMSExChannelInformation& d = *c->GetChannelList(0);
    EXPECT_EQ(d.Name, "Kept");
    // The text gives no limits or scales, so these are the values a channel starts with.
    EXPECT_EQ(d.Min, -10.0);
    EXPECT_EQ(d.Max, 10.0);
    EXPECT_EQ(d.ScaleX2, 1.0);
    EXPECT_EQ(d.Scale, 1.0);
    EXPECT_EQ(d.Coefficients[0], 1.5);
    // Index 6 is the last of the seven coefficients, 0 to 6.
    EXPECT_EQ(d.Coefficients[6], 7.0);
    // The channel read last holds the newest handle the collector has given out.
    EXPECT_EQ(d.Handle, static_cast<uint32_t>(c->ChannelHandleCounter()));
}

TEST(Collector, ASelectorOfTheCollectorAsItsSourceEndsTheRelinkingAtOnce) {
    TCollectorSheet s;
    auto* selector = AddPanel<TZmSelector>(s.Sheet, "Selector1", "Loop", 272);
    selector->ChannelAdd(0);
    selector->SetMeasureSource(s.Collector);
    // Closes the loop: the selector already reads the collector, and now the collector is to read
    // the selector. Without a refusal, a change in one would relink the other without end.
    s.Collector->AddSourceEntry("Selector1", "Loop");
    // The selector reads the collector's blocks: it is refused, told of and taken out of the list.
    int told = 0;
    {
        const TModalResponderScope answer([&told](TCustomForm& Form) { told += Form.Is<THVKTransparentMessageBox>() ? 1 : 0; });
        s.Collector->UpdateDataSourceList();
    }
    EXPECT_EQ(told, 1);
    EXPECT_EQ(s.Collector->LinkCount(), 2);
    // Back from three entries to two. A source that is merely absent from the worksheet keeps its
    // entry, but one that would close a loop loses it.
    EXPECT_EQ(s.Collector->SourceCount(), 2);
    // A change in a source relinks the collector, and the selector behind it learns of that. The
    // call has to return, with the two links and the selector's one channel as before.
    s.A->AddChannels(1);
    EXPECT_EQ(s.Collector->LinkCount(), 2);
    EXPECT_EQ(selector->GetChannelListCount(), 1);
}
