// Ini files on disk: every value reads, and what is read, written to a new file, reads back the same.
#include <cstdio>

#include "fuzz/fuzzing.h"
#include "fuzz/ini.h"
#include "platform/core/exception.h"
#include "platform/core/inifiles.h"

namespace {
// Each write rewrites the whole file: enough values to cover the cases, few enough to stay fast.
constexpr size_t kMaxCopied = 32;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string copyFile = FuzzFolder() + "/copy.ini";
    std::remove(copyFile.c_str());
    try {
        const TIniFile ini(FuzzWriteFile("settings.ini", FuzzText(data, size)));
        std::vector<TFuzzIniValue> values = FuzzReadIni(ini);
        if (values.size() > kMaxCopied) values.resize(kMaxCopied);
        TIniFile copy(copyFile);
        for (const TFuzzIniValue& v : values) copy.WriteString(v.Section, v.Key, v.Value);
        const TIniFile reread(copyFile);
        for (const TFuzzIniValue& v : values)
            if (reread.ReadString(v.Section, v.Key, "") != ini.ReadString(v.Section, v.Key, ""))
                FuzzFail("the value of [" + v.Section + "] " + v.Key + " does not read back");
    } catch (const Exception& e) {
        FuzzRefused(e);
    }
    return 0;
}
