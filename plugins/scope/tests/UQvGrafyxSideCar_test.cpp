/*
 * Checks the ini-style text kept beside a saved data file. SideCarText makes the text, ReadSideCar
 * takes the stamp and colours out of it, and DataFileStamp makes the stamp from an open data file.
 * The tests write a scratch file and compare its raw bytes or what is read back from it, so writer
 * and reader are held to one format.
 */
#include "plugins/scope/UQvGrafyxSideCar.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/exception.h"
#include "platform/core/inifiles.h"
#include "platform/core/tests/scratchfile.h"

namespace {
namespace fs = std::filesystem;

// Both directions are binary, so CR LF pairs reach the comparison unchanged. The stream in Holds
// ends with its statement, so the text is flushed before the next read; removing a file that is
// already gone is no error.
struct TSideCarFile {
    const std::string Name = ScratchFile("sidecar.rvx.Description");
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

namespace {
std::vector<TColor> ColorsOf(const std::string& FileName, int Channels) {
    TSideCar sideCar;
    ReadSideCar(FileName, Channels, sideCar);
    return sideCar.Colors;
}
}  // namespace

TEST(QvOscilloscopeSideCar, IsWrittenAsTheIniFileItIsReadAs) {
    const TSideCarFile file;
    file.Holds(SideCarText(" bench run ", {255, 32768, 16711680}, "3432 0a1b2c3d"));
    EXPECT_EQ(file.Text(),
              "[Description]\r\nText=bench run\r\nData file=3432 0a1b2c3d\r\n\r\n[Channel Colors]\r\n"
              "Number of channels=3\r\nChannel0=255\r\nChannel1=32768\r\nChannel2=16711680\r\n\r\n");
    const TIniFile ini(file.Name);
    EXPECT_EQ(ini.ReadString("Description", "Text", ""), "bench run");
    TSideCar sideCar;
    ASSERT_TRUE(ReadSideCar(file.Name, 3, sideCar));
    EXPECT_EQ(sideCar.Colors, (std::vector<TColor>{255, 32768, 16711680}));
    EXPECT_EQ(sideCar.DataStamp, "3432 0a1b2c3d");
    // Without channels there is no colour section, without a stamp no key; a description of two lines
    // has no place.
    EXPECT_EQ(SideCarText("", {}, ""), "[Description]\r\nText=\r\n\r\n");
    EXPECT_THROW(SideCarText("line 1\r\nline 2", {255}, ""), EIniFileException);
}

TEST(QvOscilloscopeSideCar, GivesAtMostTheColoursOfTheDataFilesChannels) {
    const TSideCarFile file;
    struct Case {
        std::string Count;
        int Channels;
        std::vector<TColor> Colors;
    };
    // With a count of 2000000000 and 4 channels the result stops at 4 colours: 255, $8000 read as
    // hexadecimal 32768, 0 for the absent Channel2, and 99. A count of 2 leaves Channel3 out.
    const std::string colors = "Channel0=255\nChannel1=$8000\nChannel3=99\n";
    for (const Case& c : {Case{"2000000000", 4, {255, 32768, 0, 99}}, Case{"2", 4, {255, 32768}},
                          Case{"3", 0, {}}, Case{"-7", 4, {}}, Case{"lots", 4, {}}, Case{"4", -1, {}}}) {
        file.Holds("[Description]\nText=x\n[Channel Colors]\nNumber of channels=" + c.Count + "\n" + colors);
        EXPECT_EQ(ColorsOf(file.Name, c.Channels), c.Colors) << c.Count << " of " << c.Channels;
    }
    fs::remove(file.Name);
    TSideCar sideCar;
    EXPECT_FALSE(ReadSideCar(file.Name, 4, sideCar));
    EXPECT_TRUE(sideCar.Colors.empty());
}

// The stamp follows the data file's bytes, so a side-car tells the file it was saved with from another.
TEST(QvOscilloscopeSideCar, TheStampIsTheSizeAndChecksumOfTheDataFile) {
    const TSideCarFile file;
    // The file is opened again after each write, so the descriptor starts at the first byte.
    const auto stampOf = [&](const std::string& Bytes) {
        file.Holds(Bytes);
        const int fd = open(file.Name.c_str(), O_RDONLY);
        const std::string stamp = DataFileStamp(fd);
        close(fd);
        return stamp;
    };
    EXPECT_EQ(stampOf(""), "0 00000000");
    EXPECT_EQ(stampOf("123456789"), "9 cbf43926");  // the CRC-32 check value
    // Both texts are 9 bytes long, so the difference must come from the checksum.
    EXPECT_NE(stampOf("123456780"), stampOf("123456789"));
    EXPECT_EQ(DataFileStamp(-1), "");
}
