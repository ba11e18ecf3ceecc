#include "plugins/scope/UQvGrafyxSideCar.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/exception.h"
#include "platform/core/inifiles.h"

namespace {
namespace fs = std::filesystem;

struct TSideCarFile {
    const std::string Name =
        (fs::temp_directory_path() / ("sidecar_" + std::to_string(getpid()) + ".rvx.Description")).string();
    ~TSideCarFile() { fs::remove(Name); }
    void Holds(const std::string& Text) const { std::ofstream(Name, std::ios::binary) << Text; }
    std::string Text() const {
        std::ifstream in(Name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};
}  // namespace

TEST(QvOscilloscopeSideCar, IsWrittenAsTheIniFileItIsReadAs) {
    const TSideCarFile file;
    WriteSideCar(file.Name, " bench run ", {255, 32768, 16711680});
    EXPECT_EQ(file.Text(),
              "[Description]\r\nText=bench run\r\n\r\n[Channel Colors]\r\nNumber of channels=3\r\n"
              "Channel0=255\r\nChannel1=32768\r\nChannel2=16711680\r\n\r\n");
    const TIniFile ini(file.Name);
    EXPECT_EQ(ini.ReadString("Description", "Text", ""), "bench run");
    EXPECT_EQ(ReadSideCarColors(file.Name, 3), (std::vector<TColor>{255, 32768, 16711680}));
    // Without channels there is no colour section; a description of two lines has no place.
    WriteSideCar(file.Name, "", {});
    EXPECT_EQ(file.Text(), "[Description]\r\nText=\r\n\r\n");
    EXPECT_THROW(WriteSideCar(file.Name, "line 1\r\nline 2", {255}), EIniFileException);
    EXPECT_EQ(file.Text(), "[Description]\r\nText=\r\n\r\n");
}

TEST(QvOscilloscopeSideCar, GivesAtMostTheColoursOfTheDataFilesChannels) {
    const TSideCarFile file;
    struct Case {
        std::string Count;
        int Channels;
        std::vector<TColor> Colors;
    };
    const std::string colors = "Channel0=255\nChannel1=$8000\nChannel3=99\n";
    for (const Case& c : {Case{"2000000000", 4, {255, 32768, 0, 99}}, Case{"2", 4, {255, 32768}},
                          Case{"3", 0, {}}, Case{"-7", 4, {}}, Case{"lots", 4, {}}, Case{"4", -1, {}}}) {
        file.Holds("[Description]\nText=x\n[Channel Colors]\nNumber of channels=" + c.Count + "\n" + colors);
        EXPECT_EQ(ReadSideCarColors(file.Name, c.Channels), c.Colors) << c.Count << " of " << c.Channels;
    }
    fs::remove(file.Name);
    EXPECT_TRUE(ReadSideCarColors(file.Name, 4).empty());
}
