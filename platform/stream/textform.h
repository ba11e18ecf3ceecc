#pragma once
// The text form of a component stream as a tree (objects, properties, values) and its exact layout:
// "object Name: TClass" ... "end", two blanks a level, CR LF, strings in apostrophes with #nn for
// an apostrophe and the characters outside 32..126, 64-character pieces joined with " +", lists ( ),
// binary { }, collections < item ... end>. What the reader keeps (headers, order indexes, the text
// of a number) the writer writes back as it was read.
// TReader and TWriter (filer.h) map components to and from this tree.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum TValueType {
    vaNull,  // the end of a list
    vaList,
    vaInt,    // fits in 32 bits
    vaInt64,  // a larger integer
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaSet,
    vaCollection,
    vaNil
};

struct TTextProperty;
struct TTextItem;

struct TTextValue {
    TValueType Type = vaNull;
    int64_t Int = 0;
    double Float = 0;
    std::string Text;  // string, identifier; for a float the number as written (ReadSingle parses it)
    std::vector<std::string> Elements;  // set
    std::vector<uint8_t> Binary;
    std::vector<TTextValue> List;
    std::vector<TTextItem> Items;  // collection
    int Line = 0;
};

struct TTextProperty {
    std::string Name;  // dotted for nested objects: Font.Color
    TTextValue Value;
    int Line = 0;
};

struct TTextItem {
    std::vector<TTextProperty> Properties;
    int Line = 0;
};

// The word that opens an object: "object", or "inherited" and "inline" of the class library's
// inherited forms and frames.
enum TObjectHeader { ohObject, ohInherited, ohInline };

struct TTextObject {
    std::string Name;  // may be empty: "object TClass"
    std::string ClassName;
    TObjectHeader Header = ohObject;
    int OrderIndex = -1;  // the order index "[n]" after the class; -1 when there is none
    std::vector<TTextProperty> Properties;
    std::vector<TTextObject> Children;
    int Line = 0;
};

// Values as the writer makes them.
TTextValue TextInteger(int64_t value);
TTextValue TextFloat(double value, bool single = false);
TTextValue TextString(std::string value);
TTextValue TextIdent(std::string ident);  // True, False and nil become their own types
TTextValue TextBoolean(bool value);

std::string FormatTextObject(const TTextObject& object);
// Any line end and a UTF-8 byte-order mark; raises EReadError "Line n: ..." for text it cannot parse.
TTextObject ParseTextObject(std::string_view text);

// Floats: the shortest text that reads back to the same value, "." and "E" ("0.1", "1.5E20",
// "1E-300"), always with "." or "E" so it is never taken for an integer; NAN, INF and -INF. Read
// also with a sign and with the suffix s, c or d (single, currency, date: "1.5s").
std::string FloatToTextForm(double value, bool single = false);
bool TextFormToFloat(std::string_view text, double& value);
bool TextFormToSingle(std::string_view text, float& value);
// A string as written on one line: 'It'#39's'#13#10'x' (no splitting); a character above U+FFFF
// as its two UTF-16 codes.
std::string QuoteTextFormString(std::string_view value);
// An identifier of the text form: a letter or "_", then letters, digits and "_" (and "." when
// AllowDots: dotted names of nested properties and references). Every well-formed character
// outside ASCII counts as a letter.
bool IsTextFormIdent(std::string_view ident, bool allowDots = false);
// Code points of UTF-8 text, read as NextUtf8Char reads it: a malformed byte stands for its Latin-1 character.
std::vector<uint32_t> DecodeUtf8(std::string_view text);
// One value in the text form's syntax (a number, identifier, string, set, list ...), the whole text.
TTextValue ParseTextValue(std::string_view text);
// A value as it stands after "Name = " (a long string, list or collection over several lines).
std::string FormatTextValue(const TTextValue& value);
