#include "toolkit/UQvPropIniFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/sysutils.h"
#include "platform/core/tests/bigini.h"

namespace {

using Lines = std::vector<std::string>;

std::unique_ptr<TStringList> ListOf(const Lines& lines) {
    auto list = std::make_unique<TStringList>();
    for (const std::string& line : lines)
        list->Add(line);
    return list;
}

Lines Items(const TStrings& list) {
    Lines result;
    for (int i = 0; i < list.Count(); ++i)
        result.push_back(list[i]);
    return result;
}

Lines Rendered(const TQvPropIniFile& ini) {
    TStringList out;
    ini.WriteToStringlist(&out);
    return Items(out);
}

TEST(TQvPropIniFile, ParseSkipsCommentsEmptyLinesAndLinesBeforeTheFirstSection) {
    auto source = ListOf({"; comment", "", "orphan=1", "[General]", "Len=3"});
    TQvPropIniFile ini(source.get());
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(Items(sections), Lines{"General"});
    TStringList values;
    ini.ReadSectionValues("General", values);
    EXPECT_EQ(Items(values), Lines{"Len=3"});
    EXPECT_EQ(Rendered(ini), (Lines{"[General]", "Len=3", ""}));
    EXPECT_EQ(ini.ReadString("general", "LEN", "0"), "3");
    EXPECT_EQ(ini.FileName(), "");
}

TEST(TQvPropIniFile, SectionLinesAndOrdinaryLines) {
    auto source = ListOf({"[S]", "[", "[open", " [blank]", "a;b", "[]", "x=1", "[T] ", "y=2"});
    TQvPropIniFile ini(source.get());
    TStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(Items(list), (Lines{"S", ""}));
    ini.ReadSectionValues("S", list);
    EXPECT_EQ(Items(list), (Lines{"[", "[open", " [blank]", "a;b"}));
    ini.ReadSectionValues("", list);
    EXPECT_EQ(Items(list), (Lines{"x=1", "[T] ", "y=2"}));
    EXPECT_EQ(ini.ReadString("", "y", "-"), "2");
}

TEST(TQvPropIniFile, ValuesAreTakenAsWritten) {
    auto source = ListOf({"[S]", "a=b=c", "x= 5", "flag", "empty=", "=nokey"});
    TQvPropIniFile ini(source.get());
    EXPECT_EQ(ini.ReadString("S", "a", ""), "b=c");
    EXPECT_EQ(ini.ReadString("S", "x", ""), " 5");
    EXPECT_EQ(ini.ReadString("S", "flag", "missing"), "missing");
    EXPECT_EQ(ini.ReadString("S", "empty", "missing"), "");
    EXPECT_EQ(ini.ReadString("S", "", "missing"), "nokey");
    TStringList list;
    ini.ReadSection("S", list);
    EXPECT_EQ(Items(list), (Lines{"a", "x", "", "empty", ""}));
    ini.ReadSectionValues("S", list);
    EXPECT_EQ(Items(list), (Lines{"a=b=c", "x= 5", "flag", "empty=", "=nokey"}));
    ini.ReadSection("None", list);
    EXPECT_EQ(list.Count(), 0);
    ini.ReadSectionValues("None", list);
    EXPECT_EQ(list.Count(), 0);
}

TEST(TQvPropIniFile, DuplicateSectionsFirstMatchCounts) {
    auto source = ListOf({"[A]", "k=1", "[A]", "k=2"});
    TQvPropIniFile ini(source.get());
    EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
    ini.WriteString("a", "K", "9");
    EXPECT_EQ(Rendered(ini), (Lines{"[A]", "K=9", "", "[A]", "k=2", ""}));
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(Items(sections), (Lines{"A", "A"}));
    ini.EraseSection("A");
    EXPECT_EQ(ini.ReadString("A", "k", ""), "2");
}

TEST(TQvPropIniFile, WriteStringPlacesLines) {
    auto source = ListOf({"[S]", "a=1", "b=2", "[T]", "c=3"});
    TQvPropIniFile ini(source.get());
    ini.WriteString("S", "a", "10");    // existing key: in place
    ini.WriteString("S", "new", "x");   // new key: end of its section
    ini.WriteString("U", "d", "4");     // new section: after all others
    EXPECT_EQ(Rendered(ini), (Lines{"[S]", "a=10", "b=2", "new=x", "", "[T]", "c=3", "", "[U]", "d=4", ""}));
}

TEST(TQvPropIniFile, DeleteKeyAndEraseSection) {
    auto source = ListOf({"[S]", "a=1", "b=2", "a=3", "[T]", "c=3"});
    TQvPropIniFile ini(source.get());
    ini.DeleteKey("s", "A");
    EXPECT_EQ(ini.ReadString("S", "a", ""), "3");
    ini.DeleteKey("S", "missing");
    ini.DeleteKey("Missing", "a");
    ini.EraseSection("Missing");
    ini.EraseSection("t");
    EXPECT_EQ(Rendered(ini), (Lines{"[S]", "b=2", "a=3", ""}));
    EXPECT_TRUE(ini.SectionExists("S"));
    EXPECT_FALSE(ini.SectionExists("T"));
    EXPECT_TRUE(ini.ValueExists("S", "B"));
    EXPECT_FALSE(ini.ValueExists("S", "c"));
}

TEST(TQvPropIniFile, WriteToStringlistAppendsAndRenderParsesBack) {
    TQvPropIniFile ini;  // from nil
    EXPECT_EQ(Rendered(ini), Lines{});
    ini.WriteString("One", "a", "1");
    ini.WriteString("Two", "b", "");
    auto target = ListOf({"kept"});
    int changes = 0;
    target->OnChange = [&changes](TObject*) { ++changes; };
    ini.WriteToStringlist(target.get());
    EXPECT_EQ(changes, 1);  // one update block
    EXPECT_EQ(Items(*target), (Lines{"kept", "[One]", "a=1", "", "[Two]", "b=", ""}));
    ini.WriteToStringlist(nullptr);

    TStringList rendered;
    ini.GetStrings(rendered);
    TQvPropIniFile back(&rendered);
    EXPECT_EQ(Rendered(back), Items(rendered));
}

TEST(TQvPropIniFile, LoadValuesSetStringsAndClear) {
    auto first = ListOf({"[A]", "x=1"});
    auto second = ListOf({"[B]", "y=2"});
    TQvPropIniFile ini(first.get());
    ini.SetStrings(*second);
    EXPECT_EQ(Rendered(ini), (Lines{"[B]", "y=2", ""}));
    ini.LoadValues(first.get());
    EXPECT_EQ(Rendered(ini), (Lines{"[A]", "x=1", ""}));
    ini.LoadValues(nullptr);
    EXPECT_EQ(Rendered(ini), Lines{});
    ini.WriteString("C", "z", "3");
    ini.Clear();
    EXPECT_EQ(Rendered(ini), Lines{});
    ini.UpdateFile();
}

TEST(TQvPropIniFile, AddSectionAndWriteSectionStrings) {
    TQvPropIniFile ini;
    TStringList* lines = ini.AddSection("S");
    lines->Add("a=1");
    ini.AddSection("s");  // never looks for an existing one
    auto more = ListOf({"b=2", "c"});
    ini.WriteSectionStrings("S", *more);
    ini.WriteSectionStrings("New", *more);
    EXPECT_EQ(Rendered(ini), (Lines{"[S]", "a=1", "b=2", "c", "", "[s]", "", "[New]", "b=2", "c", ""}));
    // Lines appended to a section's list after a look-up are found by the next one.
    EXPECT_EQ(ini.ReadString("s", "b", ""), "2");
    lines->Add("late=5");
    lines->Add("B=6");
    EXPECT_EQ(ini.ReadString("S", "late", ""), "5");
    EXPECT_EQ(ini.ReadString("S", "B", ""), "2");
    EXPECT_TRUE(ini.ValueExists("S", ""));  // ReadSection lists the line "c" with an empty key
    EXPECT_FALSE(ini.ValueExists("New", "a"));
    EXPECT_EQ(ini.ReadString("S", "", "none"), "none");
}

// Sections and keys are looked up in tables: a text of a hundred thousand lines and fifty thousand
// sections reads whole at once (a search along the lists would take hours).
TEST(TQvPropIniFile, ReadsABigTextInOnePass) {
    constexpr int Keys = 100000, Sections = 50000;
    const auto text = ListOf(BigIniLines(Keys, Sections));
    TQvPropIniFile ini(text.get());
    EXPECT_EQ(FoundInBigIni(ini, Keys, Sections), Keys + Sections);
    for (int i = 0; i < Keys; ++i) ini.WriteInteger("Many", "Key" + std::to_string(i), -i);
    EXPECT_EQ(ini.ReadInteger("Many", "Key99", 0), -99);
    ini.DeleteKey("Many", "Key7");
    EXPECT_FALSE(ini.ValueExists("Many", "Key7"));
    EXPECT_EQ(ini.ReadInteger("Many", "Key8", 0), -8);
    ini.EraseSection("S5");
    EXPECT_EQ(ini.ReadInteger("S6", "v", -1), 6);
    EXPECT_EQ(ini.ReadInteger("S5", "v", -1), -1);
}

TEST(TQvPropIniFile, TypedValues) {
    TQvPropIniFile ini;
    ini.WriteBool("S", "On", true);
    ini.WriteBool("S", "Off", false);
    ini.WriteInteger("S", "Int", -42);
    ini.WriteString("S", "Two", "2");
    ini.WriteString("S", "Text", "abc");
    TStringList values;
    ini.ReadSectionValues("S", values);
    EXPECT_EQ(Items(values), (Lines{"On=1", "Off=0", "Int=-42", "Two=2", "Text=abc"}));
    EXPECT_TRUE(ini.ReadBool("S", "Two", false));
    EXPECT_FALSE(ini.ReadBool("S", "Off", true));
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
    EXPECT_FALSE(ini.ReadBool("S", "Text", false));
    EXPECT_EQ(ini.ReadInteger("S", "Int", 0), -42);
    EXPECT_EQ(ini.ReadInteger("S", "Text", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "Missing", 7), 7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Text", 2.5), 2.5);
}

TEST(TQvPropIniFile, FloatsUseAPointWhateverTheLocale) {
    TFormatSettingsGuard guard(',');
    TQvPropIniFile ini;
    ini.WriteFloat("S", "Half", 1.5);
    ini.WriteFloat("S", "Tiny", 1.25e-7);
    ini.WriteFloat("S", "Third", 1.0 / 3.0);
    ini.WriteString("S", "Given", "1.5");
    ini.WriteString("S", "Comma", "1,5");
    ini.WriteString("S", "Empty", "");
    EXPECT_EQ(ini.ReadString("S", "Half", ""), "1.5");
    EXPECT_EQ(ini.ReadString("S", "Tiny", ""), "1.25E-7");
    EXPECT_EQ(ini.ReadString("S", "Third", ""), "0.333333333333333");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Given", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Comma", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Empty", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Missing", -1), -1);
    EXPECT_EQ(FormatSettings.DecimalSeparator, ',');  // left as the caller set it
}

}  // namespace
