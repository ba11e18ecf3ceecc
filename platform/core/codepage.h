#pragma once
// Windows-1252: the single-byte text of fixed fields in binary files and of records sent to other
// programs. Text in memory is UTF-8; these convert at that boundary.
#include <cstddef>
#include <string>
#include <string_view>

// At most MaxChars characters of Text, one byte each. A character the code page lacks becomes '?',
// and so does each byte that is no part of a well-formed UTF-8 sequence.
std::string Utf8ToCp1252(std::string_view Text, std::size_t MaxChars = std::string::npos);
// The UTF-8 text of Windows-1252 bytes.
std::string Cp1252ToUtf8(std::string_view Bytes);
