// Component text: what the reader takes is shown and painted; the writer's text of it reads back
// and is written again unchanged.
#include <memory>

#include "fuzz/fuzzing.h"
#include "fuzz/panels.h"
#include "platform/core/exception.h"
#include "platform/stream/component.h"
#include "platform/stream/filer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzRegisterPanelBases();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<TComponent> read;
    try {
        read.reset(ReadComponentFromText(FuzzText(data, size), nullptr));
    } catch (const Exception& e) {
        FuzzRefused(e);
        return 0;
    }
    FuzzShow(read.get());
    const std::string written = ComponentToText(read.get());
    std::unique_ptr<TComponent> again;
    try {
        again.reset(ReadComponentFromText(written, nullptr));
    } catch (const Exception& e) {
        FuzzFail("the reader refuses what the writer wrote: " + e.Message() + "\n" + written);
    }
    const std::string rewritten = ComponentToText(again.get());
    if (rewritten != written) FuzzFail("a written component reads back as another:\n" + written + "\nnow:\n" + rewritten);
    return 0;
}
