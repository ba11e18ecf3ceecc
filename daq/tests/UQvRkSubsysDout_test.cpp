/*
 * Drives a digital output module through its published properties and checks the outputs that
 * reach a simulated board. A test first describes a board in text, from which the fixture opens
 * the board and builds the module on it; the test then writes properties by key and reads back
 * values, bits and the recorded single-value calls. The same stored value is seen from several
 * sides: as a number, as separate bits and as what was put out. Where the notifying of an owner
 * matters, a panel that registers the same keys collects the names it is told.
 */
#include "daq/UQvRkSubsysDout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "daq/tests/daqtest.h"
#include "framework/XqControlSource.h"
#include "platform/core/sysutils.h"

using namespace daqtest;

namespace {

// A panel that mirrors some of the module's properties under the same keys and keeps the keys it
// hears about.
class TOwnerPanel : public TXqControlSource {
    QV_CLASS(TOwnerPanel, TXqControlSource)
public:
    using TXqControlSource::TXqControlSource;
    // Registers copies of the chosen properties on the panel, sharing the module's own access
    // functions, and then listens to the panel as event source. Heard thus lists keys in the order
    // in which the owner was told, repeats included.
    void Mirror(TQvRkModule& Module, const std::vector<std::string>& Keys) {
        for (const auto& p : Module.GetProperties())
            if (std::find(Keys.begin(), Keys.end(), p->Name) != Keys.end())
                RegisterProperty(p->Description, p->Name, p->GetSet, p->VarType, p->Items, 0);
        // The event brings a handle and no key, so the name is looked up in the panel's own table;
        // that is why the properties are registered before the listening starts.
        FLink.OnValueChanged = [this](TObject*, uint32_t Handle) {
            std::string name;
            GetPropertyNameFromHandle(Handle, name);
            Heard.push_back(name);
        };
        FLink.SetEventSource(this);
    }
    std::vector<std::string> Heard;

private:
    // Declared after Heard and so destroyed before it: the callback, which holds this panel's
    // pointer, goes while the list it writes to still exists.
    TXqEventLink FLink{nullptr};
};

// The data-source panel class of earlier projects.
class TQvRkMeasureSource : public TXqControlSource {
    // It adds nothing to its base but its class, so the different keys and texts a module gives
    // under such an owner come from the owner's class alone.
    QV_CLASS(TQvRkMeasureSource, TXqControlSource)
public:
    using TXqControlSource::TXqControlSource;
};

class SubsysDout : public ::testing::Test {
protected:
    void TearDown() override {
        // The module closes its subsystem when it is destroyed, so it goes before the simulator is
        // reset and before the board description it was opened from.
        Module.reset();
        AcqSimReset();
        File.reset();
    }
    // A board "Sim" whose first digital output has these keys, and a module on it.
    TQvRkSubsysDout& Make(const std::string& keys, TComponent* owner = nullptr) {
        Open(keys);
        // The last argument picks the element: 0 is the section [Sim:DOUT0], 1 would be
        // [Sim:DOUT1].
        Module.reset(New<TQvRkSubsysDout>(owner, "Sim", Board, 7, 0));
        return *Module;
    }
    // Can be called repeatedly within one test: it first takes down the previous module, simulator
    // state and board file in the order TearDown uses. Failures to inject must therefore be set
    // after this call, since the reset comes inside it.
    void Open(const std::string& keys) {
        Module.reset();
        AcqSimReset();
        File.reset();
        // The keys are appended to the last section, so a text that starts with a section header
        // of its own leaves DOUT0 without keys and adds a further element.
        File = std::make_unique<TBoardFile>("[Board:Sim]\nDriver=SIMDRV\n[Sim:DOUT0]\n" + keys);
        ASSERT_EQ(qzDaInitialize("Sim", Board), QZNOERROR);
        // Recording starts once the board is initialized, so the log covers the module's
        // construction and use.
        AcqSimRecordCalls(true);
    }
    // Gives channel and value of each recorded output in call order, checking on the way that each
    // went out with gain 1.
    static std::vector<std::pair<uint32_t, int64_t>> Outputs() {
        std::vector<std::pair<uint32_t, int64_t>> out;
        for (const auto& c : AcqSimCallsOf("qzDaPutSingleValue")) {
            EXPECT_EQ(c.Gain, 1.0);
            out.emplace_back(c.Channel, c.Value);
        }
        return out;
    }
    static int Bit(TQvRkModule& m, int n) { return Read(m, "DigitalOutBit" + IntToStr(n)).AsInteger(); }

    std::unique_ptr<TBoardFile> File;
    HDEV Board = 0;
    std::unique_ptr<TQvRkSubsysDout> Module;
};

std::vector<std::string> BitKeys(int count, const std::string& prefix = "") {
    std::vector<std::string> keys;
    for (int n = 0; n < count; ++n) keys.push_back(prefix + "DigitalOutBit" + IntToStr(n));
    return keys;
}

}  // namespace

TEST_F(SubsysDout, PropertiesInTableOrderWithBitsByResolution) {
    TQvRkSubsysDout& m = Make("QZSSC_NUMCHANNELS=8\nResolutions=8\n");
    std::vector<std::string> keys = {"Dout Actions", "WaitForAction", "ActualChannel", "ActualValue"};
    for (const auto& k : BitKeys(8)) keys.push_back(k);
    EXPECT_EQ(Keys(m), keys);
    EXPECT_EQ(Item(m, "Dout Actions")->Description, "Actions");
    EXPECT_EQ(Texts(Item(m, "Dout Actions")->Items), (std::vector<std::string>{"Output data", "Start", "Stop"}));
    EXPECT_EQ(Item(m, "WaitForAction")->Description, "Wait for Action");
    EXPECT_EQ(Texts(Item(m, "WaitForAction")->Items), (std::vector<std::string>{"False", "True"}));
    EXPECT_EQ(Item(m, "ActualChannel")->Description, "Output channel");
    EXPECT_EQ(Item(m, "ActualValue")->Description, "Output value");
    EXPECT_TRUE(VarIsNull(Item(m, "ActualValue")->Items));
    EXPECT_EQ(Item(m, "DigitalOutBit7")->Description, "Bit7");
    EXPECT_EQ(Texts(Item(m, "DigitalOutBit7")->Items), (std::vector<std::string>{"Low", "High"}));
    EXPECT_EQ(Item(m, "DigitalOutBit7")->VarType, xqvtEnumeration);
    EXPECT_EQ(m.GetActualChannel(), 0);
    EXPECT_EQ(m.HighestChannel(), 7);
    EXPECT_EQ(m.SubSystemType, rksusDout);
    EXPECT_FALSE(m.DeliversData);
    EXPECT_FALSE(m.OutputEnabled());
    // Asks the board itself and not the module, which shows that the construction has really set
    // the data flow.
    uint32_t flow = 0;
    qzDaGetDataFlow(m.SubsystemHandle(), flow);
    EXPECT_EQ(flow, QZ_DF_SINGLEVALUE);

    // The number of bit properties is not simply the resolution: 12 bits give 16 and 5 give 8,
    // while 4 and 32 are met exactly and 3 gives none. The four fixed properties come on top, so a
    // resolution of 12 makes 20 keys.
    const std::pair<const char*, size_t> resolutions[] = {{"Resolutions=12\n", 16}, {"Resolutions=5\n", 8},
                                                          {"Resolutions=4\n", 4},   {"Resolutions=3\n", 0},
                                                          {"Resolutions=32\n", 32}};
    for (const auto& [text, bits] : resolutions) EXPECT_EQ(Keys(Make(text)).size(), 4 + bits) << text;
    Open("");
    // A resolution that cannot be read is no reason to fail the construction: the module comes up
    // with its four fixed properties and no bits.
    AcqSimFailCall("qzDaGetResolution", QZINTERNAL);
    Module.reset(New<TQvRkSubsysDout>(nullptr, "Sim", Board, 7, 0));
    EXPECT_EQ(Keys(*Module).size(), 4u);
}

TEST_F(SubsysDout, ASubsystemWithoutSingleValuesGivesAModuleWithoutProperties) {
    TQvRkSubsysDout& m = Make("QZSSC_SUP_SINGLEVALUE=0\n");
    EXPECT_TRUE(m.GetProperties().empty());
    // The subsystem is still obtained, though no data flow is set on it, so the destructor has a
    // handle to release even for a module without properties.
    EXPECT_NE(m.SubsystemHandle(), 0u);
    EXPECT_TRUE(AcqSimCallsOf("qzDaSetDataFlow").empty());
    Module.reset();
    EXPECT_EQ(AcqSimOpenSubsystemCount(), 0u);
}

TEST_F(SubsysDout, AConstructionThatFailsReleasesTheSubsystem) {
    // The failures strike at different stages of the construction. When New throws, the caller
    // gets no module that could close the subsystem later, so the open count has to be back at 0
    // by then.
    for (const char* failing : {"qzDaGetDASS", "qzDaSetDataFlow", "qzDaConfig"}) {
        Open("");
        AcqSimFailCall(failing, QZDEVICEBUSY);
        EXPECT_THROW(New<TQvRkSubsysDout>(nullptr, "Sim", Board, 7, 0), EQvRkTrellion) << failing;
        EXPECT_EQ(AcqSimOpenSubsystemCount(), 0u) << failing;
    }
    Open("");
    EXPECT_THROW(New<TQvRkSubsysDout>(nullptr, "Sim", Board, 7, 1), EQvRkTrellion);  // no such element
}

TEST_F(SubsysDout, AValueIsOutputAndToldOnlyOnceOutputIsStarted) {
    TOwnerPanel owner(nullptr);
    TQvRkSubsysDout& m = Make("QZSSC_NUMCHANNELS=8\nResolutions=8\n", &owner);
    // Four of the eight bits are mirrored. The comparison with this list further down shows that
    // one output tells the value first and then the bits in order, including bits 1 and 3, which
    // stay 0 for a value of 5.
    std::vector<std::string> mirrored = {"ActualValue"};
    for (const auto& k : BitKeys(4)) mirrored.push_back(k);
    owner.Mirror(m, mirrored);
    ASSERT_EQ(Write(m, "ActualValue", 5), 0);
    EXPECT_EQ(Read(m, "ActualValue").AsInteger(), 5);
    EXPECT_EQ(Bit(m, 0), 0);  // the mask is unchanged
    // Starting does not send the 5 stored before; it takes the next output action, or a write made
    // while started, to bring a value to the board.
    ASSERT_EQ(Write(m, "Dout Actions", "Start"), 0);
    EXPECT_TRUE(Outputs().empty());
    EXPECT_TRUE(owner.Heard.empty());
    ASSERT_EQ(Write(m, "Dout Actions", "Output data"), 0);
    EXPECT_EQ(Outputs(), (std::vector<std::pair<uint32_t, int64_t>>{{0, 5}}));
    EXPECT_EQ((std::vector<int>{Bit(m, 0), Bit(m, 1), Bit(m, 2)}), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(owner.Heard, mirrored);
    EXPECT_EQ(Read(m, "Dout Actions").AsInteger(), 0);
    // Stopped, nothing reaches the board or the owner.
    owner.Heard.clear();
    ASSERT_EQ(Write(m, "Dout Actions", 2), 0);
    // While stopped, the 6 is stored but not spread into the bits, which stay at 0101. Setting bit
    // 3 makes 1101, so the value reads 13; had it been built on the 6, it would read 14.
    ASSERT_EQ(Write(m, "ActualValue", 6), 0);
    ASSERT_EQ(Write(m, "DigitalOutBit3", 1), 0);
    EXPECT_EQ(Read(m, "ActualValue").AsInteger(), 13);  // the mask kept the bits of 5
    EXPECT_EQ(Outputs().size(), 1u);
    EXPECT_TRUE(owner.Heard.empty());
}

// With the wait on, a bit write changes the stored value to 2 and stops there until "Output data"
// sends it. The 7 goes out at once although the wait is still on. With the wait off, clearing bit
// 0 turns 7 into 6 and sends it directly.
TEST_F(SubsysDout, WaitForActionHoldsBitWritesButNotValueWrites) {
    TQvRkSubsysDout& m = Make("QZSSC_NUMCHANNELS=8\nResolutions=8\n");
    ASSERT_EQ(Write(m, "Dout Actions", 1), 0);
    ASSERT_EQ(Write(m, "WaitForAction", 1), 0);
    EXPECT_EQ(Read(m, "WaitForAction").AsInteger(), 1);
    ASSERT_EQ(Write(m, "DigitalOutBit1", 1), 0);
    EXPECT_EQ(Read(m, "ActualValue").AsInteger(), 2);
    EXPECT_TRUE(Outputs().empty());
    ASSERT_EQ(Write(m, "Dout Actions", 0), 0);
    ASSERT_EQ(Write(m, "ActualValue", 7), 0);
    EXPECT_EQ(Outputs(), (std::vector<std::pair<uint32_t, int64_t>>{{0, 2}, {0, 7}}));
    ASSERT_EQ(Write(m, "WaitForAction", 0), 0);
    ASSERT_EQ(Write(m, "DigitalOutBit0", 0), 0);
    EXPECT_EQ(Outputs().back(), (std::pair<uint32_t, int64_t>{0, 6}));
}

TEST_F(SubsysDout, ChannelsAboveTheHighestAndNegativeValuesAreIgnored) {
    TOwnerPanel owner(nullptr);
    TQvRkSubsysDout& m = Make("QZSSC_NUMCHANNELS=8\nResolutions=8\n", &owner);
    owner.Mirror(m, {"ActualValue"});
    // Eight channels are numbered 0 to 7, so 9 leaves the channel as it was, and the write still
    // returns 0. A negative channel, in contrast, is stored further down and means that nothing is
    // put out.
    ASSERT_EQ(Write(m, "ActualChannel", 9), 0);
    EXPECT_EQ(Read(m, "ActualChannel").AsInteger(), 0);
    ASSERT_EQ(Write(m, "ActualChannel", 7), 0);
    ASSERT_EQ(Write(m, "Dout Actions", "Start"), 0);
    ASSERT_EQ(Write(m, "ActualValue", 3), 0);
    ASSERT_EQ(Write(m, "ActualValue", -3), 0);
    EXPECT_EQ(Read(m, "ActualValue").AsInteger(), 3);
    ASSERT_EQ(Write(m, "ActualChannel", -1), 0);
    EXPECT_EQ(Read(m, "ActualChannel").AsInteger(), -1);
    ASSERT_EQ(Write(m, "ActualValue", 4), 0);  // no channel: the bits and the owner still follow
    EXPECT_EQ(Outputs(), (std::vector<std::pair<uint32_t, int64_t>>{{7, 3}}));
    EXPECT_EQ(Bit(m, 2), 1);
    EXPECT_EQ(Bit(m, 0), 0);
    // Two entries stand for the writes of 3 and 4; the ignored -3 told the owner nothing.
    EXPECT_EQ(owner.Heard, (std::vector<std::string>{"ActualValue", "ActualValue"}));
}

TEST_F(SubsysDout, EveryBitWithAPropertyFollowsTheValue) {
    TQvRkSubsysDout& m = Make("Resolutions=12\n");
    // The mask has a place for each bit property, 16 here, and not just for the 12 bits of the
    // resolution. A value of 256 therefore shows up in bit 8, and adding bit 0 gives 257.
    EXPECT_EQ(m.Bitmask().Size(), 16);
    ASSERT_EQ(Write(m, "Dout Actions", "Start"), 0);
    ASSERT_EQ(Write(m, "ActualValue", 256), 0);
    EXPECT_EQ(Bit(m, 8), 1);
    EXPECT_EQ(Bit(m, 12), 0);  // never written
    ASSERT_EQ(Write(m, "DigitalOutBit0", 1), 0);
    EXPECT_EQ(Outputs().back(), (std::pair<uint32_t, int64_t>{0, 257}));
    // A bit number outside 1 to 32 is no bit.
    m.SetBitValue(33, true);
    // The property names count bits from 0, but SetBitValue counts from 1, so 0 lies just below
    // its range and leaves the 257 alone.
    m.SetBitValue(0, true);
    EXPECT_EQ(m.GetActualValue(), 257);
}

TEST_F(SubsysDout, AnOwnerOfTheEarlierClassGetsKeysWithTheElement) {
    // The text opens a second element without keys of its own; the eight bits expected below come
    // from the board's default resolution.
    Open("[Sim:DOUT1]\n");
    TQvRkMeasureSource owner(nullptr);
    Module.reset(New<TQvRkSubsysDout>(&owner, "Sim", Board, 7, 1));
    TQvRkSubsysDout& m = *Module;
    std::vector<std::string> keys = {"Dout Actions", "Dig1.WaitForAction", "Dig1.ActualChannel", "Dig1.ActualValue"};
    for (const auto& k : BitKeys(8, "Dig1.")) keys.push_back(k);
    EXPECT_EQ(Keys(m), keys);
    EXPECT_EQ(Item(m, "Dout Actions")->Description, "Dig. out Actions");
    EXPECT_EQ(Item(m, "Dig1.WaitForAction")->Description, "Dig1.Wait for Action");
    EXPECT_EQ(Item(m, "Dig1.ActualChannel")->Description, "Dig1.Digital output channel");
    EXPECT_EQ(Item(m, "Dig1.ActualValue")->Description, "Dig1.Digital output value");
    EXPECT_EQ(Item(m, "Dig1.DigitalOutBit3")->Description, "Dig1.Bit3");
    EXPECT_EQ(Texts(Item(m, "Dout Actions")->Items),
              (std::vector<std::string>{"Set bitmask", "Start dig. output", "Stop dig. output"}));
    // The order matters. "Start" is taken beside the longer text and leaves a 1, so the 0 after
    // "start" shows that a text that does not match exactly selects action 0 and does not keep the
    // previous one.
    const std::pair<const char*, int> actions[] = {
        {"Start dig. output", 1}, {"Set bitmask", 0}, {"Stop dig. output", 2}, {"Start", 1}, {"start", 0}};
    for (const auto& [text, number] : actions) {
        ASSERT_EQ(Write(m, "Dout Actions", text), 0);
        EXPECT_EQ(Read(m, "Dout Actions").AsInteger(), number) << text;
    }
}

TEST_F(SubsysDout, ARefusedOutputRaisesBeforeTheOwnerHearsOfIt) {
    auto owner = std::make_unique<TOwnerPanel>(nullptr);
    TQvRkSubsysDout& m = Make("Resolutions=8\n", owner.get());
    owner->Mirror(m, {"ActualValue"});
    ASSERT_EQ(Write(m, "Dout Actions", "Start"), 0);
    // The injected failure strikes one call: the write of 1 at the end of the test goes through.
    AcqSimFailCall("qzDaPutSingleValue", QZINTERNAL);
    EXPECT_THROW(Write(m, "ActualValue", 9), EQvRkTrellion);
    // The value and its bits (9 is 1001) are in place before the board is asked, and a refusal
    // does not take them back; the exception leaves before the owner is told.
    EXPECT_EQ(m.GetActualValue(), 9);
    EXPECT_EQ(Bit(m, 3), 1);
    EXPECT_TRUE(owner->Heard.empty());
    // The owner goes first: outputs go on without it.
    owner.reset();
    EXPECT_EQ(m.Owner(), nullptr);
    ASSERT_EQ(Write(m, "ActualValue", 1), 0);
    EXPECT_EQ(Outputs().back(), (std::pair<uint32_t, int64_t>{0, 1}));
}
