#pragma once
// What the number pictures, the date-time pictures and Format share when they scan their text:
// quoted literals and digits.
#include <cstddef>
#include <string_view>

namespace picturetext {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips a quoted literal starting at text[i]; returns the position after it.
inline size_t SkipQuoted(std::string_view text, size_t i) {
    char q = text[i];
    size_t end = text.find(q, i + 1);
    return end == std::string_view::npos ? text.size() : end + 1;
}

// The text inside the quoted literal at text[i], which SkipQuoted ends at `end`; an unterminated
// literal runs to the end of the text.
inline std::string_view QuotedText(std::string_view text, size_t i, size_t end) {
    bool closed = end - 1 > i && text[end - 1] == text[i];
    return text.substr(i + 1, end - i - 1 - (closed ? 1 : 0));
}

}  // namespace picturetext
