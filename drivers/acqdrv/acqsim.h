#pragma once
// Controls of the simulated boards, for tests: failures on demand, a record of the calls received,
// a look at a subsystem's buffer queue and at what the driver holds, and a reset to the state after
// loading.
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/acqdrv/acqdrv32.h"

// The environment variable that names the board file.
extern const char* const BoardFileVariable;

// The next Count calls of the named function ("qzDaConfig", "qzDmGetValidSamples", ...) answer Status
// and do nothing else; a Count below 0 makes every call fail until the failures are cleared.
void AcqSimFailCall(const std::string& Function, ECODE Status, int Count = 1);
// The next Count starts find no thread to run their acquisition, as when the system has none to give.
void AcqSimFailDriverThread(int Count = 1);
void AcqSimClearFailures();

// A call the driver received. The single-value calls also give their subsystem, channel and gain,
// and qzDaPutSingleValue the value written; for the other calls these stay 0.
struct TAcqSimCall {
    std::string Function;
    uint32_t Subsystem = 0;
    uint32_t Channel = 0;
    int64_t Value = 0;
    double Gain = 0.0;
};
// Switching the record on starts it empty; it is off after loading and after a reset. Calls that
// an asked-for failure answers are recorded as well.
void AcqSimRecordCalls(bool On);
std::vector<TAcqSimCall> AcqSimCalls();
// The recorded calls of one function, in order.
std::vector<TAcqSimCall> AcqSimCallsOf(const std::string& Function);

struct TAcqSimQueue {
    uint32_t Queued = 0;  // waiting to be filled, the one being filled included
    uint32_t Filled = 0;  // waiting to be fetched
    uint32_t Width = 0;   // bytes per sample of the first queued buffer
    bool Running = false;
};
ECODE AcqSimGetQueue(HDASS Subsystem, TAcqSimQueue& Queue);

// While the fills are held, each fill of a buffer waits before it writes, outside the driver's lock,
// until a test lets it go: what the host does while a buffer fills can be done at that moment.
void AcqSimHoldFills(bool Hold);
// Waits until a fill waits; false when none did within Seconds.
bool AcqSimAwaitHeldFill(double Seconds);
// Lets the waiting fill go and returns once it has; the next fill waits again while the fills are held.
void AcqSimReleaseHeldFill();

// Writes the codes into a buffer that no subsystem holds, as a subsystem fills it: they become its
// valid samples.
ECODE AcqSimSetBufferData(HBUF Buffer, const std::vector<int32_t>& Codes);

uint32_t AcqSimOpenBoardCount();
uint32_t AcqSimOpenSubsystemCount();
uint32_t AcqSimBufferCount();  // buffers allocated and not freed

// Lets the fills go, aborts every acquisition, releases every subsystem, closes every board, frees
// every buffer, forgets what was wrong with the board file, clears the failures and ends the record.
void AcqSimReset();
