// String-list texts (lines, comma and delimited text, name=value lines), as stored lists and
// settings hold them: each form that the list reads, it writes so that it reads back as the same list.
#include "fuzz/fuzzing.h"
#include "platform/core/classes.h"

namespace {

void RoundTrip(const TStringList& list, std::string (TStrings::*write)() const,
               void (TStrings::*read)(const std::string&), const char* what) {
    TStringList again;
    again.SetDelimiter(list.Delimiter());
    again.SetQuoteChar(list.QuoteChar());
    (again.*read)((list.*write)());
    if (!again.Equals(list)) FuzzFail(std::string(what) + " reads back as another list");
}

bool IsSeparator(char c) { return static_cast<unsigned char>(c) > ' ' && c != '\x7F'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = FuzzText(data, size);
    TStringList lines;
    lines.SetText(text);
    RoundTrip(lines, &TStrings::Text, &TStrings::SetText, "Text");
    for (int i = 0; i < lines.Count(); ++i) {
        lines.Names(i);
        lines.ValueFromIndex(i);
    }
    TStringList comma;
    comma.SetCommaText(text);
    RoundTrip(comma, &TStrings::CommaText, &TStrings::SetCommaText, "CommaText");
    if (size >= 2 && IsSeparator(text[0]) && IsSeparator(text[1]) && text[0] != text[1]) {
        TStringList delimited;
        delimited.SetDelimiter(text[0]);
        delimited.SetQuoteChar(text[1]);
        delimited.SetDelimitedText(text.substr(2));
        RoundTrip(delimited, &TStrings::DelimitedText, &TStrings::SetDelimitedText, "DelimitedText");
    }
    return 0;
}
