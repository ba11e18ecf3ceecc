#include <gtest/gtest.h>

#include "platform/core/classes.h"
#include "platform/ui/stdctrls.h"
#include "signal/xqCommon.h"

TEST(XqCommon, ComboBoxOffersEveryPrefixAndSelectsTheGivenOne) {
    TComboBox box(nullptr);
    box.Items()->Add("left over");
    EXPECT_EQ(InitSIComboBox(&box, sipKilo), 13);
    ASSERT_EQ(box.Items()->Count(), 21);
    EXPECT_EQ(box.Items()->Strings(0), "None []");
    EXPECT_EQ(box.Items()->Strings(7), "Micro [\u00b5]");
    EXPECT_EQ(box.Items()->Strings(11), "Deca [da]");
    EXPECT_EQ(box.Items()->Strings(13), "Kilo [k]");
    EXPECT_EQ(box.Items()->Strings(20), "Yotta [Y]");
    EXPECT_NE(box.Items()->Objects(13), nullptr);

    EXPECT_EQ(InitSIComboBox(&box, static_cast<TSiPrefixesId>(25)), -1);
    EXPECT_EQ(box.Items()->Count(), 21);
    EXPECT_EQ(InitSIComboBox(nullptr, sipKilo), -1);
}

TEST(XqCommon, ReadingAndSettingTheSelection) {
    TComboBox box(nullptr);
    InitSIComboBox(&box, static_cast<TSiPrefixesId>(-1));
    TSiPrefixesId id = sipMega;
    EXPECT_FALSE(GetSIFromComboBox(&box, id));
    EXPECT_EQ(id, sipMega);
    EXPECT_FALSE(GetSIFromComboBox(nullptr, id));

    EXPECT_TRUE(SetSIOnComboBox(&box, sipMilli));
    EXPECT_TRUE(GetSIFromComboBox(&box, id));
    EXPECT_EQ(id, sipMilli);
    EXPECT_FALSE(SetSIOnComboBox(&box, static_cast<TSiPrefixesId>(21)));
    EXPECT_FALSE(SetSIOnComboBox(nullptr, sipMilli));
    EXPECT_EQ(box.ItemIndex(), sipMilli);
}

TEST(XqCommon, PrefixRecords) {
    struct Case {
        TSiPrefixesId Id;
        const char* Name;
        const char* Symbol;
        double Factor;
        const char* LongName;
    };
    const Case cases[] = {
        {sipNone, "None", "", 1, "None"},
        {sipYocto, "Yocto", "y", 1e-24, "Quadrillionstel"},
        {sipMikro, "Micro", "\u00b5", 1e-6, "Millionstel"},
        {sipDeka, "Deca", "da", 10, "Zehn"},
        {sipGiga, "Giga", "G", 1e9, "Milliarde Mrd. 1)"},
        {sipYotta, "Yotta", "Y", 1e24, "Quadrillion"},
    };
    for (const Case& c : cases) {
        TSiPrefixesStruct info;
        ASSERT_TRUE(GetSIInfos(c.Id, info)) << c.Name;
        EXPECT_EQ(info.Name, c.Name);
        EXPECT_EQ(info.Symbol, c.Symbol);
        EXPECT_EQ(info.Factor, c.Factor);
        EXPECT_EQ(info.LongName, c.LongName);
    }
    TSiPrefixesStruct info;
    info.Name = "kept";
    EXPECT_FALSE(GetSIInfos(static_cast<TSiPrefixesId>(21), info));
    EXPECT_FALSE(GetSIInfos(static_cast<TSiPrefixesId>(-1), info));
    EXPECT_EQ(info.Name, "kept");
}
