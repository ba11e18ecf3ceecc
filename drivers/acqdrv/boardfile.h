#pragma once
// Inside the driver library: the simulated boards as the board file describes them (its form is in
// acqdrv32.h).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drivers/acqdrv/acqdrv32.h"

namespace acqsim {

// The signal at one input, in volts.
struct TSignal {
    enum TKind { Sine, Square, Dc };
    TKind Kind = Sine;
    double Frequency = 1.0;
    double Amplitude = 1.0;
    double Offset = 0.0;

    double Value(double Seconds) const;
};

struct TSubsystemSpec {
    TQzSS Type = QZSS_AD;
    uint32_t Element = 0;
    std::array<double, QZSSC_COUNT> Caps{};
    std::vector<std::pair<double, double>> Ranges;  // (low, high)
    std::vector<double> Gains;
    std::vector<double> Filters;
    std::vector<uint32_t> Resolutions;
    std::map<uint32_t, TSignal> Signals;

    double Cap(uint32_t Index) const { return Index < QZSSC_COUNT ? Caps[Index] : 0.0; }
    bool Has(uint32_t Index) const { return Cap(Index) != 0.0; }
    // The Signal key of the channel, else a sine of (channel + 1) Hz and 1 V.
    TSignal SignalOf(uint32_t Channel) const;
};

// What a board can have; a board file that claims more is not valid.
constexpr uint32_t MaxElements = 64;     // subsystems of one type
constexpr uint32_t MaxChannels = 1024;   // channels of a subsystem
constexpr uint32_t MaxListDepth = 4096;  // entries of a channel list
// Samples a second that the simulation delivers on a machine of two cores, the host's on the other.
constexpr double MaxThroughput = 50e6;

struct TBoardSpec {
    std::string Name;
    std::string Driver;
    std::array<uint32_t, QZSS_COUNT> Elements{};
    std::map<std::pair<TQzSS, uint32_t>, TSubsystemSpec> Described;  // the subsystems the file has sections for

    // The subsystem as the file describes it, else the default of its type; none beyond the elements.
    std::optional<TSubsystemSpec> Subsystem(TQzSS Type, uint32_t Element) const;
};

// The boards of the board file: QZNOERROR, QZNOBOARDSINSTALLED when no file is set or it describes
// none, QZBOARDFILE when it cannot be read, QZBOARDFILEFORMAT when it is not valid. Reading takes time
// in proportion to the file.
ECODE ReadBoardFile(std::vector<TBoardSpec>& Boards);
// Why the last reading answered QZBOARDFILE or QZBOARDFILEFORMAT: the file's name, the line and the
// reason; "" after a reading that gave neither, and after ForgetBoardFileProblem.
std::string BoardFileProblem();
void ForgetBoardFileProblem();

}  // namespace acqsim
