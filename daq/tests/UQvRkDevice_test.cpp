/*
 * Drives the board object against a simulated driver and checks what it opens, counts, creates and
 * forwards. A board named in the fixture's board file goes through the driver's calls, while
 * "SampleSource" makes its modules without any. The later tests follow a module's life from
 * creation through lookup and deletion, and then the path of its blocks, errors and notifications
 * through the board object's callbacks. Leaks are looked for in the simulator's counts of open
 * boards and subsystems.
 */
#include "daq/UQvRkDevice.h"

#include <gtest/gtest.h>

#include <memory>

#include "daq/UQvRkSubsysAD.h"
#include "daq/UQvRkSubsysDout.h"
#include "daq/UQvRkSubsysSample.h"
#include "daq/UQvRkSubsyssampleDout.h"
#include "daq/tests/daqtest.h"
#include "platform/stream/component.h"

using namespace daqtest;

namespace {

class Device : public ::testing::Test {
protected:
    void SetUp() override {
        SetMMTimerService(&Timers);
        AcqSimRecordCalls(true);
    }
    // A test's device is a local of its body, so it is already destroyed here and its closing
    // calls still reached the simulator and the timer service.
    void TearDown() override {
        AcqSimReset();
        SetMMTimerService(nullptr);
    }
    static size_t CallCount(const char* Function) { return AcqSimCallsOf(Function).size(); }

    TManualTimerService Timers;
    // The board line counts AD, DA and CT only; the digital output that the tests expect has just
    // its own section.
    TBoardFile File{"[Board:Sim]\nDriver=SIMDRV\nAD=1\nDA=2\nCT=3\n[Sim:DOUT0]\nQZSSC_NUMCHANNELS=2\n"};
};

}  // namespace

TEST_F(Device, AnEmptyNameOpensAndClosesNothing) {
    {
        TQvRkDevice d("", nullptr);
        EXPECT_EQ(d.BoardHandle(), 0u);
        EXPECT_EQ(d.CreateSubsystem(0, rksusAd, 0, false), nullptr);
    }
    EXPECT_EQ(CallCount("qzDaInitialize"), 0u);
    EXPECT_EQ(CallCount("qzDaTerminate"), 0u);
}

TEST_F(Device, ABoardWithItsCountsIsClosedWithItsModules) {
    {
        TQvRkDevice d("Sim", nullptr);
        EXPECT_NE(d.BoardHandle(), 0u);
        // The eight counts add up to the total checked below: 1 + 2 + 0 + 1 + 0 + 3 + 0 + 0 = 7.
        const std::pair<TQvRkSubSystemType, int32_t> counts[] = {{rksusAd, 1},   {rksusDa, 2},  {rksusDin, 0},
                                                                 {rksusDout, 1}, {rksusSRL, 0}, {rksusCT, 3},
                                                                 {rksusNone, 0}, {rksusFrequency, 0}};
        for (const auto& [type, count] : counts) EXPECT_EQ(d.GetSubsystemCount(type), count) << type;
        EXPECT_EQ(d.GetTotalSubsystemCount(), 7);
        ASSERT_NE(d.CreateSubsystem(0, rksusAd, 0, false), nullptr);
        ASSERT_NE(d.CreateSubsystem(0, rksusDout, 0, false), nullptr);
        EXPECT_EQ(AcqSimOpenSubsystemCount(), 2u);
    }
    EXPECT_EQ(AcqSimOpenSubsystemCount(), 0u);
    EXPECT_EQ(AcqSimOpenBoardCount(), 0u);
    EXPECT_EQ(CallCount("qzDaTerminate"), 1u);
}

TEST_F(Device, ABoardThatCannotBeOpenedOrCountedRaisesAndStaysClosed) {
    EXPECT_THROW(TQvRkDevice("Missing", nullptr), EQvRkTrellion);
    // The failure strikes while the capabilities are read, so the constructor has to close the
    // board again before it raises; no destructor runs for an object whose constructor threw.
    AcqSimFailCall("qzDaGetDevCaps", QZINTERNAL);
    EXPECT_THROW(TQvRkDevice("Sim", nullptr), EQvRkTrellion);
    EXPECT_EQ(AcqSimOpenBoardCount(), 0u);
}

TEST_F(Device, SubsystemsOfEachTypeAndTheirUniqueNumbers) {
    TComponent owner(nullptr);
    TQvRkDevice d("Sim", &owner);
    AcqSimFailCall("qzDaEnumSSCaps", QZINTERNAL);
    EXPECT_EQ(d.CreateSubsystem(0, rksusAd, 0, false), nullptr);  // the failure is swallowed
    EXPECT_EQ(AcqSimOpenSubsystemCount(), 0u);
    TQvRkModule* ad = d.CreateSubsystem(5, rksusAd, 0, false);
    ASSERT_NE(ad, nullptr);
    EXPECT_TRUE(ad->Is<TQvRkSubsysAD>());
    EXPECT_FALSE(static_cast<TQvRkSubsysAD*>(ad)->SingleValue());
    // The failed request before took number 1, so numbers are not given out again after a failure.
    EXPECT_EQ(ad->UniqueNo, 2);
    ASSERT_EQ(ad->GetChannelListCount(), 1);
    EXPECT_EQ(ad->GetChannelList(0)->Handle, 5u);
    EXPECT_EQ(d.CreateSubsystem(0, rksusAd, 1, false), nullptr);  // no such element, the number still counts
    EXPECT_EQ(d.CreateSubsystem(0, rksusDin, 0, false), nullptr);
    EXPECT_EQ(d.CreateSubsystem(0, rksusAd, 0, true), nullptr);  // the element is in use by the first module
    TQvRkModule* dout = d.CreateSubsystem(0, rksusDout, 0, false);
    ASSERT_NE(dout, nullptr);
    EXPECT_TRUE(dout->Is<TQvRkSubsysDout>());
    EXPECT_EQ(static_cast<TQvRkSubsysDout*>(dout)->Owner(), &owner);
    // Numbers 1, 3 and 4 went to three of the four failed requests and 2 to the analog input,
    // which leaves 5 here.
    EXPECT_EQ(dout->UniqueNo, 5);
    EXPECT_EQ(dout->GetChannelListCount(), 0);

    EXPECT_EQ(d.GetActiveNumberOfSubsystems(), 2);
    EXPECT_EQ(d.GetActiveSubsystemCount(rksusDout), 1);
    TQvRkModule* found = nullptr;
    EXPECT_TRUE(d.GetSubsystemByHandle(5, found));
    EXPECT_EQ(found, dout);
    EXPECT_FALSE(d.GetSubsystemByHandle(3, found));
    EXPECT_TRUE(d.GetSubsystemByIndex(0, found));
    EXPECT_EQ(found, ad);
    EXPECT_FALSE(d.GetSubsystemByIndex(2, found));
    EXPECT_THROW(d.DeleteSubsystem(2), EListError);
    // Deleting the first module frees element 0, which was refused above as in use, so the
    // single-value form can now be created on it.
    d.DeleteSubsystem(0);
    EXPECT_EQ(d.GetActiveNumberOfSubsystems(), 1);
    TQvRkModule* again = d.CreateSubsystem(0, rksusAd, 0, true);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(static_cast<TQvRkSubsysAD*>(again)->SingleValue());
    TList* list = d.GetSubsystemList().LockList();
    EXPECT_EQ(list->Count(), 2);
    d.GetSubsystemList().UnlockList();
}

TEST_F(Device, TheSimulatedBoardMakesItsOwnModules) {
    TQvRkDevice d("SampleSource", nullptr);
    EXPECT_EQ(d.BoardHandle(), 0u);
    EXPECT_EQ(d.GetSubsystemCount(rksusDin), 0);
    EXPECT_EQ(d.GetSubsystemCount(rksusAd), 1);
    EXPECT_EQ(d.GetSubsystemCount(rksusDout), 1);
    EXPECT_EQ(d.GetTotalSubsystemCount(), 1);
    TQvRkModule* ad = d.CreateSubsystem(0, rksusAd, 0, true);
    ASSERT_NE(ad, nullptr);
    EXPECT_TRUE(static_cast<TQvRkSubsysSample*>(ad)->SingleValue());
    EXPECT_EQ(ad->GetChannelListCount(), 1);
    TQvRkModule* dout = d.CreateSubsystem(0, rksusDout, 3, false);
    ASSERT_NE(dout, nullptr);
    EXPECT_TRUE(dout->Is<TQvRkSubsyssampleDout>());
    // Element 3 was asked for; the simulated module is element 0 whatever the request says.
    EXPECT_EQ(dout->Element, 0);
    EXPECT_EQ(CallCount("qzDaInitialize") + CallCount("qzDaGetDASS"), 0u);
}

TEST_F(Device, BlocksErrorsAndNotificationsComeFromTheBoardObject) {
    TQvRkDevice d("SampleSource", nullptr);
    auto* m = static_cast<TQvRkSubsysSample*>(d.CreateSubsystem(0, rksusAd, 0, false));
    ASSERT_NE(m, nullptr);
    // Without the board's data callback the blocks go nowhere and nothing is lost.
    ASSERT_EQ(Write(*m, "A/D Actions", 1), 0);
    Timers.Tick();
    std::vector<TObject*> senders;
    std::vector<TBlock> blocks;
    auto collect = Collect(blocks);
    d.OnData = [&](TObject* sender, const TRkShortdefs& h, TRkDataDoubleArray& data, TRkDataDoubleArray& time,
                   double start) {
        senders.push_back(sender);
        collect(sender, h, data, time, start);
    };
    Timers.Tick();
    // Exactly one block arrives, so the block of the tick before the callback was set is dropped,
    // not kept for later.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].Data[0].size(), 256u);
    m->DeliversData = false;  // a module that delivers no data is not forwarded
    Timers.Tick();
    EXPECT_EQ(blocks.size(), 1u);
    std::vector<std::string> errors;
    d.OnError = [&](TObject* sender, const std::string& text) {
        senders.push_back(sender);
        errors.push_back(text);
    };
    d.OnChangedItems = [&](TObject* sender) { senders.push_back(sender); };
    d.OnRefreshNeeded = [&](TObject* sender) { senders.push_back(sender); };
    m->OnError(m, "failed");
    m->ChangedItems();
    m->OnRefreshNeeded(m);
    EXPECT_EQ(errors, std::vector<std::string>{"failed"});
    // Blocks and both notifications name the board object as sender, while an error keeps the
    // module that raised it.
    EXPECT_EQ(senders, (std::vector<TObject*>{&d, m, &d, &d}));
}
