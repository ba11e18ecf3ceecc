/*
 * Checks the conversion between UTF-8 and code page 1252 both ways, by a table of texts and by a
 * round trip of the bytes 1 to 255.
 */
#include "platform/core/codepage.h"

#include <gtest/gtest.h>

#include <string>

TEST(Codepage, Utf8ToCp1252) {
    struct Case {
        std::string text;
        std::size_t max;
        // A whole character outside the code page gives one '?', a malformed sequence one for each
        // of its bytes: E0 80 AF gives three.
        std::string bytes;
    } cases[] = {
        {"plain", std::string::npos, "plain"},
        {"\xC2\xB0" "C \xC3\xA4\xE2\x82\xAC\xC5\xB8", std::string::npos, "\xB0" "C \xE4\x80\x9F"},
        {"\xE4\xB8\xAD x \xF0\x9F\x98\x80", std::string::npos, "? x ?"},  // not in the code page
        {"a\xC0\x80" "b", std::string::npos, "a??b"},             // an overlong NUL
        {"\xE0\x80\xAF|\xED\xA0\x80|\xF4\x90\x80\x80", std::string::npos, "???|???|????"},
        {"\xC3", std::string::npos, "?"},                         // cut inside a sequence
        {std::string(300, 'x'), 255, std::string(255, 'x')},
        {"\xC3\xA4\xC3\xA4\xC3\xA4", 2, "\xE4\xE4"},              // cut by characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utf8ToCp1252(c.text, c.max), c.bytes);
    }
}

TEST(Codepage, Cp1252ToUtf8RoundTripsEveryByte) {
    std::string all;
    // The range includes bytes that 1252 leaves undefined, such as 0x81, so both directions must
    // agree on them.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Cp1252ToUtf8("\x80\xB0\x9F"), "\xE2\x82\xAC\xC2\xB0\xC5\xB8");
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}
