#include "drivers/acqdrv/acqdrv32.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <new>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

#include "drivers/acqdrv/acqsim.h"
#include "drivers/acqdrv/bufmem32.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/ui/application.h"

namespace {

class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = ScratchFile("acqdrv");
        std::filesystem::create_directories(Dir);
        Window = AllocateHWnd([this](TMessage& m) {
            if (m.Msg >= QZMSG_BUFFERFILLED && m.Msg <= QZMSG_IOCOMPLETE) Messages.push_back(m.Msg);
        });
    }
    void TearDown() override {
        AcqSimReset();
        DeallocateHWnd(Window);
        unsetenv(BoardFileVariable);
        std::filesystem::remove_all(Dir);
    }
    void UseBoardFile(const std::string& text) {
        const auto path = Dir / "boards.ini";
        std::ofstream(path) << text;
        setenv(BoardFileVariable, path.c_str(), 1);
    }
    // A board "Sim" with one analog-input subsystem of the given extra keys, opened.
    HDASS OpenAD(const std::string& keys = "") {
        UseBoardFile("[Board:Sim]\nDriver=SIMDRV\n[Sim:AD0]\n" + keys);
        EXPECT_EQ(qzDaInitialize("Sim", Board), QZNOERROR);
        HDASS ss = 0;
        EXPECT_EQ(qzDaGetDASS(Board, QZSS_AD, 0, ss), QZNOERROR);
        return ss;
    }
    void QueueBuffers(HDASS ss, int count, uint32_t samples) {
        for (int i = 0; i < count; ++i) {
            HBUF b = 0;
            ASSERT_EQ(qzDmCallocBuffer(0, 0, samples, 2, b), QZNOERROR);
            ASSERT_EQ(qzDaPutBuffer(ss, b), QZNOERROR);
        }
    }
    void PumpUntil(const std::function<bool()>& done, int ms = 3000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < end) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Application->ProcessMessages();
    }
    int Count(UINT msg) const { return static_cast<int>(std::count(Messages.begin(), Messages.end(), msg)); }

    std::filesystem::path Dir;
    HWND Window = nullptr;
    HDEV Board = 0;
    std::vector<UINT> Messages;
};

std::string Repeated(const std::string& Text, int Count) {
    std::string all;
    for (int i = 0; i < Count; ++i) all += Text;
    return all;
}

bool CollectBoard(const std::string& name, const std::string& driver, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(name + "/" + driver);
    return true;
}

std::string ErrorText(ECODE status) {
    char text[256];
    EXPECT_EQ(qzDaGetErrorString(status, text, sizeof text), QZNOERROR);
    return text;
}

}  // namespace

TEST_F(Driver, EnumeratesTheBoardsOfTheBoardFile) {
    std::vector<std::string> boards;
    EXPECT_EQ(qzDaEnumBoards(CollectBoard, &boards), QZNOBOARDSINSTALLED);  // no board file set
    UseBoardFile("[Board:First]\nDriver=DRV1\nAD=1\n[Board:Second]\nDriver=DRV2\n");
    EXPECT_EQ(qzDaEnumBoards(CollectBoard, &boards), QZNOERROR);
    EXPECT_EQ(boards, (std::vector<std::string>{"First/DRV1", "Second/DRV2"}));
    UseBoardFile("; nothing\n");
    EXPECT_EQ(qzDaEnumBoards(CollectBoard, &boards), QZNOBOARDSINSTALLED);
}

// The error text of a board file that cannot be used names the file, the line and what is wrong.
TEST_F(Driver, ABoardFileThatCannotBeUsedGivesItsStatusAndText) {
    struct TCase {
        std::string Text;
        std::string Problem;  // after the file's name
    };
    const TCase cases[] = {
        {"[Board:A]\nAD=1\n", ", line 1: [Board:A]: a board without Driver"},
        {"[Board:A]\nDriver=D\n[A:AD0]\nQZSSC_CGLDEPTH=x\n", ", line 4: QZSSC_CGLDEPTH: not a number"},
        {"[Board:A]\nDriver=D\n[A:AD0]\nColour=1\n", ", line 4: Colour: no such key"},
        {"[Board:A]\nDriver=D\n[B:AD0]\n", ", line 3: [B:AD0]: no board B"},
        {"; one\n[Board:A]\nDriver=D\nAD=1\n[A:AD1]\n", ", line 5: [A:AD1]: beyond the 1 AD elements of the board"},
        {"[Board:A]\nDriver=D\nAD=-1\n", ", line 3: AD: not a whole number of 0 or more"},
        {"[Board:A]\nDriver=D\n[A:XY0]\n", ", line 3: [A:XY0]: no such subsystem"},
        {"[Board:A]\nDriver=D\n[A:AD0]\n[A:AD00]\n", ", line 4: [A:AD00]: the subsystem is described twice"},
        {"[Board:A]\nDriver=D\n[A:AD0]\nSignal.2=tone 5\n",
         ", line 4: Signal.2: not sine|square frequency amplitude [offset], or dc value"},
        // Lines the reading would pass over: free text, random bytes, an unterminated section header.
        {"[Board:A]\nDriver=D\nthe board of the lab\n",
         ", line 3: neither a section header, a key with \"=\" nor a comment"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         ", line 1: neither a section header, a key with \"=\" nor a comment"},
        {"[Board:Sim\nDriver=SIMDRV\nAD=1\n", ", line 1: a section header without \"]\""},
        {"Driver=D\n[Board:A]\n", ", line 1: a key before the first section"},
        // A control character of a name is shown, not taken for the end of the text.
        {"[Board:A]\nDriver=D\n[A:AD0]\nRe" + std::string(1, '\0') + "olutions=12 16\n",
         ", line 4: Re\\x00olutions: no such key"},
        {"[Board:A\x01" "B]\nAD=1\n", ", line 1: [Board:A\\x01B]: a board without Driver"},
        // Gains no amplifier has, at the line of the board file.
        {"[Board:A]\nDriver=D\n[A:AD0]\nGains=1 -65536\n", ", line 4: Gains: a gain outside 1E-9 to 2147483647"},
        {"[Board:A]\nDriver=D\n[A:AD0]\nGains=4294967296\n", ", line 4: Gains: a gain outside 1E-9 to 2147483647"},
        {"[Board:A]\nDriver=D\n[A:AD0]\nGains=1e-308\n", ", line 4: Gains: a gain outside 1E-9 to 2147483647"},
        {"[Board:A]\nDriver=D\n[A:AD0]\nGains=9.2e18\n", ", line 4: Gains: a gain outside 1E-9 to 2147483647"},
        {"[Board:A]\nDriver=D\n[A:AD0]\nGains=0\n", ", line 4: Gains: a gain outside 1E-9 to 2147483647"},
    };
    std::vector<std::string> boards;
    const std::string file = (Dir / "boards.ini").string();
    for (const auto& c : cases) {
        UseBoardFile(c.Text);
        EXPECT_EQ(qzDaEnumBoards(CollectBoard, &boards), QZBOARDFILEFORMAT) << c.Text;
        EXPECT_EQ(ErrorText(QZBOARDFILEFORMAT), "Board file is not valid: " + file + c.Problem) << c.Text;
    }
    setenv(BoardFileVariable, (Dir / "missing.ini").c_str(), 1);
    EXPECT_EQ(qzDaEnumBoards(CollectBoard, &boards), QZBOARDFILE);
    HDEV board = 1;
    EXPECT_EQ(qzDaInitialize("A", board), QZBOARDFILE);
    EXPECT_EQ(board, 0u);
    EXPECT_TRUE(boards.empty());
    EXPECT_EQ(ErrorText(QZBOARDFILE),
              "Board file cannot be read: Cannot open file \"" + (Dir / "missing.ini").string() + "\". No such file");
    // A file that reads again takes the reason back.
    UseBoardFile("[Board:A]\nDriver=D\n");
    EXPECT_EQ(qzDaEnumBoards(CollectBoard, &boards), QZNOERROR);
    EXPECT_EQ(ErrorText(QZBOARDFILE), "Board file cannot be read");
    EXPECT_EQ(ErrorText(QZNOBOARDSINSTALLED), "No boards installed");
    EXPECT_EQ(ErrorText(4711), "Unknown error");
    char shortText[5];
    qzDaGetErrorString(QZALREADYRUNNING, shortText, sizeof shortText);
    EXPECT_STREQ(shortText, "Subs");
}

// A pipe, a device or a folder named as the board file is refused by name; nothing waits for a writer
// or reads without end.
TEST_F(Driver, OnlyARegularFileIsReadAsTheBoardFile) {
    const std::string pipe = (Dir / "fifo.ini").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::vector<std::string> boards;
    for (const std::string& name : {pipe, std::string("/dev/zero"), Dir.string()}) {
        setenv(BoardFileVariable, name.c_str(), 1);
        EXPECT_EQ(qzDaEnumBoards(CollectBoard, &boards), QZBOARDFILE) << name;
        const std::string text = ErrorText(QZBOARDFILE);
        EXPECT_NE(text.find("\"" + name + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("no regular file"), std::string::npos) << text;
    }
}

// Counts, channel numbers and list depths beyond what a board can have are refused with the line; at the
// limits the subsystems open.
TEST_F(Driver, ABoardFileClaimsNoMoreThanABoardCanHave) {
    struct TCase {
        std::string Keys;  // of board "A" and its AD0
        std::string Problem;
    };
    const TCase refused[] = {
        {"AD=100000\n", ", line 3: AD: more than 64 elements of a type on a board"},
        {"CT=4294967295\n", ", line 3: CT: more than 64 elements of a type on a board"},
        {"[A:AD2000000000]\n", ", line 3: [A:AD2000000000]: more than 64 elements of a type on a board"},
        {"[A:AD0]\nQZSSC_NUMCHANNELS=4294967295\n", ", line 4: QZSSC_NUMCHANNELS: more than 1024 channels on a board"},
        {"[A:AD0]\nQZSSC_MAXSECHANS=1025\n", ", line 4: QZSSC_MAXSECHANS: more than 1024 channels on a board"},
        {"[A:AD0]\nQZSSC_CGLDEPTH=4294967295\n",
         ", line 4: QZSSC_CGLDEPTH: more than 4096 channel-list entries on a board"},
        {"[A:AD0]\nSignal.1024=dc 1\n", ", line 4: Signal.1024: a channel beyond the 1024 of a board"},
        {"[A:AD0]\nRanges=" + Repeated("-1 1;", 4097) + "\n", ", line 4: Ranges: more than 4096 entries in a list"},
        {"[A:AD0]\nGains=" + Repeated("1 ", 4097) + "\n", ", line 4: Gains: more than 4096 entries in a list"},
        {"[A:AD0]\nFilters=" + Repeated("10,", 4097) + "\n", ", line 4: Filters: more than 4096 entries in a list"},
        {"[A:AD0]\nResolutions=" + Repeated("12 ", 4097) + "\n",
         ", line 4: Resolutions: more than 4096 entries in a list"},
        // a file that contradicts itself
        {"[A:AD0]\nQZSSCE_MAXTHROUGHPUT=10\nQZSSCE_MINTHROUGHPUT=100\n",
         ", line 5: QZSSCE_MINTHROUGHPUT: 100 QZSSCE_MINTHROUGHPUT above 10 QZSSCE_MAXTHROUGHPUT"},
        {"[A:AD0]\nQZSSCE_MAXTHROUGHPUT=0.5\n",
         ", line 4: QZSSCE_MAXTHROUGHPUT: 1 QZSSCE_MINTHROUGHPUT above 0.5 QZSSCE_MAXTHROUGHPUT"},
        // a throughput beyond what the simulation delivers, or without an upper end
        {"[A:AD0]\nQZSSCE_MAXTHROUGHPUT=50000001\n",
         ", line 4: QZSSCE_MAXTHROUGHPUT: 50000001 samples a second, more than the simulation delivers: "
         "50000000 at most"},
        {"[A:AD0]\nQZSSC_MAXSECHANS=16\nQZSSCE_MAXTHROUGHPUT=2e9\n",
         ", line 5: QZSSCE_MAXTHROUGHPUT: 2000000000 samples a second, more than the simulation delivers: "
         "50000000 at most"},
        {"[A:AD0]\nQZSSCE_MAXTHROUGHPUT=0\n",
         ", line 4: QZSSCE_MAXTHROUGHPUT: 0 samples a second, more than the simulation delivers: 50000000 at most"},
        {"[A:AD0]\nRanges=-10 10; 10 -10\n", ", line 4: Ranges: a range whose low end 10 is not below its high end -10"},
        {"[A:AD0]\nRanges=0 0\n", ", line 4: Ranges: a range whose low end 0 is not below its high end 0"},
        {"[A:AD0]\nQZSSC_MAXSECHANS=4\nSignal.3=dc 1\nSignal.9=sine 5 1\n",
         ", line 6: Signal.9: a channel the subsystem does not have (it has 4)"},
        {"[A:DIN0]\nSignal.0=dc 1\n", ", line 4: Signal.0: a channel the subsystem does not have (it has 0)"},
        {"AD=1\n[Board:A]\nDriver=M\n",
         ", line 5: [Board:A]: Driver: given again with another value than on line 2"},
    };
    std::vector<std::string> boards;
    const std::string file = (Dir / "boards.ini").string();
    for (const auto& c : refused) {
        UseBoardFile("[Board:A]\nDriver=D\n" + c.Keys);
        EXPECT_EQ(qzDaEnumBoards(CollectBoard, &boards), QZBOARDFILEFORMAT) << c.Keys;
        EXPECT_EQ(ErrorText(QZBOARDFILEFORMAT), "Board file is not valid: " + file + c.Problem) << c.Keys;
    }
    UseBoardFile("[Board:A]\nDriver=D\nAD=64\nCT=64\n[A:AD0]\nQZSSC_NUMCHANNELS=1024\nQZSSC_CGLDEPTH=4096\n"
                 "Signal.1023=dc 1\nRanges=" + Repeated("-1 1;", 4096) + "\n[A:AD63]\n");
    ASSERT_EQ(qzDaInitialize("A", Board), QZNOERROR);
    HDASS first = 0, last = 0, counter = 0, none = 0;
    EXPECT_EQ(qzDaGetDASS(Board, QZSS_AD, 0, first), QZNOERROR);
    EXPECT_EQ(qzDaGetDASS(Board, QZSS_AD, 63, last), QZNOERROR);
    EXPECT_EQ(qzDaGetDASS(Board, QZSS_CT, 63, counter), QZNOERROR);
    EXPECT_EQ(qzDaGetDASS(Board, QZSS_CT, 64, none), QZBADELEMENT);
    EXPECT_EQ(qzDaSetChannelListSize(first, 4096), QZNOERROR);
    EXPECT_EQ(qzDaSetChannelListEntry(first, 4095, 1023), QZNOERROR);
    uint32_t channels = 0;
    EXPECT_EQ(qzDaGetSSCaps(last, QZSSC_NUMCHANNELS, channels), QZNOERROR);
    EXPECT_EQ(channels, 16u);  // a subsystem without section is the default one
}

// Thirty thousand boards are read at once: each section is found by its name, not by a search along
// the others.
TEST_F(Driver, ABigBoardFileIsReadInOnePass) {
    constexpr int Boards = 30000;
    std::string text;
    for (int i = 0; i < Boards; ++i) text += "[Board:B" + std::to_string(i) + "]\nDriver=D\nAD=64\n";
    for (int i = 12300; i < 12400; ++i) text += "[B" + std::to_string(i) + ":AD5]\nQZSSC_MAXSECHANS=" + std::to_string(i % 100) + "\n";
    UseBoardFile(text);
    std::vector<std::string> boards;
    ASSERT_EQ(qzDaEnumBoards(CollectBoard, &boards), QZNOERROR);
    EXPECT_EQ(boards.size(), static_cast<size_t>(Boards));
    ASSERT_EQ(qzDaInitialize("B12345", Board), QZNOERROR);
    HDASS ss = 0;
    ASSERT_EQ(qzDaGetDASS(Board, QZSS_AD, 5, ss), QZNOERROR);
    uint32_t channels = 0;
    qzDaGetSSCaps(ss, QZSSC_MAXSECHANS, channels);
    EXPECT_EQ(channels, 45u);
}

TEST_F(Driver, SubsystemsCapabilitiesAndLists) {
    const HDASS ss = OpenAD("QZSSC_MAXSECHANS=8\nRanges=-10 10; 0 5\nGains=1 10\nQZSSCE_MAXTHROUGHPUT=250000\n");
    uint32_t count = 0;
    EXPECT_EQ(qzDaGetDevCaps(Board, QZDC_ADELEMENTS, count), QZNOERROR);
    EXPECT_EQ(count, 1u);
    HDASS other = 0;
    EXPECT_EQ(qzDaGetDASS(Board, QZSS_AD, 0, other), QZSSINUSE);
    EXPECT_EQ(qzDaGetDASS(Board, QZSS_AD, 1, other), QZBADELEMENT);
    uint32_t value = 0;
    EXPECT_EQ(qzDaGetSSCaps(ss, QZSSC_MAXSECHANS, value), QZNOERROR);
    EXPECT_EQ(value, 8u);
    EXPECT_EQ(qzDaGetSSCaps(ss, QZSSC_NUMCHANNELS, value), QZNOERROR);
    EXPECT_EQ(value, 8u);  // follows the single-ended channels
    EXPECT_EQ(qzDaGetSSCaps(ss, QZSSC_NUMGAINS, value), QZNOERROR);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(qzDaGetSSCaps(ss, QZSSCE_MAXTHROUGHPUT, value), QZBADCAPINDEX);  // only as a double
    double d = 0;
    EXPECT_EQ(qzDaGetSSCapsEx(ss, QZSSCE_MAXTHROUGHPUT, d), QZNOERROR);
    EXPECT_EQ(d, 250000.0);
    std::vector<std::pair<double, double>> ranges;
    auto collect = [](uint32_t, double v1, double v2, void* c) {
        static_cast<std::vector<std::pair<double, double>>*>(c)->emplace_back(v1, v2);
        return true;
    };
    EXPECT_EQ(qzDaEnumSSCaps(ss, QZENUM_RANGES, collect, &ranges), QZNOERROR);
    EXPECT_EQ(ranges, (std::vector<std::pair<double, double>>{{10, -10}, {5, 0}}));  // upper end first
    EXPECT_EQ(qzDaEnumSSCaps(ss, 99, collect, &ranges), QZBADLIST);
    EXPECT_EQ(qzDaReleaseDASS(ss), QZNOERROR);
    EXPECT_EQ(qzDaGetDASS(Board, QZSS_AD, 0, other), QZNOERROR);
    EXPECT_EQ(qzDaTerminate(Board), QZNOERROR);
    EXPECT_EQ(AcqSimOpenSubsystemCount(), 0u);
    EXPECT_EQ(qzDaConfig(other), QZBADSUBSYSTEM);
}

TEST_F(Driver, SettingsTheBoardRefuses) {
    const HDASS ss = OpenAD("Resolutions=12 16\nGains=1 2\nQZSSCE_BASECLOCK=1000000\nQZSSCE_MAXTHROUGHPUT=100000\n");
    EXPECT_EQ(qzDaSetResolution(ss, 14), QZBADRESOLUTION);
    EXPECT_EQ(qzDaSetResolution(ss, 16), QZNOERROR);
    EXPECT_EQ(qzDaSetGainListEntry(ss, 0, 4.0), QZBADGAIN);
    EXPECT_EQ(qzDaSetRange(ss, 5.0, -5.0), QZBADRANGE);
    EXPECT_EQ(qzDaSetEncoding(ss, QZ_ENC_2SCOMP), QZBADENCODING);
    EXPECT_EQ(qzDaSetClockSource(ss, QZ_CLK_EXTERNAL), QZBADCLOCKSOURCE);
    EXPECT_EQ(qzDaSetChannelListSize(ss, 33), QZBADLISTSIZE);
    EXPECT_EQ(qzDaSetChannelListEntry(ss, 0, 16), QZBADCHANNEL);
    EXPECT_EQ(qzDaSetChannelListEntryInhibit(ss, 0, true), QZNOINHIBIT);
    EXPECT_EQ(qzDaSetClockFrequency(ss, 0.0), QZBADFREQUENCY);
    // The clock is a whole divider of the base clock, within the throughput.
    double clock = 0;
    const std::pair<double, double> clocks[] = {{3000.0, 1000000.0 / 333}, {1e6, 100000.0}, {0.5, 1.0}};
    for (const auto& [asked, realised] : clocks) {
        EXPECT_EQ(qzDaSetClockFrequency(ss, asked), QZNOERROR);
        qzDaGetClockFrequency(ss, clock);
        EXPECT_DOUBLE_EQ(clock, realised) << asked;
    }
}

TEST_F(Driver, AFailureAskedForAnswersOnceThenTheCallWorksAgain) {
    const HDASS ss = OpenAD();
    AcqSimFailCall("qzDaConfig", QZINTERNAL);
    EXPECT_EQ(qzDaConfig(ss), QZINTERNAL);
    EXPECT_EQ(qzDaConfig(ss), QZNOERROR);
    AcqSimFailCall("qzDmGetValidSamples", QZDMINTERNAL, -1);
    uint32_t n = 0;
    EXPECT_EQ(qzDmGetValidSamples(1, n), QZDMINTERNAL);
    EXPECT_EQ(qzDmGetValidSamples(1, n), QZDMINTERNAL);
    AcqSimClearFailures();
    EXPECT_EQ(qzDmGetValidSamples(1, n), QZDMBADBUFFER);
}

TEST_F(Driver, AcquisitionFillsBuffersWithTheCodesOfTheSignals) {
    // Channel 0 a 50 Hz sine of 4 V, channel 1 at gain 2 a DC of 1.5 V; 12 bits over -10 .. 10 V.
    const HDASS ss = OpenAD("Gains=1 2\nSignal.0=sine 50 4\nSignal.1=dc 1.5\n");
    ASSERT_EQ(qzDaSetChannelListSize(ss, 2), QZNOERROR);
    ASSERT_EQ(qzDaSetChannelListEntry(ss, 1, 1), QZNOERROR);
    ASSERT_EQ(qzDaSetGainListEntry(ss, 1, 2.0), QZNOERROR);
    ASSERT_EQ(qzDaSetClockFrequency(ss, 20000.0), QZNOERROR);
    ASSERT_EQ(qzDaSetWndHandle(ss, Window, 7), QZNOERROR);
    // Two buffers of 20 ms, then one of a minute that the stop completes: the run holds a buffer to
    // fill however long the test is held up, and ends with the stop.
    QueueBuffers(ss, 2, 400);
    QueueBuffers(ss, 1, 1200000);
    ASSERT_EQ(qzDaStart(ss), QZNOERROR);
    EXPECT_EQ(qzDaConfig(ss), QZALREADYRUNNING);
    EXPECT_EQ(qzDaStart(ss), QZALREADYRUNNING);
    PumpUntil([&] { return Count(QZMSG_BUFFERDONE) >= 2; });
    ASSERT_EQ(Count(QZMSG_BUFFERDONE), 2);
    for (int block = 0; block < 2; ++block) {
        HBUF b = 0;
        ASSERT_EQ(qzDaGetBuffer(ss, b), QZNOERROR);
        ASSERT_NE(b, 0u);
        uint32_t valid = 0, width = 0;
        void* data = nullptr;
        qzDmGetValidSamples(b, valid);
        qzDmGetDataWidth(b, width);
        qzDmGetBufferPtr(b, data);
        ASSERT_EQ(valid, 400u);
        ASSERT_EQ(width, 2u);
        const auto* codes = static_cast<const uint16_t*>(data);
        for (int k = 0; k < 400; ++k) {
            const double t = (block * 400 + k) / 20000.0;
            const double volts = k % 2 == 0 ? 4.0 * std::sin(2 * std::numbers::pi * 50 * t) : 1.5 * 2.0;
            EXPECT_NEAR(codes[k], (volts + 10.0) / 20.0 * 4096.0, 0.5 + 1e-9) << k;
        }
        ASSERT_EQ(qzDaPutBuffer(ss, b), QZNOERROR);
    }
    ASSERT_EQ(qzDaStop(ss), QZNOERROR);
    PumpUntil([&] { return Count(QZMSG_QUEUESTOPPED) == 1; });
    EXPECT_EQ(Count(QZMSG_QUEUESTOPPED), 1);
    EXPECT_EQ(Count(QZMSG_BUFFERDONE), 3);  // the long one, completed by the stop
    TAcqSimQueue q;
    AcqSimGetQueue(ss, q);
    EXPECT_FALSE(q.Running);
    EXPECT_EQ(q.Queued + q.Filled, 3u);  // every buffer is still there
    EXPECT_EQ(Messages.back(), QZMSG_QUEUESTOPPED);
    EXPECT_EQ(qzDaConfig(ss), QZNOERROR);
}

// A stop completes the buffer being filled at once, with the samples it would have held; the
// subsystem is free for the next start as soon as the stop returns.
TEST_F(Driver, AStopFillsTheCurrentBufferAtOnceAndFreesTheSubsystem) {
    const HDASS ss = OpenAD("Signal.0=sine 50 4\n");
    ASSERT_EQ(qzDaSetClockFrequency(ss, 1000.0), QZNOERROR);
    ASSERT_EQ(qzDaSetWndHandle(ss, Window, 0), QZNOERROR);
    HBUF head = 0;
    ASSERT_EQ(qzDmCallocBuffer(0, 0, 60000, 2, head), QZNOERROR);  // a minute of samples
    ASSERT_EQ(qzDaPutBuffer(ss, head), QZNOERROR);
    QueueBuffers(ss, 1, 60000);
    ASSERT_EQ(qzDaStart(ss), QZNOERROR);
    PumpUntil([&] {
        uint32_t valid = 0;
        qzDmGetValidSamples(head, valid);
        return valid > 0;
    });
    ASSERT_EQ(qzDaStop(ss), QZNOERROR);
    TAcqSimQueue q;
    AcqSimGetQueue(ss, q);
    EXPECT_FALSE(q.Running);
    EXPECT_EQ(q.Filled, 1u);
    EXPECT_EQ(q.Queued, 1u);
    EXPECT_EQ(qzDaConfig(ss), QZNOERROR);
    PumpUntil([&] { return Count(QZMSG_QUEUESTOPPED) == 1; });
    EXPECT_EQ(Messages, (std::vector<UINT>{QZMSG_BUFFERDONE, QZMSG_QUEUESTOPPED}));
    HBUF filled = 0;
    ASSERT_EQ(qzDaGetBuffer(ss, filled), QZNOERROR);
    ASSERT_EQ(filled, head);
    uint32_t valid = 0;
    void* data = nullptr;
    qzDmGetValidSamples(filled, valid);
    qzDmGetBufferPtr(filled, data);
    ASSERT_EQ(valid, 60000u);
    const auto* codes = static_cast<const uint16_t*>(data);
    for (int k : {0, 1, 29999, 59999}) {
        const double volts = 4.0 * std::sin(2 * std::numbers::pi * 50 * k / 1000.0);
        EXPECT_NEAR(codes[k], (volts + 10.0) / 20.0 * 4096.0, 0.5 + 1e-9) << k;
    }
    ASSERT_EQ(qzDaPutBuffer(ss, filled), QZNOERROR);
    EXPECT_EQ(qzDaStart(ss), QZNOERROR);
    EXPECT_EQ(qzDaAbort(ss), QZNOERROR);
}

// The samples are written outside the driver's lock: while a fill is under way (held by the test
// before it writes), the host fetches a filled buffer, hands it back and looks at the queue.
TEST_F(Driver, TheHostHandsABufferBackWhileTheNextFills) {
    const HDASS ss = OpenAD("QZSSCE_MAXTHROUGHPUT=1000000\n");
    ASSERT_EQ(qzDaSetClockFrequency(ss, 1000000.0), QZNOERROR);
    ASSERT_EQ(qzDaSetWndHandle(ss, Window, 0), QZNOERROR);
    QueueBuffers(ss, 3, 64);
    AcqSimHoldFills(true);
    ASSERT_EQ(qzDaStart(ss), QZNOERROR);
    // What the host does runs on a thread of its own, so that a driver that kept its lock while the
    // fill waits fails the test instead of hanging it.
    const auto whileFilling = [](const std::function<void()>& Host) {
        auto done = std::async(std::launch::async, Host);
        const bool inTime = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!inTime) AcqSimHoldFills(false);
        done.get();
        return inTime;
    };
    // Every fill waits in turn until one waits with the first buffer filled.
    TAcqSimQueue q;
    for (;;) {
        ASSERT_TRUE(AcqSimAwaitHeldFill(60.0));
        ASSERT_TRUE(whileFilling([&] { AcqSimGetQueue(ss, q); }));
        if (q.Filled > 0) break;
        AcqSimReleaseHeldFill();
    }
    EXPECT_EQ(q.Queued, 2u);
    HBUF b = 0;
    ECODE got = QZINTERNAL, put = QZINTERNAL;
    ASSERT_TRUE(whileFilling([&] {
        got = qzDaGetBuffer(ss, b);
        put = qzDaPutBuffer(ss, b);
        AcqSimGetQueue(ss, q);
    }));
    EXPECT_EQ(got, QZNOERROR);
    EXPECT_NE(b, 0u);
    EXPECT_EQ(put, QZNOERROR);
    EXPECT_EQ(q.Filled, 0u);
    EXPECT_EQ(q.Queued, 3u);  // the one being filled, the one after it and the one handed back
    EXPECT_TRUE(q.Running);
    AcqSimHoldFills(false);
    EXPECT_EQ(qzDaAbort(ss), QZNOERROR);
}

// A clock of no runnable rate (a throughput of almost nothing that the base clock cannot divide down
// to, a base clock no divider of which falls within the throughput) is refused when the subsystem is
// configured or started; so is setting one. Single values need no clock. (A lower end above the upper
// is a board file that contradicts itself, refused when it is read.)
TEST_F(Driver, AClockTheBoardCannotRunIsRefused) {
    const std::string boards[] = {
        "QZSSCE_MAXTHROUGHPUT=1e-300\nQZSSCE_MINTHROUGHPUT=0\nQZSSCE_BASECLOCK=1e10\n",
        "QZSSCE_MAXTHROUGHPUT=900\nQZSSCE_MINTHROUGHPUT=600\nQZSSCE_BASECLOCK=1000\n",
    };
    for (const std::string& keys : boards) {
        const HDASS ss = OpenAD(keys);
        QueueBuffers(ss, 2, 100);
        EXPECT_EQ(qzDaConfig(ss), QZBADFREQUENCY) << keys;
        EXPECT_EQ(qzDaStart(ss), QZBADFREQUENCY) << keys;
        EXPECT_EQ(qzDaSetClockFrequency(ss, 1000.0), QZBADFREQUENCY) << keys;
        TAcqSimQueue q;
        AcqSimGetQueue(ss, q);
        EXPECT_FALSE(q.Running);
        ASSERT_EQ(qzDaSetDataFlow(ss, QZ_DF_SINGLEVALUE), QZNOERROR);
        EXPECT_EQ(qzDaConfig(ss), QZNOERROR) << keys;
        AcqSimReset();
    }
}

// The board's own throughput is the range of its clock, however slow or fast: a logger's 0.0005 Hz,
// a request below the lower end realised at that end, the fastest the simulation delivers; a base clock's
// divider keeps the clock within the throughput.
TEST_F(Driver, TheClockRunsWithinTheBoardsOwnThroughput) {
    struct TCase {
        std::string Keys;
        double Asked;
        double Realised;
    };
    const TCase cases[] = {
        {"QZSSCE_MINTHROUGHPUT=0.0001\n", 0.0005, 0.0005},
        {"QZSSCE_MINTHROUGHPUT=0.0001\n", 0.00001, 0.0001},
        {"QZSSCE_MINTHROUGHPUT=0\n", 1e-9, 1e-9},
        {"QZSSCE_MAXTHROUGHPUT=5e7\n", 5e7, 5e7},
        {"QZSSCE_MAXTHROUGHPUT=5e7\nQZSSCE_MINTHROUGHPUT=4e7\n", 1000.0, 4e7},
        {"QZSSCE_MAXTHROUGHPUT=300000\nQZSSCE_BASECLOCK=1000000\n", 300000.0, 250000.0},
        {"QZSSCE_MINTHROUGHPUT=300000\nQZSSCE_MAXTHROUGHPUT=400000\nQZSSCE_BASECLOCK=1000000\n", 300000.0,
         1e6 / 3},
    };
    for (const TCase& c : cases) {
        const HDASS ss = OpenAD(c.Keys);
        ASSERT_EQ(qzDaSetClockFrequency(ss, c.Asked), QZNOERROR) << c.Keys;
        double clock = 0;
        qzDaGetClockFrequency(ss, clock);
        EXPECT_DOUBLE_EQ(clock, c.Realised) << c.Keys;
        EXPECT_EQ(qzDaConfig(ss), QZNOERROR) << c.Keys;
        QueueBuffers(ss, 1, 10);
        ASSERT_EQ(qzDaStart(ss), QZNOERROR) << c.Keys;
        EXPECT_EQ(qzDaStop(ss), QZNOERROR);
        AcqSimReset();
    }
}

// A start whose thread cannot be made answers QZNOTHREAD and leaves the subsystem idle, so the next
// start works.
TEST_F(Driver, AStartWithoutAThreadAnswersQzNoThread) {
    const HDASS ss = OpenAD();
    QueueBuffers(ss, 2, 100);
    AcqSimFailDriverThread();
    EXPECT_EQ(qzDaStart(ss), QZNOTHREAD);
    TAcqSimQueue q;
    AcqSimGetQueue(ss, q);
    EXPECT_FALSE(q.Running);
    EXPECT_EQ(q.Queued, 2u);
    EXPECT_EQ(qzDaConfig(ss), QZNOERROR);
    EXPECT_EQ(qzDaStart(ss), QZNOERROR);
    EXPECT_EQ(qzDaAbort(ss), QZNOERROR);
}

// Nothing but a status leaves the driver, not even what a callback raises.
TEST_F(Driver, ACallbackThatRaisesEndsTheCallWithAStatus) {
    UseBoardFile("[Board:A]\nDriver=D\n");
    EXPECT_EQ(qzDaEnumBoards([](const std::string&, const std::string&, void*) -> bool { throw std::bad_alloc(); },
                             nullptr),
              QZNOMEMORY);
    EXPECT_EQ(qzDaEnumBoards([](const std::string&, const std::string&, void*) -> bool {
                  throw std::runtime_error("no");
              }, nullptr),
              QZINTERNAL);
}

TEST_F(Driver, AbortLeavesThePartBufferAtTheHeadAndFlushMovesItToTheFilledSide) {
    const HDASS ss = OpenAD();
    ASSERT_EQ(qzDaSetClockFrequency(ss, 1000.0), QZNOERROR);
    ASSERT_EQ(qzDaSetWndHandle(ss, Window, 0), QZNOERROR);
    HBUF head = 0;
    ASSERT_EQ(qzDmCallocBuffer(0, 0, 100000, 2, head), QZNOERROR);  // 100 seconds each
    ASSERT_EQ(qzDaPutBuffer(ss, head), QZNOERROR);
    QueueBuffers(ss, 1, 100000);
    ASSERT_EQ(qzDaStart(ss), QZNOERROR);
    EXPECT_EQ(qzDaFlushBuffers(ss), QZALREADYRUNNING);
    // Aborted once the head holds samples, however long the driver's thread takes to fill some.
    uint32_t filling = 0;
    PumpUntil([&] { return qzDmGetValidSamples(head, filling) == QZNOERROR && filling > 0; }, 30000);
    ASSERT_GT(filling, 0u);
    ASSERT_EQ(qzDaAbort(ss), QZNOERROR);
    TAcqSimQueue q;
    AcqSimGetQueue(ss, q);
    EXPECT_FALSE(q.Running);
    EXPECT_EQ(q.Queued, 2u);
    ASSERT_EQ(qzDaFlushBuffers(ss), QZNOERROR);
    HBUF first = 0, second = 0, none = 1;
    qzDaGetBuffer(ss, first);
    qzDaGetBuffer(ss, second);
    qzDaGetBuffer(ss, none);
    EXPECT_EQ(none, 0u);
    uint32_t valid1 = 0, valid2 = 1;
    qzDmGetValidSamples(first, valid1);
    qzDmGetValidSamples(second, valid2);
    EXPECT_GT(valid1, 0u);
    EXPECT_LT(valid1, 100000u);
    EXPECT_EQ(valid2, 0u);
    Application->ProcessMessages();
    EXPECT_TRUE(Messages.empty());  // an abort posts nothing
    EXPECT_EQ(qzDmFreeBuffer(first), QZNOERROR);
}

TEST_F(Driver, TheQueueRunningEmptyEndsWithQueueDoneOrOverrun) {
    const HDASS ss = OpenAD();
    ASSERT_EQ(qzDaSetClockFrequency(ss, 100000.0), QZNOERROR);
    ASSERT_EQ(qzDaSetWndHandle(ss, Window, 0), QZNOERROR);
    // Nobody fetches the filled buffers: they wait, so the end is an overrun.
    QueueBuffers(ss, 2, 2);
    ASSERT_EQ(qzDaStart(ss), QZNOERROR);
    PumpUntil([&] { return Count(QZMSG_OVERRUN) == 1; });
    EXPECT_EQ(Messages, (std::vector<UINT>{QZMSG_BUFFERDONE, QZMSG_BUFFERDONE, QZMSG_OVERRUN}));
    // Every filled buffer is taken and kept (well within the 100 ms to the next sample): the queue is done.
    for (int i = 0; i < 2; ++i) {
        HBUF b = 0;
        qzDaGetBuffer(ss, b);
        qzDaPutBuffer(ss, b);
    }
    ASSERT_EQ(qzDaSetClockFrequency(ss, 10.0), QZNOERROR);
    ASSERT_EQ(qzDaStart(ss), QZNOERROR);
    PumpUntil([&] {
        HBUF taken = 0;
        qzDaGetBuffer(ss, taken);
        return Count(QZMSG_QUEUEDONE) == 1;
    });
    EXPECT_EQ(Messages.back(), QZMSG_QUEUEDONE);
}

TEST_F(Driver, AQueuedBufferCannotBeFreed) {
    const HDASS ss = OpenAD();
    HBUF b = 0;
    ASSERT_EQ(qzDmCallocBuffer(0, 0, 10, 2, b), QZNOERROR);
    ASSERT_EQ(qzDaPutBuffer(ss, b), QZNOERROR);
    EXPECT_EQ(qzDaPutBuffer(ss, b), QZBUFFERINUSE);
    EXPECT_EQ(qzDmFreeBuffer(b), QZDMINUSE);
    ASSERT_EQ(qzDaFlushBuffers(ss), QZNOERROR);
    HBUF back = 0;
    qzDaGetBuffer(ss, back);
    EXPECT_EQ(back, b);
    EXPECT_EQ(qzDmFreeBuffer(b), QZNOERROR);
    EXPECT_EQ(AcqSimBufferCount(), 0u);
    EXPECT_EQ(qzDmCallocBuffer(0, 0, 10, 3, b), QZDMBADWIDTH);
    EXPECT_EQ(qzDmCallocBuffer(0, 0, 0, 2, b), QZDMBADSIZE);
}

TEST_F(Driver, SingleValuesReadTheSignalAndWriteTheOutputs) {
    UseBoardFile("[Board:Sim]\nDriver=SIMDRV\nDOUT=2\n[Sim:AD0]\nGains=1 2\nSignal.3=dc 2.5\nQZSSC_SUP_2SCOMP=1\n"
                 "[Sim:DOUT0]\nQZSSC_NUMCHANNELS=2\nResolutions=12\n[Sim:DOUT1]\nQZSSC_SUP_SINGLEVALUE=0\n");
    ASSERT_EQ(qzDaInitialize("Sim", Board), QZNOERROR);
    HDASS ad = 0, out = 0, bare = 0;
    ASSERT_EQ(qzDaGetDASS(Board, QZSS_AD, 0, ad), QZNOERROR);
    ASSERT_EQ(qzDaGetDASS(Board, QZSS_DOUT, 0, out), QZNOERROR);
    ASSERT_EQ(qzDaGetDASS(Board, QZSS_DOUT, 1, bare), QZNOERROR);
    AcqSimRecordCalls(true);
    int32_t code = 0;
    EXPECT_EQ(qzDaGetSingleValue(ad, code, 3, 1.0), QZWRONGDATAFLOW);
    ASSERT_EQ(qzDaSetDataFlow(ad, QZ_DF_SINGLEVALUE), QZNOERROR);
    // 2.5 V of -10 .. 10 V at 12 bits; at gain 2 it reads as 5 V; gain 0 reads at gain 1.
    const std::pair<double, int32_t> reads[] = {{1.0, 2560}, {2.0, 3072}, {0.0, 2560}};
    for (const auto& [gain, expected] : reads) {
        EXPECT_EQ(qzDaGetSingleValue(ad, code, 3, gain), QZNOERROR);
        EXPECT_EQ(code, expected) << gain;
    }
    EXPECT_EQ(qzDaGetSingleValue(ad, code, 3, 4.0), QZBADGAIN);
    EXPECT_EQ(qzDaGetSingleValue(ad, code, 16, 1.0), QZBADCHANNEL);
    ASSERT_EQ(qzDaSetEncoding(ad, QZ_ENC_2SCOMP), QZNOERROR);
    EXPECT_EQ(qzDaGetSingleValue(ad, code, 3, 1.0), QZNOERROR);
    EXPECT_EQ(code, 512);  // a quarter of the positive half

    EXPECT_EQ(qzDaPutSingleValue(out, 4095, 1, 1.0), QZNOERROR);
    EXPECT_EQ(qzDaPutSingleValue(out, 4096, 1, 1.0), QZBADOUTPUTVALUE);
    EXPECT_EQ(qzDaPutSingleValue(out, -1, 0, 1.0), QZBADOUTPUTVALUE);
    EXPECT_EQ(qzDaPutSingleValue(out, 1, 2, 1.0), QZBADCHANNEL);
    EXPECT_EQ(qzDaPutSingleValue(ad, 1, 0, 1.0), QZNOTSUPPORTED);
    EXPECT_EQ(qzDaSetDataFlow(bare, QZ_DF_SINGLEVALUE), QZBADDATAFLOW);
    EXPECT_EQ(qzDaPutSingleValue(bare, 1, 0, 1.0), QZNOSINGLEVALUE);
    uint32_t bits = 0;
    EXPECT_EQ(qzDaGetResolution(out, bits), QZNOERROR);
    EXPECT_EQ(bits, 12u);

    const auto puts = AcqSimCallsOf("qzDaPutSingleValue");
    ASSERT_EQ(puts.size(), 6u);
    EXPECT_EQ(puts[0].Subsystem, out);
    EXPECT_EQ(puts[0].Channel, 1u);
    EXPECT_EQ(puts[0].Value, 4095);
    EXPECT_EQ(puts[2].Value, -1);
    const auto gets = AcqSimCallsOf("qzDaGetSingleValue");
    ASSERT_EQ(gets.size(), 7u);
    EXPECT_EQ(gets[2].Gain, 2.0);
    EXPECT_EQ(gets[5].Channel, 16u);
    EXPECT_EQ(AcqSimCalls()[1].Function, "qzDaSetDataFlow");
    AcqSimReset();
    EXPECT_TRUE(AcqSimCalls().empty());
    uint32_t n = 0;
    qzDmGetValidSamples(1, n);
    EXPECT_TRUE(AcqSimCalls().empty());  // the record ended with the reset
}
