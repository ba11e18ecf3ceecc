#pragma once
// Inside the driver library: the failures asked for by tests, and the driver's access to buffer memory.
#include <cstdint>
#include <new>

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

namespace acqsim {

// Runs the body of a driver function: a failure a test asked for answers at once, and nothing but a
// status leaves the driver's interface (a failed allocation answers QZNOMEMORY, anything else raised
// QZINTERNAL). The single-value calls are recorded with their subsystem, channel, value and gain.
template <class F>
ECODE Guarded(const char* Function, F&& Body, uint32_t Subsystem = 0, uint32_t Channel = 0, int64_t Value = 0,
              double Gain = 0.0) noexcept {
    try {
        if (const ECODE injected = TakeFailure(TAcqSimCall{Function, Subsystem, Channel, Value, Gain}))
            return injected;
        return Body();
    } catch (const std::bad_alloc&) {
        return QZNOMEMORY;
    } catch (...) {
        return QZINTERNAL;
    }
}

}  // namespace acqsim

// The body of every driver function: return QZ_GUARDED([&]() -> ECODE { ... } [, single-value details]);
#define QZ_GUARDED(...) acqsim::Guarded(__func__, __VA_ARGS__)

namespace acqsim {

// Before each fill of a buffer, outside the driver's lock: waits while a test holds the fills.
void PassFillGate();

}  // namespace acqsim
