// The project description reader of the file dialogs: any line of a project file may set a value it
// is asked for, and a value may be any text.
#include <set>

#include "fuzz/fuzzing.h"
#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/sysutils.h"
#include "toolkit/UQVXReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = FuzzText(data, size);
    const std::string file = FuzzWriteFile("project.qvx", text);
    std::set<std::string> names{"ProjectName", "ProjectDescription", "Author"};
    TStringList lines;
    lines.SetText(text);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = Trim(lines[i]);
        const size_t equals = line.find(" =");
        if (equals != std::string::npos && equals > 0) names.insert(line.substr(0, equals));
    }
    try {
        TQVXReader reader(file);
        for (const std::string& name : names) {
            std::string value;
            try {
                reader.GetValueByName(name, olRoot, value);
            } catch (const EConvertError& e) {
                FuzzRefused(e);
            }
        }
    } catch (const Exception& e) {
        FuzzRefused(e);
    }
    return 0;
}
