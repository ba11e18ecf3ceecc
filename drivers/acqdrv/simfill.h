#pragma once
// Inside the driver library: the codes an acquisition's converter gives, and the fill of a buffer with
// them.
#include <cstdint>
#include <vector>

#include "drivers/acqdrv/boardfile.h"

namespace acqsim {

struct TRange {
    double Low = 0.0;
    double High = 0.0;
};

// What one acquisition samples, fixed at its start: sample k is taken of entry k % Entries.size() at
// k / Clock seconds.
struct TRun {
    double Clock = 1.0;
    bool TwosComplement = false;
    uint32_t Bits = 12;
    struct TEntry {
        TSignal Signal;
        double Gain = 1.0;
        TRange Range;
    };
    std::vector<TEntry> Entries;
};

// The code of a voltage at the input, as the converter gives it.
int64_t Code(const TRun& Run, const TRun::TEntry& Entry, double Volts);

// The code of sample K by its entry's signal at its time, one sample on its own: what Fill gives.
int64_t SampleCode(const TRun& Run, uint64_t K);

// Writes samples First .. First + Count - 1 of the acquisition to Data, Width (2 or 4) bytes each, the
// low bits of each code: for every sample the code of its entry's signal at its time, as Code gives it.
void Fill(const TRun& Run, uint8_t* Data, uint32_t Width, uint64_t First, uint32_t Count);

}  // namespace acqsim
