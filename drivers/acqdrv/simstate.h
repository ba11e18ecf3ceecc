#pragma once
// Inside the driver library: the failures asked for by tests, and the driver's access to buffer memory.
#include <cstdint>

#include "drivers/acqdrv/acqdrv32.h"

namespace acqsim {

// The status a test asked the named function to answer next, or QZNOERROR.
ECODE TakeFailure(const char* Function);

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
