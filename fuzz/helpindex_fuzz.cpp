// Help-index files: the topics they name are found and opened (through a viewer hook that does
// nothing), whatever the file holds.
#include <filesystem>

#include "fuzz/fuzzing.h"
#include "platform/core/classes.h"
#include "platform/core/inifiles.h"
#include "platform/os/helpviewer.h"
#include "toolkit/UHTMLHelp.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetHelpViewerHook([](int, const std::string&) {});
    std::filesystem::create_directories(FuzzFolder() + "/help");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWriteFile("help/topics.qvh", FuzzText(data, size));
    InitHelpTopicList(FuzzFolder() + "/help");
    std::vector<std::string> keys{"", "TUnknownPanel"};
    TStringList sections;
    TIniFile(FuzzFolder() + "/help/topics.qvh").ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) keys.push_back(sections[i]);
    for (std::string key : keys) {
        CallHTMLHelp(key);
        GetHTMLTopicPath(key);
    }
    ExitHelpTopicList();
    return 0;
}
