#include "chart/UHVKGrafyxTypes.h"

#include <cstring>

#include <gtest/gtest.h>

TEST(HVKGrafyxTypes, ElementSizes) {
    const struct {
        int code, size;
    } cases[] = {{2, 2}, {3, 4}, {4, 4}, {5, 8}, {7, 8}, {14, 2}, {15, 4}, {16, 1}, {17, 1},
                 {0, 0}, {6, 0}, {18, 0}, {19, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(HVKElementSize(c.code), c.size) << c.code;
}

TEST(HVKGrafyxTypes, ElementsAreReadWithTheirWidthAndSign) {
    unsigned char ones[8];
    std::memset(ones, 0xFF, sizeof ones);
    const struct {
        int code;
        double value;
    } cases[] = {{hvkSmallInt, -1}, {hvkInteger, -1}, {hvkShortInt, -1}, {hvkByte, 255},
                 {hvkWord, 65535}, {hvkCardinal, 4294967295.0}, {hvkDateTime, 0}, {19, 0}};
    for (const auto& c : cases) EXPECT_EQ(HVKElementValue(ones, c.code), c.value) << c.code;
    // not aligned, as inside a file's read buffer
    unsigned char raw[9] = {};
    double d = 2.5;
    std::memcpy(raw + 1, &d, 8);
    EXPECT_EQ(HVKElementValue(raw + 1, hvkDouble), 2.5);
    float f = -0.75f;
    std::memcpy(raw + 1, &f, 4);
    EXPECT_EQ(HVKElementValue(raw + 1, hvkSingle), -0.75);
}

TEST(HVKGrafyxTypes, PrintingSwitchesStartOff) {
    EXPECT_FALSE(ForceBlackAndWhite);
    EXPECT_FALSE(IsPrinting);
    EXPECT_EQ(hvkgsLogdB, 5);
    EXPECT_EQ(hvkStar, 1);
}
