#include "toolkit/UQVXReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/exception.h"
#include "platform/core/tests/scratchfile.h"

namespace {

struct ProjectFile {
    std::filesystem::path Path;
    explicit ProjectFile(const std::string& text) {
        Path = ScratchFile("qvxreader.qvx");
        std::ofstream(Path, std::ios::binary) << text;
    }
    ~ProjectFile() { std::filesystem::remove(Path); }
};

std::string Read(const std::string& text, const std::string& name, TObjectLevel level = olRoot) {
    ProjectFile file(text);
    TQVXReader reader(file.Path.string());
    std::string value = "stale";
    reader.GetValueByName(name, level, value);
    return value;
}

std::string Root(const std::string& body) { return "object Worksheet: TQvPageControl\r\n" + body + "end\r\n"; }

}  // namespace

TEST(QVXReader, RootStringValues) {
    const struct {
        const char* Body;
        const char* Name;
        std::string Expected;
    } cases[] = {
        {"  ProjectDescription = 'Test rig 2'#13#10'Line two'\r\n", "ProjectDescription", "Test rig 2\r\nLine two"},
        // a value on the following lines, joined without separators
        {"  Author = \r\n    'A long' +\r\n    ' value' +\r\n    ' in pieces'\r\n  Left = 3\r\n", "Author",
         "A long value in pieces"},
        {"  ProjectDescriptionX = 'x'\r\n", "ProjectDescription", ""},
        {"  ProjectDescription = 'x'\r\n", "projectdescription", ""},
        {"  Left = 12\r\n", "Left", ""},
        {"  ProjectName = 'first'\r\n  ProjectName = 'last'\r\n", "ProjectName", "last"},
        {"  ProjectDescription = 'Bob''s rig'\r\n", "ProjectDescription", "Bob's rig"},
        {"  ProjectDescription = 'a'''#13\r\n", "ProjectDescription", "a'\r"},
        {"  ProjectDescription = 'It'#39's'\r\n", "ProjectDescription", "It's"},
        {"  ProjectDescription = 'Caf'#233' '#8364\r\n", "ProjectDescription", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"  ProjectDescription = #55357#56589\r\n", "ProjectDescription", "\xF0\x9F\x94\x8D"},
        {"  ProjectDescription = 'x'#13\r\n", "ProjectDescription", "x\r"},  // the code ends the line
        {"  object Page1: TQvPanelTabPage\r\n    ProjectDescription = 'inner'\r\n  end\r\n", "ProjectDescription", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(Root(c.Body), c.Name), c.Expected) << c.Body;
    EXPECT_EQ(Read(Root("  ProjectName = 'x'\r\n"), "ProjectName", olChild), "");
    EXPECT_EQ(Read("object Worksheet: TQvPageControl\r\n  Author =\r\n", "Author"), "+");  // nothing follows
}

TEST(QVXReader, CollectionsAndOtherObjectsDoNotShiftTheRootLevel) {
    const std::string collection =
        "  Columns = <\r\n"
        "    item\r\n"
        "      Caption = 'one'\r\n"
        "    end\r\n"
        "    item\r\n"
        "      Caption = 'two'\r\n"
        "    end>\r\n";
    EXPECT_EQ(Read(Root(collection + "  ProjectDescription = 'root'\r\n"), "ProjectDescription"), "root");
    EXPECT_EQ(Read(Root(collection), "Caption"), "");
    const std::string child = "  object Scope1: TQvOscilloscope\r\n" + collection +
                              "    ProjectDescription = 'child'\r\n"
                              "  end\r\n";
    EXPECT_EQ(Read(Root(child), "ProjectDescription"), "");
    const std::string inherited = "  inherited Page1: TQvPanelTabPage\r\n    ProjectName = 'inner'\r\n  end\r\n"
                                  "  inline Frame1: TFrame\r\n    ProjectName = 'inner'\r\n  end\r\n";
    EXPECT_EQ(Read(Root("  ProjectName = 'root'\r\n" + inherited), "ProjectName"), "root");
}

TEST(QVXReader, BadInput) {
    EXPECT_THROW(Read(Root("  ProjectName = 'x'#\r\n"), "ProjectName"), EConvertError);
    EXPECT_THROW(Read(Root("  ProjectName = #a\r\n"), "ProjectName"), EConvertError);
    EXPECT_THROW(Read(Root("  ProjectName = #1114112\r\n"), "ProjectName"), EConvertError);
    EXPECT_THROW(Read(Root("  ProjectName = #56589\r\n"), "ProjectName"), EConvertError);
    EXPECT_THROW(TQVXReader("/nonexistent/project.qvx"), EFOpenError);
}
