#pragma once
// Buffer memory of the board driver library: sample buffers that subsystems fill. A buffer holds
// a fixed number of samples of 2 or 4 bytes each and counts how many of them are valid. While a
// subsystem holds a buffer in its queue the buffer cannot be freed.
#include <cstdint>

#include "drivers/acqdrv/acqdrv32.h"

// Flags and Reserved are 0. The memory is zeroed.
ECODE qzDmCallocBuffer(uint32_t Flags, uint32_t Reserved, uint32_t Samples, uint32_t BytesPerSample, HBUF& Buffer);
ECODE qzDmFreeBuffer(HBUF Buffer);
ECODE qzDmGetBufferPtr(HBUF Buffer, void*& Data);
ECODE qzDmGetDataWidth(HBUF Buffer, uint32_t& BytesPerSample);
ECODE qzDmGetMaxSamples(HBUF Buffer, uint32_t& Samples);
ECODE qzDmGetValidSamples(HBUF Buffer, uint32_t& Samples);
