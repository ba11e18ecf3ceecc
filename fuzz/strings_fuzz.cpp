// The string functions over any bytes. The input is up to three texts separated by zero bytes.
// Case mapping keeps byte lengths, different texts never compare equal case-sensitively, comparisons
// are antisymmetric and agree with their Same forms, a case-blind replace of a pattern by itself keeps
// the text's upper case, and quoting reads back.
#include "fuzz/fuzzing.h"
#include "platform/core/sysutils.h"

namespace {

// Splits the input into three texts and states what must hold between the results of the string
// functions. The first text goes through all four helpers; the second is what it is compared with
// and also the pattern searched for in it, and the third is the replacement. Where a result has no
// known right answer, the call is made and its result dropped, so only its running to the end
// counts.
void Compare(const std::string& a, const std::string& b) {
    FuzzCheck((AnsiCompareStr(a, b) == 0) == (a == b), "AnsiCompareStr takes different texts for the same");
    FuzzCheck((CompareStr(a, b) == 0) == (a == b), "CompareStr takes different texts for the same");
    // The values themselves are compared, not just their signs: 2 one way and -1 the other would
    // fail.
    FuzzCheck(AnsiCompareStr(a, b) == -AnsiCompareStr(b, a), "AnsiCompareStr is not antisymmetric");
    FuzzCheck(AnsiCompareText(a, b) == -AnsiCompareText(b, a), "AnsiCompareText is not antisymmetric");
    FuzzCheck(CompareText(a, b) == -CompareText(b, a), "CompareText is not antisymmetric");
    FuzzCheck(AnsiSameText(a, b) == (AnsiCompareText(a, b) == 0), "AnsiSameText differs from AnsiCompareText");
    FuzzCheck(SameText(a, b) == (CompareText(a, b) == 0), "SameText differs from CompareText");
    FuzzCheck(AnsiSameText(a, b) == (AnsiUpperCase(a) == AnsiUpperCase(b)),
              "AnsiSameText differs from comparing upper cases");
}

void Case(const std::string& s) {
    // size() counts bytes, so a letter whose other case is encoded longer or shorter fails here
    // even though the number of letters stays the same.
    FuzzCheck(AnsiUpperCase(s).size() == s.size(), "AnsiUpperCase changes the byte length");
    FuzzCheck(AnsiLowerCase(s).size() == s.size(), "AnsiLowerCase changes the byte length");
    FuzzCheck(UpperCase(s).size() == s.size() && LowerCase(s).size() == s.size(), "UpperCase changes the length");
    FuzzCheck(AnsiSameText(s, AnsiUpperCase(s)) && AnsiSameText(s, AnsiLowerCase(s)),
              "a text differs from its upper or lower case ignoring case");
}

void Replace(const std::string& s, const std::string& pattern, const std::string& replacement) {
    // Runs the replace with each combination of the two flags, from none to both.
    for (TReplaceFlags flags : {0u, unsigned(rfReplaceAll), unsigned(rfIgnoreCase), rfReplaceAll | rfIgnoreCase})
        StringReplace(s, pattern, replacement, flags);
    // Matches take on the pattern's case, so the result may differ from s: xAbx with the pattern
    // ab becomes xabx. Both have the upper case XABX, which is why upper cases are compared.
    const std::string same = StringReplace(s, pattern, pattern, rfReplaceAll | rfIgnoreCase);
    FuzzCheck(AnsiUpperCase(same) == AnsiUpperCase(s), "a case-blind replace cuts the text at the wrong place");
    // With case respected, a match equals what replaces it, so the text must come back exactly.
    FuzzCheck(StringReplace(s, pattern, pattern, rfReplaceAll) == s, "a replace by the same pattern changes the text");
}

void Quote(const std::string& s) {
    for (char quote : {'\'', '"'}) {
        const std::string quoted = AnsiQuotedStr(s, quote);
        std::string_view rest = quoted;
        // The extraction moves rest past what it has read, so an empty rest shows that the whole
        // quoted text was consumed. The view points into quoted, which must outlive it.
        FuzzCheck(AnsiExtractQuotedStr(rest, quote) == s && rest.empty(), "a quoted text does not extract back");
        FuzzCheck(AnsiDequotedStr(quoted, quote) == s, "a quoted text does not dequote back");
        std::string_view raw = s;
        // Here the extractor gets the text as it came, which may have no quote at its start or
        // none to close it; no result is expected.
        AnsiExtractQuotedStr(raw, quote);
    }
    FuzzCheck(Trim(s).size() <= s.size() && TrimLeft(s).size() <= s.size() && TrimRight(s).size() <= s.size(),
              "a trim adds characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The calls below index up to t[2], so three pieces are needed even when the input has fewer
    // zero bytes.
    const std::vector<std::string> t = FuzzPieces(data, size, 3);
    Compare(t[0], t[1]);
    Case(t[0]);
    Replace(t[0], t[1], t[2]);
    Quote(t[0]);
    return 0;
}
