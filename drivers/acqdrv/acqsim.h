#pragma once
// Controls of the simulated boards, for tests: failures on demand, a look at a subsystem's buffer
// queue and at what the driver holds, and a reset to the state after loading.
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/acqdrv/acqdrv32.h"

// The environment variable that names the board file.
extern const char* const BoardFileVariable;

// The next Count calls of the named function ("qzDaConfig", "qzDmGetValidSamples", ...) answer Status
// and do nothing else; a Count below 0 makes every call fail until the failures are cleared.
void AcqSimFailCall(const std::string& Function, ECODE Status, int Count = 1);
void AcqSimClearFailures();

struct TAcqSimQueue {
    uint32_t Queued = 0;  // waiting to be filled, the one being filled included
    uint32_t Filled = 0;  // waiting to be fetched
    uint32_t Width = 0;   // bytes per sample of the first queued buffer
    bool Running = false;
};
ECODE AcqSimGetQueue(HDASS Subsystem, TAcqSimQueue& Queue);

// Writes the codes into a buffer that no subsystem holds, as a subsystem fills it: they become its
// valid samples.
ECODE AcqSimSetBufferData(HBUF Buffer, const std::vector<int32_t>& Codes);

uint32_t AcqSimOpenBoardCount();
uint32_t AcqSimOpenSubsystemCount();
uint32_t AcqSimBufferCount();  // buffers allocated and not freed

// Aborts every acquisition, releases every subsystem, closes every board, frees every buffer and
// clears the failures.
void AcqSimReset();
