#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "chart/UHVKDataObjects.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
    int exitCode;
    std::string out, err;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Rvx2Txt : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "rvx2txt-XXXXXX").string();
        FDir = mkdtemp(tmpl.data());
    }
    void TearDown() override { fs::remove_all(FDir); }

    TRun Run(const std::string& args) {
        std::string cmd = std::string("'") + RVX2TXT_PATH + "' " + args + " >'" + (FDir / "out").string() + "' 2>'" +
                          (FDir / "err").string() + "'";
        int status = std::system(cmd.c_str());
        return TRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(FDir / "out"), Slurp(FDir / "err")};
    }
    std::string Path(const std::string& name) const { return (FDir / name).string(); }

    // A time channel and two measured channels, as the oscilloscope saves them.
    void WriteRecording(const std::string& file) {
        THVKFileWriter w;
        w.AddChannel(hvkDouble, true, -1, 1, 0, 0, 0.002, "s", "Time", 0, 0.001);
        w.AddChannel(hvkDouble, false, 0, 0.5, 1, -10, 10, "V", "In 1", 0, 0.001);
        w.AddChannel(hvkSmallInt, false, 0, 1, 0, -100, 100, "A", "In 2", 0, 0.001);
        ASSERT_TRUE(w.OpenToWrite(file));
        double t[3] = {0, 0.001, 0.002}, v[3] = {2, 4, -6};
        int16_t s[3] = {7, -8, 9};
        w.AddData(0, t, 3);
        w.AddData(1, v, 3);
        w.AddData(2, s, 3);
        ASSERT_TRUE(w.CombineForRead(file));
    }

    fs::path FDir;
};

}  // namespace

TEST_F(Rvx2Txt, ListsTheChunks) {
    WriteRecording(Path("r.rvx"));
    TRun r = Run(Path("r.rvx"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "0\tTime\ts\t5\t1\t-1\t3\t0\t0.001\t1\t0\t0\t0.002\n"
              "1\tIn 1\tV\t5\t0\t0\t3\t0\t0.001\t0.5\t1\t-10\t10\n"
              "2\tIn 2\tA\t2\t0\t0\t3\t0\t0.001\t1\t0\t-100\t100\n");
}

TEST_F(Rvx2Txt, WritesTheTextExport) {
    WriteRecording(Path("r.rvx"));
    TRun r = Run(Path("r.rvx") + " " + Path("r.txt"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Slurp(Path("r.txt")),
              "\"Time\"\t\"In 1\"\t\"In 2\"\t\r\n"
              "0\t2\t7\t\r\n"
              "0.001\t3\t-8\t\r\n"
              "0.002\t-2\t9\t\r\n");
    r = Run(Path("r.rvx") + " " + Path("r.csv") + " --sep ';'");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Slurp(Path("r.csv")).substr(0, 24), "\"Time\";\"In 1\";\"In 2\";\r\n0");
}

TEST_F(Rvx2Txt, ChunksClaimingBillionsOfSamplesExportWhatTheFileHolds) {
    // 121 and 122 bytes whose chunk claims 4,294,967,183 bytes of samples (a Byte and a SmallInt
    // chunk): one sample is there; the Byte sample converts to 0.
    struct Case {
        const char* file;
        const char* text;
    } cases[] = {{"rvx_claims_4g.rvx", "\"Time\"\t\"n\"\t\r\n0\t0\t\r\n"},
                 {"rvx_claims_4g_smallint.rvx", "\"Time\"\t\"\"\t\r\n0\t5\t\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TRun r = Run(std::string("'") + QV_TEST_DATA + "/" + c.file + "' " + Path("big.txt"));
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(Slurp(Path("big.txt")), c.text);
    }
}

TEST_F(Rvx2Txt, ErrorsGoToStandardError) {
    std::ofstream(Path("bad.rvx"), std::ios::binary) << std::string("HVKX\x01\0\0\0", 8);
    TRun r = Run(Path("bad.rvx"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "rvx2txt: " + Path("bad.rvx") + ": Invalid Fileheader\n");
    r = Run(Path("none.rvx"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "rvx2txt: " + Path("none.rvx") + ": File couldn't be opened: No such file or directory\n");
    // What is no regular file is refused for what it is, a pipe without waiting for a writer.
    ASSERT_EQ(mkfifo(Path("pipe.rvx").c_str(), 0600), 0);
    for (const std::string& other : {Path("pipe.rvx"), std::string("/dev/zero")}) {
        r = Run("'" + other + "'");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "rvx2txt: " + other + ": Cannot open file \"" + other + "\". It is no regular file\n");
    }
    r = Run("");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("usage"), std::string::npos);
}

// A file of a header alone holds no chunk: nothing to list, and rvx2txt says so; an unknown sample type
// is named as such.
TEST_F(Rvx2Txt, SaysWhatIsWrongWithAFile) {
    std::ofstream(Path("none.rvx"), std::ios::binary) << std::string("HVKH\x01\0\0\0", 8);
    TRun r = Run(Path("none.rvx"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "rvx2txt: " + Path("none.rvx") + ": the file holds no data\n");
    WriteRecording(Path("r.rvx"));
    std::fstream f(Path("r.rvx"), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(8 + 8);
    f.put(char(99));
    f.close();
    r = Run(Path("r.rvx"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "rvx2txt: " + Path("r.rvx") + ": Unknown sample type 99\n");
}
