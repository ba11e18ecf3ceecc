#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "chart/UHVKDataObjects.h"
#include "platform/core/tests/scratchfile.h"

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

    // The output redirections come first, so that args may send the standard output elsewhere.
    TRun Run(const std::string& args) {
        std::string cmd = ">'" + (FDir / "out").string() + "' 2>'" + (FDir / "err").string() + "' '" + RVX2TXT_PATH +
                          "' " + args;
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

    const TScratchFolder FFolder{"rvx2txt"};
    const fs::path FDir = FFolder.Dir();
};

}  // namespace

TEST_F(Rvx2Txt, ListsTheChunks) {
    WriteRecording(Path("r.rvx"));
    TRun r = Run(Path("r.rvx"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "chunk\tname\tunit\ttype\txchannel\txindex\tsamples\txstart\txstep\tscale\toffset\tymin\tymax\n"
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

// "-" writes the export to the standard output; "\t" in a separator is a tab.
TEST_F(Rvx2Txt, WritesToTheStandardOutputWithTheSeparatorGiven) {
    WriteRecording(Path("r.rvx"));
    struct Case {
        const char* sep;
        const char* firstLine;
    } cases[] = {{"'\\t'", "\"Time\"\t\"In 1\"\t\"In 2\"\t\r\n"},
                 {"' \\t|'", "\"Time\" \t|\"In 1\" \t|\"In 2\" \t|\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sep);
        TRun r = Run(Path("r.rvx") + " - --sep " + c.sep);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.firstLine);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4);
    }
    TRun r = Run(Path("r.rvx") + " -");
    EXPECT_EQ(r.out.rfind("\"Time\"\t\"In 1\"\t\"In 2\"\t\r\n0\t2\t7\t\r\n", 0), 0u) << r.out;
}

// Wrong usage names the wrong word first, then prints the usage; an option is never taken for a file.
TEST_F(Rvx2Txt, HelpGoesToTheStandardOutputAndWrongUsageToTheErrorOutput) {
    TRun r = Run("--help");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("usage: rvx2txt FILE.rvx\n", 0), 0u) << r.out;
    WriteRecording(Path("r.rvx"));
    const std::string in = Path("r.rvx"), out = Path("r.txt");
    const std::pair<std::string, std::string> wrong[] = {
        {"", "FILE.rvx missing"},
        {"--bogus", "--bogus: no such option"},
        {in + " --bogus", "--bogus: no such option"},
        {in + " " + out + " x", "x: one word too many"},
        {in + " " + out + " --sep", "--sep: S missing after it"},
        {in + " " + out + " --bogus ';'", "--bogus: no such option"},
        {in + " " + out + " --sep ''", "the separator is empty"},
        {in + " --sep ';'", "--sep: only with OUT.txt"},
    };
    for (const auto& [arguments, word] : wrong) {
        SCOPED_TRACE(arguments);
        r = Run(arguments);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("rvx2txt: " + word + "\nusage: rvx2txt", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
    // The separator may come before the files.
    r = Run("--sep ';' " + in + " " + out);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(out));
}

// An output that is the input, by its name or through a link, is refused before anything is written.
TEST_F(Rvx2Txt, RefusesItsInputAsOutput) {
    WriteRecording(Path("r.rvx"));
    const std::string capture = Slurp(Path("r.rvx"));
    fs::create_symlink("r.rvx", FDir / "soft.txt");
    fs::create_hard_link(FDir / "r.rvx", FDir / "hard.txt");
    fs::create_directory(FDir / "sub");
    struct Case {
        std::string output, args, told;
    } cases[] = {{Path("r.rvx"), Path("r.rvx"), Path("r.rvx")},
                 {Path("sub/../r.rvx"), Path("sub/../r.rvx"), Path("sub/../r.rvx")},
                 {Path("soft.txt"), Path("soft.txt"), Path("soft.txt")},
                 {Path("hard.txt"), Path("hard.txt"), Path("hard.txt")},
                 {"-", "- >>'" + Path("r.rvx") + "'", "the standard output"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        TRun r = Run(Path("r.rvx") + " " + c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "rvx2txt: " + c.told + ": the output is the input file; nothing written\n");
        EXPECT_EQ(Slurp(Path("r.rvx")), capture);
        EXPECT_EQ(Slurp(Path("hard.txt")), capture);
        EXPECT_TRUE(fs::is_symlink(FDir / "soft.txt"));
        // Nothing of the writer's own is left beside them.
        EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 6);
    }
}

// A file that ends inside a chunk says which chunk and how many samples it lacks, and ends with exit code 1;
// the export leaves the missing samples' cells empty.
TEST_F(Rvx2Txt, TellsOfACutFile) {
    // The chunks end at 144, 280 and 398 bytes; chunk 2 holds SmallInt samples from byte 392 on.
    struct Case {
        size_t bytes;
        std::string told, text;
    } cases[] = {
        {396, "the file ends inside chunk 2 \"In 2\", which lacks 1 of its 3 samples",
         "\"Time\"\t\"In 1\"\t\"In 2\"\t\r\n0\t2\t7\t\r\n0.001\t3\t-8\t\r\n0.002\t-2\t\t\r\n"},
        {392, "the file ends inside chunk 2 \"In 2\", which lacks 3 of its 3 samples",
         "\"Time\"\t\"In 1\"\t\r\n0\t2\t\r\n0.001\t3\t\r\n0.002\t-2\t\r\n"},
        {300, "the file ends inside the header of chunk 2",
         "\"Time\"\t\"In 1\"\t\r\n0\t2\t\r\n0.001\t3\t\r\n0.002\t-2\t\r\n"},
        {272, "the file ends inside chunk 1 \"In 1\", which lacks 1 of its 3 samples",
         "\"Time\"\t\"In 1\"\t\r\n0\t2\t\r\n0.001\t3\t\r\n0.002\t\t\r\n"},
    };
    WriteRecording(Path("whole.rvx"));
    const std::string whole = Slurp(Path("whole.rvx"));
    ASSERT_EQ(whole.size(), 398u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::ofstream(Path("r.rvx"), std::ios::binary) << whole.substr(0, c.bytes);
        TRun r = Run(Path("r.rvx") + " " + Path("r.txt"));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "rvx2txt: " + Path("r.rvx") + ": " + c.told + "; the text export is incomplete\n");
        EXPECT_EQ(Slurp(Path("r.txt")), c.text);
        r = Run(Path("r.rvx"));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "rvx2txt: " + Path("r.rvx") + ": " + c.told + "\n");
    }
}

TEST_F(Rvx2Txt, ChunksClaimingBillionsOfSamplesExportWhatTheFileHolds) {
    // 121 and 122 bytes whose chunk claims 4,294,967,183 bytes of samples (a Byte and a SmallInt
    // chunk): one sample is there; the Byte sample converts to 0. The file is cut, and says so.
    struct Case {
        const char* file;
        const char* text;
        const char* told;
    } cases[] = {{"rvx_claims_4g.rvx", "\"Time\"\t\"n\"\t\r\n0\t0\t\r\n",
                  "chunk 0 \"n\", which lacks 4294967182 of its 4294967183 samples"},
                 {"rvx_claims_4g_smallint.rvx", "\"Time\"\t\"\"\t\r\n0\t5\t\r\n",
                  "chunk 0 \"\", which lacks 2147483590 of its 2147483591 samples"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = std::string(QV_TEST_DATA) + "/" + c.file;
        TRun r = Run("'" + file + "' " + Path("big.txt"));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "rvx2txt: " + file + ": the file ends inside " + c.told + "; the text export is incomplete\n");
        EXPECT_EQ(Slurp(Path("big.txt")), c.text);
    }
}

TEST_F(Rvx2Txt, ErrorsGoToStandardError) {
    std::ofstream(Path("bad.rvx"), std::ios::binary) << std::string("HVKX\x01\0\0\0", 8);
    TRun r = Run(Path("bad.rvx"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "rvx2txt: " + Path("bad.rvx") + ": Invalid Fileheader\n");
    // A file that cannot be opened gives the system's reason.
    std::ofstream(Path("a.rvx")) << "x";
    fs::create_symlink("gone.rvx", FDir / "link.rvx");
    struct Missing {
        std::string file, reason;
    } missing[] = {{Path("none.rvx"), "No such file or directory"},
                   {Path("a.rvx/below.rvx"), "Not a directory"},
                   {Path("link.rvx"), "No such file or directory (a symbolic link to \"gone.rvx\")"}};
    for (const Missing& m : missing) {
        r = Run("'" + m.file + "'");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "rvx2txt: " + m.file + ": File couldn't be opened: " + m.reason + "\n");
    }
    // What is no regular file is refused for what it is, a pipe without waiting for a writer.
    ASSERT_EQ(mkfifo(Path("pipe.rvx").c_str(), 0600), 0);
    for (const std::string& other : {Path("pipe.rvx"), std::string("/dev/zero")}) {
        r = Run("'" + other + "'");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "rvx2txt: " + other + ": Cannot open file \"" + other + "\". It is no regular file\n");
    }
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
