// The board file of the simulated boards: the driver enumerates what it describes, opens each board
// and subsystem, answers their capabilities and lists, configures them with their defaults, and runs
// an acquisition on each analog input: started, stopped (which ends with the buffer being filled),
// started again at once and aborted.
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "drivers/acqdrv/acqdrv32.h"
#include "drivers/acqdrv/acqsim.h"
#include "drivers/acqdrv/bufmem32.h"
#include "fuzz/fuzzing.h"

namespace {

// Enough of a file's boards and elements to reach every reading path; a file may claim millions.
constexpr size_t kMaxBoards = 4;
constexpr uint32_t kMaxElements = 2;

// Two small buffers at the subsystem's clock, a few samples into the first before the stop.
void Acquire(HDASS ss) {
    uint32_t bits = 0;
    qzDaGetResolution(ss, bits);
    for (int i = 0; i < 2; ++i) {
        HBUF b = 0;
        if (qzDmCallocBuffer(0, 0, 64, bits > 16 ? 4 : 2, b) == QZNOERROR && qzDaPutBuffer(ss, b) != QZNOERROR)
            qzDmFreeBuffer(b);
    }
    if (qzDaStart(ss) == QZNOERROR) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        FuzzCheck(qzDaStop(ss) == QZNOERROR, "a running acquisition does not stop");
        FuzzCheck(qzDaConfig(ss) != QZALREADYRUNNING, "a stopped acquisition still runs");
        if (qzDaStart(ss) == QZNOERROR) qzDaAbort(ss);
    }
    qzDaFlushBuffers(ss);
    for (HBUF b = 1; b != 0;) {
        qzDaGetBuffer(ss, b);
        if (b) qzDmFreeBuffer(b);
    }
}

void Subsystem(HDEV board, TQzSS type, uint32_t element) {
    HDASS ss = 0;
    if (qzDaGetDASS(board, type, element, ss) != QZNOERROR) return;
    for (uint32_t i = 0; i < QZSSC_COUNT; ++i) {
        uint32_t value = 0;
        double wide = 0;
        qzDaGetSSCaps(ss, i, value);
        qzDaGetSSCapsEx(ss, i, wide);
    }
    for (uint32_t list : {QZENUM_FILTERS, QZENUM_RANGES, QZENUM_GAINS, QZENUM_RESOLUTIONS})
        qzDaEnumSSCaps(ss, list, [](uint32_t, double, double, void*) { return true; }, nullptr);
    double high = 0, low = 0;
    qzDaGetRange(ss, high, low);
    qzDaGetChannelRange(ss, 0, high, low);
    qzDaConfig(ss);
    if (type == QZSS_AD) Acquire(ss);
    FuzzCheck(qzDaReleaseDASS(ss) == QZNOERROR, "a subsystem that was given is not released");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv(BoardFileVariable, (FuzzFolder() + "/boards.ini").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWriteFile("boards.ini", FuzzText(data, size));
    std::vector<std::string> names;
    qzDaEnumBoards(
        [](const std::string& name, const std::string&, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(name);
            return static_cast<std::vector<std::string>*>(context)->size() < kMaxBoards;
        },
        &names);
    for (const std::string& name : names) {
        HDEV board = 0;
        if (qzDaInitialize(name, board) != QZNOERROR) continue;
        for (TQzSS type : {QZSS_AD, QZSS_DA, QZSS_DIN, QZSS_DOUT, QZSS_SRL, QZSS_CT}) {
            uint32_t count = 0;
            qzDaGetDevCaps(board, static_cast<TQZDC>(type), count);
            for (uint32_t e = 0; e < count && e < kMaxElements; ++e) Subsystem(board, type, e);
        }
        FuzzCheck(qzDaTerminate(board) == QZNOERROR, "a board that was opened does not close");
    }
    return 0;
}
