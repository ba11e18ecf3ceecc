/*
 * Reads one driver's section out of an ini text, line by line. Values are gathered in a local copy
 * and handed over at the end, so the caller's section stays untouched when the section is missing
 * or a line raises. Syntax is checked in the whole file, values just inside the wanted section.
 */
#include "daq/UQvRkDioIni.h"

#include "platform/core/exception.h"
#include "platform/core/filecontent.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"

std::string DioIniPath() { return ExecutableDir() + "Dio.ini"; }

bool ReadDioSection(const std::string& Path, const std::string& Driver, TQvDioSection& Section) {
    std::string content;
    if (!ReadFileContent(Path, content)) return false;
    const auto fault = [&Path](int Line, const std::string& Reason) {
        throw EConvertError(Path + ", line " + IntToStr(Line) + ": " + Reason);
    };
    const std::string wanted = UpperCase(Trim(Driver));
    bool found = false, inside = false;
    TQvDioSection values;
    int line = 0;
    for (size_t from = 0; from < content.size();) {
        size_t end = content.find('\n', from);
        // A last line without a line feed ends at the end of the text; Trim takes off a carriage
        // return.
        if (end == std::string::npos) end = content.size();
        const std::string text = Trim(content.substr(from, end - from));
        from = end + 1;
        ++line;
        if (text.empty() || text[0] == ';') continue;
        if (text.front() == '[' && text.back() == ']') {
            inside = !wanted.empty() && UpperCase(Trim(text.substr(1, text.size() - 2))) == wanted;
            // A section that occurs twice is merged: DIN=8 in the first and DIN=16 in the second
            // give 16.
            found = found || inside;
            continue;
        }
        const size_t equals = text.find('=');
        if (equals == std::string::npos || Trim(text.substr(0, equals)).empty())
            fault(line, "\"" + text + "\" is neither a section, a key, a comment nor blank");
        // Lines of other sections have passed the syntax check above, but their values are not
        // looked at.
        if (!inside) continue;
        const std::string key = UpperCase(Trim(text.substr(0, equals)));
        const std::string value = Trim(text.substr(equals + 1));
        int32_t number = 0;
        // Keys other than DIN and POSITION are passed over without a fault.
        if (key == "DIN") {
            if (!TryStrToInt(value, number)) fault(line, "DIN: \"" + value + "\" is no whole number of bits");
            values.Bits = number;
        } else if (key == "POSITION") {
            if (!TryStrToInt(value, number) || number < 0 || number > 3)
                fault(line, "Position: \"" + value +
                                "\" is none of the positions 0 (high and low), 1 (low byte), 2 (high byte), 3 (unknown)");
            values.Position = number;
        }
    }
    if (found) Section = values;
    return found;
}
