/*
 * Converts between trees of objects, properties and values and their text form. Writing appends to
 * a single string while FormatObject, FormatProperties and FormatValue call each other, with the
 * level deciding the indent. Reading goes through TTextParser, which turns characters into tokens
 * with one token of lookahead and builds the same tree by recursive descent, throwing EReadError
 * with a line number on bad input. Floats keep the text they were read with, so they are written
 * back unchanged. The functions for floats, quoting and identifiers can also be used without a
 * tree.
 */
#include "platform/stream/textform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/core/exception.h"
#include "platform/core/sysutils.h"

namespace {
constexpr const char* kLineEnd = "\r\n";
constexpr size_t kPieceLength = 64;  // characters of a string piece, and hex digits of a binary line
constexpr int kMaxNesting = 500;     // objects and values inside each other: deeper text is refused

// Never returns, so a caller may end a switch case or a function with it and needs no value after
// it.
[[noreturn]] void Fail(int line, const std::string& message) {
    throw EReadError("Line " + std::to_string(line) + ": " + message);
}

bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The byte length of the letter at text[i] (an ASCII letter or "_", or any well-formed character
// outside ASCII), 0 when there is none.
size_t LetterLength(std::string_view text, size_t i) {
    if (i >= text.size()) return 0;
    if (IsAlpha(text[i])) return 1;
    // Plain char may be signed, in which case bytes from 0x80 up would be negative and pass as
    // ASCII without the cast.
    if (static_cast<unsigned char>(text[i]) < 0x80) return 0;
    size_t next = i;
    // The condition is evaluated first and moves next past the character, so next - i is its
    // length in bytes, for example 2 for "ö".
    return NextUtf8Char(text, next).Malformed ? 0 : next - i;
}

// The length of the identifier at text[i]: a letter, then letters, digits and "_" (and ".").
size_t IdentLength(std::string_view text, size_t i, bool allowDots) {
    size_t n = LetterLength(text, i);
    if (n == 0) return 0;
    // k has no value at the start; the body sets it on each pass before the loop step adds it.
    for (size_t k; i + n < text.size(); n += k) {
        const char c = text[i + n];
        k = IsDigit(c) || (allowDots && c == '.') ? 1 : LetterLength(text, i + n);
        if (k == 0) break;
    }
    return n;
}

// C and D are hex digits too, so a number that starts with "$" has to be dealt with before a
// suffix is looked for.
bool IsFloatSuffix(char c) { return c == 's' || c == 'S' || c == 'c' || c == 'C' || c == 'd' || c == 'D'; }

// Supplies the words for the writer and, through IsHeader, for the reader. A new header kind needs
// a case here and a place in the list of IsHeader.
const char* HeaderWord(TObjectHeader header) {
    switch (header) {
        case ohInherited: return "inherited";
        case ohInline: return "inline";
        case ohObject: break;
    }
    return "object";
}
// Gives -1 for anything else, including the '\0' that At returns at the end of the text, so digit
// loops stop there.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void Indent(std::string& out, int level) { out.append(static_cast<size_t>(2 * level), ' '); }

// Leaves the output at the start of the new line's content, so the caller goes on writing there.
void NewLine(std::string& out, int level) {
    out += kLineEnd;
    Indent(out, level);
}

// Printable ASCII runs go inside apostrophes, everything else (the apostrophe too) as #code, a
// character above U+FFFF as its two UTF-16 codes. Appended to out as the text is decoded, so a long
// string costs no more than its quoted form.
void QuoteUtf8(std::string& out, std::string_view text) {
    // The loop below would write nothing for an empty text, and a property would be left without a
    // value.
    if (text.empty()) {
        out += "''";
        return;
    }
    bool quoted = false;
    auto code = [&out](uint32_t c) {
        out += '#';
        out += std::to_string(c);
    };
    // There is no step in the loop header because NextUtf8Char moves i past the character it
    // decodes.
    for (size_t i = 0; i < text.size();) {
        const uint32_t c = NextUtf8Char(text, i).CodePoint;
        // 127 is a control character, so the printable range ends at 126.
        if (c >= 32 && c <= 126 && c != '\'') {
            if (!quoted) out += '\'';
            quoted = true;
            out += static_cast<char>(c);
            continue;
        }
        if (quoted) out += '\'';
        quoted = false;
        if (c > 0xFFFF) {
            // The offset above 0x10000 has 20 bits; the upper ten go into the first code and the
            // lower ten into the second. U+1F600 has the offset 0xF600, which gives 0xD83D and
            // 0xDE00, written as #55357#56832.
            code(0xD800 + ((c - 0x10000) >> 10));
            code(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            code(c);
        }
    }
    if (quoted) out += '\'';
}

// Declared ahead because a collection's items hold properties, and properties hold values again.
void FormatValue(std::string& out, const TTextValue& value, int level);

// Each property begins with its line break and does not end with one. With no properties nothing
// is written, and the caller closes the last line.
void FormatProperties(std::string& out, const std::vector<TTextProperty>& props, int level) {
    for (const TTextProperty& p : props) {
        NewLine(out, level);
        out += p.Name;
        out += " = ";
        FormatValue(out, p.Value, level);
    }
}

void FormatString(std::string& out, std::string_view text, int level) {
    // The limit counts characters, while the result is used as a length in bytes. If it covers the
    // whole text, the value stays on its line.
    size_t piece = Utf8CharsPrefix(text, kPieceLength);
    if (piece == text.size()) {
        QuoteUtf8(out, text);
        return;
    }
    // A long value starts on the next line, one level deeper: after "Name = " for a property, after
    // the item's indent for a list item.
    const int pieceLevel = level + 1;
    NewLine(out, pieceLevel);
    // Steps by the byte length of the piece just written, so a piece never ends inside a
    // character. For 65 ASCII letters start is 0 and then 64, and the plus sign goes between the
    // two pieces.
    for (size_t start = 0; start < text.size(); start += piece) {
        piece = Utf8CharsPrefix(text.substr(start), kPieceLength);
        if (start > 0) {
            out += " +";
            NewLine(out, pieceLevel);
        }
        QuoteUtf8(out, text.substr(start, piece));
    }
}

// The level is that of the line on which the value begins; content that needs lines of its own is
// put deeper. Nothing is written after the value, so the caller decides how the line goes on.
void FormatValue(std::string& out, const TTextValue& value, int level) {
    static const char* kHex = "0123456789ABCDEF";
    switch (value.Type) {
        case vaNull:
            break;
        case vaInt:
        case vaInt64:
            out += std::to_string(value.Int);
            break;
        case vaExtended:
            // Writes the text and not the Float member, so a value built by hand needs both, as
            // TextFloat sets them.
            out += value.Text;
            break;
        case vaString:
            FormatString(out, value.Text, level);
            break;
        case vaIdent:
            out += value.Text;
            break;
        case vaFalse:
            // Uses a fixed spelling, so "true" in the source text comes back as "True".
            out += "False";
            break;
        case vaTrue:
            out += "True";
            break;
        case vaNil:
            out += "nil";
            break;
        case vaSet:
            out += '[';
            // Elements stay on one line in the order they are held, without sorting and without
            // dropping duplicates.
            for (size_t i = 0; i < value.Elements.size(); ++i) {
                if (i) out += ", ";
                out += value.Elements[i];
            }
            out += ']';
            break;
        case vaList:
            out += '(';
            for (const TTextValue& item : value.List) {
                // Each item gets a line of its own, but the closing parenthesis follows the last
                // item directly.
                NewLine(out, level + 1);
                FormatValue(out, item, level + 1);
            }
            out += ')';
            break;
        case vaBinary:
            // Fewer bytes than a line holds stay on the property's line.
            out += '{';
            for (size_t i = 0; i < value.Binary.size(); ++i) {
                // Starts a line at every 32nd byte, as two digits make a byte. 31 bytes stay
                // behind the brace, 32 fill one line and 33 take two.
                if (i % (kPieceLength / 2) == 0 && value.Binary.size() >= kPieceLength / 2) NewLine(out, level + 1);
                out += kHex[value.Binary[i] >> 4];
                out += kHex[value.Binary[i] & 15];
            }
            out += '}';
            break;
        case vaCollection:
            out += '<';
            for (const TTextItem& item : value.Items) {
                NewLine(out, level + 1);
                out += "item";
                // Properties of an item lie one level deeper than its "item" and "end", which
                // share a level.
                FormatProperties(out, item.Properties, level + 2);
                NewLine(out, level + 1);
                out += "end";
            }
            out += '>';
            break;
    }
}

// Begins at the start of a line and ends with a line break, so children can be written one after
// another without separators.
void FormatObject(std::string& out, const TTextObject& object, int level) {
    Indent(out, level);
    out += HeaderWord(object.Header);
    out += ' ';
    if (!object.Name.empty()) out += object.Name + ": ";
    out += object.ClassName;
    // Index 0 is a real position and is written; a negative index means that there is none.
    if (object.OrderIndex >= 0) out += " [" + std::to_string(object.OrderIndex) + "]";
    FormatProperties(out, object.Properties, level + 1);
    // Ends the last property line, or the header line when there are no properties.
    out += kLineEnd;
    for (const TTextObject& child : object.Children) FormatObject(out, child, level + 1);
    Indent(out, level);
    out += "end";
    out += kLineEnd;
}

// ---------------------------------------------------------------------------------------------
// Parsing

enum TTokenKind { tkEof, tkIdentToken, tkNumber, tkStringToken, tkSymbol };

// Line is the line on which the token begins, even when a string goes on over several lines. Text
// is not used for symbols, nor Symbol for the other kinds.
struct TToken {
    TTokenKind Kind = tkEof;
    std::string Text;  // identifier, number text, decoded string
    char Symbol = 0;
    int Line = 0;
};

// Each object parses one text from its start, through one of the two public methods. It keeps only
// a view, so the text has to stay alive while parsing runs; the resulting tree has its own
// strings. The methods that parse a construct are entered after its opening token has been taken.
class TTextParser {
public:
    explicit TTextParser(std::string_view text) : s(text) {}

    TTextObject ParseRoot() {
        // Skips the three bytes of a UTF-8 byte order mark, which would otherwise be scanned as
        // the first token.
        if (s.starts_with("\xEF\xBB\xBF")) p = 3;
        TToken t = Next();
        TObjectHeader header;
        // header is set only when IsHeader finds a match. In the other case Fail throws, so it has
        // a value in the call below.
        if (t.Kind != tkIdentToken || !IsHeader(t.Text, header)) Fail(t.Line, "'object' expected");
        TTextObject root = ParseObject(t.Line, header);
        t = Next();
        if (t.Kind != tkEof) Fail(t.Line, "Text after the end of the root object");
        return root;
    }

    TTextValue ParseSingleValue() {
        TTextValue v = ParseValue();
        // The whole text must be one value, so "1 2" is refused at its second number.
        const TToken t = Next();
        if (t.Kind != tkEof) Fail(t.Line, "Invalid property value");
        return v;
    }

private:
    std::string_view s;
    // Together with line this is the scanner's place. While a token is peeked both are already
    // past it, so code that reads characters directly must not run then.
    size_t p = 0;
    int line = 1;
    bool hasPeek = false;
    TToken peeked;
    // Changed by TNesting alone, which pairs each step up with a step down.
    int depth = 0;

    // Reading past the end gives '\0', which matches no character the scanner looks for, so
    // lookahead needs no length checks.
    char At(size_t i) const { return i < s.size() ? s[i] : '\0'; }

    static bool IsHeader(const std::string& word, TObjectHeader& header) {
        for (TObjectHeader h : {ohObject, ohInherited, ohInline}) {
            if (SameText(word, HeaderWord(h))) {
                header = h;
                return true;
            }
        }
        return false;
    }

    void SkipBlanks() {
        while (p < s.size()) {
            const char c = s[p];
            if (c == '\r') {
                ++line;
                ++p;
                // Takes CR LF as a single line end. A lone CR or a lone LF counts as a line too,
                // so line numbers hold for each style.
                if (At(p) == '\n') ++p;
            } else if (c == '\n') {
                ++line;
                ++p;
            } else if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
                ++p;
            } else {
                break;
            }
        }
    }

    // The reference points to the stored token, which a later Peek overwrites. It must not be used
    // after a nested parse.
    const TToken& Peek() {
        if (!hasPeek) {
            peeked = Scan();
            hasPeek = true;
        }
        return peeked;
    }

    TToken Next() {
        if (hasPeek) {
            hasPeek = false;
            // The stored token is moved out; with hasPeek cleared it is not looked at again before
            // Peek fills it anew.
            return std::move(peeked);
        }
        return Scan();
    }

    TToken Scan() {
        SkipBlanks();
        TToken t;
        t.Line = line;
        if (p >= s.size()) return t;
        const char c = s[p];
        // An identifier is tried first and may have a minus sign before it, so "-INF" becomes one
        // identifier token. "-5" has no letter after the sign and goes on to the number branch.
        const size_t ident = IdentLength(s, c == '-' ? p + 1 : p, true);
        if (ident > 0) {
            const size_t start = p;
            p += ident + (c == '-' ? 1 : 0);
            t.Kind = tkIdentToken;
            t.Text = std::string(s.substr(start, p - start));
        } else if (IsDigit(c) || ((c == '-' || c == '+') && (IsDigit(At(p + 1)) || At(p + 1) == '.')) ||
                   c == '$') {
            const size_t start = p++;
            // Collects loosely and leaves the judgement to ParseNumber, so "2.5x" is refused as
            // one token instead of being split. A sign belongs to the number only directly after
            // "e" or "E", as in 1.5E+20. In a hex number E is a digit, so a sign ends it.
            while (IsAlpha(At(p)) || IsDigit(At(p)) || At(p) == '.' ||
                   ((At(p) == '+' || At(p) == '-') && (At(p - 1) == 'e' || At(p - 1) == 'E') && c != '$')) {
                ++p;
            }
            t.Kind = tkNumber;
            t.Text = std::string(s.substr(start, p - start));
        } else if (c == '\'' || c == '#') {
            t.Kind = tkStringToken;
            t.Text = ScanString();
        } else {
            t.Kind = tkSymbol;
            t.Symbol = c;
            ++p;
        }
        return t;
    }

    // Joins the quoted runs and character codes of one string into UTF-8. On return p stands
    // directly behind the last piece.
    std::string ScanString() {
        std::string value;
        uint32_t high = 0;  // the first of a UTF-16 pair, waiting for the second
        auto unpaired = [this] { Fail(line, "Invalid character code"); };
        for (;;) {
            if (At(p) == '\'') {
                // The second half of a pair must be the very next code, so quoted text in between
                // is refused.
                if (high) unpaired();
                ++p;
                // The run up to the next apostrophe at once; two apostrophes stand for one.
                for (;;) {
                    const size_t stop = s.find_first_of("'\r\n", p);
                    // Stops at the nearest apostrophe or line end. A quoted run cannot cross
                    // lines, so a missing apostrophe is reported on its own line.
                    if (stop == std::string_view::npos || s[stop] != '\'') Fail(line, "Unterminated string");
                    value.append(s.substr(p, stop - p));
                    p = stop + 1;
                    // For 'It''s' the first run gives It, the apostrophe after the closing one
                    // adds ', and the second run gives s.
                    if (At(p) != '\'') break;
                    value += '\'';
                    ++p;
                }
            } else if (At(p) == '#') {
                ++p;
                const uint32_t code = ScanCharCode();
                const bool isHigh = code >= 0xD800 && code <= 0xDBFF;
                const bool isLow = code >= 0xDC00 && code <= 0xDFFF;
                if (high) {
                    if (!isLow) unpaired();
                    // Rebuilds the character from its two halves: 55357 and 56832 are 0xD83D and
                    // 0xDE00, so 0x10000 + (0x3D << 10) + 0x200 gives U+1F600.
                    AppendUtf8(value, 0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00));
                    high = 0;
                } else if (isHigh) {
                    high = code;
                } else if (isLow) {
                    unpaired();
                } else {
                    AppendUtf8(value, code);
                }
            } else {
                break;
            }
            // Pieces follow directly or after " +"; a blank ends the string, so the items of a
            // list on one line stay apart.
            if (At(p) == '\'' || At(p) == '#') continue;
            // Looks ahead with q and leaves p alone, so that without a plus sign the blanks are
            // still there for the next token. Line ends are not skipped, so the plus sign has to
            // stand on the line of the piece before it.
            size_t q = p;
            while (At(q) == ' ' || At(q) == '\t') ++q;
            if (At(q) == '+') {
                p = q + 1;
                // After the plus sign line breaks are allowed as well, which is how the writer
                // lays out long strings.
                SkipBlanks();
                if (At(p) != '\'' && At(p) != '#') Fail(line, "String expected after '+'");
            } else {
                break;
            }
        }
        // The string ended while a first half was still waiting for its second.
        if (high) unpaired();
        return value;
    }

    uint32_t ScanCharCode() {
        uint32_t code = 0;
        size_t digits = 0;
        // A code may be decimal or hex: #65 and #$41 both mean "A".
        const bool hex = At(p) == '$';
        if (hex) ++p;
        for (;; ++p, ++digits) {
            const int d = hex ? HexValue(At(p)) : (IsDigit(At(p)) ? At(p) - '0' : -1);
            if (d < 0) break;
            code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            // Checked after each digit, so the next multiplication starts from at most 0x10FFFF
            // and cannot overflow 32 bits.
            if (code > 0x10FFFF) Fail(line, "Invalid character code");
        }
        if (digits == 0) Fail(line, "Invalid character code");
        return code;
    }

    // Tries an integer first and a float second. An integer does not keep its text, so $FF is
    // written back as 255 and +5 as 5.
    TTextValue ParseNumber(const TToken& t) {
        TTextValue v;
        v.Line = t.Line;
        const std::string& text = t.Text;
        int64_t n = 0;
        std::from_chars_result r{};
        // from_chars knows neither the "$" nor a leading plus sign, so both branches step over
        // them. A hex number that fails is refused at once and is not tried as a float.
        if (text[0] == '$') {
            r = std::from_chars(text.data() + 1, text.data() + text.size(), n, 16);
            if (text.size() == 1 || r.ec != std::errc() || r.ptr != text.data() + text.size()) {
                Fail(t.Line, "Invalid number " + text);
            }
        } else {
            const char* first = text.data() + (text[0] == '+' ? 1 : 0);
            // Fails for digits beyond 64 bits and stops early at a point or exponent. Both cases
            // go on to the float conversion, so 99999999999999999999 becomes a float.
            r = std::from_chars(first, text.data() + text.size(), n);
        }
        if (text[0] == '$' || (r.ec == std::errc() && r.ptr == text.data() + text.size())) {
            TTextValue number = TextInteger(n);
            number.Line = t.Line;
            return number;
        }
        // The number as read, sign and suffix included, so it is written back the same.
        const std::string_view digits =
            std::string_view(text).substr(0, text.size() - (IsFloatSuffix(text.back()) ? 1 : 0));
        // Checked without the suffix: "2.5s" leaves 2.5 and passes, while "2.5x" still contains
        // the x and fails. Texts with allowed characters in a wrong order, such as 1.2.3, are
        // caught by the conversion.
        const bool floatChars = digits.find_first_not_of("+-0123456789.eE") == std::string_view::npos;
        if (!floatChars || !TextFormToFloat(text, v.Float)) Fail(t.Line, "Invalid number " + text);
        v.Type = vaExtended;
        v.Text = text;
        return v;
    }

    // Counts the nesting of objects, lists and collections, so hostile text cannot exhaust the stack.
    struct TNesting {
        TTextParser& Parser;
        TNesting(TTextParser& parser, int line) : Parser(parser) {
            // Counts up before comparing, so 500 levels are accepted and the next one is refused.
            if (++Parser.depth > kMaxNesting) Fail(line, "Nesting too deep");
        }
        // Runs on every way out of a parse method, so neighbours do not add up and only true
        // nesting counts.
        ~TNesting() { --Parser.depth; }
    };

    TTextValue ParseValue() {
        TToken t = Next();
        // Needs a name: an unnamed object would be destroyed at the end of the statement and the
        // level would not be held during the call.
        const TNesting nesting(*this, t.Line);
        TTextValue v;
        v.Line = t.Line;
        switch (t.Kind) {
            case tkEof:
                Fail(t.Line, "Property value expected");
            case tkNumber:
                return ParseNumber(t);
            case tkStringToken:
                v.Type = vaString;
                v.Text = std::move(t.Text);
                return v;
            case tkIdentToken:
                return TextIdent(std::move(t.Text));
            case tkSymbol:
                break;
        }
        switch (t.Symbol) {
            case '[':
                v.Type = vaSet;
                ParseSet(v);
                return v;
            case '(':
                v.Type = vaList;
                for (;;) {
                    // Peeks so that ParseValue can take the item's first token itself. Items have
                    // no separator; each one ends where its value ends.
                    const TToken& n = Peek();
                    if (n.Kind == tkSymbol && n.Symbol == ')') break;
                    TObjectHeader header;
                    // These words show that the closing parenthesis was forgotten, and the error
                    // then names the line where the list began. For the same reason they cannot be
                    // items of a list.
                    if (n.Kind == tkEof || (n.Kind == tkIdentToken && (SameText(n.Text, "end") ||
                                                                        IsHeader(n.Text, header)))) {
                        Fail(t.Line, "Unterminated list");
                    }
                    v.List.push_back(ParseValue());
                }
                Next();
                return v;
            case '{':
                v.Type = vaBinary;
                // Reads on from the character after the brace. This works because Next has emptied
                // the lookahead and nothing has been peeked since.
                ParseBinary(v);
                return v;
            case '<':
                v.Type = vaCollection;
                ParseCollection(v);
                return v;
            default:
                Fail(t.Line, "Invalid property value");
        }
    }

    void ParseSet(TTextValue& v) {
        // Kept for errors at the end of the text, where the current line may be far from the
        // opening bracket.
        const int openLine = line;
        TToken t = Next();
        if (t.Kind == tkSymbol && t.Symbol == ']') return;
        for (;;) {
            if (t.Kind == tkEof) Fail(openLine, "Unterminated set");
            if (t.Kind != tkIdentToken) Fail(t.Line, "Identifier expected in set");
            v.Elements.push_back(t.Text);
            t = Next();
            if (t.Kind == tkSymbol && t.Symbol == ']') return;
            if (t.Kind == tkEof) Fail(openLine, "Unterminated set");
            if (t.Kind != tkSymbol || t.Symbol != ',') Fail(t.Line, "',' or ']' expected in set");
            // After a comma the loop demands another identifier, so "[a,]" is refused although
            // "[]" is accepted.
            t = Next();
        }
    }

    void ParseBinary(TTextValue& v) {
        const int openLine = line;
        // Holds the first digit of a byte, or -1 when none is waiting. It lives across blanks and
        // line breaks, so a byte's two digits may even be separated.
        int high = -1;
        for (;;) {
            SkipBlanks();
            if (p >= s.size()) Fail(openLine, "Unterminated binary value");
            const char c = s[p++];
            if (c == '}') break;
            const int d = HexValue(c);
            if (d < 0) Fail(line, "Invalid binary value");
            if (high < 0) {
                high = d;
            } else {
                v.Binary.push_back(static_cast<uint8_t>(high * 16 + d));
                high = -1;
            }
        }
        // A digit left over means an odd number of digits, which does not make whole bytes.
        if (high >= 0) Fail(line, "Invalid binary value");
    }

    void ParseCollection(TTextValue& v) {
        const int openLine = line;
        for (;;) {
            TToken t = Next();
            if (t.Kind == tkSymbol && t.Symbol == '>') return;
            if (t.Kind == tkEof) Fail(openLine, "Unterminated collection");
            if (t.Kind != tkIdentToken || !SameText(t.Text, "item")) Fail(t.Line, "'item' expected");
            TTextItem item;
            item.Line = t.Line;
            // Reads properties up to "end", so no property can have that name. Objects are not
            // accepted inside an item: a header word there is taken as a property name.
            for (;;) {
                TToken n = Next();
                if (n.Kind == tkEof) Fail(item.Line, "Missing end of collection item");
                if (n.Kind == tkIdentToken && SameText(n.Text, "end")) break;
                item.Properties.push_back(ParseProperty(std::move(n)));
            }
            v.Items.push_back(std::move(item));
        }
    }

    // Takes the name as a token already read, because the callers first have to see whether it is
    // "end" or a header word.
    TTextProperty ParseProperty(TToken name) {
        if (name.Kind != tkIdentToken) Fail(name.Line, "Property name expected");
        TTextProperty prop;
        prop.Name = std::move(name.Text);
        prop.Line = name.Line;
        TToken eq = Next();
        if (eq.Kind != tkSymbol || eq.Symbol != '=') Fail(eq.Line, "'=' expected after " + prop.Name);
        prop.Value = ParseValue();
        return prop;
    }

    TTextObject ParseObject(int objectLine, TObjectHeader header) {
        const TNesting nesting(*this, objectLine);
        TTextObject object;
        object.Line = objectLine;
        object.Header = header;
        TToken t = Next();
        if (t.Kind != tkIdentToken) Fail(t.Line, "Object name expected");
        // The first identifier can be the object's name or its class, and the colon decides.
        // Without one the object stays unnamed and the identifier is the class.
        if (Peek().Kind == tkSymbol && Peek().Symbol == ':') {
            Next();
            object.Name = std::move(t.Text);
            t = Next();
            if (t.Kind != tkIdentToken) Fail(t.Line, "Class name expected");
        }
        object.ClassName = std::move(t.Text);
        if (Peek().Kind == tkSymbol && Peek().Symbol == '[') {
            Next();
            const TToken index = Next();
            int64_t n = -1;
            const auto r = index.Kind == tkNumber
                               ? std::from_chars(index.Text.data(), index.Text.data() + index.Text.size(), n)
                               : std::from_chars_result{nullptr, std::errc::invalid_argument};
            // The whole token has to be a plain number from 0 to the largest 32-bit integer, so
            // "2.5" and "$2" are refused. A token of another kind arrives with the error already
            // set.
            if (r.ec != std::errc() || r.ptr != index.Text.data() + index.Text.size() || n < 0 || n > INT32_MAX) {
                Fail(index.Line, "Invalid order index");
            }
            const TToken close = Next();
            if (close.Kind != tkSymbol || close.Symbol != ']') Fail(close.Line, "']' expected");
            object.OrderIndex = static_cast<int>(n);
        }
        // Used in the error for a missing end, where an unnamed object is called by its class.
        const std::string& label = object.Name.empty() ? object.ClassName : object.Name;
        for (;;) {
            t = Next();
            if (t.Kind == tkEof) Fail(object.Line, "Missing end of object " + label);
            if (t.Kind == tkIdentToken && SameText(t.Text, "end")) break;
            TObjectHeader childHeader;
            // Properties and children may be mixed in the text but are kept in separate lists, so
            // the writer puts the properties first.
            if (t.Kind == tkIdentToken && IsHeader(t.Text, childHeader)) {
                object.Children.push_back(ParseObject(t.Line, childHeader));
            } else {
                object.Properties.push_back(ParseProperty(std::move(t)));
            }
        }
        return object;
    }
};
}  // namespace

// ---------------------------------------------------------------------------------------------

TTextValue TextInteger(int64_t value) {
    TTextValue v;
    // The type follows the size alone: 2147483647 is vaInt and 2147483648 is vaInt64. Int holds
    // the value in both cases.
    v.Type = (value >= INT32_MIN && value <= INT32_MAX) ? vaInt : vaInt64;
    v.Int = value;
    return v;
}

TTextValue TextFloat(double value, bool single) {
    TTextValue v;
    v.Type = vaExtended;
    v.Float = value;
    // FormatValue writes this text, so the digits are chosen now, for a float or a double as
    // single says.
    v.Text = FloatToTextForm(value, single);
    return v;
}

TTextValue TextString(std::string value) {
    TTextValue v;
    v.Type = vaString;
    // Holds the plain characters; quoting and splitting happen when the value is written.
    v.Text = std::move(value);
    return v;
}

// The reader sends its identifiers through this function, so true, false and nil get their own
// types in any case of letters. Text keeps the spelling that was given.
TTextValue TextIdent(std::string ident) {
    TTextValue v;
    if (SameText(ident, "True")) {
        v.Type = vaTrue;
    } else if (SameText(ident, "False")) {
        v.Type = vaFalse;
    } else if (SameText(ident, "nil")) {
        v.Type = vaNil;
    } else {
        v.Type = vaIdent;
    }
    v.Text = std::move(ident);
    return v;
}

TTextValue TextBoolean(bool value) { return TextIdent(value ? "True" : "False"); }

std::string FormatTextObject(const TTextObject& object) {
    std::string out;
    FormatObject(out, object, 0);
    return out;
}

TTextObject ParseTextObject(std::string_view text) { return TTextParser(text).ParseRoot(); }

// Starts at level 0 without a property name. A string of more than 64 characters therefore begins
// with a line break.
std::string FormatTextValue(const TTextValue& value) {
    std::string out;
    FormatValue(out, value, 0);
    return out;
}

TTextValue ParseTextValue(std::string_view text) { return TTextParser(text).ParseSingleValue(); }

namespace {
// A template so that the digits are chosen for the type itself; a float needs fewer of them than
// the same value as a double.
template <class F>
std::string ShortestFloat(F value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buf[64];
    // Without a precision to_chars gives the fewest digits that read back to the same value. The
    // scientific form has one digit before the point, which the steps below rely on.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    std::string sign;
    if (sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    const size_t e = sci.find('e');
    std::string digits = sci.substr(0, e);
    // For 1.5e+20 this leaves the digits 15, and the exponent 20 is taken from the text after "e".
    if (digits.size() > 1) digits.erase(1, 1);  // drop the point: d.ddd -> dddd
    const int exponent = std::stoi(sci.substr(e + 1));
    std::string out;
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            // 123.456 has the exponent 2, so three digits go before the point. 1e14 has one digit,
            // which is filled up with 14 zeros and gets ".0" to stay a float when read.
            const size_t whole = static_cast<size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                out = digits + std::string(whole - digits.size(), '0') + ".0";
            } else {
                out = digits.substr(0, whole) + "." + digits.substr(whole);
            }
        } else {
            // For 1e-5 four zeros come between the point and the digit, giving 0.00001.
            out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    }
    return sign + out;
}

template <class F>
bool ParseFloatText(std::string_view text, F& value) {
    // from_chars accepts a minus sign but no plus sign.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    // A suffix counts only after a digit or a point, so a letter at the end of a word is left
    // alone. The length check keeps the look at the character before it inside the text.
    if (text.size() > 1 && IsFloatSuffix(text.back()) && (IsDigit(text[text.size() - 2]) || text[text.size() - 2] == '.')) {
        text.remove_suffix(1);
    }
    if (SameText(text, "NAN")) {
        value = std::numeric_limits<F>::quiet_NaN();
        return true;
    }
    if (SameText(text, "INF") || SameText(text, "-INF")) {
        value = text[0] == '-' ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
        return true;
    }
    if (text.empty()) return false;
    // Converts straight into F, so a float is rounded once and a value outside its range fails.
    // The text must also be used up: "1,5" stops at the comma and gives false, with value already
    // changed, so callers may rely on value only after true.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}
}  // namespace

std::string FloatToTextForm(double value, bool single) {
    // Widened to double, 0.1f would print as 0.10000000149011612; as a float it prints as 0.1.
    return single ? ShortestFloat(static_cast<float>(value)) : ShortestFloat(value);
}

bool TextFormToFloat(std::string_view text, double& value) { return ParseFloatText(text, value); }

bool TextFormToSingle(std::string_view text, float& value) { return ParseFloatText(text, value); }

// Gives one line whatever the length; the splitting into pieces belongs to FormatString.
std::string QuoteTextFormString(std::string_view value) {
    std::string out;
    QuoteUtf8(out, value);
    return out;
}

bool IsTextFormIdent(std::string_view ident, bool allowDots) {
    // The test for empty is needed because IdentLength returns 0 for an empty text, which would
    // equal its size.
    return !ident.empty() && IdentLength(ident, 0, allowDots) == ident.size();
}

std::vector<uint32_t> DecodeUtf8(std::string_view text) {
    std::vector<uint32_t> out;
    // Each character takes at least one byte, so the byte count is enough room and the vector does
    // not grow in the loop.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) out.push_back(NextUtf8Char(text, i).CodePoint);
    return out;
}
