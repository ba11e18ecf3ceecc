/*
 * Runs the error, board list and capability helpers against the simulated driver. A test describes
 * its boards in a TBoardFile, which must stay alive while they are used, or injects a failure into
 * a named driver call. The capability tests then open the board and ask it for a subsystem handle,
 * in that order, before calling the helper. The reset after each test drops the simulator's state,
 * which the tests share.
 */
#include "daq/xqTrellion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "daq/tests/daqtest.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"

using daqtest::TBoardFile;

namespace {

std::vector<std::string> Lines(const TStringList& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
    return lines;
}

struct Trellion : ::testing::Test {
    void TearDown() override { AcqSimReset(); }
};

}  // namespace

TEST_F(Trellion, CheckErrorRaisesWithTheCodeAndTheDriverText) {
    EXPECT_NO_THROW(CheckError(QZNOERROR));
    try {
        CheckError(QZBADRANGE);
        FAIL();
    } catch (const EQvRkTrellion& e) {
        EXPECT_EQ(e.ErrorCode, QZBADRANGE);
        EXPECT_EQ(e.Message(), "Range not supported");
    }
}

// Both threads raise different codes 2000 times, so a text buffer shared between them would show
// up as a mismatch. Mismatches are counted in an atomic, and both joins come before the count is
// read and before the captured locals go away.
TEST_F(Trellion, CheckErrorOnTwoThreadsGivesEachItsOwnText) {
    std::atomic<int> wrong{0};
    auto raise = [&](uint32_t code, const std::string& text) {
        for (int i = 0; i < 2000; ++i) {
            try {
                CheckError(code);
            } catch (const EQvRkTrellion& e) {
                if (e.Message() != text || e.ErrorCode != code) ++wrong;
            }
        }
    };
    std::thread a(raise, QZBADCHANNEL, "Invalid channel number");
    std::thread b(raise, QZNOBOARDSINSTALLED, "No boards installed");
    a.join();
    b.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(Trellion, BoardListEndsWithTheSimulatedBoardUnlessTheEnumerationFailed) {
    TStringList names, drivers;
    GetBoards(names, drivers);  // no board file: none installed
    EXPECT_EQ(Lines(names), std::vector<std::string>{"SampleSource"});
    EXPECT_EQ(Lines(drivers), std::vector<std::string>{"SampleSource"});
    {
        TBoardFile file("[Board:DT-16]\nDriver=DT16\n[Board:Other]\nDriver=OTH\n");
        // The lists still hold the entry from the first call; expecting exactly three lines shows
        // that they are refilled, not appended to.
        GetBoards(names, drivers);
        EXPECT_EQ(Lines(names), (std::vector<std::string>{"DT-16", "Other", "SampleSource"}));
        EXPECT_EQ(Lines(drivers), (std::vector<std::string>{"DT16", "OTH", "SampleSource"}));
        AcqSimFailCall("qzDaEnumBoards", QZINTERNAL);
        // A failed enumeration empties both lists, leaving out even the simulated board, and
        // raises nothing.
        GetBoards(names, drivers);
        EXPECT_EQ(names.Count(), 0);
        EXPECT_EQ(drivers.Count(), 0);
    }
    // The block above has ended, so the earlier guard has already unset the variable that this one
    // sets again.
    TBoardFile broken("[Board:X]\n");  // a board without a driver
    GetBoards(names, drivers);
    EXPECT_EQ(names.Count(), 0);
}

// Why the boards cannot be listed reaches the caller with the driver's status and text: the board
// file's name, the line and the reason.
TEST_F(Trellion, CheckBoardsRaisesWhatTheEnumerationFoundWrong) {
    EXPECT_NO_THROW(CheckBoards());  // no board file: none installed
    // Turns the outcome into one string, the code and then the text, or "nothing" when no error
    // was raised, so that each case below is a single comparison.
    const auto raised = [] {
        try {
            CheckBoards();
        } catch (const EQvRkTrellion& e) {
            return std::to_string(e.ErrorCode) + " " + e.Message();
        }
        return std::string("nothing");
    };
    {
        TBoardFile file("[Board:DT-16]\nDriver=DT16\n");
        EXPECT_EQ(raised(), "nothing");
        AcqSimFailCall("qzDaEnumBoards", QZINTERNAL);
        EXPECT_EQ(raised(), std::to_string(QZINTERNAL) + " Internal driver error");
    }
    {
        // The count of 100000 stands on the third line of the file, which is the line number the
        // message must name.
        TBoardFile broken("[Board:X]\nDriver=D\nAD=100000\n");
        EXPECT_EQ(raised(), std::to_string(QZBOARDFILEFORMAT) + " Board file is not valid: " + broken.Path.string() +
                                ", line 3: AD: more than 64 elements of a type on a board");
    }
    TBoardFile missing("");
    // Removing only the file leaves the setting pointing at a path that does not exist. That is an
    // error, whereas no setting at all counts as no boards installed.
    std::filesystem::remove(missing.Path);
    EXPECT_EQ(raised(), std::to_string(QZBOARDFILE) + " Board file cannot be read: Cannot open file \"" +
                            missing.Path.string() + "\". No such file");
}

TEST_F(Trellion, CapabilitiesArePresetAndReadWithoutRaising) {
    TBoardFile file("[Board:B]\nDriver=D\n[B:AD0]\nQZSSC_CGLDEPTH=16\nQZSSCE_MAXTHROUGHPUT=50000\n");
    TQvSubsystemCaps caps;
    // Filling with 7 makes untouched entries visible: they still read 7 after the call for board
    // 0, while the call with a real board overwrites them.
    caps.fill(7);
    GetSubSystemCapabilities(0, 5, caps);
    EXPECT_EQ(caps[0], 7u);  // board 0: untouched
    HDEV board = 0;
    HDASS ss = 0;
    ASSERT_EQ(qzDaInitialize("B", board), QZNOERROR);
    ASSERT_EQ(qzDaGetDASS(board, QZSS_AD, 0, ss), QZNOERROR);
    GetSubSystemCapabilities(board, ss, caps);
    EXPECT_EQ(caps[QZSSC_CGLDEPTH], 16u);
    EXPECT_EQ(caps[QZSSC_SUP_2SCOMP], 0u);
    EXPECT_EQ(caps[QZSSCE_MAXTHROUGHPUT], 1u);  // not answered as an integer: keeps its preset
    TQvSubsystemCapsEx ex;
    // The -1.0 fill proves that the 0.0 expected at index 6 was written by the call and not left
    // over.
    ex.fill(-1.0);
    GetExtendedSubsystemCapabilities(board, ss, ex);
    EXPECT_EQ(ex[0], 50000.0);
    EXPECT_EQ(ex[6], 0.0);  // no base clock
    AcqSimFailCall("qzDaGetSSCaps", QZINTERNAL, -1);
    EXPECT_NO_THROW(GetSubSystemCapabilities(board, ss, caps));
    // The depth falls from the 16 read earlier to its preset 1, so the presets are written anew on
    // each call and a failed query leaves them standing.
    EXPECT_EQ(caps[QZSSC_CGLDEPTH], 1u);
}

TEST_F(Trellion, CapabilityListsAsLinesInTheLocalNumberForm) {
    TBoardFile file("[Board:B]\nDriver=D\n[B:AD0]\nRanges=-2.5 2.5; 0 10\nGains=1 2.5\n");
    HDEV board = 0;
    HDASS ss = 0;
    ASSERT_EQ(qzDaInitialize("B", board), QZNOERROR);
    ASSERT_EQ(qzDaGetDASS(board, QZSS_AD, 0, ss), QZNOERROR);
    TStringList list;
    // This entry must be gone after the first call, since the list is replaced.
    list.Add("old");
    {
        // The comma applies only to the lines produced within this block. The board file keeps its
        // decimal points, and its semicolon separates the ranges, so "-2.5 2.5; 0 10" becomes two
        // lines.
        TFormatSettingsGuard comma(',');
        GetSSCaps(ss, list, QZENUM_RANGES);
        EXPECT_EQ(Lines(list), (std::vector<std::string>{"-2,5 2,5", "0 10"}));
        GetSSCaps(ss, list, QZENUM_GAINS);
        EXPECT_EQ(Lines(list), (std::vector<std::string>{"1", "2,5"}));
    }
    // A list kind of 7 raises, yet the list is emptied first: the two gains from the call before
    // are gone.
    EXPECT_THROW(GetSSCaps(ss, list, 7), EQvRkTrellion);
    EXPECT_EQ(list.Count(), 0);
}
