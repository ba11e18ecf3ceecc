// Replies of the signal-conditioning modules on a serial line: any bytes a module (or a noisy line)
// sends decode as a status of the tables or as none. The input is a reply, a zero byte, then a second
// reply (a PAD module's name).
#include "framework/UHVKDeweModule.h"
#include "fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> replies = FuzzPieces(data, size, 2);
    for (TIntModuleType kind : {imtStandard, imtCharge, imtFreq}) {
        THVKDeweModuleType type = dmtNone;
        THVKDeweModuleInputRange input = dirNone;
        THVKDeweModuleFilterRange filter = firNone;
        bool remote = false;
        if (THVKDeweModules::DecodeState(replies[0], kind, type, input, filter, remote))
            FuzzCheck(type < DeweModuleTypeCount && input < DeweInputRangeCount && filter < DeweFilterRangeCount,
                      "a status decodes to a range outside its table");
    }
    THVKDeweModuleType type = dmtNone;
    THVKDeweModuleInputRange input = dirNone;
    int channels = 0;
    if (THVKDeweModules::DecodeStatePAD(replies[0], replies[1], type, input, channels))
        FuzzCheck(type < DeweModuleTypeCount && input < DeweInputRangeCount && channels >= 0,
                  "a PAD reply decodes to a range outside its table");
    return 0;
}
