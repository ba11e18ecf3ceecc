#pragma once
// Controls of the simulated boards, for tests: failures on demand, a look at a subsystem's buffer
// queue and at what the driver holds, and a reset to the state after loading.
#include <cstdint>
#include <string>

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
    bool Running = false;
};
ECODE AcqSimGetQueue(HDASS Subsystem, TAcqSimQueue& Queue);

uint32_t AcqSimOpenBoardCount();
uint32_t AcqSimOpenSubsystemCount();
uint32_t AcqSimBufferCount();  // buffers allocated and not freed

// Aborts every acquisition, releases every subsystem, closes every board, frees every buffer and
// clears the failures.
void AcqSimReset();
