// The side-car of an oscilloscope data file, read for the replay of a file of a few channels: no more
// colours than the file has channels, and the colours read, written to a new side-car, read back the same.
#include <string>
#include <vector>

#include "fuzz/fuzzing.h"
#include "platform/core/exception.h"
#include "plugins/scope/UQvGrafyxSideCar.h"

namespace {
constexpr int kChannels = 16;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        TSideCar sideCar;
        ReadSideCar(FuzzWriteFile("capture.rvx.Description", FuzzText(data, size)), kChannels, sideCar);
        FuzzCheck(sideCar.Colors.size() <= kChannels, "more colours than the data file has channels");
        TSideCar copy;
        ReadSideCar(FuzzWriteFile("copy.rvx.Description", SideCarText("", sideCar.Colors, sideCar.DataStamp)), kChannels,
                    copy);
        FuzzCheck(copy.Colors == sideCar.Colors, "the colours do not read back");
    } catch (const Exception& e) {
        FuzzRefused(e);
    }
    return 0;
}
