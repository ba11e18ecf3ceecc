// Projects: the host loads the file, runs the worksheet on its shown main form, and what it saves
// loads again and saves the same.
#include "fuzz/fuzzing.h"
#include "fuzz/panels.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzRegisterPanelBases();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzProject(FuzzText(data, size));
    return 0;
}
