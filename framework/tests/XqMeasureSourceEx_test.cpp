/*
 * Checks what a measurement source does with a block and with its channel list, and how processing
 * stages hang on it. SendData takes over the block's buffers, hands the block to the attached
 * links in order, fires a data event and leaves every buffer freed, also when a receiver throws,
 * though then without the event. The tests read this from the caller's own arrays, whose entries
 * are emptied. Other tests cover links that vanish during a walk or with their source, the channel
 * list and its updates, refused cycles and the debug message for a delivery.
 */
#include "framework/XqMeasureSourceEx.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/XqMeasureLinkEx.h"

namespace {

// Plain holder without a destructor: SendData frees the buffers. A block that is built and not
// sent would keep its memory allocated.
struct TBlock {
    TRkShortdefs Headers;
    TRkDataDoubleArray Data;
    TRkDataDoubleArray Time;
};

TBlock MakeBlock(int Channels, int Samples, int TimeChannels = 1) {
    TBlock b;
    for (int c = 0; c < Channels; ++c) {
        TRkShortdef h;
        h.Channel = c;
        b.Headers.push_back(h);
        TRkDataDouble d = AllocDataDouble(Samples);
        // Channel and sample can be read from the value: channel 1 at index 5 holds 1 * 1000 + 5 =
        // 1005.
        for (int i = 0; i < Samples; ++i) d.Data[i] = c * 1000 + i;
        b.Data.push_back(d);
    }
    for (int t = 0; t < TimeChannels; ++t) {
        TRkDataDouble d = AllocDataDouble(Samples);
        for (int i = 0; i < Samples; ++i) d.Data[i] = i * 0.001;
        b.Time.push_back(d);
    }
    return b;
}

// Works after SendData because the arrays go in by reference and the source resets each freed
// entry to a null pointer and a count of zero. An empty array passes as well, so the result means
// something only for blocks that had buffers.
bool AllFreed(const TRkDataDoubleArray& a) {
    for (const TRkDataDouble& e : a) {
        if (e.Data || e.Count != 0) return false;
    }
    return true;
}

// Counts the data events a source fires.
struct DataEventCounter {
    TXqEventLink Link{nullptr};
    int Count = 0;
    // The handler captures this, so a counter must stay where it was built; a copied or moved one
    // would still count into the old object. Declared after its source, it is also destroyed
    // before it.
    explicit DataEventCounter(TXqControlSource* Source) {
        Link.OnEvent = [this](TObject*, uint32_t, TXqEventClass c, const std::string&) {
            if (c == xqecDataEvent) ++Count;
        };
        Link.SetEventSource(Source);
    }
};

}  // namespace

TEST(MeasureSource, WithoutLinksFreesTheBlockAndStillFiresTheDataEvent) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    DataEventCounter events(&source);
    TBlock b = MakeBlock(3, 100, 2);
    // With no link attached the source is still the owner of the block, so it has to free it all
    // the same. Two time channels make sure that more than the first time buffer is released.
    source.SendData(b.Headers, b.Data, b.Time, 45000.0);
    EXPECT_TRUE(AllFreed(b.Data));
    EXPECT_TRUE(AllFreed(b.Time));
    // Only the sample buffers are released; the headers stay readable for the caller.
    EXPECT_EQ(b.Headers.size(), 3u);
    EXPECT_EQ(events.Count, 1);
}

TEST(MeasureSource, LinksReceiveInAttachOrderWithTheBlockIntact) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    DataEventCounter events(&source);
    std::vector<std::string> order;
    TXqMeasureLinkEx a(nullptr), b(nullptr);
    a.OnNewData = [&](TObject*, const TRkShortdefs& h, const TRkDataDoubleArray& d, const TRkDataDoubleArray& t,
                      double start) {
        order.push_back("A");
        ASSERT_EQ(h.size(), 2u);
        EXPECT_EQ(d[1].Data[5], 1005.0);
        EXPECT_EQ(t[0].Count, 10);
        EXPECT_EQ(start, 2.5);
        // No event has fired while a link is still receiving: listeners to the data event can rely
        // on the links having been served.
        EXPECT_EQ(events.Count, 0);
    };
    b.OnNewData = [&](TObject*, const TRkShortdefs&, const TRkDataDoubleArray&, const TRkDataDoubleArray&, double) {
        order.push_back("B");
    };
    a.SetXqMeasureSourceEx(&source);
    b.SetXqMeasureSourceEx(&source);
    TBlock blk = MakeBlock(2, 10);
    source.SendData(blk.Headers, blk.Data, blk.Time, 2.5);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(events.Count, 1);
    EXPECT_TRUE(AllFreed(blk.Data));
}

TEST(MeasureSource, RaisingReceiverStopsTheBlockButEveryBufferIsFreedOnce) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    DataEventCounter events(&source);
    TXqMeasureLinkEx a(nullptr), b(nullptr);
    int bCalls = 0;
    a.OnNewData = [](TObject*, const TRkShortdefs&, const TRkDataDoubleArray&, const TRkDataDoubleArray&, double) {
        throw std::runtime_error("receiver failed");
    };
    b.OnNewData = [&](TObject*, const TRkShortdefs&, const TRkDataDoubleArray&, const TRkDataDoubleArray&, double) {
        ++bCalls;
    };
    a.SetXqMeasureSourceEx(&source);
    b.SetXqMeasureSourceEx(&source);
    for (int round = 0; round < 3; ++round) {
        TBlock blk = MakeBlock(4, 256, 2);
        // The receiver's own exception must come out of SendData unchanged, but not before the
        // buffers are released. Repeating it shows that a failed block leaves the source able to
        // send the next one.
        EXPECT_THROW(source.SendData(blk.Headers, blk.Data, blk.Time, 0.0), std::runtime_error);
        EXPECT_TRUE(AllFreed(blk.Data));
        EXPECT_TRUE(AllFreed(blk.Time));
    }
    // The walk ends at the throwing link, so B, attached after it, misses these blocks. The data
    // event is left out too, since delivery was not completed.
    EXPECT_EQ(bCalls, 0);
    EXPECT_EQ(events.Count, 0);
}

TEST(MeasureSource, ReceiverThatDetachesItselfEndsTheWalkInsideTheList) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    auto a = std::make_unique<TXqMeasureLinkEx>(nullptr);
    TXqMeasureLinkEx b(nullptr);
    int bCalls = 0;
    a->OnNewData = [&](TObject*, const TRkShortdefs&, const TRkDataDoubleArray&, const TRkDataDoubleArray&, double) {
        // Destroys the very link whose handler is running, and with it the handler object. Nothing
        // may follow this statement here, and the source must not touch the link again when the
        // call returns.
        a.reset();
    };
    b.OnNewData = [&](TObject*, const TRkShortdefs&, const TRkDataDoubleArray&, const TRkDataDoubleArray&, double) {
        ++bCalls;
    };
    a->SetXqMeasureSourceEx(&source);
    b.SetXqMeasureSourceEx(&source);
    DataEventCounter events(&source);
    TBlock blk = MakeBlock(1, 8);
    source.SendData(blk.Headers, blk.Data, blk.Time, 0.0);
    // A was at index 0 and B at 1. Removing A shifts B to 0 while the walk goes on to 1, which is
    // now past the end, so the length has to be checked anew at each step.
    EXPECT_EQ(source.LinkCount(), 1);
    // B moved into A's place, which the walk has passed: this block ends there, the next reaches B.
    EXPECT_EQ(bCalls, 0);
    // A walk cut short by a detached link still counts as delivered, unlike one ended by an
    // exception.
    EXPECT_EQ(events.Count, 1);
    EXPECT_TRUE(AllFreed(blk.Data));
    TBlock next = MakeBlock(1, 8);
    source.SendData(next.Headers, next.Data, next.Time, 0.0);
    EXPECT_EQ(bCalls, 1);
}

TEST(MeasureSource, DestructionClearsTheLinksSourceBeforeTellingThem) {
    auto source = std::unique_ptr<TXqMeasureSourceEx>(New<TXqMeasureSourceEx>(nullptr));
    // Kept for comparison only: reset() empties the smart pointer before it deletes the object, so
    // source.get() would be null inside the handlers.
    TXqMeasureSourceEx* const raw = source.get();
    TXqMeasureLinkEx a(nullptr);
    auto b = std::make_unique<TXqMeasureLinkEx>(nullptr);
    std::vector<std::string> calls;
    bool sourceDestroyCalled = false;
    source->OnSourceDestroy = [&](TObject*) { sourceDestroyCalled = true; };
    a.OnUpdateSettings = [&](TObject*) { calls.push_back("A settings"); };
    a.OnDataSourceDestroyed = [&](TObject* Sender) {
        EXPECT_EQ(Sender, raw);
        EXPECT_EQ(a.Source(), nullptr);
        calls.push_back("A destroyed");
        // B is still waiting to be told at this point. The source must not go on with a list taken
        // beforehand, or it would call into the deleted link.
        b.reset();  // a receiver that goes with its source
    };
    b->OnDataSourceDestroyed = [&](TObject*) { calls.push_back("B destroyed"); };
    a.SetXqMeasureSourceEx(source.get());
    b->SetXqMeasureSourceEx(source.get());
    // Attaching has already logged a settings call for A. With that removed, the single entry
    // expected below also shows that a dying source sends no settings update.
    calls.clear();
    source.reset();
    EXPECT_TRUE(sourceDestroyCalled);
    EXPECT_EQ(calls, (std::vector<std::string>{"A destroyed"}));
    EXPECT_EQ(a.Source(), nullptr);
    // The next source is declared after A and so dies while A is attached to it. It would then
    // call this handler, whose check of the sender against the first source would fail.
    a.OnDataSourceDestroyed = nullptr;
    const std::unique_ptr<TXqMeasureSourceEx> otherOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& other = *otherOwned;
    a.SetXqMeasureSourceEx(&other);
    EXPECT_EQ(a.Source(), &other);
}

TEST(MeasureSource, ChannelHandlesCountFromOne) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    EXPECT_EQ(source.GetNewChannelHandle(), 1u);
    EXPECT_EQ(source.GetNewChannelHandle(), 2u);
    // The counter holds the last handle given out, not the next one, so 0 is left to mean that
    // none has been issued.
    EXPECT_EQ(source.ChannelHandleCounter(), 2);
}

TEST(MeasureSource, ChannelListAddOverloads) {
    const std::unique_ptr<TXqMeasureSourceEx> sOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& s = *sOwned;
    const TXqMSChannelFlags flags{msexArrayData, msexADChannel};
    // Seven different values, so that a shifted or shortened copy shows up; the check on index 6
    // covers the last one.
    const std::array<double, 7> p{1, 2, 3, 4, 5, 6, 7};
    s.ChannelListAdd("AD0", "Channel 0", "Volt", -10, 10, flags, 255, 7u, false);
    s.ChannelListAdd("AD1", "Channel 1", "Volt", -5, 5, flags, 0, 0.0, 10.0, 0.0, 100.0, true, 8u);
    s.ChannelListAdd("V0", "Math.V0", "", 0, 1, TXqMSChannelFlags{msexVirtualChannel}, 0, 1.0, 2.0, 3.0, 4.0, true, p,
                     xqvtSum, 3, 0, 1, 9u);
    s.ChannelListAdd("V1", "Math.V1", "", 0, 1, TXqMSChannelFlags{msexVirtualChannel}, 0, 1.0, 2.0, 3.0, 4.0, true, p,
                     xqvtProduct, 4, 1, 0, "AD1", "AD0", 10u);
    ASSERT_EQ(s.GetChannelListCount(), 4);
    // Holds the fields in which the four overloads differ. Those without an operation leave the
    // parameter and both inputs at -1, so that input 0 stays a valid channel index. Scale depends
    // on the overload as well: 1.0 after the first and third, 0.0 after the second and fourth.
    struct Row {
        double Scale;
        int32_t OperationParam, Input1, Input2;
        uint32_t Handle;
    };
    const Row rows[] = {{1.0, -1, -1, -1, 7}, {0.0, -1, -1, -1, 8}, {1.0, 3, 0, 1, 9}, {0.0, 4, 1, 0, 10}};
    for (int i = 0; i < 4; ++i) {
        const TXqMSExChannelInformation* c = s.GetChannelList(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(c->Scale, rows[i].Scale);
        EXPECT_EQ(c->Offset, 0.0);
        EXPECT_EQ(c->OperationParam, rows[i].OperationParam);
        EXPECT_EQ(c->Input1, rows[i].Input1);
        EXPECT_EQ(c->Input2, rows[i].Input2);
        EXPECT_EQ(c->Handle, rows[i].Handle);
    }
    EXPECT_FALSE(s.GetChannelList(0)->AutoRange);
    EXPECT_EQ(s.GetChannelList(1)->ScaleY2, 100.0);
    EXPECT_EQ(s.GetChannelList(2)->Operation, xqvtSum);
    EXPECT_EQ(s.GetChannelList(2)->Coefficients[6], 7.0);
    // The last overload stores input names next to the indexes: input 1 is index 1 with AD1, input
    // 2 is index 0 with AD0.
    EXPECT_EQ(s.GetChannelList(3)->Input1Name, "AD1");
    EXPECT_EQ(s.GetChannelList(3)->Input2Name, "AD0");
}

TEST(MeasureSource, ChannelIndexesOutsideTheList) {
    const std::unique_ptr<TXqMeasureSourceEx> sOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& s = *sOwned;
    s.ChannelListAdd("AD0", "Channel 0", "Volt", -10, 10, {}, 0, 1u, true);
    // Writes through the returned pointer into the list's own entry, which is what lets the check
    // on Gain further down find 4.
    s.GetChannelList(0)->Gain = 4;
    EXPECT_EQ(s.GetChannelList(1), nullptr);
    // The two sides differ: an index past the end returns null, while a negative one throws. A
    // caller that only tests for null is not covered against -1.
    EXPECT_THROW(s.GetChannelList(-1), EListError);
    TXqMSExChannelInformation info;
    info.Name = "Renamed";
    info.Gain = 9;
    // Updating is more tolerant than reading: both indexes outside the list are ignored without an
    // exception, and channel 0 keeps its name.
    s.UpdateChannelInformation(1, info);
    s.UpdateChannelInformation(-1, info);
    EXPECT_EQ(s.GetChannelList(0)->Name, "Channel 0");
    s.UpdateChannelInformation(0, info);
    EXPECT_EQ(s.GetChannelList(0)->Name, "Renamed");
    // An update copies only part of the record. The name is taken over, but the gain of 9 is not,
    // so the 4 set directly on the entry stays.
    EXPECT_EQ(s.GetChannelList(0)->Gain, 4);
    s.ChannelListClear();
    EXPECT_EQ(s.GetChannelListCount(), 0);
}

TEST(MeasureSource, ChannelChangeUpdateReachesEveryLinkInOrder) {
    const std::unique_ptr<TXqMeasureSourceEx> sOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& s = *sOwned;
    std::vector<int> order;
    TXqMeasureLinkEx a(nullptr), b(nullptr);
    a.OnUpdateSettings = [&](TObject*) { order.push_back(1); };
    b.OnUpdateSettings = [&](TObject*) { order.push_back(2); };
    a.SetXqMeasureSourceEx(&s);
    b.SetXqMeasureSourceEx(&s);
    // Attaching alone already calls each link's settings handler once. The list is cleared
    // afterwards so that the second check sees only the calls made by ChannelChangeUpdate.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    order.clear();
    s.ChannelChangeUpdate();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MeasureSource, DescriptionNamesTheClass) {
    EXPECT_EQ(TXqMeasureSourceEx::GetDescription(TXqMeasureSourceEx::StaticClass()),
              "Unassigned description for TXqMeasureSourceEx");
    const std::unique_ptr<TXqMeasureSourceExSingle> singleOwned(New<TXqMeasureSourceExSingle>(nullptr));
    TXqMeasureSourceExSingle& single = *singleOwned;
    single.SetSynchonizerMode(syncBuffered);
    EXPECT_EQ(single.SynchonizerMode, syncBuffered);
}

namespace {
// Minimal stage that counts what arrives through the two virtual handlers of its base. Blocks adds
// up the channel entries of each delivery, so one block of three channels raises it by 3, not by
// 1.
struct CountingStage : TXqMLSBaseEx {
    using TXqMLSBaseEx::TXqMLSBaseEx;
    int Blocks = 0;
    int Settings = 0;
    void MLSOnUpdateSettings(TObject*) override { ++Settings; }
    void MLSOnNewData(TObject*, const TRkShortdefs&, const TRkDataDoubleArray& data, const TRkDataDoubleArray&,
                      double) override {
        Blocks += static_cast<int>(data.size());
    }
};
}  // namespace

TEST(ProcessingStage, FedThroughItsInputLink) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    auto stage = std::make_unique<CountingStage>(nullptr);
    // The link's owner is the stage itself. That is how a link recognises its own stage as a
    // source and refuses it just below.
    EXPECT_EQ(stage->InputLink()->Owner(), stage.get());
    stage->SetMeasureSourceEx(stage.get());
    EXPECT_EQ(stage->MeasureSourceEx(), nullptr);
    stage->SetMeasureSourceEx(&source);
    EXPECT_EQ(stage->MeasureSourceEx(), &source);
    // Exactly one call, made by the accepted source: the refused attempt to read itself caused
    // none.
    EXPECT_EQ(stage->Settings, 1);
    TBlock blk = MakeBlock(3, 4);
    source.SendData(blk.Headers, blk.Data, blk.Time, 0.0);
    EXPECT_EQ(stage->Blocks, 3);
    stage.reset();
    // Destroying the stage takes its input link out of the source's list; otherwise the next block
    // would be sent to a deleted link.
    EXPECT_EQ(source.LinkCount(), 0);
}

TEST(ProcessingStage, ChainLeadingBackToTheStageIsRefused) {
    CountingStage first(nullptr), second(nullptr);
    // Blocks now run from first to second. Letting first read second would send each block around
    // without end, so the second attempt leaves first without a source.
    second.SetMeasureSourceEx(&first);
    ASSERT_EQ(second.MeasureSourceEx(), &first);
    first.SetMeasureSourceEx(&second);
    EXPECT_EQ(first.MeasureSourceEx(), nullptr);
    EXPECT_EQ(second.LinkCount(), 0);
}

TEST(MeasureSource, RaisingSelectReceiverFreesNothingTwice) {
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    for (const char* n : {"a", "b", "c"}) source.ChannelListAdd(n, n, "Volt", -1, 1, {}, 0, 0u, true);
    TXqMeasureLinkSelectEx select(nullptr);
    select.SetXqMeasureSourceEx(&source);
    // The entries for channels 0 and 2 share their buffers with the block. If the link released
    // them while the exception passes through, the source would free the same memory again.
    select.SetChannels(VarArrayOf({Variant(0), Variant(2)}));
    select.OnNewSelectedData = [](TObject*, const TRkShortdefs&, const TRkDataDoubleArray& d,
                                  const TRkDataDoubleArray&, double) {
        // A failed ASSERT_EQ only returns from this handler, so the throw is skipped and the
        // EXPECT_THROW below reports a failure too.
        ASSERT_EQ(d.size(), 2u);
        throw EXqControlSourceException("display failed");
    };
    TBlock blk = MakeBlock(3, 64);
    EXPECT_THROW(source.SendData(blk.Headers, blk.Data, blk.Time, 0.0), EXqControlSourceException);
    EXPECT_TRUE(AllFreed(blk.Data));
    EXPECT_TRUE(AllFreed(blk.Time));
}

TEST(MeasureSource, DebugLineNamesSourceAndReceiver) {
    TXqEventLink listener(nullptr);
    std::vector<std::string> lines;
    listener.OnEvent = [&](TObject*, uint32_t, TXqEventClass c, const std::string& text) {
        if (c == xqecDebugClientMessage) lines.push_back(text);
    };
    // The debug source is shared by the whole program rather than made by this test, so the
    // listener has to be taken off again before the test ends.
    listener.SetEventSource(FDebugEventSource);
    const std::unique_ptr<TXqMeasureSourceEx> sourceOwned(New<TXqMeasureSourceEx>(nullptr)), receiverOwned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *sourceOwned;
    TXqMeasureSourceEx& receiver = *receiverOwned;
    source.SetObjectDescription("AD panel");
    receiver.SetObjectDescription("Scope");
    // The receiver named in the message is the owner of the link, which is why this link has one
    // although it needs none to receive blocks.
    TXqMeasureLinkEx link(&receiver);
    link.SetXqMeasureSourceEx(&source);
    TBlock blk = MakeBlock(1, 4);
    source.SendData(blk.Headers, blk.Data, blk.Time, 0.0);
    // The vector is declared after the listener and so destroyed before it. Detaching here keeps a
    // later debug message from reaching a handler that writes to it.
    listener.SetEventSource(nullptr);
    const std::string sep(1, XqDebugSeparator);
    // One delivery to one link gives one line, with the source's description ahead of the
    // receiver's and a separator between the fields.
    EXPECT_EQ(lines, (std::vector<std::string>{"4" + sep + "AD panel" + sep + "Scope"}));
}
