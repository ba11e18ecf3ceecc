// The in-memory ini text that panels store as a string list (one string a line, so a line may hold
// any byte but the line feed that separates them here): every value reads, and the rendered text
// parses back to the same text.
#include <algorithm>

#include "fuzz/fuzzing.h"
#include "fuzz/ini.h"
#include "toolkit/UQvPropIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = FuzzText(data, size);
    TStringList lines;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.Add(text.substr(start, end - start));
        start = end + 1;
    }
    TQvPropIniFile ini(&lines);
    for (const TFuzzIniValue& v : FuzzReadIni(ini)) ini.WriteString(v.Section, v.Key, v.Value);
    TStringList rendered;
    ini.GetStrings(rendered);
    TQvPropIniFile again(&rendered);
    TStringList rerendered;
    again.GetStrings(rerendered);
    FuzzCheck(rerendered.Text() == rendered.Text(), "a rendered ini text parses back as another");
    return 0;
}
