/*
 * Tests the helper functions for measurement data: splitting channel names, resolving file names,
 * converting values, packing short item definitions, and copying channel descriptions and sample
 * buffers. The tests share no objects, but FCurrentProjectPath is global, so the test that sets it
 * clears it again. The sample buffers are released by hand with FreeDataDouble.
 */
#include "framework/XqMeasData.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/XqHostConnection.h"
#include "platform/core/classes.h"
#include "platform/core/sanitizer.h"
#include "platform/core/sysutils.h"

TEST(MeasData, NameHelpers) {
    struct Case {
        const char* name;
        int number;
        const char* postfix;
        const char* channelPart;
    };
    // "Ch_01" shows that the underscore belongs to the postfix text but not to the number.
    // "99999999999" does not fit an int and gives -1 while its text is kept. With several points
    // the part after the last one counts, and a name that ends in a point is returned whole.
    const Case cases[] = {
        {"Channel 12", 12, "12", "Channel 12"},
        {"AD1.Volt", -1, "", "Volt"},
        {"Ch_01", 1, "_01", "Ch_01"},
        {"99999999999", -1, "99999999999", "99999999999"},
        {"Scope.", -1, "", "Scope."},
        {"AD1.Sub.Ch3", 3, "3", "Ch3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPostfixNumberFromName(c.name), c.number) << c.name;
        EXPECT_EQ(GetPostfixStringFromName(c.name), c.postfix) << c.name;
        EXPECT_EQ(GetChannelPartFromChannelName(c.name), c.channelPart) << c.name;
    }
    TStringList list;
    list.Add("AD1.Volt");
    list.Add("AD2.Amp");
    int index = 7;
    EXPECT_FALSE(ExistDoubleChannelPartEntries(list));
    EXPECT_TRUE(FindChannelPartOriginIndex(list, "X.Amp", index, false));
    EXPECT_EQ(index, 1);
    // With the last argument true the shared part "Amp" is not enough for a match; the miss sets
    // index to -1.
    EXPECT_FALSE(FindChannelPartOriginIndex(list, "X.Amp", index, true));
    EXPECT_EQ(index, -1);
    list.Add("AD3.Volt");
    EXPECT_TRUE(ExistDoubleChannelPartEntries(list));
}

TEST(MeasData, ExtendFilenameResolvesAgainstTheProject) {
    FCurrentProjectPath = "/data/projects/rig.qvx";
    // A path with a drive letter counts as complete and is returned unchanged, as is one that
    // starts with a slash.
    EXPECT_EQ(ExtendFilename("C:\\data\\x.rvx"), "C:\\data\\x.rvx");
    EXPECT_EQ(ExtendFilename("/tmp/x.rvx"), "/tmp/x.rvx");
    // The project's file name is dropped and its directory put in front.
    EXPECT_EQ(ExtendFilename("x.rvx"), "/data/projects/x.rvx");
    FCurrentProjectPath.clear();
}

TEST(MeasData, VarAsTypeReadsPointWhateverTheSeparator) {
    TFormatSettingsGuard comma(',');
    // The active decimal separator is the comma, yet the point in the text is still read as the
    // decimal point.
    EXPECT_DOUBLE_EQ(HVKVarAsType(Variant("1.5"), varDouble).AsDouble(), 1.5);
    EXPECT_EQ(HVKVarAsType(Variant(3), varString).AsString(), "3");
}

TEST(MeasData, ShortDefTextRoundTrips) {
    TFormatSettingsGuard comma(',');
    const std::string text = CreateShortDef(3, 0.0, 0.125, 1, 2, 0xFFFFFFFFu, 1.0, -0.5, 192);
    EXPECT_EQ(text.substr(0, 2), "3 ");
    // Low and high are packed into one 64-bit number: 2 * 4294967296 + 1 = 8589934593.
    EXPECT_NE(text.find(" 8589934593 "), std::string::npos);
    int32_t channel, low, high, counter, kind;
    double xs, xe, factor, offset;
    // The blanks put in front must be skipped by the parser.
    ASSERT_TRUE(ParseShortItemDef("  " + text, channel, xs, xe, low, high, counter, factor, offset, kind));
    EXPECT_EQ(channel, 3);
    EXPECT_EQ(xe, 0.125);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 2);
    // The counter was written from 0xFFFFFFFF and comes back in a signed 32-bit variable, where
    // the same bits mean -1.
    EXPECT_EQ(counter, -1);
    EXPECT_EQ(offset, -0.5);
    EXPECT_EQ(kind, 192);
    EXPECT_FALSE(ParseShortItemDef("3 0 x", channel, xs, xe, low, high, counter, factor, offset, kind));
    // A text that ends before the last field is refused, just like one with a field that is no
    // number.
    EXPECT_FALSE(ParseShortItemDef("3 0 1 5", channel, xs, xe, low, high, counter, factor, offset, kind));
}

TEST(MeasData, ChannelDescriptionCopyLeavesGain) {
    TXqMSExChannelInformation a;
    a.Name = "Volt";
    a.Gain = 8;
    a.Coefficients[6] = 2.0;
    TXqMSExChannelInformation b(a);
    EXPECT_EQ(b.Name, "Volt");
    // Gain is the exception: the copy holds 0 and not the 8 of the source, while the name and the
    // coefficients are taken over.
    EXPECT_EQ(b.Gain, 0);
    EXPECT_EQ(b.Coefficients[6], 2.0);
    EXPECT_EQ(b.ScaleX2, 1.0);
    EXPECT_TRUE(b.AutoRange);
}

TEST(MeasDataDeathTest, ASecondFreeAndAUseAfterFreeOfASampleBufferAreReportedAtOnce) {
#if !QV_ADDRESS_SANITIZER
    GTEST_SKIP() << "only the address sanitizer watches freed buffers";
#else
    // In this style the child process starts the test program anew instead of merely forking,
    // which suits a program that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Copying a TRkDataDouble copies the pointer, not the samples, so a and copy name one buffer
    // and it is freed twice.
    EXPECT_DEATH(
        {
            TRkDataDouble a = AllocDataDouble(64);
            TRkDataDouble copy = a;
            FreeDataDouble(a);
            FreeDataDouble(copy);
        },
        "double-free");
    // The volatile pointer keeps the compiler from dropping a write whose result is not read.
    EXPECT_DEATH(
        {
            TRkDataDouble a = AllocDataDouble(64);
            volatile double* kept = a.Data;
            FreeDataDouble(a);
            kept[3] = 1.0;
        },
        "use-after-free");
#endif
}

TEST(MeasData, ACopiedBufferHoldsTheSameValuesInABufferOfItsOwn) {
    TRkDataDouble a = AllocDataDouble(3);
    a.Data[0] = 1.5;
    a.Data[2] = -2.0;
    TRkDataDouble copy = CopyDataDouble(a);
    ASSERT_EQ(copy.Count, 3);
    EXPECT_NE(copy.Data, a.Data);
    // The middle sample was not set by the test, so the 0.0 also shows that AllocDataDouble hands
    // out zeroed samples.
    EXPECT_EQ((std::vector<double>(copy.Data, copy.Data + 3)), (std::vector<double>{1.5, 0.0, -2.0}));
    FreeDataDouble(a);
    FreeDataDouble(copy);
    // An empty buffer copies to an empty one with a null pointer, so nothing has to be freed here.
    TRkDataDouble empty = CopyDataDouble(TRkDataDouble{});
    EXPECT_EQ(empty.Data, nullptr);
    EXPECT_EQ(empty.Count, 0);
}
