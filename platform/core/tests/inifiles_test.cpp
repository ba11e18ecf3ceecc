/*
 * Exercises TIniFile against real files: how it parses text, what it writes back, and which input
 * it refuses. Each test gets an empty folder of its own from the fixture, puts exact bytes there
 * or lets TIniFile create the file, and then checks the object's answers or the raw bytes on disk.
 * Names are matched without regard to case throughout. Reading is lenient, giving defaults for
 * what is missing or malformed, while failed writes and unreadable kinds of file raise.
 */
#include "platform/core/inifiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/sysutils.h"
#include "platform/core/tests/bigini.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/core/tests/stringitems.h"

namespace {

class TIniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the name of the running test, so tests of this fixture do not touch
        // each other's files.
        FDir = ScratchFile("inifiles_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was cut short may have left files behind, and a test counting on a missing
        // file would then fail.
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    std::string File(const std::string& name) const { return (FDir / name).string(); }
    void Put(const std::string& name, const std::string& content) const {
        // Binary mode keeps carriage returns and zero bytes as given. The stream is a temporary,
        // so the file is closed and complete when the statement ends.
        std::ofstream(File(name), std::ios::binary) << content;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path FDir;
};

TEST_F(TIniFileTest, ReadsSectionsKeysAndValuesIgnoringCase) {
    // Mixes both kinds of line end, blanks around names and values, a comment, and a key before
    // the first section, which belongs to no section.
    Put("a.ini", "; comment\r\norphan=1\r\n[Main]\r\n  Name = Value one  \r\nempty=\r\n\r\n[Other]\nx=1\n[main]\nlate=2\n");
    TIniFile ini(File("a.ini"));
    EXPECT_EQ(ini.ReadString("MAIN", "name", "d"), "Value one");
    EXPECT_EQ(ini.ReadString("Main", "empty", "d"), "");
    EXPECT_EQ(ini.ReadString("Main", "late", "d"), "2");  // a repeated section joins the first
    EXPECT_EQ(ini.ReadString("Main", "orphan", "d"), "d");
    EXPECT_EQ(ini.ReadString("None", "x", "d"), "d");
    TStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"Main", "Other"}));
    // The list still holds the section names; the expected result shows that it is emptied before
    // being filled.
    ini.ReadSection("main", list);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"Name", "empty", "late"}));
    ini.ReadSectionValues("Other", list);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"x=1"}));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.SectionExists("None"));
    EXPECT_TRUE(ini.ValueExists("Main", "NAME"));
    EXPECT_FALSE(ini.ValueExists("Main", "Value one"));
}

// Covers the layout on disk: CRLF line ends and a blank line after each section. A key written
// again under another spelling keeps its place and the first spelling, so only the value changes.
TEST_F(TIniFileTest, WritesGoToTheFileAtOnce) {
    const std::string name = File("w.ini");
    {
        TIniFile ini(name);
        ini.WriteString("Description", "Text", "a run");
        ini.WriteInteger("Channel Colors", "Number of channels", 2);
        ini.WriteInteger("Channel Colors", "Channel0", 255);
        ini.WriteString("description", "TEXT", "second run");  // replaces in place
    }
    EXPECT_EQ(Get("w.ini"),
              "[Description]\r\nText=second run\r\n\r\n"
              "[Channel Colors]\r\nNumber of channels=2\r\nChannel0=255\r\n\r\n");
    // A second object has to get its values from the file, not from what the first one held in
    // memory.
    TIniFile again(name);
    EXPECT_EQ(again.ReadInteger("Channel Colors", "Channel0", 0), 255);
    again.DeleteKey("Channel Colors", "channel0");
    again.EraseSection("DESCRIPTION");
    // Removing what does not exist neither raises nor changes the file.
    again.DeleteKey("None", "x");
    again.EraseSection("None");
    // Checked while the object is still alive, so the changes cannot have waited for its
    // destructor.
    EXPECT_EQ(Get("w.ini"), "[Channel Colors]\r\nNumber of channels=2\r\n\r\n");
    // No temporary file may stay beside the real one after the writes.
    EXPECT_FALSE(std::filesystem::exists(name + ".tmp"));
}

TEST_F(TIniFileTest, AcceptsBackslashesInTheFileName) {
    std::filesystem::create_directories(FDir / "sub");
    TIniFile ini(FDir.string() + "\\sub\\b.ini");
    ini.WriteBool("S", "On", true);
    EXPECT_EQ(Get("sub/b.ini"), "[S]\r\nOn=1\r\n\r\n");
}

// A line break in a value or section, or an equals sign in a key, would read back as different
// lines or another key, so such a write raises.
TEST_F(TIniFileTest, RefusesTextALineCannotHoldAndFailedWrites) {
    TIniFile ini(File("r.ini"));
    EXPECT_THROW(ini.WriteString("S", "k", "two\r\nlines"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S\n[T]", "k", "v"), EIniFileException);
    // A refused write must not leave the section behind in memory either.
    EXPECT_FALSE(ini.SectionExists("S"));
    // Opening a file in a missing folder succeeds and reads give defaults; only the write fails.
    TIniFile nowhere(File("missing/folder/x.ini"));
    EXPECT_EQ(nowhere.ReadString("S", "k", "d"), "d");
    try {
        nowhere.WriteString("S", "k", "v");
        FAIL();
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + File("missing/folder/x.ini") + ": No such file or directory");
    }
}

TEST_F(TIniFileTest, TypedValuesUseTheirFixedTextForms) {
    TFormatSettingsGuard guard(',');  // the user's locale must not change floats in files
    TIniFile ini(File("t.ini"));
    ini.WriteFloat("S", "F", 1.5);
    ini.WriteFloat("S", "Small", 1e-5);
    ini.WriteBool("S", "B", false);
    ini.WriteInteger("S", "I", -12);
    EXPECT_EQ(ini.ReadString("S", "F", ""), "1.5");
    EXPECT_EQ(ini.ReadString("S", "Small", ""), "1E-5");
    EXPECT_EQ(ini.ReadString("S", "B", ""), "0");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "F", 0), 1.5);
    EXPECT_EQ(ini.ReadInteger("S", "I", 0), -12);
    // Works only because floats near the limit are written with 17 digits; a text rounded up to 15
    // would be out of range and the default 10 would come back.
    ini.WriteFloat("S", "Largest", -std::numeric_limits<double>::max());
    EXPECT_EQ(ini.ReadFloat("S", "Largest", 10), -std::numeric_limits<double>::max());
    // One text is read as three types. The defaults 7, true and 9.5 differ from what the texts
    // stand for, except that a true Bool may also be a parsed nonzero number.
    struct Case {
        std::string Text;
        int Integer;   // read with default 7
        bool Bool;     // read with default true
        double Float;  // read with default 9.5
    };
    // A Bool is read as an integer, so 2 is true and 2.5 falls to the default. Hexadecimal is
    // accepted with $ or 0x for integers only: $1F gives 31, but the float default. The text 1,5
    // fails as a float although the comma is the current separator.
    const Case cases[] = {
        {"3", 3, true, 3},   {"0", 0, false, 0},     {"2", 2, true, 2},       {"abc", 7, true, 9.5},
        {"", 7, true, 9.5},  {"1,5", 7, true, 9.5},  {"$1F", 31, true, 9.5},  {"0x10", 16, true, 9.5},
        {"-4", -4, true, -4}, {"2.5", 7, true, 2.5},
    };
    for (const Case& c : cases) {
        ini.WriteString("T", "v", c.Text);
        EXPECT_EQ(ini.ReadInteger("T", "v", 7), c.Integer) << c.Text;
        EXPECT_EQ(ini.ReadBool("T", "v", true), c.Bool) << c.Text;
        EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "v", 9.5), c.Float) << c.Text;
    }
    // The table used true as the default, so this shows that a false one is passed through as
    // well.
    EXPECT_FALSE(ini.ReadBool("T", "missing", false));
}

TEST_F(TIniFileTest, DatesAndTimesRoundTripThroughFormatSettings) {
    TIniFile ini(File("d.ini"));
    const TDateTime date = EncodeDate(2024, 2, 29);
    const TDateTime time = EncodeTime(13, 45, 30, 0);
    ini.WriteDate("S", "D", date);
    ini.WriteTime("S", "T", time);
    ini.WriteDateTime("S", "DT", date + time);
    EXPECT_EQ(ini.ReadString("S", "D", ""), DateToStr(date));
    EXPECT_DOUBLE_EQ(ini.ReadDate("S", "D", 0), date);
    // A TDateTime counts days, so 1e-9 is less than a tenth of a millisecond.
    EXPECT_NEAR(ini.ReadTime("S", "T", 0), time, 1e-9);
    EXPECT_NEAR(ini.ReadDateTime("S", "DT", 0), date + time, 1e-9);
    ini.WriteString("S", "Bad", "someday");
    EXPECT_DOUBLE_EQ(ini.ReadDate("S", "Bad", 5.0), 5.0);
}

TEST_F(TIniFileTest, TellsTheLineOfEachSectionAndKey) {
    Put("l.ini", "; comment\r\n[Board:A]\r\nDriver=D\r\n\r\nAD = 2\n[a:AD0]\rAD=3\r\n[BOARD:a]\nlate=1\nDriver=E\n");
    TIniFile ini(File("l.ini"));
    EXPECT_EQ(ini.LineOf("board:a"), 2);
    EXPECT_EQ(ini.LineOf("Board:A", "driver"), 3);  // the first of two counts, as its value does
    EXPECT_EQ(ini.LineOf("Board:A", "AD"), 5);
    EXPECT_EQ(ini.LineOf("A:AD0"), 6);
    EXPECT_EQ(ini.LineOf("A:AD0", "AD"), 7);  // a lone carriage return ends a line too
    EXPECT_EQ(ini.LineOf("Board:A", "late"), 9);
    EXPECT_EQ(ini.LineOf("None"), 0);
    EXPECT_EQ(ini.LineOf("Board:A", "None"), 0);
    // Line numbers describe the file as it was read. Once a key is written its line is 0, even if
    // it had one, and new sections and keys have none.
    ini.WriteString("Board:A", "AD", "4");
    ini.WriteString("New", "k", "v");
    EXPECT_EQ(ini.LineOf("Board:A", "AD"), 0);
    EXPECT_EQ(ini.LineOf("New"), 0);
    EXPECT_EQ(ini.LineOf("New", "k"), 0);
}

// Lines that are not read are told, the first of them with its line and what it is instead.
TEST_F(TIniFileTest, TellsTheFirstLineThatIsNotRead) {
    struct TCase {
        std::string Text;
        // Zero means that every line was understood.
        int Line;
        std::string Reason;
    };
    const TCase cases[] = {
        {"; c\r\n\r\n[S]\r\nk=v\r\n=empty name\r\n  ; indented\r\n", 0, ""},
        {"[Board:Sim\nDriver=D\n", 1, "a section header without \"]\""},
        {"[S]\nk=v\nfree text\n[T\n", 3, "neither a section header, a key with \"=\" nor a comment"},
        {"k=v\n[S]\n", 1, "a key before the first section"},
        {std::string("[S]\n\x01\xff\0\x7f", 8), 2, "neither a section header, a key with \"=\" nor a comment"},
    };
    for (const TCase& c : cases) {
        Put("s.ini", c.Text);
        TIniFile ini(File("s.ini"));
        EXPECT_EQ(ini.FirstStrayLine().Line, c.Line) << c.Text;
        EXPECT_EQ(ini.FirstStrayLine().Reason, c.Reason) << c.Text;
    }
    // A file that does not exist opens as an empty one, without a stray line.
    TIniFile fresh(File("none.ini"));
    EXPECT_EQ(fresh.FirstStrayLine().Line, 0);
}

// A key given again in its section with another value is told, the first such line with the section,
// the key and the line whose value stands; the same value again, or the key in another section, is none.
TEST_F(TIniFileTest, TellsTheFirstKeyGivenAgainWithAnotherValue) {
    struct TCase {
        std::string Text;
        int Line;
        const char* Section;
        const char* Key;
        int FirstLine;
        const char* Stands;  // the value of Section's Key as read
    };
    const TCase cases[] = {
        {"[S]\nk=v\nk = v\n[T]\nk=w\n", 0, "", "", 0, ""},
        {"[S]\nk=v\nK=w\nk=x\n", 3, "S", "K", 2, "v"},
        {"[Board:A]\nDriver=L\nAD=1\n[board:a]\nDriver=M\n", 5, "Board:A", "Driver", 2, "L"},
    };
    for (const TCase& c : cases) {
        Put("s.ini", c.Text);
        TIniFile ini(File("s.ini"));
        EXPECT_EQ(ini.FirstRepeatedKey().Line, c.Line) << c.Text;
        EXPECT_EQ(ini.FirstRepeatedKey().Section, c.Section) << c.Text;
        EXPECT_EQ(ini.FirstRepeatedKey().Key, c.Key) << c.Text;
        EXPECT_EQ(ini.FirstRepeatedKey().FirstLine, c.FirstLine) << c.Text;
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, ""), c.Stands) << c.Text;
    }
}

// Each key is looked up in its section's table: a file of a few hundred thousand keys and sections
// reads whole at once (a search along the section and key lists would take hours).
TEST_F(TIniFileTest, ReadsAndLooksUpABigFileInOnePass) {
    constexpr int Keys = 100000, Sections = 50000;
    std::string text;
    for (const std::string& line : BigIniLines(Keys, Sections)) text += line + "\n";
    Put("big.ini", text);
    TIniFile ini(File("big.ini"));
    EXPECT_EQ(FoundInBigIni(ini, Keys, Sections), Keys + Sections);
    // After a removal the neighbours must still give their own values, which a lookup table left
    // with old positions would not.
    ini.DeleteKey("Many", "Key7");
    EXPECT_FALSE(ini.ValueExists("Many", "Key7"));
    EXPECT_EQ(ini.ReadInteger("Many", "Key8", -1), 8);
    ini.EraseSection("S5");
    EXPECT_EQ(ini.ReadInteger("S6", "v", -1), 6);
    EXPECT_EQ(ini.ReadInteger("S5", "v", -1), -1);
}

// Only a regular file is read: a pipe, whose open would wait for a writer, and a folder are refused
// with their names.
TEST_F(TIniFileTest, RefusesWhatIsNoRegularFile) {
    const std::string pipe = File("pipe.ini");
    // If the pipe could not be made, the loop would meet a missing name, which is no error on
    // opening.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& name : {pipe, FDir.string()}) {
        try {
            TIniFile ini(name);
            // Unlike FAIL, this does not leave the test, so the folder is still tried after the
            // pipe.
            ADD_FAILURE() << name;
        } catch (const EFOpenError& e) {
            EXPECT_NE(e.Message().find(name), std::string::npos) << e.Message();
        }
    }
}

}  // namespace
