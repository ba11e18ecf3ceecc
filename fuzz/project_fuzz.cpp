// Projects: the host loads the file, runs the worksheet on its shown main form, and what it saves
// loads again and saves the same.
#include "fuzz/fuzzing.h"
#include "fuzz/panels.h"
#include "host/QvHost.h"
#include "platform/core/exception.h"
#include "toolkit/UQvPageControl.h"

namespace {
TFormMain* Host = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzRegisterPanelBases();
    Host = New<TFormMain>(nullptr);
    Host->SetBounds(0, 0, 64, 48);
    Host->Show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = FuzzWriteFile("project.qvx", FuzzText(data, size));
    try {
        LoadProject(Host, file);
    } catch (const Exception& e) {
        FuzzRefused(e);
        return 0;
    }
    FuzzRunMessages();
    const std::string saved = FuzzFolder() + "/saved.qvx";
    SaveProject(Host, saved);
    const std::string text = ProjectText(Host);
    try {
        LoadProject(Host, saved);
    } catch (const Exception& e) {
        FuzzFail("the host refuses the project it saved: " + e.Message() + "\n" + text);
    }
    if (ProjectText(Host) != text) FuzzFail("a saved project loads as another:\n" + text);
    Host->SetWorksheet(nullptr);
    return 0;
}
