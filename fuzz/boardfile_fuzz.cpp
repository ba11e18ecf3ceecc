// The board file of the simulated boards: the driver enumerates what it describes, opens each board
// and subsystem, answers their capabilities and lists, and configures them with their defaults.
#include <cstdlib>
#include <vector>

#include "drivers/acqdrv/acqdrv32.h"
#include "drivers/acqdrv/acqsim.h"
#include "fuzz/fuzzing.h"

namespace {

// Enough of a file's boards and elements to reach every reading path; a file may claim millions.
constexpr size_t kMaxBoards = 4;
constexpr uint32_t kMaxElements = 2;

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
