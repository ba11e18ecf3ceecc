#include "toolkit/UZmDataReduction.h"

#include <gtest/gtest.h>

#include "platform/ui/stdctrls.h"

TEST(DataReductionTest, Layout) {
    TDataReduction panel(nullptr);
    EXPECT_EQ(panel.BoundsRect(), Bounds(32, 32, 313, 217));
    EXPECT_EQ(panel.Anchors(), (TAnchors{akLeft, akTop, akRight}));
    EXPECT_EQ(panel.BevelOuter(), bvNone);
    const struct {
        TRadioButton* Button;
        const char* Name;
        const char* Caption;
        int Top;
    } rows[] = {
        {panel.FRBDataReductionFirstValue, "FRBDataReductionFirstValue", "First value in buffer", 8},
        {panel.FRBDataReductionLastValue, "FRBDataReductionLastValue", "Last value in buffer", 32},
        {panel.FRBDataReductionAverage, "FRBDataReductionAverage", "Average of buffer", 56},
        {panel.FRBDataReductionMinimum, "FRBDataReductionMinimum", "Minimum of buffer", 80},
        {panel.FRBDataReductionMaximum, "FRBDataReductionMaximum", "Maximum of buffer", 104},
        {panel.FRBDataReductionRMS, "FRBDataReductionRMS", "RMS of buffer", 128},
        {panel.FRBDataReductionStandardDerivation, "FRBDataReductionStandardDerivation",
         "Standard deviation of buffer", 152},
    };
    for (int code = 0; code < 7; ++code) {
        ASSERT_NE(rows[code].Button, nullptr);
        EXPECT_EQ(rows[code].Button->Name(), rows[code].Name);
        EXPECT_EQ(rows[code].Button->Caption(), rows[code].Caption);
        EXPECT_EQ(rows[code].Button->BoundsRect(), Bounds(0, rows[code].Top, 313, 17));
        EXPECT_EQ(rows[code].Button->TabOrder(), code);
        EXPECT_EQ(rows[code].Button->Parent(), &panel);
    }
}

TEST(DataReductionTest, SelectAndRead) {
    TDataReduction panel(nullptr);
    EXPECT_EQ(panel.GetSelectedDataReduction(), 0);  // none checked reads as "First value in buffer"
    for (int code = 0; code < 7; ++code) {
        panel.SelectDataReduction(code);
        EXPECT_EQ(panel.GetSelectedDataReduction(), code);
    }
    panel.SelectDataReduction(7);
    panel.SelectDataReduction(-1);
    EXPECT_EQ(panel.GetSelectedDataReduction(), 6);
    EXPECT_TRUE(panel.FRBDataReductionStandardDerivation->Checked());
    EXPECT_FALSE(panel.FRBDataReductionRMS->Checked());
}
