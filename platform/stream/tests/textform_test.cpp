/*
 * Checks the text form of objects in both directions, comparing exact text, including the CRLF
 * line ends and the indents. Most value tests go through two helpers: one wraps a value as
 * property P of an object A and formats it, the other puts a text after "P = " and parses the
 * whole object. A value is thus seen in the place where the writer's indent and the reader's line
 * rules apply. Other tests hand complete objects or bare values to the public functions, and
 * refused input is expected to end in EReadError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/exception.h"
#include "platform/stream/textform.h"

namespace {
TTextObject OneProperty(TTextValue value) {
    TTextObject object;
    object.Name = "A";
    object.ClassName = "TA";
    object.Properties.push_back(TTextProperty{"P", std::move(value), 0});
    return object;
}

std::string FormatOne(TTextValue value) { return FormatTextObject(OneProperty(std::move(value))); }

TTextValue ParseOne(const std::string& text) {
    TTextObject object = ParseTextObject("object A: TA\r\n  P = " + text + "\r\nend\r\n");
    EXPECT_EQ(object.Properties.size(), 1u);
    return object.Properties.at(0).Value;
}
}  // namespace

TEST(TextForm, StringsQuoteAndEscape) {
    struct Case {
        const char* value;
        const char* text;
    };
    // Each row is used both ways, so the text must be exactly what the writer produces. An
    // apostrophe is written as #39, never doubled, and a run of printable characters is closed
    // before a code and opened again after it.
    const Case cases[] = {
        {"", "''"},
        {"It's", "'It'#39's'"},
        {"'", "#39"},
        {"Test rig 2\r\nLine two", "'Test rig 2'#13#10'Line two'"},
        {"Caf\xC3\xA9", "'Caf'#233"},
        {"\xE2\x82\xAC 5", "#8364' 5'"},
        {"\xF0\x9F\x98\x80", "#55357#56832"},
        {"\t\x7F~", "#9#127'~'"},
        {"a'\r", "'a'#39#13"},
    };
    for (const Case& c : cases) {
        // One side is a std::string, so the contents are compared and not the pointers.
        EXPECT_EQ(QuoteTextFormString(c.value), c.text) << c.value;
        EXPECT_EQ(ParseOne(c.text).Text, c.value) << c.text;
    }
    // A malformed byte stands for its Latin-1 character; an overlong form is malformed too.
    EXPECT_EQ(QuoteTextFormString("\xE9t\xE9"), "#233't'#233");
    // Decoded loosely, these three bytes would give U+00FF. As the form is longer than needed,
    // each byte stands alone: 0xE0 is 224, 0x83 is 131, 0xBF is 191.
    EXPECT_EQ(QuoteTextFormString("\xE0\x83\xBF"), "#224#131#191");
}

TEST(TextForm, ValuesOfUpTo64CharactersStayOnTheirLine) {
    const std::string s64(64, 'a');
    EXPECT_EQ(FormatOne(TextString(s64)), "object A: TA\r\n  P = '" + s64 + "'\r\nend\r\n");
    const std::string s65 = s64 + "b";
    // With 65 characters the value moves to the next line, which leaves "P = " with its trailing
    // space. The first piece holds 64 characters and the second the one left over.
    EXPECT_EQ(FormatOne(TextString(s65)), "object A: TA\r\n  P = \r\n    '" + s64 + "' +\r\n    'b'\r\nend\r\n");
    EXPECT_EQ(ParseOne("\r\n    '" + s64 + "' +\r\n    'b'").Text, s65);
    // Characters count, not bytes: 64 euro signs are one piece.
    std::string euros;
    for (int i = 0; i < 64; ++i) euros += "\xE2\x82\xAC";
    // The string has 192 bytes but 64 characters, so a limit counted in bytes would break the line
    // here.
    EXPECT_EQ(FormatOne(TextString(euros)).find("\r\n    "), std::string::npos);
    // A long list item: its line holds only its indent, the pieces follow one level deeper.
    TTextValue list;
    list.Type = vaList;
    list.List.push_back(TextString(s65));
    // The list sits at level 1, its item is indented to level 2 (four spaces) and the pieces of
    // the item to level 3 (six spaces). That is why a line of four spaces stands before the first
    // piece.
    EXPECT_EQ(FormatOne(list), "object A: TA\r\n  P = (\r\n    \r\n      '" + s64 + "' +\r\n      'b')\r\nend\r\n");
    // The reader takes the pieces with or without the blank line that the writer puts before them.
    EXPECT_EQ(ParseOne("(\r\n    '" + s64 + "' +\r\n    'b')").List.at(0).Text, s65);
    EXPECT_EQ(ParseOne("(\r\n    \r\n      '" + s64 + "' +\r\n      'b')").List.at(0).Text, s65);
}

TEST(TextForm, FloatsAreShortestAndReadBackExactly) {
    struct Case {
        double value;
        const char* text;
    };
    // Plain notation is used for decimal exponents from -5 to 14, so 1e14 and 0.00001 are written
    // out while 1e15 and 1e-6 take an exponent. A whole number keeps ".0", without which it would
    // read back as an integer.
    const Case cases[] = {
        {0.1, "0.1"},        {1e-300, "1E-300"}, {1.5e20, "1.5E20"},   {-2.5, "-2.5"},
        {3.0, "3.0"},        {0.0, "0.0"},       {1e15, "1E15"},       {1e14, "100000000000000.0"},
        {0.00001, "0.00001"}, {1e-6, "1E-6"},    {123.456, "123.456"}, {5e-324, "5E-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToTextForm(c.value), c.text);
        double back = 0;
        ASSERT_TRUE(TextFormToFloat(c.text, back)) << c.text;
        // Exact equality is meant: the digits written must give back the same double, not a near
        // one.
        EXPECT_EQ(back, c.value) << c.text;
    }
    // 0.1f widened to double is no longer the double nearest to 0.1, so the digits must be chosen
    // for the float type to come out this short.
    EXPECT_EQ(FloatToTextForm(0.1f, true), "0.1");
    float single = 0;
    ASSERT_TRUE(TextFormToSingle("0.1", single));
    EXPECT_EQ(single, 0.1f);
    EXPECT_EQ(FloatToTextForm(std::nan("")), "NAN");
    EXPECT_EQ(FloatToTextForm(-std::numeric_limits<double>::infinity()), "-INF");
    double d = 0;
    EXPECT_TRUE(TextFormToFloat("-INF", d) && std::isinf(d) && d < 0);
    // The conversion has to use up the whole text; it stops at the comma, so the result is false.
    EXPECT_FALSE(TextFormToFloat("1,5", d));
    EXPECT_FALSE(TextFormToFloat("", d));
    // Numbers of the text: integers by size, floats keep the text they were written with.
    EXPECT_EQ(ParseOne("-2147483648").Type, vaInt);
    // One more than the largest 32-bit integer, which moves the value to the 64-bit kind.
    EXPECT_EQ(ParseOne("2147483648").Type, vaInt64);
    EXPECT_EQ(ParseOne("$FF").Int, 255);
    const TTextValue f = ParseOne("1.5E20");
    EXPECT_EQ(f.Type, vaExtended);
    EXPECT_EQ(f.Float, 1.5e20);
    EXPECT_EQ(ParseOne("99999999999999999999").Type, vaExtended);  // too big for an integer
    // The scanner takes the three parts as one number token, and the number check then refuses it
    // as a whole.
    EXPECT_THROW(ParseOne("1.2.3"), EReadError);
}

TEST(TextForm, ParsesEveryValueKind) {
    // The text has plain LF line ends and none after the last "end", unlike what the writer
    // produces. The positions of the properties and the line numbers below depend on this layout.
    const TTextObject o = ParseTextObject(
        "object A: TA\n"
        "  I = -5\n"
        "  S = 'a' + 'b'#65\n"
        "  Id = clBtnFace\n"
        "  T = true\n"
        "  N = nil\n"
        "  Set = [a, b]\n"
        "  Empty = []\n"
        "  L = (1 'x' (2) [c])\n"
        "  B = {\n    0AFF\n    10}\n"
        "  C = <\n    item\n      X = 1\n    end\n    item\n    end>\n"
        "  object TB\n"
        "  end\n"
        "end");
    ASSERT_EQ(o.Properties.size(), 10u);
    EXPECT_EQ(o.Properties[0].Value.Int, -5);
    // 'a' and 'b' are joined by the plus sign, and #65 follows directly, which adds "A".
    EXPECT_EQ(o.Properties[1].Value.Text, "abA");
    EXPECT_EQ(o.Properties[2].Value.Type, vaIdent);
    EXPECT_EQ(o.Properties[3].Value.Type, vaTrue);
    EXPECT_EQ(o.Properties[4].Value.Type, vaNil);
    EXPECT_EQ(o.Properties[5].Value.Elements, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(o.Properties[6].Value.Elements.empty());
    ASSERT_EQ(o.Properties[7].Value.List.size(), 4u);
    EXPECT_EQ(o.Properties[7].Value.List[2].List.at(0).Int, 2);
    // The digits are paired across the line break: 0A and FF come from one line, 10 from the next.
    EXPECT_EQ(o.Properties[8].Value.Binary, (std::vector<uint8_t>{0x0A, 0xFF, 0x10}));
    EXPECT_EQ(o.Properties[8].Line, 10);
    ASSERT_EQ(o.Properties[9].Value.Items.size(), 2u);
    EXPECT_EQ(o.Properties[9].Value.Items[0].Properties.at(0).Name, "X");
    ASSERT_EQ(o.Children.size(), 1u);
    EXPECT_EQ(o.Children[0].Name, "");
    EXPECT_EQ(o.Children[0].ClassName, "TB");
    EXPECT_EQ(o.Children[0].Line, 19);
}

// A blank ends a string, so two strings side by side are two items. A code that follows directly
// or a plus sign continues the same string, and a doubled apostrophe is one character of it.
TEST(TextForm, StringsOfAListOnOneLineStayApart) {
    struct Case {
        const char* Text;
        std::vector<std::string> Items;
    };
    for (const Case& c : {Case{"('a' 'b')", {"a", "b"}}, Case{"( 'a'#65 'b' + 'c' )", {"aA", "bc"}},
                          Case{"('x''y'\t'z')", {"x'y", "z"}}}) {
        const TTextValue v = ParseTextValue(c.Text);
        std::vector<std::string> items;
        for (const TTextValue& e : v.List) items.push_back(e.Text);
        EXPECT_EQ(items, c.Items) << c.Text;
    }
}

// Empty containers close on the line they open on, and without a name the header has no colon.
TEST(TextForm, EmptyContainersAndUnnamedObjectsAreWrittenCompactly) {
    TTextObject object;
    object.ClassName = "TA";
    TTextValue list;
    list.Type = vaList;
    TTextValue binary;
    binary.Type = vaBinary;
    TTextValue collection;
    collection.Type = vaCollection;
    object.Properties = {{"L", list, 0}, {"B", binary, 0}, {"C", collection, 0}};
    EXPECT_EQ(FormatTextObject(object), "object TA\r\n  L = ()\r\n  B = {}\r\n  C = <>\r\nend\r\n");
}

TEST(TextForm, DeepNestingIsRefusedNotOverflowingTheStack) {
    std::string text = "object A: TA\n  P = " + std::string(100000, '(') + "\nend\n";
    try {
        ParseTextObject(text);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Line 2: Nesting too deep");
    }
    std::string objects;
    for (int i = 0; i < 5000; ++i) objects += "object TA\n";
    // None of these objects is closed either; each header opens a child of the one before.
    EXPECT_THROW(ParseTextObject(objects), EReadError);
}

TEST(TextForm, WhatIsReadIsWrittenInAFormThatReadsAgain) {
    // Numbers as other writers put them: signs, suffixes for single, currency and date values.
    for (const char* number : {"+.5", "-.5", "+1.5", "5.", "1E5", "1.5E+20", "2.5s", "12.3456c", "45000.5d", "-7.25S"}) {
        const TTextValue v = ParseOne(number);
        ASSERT_EQ(v.Type, vaExtended) << number;
        const std::string written = FormatTextValue(v);
        // A float keeps the text it was read from, so sign, suffix and spelling of the exponent
        // come back unchanged.
        EXPECT_EQ(written, number);
        const TTextValue again = ParseOne(written);
        EXPECT_EQ(again.Float, v.Float) << number;
    }
    EXPECT_EQ(ParseOne("+.5").Float, 0.5);
    EXPECT_EQ(ParseOne("2.5s").Float, 2.5);
    float single = 0;
    EXPECT_TRUE(TextFormToSingle("2.5s", single) && single == 2.5f);
    // "x" is no known suffix, so the whole token is refused rather than split after 2.5.
    EXPECT_THROW(ParseOne("2.5x"), EReadError);
}

TEST(TextForm, ReadsTheClassLibrarysWriterAndWritesItsLayout) {
    // Starts with a UTF-8 byte order mark, which the reader skips and the writer does not put
    // back.
    const std::string text =
        "\xEF\xBB\xBF"
        "inherited Form1: TForm1\n"
        "  Caption = 'It''s'#39's'\n"
        "  Smile = #55357#56832\n"
        "  Data = {0754426974}\n"
        "  inline Frame1: TFrame1 [2]\n"
        "  end\n"
        "  object Gr\xC3\xB6\xC3\x9F" "e: TLabel [0]\n"
        "  end\n"
        "end\n";
    const TTextObject o = ParseTextObject(text);
    EXPECT_EQ(o.Header, ohInherited);
    // Doubled apostrophes and #39 decode to the same character, so the output below shows both as
    // #39.
    EXPECT_EQ(o.Properties[0].Value.Text, "It's's");
    EXPECT_EQ(o.Properties[1].Value.Text, "\xF0\x9F\x98\x80");
    EXPECT_EQ(o.Properties[2].Value.Binary.size(), 5u);
    ASSERT_EQ(o.Children.size(), 2u);
    EXPECT_EQ(o.Children[0].Header, ohInline);
    EXPECT_EQ(o.Children[0].OrderIndex, 2);
    // The literal is split because "e" is a hex digit and would otherwise be taken into the \x9F
    // escape.
    EXPECT_EQ(o.Children[1].Name, "Gr\xC3\xB6\xC3\x9F" "e");
    EXPECT_EQ(o.Children[1].OrderIndex, 0);
    EXPECT_EQ(FormatTextObject(o),
              "inherited Form1: TForm1\r\n"
              "  Caption = 'It'#39's'#39's'\r\n"
              "  Smile = #55357#56832\r\n"
              "  Data = {0754426974}\r\n"
              "  inline Frame1: TFrame1 [2]\r\n"
              "  end\r\n"
              "  object Gr\xC3\xB6\xC3\x9F" "e: TLabel [0]\r\n"
              "  end\r\n"
              "end\r\n");
    // 32 bytes and more go on lines of their own.
    TTextValue binary;
    binary.Type = vaBinary;
    // 31 bytes make 62 hex digits and stay on the line; one byte more reaches the 64 digits of a
    // full line.
    binary.Binary.assign(31, 0xAB);
    std::string hex;
    for (int i = 0; i < 31; ++i) hex += "AB";
    EXPECT_EQ(FormatTextValue(binary), "{" + hex + "}");
    binary.Binary.assign(32, 0xAB);
    EXPECT_EQ(FormatTextValue(binary).substr(0, 5), "{\r\n  ");
    // A half of a UTF-16 pair alone, or a wrong order index, is refused.
    for (const char* bad : {"#55357", "#56832'x'", "#55357'x'", "#55357#65"}) {
        EXPECT_THROW(ParseOne(bad), EReadError) << bad;
    }
    EXPECT_THROW(ParseTextObject("object A: TA [x]\nend\n"), EReadError);
    EXPECT_THROW(ParseTextObject("object A: TA [1\nend\n"), EReadError);
}
