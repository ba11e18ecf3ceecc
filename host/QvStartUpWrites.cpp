/*
 * Keeps the project text from both sides of the start-up actions and merges it line by line with
 * the present text, pairing lines by their position alone.
 */
#include "host/QvStartUpWrites.h"

#include <utility>
#include <vector>

namespace {

// The lines of Text, each with its line end, so that joining them gives Text again.
std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    for (size_t from = 0; from < Text.size();) {
        size_t end = Text.find('\n', from);
        // A last line without a line end runs to the end of the text.
        end = end == std::string::npos ? Text.size() : end + 1;
        lines.push_back(Text.substr(from, end - from));
        from = end;
    }
    return lines;
}

}  // namespace

void TQvStartUpWrites::Take(std::string Before, std::string After) {
    FBefore = std::move(Before);
    FAfter = std::move(After);
}

// Two empty texts are equal, so ToSave then returns Now unchanged.
void TQvStartUpWrites::Clear() { Take({}, {}); }

std::string TQvStartUpWrites::ToSave(const std::string& Now) const {
    if (FBefore == FAfter) return Now;
    const std::vector<std::string> before = Lines(FBefore), after = Lines(FAfter), now = Lines(Now);
    if (before.size() != after.size() || after.size() != now.size()) return Now;
    std::string text;
    // With "A=1" before and "A=2" after, "A=2" now is saved as "A=1", but "A=3" stays.
    for (size_t i = 0; i < now.size(); ++i) text += now[i] == after[i] ? before[i] : now[i];
    return text;
}
