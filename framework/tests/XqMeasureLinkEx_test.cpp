/*
 * Checks how a link narrows, reduces and passes on the blocks of a measurement source, and which
 * sources it agrees to read. A typical test fills a source's channel list, attaches a link, sets
 * its selection and then calls the link's NewData directly, so the block stays with the test
 * instead of being freed by a sending source. Changes to the channel list reach links through
 * ChannelChangeUpdate, after which selections are matched again by name. Sources are declared
 * before the links that read them, so the links are destroyed first. The last tests call the
 * compressor on plain buffers without source or link.
 */
#include "framework/XqMeasureLinkEx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/XqMeasureSourceEx.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/UHVKTransparentMessageBox.h"

namespace {

// Each string serves as both of the first two name arguments. Adding does not count on any link
// noticing: tests that rebuild the list of an attached source call ChannelChangeUpdate themselves
// once the new list is complete.
void AddChannels(TXqMeasureSourceEx& Source, const std::vector<std::string>& OrigNames) {
    for (const std::string& n : OrigNames) Source.ChannelListAdd(n, n, "Volt", -10, 10, {}, 0, 0u, true);
}

// A selection that is no array, such as the null one left when no selected name exists, gives an
// empty vector. Tests that must tell null from an empty array therefore use VarIsNull on the
// selection itself.
std::vector<int> Indexes(const Variant& Selection) {
    std::vector<int> v;
    if (!VarIsArray(Selection)) return v;
    for (int i = VarArrayLowBound(Selection, 1); i <= VarArrayHighBound(Selection, 1); ++i) {
        v.push_back(VarArrayGet(Selection, {i}).AsInteger());
    }
    return v;
}

Variant Selection(std::initializer_list<int> Values) {
    std::vector<Variant> v(Values.begin(), Values.end());
    return VarArrayOf(v);
}

// Owns the buffers it allocates and frees them in its destructor, because a link's NewData leaves
// them to the caller; one block can thus be fed several times. Keep it in one place: a copy would
// hold the same pointers and free them again. There is one time buffer, whatever the number of
// channels.
struct TOwnedBlock {
    TRkShortdefs Headers;
    TRkDataDoubleArray Data;
    TRkDataDoubleArray Time;
    TOwnedBlock(int Channels, int Samples) {
        for (int c = 0; c < Channels; ++c) {
            TRkShortdef h;
            h.Channel = c;
            Headers.push_back(h);
            TRkDataDouble d = AllocDataDouble(Samples);
            // The value tells both channel and position: channel 2 at index 9 holds 2 * 100 + 9 +
            // 1 = 210, so a mixed-up channel or sample shows in the result.
            for (int i = 0; i < Samples; ++i) d.Data[i] = c * 100 + i + 1;
            Data.push_back(d);
        }
        TRkDataDouble t = AllocDataDouble(Samples);
        for (int i = 0; i < Samples; ++i) t.Data[i] = 0.5 + i * 0.01;
        Time.push_back(t);
    }
    ~TOwnedBlock() {
        FreeDataDoubleArray(Data);
        FreeDataDoubleArray(Time);
    }
};

// A view on the vector's memory, without ownership. It must not go to FreeDataDouble, and the
// vector must neither be resized nor destroyed while the view is in use.
TRkDataDouble Buffer(std::vector<double>& Values) { return {Values.data(), static_cast<int32_t>(Values.size())}; }

// Takes over the result buffer: the value is copied out before the buffer is freed, so each result
// may be passed in just once. A missing buffer becomes NaN, which compares unequal to any expected
// number and fails the caller's check instead of crashing it.
double ValueOf(TRkDataDouble Result) {
    EXPECT_EQ(Result.Count, 1);
    const double v = Result.Data ? Result.Data[0] : std::nan("");
    FreeDataDouble(Result);
    return v;
}

}  // namespace

TEST(SelectLink, SelectionIsDeliveredInAscendingSourceOrderByReference) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    AddChannels(source, {"a", "b", "c", "d"});
    TXqMeasureLinkSelectEx link(nullptr);
    link.SetXqMeasureSourceEx(&source);
    // Given out of order and with a duplicate on purpose. The delivered selection is the sorted
    // set {1, 3}, so position 0 is source channel 1 and position 1 is source channel 3.
    link.SetChannels(Selection({3, 1, 3}));
    EXPECT_EQ(link.SelectedCount(), 2);
    EXPECT_EQ(link.GetChannelListCount(), 2);
    EXPECT_EQ(link.GetMSChannelIndex(0), 1);
    EXPECT_EQ(link.GetMSChannelIndex(1), 3);
    EXPECT_EQ(link.GetChannelList(1)->OrigName, "d");
    EXPECT_EQ(link.GetChannelList(4), nullptr);
    // The names, unlike the delivered channels, keep the order and the duplicate of the selection
    // as it was set: 3, 1, 3 gives d, b, d.
    EXPECT_EQ(link.ChannelNames(), (std::vector<std::string>{"d", "b", "d"}));

    TOwnedBlock block(4, 5);
    std::vector<int> channels;
    std::vector<const double*> buffers;
    link.OnNewSelectedData = [&](TObject*, const TRkShortdefs& h, const TRkDataDoubleArray& d,
                                 const TRkDataDoubleArray& t, double) {
        for (const TRkShortdef& x : h) channels.push_back(x.Channel);
        for (const TRkDataDouble& x : d) buffers.push_back(x.Data);
        // Compares addresses, not contents: the time array must be handed through as the same
        // object rather than copied.
        EXPECT_EQ(&t, &block.Time);
    };
    link.NewData(block.Headers, block.Data, block.Time, 0.0);
    EXPECT_EQ(channels, (std::vector<int>{1, 3}));
    // Equal pointers show that the selected entries refer to the block's own buffers. A receiver
    // that keeps them must not use them after the block is freed.
    EXPECT_EQ(buffers, (std::vector<const double*>{block.Data[1].Data, block.Data[3].Data}));
}

TEST(SelectLink, IndexBeyondTheChannelsSelectsNothingAndLeavesItsNameEmpty) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    AddChannels(source, {"a", "b", "c"});
    TXqMeasureLinkSelectEx link(nullptr);
    link.SetXqMeasureSourceEx(&source);
    // Index 7 lies past the three channels. It keeps its place in the name list, so names still
    // line up with the selection elements, but it adds nothing to the delivered channels.
    link.SetChannels(Selection({7, 0}));
    EXPECT_EQ(link.ChannelNames(), (std::vector<std::string>{"", "a"}));
    EXPECT_EQ(link.SelectedCount(), 1);
    EXPECT_EQ(link.GetMSChannelIndex(0), 0);
}

TEST(SelectLink, NamesWinWhenTheChannelListIsRebuilt) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    AddChannels(source, {"a", "b", "c", "d"});
    TXqMeasureLinkSelectEx link(nullptr);
    // Writes the selection back from inside the update, as a settings dialog might do. The result
    // holds only if the link has already moved its indexes to the new list when it calls this
    // handler; stale indexes written back here would replace the names too.
    link.OnUpdateSettings = [&](TObject*) { link.SetChannels(link.SelectedChannels()); };
    link.SetXqMeasureSourceEx(&source);
    link.SetChannels(Selection({3, 1}));
    source.ChannelListClear();
    AddChannels(source, {"d", "x", "b", "a"});
    source.ChannelChangeUpdate();
    // The selection 3, 1 stood for d, b. In the new list d is at 0 and b at 2, so the order of the
    // selection survives while its numbers change.
    EXPECT_EQ(Indexes(link.SelectedChannels()), (std::vector<int>{0, 2}));
    EXPECT_EQ(link.GetMSChannelIndex(0), 0);
    EXPECT_EQ(link.GetMSChannelIndex(1), 2);

    // Gone entirely: the names stay and bring the selection back.
    source.ChannelListClear();
    AddChannels(source, {"x"});
    source.ChannelChangeUpdate();
    // With neither name present the selection turns null, and the handler above writes that null
    // back. Doing so must not wipe the remembered names, or the next rebuild would have nothing to
    // look for.
    EXPECT_TRUE(VarIsNull(link.SelectedChannels()));
    EXPECT_EQ(link.SelectedCount(), 0);
    source.ChannelListClear();
    AddChannels(source, {"b", "d"});
    source.ChannelChangeUpdate();
    // Still in the order d, b: d is now at index 1 and b at index 0.
    EXPECT_EQ(Indexes(link.SelectedChannels()), (std::vector<int>{1, 0}));
    EXPECT_EQ(link.SelectedCount(), 2);
}

TEST(SelectLink, EmptyNamesWithoutASelectionElementAreSkipped) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    AddChannels(source, {"a", "b", "c"});
    TXqMeasureLinkSelectEx link(nullptr);
    link.SetXqMeasureSourceEx(&source);
    link.SetChannels(Selection({0, 7}));
    // The first round removes a, leaving a null selection with two remembered names. The second
    // round then starts with more names than selection elements, where reading an element for each
    // name would go out of bounds.
    for (int round = 0; round < 2; ++round) {
        source.ChannelListClear();
        AddChannels(source, {"b", "c"});
        EXPECT_NO_THROW(source.ChannelChangeUpdate());
    }
    EXPECT_TRUE(VarIsNull(link.SelectedChannels()));
    EXPECT_NO_THROW(link.UpdateSettingsEx());
    EXPECT_EQ(link.SelectedCount(), 0);
}

TEST(SelectLink, BlockShorterThanTheSelectionGetsEmptyEntries) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    AddChannels(source, {"a", "b", "c"});
    TXqMeasureLinkSelectEx link(nullptr);
    link.SetXqMeasureSourceEx(&source);
    link.SetChannels(Selection({0, 2}));
    // One channel only, while the selection asks for 0 and 2. The delivered arrays keep the length
    // of the selection, so position 1 still exists and has no buffer.
    TOwnedBlock block(1, 3);
    std::vector<TRkShortdef> headers;
    TRkDataDoubleArray entries;
    link.OnNewSelectedData = [&](TObject*, const TRkShortdefs& h, const TRkDataDoubleArray& d,
                                 const TRkDataDoubleArray&, double) {
        headers = h;
        entries = d;
    };
    link.NewData(block.Headers, block.Data, block.Time, 0.0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].Data, nullptr);
    // The header for the absent channel still carries its source index, so a receiver can tell
    // which channel the empty entry belongs to.
    EXPECT_EQ(headers[1].Channel, 2);
    link.ReceiveEnabled = false;
    // Cleared first, so that staying empty proves the disabled link made no call.
    entries.clear();
    link.NewData(block.Headers, block.Data, block.Time, 0.0);
    EXPECT_TRUE(entries.empty());
}

TEST(MeasureLink, SourceEqualToTheOwnerIsRefused) {
    const std::unique_ptr<TXqMeasureSourceEx> selectorOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& selector = *selectorOwned;
    TXqMeasureLinkSelectEx link(&selector);
    int settings = 0;
    // Were the link attached to its own owner, this handler would loop: ChannelChangeUpdate calls
    // the links' OnUpdateSettings, which calls ChannelChangeUpdate again. The count of zero below
    // shows that the refusal comes before any settings call.
    link.OnUpdateSettings = [&](TObject*) {
        ++settings;
        selector.ChannelChangeUpdate();
    };
    link.SetXqMeasureSourceEx(&selector);
    EXPECT_EQ(link.Source(), nullptr);
    EXPECT_EQ(selector.LinkCount(), 0);
    EXPECT_EQ(settings, 0);
}

TEST(MeasureLink, ASourceThatTheOwnersBlocksReachIsRefusedThroughAnyLinks) {
    // B reads A, C reads B, D reads A and C; each reads through a link of its own.
    std::vector<std::unique_ptr<TXqMeasureSourceEx>> owned;
    std::vector<std::unique_ptr<TXqMeasureLinkEx>> inputs;
    auto source = [&owned](const char* Name) {
        owned.emplace_back(New<TXqMeasureSourceEx>(nullptr));
        owned.back()->SetName(Name);
        return owned.back().get();
    };
    TXqMeasureSourceEx* a = source("A");
    TXqMeasureSourceEx* b = source("B");
    TXqMeasureSourceEx* c = source("C");
    TXqMeasureSourceEx* d = source("D");
    // The receiver is the link's owner, and that is what the cycle check follows from source to
    // source. A refusal raises nothing, so the only sign of it is that Source() does not return
    // what was set. Refused links stay in inputs without a source.
    auto reads = [&inputs](TXqMeasureSourceEx* Receiver, TXqMeasureSourceEx* Source) {
        inputs.push_back(std::make_unique<TXqMeasureLinkEx>(Receiver));
        inputs.back()->SetXqMeasureSourceEx(Source);
        return inputs.back()->Source() == Source;
    };
    ASSERT_TRUE(reads(b, a));
    ASSERT_TRUE(reads(c, b));
    ASSERT_TRUE(reads(d, a));
    ASSERT_TRUE(reads(d, c));  // a second way to A's blocks is no cycle
    using TChain = std::vector<const TXqMeasureSourceEx*>;
    // Chains run in the direction of the data, from the source of the blocks to their reader, with
    // both ends included. An empty chain means that no blocks get from the first to the second.
    EXPECT_EQ(SourceChain(a, c), (TChain{a, b, c}));
    EXPECT_EQ(SourceChain(a, d), (TChain{a, d}));  // the shortest way
    EXPECT_EQ(SourceChain(b, b), (TChain{b}));
    EXPECT_EQ(SourceChain(c, a), TChain{});
    EXPECT_EQ(SourceChain(nullptr, a), TChain{});
    // A already feeds C through B, so A reading C would close A -> B -> C -> A.
    EXPECT_FALSE(reads(a, c));
    EXPECT_FALSE(reads(a, d));
    EXPECT_FALSE(reads(b, d));
    // Only D's accepted link is counted on C; the refused attempts must leave no entry in the link
    // list of the source they asked for.
    EXPECT_EQ(c->LinkCount(), 1);
    EXPECT_EQ(d->LinkCount(), 0);
    EXPECT_FALSE(reads(b, c));
    EXPECT_FALSE(reads(c, d));
    EXPECT_TRUE(reads(nullptr, d));  // a receiver that is no source closes no cycle

    // A cycle made past the links' check does not keep the walk going.
    TXqMeasureLinkEx back(b);
    // Entering the link straight into C's list skips the check and gives B -> C -> B. A search
    // from B for A, which B does not feed, then ends only if sources already visited are not
    // walked again.
    c->MeasureLinkExAdd(&back);
    EXPECT_EQ(SourceChain(b, a), TChain{});
    EXPECT_EQ(SourceChain(c, d), (TChain{c, d}));
}

TEST(MeasureSource, AnInputRefusedForACycleIsToldNamingItsPanels) {
    const std::unique_ptr<TXqMeasureSourceEx> a(New<TXqMeasureSourceEx>(nullptr)), b(New<TXqMeasureSourceEx>(nullptr)),
        c(New<TXqMeasureSourceEx>(nullptr));
    a->SetName("Joined");
    b->SetName("Chosen");
    c->SetName("Board");
    a->SetObjectDescription("Both boards");
    TXqMeasureLinkEx aReads(a.get()), bReads(b.get());
    std::vector<std::string> told;
    // Set up before the first AttachInput, so that the empty list after two accepted inputs also
    // proves that success shows no message box.
    const TModalResponderScope answer([&told](TCustomForm& Form) {
        if (auto* box = dynamic_cast<THVKTransparentMessageBox*>(&Form))
            told.push_back(box->HVKDialogBackGroundPanel1->Caption() + ": " + box->MessageLine1->Caption());
    });
    EXPECT_TRUE(b->AttachInput(bReads, a.get()));
    EXPECT_TRUE(a->AttachInput(aReads, c.get()));
    EXPECT_TRUE(told.empty());
    // Joined reads Board; Chosen reads Joined. Joined may not read Chosen, and loses Board.
    EXPECT_FALSE(a->AttachInput(aReads, b.get()));
    // A refused input does not fall back to the former one: the link to Board is given up and
    // Board no longer counts it.
    EXPECT_EQ(aReads.Source(), nullptr);
    EXPECT_EQ(c->LinkCount(), 0);
    // The panel is titled by its description, Both boards, while the chain uses the component
    // names. The chain starts and ends with Joined, which spells out the cycle the new link would
    // have closed.
    EXPECT_EQ(told, (std::vector<std::string>{"Both boards : Source not linked: Chosen reads the blocks of Joined "
                                              "(Joined -> Chosen -> Joined), so Joined does not read Chosen"}));
}

TEST(MeasureLink, WholeBlockOnlyWhileEnabledAndAttached) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    AddChannels(source, {"a", "b"});
    TXqMeasureLinkEx link(nullptr);
    int calls = 0;
    link.OnNewData = [&](TObject*, const TRkShortdefs&, const TRkDataDoubleArray&, const TRkDataDoubleArray&,
                         double) { ++calls; };
    TOwnedBlock block(2, 2);
    // Three deliveries, one call: here the link has no source, the second time it is attached but
    // disabled, and only the third meets both conditions.
    link.NewData(block.Headers, block.Data, block.Time, 0.0);
    link.SetXqMeasureSourceEx(&source);
    link.Enabled = false;
    link.NewData(block.Headers, block.Data, block.Time, 0.0);
    link.Enabled = true;
    link.NewData(block.Headers, block.Data, block.Time, 0.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(link.OrigNameToChannel("b"), 1);
    EXPECT_EQ(link.OrigNameToChannel("z"), -1);
    EXPECT_EQ(link.GetChannelListCount(), 2);
}

TEST(SingleLink, LastValueWithTheLastTimeOfTheFirstTimeChannel) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    AddChannels(source, {"a", "b", "c"});
    TXqMeasureLinkSingleEx link(nullptr);
    link.SetXqMeasureSourceEx(&source);
    link.SetChannel(2);
    EXPECT_EQ(link.ChannelName(), "c");
    link.CompressionMethod = rkcompLast;
    TOwnedBlock block(3, 10);
    double value = 0, offset = 0;
    size_t headers = 0;
    link.OnNewSingleData = [&](TObject*, const TRkShortdefs& h, double v, double t, double) {
        headers = h.size();
        value = v;
        offset = t;
    };
    link.NewData(block.Headers, block.Data, block.Time, 0.0);
    // Channel 2 holds 201 to 210, so the last value is 210. Its offset is the last entry of the
    // time buffer, 0.5 + 9 * 0.01 = 0.59.
    EXPECT_EQ(value, 210.0);
    EXPECT_DOUBLE_EQ(offset, 0.59);
    // The single link passes on the headers of the whole block, not just the one of its channel.
    EXPECT_EQ(headers, 3u);
    link.CompressionMethod = rkcompAverage;
    link.NewData(block.Headers, block.Data, block.Time, 0.0);
    EXPECT_DOUBLE_EQ(value, 205.5);
    // The average of 201 to 210 is 205.5, and its offset is the first time of the block rather
    // than the last.
    EXPECT_DOUBLE_EQ(offset, 0.5);
}

TEST(SingleLink, UnknownMethodGivesNoValueAtTimeZero) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    AddChannels(source, {"a"});
    TXqMeasureLinkSingleEx link(nullptr);
    link.SetXqMeasureSourceEx(&source);
    link.SetChannel(0);
    link.CompressionMethod = static_cast<_TQvRkLinkSingleCompressionMethod>(9);
    TOwnedBlock block(1, 4);
    // The offset starts at -1 so that a result of 0.0 can only come from the handler having run:
    // an unknown method still makes the call.
    double value = 0, offset = -1;
    link.OnNewSingleData = [&](TObject*, const TRkShortdefs&, double v, double t, double) {
        value = v;
        offset = t;
    };
    link.NewData(block.Headers, block.Data, block.Time, 0.0);
    EXPECT_EQ(value, NoValue);
    EXPECT_EQ(offset, 0.0);
}

TEST(SingleLink, EmptyBufferOrChannelOutsideTheBlockMakesNoCall) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    AddChannels(source, {"a", "b"});
    TXqMeasureLinkSingleEx link(nullptr);
    link.SetXqMeasureSourceEx(&source);
    link.CompressionMethod = rkcompSDev;
    int calls = 0;
    link.OnNewSingleData = [&](TObject*, const TRkShortdefs&, double, double, double) { ++calls; };
    // Two entries without buffers: channel 1 is inside the block but has no samples, 5 is beyond
    // it and -1 is before it. None of the three leaves a value to report, so the handler stays
    // silent.
    TRkShortdefs headers(2);
    TRkDataDoubleArray data(2);  // no buffers
    TRkDataDoubleArray time;
    link.SetChannel(1);
    link.NewData(headers, data, time, 0.0);
    link.SetChannel(5);
    link.NewData(headers, data, time, 0.0);
    link.SetChannel(-1);
    link.NewData(headers, data, time, 0.0);
    EXPECT_EQ(calls, 0);
}

TEST(SingleLink, ChannelFollowsItsNameAndStaysWhenTheNameIsGone) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    AddChannels(source, {"a", "b", "c"});
    TXqMeasureLinkSingleEx link(nullptr);
    link.SetXqMeasureSourceEx(&source);
    link.SetChannel(1);
    source.ChannelListClear();
    AddChannels(source, {"c", "x", "y", "b"});
    source.ChannelChangeUpdate();
    // The name b was taken from index 1 and is found again at index 3.
    EXPECT_EQ(link.Channel(), 3);
    source.ChannelListClear();
    AddChannels(source, {"z"});
    source.ChannelChangeUpdate();
    // With b gone the index is left alone, although 3 lies outside the one-channel list. Code
    // using Channel() must expect such a value; the kept name allows a later match.
    EXPECT_EQ(link.Channel(), 3);
    EXPECT_EQ(link.ChannelName(), "b");
    Variant list;
    link.GetCompressionList(list);
    EXPECT_EQ(VarArrayHighBound(list, 1), 6);
    EXPECT_EQ(VarArrayGet(list, {6}).AsString(), "Standard deviation");
}

TEST(Compressor, Reductions) {
    TXqRkCompressorEx c;
    std::vector<double> x{3.0, -1.0, 4.0, 2.0};
    const TRkDataDouble b = Buffer(x);
    // The reductions share one signature, so a pointer to the member function lets a single loop
    // check them all, including the empty input.
    struct Row {
        const char* Name;
        TRkDataDouble (TXqRkCompressorEx::*Op)(const TRkDataDouble&, double, double) const;
        double Expected;
    };
    // Factor 2, offset 1.
    const Row rows[] = {
        {"First", &TXqRkCompressorEx::CompressFirst, 7.0},
        {"Last", &TXqRkCompressorEx::CompressLast, 5.0},
        {"Average", &TXqRkCompressorEx::CompressAverage, 5.0},
        {"Min", &TXqRkCompressorEx::CompressMin, -1.0},
        {"Max", &TXqRkCompressorEx::CompressMax, 9.0},
        {"RMS", &TXqRkCompressorEx::CompressRMS, std::sqrt(30.0 / 4) * 2 + 1},
        {"Dev", &TXqRkCompressorEx::CompressDev, std::sqrt((30.0 - 64.0 / 4) / 3)},
    };
    // The buffer sums to 8 and its squares to 30. Average is 8 / 4 * 2 + 1 = 5, and the minimum -1
    // gives -1 * 2 + 1 = -1. The expected deviation, sqrt(14 / 3), takes neither factor nor
    // offset.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        EXPECT_NEAR(ValueOf((c.*r.Op)(b, 2.0, 1.0)), r.Expected, 1e-12);
        // Empty input gives an empty result without a buffer, so there is nothing to free here and
        // ValueOf, which expects one value, is not used.
        const TRkDataDouble none = (c.*r.Op)(TRkDataDouble{}, 2.0, 1.0);
        EXPECT_EQ(none.Data, nullptr);
        EXPECT_EQ(none.Count, 0);
    }
    std::vector<double> one{5.0};
    // A single sample would divide by n - 1 = 0, so the deviation is reported as NoValue.
    EXPECT_EQ(ValueOf(c.CompressDev(Buffer(one), 1.0, 0.0)), NoValue);
}

TEST(Compressor, DeviationOfAConstantBufferIsNeverNaN) {
    TXqRkCompressorEx c;
    // For equal samples the sum of squares and the squared sum over n should cancel, but rounding
    // can leave a tiny negative difference, whose square root is NaN. These values are not exact
    // in binary, and a thousand of them let the error build up.
    for (double v : {0.1, 100000.3, -7.7}) {
        std::vector<double> x(1000, v);
        const double dev = ValueOf(c.CompressDev(Buffer(x), 1.0, 0.0));
        EXPECT_TRUE(std::isfinite(dev)) << v;
        EXPECT_GE(dev, 0.0);
        EXPECT_LT(dev, 1e-6);
    }
}
