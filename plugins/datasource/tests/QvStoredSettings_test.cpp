/*
 * Checks how numbered keys and sections of a settings text are collected, counted as a run from 0
 * and refused when a number or a section does not fit. Each case builds its ini object in memory
 * from literal text, and a refusal shows as the message of the EReadError thrown.
 */
#include "plugins/datasource/QvStoredSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "toolkit/UQvPropIniFile.h"

namespace {

TQvPropIniFile Ini(const std::string& Text) {
    TStringList lines;
    lines.SetText(Text);
    return TQvPropIniFile(&lines);
}

// Turns the throw into a value: the error's message, or an empty string when the sections pass.
std::string Refusal(const TQvPropIniFile& Ini) {
    try {
        RefuseRepeatedSections(Ini);
    } catch (const EReadError& e) {
        return e.Message();
    }
    return "";
}

}  // namespace

TEST(StoredSettings, NumbersAreThoseALookUpOfPrefixAndNumberFinds) {
    // As "CGL." + IntToStr(i) finds them: any letter case, no sign, no leading zero, no blank.
    const TQvPropIniFile ini = Ini("[Device]\nCGL.Count=9\nCGL.0=a\ncgl.2=b\nCGL.01=c\nCGL.-1=d\nCGL.3 =e\nCGL.12=f\n"
                                   "[Channel.1]\n[CHANNEL.4]\n[Channel.x]\n[BitChannel.7]\n");
    EXPECT_EQ(StoredNumbers(ini, "Device", "CGL."), (std::set<int>{0, 2, 12}));
    EXPECT_EQ(StoredNumbers(ini, "", "Channel."), (std::set<int>{1, 4}));
    EXPECT_EQ(StoredNumbers(ini, "Missing", "CGL."), std::set<int>{});
}

TEST(StoredSettings, ARunFromZeroIsCountedAndAGapBeforeALaterNumberRefused) {
    const auto name = [](int i) { return Quoted("Key" + std::to_string(i)); };
    EXPECT_EQ(StoredRun({}, name), 0);
    EXPECT_EQ(StoredRun({0, 1, 2}, name), 3);
    EXPECT_EQ(FirstMissing({1, 2}), 0);
    try {
        // 3 is stored without a 2, so the callback is asked to name number 2.
        StoredRun({0, 1, 3}, name);
        FAIL() << "taken";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "\"Key2\" is missing before later ones");
    }
}

TEST(StoredSettings, ASectionTwiceIsRefused) {
    EXPECT_EQ(Refusal(Ini("[A]\nx=1\n[B]\n")), "");
    // The letter case does not tell [A] from [a].
    EXPECT_EQ(Refusal(Ini("[A]\nx=1\n[B]\n[a]\ny=2\n")), "section \"a\" comes twice");
}
