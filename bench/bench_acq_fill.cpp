// The simulated board's generator alone: 16 channels (the signals of a board file's Signal keys and
// the default sines) at a summed clock of 20 MHz, 12 bits, filling buffers of 65536 samples one after
// the other, as the driver thread does. Against it as the floor, a plain memcpy of a buffer of the
// same bytes; beside it, the per-sample formula (the signal's value, the converter's code) that the
// fill reproduces. Each in samples per core-second (processor time of the process), and the share
// of one core that 16 x 1 MHz would take.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "drivers/acqdrv/simfill.h"

namespace {

using acqsim::TRun;
using acqsim::TSignal;

constexpr uint32_t Samples = 65536;
constexpr int Buffers = 4000;  // 262 M samples, 13 s of the clock
constexpr double Rate = 16e6;  // 16 x 1 MHz

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TRun Board() {
    TRun run;
    run.Clock = 20e6;
    run.Bits = 12;
    const TSignal given[] = {{TSignal::Sine, 50, 5, 0}, {TSignal::Square, 10, 2.5, 0.5}, {TSignal::Dc, 1, 1, 1.25},
                             {TSignal::Sine, 1000, 1, 0}};
    for (uint32_t c = 0; c < 16; ++c) {
        TRun::TEntry e;
        e.Signal = c < 4 ? given[c] : TSignal{TSignal::Sine, c + 1.0, 1.0, 0.0};
        e.Range = {-10, 10};
        run.Entries.push_back(e);
    }
    return run;
}

// Runs Pass over every buffer; prints the samples per core-second and the share of one core at Rate.
template <class F>
double Measure(const char* What, uint64_t Count, F&& Pass) {
    const double t0 = CpuSeconds();
    Pass();
    const double seconds = CpuSeconds() - t0;
    const double perSecond = static_cast<double>(Count) / seconds;
    std::printf("%-28s %8.1f M samples per core-second, %6.2f %% of a core at 16 x 1 MHz\n", What, perSecond / 1e6,
                100.0 * Rate / perSecond);
    return perSecond;
}

}  // namespace

int main() {
    const TRun run = Board();
    std::vector<uint8_t> buffer(Samples * 2), source(Samples * 2, 0x5A);
    volatile uint8_t sink = 0;
    const uint64_t total = static_cast<uint64_t>(Samples) * Buffers;
    const double copy = Measure("memcpy of the buffer", total, [&] {
        for (int b = 0; b < Buffers; ++b) {
            source[static_cast<size_t>(b) % source.size()] = static_cast<uint8_t>(b);
            std::memcpy(buffer.data(), source.data(), buffer.size());
            sink = sink + buffer[static_cast<size_t>(b * 7) % buffer.size()];
        }
    });
    const double fill = Measure("the fill", total, [&] {
        for (int b = 0; b < Buffers; ++b) {
            acqsim::Fill(run, buffer.data(), 2, static_cast<uint64_t>(b) * Samples, Samples);
            sink = sink + buffer[static_cast<size_t>(b * 7) % buffer.size()];
        }
    });
    // The formula is slower by far: a tenth of the buffers.
    const double formula = Measure("the per-sample formula", total / 10, [&] {
        for (int b = 0; b < Buffers / 10; ++b) {
            for (uint32_t i = 0; i < Samples; ++i) {
                const auto code = static_cast<uint16_t>(acqsim::SampleCode(run, static_cast<uint64_t>(b) * Samples + i));
                std::memcpy(buffer.data() + static_cast<size_t>(i) * 2, &code, 2);
            }
            sink = sink + buffer[static_cast<size_t>(b * 7) % buffer.size()];
        }
    });
    std::printf("the fill takes %.1f times the memcpy's time, the formula %.1f times the fill's\n", copy / fill,
                fill / formula);
    return 0;
}
