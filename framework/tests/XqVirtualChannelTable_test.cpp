/*
 * Sends blocks of samples through a table of computed channels and checks what arrives, then tests
 * the FFT wrapper on its own. The table appends one channel per entry behind the source's
 * channels, passes the block to its measure source, which hands it to the linked receiver, and
 * frees the buffers. An entry names its inputs by position in that extended block, so it can build
 * on other entries. Adding an entry also reads settings such as digital position and clock from
 * the source's properties, which therefore must be registered first. FFT calls made directly leave
 * the buffers with the caller.
 */
#include "framework/XqVirtualChannelTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/XqMeasureSourceEx.h"
#include "framework/XqNamedProperties.h"
#include "signal/XqVector.h"

namespace {

using Samples = std::vector<std::vector<double>>;
// For operations that do not depend on coefficients. A digital split reads its range and bit count
// from the same array and needs real values there.
constexpr std::array<double, 7> NoCoefficients{};
const double NaN = std::numeric_limits<double>::quiet_NaN();

// A block of the given channels (an empty channel is the entry (none, 0)) and one time channel; the
// header of channel i carries XEnd i + 0.5 so that copies can be told apart.
struct TChannelBlock {
    // Headers and Data run in parallel, one entry per channel. The buffers are not freed by this
    // struct: either SendData takes them or the test frees them.
    TRkShortdefs Headers;
    TRkDataDoubleArray Data;
    TRkDataDoubleArray Time;
    explicit TChannelBlock(const Samples& Channels) {
        for (size_t c = 0; c < Channels.size(); ++c) {
            TRkShortdef h;
            h.Channel = static_cast<int32_t>(c);
            h.XEnd = static_cast<double>(c) + 0.5;
            Headers.push_back(h);
            Data.push_back(Buffer(Channels[c]));
        }
        Time.push_back(Buffer({0.0, 0.001}));
    }
    // The caller owns the returned buffer and has to release it with FreeDataDouble or pass it on.
    static TRkDataDouble Buffer(const std::vector<double>& Values) {
        TRkDataDouble d = AllocDataDouble(static_cast<int32_t>(Values.size()));
        for (size_t i = 0; i < Values.size(); ++i) d.Data[i] = Values[i];
        return d;
    }
};

// A missing buffer gives an empty vector, so an entry (none, 0) compares equal to {}.
std::vector<double> ValuesOf(const TRkDataDouble& d) { return d.Data ? std::vector<double>(d.Data, d.Data + d.Count) : std::vector<double>(); }

// A data source with optional properties and a receiver that keeps a copy of every block.
struct TSourceFixture {
    // Declared first so that it is destroyed last, after the receiver and the table that are
    // attached to it.
    TXqMeasureSourceEx Source{nullptr};
    TXqMeasureLinkEx Receiver{nullptr};
    TXqVirtualChannelTable Table;
    int Blocks = 0;
    TRkShortdefs Headers;
    Samples Data;

    TSourceFixture() {
        // The samples are copied during the call because their buffers are freed once SendData is
        // done. Each block replaces the copy of the one before.
        Receiver.OnNewData = [this](TObject*, const TRkShortdefs& h, const TRkDataDoubleArray& d,
                                    const TRkDataDoubleArray&, double) {
            ++Blocks;
            Headers = h;
            Data.clear();
            for (const TRkDataDouble& e : d) Data.push_back(ValuesOf(e));
        };
        // Receiver and table share one source: the table sends through it and the receiver listens
        // to it.
        Receiver.SetXqMeasureSourceEx(&Source);
        Table.SetXqMeasureSource(&Source);
    }
    // The getter answers the fixed Value, which may be Null, and the setter ignores writes. To
    // change a property, a test removes it and adds it again.
    void AddProperty(const std::string& Name, const Variant& Value) {
        RegisterNamedProperties(Source, {XqValue(
                                            Name, Name, xqvtDouble, [Value] { return Value; }, [](const Variant&) {},
                                            TXqWrite::Always)});
    }
    // Input2 is the second channel, or the bit number for a digital split; -1 stands for no second
    // channel. OperationParam is the coding of a split or the window of an FFT. The default points
    // (0, 0) and (1, 1) describe a scaling that changes nothing.
    void Add(_TXqVTOperation Operation, int Input1, int Input2 = -1, const std::array<double, 7>& p = NoCoefficients,
             int32_t OperationParam = 0, double X1 = 0.0, double X2 = 1.0, double Y1 = 0.0, double Y2 = 1.0) {
        Table.AddChannel("V", "Math", "V", "", -10, 10, Input1, Input2, 0, Operation, X1, X2, Y1, Y2, p,
                         OperationParam);
    }
    void Send(const Samples& Channels) {
        TChannelBlock b(Channels);
        Table.SendData(nullptr, b.Headers, b.Data, b.Time, 0.0);
        // SendData takes over the buffers, whether or not a receiver got the block, and must leave
        // empty entries behind so that nobody frees them twice.
        for (const TRkDataDouble& e : b.Data) EXPECT_TRUE(e.Data == nullptr && e.Count == 0);
    }
};

}  // namespace

TEST(VirtualChannelTable, OperationTextsAreOnePerOperation) {
    TXqVirtualChannelTable table;
    const Variant& list = table.OperationList();
    ASSERT_EQ(VarArrayLowBound(list, 1), 0);
    // The list is indexed by the operation's number, 0 to 17, so a new operation needs a text at
    // its own place.
    ASSERT_EQ(VarArrayHighBound(list, 1), 17);
    EXPECT_EQ(VarToStr(VarArrayGet(list, {xqvtNone})), "None");
    // The texts are compared letter by letter, including the blank at the end of this one.
    EXPECT_EQ(VarToStr(VarArrayGet(list, {xqvtMax})), "Maximum valueof buffer ");
    EXPECT_EQ(VarToStr(VarArrayGet(list, {xqvtPolyLin})), "Polynominal linearization");
    EXPECT_EQ(VarToStr(VarArrayGet(list, {xqvtInverse})), "Invert waveform");
}

TEST(VirtualChannelTable, AddAndDeleteChannels) {
    TSourceFixture f;
    int changes = 0;
    f.Table.OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &f.Table);
        ++changes;
    };
    struct Row {
        _TXqVTOperation Operation;
        TXqMSChannelFlags Flags;
    };
    // The operation decides the flags: a single value for none and RMS, array data for average,
    // inverse and split. An FFT channel carries its own array flag instead of the general one.
    const Row rows[] = {{xqvtNone, {msexSingleValue, msexVirtualChannel}},
                        {xqvtRMS, {msexSingleValue, msexVirtualChannel}},
                        {xqvtAverage, {msexArrayData, msexVirtualChannel}},
                        {xqvtInverse, {msexArrayData, msexVirtualChannel}},
                        {xqvtFFT, {msexVirtualChannel, msexFFTArrayData}},
                        {xqvtDigitalSplit, {msexArrayData, msexVirtualChannel, msexDIGINData}}};
    for (const Row& r : rows) f.Add(r.Operation, 0);
    ASSERT_EQ(f.Table.GetChannelListCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(f.Table.GetChannelList(i)->Flags == rows[i].Flags) << i;
        // Handles count from 1 while positions count from 0.
        EXPECT_EQ(f.Table.GetChannelList(i)->Handle, static_cast<uint32_t>(i + 1));
    }
    // The group is put before the name with a dot. The channel added below with an empty group is
    // called just "Plain".
    EXPECT_EQ(f.Table.GetChannelList(0)->Name, "Math.V");
    EXPECT_EQ(f.Table.CountNumberOfChannelType(msexSingleValue), 2);
    EXPECT_EQ(f.Table.GetChannelList(6), nullptr);
    f.Table.AddChannel("O", "", "Plain", "V", 0, 1, 2, 3, "AD2", "AD3", 0, xqvtSum, 0, 1, 0, 1, NoCoefficients, 0);
    EXPECT_EQ(f.Table.GetChannelList(6)->Name, "Plain");
    EXPECT_EQ(f.Table.GetChannelList(6)->Input2Name, "AD3");
    EXPECT_EQ(changes, 7);

    // Deleting goes by handle, not by position. The second call finds no handle 3, answers false
    // and reports no change, so the count rises from 7 to 8.
    EXPECT_TRUE(f.Table.DeleteChannel(3));
    EXPECT_FALSE(f.Table.DeleteChannel(3));
    EXPECT_EQ(changes, 8);
    EXPECT_EQ(f.Table.GetChannelListCount(), 6);
    // Channels behind a deleted one move up but keep their handles, so handle 4 is now at position
    // 2.
    EXPECT_EQ(f.Table.GetChannelList(2)->Handle, 4u);
    f.Table.ChannelListClear();
    EXPECT_EQ(f.Table.GetChannelListCount(), 0);
    // Clearing the whole list does not call OnChange.
    EXPECT_EQ(changes, 8);
}

TEST(VirtualChannelTable, DigitalOffsetFollowsTheSourcesDigitalPosition) {
    struct Row {
        bool HasProperty;
        Variant Value;
        int32_t Expected;  // starting from 8
    };
    // A missing or null position, and positions 1 and 3, bring the offset to 0. With 2 and 7 it is
    // 8 after the second channel is added.
    const Row rows[] = {{false, Null(), 0}, {true, Null(), 0}, {true, 2, 8}, {true, 3, 0}, {true, 1, 0}, {true, 7, 8}};
    for (const Row& r : rows) {
        TSourceFixture f;
        f.AddProperty("DIOPositionAD", 2);
        f.Add(xqvtDigitalSplit, 0);
        // Adding the channel has already read the property: position 2 gives an offset of 8 bits.
        // Starting from there, a result of 0 shows that the offset was set anew.
        ASSERT_EQ(f.Table.DigitalOffset(), 8);
        if (r.HasProperty) {
            f.Source.RemovePropertyByName("DIOPositionAD");
            f.AddProperty("DIOPositionAD", r.Value);
        } else {
            f.Source.RemovePropertyByName("DIOPositionAD");
        }
        f.Add(xqvtDigitalSplit, 0);
        EXPECT_EQ(f.Table.DigitalOffset(), r.Expected) << VarToStr(r.Value);
        EXPECT_EQ(f.Table.GetChannelListCount(), 2);
    }
}

TEST(VirtualChannelTable, SampleRateOfAnEmptyChannelGainListIsTheClock) {
    struct Row {
        int Channels;
        double Rate;
    };
    // The clock is shared by the listed channels: 1000 / 4 = 250. A count of 0 or below leaves the
    // full clock of 1000.
    for (const Row& r : {Row{4, 250.0}, Row{0, 1000.0}, Row{-3, 1000.0}}) {
        TSourceFixture f;
        f.AddProperty("ClockFrequencyReal", 1000.0);
        f.AddProperty("NrOfCGLChannels", r.Channels);
        f.Add(xqvtFFT, 0);
        EXPECT_EQ(f.Table.FFT().SampleRate, r.Rate);
        TChannelBlock b({std::vector<double>(64, 1.0)});
        f.Table.FFT().ProcessData(b.Headers, b.Data);
        // The end of the axis is computed from the rate, so a division by a count of 0 would show
        // up here as an infinite value.
        EXPECT_TRUE(std::isfinite(f.Table.FFT().Shortdefs()[0].XEnd));
        // ProcessData was called directly and not through the table, so the buffers still belong
        // to the test.
        FreeDataDoubleArray(b.Data);
        FreeDataDoubleArray(b.Time);
    }
    TXqVirtualChannelTable alone;
    // Without a source there are no properties to ask, and the rate is 1.0.
    alone.GetSourceSettings();
    EXPECT_EQ(alone.FFT().SampleRate, 1.0);
}

TEST(VirtualChannelTable, WithoutVirtualChannelsTheBlockGoesThroughUnchanged) {
    TSourceFixture f;
    f.Send({{1, 2}, {3, 4}});
    EXPECT_EQ(f.Blocks, 1);
    EXPECT_EQ(f.Data, (Samples{{1, 2}, {3, 4}}));
}

TEST(VirtualChannelTable, WithoutSourceTheBlockIsFreedAndNothingSent) {
    TSourceFixture f;
    f.Add(xqvtSum, 0, 1);
    // The channel was added while the source was attached and stays in the table. Send also checks
    // that the channel buffers are freed although nobody receives them.
    f.Table.SetXqMeasureSource(nullptr);
    f.Send({{1, 2}, {3, 4}});
    EXPECT_EQ(f.Blocks, 0);
}

TEST(VirtualChannelTable, ForgetsASourceThatIsFreed) {
    TXqVirtualChannelTable table;
    {
        TXqMeasureSourceEx source(nullptr);
        table.SetXqMeasureSource(&source);
    }
    // The source is gone at the end of the scope, and the table must have dropped its pointer by
    // then, or SendData below would use a destroyed object.
    EXPECT_EQ(table.GetXqMeasureSource(), nullptr);
    table.AddChannel("V", "", "V", "", 0, 1, 0, 1, 0, xqvtSum, 0, 1, 0, 1, NoCoefficients, 0);
    TChannelBlock b({{1}, {2}});
    table.SendData(nullptr, b.Headers, b.Data, b.Time, 0.0);
    EXPECT_EQ(b.Data[0].Data, nullptr);
}

TEST(VirtualChannelTable, ARaisingReceiverLeavesNoBufferBehind) {
    TSourceFixture f;
    f.Add(xqvtSum, 0, 1);
    // Replaces the copying handler of the fixture with one that throws in the middle of SendData.
    f.Receiver.OnNewData = [](TObject*, const TRkShortdefs&, const TRkDataDoubleArray&, const TRkDataDoubleArray&,
                              double) { throw std::runtime_error("receiver failed"); };
    TChannelBlock b({{1, 2}, {3, 4}});
    // The exception has to reach the caller, and the buffers have to be freed on the way out. The
    // block is built by hand so that its time channel can be checked as well.
    EXPECT_THROW(f.Table.SendData(nullptr, b.Headers, b.Data, b.Time, 0.0), std::runtime_error);
    for (const TRkDataDouble& e : b.Data) EXPECT_EQ(e.Data, nullptr);
    EXPECT_EQ(b.Time[0].Data, nullptr);
}

TEST(VirtualChannelTable, ChannelArithmetic) {
    const double big = 1e300;
    struct Row {
        _TXqVTOperation Operation;
        Samples In;
        std::vector<double> Out;
    };
    // Inputs of unequal length give an empty result. Otherwise just the samples without a usable
    // result become NoValue: a division by 0, or an overflow such as 1e300 * 1e300, while 2 * 3
    // beside it stays 6. The deviation of a single sample is NoValue, and the maximum of an empty
    // channel is empty.
    const Row rows[] = {
        {xqvtSum, {{1, 2, 3}, {10, 20, 30}}, {11, 22, 33}},
        {xqvtSubtract, {{1, 2, 3}, {10, 20, 30}}, {-9, -18, -27}},
        {xqvtProduct, {{1, 2, 3}, {10, 20, 30}}, {10, 40, 90}},
        {xqvtDivision, {{1, 2, 3, 0}, {2, 0, -4, 0}}, {0.5, NoValue, -0.75, NoValue}},
        {xqvtSum, {{1, 2, 3}, {1, 2}}, {}},
        {xqvtSum, {{1.7e308, -1.7e308}, {1.7e308, -1.7e308}}, {NoValue, NoValue}},
        {xqvtProduct, {{big, 2}, {big, 3}}, {NoValue, 6}},
        {xqvtDivision, {{big, 1}, {1e-300, 4}}, {NoValue, 0.25}},
        {xqvtNone, {{4, 5}, {}}, {4, 5}},
        {xqvtInverse, {{4, -5}, {}}, {-4, 5}},
        {xqvtAverage, {{1, 2, 6}, {}}, {3}},
        {xqvtLast, {{1, 2, 6}, {}}, {6}},
        {xqvtDev, {{7}, {}}, {NoValue}},
        {xqvtMax, {{}, {}}, {}},
    };
    for (const Row& r : rows) {
        TSourceFixture f;
        // Operations with one input also get channel 1 as second input. They must ignore it, even
        // when it is empty.
        f.Add(r.Operation, 0, 1);
        f.Send(r.In);
        ASSERT_EQ(f.Data.size(), 3u);
        // Position 2 is the first one behind the two inputs. The vectors are compared with ==,
        // which works for NoValue because it equals itself, as NaN would not.
        EXPECT_EQ(f.Data[2], r.Out) << f.Table.GetChannelList(0)->Operation;
    }
}

TEST(VirtualChannelTable, ScalingAndPolynomial) {
    TSourceFixture f;
    f.Add(xqvtTwoPoint, 0, -1, NoCoefficients, 0, 0.0, 0.0, 5.0, 9.0);  // equal x: x + 5
    f.Add(xqvtTwoPoint, 0, -1, NoCoefficients, 0, 0.0, 10.0, 0.0, 1.0);  // x / 10
    f.Add(xqvtPolyLin, 0, -1, {1, 2, 0, 0, 0, 0, 1});                     // 1 + 2x + x^6
    f.Add(xqvtPolyLin, 1, -1, {0, 0, 0, 0, 0, 0, 1});                     // x^6 overflows a Double
    // For 2 the first polynomial gives 1 + 4 + 64 = 69. In the second channel 1e100 to the sixth
    // is 1e600 and -1e52 to the sixth is 1e312, both above the largest double of about 1.8e308, so
    // these two samples become NoValue and the third is 64.
    f.Send({{-1, 0, 2}, {1e100, -1e52, 2}});
    EXPECT_EQ(f.Data[2], (std::vector<double>{4, 5, 7}));
    EXPECT_EQ(f.Data[3], (std::vector<double>{-0.1, 0, 0.2}));
    EXPECT_EQ(f.Data[4], (std::vector<double>{0, 1, 69}));
    EXPECT_EQ(f.Data[5], (std::vector<double>{NoValue, NoValue, 64}));
}

TEST(VirtualChannelTable, LaterInputsAreComputedInLaterPassesAndCyclesStayEmpty) {
    TSourceFixture f;
    // Block positions: 0 source, 1..3 a chain defined backwards, 4 and 5 wait on each other,
    // 6 takes an input beyond the block.
    f.Add(xqvtInverse, 2);
    f.Add(xqvtInverse, 3);
    f.Add(xqvtSum, 0, 0);
    f.Add(xqvtInverse, 5);
    f.Add(xqvtExtended, 4);
    f.Add(xqvtInverse, 99);
    // Built by hand and not with Send, because the block counter has to be set before sending.
    TChannelBlock b({{1, 2}});
    b.Headers[0].BlockCounter = 42;
    f.Table.SendData(nullptr, b.Headers, b.Data, b.Time, 0.0);
    ASSERT_EQ(f.Blocks, 1);
    // Position 3 is ready first with 1 + 1 = 2 and 2 + 2 = 4, then 2 negates it, then 1 negates
    // that. Positions 4 and 5 never get an input and 6 has none, so they stay empty, and the block
    // is still sent.
    EXPECT_EQ(f.Data, (Samples{{1, 2}, {2, 4}, {-2, -4}, {2, 4}, {}, {}, {}}));
    for (int i = 1; i <= 3; ++i) {
        // The header is handed down the chain from the source channel, so its block counter
        // arrives, but each channel gets its own position as number.
        EXPECT_EQ(f.Headers[static_cast<size_t>(i)].Channel, i);
        EXPECT_EQ(f.Headers[static_cast<size_t>(i)].BlockCounter, 42);
    }
}

TEST(VirtualChannelTable, DigitalSplit) {
    struct Row {
        // Low end, high end and number of bits of the converter's range.
        std::array<double, 7> p;
        int32_t Coding, Bit;
        std::vector<double> In, Out;
    };
    // Code 32768 * (x + 10) / 10: -10 -> 0, -9.99 -> 32.768 ~ 33 (bit 3 clear), -9.9963379 -> 12 (set).
    const double twelve = -10 + 12 * 10.0 / 32768;
    // Equal range ends, a bit count of NaN and samples that are NaN or far out of range all give
    // 0. The bit number wraps at 32: -1 means bit 31, set in 2147483648 but not in 2147483647, and
    // 35 means bit 3, set in 8 but not in 4.
    const Row rows[] = {
        {{-10, 10, 16}, 0, 3, {-10, -9.99, twelve, 10}, {0, 0, 1, 0}},
        {{0, 65536, 16}, 1, 0, {8.5, 9.5, 7.49}, {0, 0, 1}},  // halves go to the even code
        {{5, 5, 16}, 0, 3, {5, 6}, {0, 0}},
        {{-10, 10, NaN}, 0, 3, {twelve}, {0}},
        {{-10, 10, 16}, 0, 3, {NaN, 1e300}, {0, 0}},
        {{0, 65536, 16}, 1, -1, {2147483648.0, 2147483647.0}, {1, 0}},
        {{0, 65536, 16}, 1, 35, {8, 4}, {1, 0}},
    };
    for (const Row& r : rows) {
        TSourceFixture f;
        f.Add(xqvtDigitalSplit, 0, r.Bit, r.p, r.Coding);
        f.Send({r.In});
        EXPECT_EQ(f.Data[1], r.Out) << r.p[0] << " " << r.p[2] << " bit " << r.Bit;
    }
    TSourceFixture f;
    f.AddProperty("DIOPositionAD", 2);
    // Digital position 2 moves the bits up by 8, so bit 1 is looked up as bit 9: 512 has it set,
    // 256 does not.
    f.Add(xqvtDigitalSplit, 0, 1, {0, 65536, 16}, 1);
    f.Send({{512, 256}});
    EXPECT_EQ(f.Data[1], (std::vector<double>{1, 0}));
}

TEST(VirtualChannelTable, ExtendedValueRepeatsTheLastValueWhileItsInputIsMissing) {
    TSourceFixture f;
    int missing = 0;
    f.Table.OnExpandMissing = [&](TObject*) { ++missing; };
    f.Add(xqvtExtended, 1);
    f.Send({{1, 2}, {7.5}, {0, 0, 0}});
    // The single value 7.5 is stretched to the length of the longest channel in the block, here 3.
    EXPECT_EQ(f.Data[3], (std::vector<double>(3, 7.5)));
    EXPECT_EQ(f.Headers[3].XEnd, 2.5);  // the header of the longest channel
    EXPECT_EQ(f.Headers[3].Channel, 3);
    for (int block = 1; block <= 5; ++block) {
        f.Send({{1, 2}, {}, {0, 0, 0}});
        EXPECT_EQ(f.Data[3], (std::vector<double>(3, 7.5)));
        // The first three blocks without input pass quietly. From the fourth on each one calls
        // OnExpandMissing, so the count is 1 after block 4 and 2 after block 5.
        EXPECT_EQ(missing, block >= 4 ? block - 3 : 0) << block;
    }
    f.Send({{1, 2}, {-1}, {0, 0, 0}});
    // A value that arrives again resets the counter and becomes the one to repeat.
    EXPECT_EQ(f.Table.MissCounter(), 0);
    EXPECT_EQ(f.Data[3], (std::vector<double>(3, -1)));

    TSourceFixture fresh;
    fresh.Add(xqvtExtended, 1);
    fresh.Send({{1, 2}, {}});
    // With no earlier value to repeat, the channel is filled with NoValue at the length of the
    // longest channel.
    EXPECT_EQ(fresh.Data[2], (std::vector<double>{NoValue, NoValue}));
}

TEST(VirtualChannelTable, FFTChannel) {
    TSourceFixture f;
    f.Add(xqvtFFT, 0, -1, NoCoefficients, wnHanning);
    std::vector<double> wave(1024);
    for (size_t m = 0; m < wave.size(); ++m) wave[m] = 2.0 * std::cos(2 * std::numbers::pi * 8 * m / 1024.0);
    f.Send({wave});
    EXPECT_EQ(f.Table.FFT().GetWindow(), wnHanning);
    // 1024 samples give 512 bins, and the first two are left out, so index i holds bin i + 2.
    ASSERT_EQ(f.Data[1].size(), 510u);
    EXPECT_NEAR(f.Data[1][6], 1.0, 2e-3);  // bin 8, halved by the Hanning window
    EXPECT_NEAR(f.Data[1][20], 0.0, 1e-3);
    // Same as the header of the input channel, whose XEnd is 0 + 0.5.
    EXPECT_EQ(f.Headers[1].XEnd, 0.5);

    // The first block of a new channel is short: its spectrum is there at once.
    TSourceFixture fresh;
    fresh.Add(xqvtFFT, 0);
    std::vector<double> shortWave(16);
    for (size_t m = 0; m < shortWave.size(); ++m) shortWave[m] = std::cos(2 * std::numbers::pi * 2 * m / 16.0);
    fresh.Send({shortWave});
    // 16 samples give 8 bins, less the first two. Index 0 is then bin 2, where the wave has its
    // two periods.
    ASSERT_EQ(fresh.Data[1].size(), 6u);
    EXPECT_NEAR(fresh.Data[1][0], 1.0, 1e-5);  // bin 2
    EXPECT_NEAR(fresh.Data[1][3], 0.0, 1e-5);
}

TEST(ZmFFT, VectorsFollowTheBlockLengthByPowerOfTwoBands) {
    TQvZmFFT fft(nullptr);
    EXPECT_EQ(fft.RealVector()->Count, 16);
    EXPECT_EQ(fft.ComplexVector()->Count, 8);
    fft.ResizeFFTVector(1024);
    TXqVector* kept = fft.RealVector();
    EXPECT_EQ(fft.GetSize(), 512);
    EXPECT_EQ(kept->Count, 1024);
    // 600 rounds up to the same power of two as 1024, so the vector is kept and not allocated
    // again. 1025 is the first length of the next band.
    fft.ResizeFFTVector(600);
    EXPECT_EQ(fft.RealVector(), kept);
    fft.ResizeFFTVector(1025);
    EXPECT_EQ(fft.GetSize(), 1024);
    fft.SetSpecType(qvfftPowerSpec);
    fft.ResizeFFTVector(1024);
    // For a power spectrum the engine is as long as the block. For the plain spectrum above it was
    // half as long: 512 for 1024 samples.
    EXPECT_EQ(fft.GetSize(), 1024);
    EXPECT_EQ(fft.RealVector()->Count, 1024);
    EXPECT_EQ(fft.ComplexVector()->Count, 1024);
    fft.SetSize(4);
    // A size of 4 is not taken over and the former one stays.
    EXPECT_EQ(fft.GetSize(), 1024);
}

// A fresh wrapper's vectors are not its engine's yet: the first block of any length is transformed.
TEST(ZmFFT, AFreshWrapperTransformsItsFirstShortBlock) {
    struct Row {
        TQvFFTSpecType Type;
        int Samples;
        int Size;    // of the engine
        int Length;  // of the result
    };
    // Lengths 9 to 16 share one band. A spectrum uses an engine of 8 and gives 8 - 2 = 6 values,
    // an autocorrelation gives all 16, and a power spectrum gives 16 / 2 - 1 = 7.
    const Row rows[] = {{qvfftSpec, 9, 8, 6},       {qvfftSpec, 16, 8, 6},      {qvfftAutocorr, 9, 16, 16},
                        {qvfftAutocorr, 16, 16, 16}, {qvfftPowerSpec, 12, 16, 7}, {qvfftPowerSpec, 16, 16, 7}};
    for (const Row& r : rows) {
        TQvZmFFT fft(nullptr);
        fft.SetSpecType(r.Type);
        std::vector<double> wave(static_cast<size_t>(r.Samples));
        for (size_t m = 0; m < wave.size(); ++m) wave[m] = std::cos(2 * std::numbers::pi * 2 * m / 16.0);
        TRkDataDouble in = TChannelBlock::Buffer(wave);
        TRkDataDouble out;
        // The result goes into a buffer of its own and the input stays with the caller, so both
        // are freed below.
        fft.DoNewFFTOnChannel(in, out);
        EXPECT_EQ(fft.GetSize(), r.Size) << r.Type << " " << r.Samples;
        EXPECT_EQ(out.Count, r.Length) << r.Type << " " << r.Samples;
        for (double v : ValuesOf(out)) EXPECT_TRUE(std::isfinite(v));
        FreeDataDouble(out);
        FreeDataDouble(in);
    }
}

TEST(ZmFFT, TinyBlocksAndSamplesBeyondFloatsGiveNothingOrFiniteValues) {
    struct Row {
        TQvFFTSpecType Type;
        int Samples;
        int Length;  // of the result, 0 for (none, 0)
    };
    // Lengths are rounded up to a power of two first. A spectrum of 3 samples counts as 4 and has
    // 2 bins, both left out, while 5 samples count as 8 and leave 4 - 2 = 2. A power spectrum of 3
    // samples gives 4 / 2 - 1 = 1.
    const Row rows[] = {{qvfftSpec, 1, 0},      {qvfftSpec, 2, 0},      {qvfftSpec, 3, 0},
                        {qvfftSpec, 5, 2},      {qvfftAutocorr, 1, 2},  {qvfftAutocorr, 3, 4},
                        {qvfftPowerSpec, 1, 0}, {qvfftPowerSpec, 2, 0}, {qvfftPowerSpec, 3, 1}};
    for (const Row& r : rows) {
        TQvZmFFT fft(nullptr);
        fft.SetSpecType(r.Type);
        TRkDataDouble in = TChannelBlock::Buffer(std::vector<double>(static_cast<size_t>(r.Samples), 1.0));
        TRkDataDouble out;
        fft.DoNewFFTOnChannel(in, out);
        EXPECT_EQ(out.Count, r.Length) << r.Type << " " << r.Samples;
        for (double v : ValuesOf(out)) EXPECT_TRUE(std::isfinite(v));
        FreeDataDouble(out);
        FreeDataDouble(in);
    }
    TQvZmFFT fft(nullptr);
    // 1e300 does not fit into a float, whose largest value is about 3.4e38. The transform in place
    // is refused and the samples must stay as they were.
    TRkDataDouble in = TChannelBlock::Buffer({1.0, 1e300, 0.0, 0.0});
    EXPECT_FALSE(fft.DoFFTOnChannel(in));
    EXPECT_EQ(in.Data[1], 1e300);
    FreeDataDouble(in);
}

TEST(ZmFFT, ProcessDataTransformsEveryChannelWithItsAxis) {
    TQvZmFFT fft(nullptr);
    fft.SampleRate = 1000.0;
    int calls = 0;
    fft.OnProcessedData = [&](const TRkShortdefs& h, const TRkDataDoubleArray& d, const TRkDataDoubleArray& t) {
        ++calls;
        // An ASSERT inside the callback leaves the callback alone, not the test. It guards the
        // indexed accesses below.
        ASSERT_EQ(h.size(), 2u);
        // Neighbouring bins are 1000 / 512 / 2 apart, and the axis runs from bin 2, the first one
        // kept, to bin 511. The empty channel gets an axis that ends at 0.
        EXPECT_EQ(h[0].XStart, 2 * 1000.0 / 512 / 2);
        EXPECT_EQ(h[0].XEnd, 511 * 1000.0 / 512 / 2);
        EXPECT_EQ(h[1].XEnd, 0.0);
        EXPECT_EQ(d[0].Count, 510);
        EXPECT_TRUE(t.empty());
    };
    TChannelBlock b({std::vector<double>(1024, 1.0), {}});
    fft.ProcessData(b.Headers, b.Data);
    EXPECT_EQ(calls, 1);
    // The spectrum has replaced the samples in the block itself, so the second call below
    // transforms these 510 values and not the original wave.
    EXPECT_EQ(b.Data[0].Count, 510);
    fft.SetSpecType(qvfftAutocorr);
    // Removed because its expectations describe a spectrum and would fail for the next call.
    fft.OnProcessedData = nullptr;
    fft.ProcessData(b.Headers, b.Data);
    // An autocorrelation has a time axis: 510 values round up to 512, which at 1000 samples per
    // second last 0.512 seconds.
    EXPECT_EQ(fft.Shortdefs()[0].XEnd, 512 / 1000.0);
    FreeDataDoubleArray(b.Data);
    FreeDataDoubleArray(b.Time);
}
