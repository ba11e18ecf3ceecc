#pragma once
// Inside the driver library: the failures asked for by tests, and the driver's access to buffer memory.
#include <cstdint>

#include "drivers/acqdrv/acqdrv32.h"
#include "drivers/acqdrv/acqsim.h"

namespace acqsim {

// Records the call when the record is on; then the status a test asked the function to answer
// next, or QZNOERROR.
ECODE TakeFailure(const char* Function);
ECODE TakeFailure(const TAcqSimCall& Call);

// A buffer as the driver fills it. The memory stays where it is until the buffer is freed, which
// cannot happen while a subsystem holds it.
struct TBufferView {
    uint8_t* Data = nullptr;
    uint32_t Width = 0;
    uint32_t Capacity = 0;
    uint32_t Valid = 0;
};
bool ViewBuffer(HBUF Buffer, TBufferView& View);
// A subsystem takes the buffer (false when it does not exist or is already held) or gives it back.
bool HoldBuffer(HBUF Buffer);
void ReleaseBuffer(HBUF Buffer);
void SetValidSamples(HBUF Buffer, uint32_t Samples);
void FreeAllBuffers();

}  // namespace acqsim

// Every driver function starts with this: an injected failure answers at once.
#define QZ_FAIL_POINT()                                          \
    do {                                                         \
        if (const ECODE injected = acqsim::TakeFailure(__func__)) \
            return injected;                                     \
    } while (false)

// The same for a single-value call, recorded with its subsystem, channel, value and gain.
#define QZ_FAIL_POINT_CALL(subsystem, channel, value, gain)                                         \
    do {                                                                                            \
        if (const ECODE injected = acqsim::TakeFailure(TAcqSimCall{__func__, subsystem, channel, value, gain})) \
            return injected;                                                                        \
    } while (false)
