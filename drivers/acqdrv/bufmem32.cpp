/*
 * Keeps sample buffers in one process-wide table, found by numeric handle and guarded by a single
 * mutex. Allocation and freeing change the table directly, while the getters and the simulator's
 * own calls go through ReadBuffer, which looks up the handle and runs a small function on the
 * entry under the lock. HoldBuffer marks a buffer as taken; until ReleaseBuffer clears the mark,
 * qzDmFreeBuffer and AcqSimSetBufferData answer QZDMINUSE.
 */
#include "drivers/acqdrv/bufmem32.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "drivers/acqdrv/acqsim.h"
#include "drivers/acqdrv/simstate.h"

namespace {

// The largest buffer: 64 M samples.
constexpr uint32_t MaxSamples = 64u * 1024u * 1024u;

struct TBuffer {
    std::unique_ptr<uint8_t[]> Data;
    uint32_t Width = 0;
    uint32_t Capacity = 0;
    uint32_t Valid = 0;
    bool Held = false;
};

struct TBufferTable {
    std::mutex Lock;
    // Starts at 1 because 0 is what a refused allocation leaves in the caller's handle.
    HBUF Next = 1;
    std::map<HBUF, TBuffer> Buffers;
};

TBufferTable& Table() {
    static TBufferTable* table = new TBufferTable;  // lives until the process ends
    return *table;
}

}  // namespace

ECODE qzDmCallocBuffer(uint32_t Flags, uint32_t Reserved, uint32_t Samples, uint32_t BytesPerSample, HBUF& Buffer) {
    return QZ_GUARDED([&]() -> ECODE {
        // Cleared first, so each refusal below leaves 0. A failure injected by a test answers
        // before this body runs and leaves the caller's value as it was.
        Buffer = 0;
        if (Flags != 0 || Reserved != 0) return QZDMBADFLAGS;
        if (BytesPerSample != 2 && BytesPerSample != 4) return QZDMBADWIDTH;
        if (Samples == 0) return QZDMBADSIZE;
        if (Samples > MaxSamples) return QZDMNOMEMORY;
        TBuffer b;
        // The nothrow form turns a failed allocation into QZDMNOMEMORY; a raised bad_alloc would
        // leave QZ_GUARDED as QZNOMEMORY. Allocating and zeroing before the lock is taken keeps a
        // big buffer from holding up other calls.
        b.Data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(Samples) * BytesPerSample]());
        if (!b.Data) return QZDMNOMEMORY;
        b.Width = BytesPerSample;
        b.Capacity = Samples;
        auto& t = Table();
        std::lock_guard<std::mutex> g(t.Lock);
        Buffer = t.Next++;
        t.Buffers.emplace(Buffer, std::move(b));
        return QZNOERROR;
    });
}

ECODE qzDmFreeBuffer(HBUF Buffer) {
    return QZ_GUARDED([&]() -> ECODE {
        auto& t = Table();
        std::lock_guard<std::mutex> g(t.Lock);
        auto it = t.Buffers.find(Buffer);
        if (it == t.Buffers.end()) return QZDMBADBUFFER;
        if (it->second.Held) return QZDMINUSE;
        t.Buffers.erase(it);
        return QZNOERROR;
    });
}

namespace {

// Runs read on the buffer under the table's lock; QZDMBADBUFFER when it does not exist.
template <class F>
ECODE ReadBuffer(HBUF Buffer, F read) {
    // The lock stays held while read runs, so read must not call anything that locks the table
    // again: std::mutex is not recursive.
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.Lock);
    auto it = t.Buffers.find(Buffer);
    if (it == t.Buffers.end()) return QZDMBADBUFFER;
    read(it->second);
    return QZNOERROR;
}

}  // namespace

ECODE qzDmGetBufferPtr(HBUF Buffer, void*& Data) {
    return QZ_GUARDED([&]() -> ECODE {
        Data = nullptr;
        return ReadBuffer(Buffer, [&](TBuffer& b) { Data = b.Data.get(); });
    });
}

ECODE qzDmGetDataWidth(HBUF Buffer, uint32_t& BytesPerSample) {
    return QZ_GUARDED([&]() -> ECODE {
        BytesPerSample = 0;
        return ReadBuffer(Buffer, [&](TBuffer& b) { BytesPerSample = b.Width; });
    });
}

ECODE qzDmGetMaxSamples(HBUF Buffer, uint32_t& Samples) {
    return QZ_GUARDED([&]() -> ECODE {
        Samples = 0;
        return ReadBuffer(Buffer, [&](TBuffer& b) { Samples = b.Capacity; });
    });
}

ECODE qzDmGetValidSamples(HBUF Buffer, uint32_t& Samples) {
    return QZ_GUARDED([&]() -> ECODE {
        Samples = 0;
        return ReadBuffer(Buffer, [&](TBuffer& b) { Samples = b.Valid; });
    });
}

// Replaces the contents from the start and sets Valid to the number of codes; samples beyond them
// keep their old bytes. A refusal changes nothing. At width 2 the code -1 is stored as FF FF.
ECODE AcqSimSetBufferData(HBUF Buffer, const std::vector<int32_t>& Codes) {
    ECODE status = QZNOERROR;
    const ECODE found = ReadBuffer(Buffer, [&](TBuffer& b) {
        if (b.Held) {
            status = QZDMINUSE;
        } else if (Codes.size() > b.Capacity) {
            status = QZDMBADCOUNT;
        } else {
            for (size_t i = 0; i < Codes.size(); ++i) {
                const uint32_t code = static_cast<uint32_t>(Codes[i]);
                std::memcpy(b.Data.get() + i * b.Width, &code, b.Width);  // the low bytes: little-endian
            }
            b.Valid = static_cast<uint32_t>(Codes.size());
        }
    });
    // ReadBuffer reports only a missing handle; a refusal inside the function travels in status.
    return found != QZNOERROR ? found : status;
}

uint32_t AcqSimBufferCount() {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.Lock);
    return static_cast<uint32_t>(t.Buffers.size());
}

namespace acqsim {

bool ViewBuffer(HBUF Buffer, TBufferView& View) {
    // View is left untouched when the handle is unknown.
    return ReadBuffer(Buffer, [&](TBuffer& b) { View = {b.Data.get(), b.Width, b.Capacity, b.Valid}; }) == QZNOERROR;
}

bool HoldBuffer(HBUF Buffer) {
    bool held = false;
    ReadBuffer(Buffer, [&](TBuffer& b) {
        if (!b.Held) b.Held = held = true;
    });
    return held;
}

void ReleaseBuffer(HBUF Buffer) {
    ReadBuffer(Buffer, [](TBuffer& b) { b.Held = false; });
}

void SetValidSamples(HBUF Buffer, uint32_t Samples) {
    // Keeps Valid within Capacity: 500 samples reported for a buffer of 400 are stored as 400.
    ReadBuffer(Buffer, [&](TBuffer& b) { b.Valid = Samples <= b.Capacity ? Samples : b.Capacity; });
}

// Frees held buffers too, so no fill may still be using a pointer taken from ViewBuffer.
void FreeAllBuffers() {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.Lock);
    t.Buffers.clear();
}

}  // namespace acqsim
