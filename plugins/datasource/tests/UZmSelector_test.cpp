/*
 * Checks a selector panel that stands between a multi-channel source and whatever reads it,
 * publishing chosen channels in a chosen order. A shared sheet links the two; a case then attaches
 * a receiver or link, sends a block or alters the source's channels, and looks at what arrives.
 * Two numberings run through the cases: a choice is a source channel number, while readers of the
 * selector address its places, counted from 0.
 */
#include "plugins/datasource/UZmSelector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/UQvMSSink.h"
#include "framework/XqMeasureLinkEx.h"
#include "platform/core/classes.h"
#include "platform/stream/filer.h"
#include "plugins/datasource/tests/LanekitTest.h"

using namespace lanetest;
using conntest::AddPanel;

namespace {

// A four-channel source and a selector on it with the chosen source channels.
struct TSelectorSheet {
    // Must stay the first member: the initialisers of both panels use it, and members are
    // initialised in the order of their declaration.
    TForm Sheet{nullptr};
    TTestSource* Source = AddPanel<TTestSource>(Sheet, "AD1", "Board A", 8);
    TZmSelector* Selector = AddPanel<TZmSelector>(Sheet, "Selector1", "Selector", 96);
    // The four channels are numbered 0 to 3, so a choice of 4 or 5 names a channel the source
    // lacks. The choice is made before linking, so the selector already holds it when the source
    // is set.
    explicit TSelectorSheet(std::vector<int> Chosen) {
        Source->AddChannels(4);
        Selector->ChannelAddMultiple(Chosen);
        Selector->SetMeasureSource(Source);
    }
};

// Names in place order. A lacking channel gives an empty string instead of being skipped, so an
// index in the result is also the place in the list.
std::vector<std::string> Origins(const TXqMeasureSourceEx& Source) {
    std::vector<std::string> o;
    for (int i = 0; i < Source.GetChannelListCount(); ++i) o.push_back(Source.GetChannelList(i)->OrigName);
    return o;
}

}  // namespace

TEST(Selector, IsAnInvisibleFixedSizeSourceThatPublishesNothingWithoutASource) {
    TForm sheet(nullptr);
    auto* s = AddPanel<TZmSelector>(sheet, "Selector1", "Selector", 8);
    EXPECT_FALSE(s->VisibleAtRunTime);
    EXPECT_FALSE(s->Resizable);
    EXPECT_EQ(s->Width(), 82);
    EXPECT_EQ(s->Height(), 68);
    EXPECT_EQ(s->ChannelNeeds, qvmsnChannelList);
    EXPECT_TRUE(s->GetControlSourceCapabilities().Contains(xqcscSupportsProperties));
    EXPECT_EQ(TZmSelector::GetDescription(TZmSelector::StaticClass()), "Channel Selector");
    const std::string deps = TZmSelector::GetDependencies(TZmSelector::StaticClass());
    // The 12 is the length of ",Lanekit.bpl", so this checks how the dependency list ends,
    // whatever precedes it.
    EXPECT_EQ(deps.substr(deps.size() - 12), ",Lanekit.bpl");
    EXPECT_NE(ClassNames->IndexOf("TZmSelector"), -1);
    // A choice alone publishes nothing: with no source to look it up in, the channel list stays
    // empty even after loading has finished.
    s->ChannelAdd(1);
    s->LoadFinished();
    EXPECT_EQ(s->GetMeasureSource(), nullptr);
    EXPECT_EQ(s->GetChannelListCount(), 0);
}

TEST(Selector, PublishesTheChosenChannelsAndKeepsThePlaceOfThoseTheSourceLacks) {
    TSelectorSheet s({2, 5});
    EXPECT_EQ(s.Selector->GetMeasureSource(), s.Source);
    ASSERT_EQ(s.Selector->GetChannelListCount(), 2);
    const TXqMSExChannelInformation& c = *s.Selector->GetChannelList(0);
    EXPECT_EQ(c.OrigName, "Dev.A/D0.Ch 2");
    EXPECT_EQ(c.Unit, "V");
    EXPECT_EQ(c.Color, s.Source->GetChannelList(2)->Color);
    // The handle is the place in the selector, not the source's number: channel 2 gets 0 here, and
    // the lacking channel 5 gets 1 below.
    EXPECT_EQ(c.Handle, 0u);
    const TXqMSExChannelInformation& lacking = *s.Selector->GetChannelList(1);
    EXPECT_EQ(lacking.OrigName, "");
    EXPECT_EQ(lacking.Name, "");
    EXPECT_EQ(lacking.Handle, 1u);
    EXPECT_EQ(s.Selector->GetChannelCount(), 2);

    // In a block the lacking channel stands in its place without values.
    TReceiver sink(s.Selector);
    s.Source->Send(3);
    ASSERT_EQ(sink.Blocks.size(), 1u);
    ASSERT_EQ(sink.Blocks[0].Data.size(), 2u);
    // A test value is the channel number times 1000 plus the sample index, so 2000 to 2002 can
    // only be channel 2. The header of the empty place still carries the source's number, 5.
    EXPECT_EQ(sink.Blocks[0].Data[0], (std::vector<double>{2000, 2001, 2002}));
    EXPECT_TRUE(sink.Blocks[0].Data[1].empty());
    EXPECT_EQ(sink.Blocks[0].Headers[1].Channel, 5);

    // The stored settings keep the lacking channel 5 like the other one, so saving while a channel
    // is absent does not drop the choice.
    const std::string text = ComponentToText(s.Selector);
    for (const char* line : {"SelectorProperties = (", "'[General]'", "'Panelname=Selector'", "'[Input Channels]'",
                             "'Count=2'", "'Channel 0=2'", "'Channel 1=5'"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

TEST(Selector, BlocksFollowTheChosenOrderOfTheChannelList) {
    TSelectorSheet s({3, 1});
    TReceiver sink(s.Selector);
    EXPECT_EQ(Origins(*s.Selector), (std::vector<std::string>{"Dev.A/D0.Ch 3", "Dev.A/D0.Ch 1"}));
    s.Source->Send(5, 0.5);
    ASSERT_EQ(sink.Blocks.size(), 1u);
    const TReceivedBlock& b = sink.Blocks[0];
    ASSERT_EQ(b.Data.size(), 2u);
    // The second argument of Send is added to each value: sample 4 of channel 3 is 3000 + 4 + 0.5
    // = 3004.5. Channel 3 comes first because it was chosen first, although the source numbers it
    // after channel 1.
    EXPECT_EQ(b.Data[0], (std::vector<double>{3000.5, 3001.5, 3002.5, 3003.5, 3004.5}));
    EXPECT_EQ(b.Headers[0].Channel, 3);
    EXPECT_EQ(b.Data[1].front(), 1000.5);
    EXPECT_EQ(b.Headers[1].Channel, 1);
    // One time channel serves both data channels.
    ASSERT_EQ(b.Time.size(), 1u);
    EXPECT_EQ(b.Time[0].back(), 0.005);
    EXPECT_EQ(b.StartTime, 45000.0);
}

TEST(Selector, ABlockWithoutTimeChannelIsSentWithoutOne) {
    TSelectorSheet s({0});
    TReceiver sink(s.Selector);
    s.Source->Send(3, 0.0, 0);
    ASSERT_EQ(sink.Blocks.size(), 1u);
    EXPECT_TRUE(sink.Blocks[0].Time.empty());
    EXPECT_EQ(sink.Blocks[0].Data[0].size(), 3u);
}

TEST(Selector, AReceiverThatRaisesLosesOnlyThatBlock) {
    TSelectorSheet s({0, 1});
    TXqMeasureLinkEx thrower(nullptr);
    int calls = 0;
    thrower.OnNewData = [&calls](TObject*, const TRkShortdefs&, const TRkDataDoubleArray&, const TRkDataDoubleArray&,
                                 double) {
        ++calls;
        throw EListError("receiver failed");
    };
    thrower.SetXqMeasureSourceEx(s.Selector);
    // Linked to the source after the selector was, so it is served after the link that raises.
    // Linked earlier, it would have its block before the exception and prove nothing.
    TReceiver after(s.Source);
    EXPECT_NO_THROW(s.Source->Send(10));
    EXPECT_NO_THROW(s.Source->Send(10));
    // The second call shows that a receiver that raised stays linked and gets the next block.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(after.Blocks.size(), 2u);  // the source's later links still get every block
}

TEST(Selector, FollowsItsSourceAndForgetsTheChoiceWhenTheSourceIsFreed) {
    TSelectorSheet s({4, 0});
    // What reads the selector chooses by place, as the oscilloscope does: the second channel.
    TXqMeasureLinkSelectEx sinkLink(nullptr);
    int told = 0;
    sinkLink.OnUpdateSettings = [&](TObject*) {
        ++told;
        // The choice is read out before it is set again, so the link looks up the same places in
        // the selector's changed list.
        const Variant chosen = sinkLink.SelectedChannels();
        sinkLink.SetChannels(chosen);
    };
    sinkLink.SetXqMeasureSourceEx(s.Selector);
    // The bounds 0 to 0 make an array of one element. It holds 1, a place in the selector, which
    // is the source's channel 0 here.
    Variant second = VarArrayCreate({0, 0}, varInteger);
    VarArrayPut(second, 1, {0});
    sinkLink.SetChannels(second);
    EXPECT_EQ(Origins(*s.Selector), (std::vector<std::string>{"", "Dev.A/D0.Ch 0"}));
    s.Source->AddChannels(1);  // the source now has a channel 4
    EXPECT_EQ(Origins(*s.Selector), (std::vector<std::string>{"Dev.A/D0.Ch 4", "Dev.A/D0.Ch 0"}));
    ASSERT_EQ(sinkLink.GetChannelListCount(), 1);
    // Place 0 has just gained a channel, yet the reader still shows place 1, since its choice is a
    // place and not a name.
    EXPECT_EQ(sinkLink.GetChannelList(0)->OrigName, "Dev.A/D0.Ch 0");

    // Reset so that only the notification caused by freeing the source is counted.
    told = 0;
    // The pointer in the sheet dangles from here on, so the remaining checks ask only the selector
    // and the link.
    delete s.Source;
    EXPECT_EQ(s.Selector->GetMeasureSource(), nullptr);
    EXPECT_EQ(s.Selector->GetChannelListCount(), 0);
    EXPECT_EQ(s.Selector->GetChannelCount(), 0);
    EXPECT_EQ(told, 1);
}

// A chosen channel that its source loses after linking keeps its place in the selector, and what reads
// the selector by place (as the oscilloscope does) keeps it chosen there, as it does when the channel is
// lacking from the start; once the channel is back it shows again.
TEST(Selector, WhatReadsTheSelectorKeepsAPlaceWhoseChannelTheSourceLostAndGotBack) {
    TSelectorSheet s({3, 0});
    TXqMeasureLinkSelectEx sinkLink(nullptr);
    sinkLink.OnUpdateSettings = [&](TObject*) { sinkLink.SetChannels(sinkLink.SelectedChannels()); };
    sinkLink.SetXqMeasureSourceEx(s.Selector);
    // The elements are the places 0 and 1, not the source channels 3 and 0 that stand there.
    Variant both = VarArrayCreate({0, 1}, varInteger);
    VarArrayPut(both, 0, {0});
    VarArrayPut(both, 1, {1});
    sinkLink.SetChannels(both);
    const auto shown = [&] {
        std::vector<std::string> o;
        for (int i = 0; i < sinkLink.GetChannelListCount(); ++i) o.push_back(sinkLink.GetChannelList(i)->OrigName);
        return o;
    };
    ASSERT_EQ(shown(), (std::vector<std::string>{"Dev.A/D0.Ch 3", "Dev.A/D0.Ch 0"}));

    // The source passes through having no channels at all before it has 0 to 2 again, and the
    // choice of both places must outlast that as well.
    s.Source->ClearChannels();
    s.Source->AddChannels(3);  // channel 3 is gone
    EXPECT_EQ(Origins(*s.Selector), (std::vector<std::string>{"", "Dev.A/D0.Ch 0"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"", "Dev.A/D0.Ch 0"}));
    s.Source->AddChannels(1);  // and back
    EXPECT_EQ(shown(), (std::vector<std::string>{"Dev.A/D0.Ch 3", "Dev.A/D0.Ch 0"}));
}

TEST(Selector, SourceAndChoiceSurviveStreamingAndAnIndexIsChosenOnce) {
    std::string text;
    {
        // The inner scope frees the original sheet before the text is read back, so the copy can
        // only be linked to its own objects.
        TSelectorSheet s({3, 1});
        text = ComponentToText(&s.Sheet);
    }
    EXPECT_NE(text.find("MeasureSource = AD1"), std::string::npos) << text;
    // Line breaks and indentation are part of the match, because this fragment is replaced as a
    // whole further down. The assertion that it occurs guards that replace, which needs a valid
    // position.
    const std::string twice = "'Count=2'\r\n      'Channel 0=3'\r\n      'Channel 1=1'";
    ASSERT_NE(text.find(twice), std::string::npos) << text;
    TForm copy(nullptr);
    ReadComponentTextInto(text, &copy);
    auto* selector = dynamic_cast<TZmSelector*>(copy.FindComponent("Selector1"));
    auto* source = dynamic_cast<TTestSource*>(copy.FindComponent("AD1"));
    ASSERT_TRUE(selector && source);
    selector->LoadFinished();
    EXPECT_EQ(selector->GetMeasureSource(), source);
    EXPECT_EQ(selector->ObjectDescription(), "Selector");
    EXPECT_EQ(Origins(*selector), (std::vector<std::string>{"Dev.A/D0.Ch 3", "Dev.A/D0.Ch 1"}));
    // Writing the copy must give the same text again, which covers properties that the checks
    // above do not name.
    EXPECT_EQ(ComponentToText(&copy), text);

    std::string doubled = text;
    // The count promises three keys but only two are there, both 2. Reading gives 2, 2 and 0 for
    // the absent key; the repeated 2 is dropped, which leaves 2 and 0.
    doubled.replace(doubled.find(twice), twice.size(), "'Count=3'\r\n      'Channel 0=2'\r\n      'Channel 1=2'");
    TForm again(nullptr);
    ReadComponentTextInto(doubled, &again);
    auto* s2 = dynamic_cast<TZmSelector*>(again.FindComponent("Selector1"));
    ASSERT_NE(s2, nullptr);
    ASSERT_EQ(s2->GetChannelCount(), 2);  // 2, then the missing third key's 0
    EXPECT_EQ(s2->GetChannelArray(0), 2);
    EXPECT_EQ(s2->GetChannelArray(1), 0);
}
