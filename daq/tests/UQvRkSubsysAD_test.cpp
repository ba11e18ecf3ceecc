/*
 * Exercises the analog-input module against a simulated driver, from its settings through
 * conversion to continuous and value-by-value acquisition. A test builds a board from driver keys
 * with Make, writes settings through the module's property items and checks what reads back, which
 * driver calls were recorded or which blocks reached OnData. Continuous runs fill their buffers in
 * real time, but their blocks arrive only while the test pumps messages or when a start or abort
 * sends them directly. Value-by-value reading is stepped by a manual timer instead, except in one
 * test that uses the real one. The fixture holds one module at a time.
 */
#include "daq/UQvRkSubsysAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "daq/tests/daqtest.h"
#include "platform/core/fileutils.h"
#include "platform/core/sanitizer.h"
#include "platform/core/sysutils.h"

#if QV_ADDRESS_SANITIZER || QV_THREAD_SANITIZER
// The sanitizers' allocator tells how much is allocated.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
// Left undefined in builds without these sanitizers; the start-and-stop test then drops its check
// of memory growth and keeps all its others.
#define QV_ALLOCATED_BYTES() __sanitizer_get_current_allocated_bytes()
#endif

using namespace daqtest;

namespace {

// Owns the board file, the board handle and the one module under test. A reference returned by
// Make, MakeFast or MakeSlow is valid only until the next of these calls, because each of them
// replaces Module.
class SubsysAD : public ::testing::Test {
protected:
    void SetUp() override { SetMMTimerService(&Timers); }
    void TearDown() override {
        // The module goes first, while the simulator, the board file and the timer service it may
        // still use are in place; its destructor closes the subsystem and frees the buffers
        // through the driver.
        Module.reset();
        AcqSimReset();
        File.reset();
        SetMMTimerService(nullptr);
    }
    // A board "Sim" (driver SIMDRV) whose analog-input subsystem has these keys, and a module on it.
    TQvRkSubsysAD& Make(const std::string& keys = "", bool SingleValue = false) {
        // Takes the old board down in the same order as TearDown, so that a test can call Make in
        // a loop over cases and each case starts from a fresh simulator.
        Module.reset();
        AcqSimReset();
        File.reset();
        File = std::make_unique<TBoardFile>("[Board:Sim]\nDriver=SIMDRV\n[Sim:AD0]\n" + keys);
        EXPECT_EQ(qzDaInitialize("Sim", Board), QZNOERROR);
        Module.reset(New<TQvRkSubsysAD>("Sim", Board, 1, 0, SingleValue));
        return *Module;
    }
    // CreateItemDefinitions advances the number it is given by reference. Here that is a by-value
    // copy, so the advance is lost; tests that check the next free number pass a variable of their
    // own.
    static void Define(TQvRkSubsysAD& m, uint32_t first = 0) { m.CreateItemDefinitions(first); }
    // A module that makes a 200-sample block every 10 ms once started, its blocks kept in Blocks.
    TQvRkSubsysAD& MakeFast(std::vector<TBlock>& Blocks) {
        // The channel list stays at its initial single entry, so all 200 samples of a buffer
        // belong to one channel, and 200 / 20000 Hz gives the 10 ms. The buffer count stays at 30.
        TQvRkSubsysAD& m = Make();
        EXPECT_EQ(Write(m, "BufferSize", 200), 0);
        EXPECT_EQ(Write(m, "ClockFrequencyReal", 20000.0), 0);
        // The tests that start a continuous run install the window first; those that hand a buffer
        // to ConvertBuffer themselves do without it.
        m.InstallWnd();
        m.OnData = Collect(Blocks);
        return m;
    }
    // A module with 3 V on channel 0 at a clock of 10 Hz, which a start reads value by value, its
    // blocks kept in Blocks.
    TQvRkSubsysAD& MakeSlow(std::vector<TBlock>& Blocks) {
        // AllowSlowContinuous stays off here. With it on, the same 10 Hz would run as a continuous
        // acquisition and none of the value-by-value checks would hold.
        TQvRkSubsysAD& m = Make("Signal.0=dc 3\n");
        m.InstallWnd();
        Define(m);
        m.OnData = Collect(Blocks);
        EXPECT_EQ(Write(m, "ClockFrequencyReal", 10.0), 0);
        return m;
    }
    // Lists the channels in the order of the calls since recording began. Nothing is cleared
    // between two uses, so the expected lists and counts in the tests grow with each read.
    static std::vector<uint32_t> ReadChannels() {
        std::vector<uint32_t> channels;
        for (const auto& c : AcqSimCallsOf("qzDaGetSingleValue")) channels.push_back(c.Channel);
        return channels;
    }
    // The channel list is no registered key, so the handler is called directly. It returns 0 or
    // E_FAIL for a refused entry, but a text that cannot be parsed comes out as an EConvertError.
    static int32_t WriteCGL(TQvRkSubsysAD& m, const std::vector<std::string>& texts) {
        Variant v = VarArrayOfTexts(texts);
        return m.CSRCGL(nullptr, false, false, v);
    }
    // Each text comes back with a trailing blank, as in "4 2 false ", and the expected values
    // carry it too. Such a text can be written again as it is.
    static std::vector<std::string> ReadCGL(TQvRkSubsysAD& m) {
        Variant v;
        m.CSRCGL(nullptr, true, false, v);
        return VarArrayTexts(v);
    }
    // One buffer of these codes through the conversion, as prepared at a start.
    std::vector<TBlock> Convert(TQvRkSubsysAD& m, const std::vector<int32_t>& codes, uint32_t width = 2) {
        // Runs without a start, so a test can choose the exact codes. The module is left with a
        // callback that fills this function's own vector, therefore a test that converts more
        // afterwards sets OnData anew.
        Read(m, "Resolution");
        m.PrepareConvert();
        std::vector<TBlock> blocks;
        m.OnData = Collect(blocks);
        HBUF b = 0;
        // The width in bytes has to fit the resolution: 2 up to 16 bits and 4 above, which is why
        // the 24-bit case passes its own.
        EXPECT_EQ(qzDmCallocBuffer(0, 0, static_cast<uint32_t>(codes.size()), width, b), QZNOERROR);
        EXPECT_EQ(AcqSimSetBufferData(b, codes), QZNOERROR);
        m.ConvertBuffer(b);
        // ConvertBuffer does not free the buffer it is given; here the caller does, after the
        // block has been collected.
        qzDmFreeBuffer(b);
        return blocks;
    }
    // A snapshot of the driver's queue for the current module; the driver goes on filling while a
    // run lasts, so two calls may differ.
    TAcqSimQueue Queue() {
        TAcqSimQueue q;
        AcqSimGetQueue(Module->SubsystemHandle, q);
        return q;
    }
    // Waits, without handling any message, until the driver has filled Count buffers; whether it did.
    bool WaitForFilled(uint32_t Count) {
        // Because no message is pumped, the filled buffers pile up instead of being converted,
        // which the tests of late buffers need. The limit of 10 s keeps a run that never fills
        // from hanging the test, and the queue is read once more for the result.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Queue().Filled < Count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Queue().Filled >= Count;
    }

    TManualTimerService Timers;
    std::unique_ptr<TBoardFile> File;
    HDEV Board = 0;
    std::unique_ptr<TQvRkSubsysAD> Module;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Configuration

TEST_F(SubsysAD, RegistersTheKeysOfTheContinuousFormInOrder) {
    // The order is part of what is checked, since the items are compared as a sequence and not as
    // a set.
    TQvRkSubsysAD& m = Make();
    const std::vector<std::string> keys = {
        "A/D Actions",         "ChannelType",        "BufferCount",        "BufferSize",
        "ChannelRange",        "ClockFrequency",     "ClockFrequencyReal", "ExternalClockDivider",
        "ClockSource",         "Resolution",         "Encoding",           "DMAUsage",
        "ReadDigitalIn",       "NrOfDigitalInputAD", "DIOPositionAD",      "ADTriggerMode",
        "ADTriggeredScanMode", "ADMultiscanCount",   "ADReTriggerMode",    "ADReTriggerFreq",
        "NrOfCGLChannels"};
    EXPECT_EQ(Keys(m), keys);
    EXPECT_EQ(
        Texts(Item(m, "A/D Actions")->Items),
        (std::vector<std::string>{"No A/D action", "start A/D sampling", "stop A/D sampling", "abort A/D sampling"}));
    EXPECT_EQ(Item(m, "ClockFrequency")->Description, "Clock Frequency (sum)");
    EXPECT_TRUE(VarIsNull(Item(m, "BufferSize")->Items));
    EXPECT_EQ(Item(m, "NrOfCGLChannels")->Items.AsInteger(), 1);
    EXPECT_EQ(m.Prefix(), "Sim.A/D0.");
    EXPECT_EQ(m.IsSupported(QZSSC_SUP_SOFTTRIG), 1u);

    // With filters the cut-off comes after the buffer size; a count without a list registers none.
    TQvRkSubsysAD& filtered = Make("Filters=10 1000\n");
    // The cut-off lands at index 4, right after BufferSize at index 3, and moves ChannelRange and
    // all later keys one place on.
    EXPECT_EQ(Keys(filtered)[4], "CutOffInputFilter");
    EXPECT_EQ(Texts(Item(filtered, "CutOffInputFilter")->Items), (std::vector<std::string>{"10", "1000"}));
    EXPECT_EQ(VarArrayGet(Read(filtered, "CutOffInputFilter", true), {1}).AsDouble(), 1000.0);
    EXPECT_EQ(Write(filtered, "CutOffInputFilter", 1), 0);
    EXPECT_EQ(Read(filtered, "CutOffInputFilter").AsInteger(), 1);
    // An index outside the filter list raises an exception, unlike most other list settings here,
    // which answer E_FAIL.
    EXPECT_THROW(Write(filtered, "CutOffInputFilter", 2), EVariantBadIndexError);
    EXPECT_EQ(Keys(Make("QZSSC_NUMFILTERS=2\n")).size(), keys.size());
}

TEST_F(SubsysAD, SampleRatesRunDownInOneTwoFiveSteps) {
    struct TCase {
        std::string Keys;
        std::vector<float> Rates;
    };
    // The list starts with the maximum even if that is no 1-2-5 step, as with 330000, and ends at
    // the minimum, 50000 in the second case. With the 3 kHz base clock a step stays if the clock
    // divides down to it: 200 Hz is 3000 / 15, whereas 3000 / 2 gives 1500 for 2000.
    const TCase cases[] = {
        {"QZSSCE_MAXTHROUGHPUT=100000\n",
         {100000, 50000, 20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1}},
        {"QZSSCE_MAXTHROUGHPUT=330000\nQZSSCE_MINTHROUGHPUT=50000\n", {330000, 200000, 100000, 50000}},
        // 3 kHz base clock: 2000 Hz is realised as 1500 Hz and drops out.
        {"QZSSCE_MAXTHROUGHPUT=3000\nQZSSCE_BASECLOCK=3000\n", {3000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1}},
    };
    for (const auto& c : cases) {
        TQvRkSubsysAD& m = Make(c.Keys);
        std::vector<float> rates;
        m.GetSampleRateList(rates);
        EXPECT_EQ(rates, c.Rates) << c.Keys;
    }
    // A board of 20 MHz lists from its maximum down, each rate one it runs.
    TQvRkSubsysAD& fast = Make("QZSSCE_MAXTHROUGHPUT=2e7\n");
    // Built decade by decade as 2, 1 and 0.5 times the decade: 2e7, 1e7, 5e6, then 2e6, 1e6, 5e5
    // and so on. In the last decade 0.5 Hz falls below the minimum of 1 Hz and is left out.
    std::vector<float> expected;
    for (double decade = 1e7; decade >= 1.0; decade /= 10)
        for (double step : {2.0, 1.0, 0.5})
            if (decade * step >= 1.0) expected.push_back(static_cast<float>(decade * step));
    std::vector<float> rates;
    fast.GetSampleRateList(rates);
    EXPECT_EQ(rates, expected);
    for (float rate : rates) {
        // Each listed rate is set at the driver and read back without any tolerance, so a rate
        // that the clock can only approximate would fail here.
        ASSERT_EQ(qzDaSetClockFrequency(fast.SubsystemHandle, rate), QZNOERROR) << rate;
        double realised = 0;
        qzDaGetClockFrequency(fast.SubsystemHandle, realised);
        EXPECT_EQ(realised, static_cast<double>(rate));
    }
    TQvRkSubsysAD& m = Make("QZSSCE_MAXTHROUGHPUT=3000\nQZSSCE_BASECLOCK=3000\n");
    EXPECT_EQ(Texts(Read(m, "ClockFrequency", true))[1], "1000");
    // 750 Hz is 3000 / 4 and so runs exactly, yet it is not in the list; the index read next has
    // to pick a neighbour.
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 750.0), 0);
    EXPECT_EQ(Read(m, "ClockFrequency").AsInteger(), 1);  // the lowest rate at or above 750 Hz
    EXPECT_EQ(Write(m, "ClockFrequency", 2), 0);
    EXPECT_EQ(Read(m, "ClockFrequencyReal").AsDouble(), 500.0);
    // The list for this clock has 11 rates, at indices 0 to 10, so 11 is the first index past its
    // end.
    EXPECT_EQ(Write(m, "ClockFrequency", 11), E_FAIL);
}

TEST_F(SubsysAD, AClockThatIsNotAFiniteValueAboveZeroIsRefused) {
    TQvRkSubsysAD& m = Make();
    // Counts notifications: the accepted write gives one, and the count must still be 1 after the
    // four refused writes, so a refusal does not make listeners reread the settings.
    int changed = 0;
    m.OnChangedItems = [&](TObject*) { ++changed; };
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 1000.0), 0);
    EXPECT_EQ(changed, 1);
    for (double clock : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(Write(m, "ClockFrequencyReal", clock), E_FAIL) << clock;
        EXPECT_EQ(Read(m, "ClockFrequencyReal").AsDouble(), 1000.0);
    }
    EXPECT_EQ(changed, 1);
}

// The driver makes the nearest clock of the board's throughput of any request: a clock outside it is
// refused, the clock as it was, where the board runs the clock; one read value by value is any.
TEST_F(SubsysAD, AClockOutsideTheBoardsThroughputIsRefused) {
    // Slow decides which rule a clock below 60 Hz meets. At 0.5 Hz with Slow the board would have
    // to run below its minimum of 1 Hz, so it is refused; without Slow it is read value by value
    // and taken. Exactly 60 Hz counts as run by the board, hence its refusal at a minimum of 100.
    // The single-value form takes even 1 MHz.
    const struct {
        const char* Keys;
        bool SingleValue;
        bool Slow;  // continuous below 60 Hz as well
        double Clock;
        bool Taken;
    } cases[] = {
        {"", false, true, 100000.0, true},
        {"", false, true, 100000.5, false},
        {"", false, true, 1.0, true},
        {"", false, true, 0.5, false},
        {"", false, false, 0.5, true},
        {"", false, false, 60.0, true},
        {"QZSSCE_MINTHROUGHPUT=100\n", false, false, 60.0, false},
        {"QZSSCE_MAXTHROUGHPUT=5e7\nQZSSCE_MINTHROUGHPUT=0\n", false, true, 5e7, true},
        {"QZSSCE_MAXTHROUGHPUT=3000\nQZSSCE_BASECLOCK=3000\n", false, true, 750.0, true},
        {"QZSSCE_MAXTHROUGHPUT=3000\nQZSSCE_BASECLOCK=3000\n", false, true, 3001.0, false},
        {"", true, false, 1e6, true},
    };
    for (const auto& c : cases) {
        TQvRkSubsysAD& m = Make(c.Keys, c.SingleValue);
        // Has to be set before the clock is written, because the write itself decides whether the
        // throughput bounds apply.
        m.AllowSlowContinuous = c.Slow;
        const double before = Read(m, "ClockFrequencyReal").AsDouble();
        EXPECT_EQ(Write(m, "ClockFrequencyReal", c.Clock), c.Taken ? 0 : E_FAIL) << c.Keys << c.Clock;
        if (!c.Taken) {
            EXPECT_EQ(Read(m, "ClockFrequencyReal").AsDouble(), before) << c.Keys << c.Clock;
        }
    }
}

TEST_F(SubsysAD, ChannelTypesTheBoardHas) {
    TQvRkSubsysAD& m = Make("QZSSC_MAXSECHANS=0\nQZSSC_MAXDICHANS=8\nQZSSC_NUMCHANNELS=8\n");
    EXPECT_EQ(Texts(Item(m, "ChannelType")->Items), std::vector<std::string>{"Differential"});
    // The property counts positions in the list of types the board offers, not driver codes:
    // position 0 is differential here since no single-ended entry comes before it.
    EXPECT_EQ(Write(m, "ChannelType", 0), 0);
    uint32_t type = 0;
    qzDaGetChannelType(m.SubsystemHandle, type);
    EXPECT_EQ(type, QZ_CHANNELTYPE_DIFFERENTIAL);
    EXPECT_EQ(Read(m, "ChannelType").AsInteger(), 0);
    // A board without channels of either kind offers no list at all, which reads as null and not
    // as an empty array.
    EXPECT_TRUE(VarIsNull(Item(Make("QZSSC_MAXSECHANS=0\nQZSSC_MAXDICHANS=0\n"), "ChannelType")->Items));
}

TEST_F(SubsysAD, BufferSizeIsAWholeNumberOfScans) {
    TQvRkSubsysAD& m = Make();
    ASSERT_EQ(WriteCGL(m, {"0 1 false", "1 1 false", "2 1 false"}), 0);
    // With three entries a scan is three samples: 1000 is cut to 333 scans, or 999 samples. A size
    // of 2 would be no scan at all and is raised to one, giving 3; 3000 already fits.
    const std::pair<int, int> cases[] = {{1000, 999}, {2, 3}, {3000, 3000}};
    for (const auto& [written, stored] : cases) {
        EXPECT_EQ(Write(m, "BufferSize", written), 0);
        EXPECT_EQ(Read(m, "BufferSize").AsInteger(), stored);
    }
    EXPECT_EQ(Write(m, "BufferSize", 0), E_FAIL);
    EXPECT_EQ(Write(m, "BufferSize", -4), E_FAIL);
    // A size refused is named as asked, not as its whole scans.
    m.TakeRefusal();
    // Cut to whole scans, 1048580 samples would be 1048578, a number the user never typed. The
    // stale reason of the refusals above was taken just before, so the text read next belongs to
    // this write.
    EXPECT_EQ(Write(m, "BufferSize", MaxBufferSamples + 4), E_FAIL);
    EXPECT_EQ(m.TakeRefusal(), "a buffer of " + std::to_string(MaxBufferSamples + 4) + " samples is more than " +
                                   std::to_string(MaxBufferSamples));
    EXPECT_EQ(Read(m, "BufferSize").AsInteger(), 3000);
    EXPECT_EQ(Write(m, "BufferCount", 0), E_FAIL);
    EXPECT_EQ(Write(m, "BufferCount", 8), 0);
    EXPECT_EQ(Read(m, "BufferCount").AsInteger(), 8);
}

TEST_F(SubsysAD, BuffersBeyondTheBoundsAreRefusedAndChangeNothing) {
    std::vector<TBlock> blocks;
    TQvRkSubsysAD& m = MakeFast(blocks);  // 30 buffers of 200 samples
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    ASSERT_TRUE(PumpUntil([&] { return blocks.size() >= 2; }));
    // The largest 32-bit values stand beside the just-too-large ones so that a product of count
    // and size computed too narrowly would show up as an accepted setting.
    const std::pair<const char*, int> refused[] = {{"BufferSize", MaxBufferSamples + 1},
                                                   {"BufferSize", std::numeric_limits<int32_t>::max()},
                                                   {"BufferCount", MaxBufferCount + 1},
                                                   {"BufferCount", std::numeric_limits<int32_t>::max()}};
    for (const auto& [key, value] : refused) {
        // An abort sends its partial block at once, within the write. Emptying the list first
        // therefore makes even a brief abort and restart visible.
        blocks.clear();
        EXPECT_EQ(Write(m, key, value), E_FAIL) << key << " " << value;
        EXPECT_TRUE(blocks.empty()) << "an abort sent its block: " << key;
        EXPECT_TRUE(m.IsRunning());
    }
    EXPECT_EQ(Read(m, "BufferSize").AsInteger(), 200);
    EXPECT_EQ(Read(m, "BufferCount").AsInteger(), 30);
    ASSERT_EQ(Write(m, "A/D Actions", 2), 0);
    // The queue as a whole is bounded as well: many buffers of a size each could take.
    ASSERT_EQ(Write(m, "BufferCount", 3000), 0);
    // 3000 buffers of 1000000 samples are 3000000000, far over the bound of the whole queue,
    // though each number alone is allowed.
    EXPECT_EQ(Write(m, "BufferSize", 1000000), E_FAIL);
    EXPECT_EQ(Read(m, "BufferSize").AsInteger(), 200);
    ASSERT_EQ(Write(m, "BufferCount", 64), 0);
    // 64 x 1048576 is 67108864 samples, exactly the bound, and is taken; one buffer more is
    // refused by the next write.
    EXPECT_EQ(Write(m, "BufferSize", MaxBufferSamples), 0);
    EXPECT_EQ(Write(m, "BufferCount", 65), E_FAIL);
    EXPECT_EQ(Read(m, "BufferCount").AsInteger(), 64);
}

TEST_F(SubsysAD, TriggerChoicesFollowTheCapabilities) {
    TQvRkSubsysAD& m = Make("QZSSC_NUMEXTRATRIGGERS=5\nQZSSC_SUP_ANALOGEVENTTRIG=1\nQZSSC_SUP_THRESHTRIGPOS=1\n");
    const auto items = Texts(Item(m, "ADTriggerMode")->Items);
    // Seven fixed triggers at 0 to 6 are followed by four extra ones at 7 to 10. Unsupported ones
    // stay in the list, marked in their text, so the positions do not shift from board to board.
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[0], "Software");
    EXPECT_EQ(items[1], "External digital (not supported)");
    EXPECT_EQ(items[2], "Analog event (not supported)");  // never offered
    EXPECT_EQ(items[5], "Positive threshold");
    EXPECT_EQ(items[10], "Extra3");
    // Driver codes read back as list positions. Position 7 is written as code 306 further down, so
    // 309 is position 10; 310 has no position in the list and reads as 0.
    const std::pair<uint32_t, int> reads[] = {{QZ_TRG_SOFT, 0}, {QZ_TRG_THRESHPOS, 5}, {309, 10}, {310, 0}};
    for (const auto& [code, index] : reads) {
        ASSERT_EQ(qzDaSetTrigger(m.SubsystemHandle, code), QZNOERROR);
        EXPECT_EQ(Read(m, "ADTriggerMode").AsInteger(), index) << code;
    }
    // 1 and 2 are listed but not supported, 11 and -1 lie outside the list; both kinds are refused
    // alike.
    for (int refused : {1, 2, 11, -1}) EXPECT_EQ(Write(m, "ADTriggerMode", refused), E_FAIL) << refused;
    EXPECT_EQ(Write(m, "ADTriggerMode", 7), 0);
    uint32_t code = 0;
    qzDaGetTrigger(m.SubsystemHandle, code);
    EXPECT_EQ(code, 306u);
    // The retrigger source takes the same positions as the trigger mode: 5 is the positive
    // threshold in both. It is no registered key, so its handler is called directly.
    Variant v = 5;
    EXPECT_EQ(m.CSRReTriggerSource(nullptr, false, false, v), 0);
    qzDaGetRetrigger(m.SubsystemHandle, code);
    EXPECT_EQ(code, QZ_TRG_THRESHPOS);
    EXPECT_EQ(Write(m, "ADTriggeredScanMode", 1), E_FAIL);  // no triggered scan
    EXPECT_EQ(Texts(Item(m, "ADTriggeredScanMode")->Items),
              (std::vector<std::string>{"not supported", "not supported"}));
}

// A setting the driver refuses is refused with the driver's reason; a negative number, which the
// driver would take as one above two thousand million, with its own. The setting stays as it was.
TEST_F(SubsysAD, ASettingTheDriverRefusesSaysTheDriversReason) {
    // The retrigger frequency is a floating-point setting, so its -1 does reach the driver, which
    // first asks for triggered scan and only with it names the range. The negative counts of the
    // whole-number settings are caught earlier, with a reason of the module's own.
    const struct {
        const char* Keys;
        const char* Key;
        Variant Value;
        const char* Reason;
    } cases[] = {
        {"", "ExternalClockDivider", 0, "Invalid clock divider: a clock divider of 0 asked; the board takes 1 or more"},
        {"", "ExternalClockDivider", -1, "a clock divider of -1 is below 0"},
        {"", "DMAUsage", 99, "Invalid number of DMA channels: a DMA channel count of 99 asked; the board has 0 DMA channels"},
        {"QZSSC_NUMDMACHANS=2\n", "DMAUsage", 3,
         "Invalid number of DMA channels: a DMA channel count of 3 asked; the board has 2 DMA channels"},
        {"", "DMAUsage", -2, "a DMA channel count of -2 is below 0"},
        {"", "ADMultiscanCount", 0, "Invalid multiscan count: a multiscan count of 0 asked; the board takes 1 or more"},
        {"", "ADMultiscanCount", -3, "a multiscan count of -3 is below 0"},
        {"", "ADReTriggerFreq", -1.0, "Triggered scan not supported"},
        {"QZSSC_SUP_TRIGSCAN=1\n", "ADReTriggerFreq", -1.0, "Retrigger frequency out of range"},
        {"", "ADReTriggerMode", 1, "Triggered scan not supported"},
        {"QZSSC_SUP_TRIGSCAN=1\n", "ADReTriggerMode", 1, "Retrigger mode not supported"},
        {"", "ADTriggeredScanMode", 1, "Triggered scan not supported"},
        {"", "ClockSource", 1, "Clock source not supported"},
        {"", "ChannelType", 4, "Channel type not supported"},
        {"QZSSC_SUP_2SCOMP=1\n", "Encoding", 3, "Encoding not supported"},
        // choices of the module's own lists
        {"", "ADTriggerMode", 1, "the board does not support the trigger \"External digital\""},
        {"", "Resolution", 5, "no resolution 5: the board has 1 (0)"},
        {"Ranges=-10 10; 0 5\n", "ChannelRange", 7, "no range 7: the board has 2 (0 to 1)"},
    };
    for (const auto& c : cases) {
        TQvRkSubsysAD& m = Make(c.Keys);
        const Variant before = Read(m, c.Key);
        EXPECT_EQ(Write(m, c.Key, c.Value), E_FAIL) << c.Key << " " << VarToStr(c.Value);
        EXPECT_EQ(m.TakeRefusal(), c.Reason) << c.Key << " " << VarToStr(c.Value);
        // Compared as text, so that one check serves the whole-number and the floating-point
        // settings.
        EXPECT_EQ(VarToStr(Read(m, c.Key)), VarToStr(before)) << c.Key;
    }
    // Taken: no reason is left behind.
    TQvRkSubsysAD& m = Make("QZSSC_SUP_TRIGSCAN=1\nQZSSC_NUMDMACHANS=2\n");
    // The board needs both keys above for these writes: without triggered scan the frequency would
    // be refused, and without DMA channels the count of 2.
    const std::pair<const char*, Variant> taken[] = {
        {"ExternalClockDivider", 4}, {"DMAUsage", 2}, {"ADMultiscanCount", 3}, {"ADReTriggerFreq", 50.0}};
    for (const auto& [key, value] : taken) {
        EXPECT_EQ(Write(m, key, value), 0) << key;
        EXPECT_EQ(m.TakeRefusal(), "") << key;
        EXPECT_EQ(VarToStr(Read(m, key)), VarToStr(value)) << key;
    }
}

TEST_F(SubsysAD, EncodingsAndResolutionsTheBoardHas) {
    TQvRkSubsysAD& both = Make("QZSSC_SUP_2SCOMP=1\nResolutions=12 16\n");
    EXPECT_EQ(Texts(Item(both, "Encoding")->Items), (std::vector<std::string>{"Binary", "2's complement"}));
    EXPECT_EQ(Write(both, "Encoding", 1), 0);
    EXPECT_EQ(Read(both, "Encoding").AsInteger(), 1);
    EXPECT_EQ(Texts(Item(both, "Resolution")->Items), (std::vector<std::string>{"12 Bit", "16 Bit"}));
    // Position 1 of the resolutions 12 and 16 must arrive at the driver as 16 bits, not as 1.
    EXPECT_EQ(Write(both, "Resolution", 1), 0);
    uint32_t bits = 0;
    qzDaGetResolution(both.SubsystemHandle, bits);
    EXPECT_EQ(bits, 16u);
    EXPECT_EQ(Read(both, "Resolution").AsInteger(), 1);
    EXPECT_EQ(Write(both, "Resolution", 2), E_FAIL);

    // With binary missing, 2's complement moves to position 0. A stored position thus means
    // different encodings on different boards, and 1 is refused here.
    TQvRkSubsysAD& twos = Make("QZSSC_SUP_BINARY=0\nQZSSC_SUP_2SCOMP=1\n");
    EXPECT_EQ(Texts(Item(twos, "Encoding")->Items), std::vector<std::string>{"2's complement"});
    EXPECT_EQ(Write(twos, "Encoding", 0), 0);
    uint32_t encoding = 0;
    qzDaGetEncoding(twos.SubsystemHandle, encoding);
    EXPECT_EQ(encoding, QZ_ENC_2SCOMP);
    EXPECT_EQ(Read(twos, "Encoding").AsInteger(), 0);
    EXPECT_EQ(Write(twos, "Encoding", 1), E_FAIL);
}

TEST_F(SubsysAD, RangesAreMatchedInThousandths) {
    TQvRkSubsysAD& m = Make("Ranges=-10 10; -1.0004 1.0004; 0 5\n");
    EXPECT_EQ(Texts(Item(m, "ChannelRange")->Items),
              (std::vector<std::string>{"-10 / 10", "-1.0004 / 1.0004", "0 / 5"}));
    EXPECT_EQ(Write(m, "ChannelRange", 2), 0);
    EXPECT_EQ(Read(m, "ChannelRange").AsInteger(), 2);
    EXPECT_EQ(Write(m, "ChannelRange", 3), E_FAIL);

    TQvRkSubsysAD& perChannel = Make("QZSSC_SUP_RANGEPERCHANNEL=1\nQZSSC_MAXSECHANS=3\nRanges=-10 10; 0 5\n");
    // The value comes before the indices in VarArrayPut: element 0 becomes range 1, element 1 the
    // range 7 that does not exist.
    Variant ranges = VarArrayCreate({0, 1}, varInteger);
    VarArrayPut(ranges, 1, {0});
    VarArrayPut(ranges, 7, {1});  // not a range: channel 1 keeps its own
    EXPECT_EQ(Write(perChannel, "ChannelRange", ranges), 0);
    const Variant read = Read(perChannel, "ChannelRange");
    // The array written has two elements, but the one read covers the board's three channels, so
    // its highest index is 2.
    ASSERT_EQ(VarArrayHighBound(read, 1), 2);
    EXPECT_EQ(VarArrayGet(read, {0}).AsInteger(), 1);
    EXPECT_EQ(VarArrayGet(read, {1}).AsInteger(), 0);
}

// ---------------------------------------------------------------------------------------------
// Channel-gain list and channel descriptions

TEST_F(SubsysAD, ChannelGainTexts) {
    struct TCase {
        const char* Text;
        uint32_t Channel;
        int32_t Inhibit;
        double Gain;
    };
    // The third word sets the inhibit flag to -1 unless it reads "false" in whatever case, so
    // "yes" inhibits as "TRUE" does. Blanks around the text are ignored. A channel of -1 wraps to
    // 4294967295 in the unsigned result; the list write refuses it later.
    const TCase cases[] = {{"3 2 false", 3, 0, 2.0}, {"  5 1 TRUE ", 5, -1, 1.0}, {"5 1 yes", 5, -1, 1.0},
                           {"5 1 FaLsE", 5, 0, 1.0}, {"0 10 false ", 0, 0, 10.0}, {"-1 1 false", 4294967295u, 0, 1.0}};
    for (const auto& c : cases) {
        uint32_t channel = 0;
        // Starts at a value that no text yields, so a flag left unset would be noticed.
        int32_t inhibit = 7;
        double gain = 0;
        TQvRkSubsysAD::ConvStrToCgl(c.Text, channel, inhibit, gain);
        EXPECT_EQ(channel, c.Channel) << c.Text;
        EXPECT_EQ(inhibit, c.Inhibit) << c.Text;
        EXPECT_EQ(gain, c.Gain) << c.Text;
    }
    uint32_t channel;
    int32_t inhibit;
    double gain;
    // A single blank separates the parts, so two blanks in a row make an empty gain and the text
    // is refused like one with a part missing.
    for (const char* bad : {"5 1", "x 1 false", "5  1 false", "5"})
        EXPECT_THROW(TQvRkSubsysAD::ConvStrToCgl(bad, channel, inhibit, gain), EConvertError) << bad;
}

TEST_F(SubsysAD, ChannelGainListWriteAndRead) {
    TQvRkSubsysAD& m = Make("QZSSC_NUMCHANNELS=20\nQZSSC_CGLDEPTH=16\nQZSSC_SUP_CHANNELLIST_INHIBIT=1\nGains=1 2 10\n");
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(IntToStr(i) + " 1 false");
    EXPECT_EQ(WriteCGL(m, twenty), 0);
    // Twenty entries are accepted without an error, but the list keeps no more than its depth of
    // 16.
    EXPECT_EQ(Read(m, "NrOfCGLChannels").AsInteger(), 16);

    int changed = 0;
    m.OnChangedItems = [&](TObject*) { ++changed; };
    EXPECT_EQ(WriteCGL(m, {"4 2 false", "7 10 yes"}), 0);
    // One notification for the whole list, not one per entry.
    EXPECT_EQ(changed, 1);
    // The inhibit flag comes back as "true" whichever word set it.
    EXPECT_EQ(ReadCGL(m), (std::vector<std::string>{"4 2 false ", "7 10 true "}));
    Variant gains;
    m.CSRChannelGain(nullptr, true, false, gains);
    EXPECT_EQ(Texts(gains), (std::vector<std::string>{"1", "2", "10"}));

    // Channels the list or the board cannot hold, a gain the board refuses, a text that is no number,
    // no array. Those beyond the list are named with the list's limit, though a board may have more
    // channels; those the board lacks with the board's channels.
    const std::pair<const char*, const char*> beyond[] = {
        {"129 1 false", "channel 129 is above the channel-gain list's channels 0 to 128"},
        {"1000 1 false", "channel 1000 is above the channel-gain list's channels 0 to 128"},
        {"-1 1 false", "channel -1 is above the channel-gain list's channels 0 to 128"},
        {"20 1 false", "channel 20 is none of the board's 20 channels 0 to 19"},
        {"128 1 false", "channel 128 is none of the board's 20 channels 0 to 19"}};
    for (const auto& [bad, reason] : beyond) {
        // A good entry precedes each bad one to show that the write is all or nothing: the list of
        // two entries from before is still there after all the refusals.
        EXPECT_EQ(WriteCGL(m, {"0 1 false", bad}), E_FAIL) << bad;
        EXPECT_EQ(m.TakeRefusal(), reason);
    }
    EXPECT_THROW(WriteCGL(m, {"0 1 false", "0 1"}), EConvertError);
    Variant text = "0 1 false";
    EXPECT_EQ(m.CSRCGL(nullptr, false, false, text), E_FAIL);
    EXPECT_EQ(ReadCGL(m).size(), 2u);  // none of these changed the list
    // A gain the board lacks is named with the gains it has.
    EXPECT_EQ(WriteCGL(m, {"0 1 false", "3 4 false"}), E_FAIL);
    EXPECT_EQ(m.TakeRefusal(), "channel 3: a gain of 4 is none of the board's gains 1, 2, 10");
    EXPECT_EQ(ReadCGL(m).size(), 2u);
    // Still usable.
    EXPECT_EQ(WriteCGL(m, {"1 2 false"}), 0);
    EXPECT_EQ(ReadCGL(m), std::vector<std::string>{"1 2 false "});

    TQvRkSubsysAD& fixedGain = Make("QZSSC_SUP_PROGRAMGAIN=0\n");
    fixedGain.CSRChannelGain(nullptr, true, false, gains);
    // A board without programmable gain offers the one gain 1 instead of an empty list.
    EXPECT_EQ(Texts(gains), std::vector<std::string>{"1"});
}

TEST_F(SubsysAD, DigitalInputFromDioIniAndCounterHalves) {
    // 16 single-ended channels, the digital input at 16, two counters at 17 to 20.
    TQvRkSubsysAD& m = Make("QZSSC_NUMCHANNELS=21\n");
    const std::string dio = ExecutableDir() + "Dio.ini";
    // The module looks for the file beside the executable, so a leftover from another run would
    // change the results; the test stops at once if there is one.
    ASSERT_FALSE(FileExists(dio));
    // A missing file is no error: the write is taken, yet the setting reads back as off with 0
    // bits and position 3, which stands for unknown.
    EXPECT_EQ(Write(m, "ReadDigitalIn", 1), 0);  // no Dio.ini
    EXPECT_EQ(Read(m, "ReadDigitalIn").AsInteger(), 0);
    EXPECT_EQ(Read(m, "NrOfDigitalInputAD").AsInteger(), 0);
    EXPECT_EQ(Read(m, "DIOPositionAD").AsInteger(), 3);

    std::ofstream(dio) << "[OTHER]\nDIN=4\n[SIMDRV]\nDIN=8\nPosition=2\n";
    // The file is read during this write and not later, as the values below are checked after it
    // has been removed.
    EXPECT_EQ(Write(m, "ReadDigitalIn", "True"), 0);
    std::filesystem::remove(dio);
    EXPECT_EQ(Read(m, "ReadDigitalIn").AsInteger(), 1);
    EXPECT_EQ(Read(m, "NrOfDigitalInputAD").AsInteger(), 8);
    EXPECT_EQ(Read(m, "DIOPositionAD").AsInteger(), 2);

    ASSERT_EQ(WriteCGL(m, {"0 1 false", "17 1 false", "18 1 false"}), 0);
    // Channel 16 was never written; the module adds it at the end of the list because reading of
    // the digital input is on.
    EXPECT_EQ(ReadCGL(m), (std::vector<std::string>{"0 1 false ", "17 1 false ", "18 1 false ", "16 1 false "}));
    // The list read back and written again keeps the digital input once.
    ASSERT_EQ(WriteCGL(m, ReadCGL(m)), 0);
    EXPECT_EQ(ReadCGL(m), (std::vector<std::string>{"0 1 false ", "17 1 false ", "18 1 false ", "16 1 false "}));
    uint32_t next = 10;
    m.CreateItemDefinitions(next);
    // Four descriptions take the numbers 10 to 13, and the variable is left at the next free one.
    EXPECT_EQ(next, 14u);
    // The descriptions run by channel number, 0, 16, 17, 18, and not in the order of the list,
    // where the digital input comes last.
    ASSERT_EQ(m.GetChannelListCount(), 4);
    const struct {
        const char* Name;
        const char* OrigName;
        const char* Unit;
        bool Digital;
    } expected[] = {{"Sim.A/D0. Ch 0", "Sim.A/D0.Ch 0", "Volt", false},
                    {"Sim.A/D0. Digital In ", "Sim.A/D0.Ch 16", "I/O", true},
                    {"Sim.CTR 0.Low", "Sim.CTR 0.Low", "Counts", true},
                    {"Sim.CTR 0.High", "Sim.CTR 0.High", "Counts", true}};
    for (int i = 0; i < 4; ++i) {
        const TXqMSExChannelInformation& c = *m.GetChannelList(i);
        EXPECT_EQ(c.Name, expected[i].Name);
        EXPECT_EQ(c.OrigName, expected[i].OrigName);
        EXPECT_EQ(c.Unit, expected[i].Unit);
        EXPECT_EQ(c.Flags.Contains(msexDIGINData), expected[i].Digital);
        EXPECT_EQ(c.Flags.Contains(msexADChannel), !expected[i].Digital);
        EXPECT_EQ(c.Handle, 10u + i);
        EXPECT_EQ(c.Min, -10.0);
    }
    EXPECT_EQ(Write(m, "ReadDigitalIn", 1), 0);  // Dio.ini is gone again
    EXPECT_EQ(Read(m, "ReadDigitalIn").AsInteger(), 0);
}

TEST_F(SubsysAD, TheDioIniBitCountIsLimitedToTheBitsASplitTellsApart) {
    TQvRkSubsysAD& m = Make("QZSSC_NUMCHANNELS=21\n");
    const std::string dio = ExecutableDir() + "Dio.ini";
    // Counts above 32 are cut to 32, while a negative count passes unchanged.
    for (const auto& [stored, bits] : {std::pair{"2000000000", 32}, {"33", 32}, {"32", 32}, {"8", 8}, {"-5", -5}}) {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the module reads it. Each pass overwrites the file of the pass before.
        std::ofstream(dio) << "[SIMDRV]\nDIN=" << stored << "\nPosition=2\n";
        EXPECT_EQ(Write(m, "ReadDigitalIn", 1), 0);
        EXPECT_EQ(Read(m, "NrOfDigitalInputAD").AsInteger(), bits) << stored;
    }
    std::filesystem::remove(dio);
}

TEST_F(SubsysAD, ADifferentialOnlyBoardHasItsDigitalInputAfterItsAnalogChannels) {
    // 8 differential channels, the digital input at 8, two counters at 9 to 12.
    TQvRkSubsysAD& m = Make("QZSSC_MAXSECHANS=0\nQZSSC_MAXDICHANS=8\nQZSSC_NUMCHANNELS=13\n");
    EXPECT_EQ(m.DigitalInChannel(), 8u);
    const std::string dio = ExecutableDir() + "Dio.ini";
    std::ofstream(dio) << "[SIMDRV]\nDIN=8\nPosition=0\n";
    EXPECT_EQ(Write(m, "ReadDigitalIn", 1), 0);
    std::filesystem::remove(dio);
    ASSERT_EQ(WriteCGL(m, {"0 1 false", "1 1 false", "7 1 false", "9 1 false", "10 1 false"}), 0);
    // Five entries were written; the digital input joins them as the sixth and last.
    EXPECT_EQ(ReadCGL(m).back(), "8 1 false ");
    Define(m);
    const std::pair<const char*, const char*> expected[] = {{"Sim.A/D0. Ch 0", "Volt"},
                                                            {"Sim.A/D0. Ch 1", "Volt"},
                                                            {"Sim.A/D0. Ch 7", "Volt"},
                                                            {"Sim.A/D0. Digital In ", "I/O"},
                                                            {"Sim.CTR 0.Low", "Counts"},
                                                            {"Sim.CTR 0.High", "Counts"}};
    ASSERT_EQ(m.GetChannelListCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m.GetChannelList(i)->Name, expected[i].first);
        EXPECT_EQ(m.GetChannelList(i)->Unit, expected[i].second);
        // Channels 0, 1 and 7 are analog; from the digital input on, the descriptions lose the
        // analog flag.
        EXPECT_EQ(m.GetChannelList(i)->Flags.Contains(msexADChannel), i < 3) << i;
    }
    // A board with both kinds keeps it after its single-ended channels.
    EXPECT_EQ(Make("QZSSC_MAXSECHANS=16\nQZSSC_MAXDICHANS=8\n").DigitalInChannel(), 16u);
}

TEST_F(SubsysAD, RebuiltDescriptionsKeepWhatTheUserSetAndGetUniqueNames) {
    TQvRkSubsysAD& m = Make("QZSSC_NUMCHANNELS=129\n");
    ASSERT_EQ(WriteCGL(m, {"0 1 false", "1 1 false", "2 1 false"}), 0);
    uint32_t next = 0;
    m.CreateItemDefinitions(next);
    TXqMSExChannelInformation& c = *m.GetChannelList(0);
    c.Name = "Pressure";
    c.Unit = "bar";
    c.Min = -1.0;
    c.Max = 5.0;
    c.Color = 255;
    c.ScaleY2 = 2.5;
    // Gives two channels the same name on purpose. The rebuild keeps the first as it is and
    // renames the second to "Pressure_1".
    m.GetChannelList(2)->Name = "Pressure";
    next = 0;
    m.CreateItemDefinitions(next);
    // Fetched anew and not read through the earlier reference, as the rebuild may have replaced
    // the description.
    const TXqMSExChannelInformation& kept = *m.GetChannelList(0);
    EXPECT_EQ(kept.Name, "Pressure");
    EXPECT_EQ(kept.Unit, "bar");
    EXPECT_EQ(kept.Min, -1.0);
    EXPECT_EQ(kept.Max, 5.0);
    EXPECT_EQ(kept.Color, 255);
    EXPECT_EQ(kept.ScaleY2, 2.5);
    EXPECT_EQ(m.GetChannelList(1)->Name, "Sim.A/D0. Ch 1");
    EXPECT_EQ(m.GetChannelList(2)->Name, "Pressure_1");

    // Channel 128 is the last the list may name; it gets a description and a header.
    ASSERT_EQ(WriteCGL(m, {"128 1 false"}), 0);
    next = 0;
    m.CreateItemDefinitions(next);
    ASSERT_EQ(m.GetChannelListCount(), 1);
    EXPECT_EQ(m.GetChannelList(0)->Input1, 128);
    // Counters start at 17, after 16 single-ended channels and the digital input, with two
    // channels each: 128 - 17 = 111, which is counter 55 and its second half.
    EXPECT_EQ(m.GetChannelList(0)->Name, "Sim.CTR 55.High");
    const auto blocks = Convert(m, {2048, 2048});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].Headers.size(), 1u);
    EXPECT_EQ(blocks[0].Data[0].size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Conversion

TEST_F(SubsysAD, ConversionPerChannelListEntry) {
    TQvRkSubsysAD& m = Make();
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 1000.0), 0);
    ASSERT_EQ(WriteCGL(m, {"0 1 false", "1 1 false", "0 1 false"}), 0);
    // The first description gets number 5, so the headers below must carry 5 and 6: a block's
    // channel is the description's number, not the board's channel.
    uint32_t next = 5;
    m.CreateItemDefinitions(next);
    // A partly filled buffer (301 samples) converts its whole scans only.
    for (size_t valid : {300u, 301u}) {
        std::vector<int32_t> codes(valid);
        // The middle entry, channel 1, has the highest code throughout, while both entries of
        // channel 0 carry the scan's number. Sample 2 of channel 0 is therefore the first of scan
        // 1, with code 1.
        for (size_t k = 0; k < valid; ++k) codes[k] = k % 3 == 1 ? 4095 : static_cast<int32_t>(k / 3);
        const auto blocks = Convert(m, codes);
        ASSERT_EQ(blocks.size(), 1u);
        const TBlock& b = blocks[0];
        ASSERT_EQ(b.Data.size(), 2u);
        // Channel 0 stands twice in the list and gets two samples from each of the 100 scans,
        // channel 1 one. The 301st sample begins a scan that is not complete and is dropped.
        EXPECT_EQ(b.Data[0].size(), 200u);
        EXPECT_EQ(b.Data[1].size(), 100u);
        EXPECT_EQ(b.Headers[0].Channel, 5);
        EXPECT_EQ(b.Headers[1].Channel, 6);
        // Channel 1 is second in the list and so sampled one clock period after the scan begins.
        EXPECT_EQ(b.Headers[1].TimeSkew, 1.0 / 1000.0);
        EXPECT_EQ(b.Headers[0].Kind, 192);
        // A buffer holds 341 scans (1023 samples) of 1.023 s; this one's 100 scans are 0.3 s of it.
        EXPECT_EQ(Read(m, "BufferSize").AsInteger(), 1023);
        EXPECT_DOUBLE_EQ(b.Headers[0].XEnd, 0.3);
        EXPECT_DOUBLE_EQ(b.Headers[1].XEnd, 0.3);
        // 12 bits over -10 .. 10 V: code 0 is -10 V, each step 20 / 4096 V.
        EXPECT_EQ(b.Data[0][0], -10.0);
        EXPECT_EQ(b.Data[0][2], -10.0 + 20.0 / 4096);
        EXPECT_EQ(b.Data[1][0], 10.0 - 20.0 / 4096);
        ASSERT_EQ(b.Time.size(), 200u);
        EXPECT_DOUBLE_EQ(b.Time.back(), b.Headers[0].BlockCounter * 1.023 + 0.3);  // after the whole ones before
    }
}

TEST_F(SubsysAD, CodesToVolts) {
    TQvRkSubsysAD& binary = Make();
    auto block = Convert(binary, {2048, 0, 4095});
    // Half of the 4096 codes lies at 0 V. The highest code stays one step short of +10 V, since
    // the range is divided by 4096 and not by 4095.
    EXPECT_EQ(block[0].Data[0], (std::vector<double>{0.0, -10.0, 10.0 - 20.0 / 4096}));

    TQvRkSubsysAD& twos = Make("QZSSC_SUP_BINARY=0\nQZSSC_SUP_2SCOMP=1\nResolutions=16\nGains=1 2\n");
    ASSERT_EQ(WriteCGL(twos, {"0 2 false"}), 0);
    // Gain 2 halves the range to -5 to 5 V: code 16384 is half of 32768, hence 2.5 V. In 2's
    // complement code 0 is the middle and not the lower end.
    block = Convert(twos, {-32768, 0, 16384, 32767});
    EXPECT_EQ(block[0].Data[0], (std::vector<double>{-5.0, 0.0, 2.5, 32767 * 5.0 / 32768}));

    TQvRkSubsysAD& wide = Make("Resolutions=24\n");
    // Samples of 24 bits need buffers 4 bytes wide; the code with only the top bit set is
    // mid-range.
    block = Convert(wide, {0, 1 << 23}, 4);
    EXPECT_EQ(block[0].Data[0], (std::vector<double>{-10.0, 0.0}));
}

TEST_F(SubsysAD, TwoPointScalingOfTheChannel) {
    struct TCase {
        double X1, X2, Y1, Y2;
        double Volts;  // at code 3072 (5 V before scaling)
    };
    // The first case maps volts onto themselves. In the second both X points coincide and no slope
    // can be formed, so the volts stay unscaled. The third has slope 7 - 2 = 5 and offset 2: 5 V x
    // 5 + 2 = 27.
    const TCase cases[] = {{0, 1, 0, 1, 5.0}, {1, 1, 4, 9, 5.0}, {0, 1, 2, 7, 27.0}};
    for (const auto& c : cases) {
        TQvRkSubsysAD& m = Make();
        uint32_t next = 0;
        m.CreateItemDefinitions(next);
        TXqMSExChannelInformation& d = *m.GetChannelList(0);
        d.ScaleX1 = c.X1;
        d.ScaleX2 = c.X2;
        d.ScaleY1 = c.Y1;
        d.ScaleY2 = c.Y2;
        EXPECT_EQ(Convert(m, {3072})[0].Data[0][0], c.Volts);
    }
    // Module is still the one of the last case, whose two points give scale 5 and offset 2; the
    // conversion stores both in the description.
    EXPECT_EQ(Module->GetChannelList(0)->Scale, 5.0);
    EXPECT_EQ(Module->GetChannelList(0)->Offset, 2.0);
}

TEST_F(SubsysAD, AnInhibitedEntryDeliversNoSamples) {
    // Four scans of codes 2048 (0 V), 4000 and 3072 (5 V), one code per entry of the list.
    struct TCase {
        std::vector<std::string> List;
        std::vector<std::vector<double>> Channels;  // none: no block at all
    };
    const double v4000 = -10.0 + 4000 * 20.0 / 4096;
    // An inhibited entry loses its own samples only: with channel 0 listed twice and the second
    // time inhibited, its 0 V samples remain and the 4000 codes vanish. A channel whose entries
    // are all inhibited keeps an empty array.
    const TCase cases[] = {
        {{"0 1 false", "1 1 true", "0 1 false"}, {{0, 5, 0, 5, 0, 5, 0, 5}, {}}},
        {{"0 1 true", "1 1 false", "2 1 false"}, {{}, {v4000, v4000, v4000, v4000}, {5, 5, 5, 5}}},
        {{"0 1 false", "0 1 true", "1 1 false"}, {{0, 0, 0, 0}, {5, 5, 5, 5}}},
        {{"0 1 true", "1 1 true", "2 1 true"}, {}},
    };
    for (const TCase& c : cases) {
        TQvRkSubsysAD& m = Make("QZSSC_SUP_CHANNELLIST_INHIBIT=1\n");
        ASSERT_EQ(WriteCGL(m, c.List), 0);
        std::vector<int32_t> codes;
        for (int scan = 0; scan < 4; ++scan) codes.insert(codes.end(), {2048, 4000, 3072});
        const auto blocks = Convert(m, codes);
        if (c.Channels.empty()) {
            EXPECT_TRUE(blocks.empty()) << c.List[0];
            // With every entry inhibited no block is sent, and the block counter does not advance
            // either, so the next block would follow without a gap.
            EXPECT_EQ(m.BlockCounter, 0);
            continue;
        }
        ASSERT_EQ(blocks.size(), 1u) << c.List[0];
        // Every channel of the list keeps its place, an inhibited one without samples.
        ASSERT_EQ(blocks[0].Headers.size(), c.Channels.size());
        EXPECT_EQ(blocks[0].Data, c.Channels) << c.List[0];
        // The time channel counts the samples of the first channel that has any.
        const auto first = std::find_if(c.Channels.begin(), c.Channels.end(), [](const auto& v) { return !v.empty(); });
        EXPECT_EQ(blocks[0].Time.size(), first->size());
    }
}

TEST_F(SubsysAD, TheTimeChannelCountsOnFromBlockToBlock) {
    TQvRkSubsysAD& m = Make();
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 1000.0), 0);
    ASSERT_EQ(Write(m, "BufferSize", 1000), 0);
    // Pretends that two blocks of 1000 samples at 1000 Hz, 2 s in all, have gone before. A
    // sample's time is the end of its clock period, so the first is 2.001 and the last 3.0.
    m.BlockCounter = 2;
    const auto block = Convert(m, std::vector<int32_t>(1000, 2048));
    ASSERT_EQ(block[0].Time.size(), 1000u);
    EXPECT_DOUBLE_EQ(block[0].Time.front(), 2.001);
    EXPECT_DOUBLE_EQ(block[0].Time.back(), 3.0);
    EXPECT_EQ(block[0].Headers[0].BlockCounter, 2);
    EXPECT_EQ(m.BlockCounter, 3);
}

// ---------------------------------------------------------------------------------------------
// Acquisition

TEST_F(SubsysAD, FourChannelsAtTenKilohertzForTwoSeconds) {
    // 1000 samples at 10 kHz make a block every 100 ms with 250 samples for each of the four
    // channels; the 20 blocks awaited below are the 2 s.
    TQvRkSubsysAD& m = Make("Signal.0=sine 5 4\nSignal.1=sine 3 2 0.5\nSignal.2=dc -3.3\nSignal.3=sine 12 7 1\n");
    ASSERT_EQ(WriteCGL(m, {"0 1 false", "1 1 false", "2 1 false", "3 1 false"}), 0);
    ASSERT_EQ(Write(m, "BufferSize", 1000), 0);
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 10000.0), 0);
    m.InstallWnd();
    uint32_t next = 0;
    m.CreateItemDefinitions(next);
    std::vector<TBlock> blocks;
    m.OnData = Collect(blocks);
    int started = 0, stopped = 0, queueStopped = 0;
    m.SetOnStarted([&](TObject*) { ++started; });
    m.SetOnStopped([&](TObject*) { ++stopped; });
    m.SetOnQueueStopped([&](TObject*) { ++queueStopped; });
    // An action may be written by its name or by its position in the list; the position 1 is what
    // reads back in either case.
    ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
    ASSERT_TRUE(m.Sampling);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(Read(m, "A/D Actions").AsInteger(), 1);
    ASSERT_TRUE(PumpUntil([&] { return blocks.size() >= 20; }));
    ASSERT_EQ(Write(m, "A/D Actions", "StopSampling"), 0);
    EXPECT_FALSE(m.Sampling);
    EXPECT_EQ(stopped, 1);
    // OnStopped came within the stop's write, but the end of the queue is reported by a message
    // and needs pumping.
    ASSERT_TRUE(PumpUntil([&] { return queueStopped == 1; }));

    // The same waves as in the board file, computed independently: "sine 3 2 0.5" is 3 Hz with
    // amplitude 2 around 0.5 V.
    auto signal = [](int channel, double t) {
        const double pi = std::numbers::pi;
        switch (channel) {
            case 0:
                return 4.0 * std::sin(2 * pi * 5 * t);
            case 1:
                return 0.5 + 2.0 * std::sin(2 * pi * 3 * t);
            case 2:
                return -3.3;
            default:
                return 1.0 + 7.0 * std::sin(2 * pi * 12 * t);
        }
    };
    const double step = 20.0 / 4096;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const TBlock& block = blocks[b];
        ASSERT_EQ(block.Headers.size(), 4u);
        EXPECT_EQ(block.Headers[0].BlockCounter, static_cast<int32_t>(b));
        EXPECT_EQ(block.Headers[3].TimeSkew, 3 / 10000.0);
        EXPECT_DOUBLE_EQ(block.Headers[0].XEnd, 0.1);
        // The time channel gives the end of each scan, four clock periods or 0.4 ms after the
        // block's beginning for the first one.
        EXPECT_DOUBLE_EQ(block.Time.front(), b * 0.1 + 0.0004);
        for (int c = 0; c < 4; ++c) {
            ASSERT_EQ(block.Data[static_cast<size_t>(c)].size(), 250u);
            for (int j = 0; j < 250; ++j) {
                // Samples are numbered across the whole run: block 1, scan 2, channel 3 is sample
                // 1000 + 8 + 3 = 1011, taken at 0.1011 s. Lost or swapped buffers would put the
                // wave out of step.
                const double t = static_cast<double>(b * 1000 + j * 4 + c) / 10000.0;
                // The tolerance is one step of the 12-bit converter, about 4.9 mV.
                ASSERT_NEAR(block.Data[static_cast<size_t>(c)][static_cast<size_t>(j)], signal(c, t), step)
                    << "block " << b << " channel " << c << " sample " << j;
            }
        }
    }
    // Every buffer is back in the queue; none was lost or made anew.
    const TAcqSimQueue q = Queue();
    EXPECT_FALSE(q.Running);
    EXPECT_EQ(q.Queued, 30u);
    EXPECT_EQ(q.Filled, 0u);
    EXPECT_EQ(AcqSimBufferCount(), 30u);
    // The buffers stay allocated after a stop, ready for the next start; destroying the module
    // frees them and closes the subsystem.
    Module.reset();
    EXPECT_EQ(AcqSimBufferCount(), 0u);
    EXPECT_EQ(AcqSimOpenSubsystemCount(), 0u);
}

TEST_F(SubsysAD, SampleWidthFollowsTheResolution) {
    // Up to 16 bits a sample takes two bytes, above that four.
    const std::pair<uint32_t, uint32_t> cases[] = {{8, 2}, {12, 2}, {16, 2}, {20, 4}, {24, 4}};
    for (const auto& [bits, width] : cases) {
        TQvRkSubsysAD& m = Make("Resolutions=" + IntToStr(bits) + "\n");
        ASSERT_EQ(Write(m, "BufferSize", 100), 0);
        ASSERT_EQ(Write(m, "ClockFrequencyReal", 10000.0), 0);
        m.InstallWnd();
        std::vector<TBlock> blocks;
        m.OnData = Collect(blocks);
        ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
        EXPECT_EQ(Queue().Width, width) << bits;
        EXPECT_TRUE(PumpUntil([&] { return !blocks.empty(); })) << bits;
        ASSERT_EQ(Write(m, "A/D Actions", 3), 0);
        EXPECT_FALSE(Queue().Running);
        EXPECT_EQ(AcqSimBufferCount(), 0u);  // the abort freed them
    }
}

TEST_F(SubsysAD, AFailedConversionStillGivesTheBufferBack) {
    TQvRkSubsysAD& m = Make();
    ASSERT_EQ(Write(m, "BufferSize", 500), 0);
    ASSERT_EQ(Write(m, "BufferCount", 4), 0);
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 20000.0), 0);
    m.InstallWnd();
    std::vector<TBlock> blocks;
    m.OnData = Collect(blocks);
    uint32_t failure = 0;
    // The conversion runs while a message is handled, so its exception does not reach the test
    // body but ends up at the application's handler.
    Application->OnException = [&](TObject*, const Exception& e) {
        if (auto* t = dynamic_cast<const EQvRkTrellion*>(&e)) failure = t->ErrorCode;
    };
    // The run's first conversion fails (the start itself reads no valid-sample count).
    AcqSimFailCall("qzDmGetValidSamples", QZDMINTERNAL);
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    ASSERT_TRUE(PumpUntil([&] { return failure != 0; }));
    // The handler refers to a local variable of this test and must not outlive it.
    Application->OnException = nullptr;
    EXPECT_EQ(failure, QZDMINTERNAL);
    // Once the run has ended, stopped or run out of buffers while the test was held up, and its
    // messages are handled, every buffer is back in the queue, the one that failed included.
    ASSERT_EQ(Write(m, "A/D Actions", 2), 0);
    // All four buffers have to be queued once the run is over. A buffer lost with the exception
    // would leave three.
    ASSERT_TRUE(PumpUntil([&] {
        const TAcqSimQueue q = Queue();
        return !q.Running && q.Filled == 0;
    }));
    EXPECT_EQ(Queue().Queued, 4u);
    EXPECT_EQ(AcqSimBufferCount(), 4u);
}

TEST_F(SubsysAD, StartStopAndAbortFailuresGoToTheErrorCallback) {
    TQvRkSubsysAD& m = Make();
    m.InstallWnd();
    std::vector<std::string> errors;
    m.OnError = [&](TObject* sender, const std::string& text) {
        EXPECT_EQ(sender, &m);
        errors.push_back(text);
    };
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 1000.0), 0);
    AcqSimFailCall("qzDaAbort", QZINTERNAL);
    m.ActionAbort();  // never started: nothing to report
    EXPECT_TRUE(errors.empty());

    // A start that failed is refused, and the error callback tells why.
    AcqSimFailCall("qzDaStart", QZDEVICEBUSY);
    // The prepared failure strikes a single call, so the same start succeeds when it is tried
    // again.
    ASSERT_EQ(Write(m, "A/D Actions", 1), E_FAIL);
    EXPECT_FALSE(m.Sampling);
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    ASSERT_TRUE(m.Sampling);
    AcqSimFailCall("qzDaStop", QZINTERNAL);
    ASSERT_EQ(Write(m, "A/D Actions", 2), 0);
    // The write counts as done although the driver's stop failed. Sampling stays on, which keeps a
    // further stop or an abort possible.
    EXPECT_TRUE(m.Sampling);
    AcqSimFailCall("qzDaAbort", QZINTERNAL);
    ASSERT_EQ(Write(m, "A/D Actions", 3), 0);
    EXPECT_TRUE(m.Sampling);
    ASSERT_EQ(Write(m, "A/D Actions", 3), 0);
    EXPECT_FALSE(m.Sampling);
    // The failed start adds the driver's own text to its message; the failed stop and abort give
    // only the fixed one.
    EXPECT_EQ(errors, (std::vector<std::string>{"ERROR: while start sampling! Device busy",
                                                "ERROR: while stop sampling!", "ERROR: while abort sampling!"}));

    // With slow continuous acquisition a clock below 60 Hz still runs continuously.
    m.AllowSlowContinuous = true;
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 10.0), 0);
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    EXPECT_TRUE(m.Sampling);
    EXPECT_TRUE(m.IsRunning());
}

TEST_F(SubsysAD, ThePartOfABufferSentAtAnAbortCoversOnlyItsShareOfTheTime) {
    TQvRkSubsysAD& m = Make();
    ASSERT_EQ(WriteCGL(m, {"0 1 false", "1 1 false"}), 0);
    ASSERT_EQ(Write(m, "BufferSize", 10000), 0);
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 1000.0), 0);  // a buffer every 10 s
    Define(m);
    // One whole buffer first, then a part of the second: its times go on from the first.
    std::vector<int32_t> codes(10000, 2048);
    auto blocks = Convert(m, codes);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_DOUBLE_EQ(blocks[0].Headers[0].XEnd, 10.0);
    // Convert has left its own collector in the module, so the callback is set again before the
    // second buffer is converted.
    m.OnData = Collect(blocks);
    HBUF part = 0;
    ASSERT_EQ(qzDmCallocBuffer(0, 0, 10000, 2, part), QZNOERROR);
    ASSERT_EQ(AcqSimSetBufferData(part, std::vector<int32_t>(591, 2048)), QZNOERROR);  // 295 scans and a half
    // Of 591 samples 295 whole scans remain, which last 295 x 2 / 1000 = 0.59 s. The block starts
    // at 10 s, after the whole first one, with its first scan ending at 10.002.
    m.ConvertBuffer(part);
    qzDmFreeBuffer(part);
    ASSERT_EQ(blocks.size(), 2u);
    const TBlock& b = blocks[1];
    ASSERT_EQ(b.Data[0].size(), 295u);
    for (const TRkShortdef& h : b.Headers) EXPECT_DOUBLE_EQ(h.XEnd, 0.59);
    ASSERT_EQ(b.Time.size(), 295u);
    EXPECT_DOUBLE_EQ(b.Time.front(), 10.002);
    EXPECT_DOUBLE_EQ(b.Time.back(), 10.59);

    // An abort of a running acquisition sends what its buffer holds that way.
    std::vector<TBlock> sent;
    m.InstallWnd();
    m.OnData = Collect(sent);
    ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
    // The condition is never met, so this only handles messages for 100 ms. That fills a small
    // part of a buffer lasting 10 s.
    PumpUntil([] { return false; }, 100);
    ASSERT_EQ(Write(m, "A/D Actions", "ActionAbort"), 0);
    ASSERT_EQ(sent.size(), 1u);
    const size_t scans = sent[0].Data[0].size();
    ASSERT_GT(scans, 0u);
    // How many scans were taken depends on the machine's timing, so the expected time is worked
    // out from the scans received.
    EXPECT_DOUBLE_EQ(sent[0].Headers[0].XEnd, scans * 2 / 1000.0);
    EXPECT_DOUBLE_EQ(sent[0].Time.back(), scans * 2 / 1000.0);
}

TEST_F(SubsysAD, ARefusedBufferSettingLeavesARunningAcquisitionAlone) {
    std::vector<TBlock> blocks;
    TQvRkSubsysAD& m = MakeFast(blocks);  // 30 buffers of 200 samples
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    ASSERT_TRUE(PumpUntil([&] { return blocks.size() >= 2; }));
    // Recording begins after the start, so any abort or start call found below can come only from
    // the refused writes.
    AcqSimRecordCalls(true);
    const std::pair<const char*, int> refused[] = {
        {"BufferSize", 0}, {"BufferSize", -4}, {"BufferCount", 0}, {"BufferCount", -1}, {"BufferCount", MaxBufferCount + 1}};
    for (const auto& [key, value] : refused) EXPECT_EQ(Write(m, key, value), E_FAIL) << key << " " << value;
    EXPECT_TRUE(AcqSimCallsOf("qzDaAbort").empty());
    EXPECT_TRUE(AcqSimCallsOf("qzDaStart").empty());
    EXPECT_EQ(Read(m, "BufferSize").AsInteger(), 200);
    EXPECT_EQ(Read(m, "BufferCount").AsInteger(), 30);
    // The run goes on: its blocks count on without a restart.
    const size_t before = blocks.size();
    ASSERT_TRUE(PumpUntil([&] { return blocks.size() >= before + 2; }));
    EXPECT_TRUE(m.Sampling);
    // A restart would count from 0 again; an unbroken count from the first block on proves that
    // the run was never interrupted.
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i].Headers[0].BlockCounter, static_cast<int32_t>(i));
}

TEST_F(SubsysAD, ABufferQueueBeyondTheBoundsSaysWhy) {
    const struct {
        int64_t Count;
        int64_t Size;
        const char* Fault;
    } cases[] = {{30, 1024, ""},
                 {64, MaxBufferSamples, ""},
                 {0, 1024, "a count of 0 buffers is below 1"},
                 {30, -2, "a buffer of -2 samples is below 1"},
                 {65537, 1, "65537 buffers are more than 65536"},
                 {1, 1048577, "a buffer of 1048577 samples is more than 1048576"},
                 {128, 1048576, "128 buffers of 1048576 samples are 134217728 samples, more than 67108864"}};
    for (const auto& c : cases) {
        EXPECT_EQ(BufferQueueFault(c.Count, c.Size), c.Fault) << c.Count << " x " << c.Size;
        // Both functions must judge alike: a queue fits exactly when its fault text is empty.
        EXPECT_EQ(BufferQueueFits(c.Count, c.Size), *c.Fault == 0);
    }
}

TEST_F(SubsysAD, AStartRightAfterAStopSendsTheStoppedRunsLastBuffersFirst) {
    std::vector<TBlock> blocks;
    TQvRkSubsysAD& m = MakeFast(blocks);  // 200 samples every 10 ms
    ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
    // Buffers fill while the message loop delivers none of them; the stop completes the one being filled.
    WaitForFilled(2);
    ASSERT_EQ(Write(m, "A/D Actions", "StopSampling"), 0);
    // Read after the stop, because the buffer being filled at that moment is completed and counts
    // as well.
    const uint32_t filled = Queue().Filled;
    ASSERT_GE(filled, 2u);
    ASSERT_TRUE(blocks.empty());
    ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
    // The stopped run's buffers come first, whole and in order, as that run's blocks.
    ASSERT_EQ(blocks.size(), filled);
    for (uint32_t i = 0; i < filled; ++i) {
        EXPECT_EQ(blocks[i].Headers[0].BlockCounter, static_cast<int32_t>(i));
        EXPECT_EQ(blocks[i].Data[0].size(), 200u);
    }
    // The new run counts from 0, and the stopped run's late messages send nothing twice.
    ASSERT_TRUE(PumpUntil([&] { return blocks.size() >= filled + 3; }));
    for (size_t i = filled; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i].Headers[0].BlockCounter, static_cast<int32_t>(i - filled));
}

// A block of the stopped run that cannot be sent, for its conversion or for its receiver, is told
// through the error callback; that run's later buffers are only freed, and the start goes on.
TEST_F(SubsysAD, AStoppedRunsBlockThatFailsAtTheNextStartIsToldAndTheStartGoesOn) {
    std::string conversionText;
    try {
        // Takes the text from the error check itself, so the expected message follows the driver's
        // wording.
        CheckError(QZDMINTERNAL);
    } catch (const EQvRkTrellion& e) {
        conversionText = e.Message();
    }
    struct TCase {
        const char* Name;
        bool ConversionFails;
        int FailingBlock;  // the receiver raises for this block of the stopped run (-1: none)
        std::function<void()> Raise;
        std::string Text;
    };
    const TCase cases[] = {
        {"conversion", true, -1, nullptr, conversionText},
        {"receiver", false, 1, [] { throw EInvalidOperation("the receiver failed"); }, "the receiver failed"},
        {"receiver, std", false, 1, [] { throw std::runtime_error("out of room"); }, "out of room"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TBlock> blocks;
        TQvRkSubsysAD& m = MakeFast(blocks);  // 30 buffers of 200 samples every 10 ms
        int sent = 0;
        m.OnData = [&, keep = Collect(blocks)](TObject* sender, const TRkShortdefs& headers, TRkDataDoubleArray& data,
                                               TRkDataDoubleArray& time, double start) {
            // The count includes the block that fails. With -1 the comparison never holds, so the
            // receiver takes every block in the conversion case.
            if (sent++ == c.FailingBlock) {
                // The receiver owns the arrays from the moment it is called, so it frees them
                // before raising.
                FreeDataDoubleArray(data);
                FreeDataDoubleArray(time);
                c.Raise();
            }
            keep(sender, headers, data, time, start);
        };
        std::vector<std::string> errors;
        m.OnError = [&](TObject*, const std::string& text) { errors.push_back(text); };
        ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
        ASSERT_TRUE(WaitForFilled(3));
        ASSERT_EQ(Write(m, "A/D Actions", "StopSampling"), 0);
        // Prepared only after the stop, so it strikes when the next start converts the stopped
        // run's first buffer.
        if (c.ConversionFails) AcqSimFailCall("qzDmGetBufferPtr", QZDMINTERNAL);
        int32_t started = -1;
        ASSERT_NO_THROW(started = Write(m, "A/D Actions", "StartSampling"));
        EXPECT_EQ(started, 0);
        EXPECT_TRUE(m.Sampling);
        EXPECT_TRUE(m.IsRunning());
        EXPECT_EQ(errors, std::vector<std::string>{c.Text});
        // The blocks before the failed one went out; the stopped run's buffers are all freed, the new
        // run's queued.
        const size_t before = c.ConversionFails ? 0 : static_cast<size_t>(c.FailingBlock);
        ASSERT_EQ(blocks.size(), before);
        for (size_t i = 0; i < before; ++i) EXPECT_EQ(blocks[i].Headers[0].BlockCounter, static_cast<int32_t>(i));
        // Only the new run's 30 buffers exist; a buffer of the stopped run left behind would raise
        // the count.
        EXPECT_EQ(AcqSimBufferCount(), 30u);
        ASSERT_TRUE(PumpUntil([&] { return blocks.size() >= before + 2; }));
        EXPECT_EQ(blocks[before].Headers[0].BlockCounter, 0);
        EXPECT_EQ(errors.size(), 1u);
    }
}

// An abort sends the first buffer that holds samples, the oldest of the run, and frees every buffer:
// what the run filled after it goes with the run.
TEST_F(SubsysAD, AnAbortSendsTheFirstBufferHoldingSamplesAndFreesTheRest) {
    std::vector<TBlock> blocks;
    TQvRkSubsysAD& m = MakeFast(blocks);  // 200 samples every 10 ms
    ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
    // Three buffers are full and unsent, so the abort has a choice and must take the oldest; the
    // time of the first sample below, one clock period, confirms it.
    ASSERT_TRUE(WaitForFilled(3));
    ASSERT_EQ(Write(m, "A/D Actions", "ActionAbort"), 0);
    EXPECT_FALSE(m.Sampling);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].Headers[0].BlockCounter, 0);
    EXPECT_EQ(blocks[0].Data[0].size(), 200u);
    EXPECT_DOUBLE_EQ(blocks[0].Time.front(), 1 / 20000.0);  // the run's first sample
    EXPECT_EQ(AcqSimBufferCount(), 0u);
    // The aborted run's messages find no buffer left to send.
    Application->ProcessMessages();
    EXPECT_EQ(blocks.size(), 1u);
}

TEST_F(SubsysAD, ASettingWhileRunningRestartsTheAcquisition) {
    std::vector<TBlock> blocks;
    TQvRkSubsysAD& m = MakeFast(blocks);
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    ASSERT_TRUE(PumpUntil([&] { return blocks.size() >= 3; }));
    ASSERT_EQ(Write(m, "BufferSize", 400), 0);
    EXPECT_TRUE(m.Sampling);
    EXPECT_TRUE(m.IsRunning());
    // No message is handled between the restart and this line, so the next block collected is the
    // new run's first.
    blocks.clear();
    ASSERT_TRUE(PumpUntil([&] { return blocks.size() >= 2; }));
    EXPECT_EQ(blocks[0].Headers[0].BlockCounter, 0);
    EXPECT_EQ(blocks[0].Data[0].size(), 400u);
    // A channel-list write stops it for good.
    ASSERT_EQ(WriteCGL(m, {"1 1 false"}), 0);
    // Settings such as the buffer size restart the run, but a new channel list ends it and the
    // user has to start again.
    EXPECT_FALSE(m.Sampling);
    EXPECT_FALSE(m.IsRunning());
}

TEST_F(SubsysAD, ASubsystemThatCannotBeOpenedRaisesAndLeavesNothingOpen) {
    // Set up by hand instead of with Make, because here the constructor itself is expected to
    // raise.
    File = std::make_unique<TBoardFile>("[Board:Sim]\nDriver=SIMDRV\n[Sim:AD0]\n");
    ASSERT_EQ(qzDaInitialize("Sim", Board), QZNOERROR);
    struct TCase {
        uint32_t Board;
        int32_t Element;
        const char* Failing;
        const char* Text;
    };
    // The third case fails while the capabilities are read; whatever the constructor has opened by
    // then must be closed again, as no destructor will run.
    const TCase cases[] = {{0, 0, "", "Invalid board handle"},
                           {Board, 1, "", "The board has no such subsystem element"},
                           {Board, 0, "qzDaEnumSSCaps", "Internal driver error"}};
    for (const auto& c : cases) {
        if (*c.Failing) AcqSimFailCall(c.Failing, QZINTERNAL);
        try {
            std::unique_ptr<TQvRkSubsysAD> m(New<TQvRkSubsysAD>("Sim", c.Board, 1, c.Element));
            ADD_FAILURE() << c.Text;
        } catch (const EQvRkTrellion& e) {
            EXPECT_EQ(e.Message(), c.Text);
        }
        EXPECT_EQ(AcqSimOpenSubsystemCount(), 0u);
    }
    // The same element can still be opened after the failures, so none of them left it in use.
    std::unique_ptr<TQvRkSubsysAD> m(New<TQvRkSubsysAD>("Sim", Board, 1, 0));
    EXPECT_NE(m->SubsystemHandle, 0u);
}

// An overrun's reason names the buffering in force, the time it holds at the board's clock, and what
// a second at that clock needs.
TEST_F(SubsysAD, AnOverrunsReasonGivesTheBufferingAgainstTheClock) {
    TQvRkSubsysAD& m = Make("QZSSCE_MAXTHROUGHPUT=400000\n");
    ASSERT_EQ(WriteCGL(m, {"0 1 false"}), 0);
    ASSERT_EQ(Write(m, "BufferSize", 256), 0);
    ASSERT_EQ(Write(m, "BufferCount", 30), 0);
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 400000.0), 0);
    // 256 x 30 = 7680 samples, and 7680 / 400000 Hz = 19.2 ms.
    EXPECT_EQ(m.OverrunReason(), "BufferSize 256 x BufferCount 30 = 7680 samples hold 19.2 ms at the clock of 400000 Hz; "
                                 "a second at that clock needs BufferSize x BufferCount of 400000 samples");
}

TEST_F(SubsysAD, StartsAndStopsAHundredTimesWithASlowReceiver) {
    TQvRkSubsysAD& m = Make("QZSSCE_MAXTHROUGHPUT=200000\n");
    ASSERT_EQ(WriteCGL(m, {"0 1 false", "1 1 false"}), 0);
    ASSERT_EQ(Write(m, "BufferSize", 200), 0);
    ASSERT_EQ(Write(m, "BufferCount", 4), 0);
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 100000.0), 0);  // a buffer every 2 ms
    m.InstallWnd();
    uint32_t next = 0;
    m.CreateItemDefinitions(next);
    // A run here may end by the stop, by running out of buffers or by an overrun, depending on the
    // machine's speed, so all three events count as its end.
    int ended = 0;
    m.SetOnQueueStopped([&](TObject*) { ++ended; });
    m.SetOnQueueDone([&](TObject*) { ++ended; });
    m.SetOnBufferOverrun([&](TObject*) { ++ended; });
    std::vector<int32_t> counters;
    m.OnData = [&](TObject*, const TRkShortdefs& headers, TRkDataDoubleArray& data, TRkDataDoubleArray& time, double) {
        counters.push_back(headers[0].BlockCounter);
        // Receiving takes 3 ms while a buffer fills in 2 ms, so the four buffers can run out in
        // the middle of a run.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        FreeDataDoubleArray(data);
        FreeDataDoubleArray(time);
    };
#ifdef QV_ALLOCATED_BYTES
    size_t settled = 0;
#endif
    for (int cycle = 0; cycle < 100; ++cycle) {
        counters.clear();
        ended = 0;
        ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
        ASSERT_TRUE(m.Sampling) << cycle;
        // Also ends when the run has ended by itself; waiting for three blocks alone could then
        // last until the time limit.
        ASSERT_TRUE(PumpUntil([&] { return counters.size() >= 3 || !m.Sampling; })) << cycle;
        if (m.Sampling) {
            ASSERT_EQ(Write(m, "A/D Actions", "StopSampling"), 0);
        }
        // Exactly one end is told per run, however it came about.
        ASSERT_TRUE(PumpUntil([&] { return ended == 1 && !m.IsRunning(); })) << cycle;
        for (size_t i = 0; i < counters.size(); ++i) ASSERT_EQ(counters[i], static_cast<int32_t>(i)) << cycle;
        const TAcqSimQueue q = Queue();
        // All four buffers return to the queue in each cycle, so the next start finds the same set
        // and makes no more.
        ASSERT_EQ(q.Queued, 4u) << cycle;
        ASSERT_EQ(q.Filled, 0u) << cycle;
        ASSERT_EQ(AcqSimBufferCount(), 4u) << cycle;
#ifdef QV_ALLOCATED_BYTES
        // Measured after some cycles, when caches and lazily made objects have settled. The 89
        // cycles that follow may add less than 64 KiB in all, so a single lost block per cycle
        // would show.
        if (cycle == 10) settled = QV_ALLOCATED_BYTES();
#endif
    }
#ifdef QV_ALLOCATED_BYTES
    EXPECT_LT(QV_ALLOCATED_BYTES(), settled + 64 * 1024);
#endif
}

TEST_F(SubsysAD, AStopOfTheRunBeforeDoesNotEndTheNextRun) {
    std::vector<TBlock> blocks;
    TQvRkSubsysAD& m = MakeFast(blocks);
    int stopped = 0;
    m.SetOnQueueStopped([&](TObject*) { ++stopped; });
    ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
    ASSERT_TRUE(PumpUntil([&] { return blocks.size() >= 2; }));
    ASSERT_EQ(Write(m, "A/D Actions", "StopSampling"), 0);
    // The driver ends and posts its stop; the next start comes before that message is handled.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Sleeps instead of pumping: the driver's message about the stop has to be still waiting when
    // the next run starts.
    while (Queue().Running && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(Queue().Running);
    ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
    // The start has just sent the blocks left over from the stopped run; they are dropped, so that
    // the counter check sees the new run only.
    blocks.clear();
    ASSERT_TRUE(PumpUntil([&] { return blocks.size() >= 3; }));
    EXPECT_TRUE(m.Sampling);
    // The late message belongs to a run that is over, so it neither ends the new run nor reaches
    // the callback.
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(blocks[0].Headers[0].BlockCounter, 0);
}

// ---------------------------------------------------------------------------------------------
// Single-value read-out

TEST_F(SubsysAD, TheSingleValueFormRegistersItsOwnKeys) {
    TQvRkSubsysAD& m = Make("Filters=10 1000\n", true);
    // The keys for buffers, triggers and DMA are missing, since this form has no queue. The clock
    // is here only the rate of refreshing, 1 Hz at first.
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"A/D Actions", "ChannelType", "CutOffInputFilter", "ChannelRange",
                                                 "Resolution", "Encoding", "SyncMode", "ClockFrequencyReal"}));
    EXPECT_EQ(Texts(Item(m, "A/D Actions")->Items),
              (std::vector<std::string>{"No A/D action", "Start A/D", "Stop A/D", "Get data"}));
    EXPECT_EQ(Texts(Item(m, "SyncMode")->Items),
              (std::vector<std::string>{"Wait for data", "Triggered acquisition", "Auto refresh"}));
    EXPECT_EQ(Item(m, "SyncMode")->Description, "Synchronize mode");
    EXPECT_EQ(Read(m, "SyncMode").AsInteger(), 2);
    EXPECT_EQ(Read(m, "ClockFrequencyReal").AsDouble(), 1.0);
    // The module's flow and the driver's are checked separately, as the constructor has to set
    // both.
    EXPECT_EQ(m.DataFlow(), dafSingleValue);
    uint32_t flow = 0;
    qzDaGetDataFlow(m.SubsystemHandle, flow);
    EXPECT_EQ(flow, QZ_DF_SINGLEVALUE);
    for (int refused : {-1, 3}) EXPECT_EQ(Write(m, "SyncMode", refused), E_FAIL);
    EXPECT_EQ(Read(m, "SyncMode").AsInteger(), 2);
    EXPECT_EQ(Make().DataFlow(), dafDefault);

    // A subsystem that cannot be set to single values raises and leaves nothing open.
    struct TCase {
        const char* Keys;
        const char* Failing;
        const char* Text;
    };
    // Each row breaks a different step of the setup: the board lacks the flow, setting it fails,
    // or the configuration that follows fails. The subsystem must be closed again in all three.
    const TCase cases[] = {{"QZSSC_SUP_SINGLEVALUE=0\n", "", "Data flow not supported"},
                           {"", "qzDaSetDataFlow", "Internal driver error"},
                           {"", "qzDaConfig", "Internal driver error"}};
    for (const auto& c : cases) {
        Module.reset();
        AcqSimReset();
        File.reset();
        File = std::make_unique<TBoardFile>(std::string("[Board:Sim]\nDriver=SIMDRV\n[Sim:AD0]\n") + c.Keys);
        ASSERT_EQ(qzDaInitialize("Sim", Board), QZNOERROR);
        if (*c.Failing) AcqSimFailCall(c.Failing, QZINTERNAL);
        try {
            std::unique_ptr<TQvRkSubsysAD> single(New<TQvRkSubsysAD>("Sim", Board, 1, 0, true));
            ADD_FAILURE() << c.Text;
        } catch (const EQvRkTrellion& e) {
            EXPECT_EQ(e.Message(), c.Text);
        }
        EXPECT_EQ(AcqSimOpenSubsystemCount(), 0u) << c.Text;
    }
}

TEST_F(SubsysAD, WaitForDataReadsAndSendsOnEachGetData) {
    TQvRkSubsysAD& m = Make("Gains=1 2\nSignal.0=dc 2.5\nSignal.2=dc -5\nSignal.5=dc 1\n", true);
    // The list names channel 2 first, but descriptions, headers and reads go by channel number, so
    // position 0 is channel 0 everywhere below.
    ASSERT_EQ(WriteCGL(m, {"2 1 false", "0 1 false"}), 0);
    Define(m, 10);
    m.GetChannelList(0)->Gain = 2;  // channel 0
    m.GetChannelList(1)->ScaleY1 = 1.0;  // channel 2: scale 2, offset 1
    // With the X points at 0 and 1, Y from 1 to 3 is scale 2 and offset 1, so the -5 V of channel
    // 2 becomes -9.
    m.GetChannelList(1)->ScaleY2 = 3.0;
    ASSERT_EQ(Write(m, "SyncMode", 0), 0);
    std::vector<TBlock> blocks;
    m.OnData = Collect(blocks);
    AcqSimRecordCalls(true);
    // Accepted with 0 although nothing runs; no block and no driver read may follow from it.
    ASSERT_EQ(Write(m, "A/D Actions", "Get data"), 0);  // not started: nothing
    ASSERT_EQ(Write(m, "A/D Actions", "Start A/D"), 0);
    EXPECT_TRUE(m.Sampling);
    EXPECT_TRUE(blocks.empty());
    EXPECT_TRUE(ReadChannels().empty());  // values are read when asked for
    ASSERT_EQ(Write(m, "A/D Actions", "Get data"), 0);
    EXPECT_EQ(Read(m, "A/D Actions").AsInteger(), 3);
    ASSERT_EQ(blocks.size(), 1u);
    const TBlock& b = blocks[0];
    ASSERT_EQ(b.Headers.size(), 2u);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(b.Headers[j].Channel, 10 + j);
        EXPECT_EQ(b.Headers[j].XEnd, 1.0);
        EXPECT_EQ(b.Headers[j].Kind, 192);
        EXPECT_EQ(b.Headers[j].BlockCounter, 0);
        EXPECT_GT(b.Headers[j].TimeStamp, 0);
    }
    EXPECT_EQ(b.Data, (std::vector<std::vector<double>>{{2.5}, {-9.0}}));  // codes of exact volts
    ASSERT_EQ(b.Time.size(), 1u);
    EXPECT_GE(b.Time[0], 0.0);
    EXPECT_LT(b.Time[0], 10.0);
    const auto reads = AcqSimCallsOf("qzDaGetSingleValue");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].Subsystem, m.SubsystemHandle);
    EXPECT_EQ(ReadChannels(), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(reads[0].Gain, 2.0);
    EXPECT_EQ(reads[1].Gain, 0.0);  // a gain never read from the list

    // More channels than descriptions: the one without reads at gain 1, unscaled.
    ASSERT_EQ(WriteCGL(m, {"0 1 false", "2 1 false", "5 1 false"}), 0);
    ASSERT_EQ(Write(m, "A/D Actions", 3), 0);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].Data.size(), 3u);
    EXPECT_EQ(blocks[1].Headers.size(), 3u);
    EXPECT_NEAR(blocks[1].Data[2][0], 1.0, 20.0 / 4096);
    EXPECT_EQ(AcqSimCallsOf("qzDaGetSingleValue").back().Gain, 1.0);
    // Message 1224 to the module's window reads as well.
    m.InstallWnd();
    SendMessage(m.WindowHandle(), 1224, 0, 0);
    // Two reads by the first request, three by the second and three by this message make 8; after
    // the stop the same message must leave it at 8.
    EXPECT_EQ(ReadChannels().size(), 8u);
    ASSERT_EQ(Write(m, "A/D Actions", "Stop A/D"), 0);
    EXPECT_FALSE(m.Sampling);
    SendMessage(m.WindowHandle(), 1224, 0, 0);
    EXPECT_EQ(ReadChannels().size(), 8u);
}

TEST_F(SubsysAD, SingleValuesInTwosComplementAndWithoutSingleValueFlow) {
    TQvRkSubsysAD& m = Make("QZSSC_SUP_2SCOMP=1\nResolutions=16\nSignal.0=dc -10\nSignal.1=dc 0\n", true);
    ASSERT_EQ(Write(m, "Encoding", 1), 0);
    ASSERT_EQ(WriteCGL(m, {"0 1 false", "1 1 false"}), 0);
    Define(m);
    ASSERT_EQ(Write(m, "SyncMode", 0), 0);
    std::vector<TBlock> blocks;
    m.OnData = Collect(blocks);
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    ASSERT_EQ(Write(m, "A/D Actions", 3), 0);
    ASSERT_EQ(blocks.size(), 1u);
    // The lowest code reads as the low end, code 0 as mid-range.
    EXPECT_EQ(blocks[0].Data, (std::vector<std::vector<double>>{{-10.0}, {0.0}}));
    // Channel 1 gives 0 V, so the result is the offset alone: 0 x 3 + 0.5.
    EXPECT_EQ(m.GetSingleValue(1, 1.0, 3.0, 0.5), 0.5f);

    // A continuous module reads no single values: 0 volts, and the driver is not asked.
    TQvRkSubsysAD& continuous = Make("Signal.0=dc 4\n");
    AcqSimRecordCalls(true);
    // The signal is at 4 V, which would give 12.5; the 0.5 shows that the board was not read at
    // all.
    EXPECT_EQ(continuous.GetSingleValue(0, 1.0, 3.0, 0.5), 0.5f);
    EXPECT_TRUE(ReadChannels().empty());
}

TEST_F(SubsysAD, AutoRefreshReadsOnTheWorkerAndSendsOnTheTimer) {
    TQvRkSubsysAD& m = Make("Signal.0=dc 1\nSignal.1=dc 2\n", true);
    ASSERT_EQ(WriteCGL(m, {"0 1 false", "1 1 false"}), 0);
    Define(m);
    std::vector<TBlock> blocks;
    m.OnData = Collect(blocks);
    std::vector<std::string> events;
    m.SetOnStarted([&](TObject*) { events.push_back("started"); });
    m.SetOnQueueDone([&](TObject*) { events.push_back("queue done"); });
    AcqSimRecordCalls(true);
    // 4 Hz sets the timer to 1000 / 4 = 250 ms. As a clock write also stops the read-out, it
    // yields the first "queue done" even before the start.
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 4.0), 0);
    ASSERT_EQ(Write(m, "A/D Actions", "Start A/D"), 0);
    EXPECT_TRUE(m.Sampling);
    EXPECT_TRUE(m.Readout().HasWorker());
    EXPECT_EQ(Timers.Delay(), 250u);
    // The start itself reads the first values, so the first tick already has something to send.
    EXPECT_EQ(ReadChannels(), (std::vector<uint32_t>{0, 1}));  // read once at the start
    for (size_t tick = 1; tick <= 3; ++tick) {
        // Remembers the number of reads so that the loop can wait for the worker to finish.
        // Without the wait the next tick might come before the new values.
        const int reads = m.Readout().Reads();
        Timers.Tick();  // sends the last values and wakes the worker for the next ones
        ASSERT_EQ(blocks.size(), tick);
        ASSERT_EQ(blocks.back().Data.size(), 2u);
        EXPECT_NEAR(blocks.back().Data[0][0], 1.0, 20.0 / 4096);
        EXPECT_NEAR(blocks.back().Data[1][0], 2.0, 20.0 / 4096);
        EXPECT_DOUBLE_EQ(blocks.back().Headers[1].XEnd, 0.25);
        ASSERT_TRUE(PumpUntil([&] { return m.Readout().Reads() > reads; }));
    }
    // One read at the start and one after each of the three ticks, two channels each.
    EXPECT_EQ(ReadChannels(), (std::vector<uint32_t>{0, 1, 0, 1, 0, 1, 0, 1}));
    // A clock write stops the read-out; at 2000 Hz the timer runs at its 5 ms minimum.
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 2000.0), 0);
    EXPECT_FALSE(m.Sampling);
    EXPECT_FALSE(m.Readout().HasWorker());
    EXPECT_TRUE(Timers.Events.empty());
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    // 2000 Hz would need a timer of 0.5 ms.
    EXPECT_EQ(Timers.Delay(), 5u);
    // "Get data" while reading starts again, ending the earlier worker first.
    ASSERT_EQ(Write(m, "A/D Actions", "Get data"), 0);
    // One timer event is left, so the earlier timer was removed before the new one was set.
    EXPECT_EQ(Timers.Events.size(), 1u);
    // Stopping twice is harmless.
    m.StopADSingle();
    m.StopADSingle();
    EXPECT_FALSE(m.Readout().HasWorker());
    EXPECT_TRUE(Timers.Events.empty());
    // Each clock write stops the read-out, the first one too.
    EXPECT_EQ(events, (std::vector<std::string>{"queue done", "started", "queue done", "started", "started",
                                                "queue done", "queue done"}));
}

TEST_F(SubsysAD, TriggeredAcquisitionSendsAndReadsOnEachGetData) {
    TQvRkSubsysAD& m = Make("Signal.3=dc -2\n", true);
    ASSERT_EQ(WriteCGL(m, {"3 1 false"}), 0);
    Define(m);
    ASSERT_EQ(Write(m, "SyncMode", 1), 0);
    std::vector<TBlock> blocks;
    m.OnData = Collect(blocks);
    AcqSimRecordCalls(true);
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    EXPECT_TRUE(m.Readout().HasWorker());
    // This mode has a worker but no timer: a block is sent only when data is asked for.
    EXPECT_TRUE(Timers.Events.empty());
    for (size_t n = 1; n <= 2; ++n) {
        const int reads = m.Readout().Reads();
        // Sends the values that are already there and then wakes the worker for the next ones, so
        // a block holds the values of the read before it.
        ASSERT_EQ(Write(m, "A/D Actions", "Get data"), 0);
        ASSERT_EQ(blocks.size(), n);
        EXPECT_NEAR(blocks.back().Data[0][0], -2.0, 20.0 / 4096);
        ASSERT_TRUE(PumpUntil([&] { return m.Readout().Reads() > reads; }));
    }
    // One read at the start and one after each of the two requests.
    EXPECT_EQ(ReadChannels(), (std::vector<uint32_t>{3, 3, 3}));
    // A new mode while reading restarts the read-out in that mode.
    ASSERT_EQ(Write(m, "SyncMode", 2), 0);
    EXPECT_TRUE(m.Sampling);
    EXPECT_TRUE(m.Readout().HasWorker());
    EXPECT_EQ(Timers.Events.size(), 1u);
    ASSERT_EQ(Write(m, "SyncMode", 0), 0);
    EXPECT_TRUE(m.Sampling);
    // Waiting for data needs neither worker nor timer, but the module still counts as sampling and
    // answers the next "Get data".
    EXPECT_FALSE(m.Readout().HasWorker());
    EXPECT_TRUE(Timers.Events.empty());
}

TEST_F(SubsysAD, ANewModeAfterASettingTakesEffectAtOnce) {
    // A setting of the single-value form, written while it reads, leaves the read-out going.
    const std::pair<const char*, int> settings[] = {{"ChannelType", 0}, {"Resolution", 0}, {"Encoding", 0}};
    for (const auto& [key, value] : settings) {
        TQvRkSubsysAD& m = Make("", true);
        Define(m);
        ASSERT_EQ(Write(m, "A/D Actions", "Start A/D"), 0);
        // Position 0 is what the setting already has on this board, so the write changes no value
        // but still runs through the module's handling of settings.
        ASSERT_EQ(Write(m, key, value), 0) << key;
        EXPECT_TRUE(m.Sampling) << key;
        // A new mode normally restarts a running read-out; the checks make sure that the setting
        // written just before does not prevent this.
        ASSERT_EQ(Write(m, "SyncMode", 0), 0);
        EXPECT_TRUE(m.Sampling) << key;
        EXPECT_FALSE(m.Readout().HasWorker()) << key;
        EXPECT_TRUE(Timers.Events.empty()) << key;
        ASSERT_EQ(Write(m, "SyncMode", 2), 0);
        EXPECT_TRUE(m.Readout().HasWorker()) << key;
        EXPECT_EQ(Timers.Events.size(), 1u) << key;
    }
}

TEST_F(SubsysAD, AReadThatFailsOnTheWorkerEndsTheReadoutOnce) {
    TQvRkSubsysAD& m = Make("", true);
    Define(m);
    std::vector<TBlock> blocks;
    m.OnData = Collect(blocks);
    std::vector<std::string> errors;
    m.OnError = [&](TObject*, const std::string& text) { errors.push_back(text); };
    int done = 0;
    m.SetOnQueueDone([&](TObject*) { ++done; });
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    // The count of -1 keeps the failure in force for all later reads, which the failing start at
    // the end relies on.
    AcqSimFailCall("qzDaGetSingleValue", QZINTERNAL, -1);
    Timers.Tick();  // sends the values read at the start; the worker's next read fails
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
    // Handles whatever is still waiting, so that an error told twice would be caught by the checks
    // below.
    Application->ProcessMessages();
    EXPECT_EQ(errors, std::vector<std::string>{"Internal driver error"});
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(m.Sampling);
    EXPECT_FALSE(m.Readout().HasWorker());
    EXPECT_TRUE(Timers.Events.empty());
    // The timer event is gone, so this tick must not send the last values again.
    Timers.Tick();
    EXPECT_EQ(blocks.size(), 1u);
    // A read that fails at the start raises to the one who started, and nothing goes on reading.
    EXPECT_THROW(Write(m, "A/D Actions", 1), EQvRkTrellion);
    EXPECT_FALSE(m.Sampling);
    EXPECT_FALSE(m.Readout().HasWorker());
    EXPECT_TRUE(Timers.Events.empty());
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(SubsysAD, AutoRefreshAtAFastClockWhileTheChannelListChanges) {
    // With the real timer the ticks, the worker and the list writes truly overlap, which the
    // manual timer cannot bring about.
    SetMMTimerService(nullptr);  // the real timer
    TQvRkSubsysAD& m = Make("Signal.0=dc 1\nSignal.1=dc 2\nSignal.2=dc 3\n", true);
    ASSERT_EQ(WriteCGL(m, {"0 1 false", "1 1 false", "2 1 false"}), 0);
    Define(m);
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 200.0), 0);
    std::vector<TBlock> blocks;
    m.OnData = Collect(blocks);
    ASSERT_EQ(Write(m, "A/D Actions", 1), 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        PumpUntil([] { return false; }, 50);
        // Alternates between one and three channels. In this form the read-out goes on after a
        // list write, while a module of the continuous form that reads value by value is stopped
        // by it.
        ASSERT_EQ(WriteCGL(m, round % 2 ? std::vector<std::string>{"0 1 false", "1 1 false", "2 1 false"}
                                        : std::vector<std::string>{"1 1 false"}),
                  0);
    }
    ASSERT_EQ(Write(m, "A/D Actions", 2), 0);
    // At 5 ms a tick about 300 blocks are possible in 1.5 s; the low limit leaves room for a busy
    // machine.
    EXPECT_GT(blocks.size(), 50u);
    for (const TBlock& b : blocks) {
        // A block must match one of the two lists as a whole, with as many headers as channels,
        // and never mix the old list with the new.
        ASSERT_TRUE(b.Data.size() == 1 || b.Data.size() == 3);
        ASSERT_EQ(b.Headers.size(), b.Data.size());
        for (const auto& d : b.Data) ASSERT_EQ(d.size(), 1u);
        ASSERT_EQ(b.Time.size(), 1u);
    }
}

TEST_F(SubsysAD, AContinuousStartBelowSixtyHertzReadsValueByValue) {
    std::vector<TBlock> blocks;
    TQvRkSubsysAD& m = MakeSlow(blocks);
    std::vector<std::string> events;
    m.SetOnStarted([&](TObject*) { events.push_back("started"); });
    m.SetOnStopped([&](TObject*) { events.push_back("stopped"); });
    m.SetOnQueueDone([&](TObject*) { events.push_back("queue done"); });
    ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
    EXPECT_TRUE(m.Sampling);
    // Sampling is on although the driver runs no queue: IsRunning speaks only of a continuous
    // acquisition.
    EXPECT_FALSE(m.IsRunning());
    EXPECT_EQ(m.DataFlow(), dafSingleValue);
    // One value per clock period: 1000 / 10 Hz = 100 ms, which is also the block's length of 0.1 s
    // below.
    EXPECT_EQ(Timers.Delay(), 100u);
    Timers.Tick();
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].Headers.size(), 1u);
    EXPECT_DOUBLE_EQ(blocks[0].Headers[0].XEnd, 0.1);
    EXPECT_NEAR(blocks[0].Data[0][0], 3.0, 20.0 / 4096);
    ASSERT_EQ(Write(m, "A/D Actions", "StopSampling"), 0);
    EXPECT_FALSE(m.Sampling);
    EXPECT_TRUE(Timers.Events.empty());
    // The end of the read-out is told before the stop of the acquisition; listeners may depend on
    // this order.
    EXPECT_EQ(events, (std::vector<std::string>{"started", "queue done", "stopped"}));
    // At 60 Hz and above the same start runs continuously.
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 1000.0), 0);
    ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
    // The switch works both ways: the module read single values a moment ago and now runs a queue
    // without being made anew.
    EXPECT_TRUE(m.IsRunning());
    EXPECT_FALSE(m.Readout().HasWorker());
}

TEST_F(SubsysAD, SettingsWrittenWhileReadingValueByValueAreApplied) {
    std::vector<TBlock> blocks;
    TQvRkSubsysAD& m = MakeSlow(blocks);
    ASSERT_EQ(Write(m, "A/D Actions", "StartSampling"), 0);
    ASSERT_EQ(Timers.Delay(), 100u);
    // Still below 60 Hz: read value by value at the new clock.
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 20.0), 0);
    EXPECT_TRUE(m.Sampling);
    // The restart takes the new clock for the timer, 1000 / 20 Hz = 50 ms, and for the length of
    // the blocks, 0.05 s.
    EXPECT_EQ(Timers.Delay(), 50u);
    Timers.Tick();
    ASSERT_FALSE(blocks.empty());
    EXPECT_DOUBLE_EQ(blocks.back().Headers[0].XEnd, 0.05);
    // A setting of the buffers restarts it too.
    ASSERT_EQ(Write(m, "BufferSize", 512), 0);
    EXPECT_TRUE(m.Sampling);
    EXPECT_TRUE(m.Readout().HasWorker());
    // At 1000 Hz the acquisition goes on continuously, the read-out ended.
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 1000.0), 0);
    EXPECT_TRUE(m.Sampling);
    EXPECT_TRUE(m.IsRunning());
    EXPECT_TRUE(Queue().Running);
    EXPECT_FALSE(m.Readout().HasWorker());
    // The timer must be gone as well, or its ticks would go on sending single values between the
    // continuous blocks.
    EXPECT_TRUE(Timers.Events.empty());
    // A channel-list write stops it for good, as it stops a continuous acquisition.
    ASSERT_EQ(Write(m, "ClockFrequencyReal", 10.0), 0);
    // Going back below 60 Hz moves the running acquisition to the worker again without a new
    // start.
    ASSERT_TRUE(m.Readout().HasWorker());
    ASSERT_EQ(WriteCGL(m, {"0 1 false"}), 0);
    EXPECT_FALSE(m.Sampling);
    EXPECT_FALSE(m.Readout().HasWorker());
    EXPECT_TRUE(Timers.Events.empty());
}
