#include "drivers/acqdrv/simfill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using acqsim::TRun;
using acqsim::TSignal;

TSignal Sine(double Frequency, double Amplitude, double Offset = 0.0) {
    return {TSignal::Sine, Frequency, Amplitude, Offset};
}
TSignal Square(double Frequency, double Amplitude, double Offset = 0.0) {
    return {TSignal::Square, Frequency, Amplitude, Offset};
}
TSignal Dc(double Value) { return {TSignal::Dc, 1.0, 1.0, Value}; }

struct TCase {
    std::string Name;
    TRun Run;
    uint32_t Width;
    uint64_t First;  // the acquisition's sample where the run of buffers begins
};

TRun MakeRun(double Clock, uint32_t Bits, bool TwosComplement, std::vector<TRun::TEntry> Entries) {
    TRun run;
    run.Clock = Clock;
    run.Bits = Bits;
    run.TwosComplement = TwosComplement;
    run.Entries = std::move(Entries);
    return run;
}

}  // namespace

// The fill gives every sample the very code of the signal's formula at its time, over long runs of
// buffers of every size and far into an acquisition, for every kind of signal, encoding and width:
// where a code lies at a rounding edge (a sine whose top is a code and a half, a square's edge at a
// sample) as much as between them.
TEST(SimulatedFill, GivesTheCodesOfTheSignalsFormula) {
    const TRun::TEntry mixed[] = {
        {Sine(50, 5), 1.0, {-10, 10}},
        {Square(10, 2.5, 0.5), 1.0, {-10, 10}},
        {Dc(1.25), 1.0, {-10, 10}},
        {Sine(1000, 1), 1.0, {-10, 10}},
        {Sine(-333.3, 12), 1.0, {-10, 10}},  // beyond the range: the ends
        {Square(20000, 3), 4.0, {-10, 10}},
        {Sine(7.5, 0.1, -9.95), 2.0, {-10, 10}},
    };
    // A sine of a quarter of its entry's rate whose top and bottom fall on half codes.
    const double halfCode = 10.0 / 4096;
    const TCase cases[] = {
        {"sixteen entries at 20 MHz", MakeRun(20e6, 12, false, {std::begin(mixed), std::end(mixed)}), 2, 0},
        {"the same an hour into the run", MakeRun(20e6, 12, false, {std::begin(mixed), std::end(mixed)}), 2,
         72'000'000'000ull + 5},
        {"two's complement at 16 bits", MakeRun(1e6, 16, true, {std::begin(mixed), std::end(mixed)}), 2, 12345},
        {"32 bits in words of 4 bytes", MakeRun(1e5, 32, false, {std::begin(mixed), std::end(mixed)}), 4, 99},
        {"24 bits of two's complement", MakeRun(3e6, 24, true, {std::begin(mixed), std::end(mixed)}), 4,
         1'000'000'007ull},
        {"on half codes", MakeRun(4000, 12, false, {{Sine(1000, halfCode), 1.0, {-10, 10}}}), 2, 0},
        {"on half codes, two entries", MakeRun(8000, 12, false,
                                             {{Sine(1000, halfCode), 1.0, {-10, 10}}, {Dc(0), 1.0, {-10, 10}}}),
         2, 8'000'000'000ull},
        {"square edges on samples", MakeRun(1000, 12, false, {{Square(10, 5), 1.0, {-10, 10}}}), 2, 0},
        {"square edges on samples, late", MakeRun(1000, 16, true, {{Square(10, 5, 1), 1.0, {-10, 10}}}), 2,
         3'600'000'000ull},
        {"a range that gives one code", MakeRun(1e6, 12, true, {{Sine(50, 5), 1.0, {-10, 0}}}), 2, 7},
        {"a gain beyond the ends", MakeRun(2e6, 16, false, {{Sine(25, 8), 8.0, {0, 10}}, {Square(3, 9), 8.0, {0, 10}}}),
         2, 0},
    };
    // Buffers of several sizes in turn, a whole scan or not.
    const uint32_t sizes[] = {65536, 1, 7, 100003, 4096, 3, 300000};
    for (const TCase& c : cases) {
        uint64_t k = c.First;
        size_t mismatches = 0;
        for (int round = 0; round < 2; ++round) {
            for (uint32_t size : sizes) {
                std::vector<uint8_t> data(static_cast<size_t>(size) * c.Width + 8, 0xA5);
                acqsim::Fill(c.Run, data.data(), c.Width, k, size);
                for (uint32_t i = 0; i < size; ++i) {
                    const int64_t expected = acqsim::SampleCode(c.Run, k + i);
                    int64_t got;
                    if (c.Width == 2) {
                        uint16_t w;
                        std::memcpy(&w, data.data() + static_cast<size_t>(i) * 2, 2);
                        got = w;
                        if (got != static_cast<uint16_t>(expected) && ++mismatches <= 5)
                            ADD_FAILURE() << c.Name << ": sample " << k + i << ": " << got << " for " << expected;
                    } else {
                        uint32_t w;
                        std::memcpy(&w, data.data() + static_cast<size_t>(i) * 4, 4);
                        got = w;
                        if (got != static_cast<uint32_t>(expected) && ++mismatches <= 5)
                            ADD_FAILURE() << c.Name << ": sample " << k + i << ": " << got << " for " << expected;
                    }
                }
                // Nothing beyond the samples asked for is written.
                for (size_t b = static_cast<size_t>(size) * c.Width; b < data.size(); ++b)
                    ASSERT_EQ(data[b], 0xA5) << c.Name;
                k += size;
            }
        }
        EXPECT_EQ(mismatches, 0u) << c.Name;
    }
}
