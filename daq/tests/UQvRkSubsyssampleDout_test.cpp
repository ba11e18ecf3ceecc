/*
 * Exercises a digital output module through its keyed properties, writing one and reading the
 * others back. The fixture builds the module first and then turns on recording of simulated driver
 * calls, so a test can end by showing that its property writes reached no driver. The reset after
 * each test keeps one test's record out of the next.
 */
#include "daq/UQvRkSubsyssampleDout.h"

#include <gtest/gtest.h>

#include <memory>

#include "daq/tests/daqtest.h"
#include "platform/core/sysutils.h"

using namespace daqtest;

namespace {

class SubsyssampleDout : public ::testing::Test {
protected:
    void SetUp() override { AcqSimRecordCalls(true); }
    void TearDown() override { AcqSimReset(); }
    int Bit(int n) { return Read(Module, "DigitalOutBit" + IntToStr(n)).AsInteger(); }
    int Mask() {
        int mask = 0;
        // Bit n adds its 0 or 1 at weight 2^n, so bits 2, 3 and 5 give 4 + 8 + 32 = 44.
        for (int n = 0; n < 8; ++n) mask |= Bit(n) << n;
        return mask;
    }

    TQvRkSubsyssampleDout Module{"SampleSource", 0, 3};
};

}  // namespace

TEST_F(SubsyssampleDout, KeysOfTheDigitalOutputWithoutActions) {
    std::vector<std::string> keys = {"WaitForAction", "ActualChannel", "ActualValue"};
    for (int n = 0; n < 8; ++n) keys.push_back("DigitalOutBit" + IntToStr(n));
    EXPECT_EQ(Keys(Module), keys);
    EXPECT_EQ(Item(Module, "WaitForAction")->Description, "Wait for Action");
    EXPECT_EQ(Item(Module, "ActualChannel")->Description, "Digital output channel");
    EXPECT_EQ(Item(Module, "ActualValue")->Description, "Digital output value");
    EXPECT_EQ(Item(Module, "DigitalOutBit5")->Description, "Bit5 value");
    EXPECT_EQ(Texts(Item(Module, "DigitalOutBit5")->Items), (std::vector<std::string>{"Low", "High"}));
    EXPECT_EQ(Module.GetActualChannel(), 0);
    EXPECT_EQ(Module.Resolution(), 8);
    EXPECT_EQ(Module.SubSystemType, rksusDout);
    EXPECT_EQ(Module.UniqueNo, 3);
    EXPECT_FALSE(Module.SynchronousDigitalIO());
    EXPECT_EQ(Module.MaxDigitalIOListValue(), -1);
}

TEST_F(SubsyssampleDout, TheValueAndItsBitsStayConsistent) {
    ASSERT_EQ(Write(Module, "ActualValue", 300), 0);
    EXPECT_EQ(Read(Module, "ActualValue").AsInteger(), 300);
    EXPECT_EQ(Mask(), 300 & 0xFF);  // bits 2, 3 and 5
    EXPECT_EQ(Bit(5), 1);
    ASSERT_EQ(Write(Module, "ActualValue", -1), 0);
    EXPECT_EQ(Read(Module, "ActualValue").AsInteger(), -1);
    EXPECT_EQ(Mask(), 0xFF);
    // Clears the bits left by -1 while a value still reaches them; once waiting is on, the mask
    // would stay at 0xFF.
    ASSERT_EQ(Write(Module, "ActualValue", 0), 0);
    // Waiting for an action, a value leaves the mask, and a bit makes the value of the mask alone.
    ASSERT_EQ(Write(Module, "WaitForAction", 1), 0);
    ASSERT_EQ(Write(Module, "ActualValue", 7), 0);
    EXPECT_EQ(Mask(), 0);
    // The new value is built from the mask, 0 with bit 0 set, so it reads 1 and the 7 is lost.
    ASSERT_EQ(Write(Module, "DigitalOutBit0", 1), 0);
    EXPECT_EQ(Read(Module, "ActualValue").AsInteger(), 1);
    EXPECT_EQ(Mask(), 1);
    // Channels up to 8 are taken.
    ASSERT_EQ(Write(Module, "ActualChannel", 8), 0);
    // Writing 9 also answers 0, so only reading back the kept 8 shows that it was not taken.
    ASSERT_EQ(Write(Module, "ActualChannel", 9), 0);
    EXPECT_EQ(Read(Module, "ActualChannel").AsInteger(), 8);
    EXPECT_TRUE(AcqSimCalls().empty());  // no driver at all
}
