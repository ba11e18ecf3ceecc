#include "chart/UVarConverter.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/variant.h"

namespace {

Variant ArrayOf(TVarType type, const std::vector<double>& values) {
    Variant a = VarArrayCreate({0, static_cast<int>(values.size()) - 1}, type);
    for (size_t i = 0; i < values.size(); ++i) {
        Variant v = type == varCurrency ? Variant::FromCurrency(values[i]) : Variant(values[i]);
        VarArrayPut(a, type == varCurrency ? v : VarAsType(v, type), {static_cast<int>(i)});
    }
    return a;
}

std::vector<double> ValuesOf(const Variant& a) {
    std::vector<double> out;
    for (int i = VarArrayLowBound(a, 1); i <= VarArrayHighBound(a, 1); ++i) out.push_back(VarArrayGet(a, {i}).AsDouble());
    return out;
}

}  // namespace

TEST(VarConverter, ArraysBetweenTheSixTypes) {
    struct Case {
        TVarType from;
        std::vector<double> source;
        TVarType to;
        double scale, offset;
        std::vector<double> expected;
    } cases[] = {
        {varSmallint, {100, -3}, varDouble, 0.5, 1, {51.0, -0.5}},
        {varDouble, {2.5, 3.5}, varInteger, 1, 0, {2, 4}},        // halves to even
        {varInteger, {70000}, varSmallint, 1, 0, {4464}},          // the low 16 bits
        {varInteger, {-1, 300}, varByte, 1, 0, {255, 44}},
        {varByte, {255}, varSmallint, 1, 0, {255}},                // a byte widens without sign
        {varSmallint, {-2}, varInteger, 1, 0, {-2}},
        {varCurrency, {1.5}, varInteger, 1, 0, {2}},
        {varCurrency, {1.5}, varInteger, 2, 0, {3}},
        {varCurrency, {1.25}, varDouble, 2, 1, {3.5}},
        {varSingle, {0.5}, varCurrency, 3, 0.25, {1.75}},
        {varByte, {7}, varCurrency, 1, 0, {7}},
        {varDouble, {1000.4}, varByte, 1, 0, {232}},               // 1000 wraps to its low byte
    };
    for (const Case& c : cases) {
        Variant dest;
        EXPECT_TRUE(ConvertVariant(ArrayOf(c.from, c.source), dest, c.to, c.scale, c.offset));
        EXPECT_EQ(VarType(dest), varArray | c.to);
        EXPECT_EQ(ValuesOf(dest), c.expected) << VarTypeAsText(c.from) << " -> " << VarTypeAsText(c.to);
    }
}

TEST(VarConverter, ScalingTheSameTypeLeavesTheSourceAlone) {
    const Variant doubles = ArrayOf(varDouble, {1.5, -2});
    Variant dest;
    EXPECT_TRUE(ConvertVariant(doubles, dest, varDouble, 2, 0));
    EXPECT_EQ(ValuesOf(dest), (std::vector<double>{3, -4}));
    EXPECT_EQ(ValuesOf(doubles), (std::vector<double>{1.5, -2}));

    const Variant small = ArrayOf(varSmallint, {5});
    EXPECT_TRUE(ConvertVariant(small, dest, varSmallint, 0.5, 0));
    EXPECT_EQ(ValuesOf(dest), (std::vector<double>{2}));
    EXPECT_EQ(ValuesOf(small), (std::vector<double>{5}));

    EXPECT_TRUE(ConvertVariant(ArrayOf(varCurrency, {1.5}), dest, varCurrency, 2, 1));
    EXPECT_EQ(ValuesOf(dest), (std::vector<double>{4}));
    EXPECT_TRUE(ConvertVariant(ArrayOf(varInteger, {3}), dest, varInteger, 1, 0));  // plain: a copy
    EXPECT_EQ(ValuesOf(dest), (std::vector<double>{3}));
}

TEST(VarConverter, RefusalsAndStops) {
    const double huge = 1e300;
    Variant dest = Variant(1);
    Variant variants = VarArrayOf({Variant(1), Variant(2)});
    EXPECT_FALSE(ConvertVariant(variants, dest, varDouble, 1, 0));
    EXPECT_TRUE(VarIsEmpty(dest));
    EXPECT_FALSE(ConvertVariant(variants, dest, varVariant, 2, 0));
    EXPECT_TRUE(VarIsEmpty(dest));

    Variant flags = VarArrayCreate({0, 1}, varBoolean);
    EXPECT_FALSE(ConvertVariant(flags, dest, varDouble, 1, 0));
    EXPECT_TRUE(VarIsEmpty(dest));
    EXPECT_FALSE(ConvertVariant(flags, dest, varBoolean, 2, 0));  // the same type: an unscaled copy
    EXPECT_EQ(VarType(dest), varArray | varBoolean);

    // A value that cannot be rounded stops the conversion; the elements from it on stay 0.
    EXPECT_FALSE(ConvertVariant(ArrayOf(varDouble, {4, huge, 6}), dest, varInteger, 1, 0));
    EXPECT_EQ(ValuesOf(dest), (std::vector<double>{4, 0, 0}));
    EXPECT_FALSE(ConvertVariant(ArrayOf(varInteger, {4, 5}), dest, varInteger, huge, 0));
    EXPECT_EQ(VarType(dest), varArray | varInteger);
}

TEST(VarConverter, SingleValues) {
    Variant dest;
    EXPECT_TRUE(ConvertVariant(Variant(7), dest, varDouble, 1, 0));
    EXPECT_EQ(VarType(dest), varDouble);
    EXPECT_EQ(dest.AsDouble(), 7.0);
    EXPECT_TRUE(ConvertVariant(Variant("2.5"), dest, varSingle, 2, 1));
    EXPECT_DOUBLE_EQ(dest.AsDouble(), 6.0);
    EXPECT_TRUE(ConvertVariant(Variant(5), dest, varInteger, 2, 0));
    EXPECT_DOUBLE_EQ(dest.AsDouble(), 10.0);
    EXPECT_FALSE(ConvertVariant(Variant("no number"), dest, varDouble, 1, 0));
    EXPECT_TRUE(VarIsEmpty(dest));
}

TEST(VarConverter, OverflowsIntoSingleOrDoubleElementsReachTheCaller) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        TVarType from;
        std::vector<double> source;
        TVarType to;
        double scale;
    } raising[] = {
        {varDouble, {2, 1e300}, varSingle, 1},
        {varDouble, {-4e38}, varSingle, 1},
        {varInteger, {2}, varSingle, 1e39},
        {varSmallint, {3}, varDouble, 1e308},
        {varSingle, {-3e38}, varDouble, 1e300},
    };
    for (const Case& c : raising) {
        Variant dest;
        EXPECT_THROW(ConvertVariant(ArrayOf(c.from, c.source), dest, c.to, c.scale, 0), EOverflow)
            << VarTypeAsText(c.from) << " x " << c.scale << " -> " << VarTypeAsText(c.to);
    }
    // Values that are no numbers or infinite already convert as they are.
    Variant dest;
    EXPECT_TRUE(ConvertVariant(ArrayOf(varDouble, {inf, -3e38}), dest, varSingle, 1, 0));
    EXPECT_EQ(ValuesOf(dest)[0], inf);
    EXPECT_TRUE(ConvertVariant(ArrayOf(varSingle, {3e38}), dest, varDouble, 10, 0));
    EXPECT_DOUBLE_EQ(ValuesOf(dest)[0], 10.0 * static_cast<float>(3e38));
}

TEST(VarConverter, ADoubleThatRoundsToTheLargestSingleBecomesIt) {
    const double largest = std::numeric_limits<float>::max();
    Variant dest;
    ASSERT_TRUE(ConvertVariant(ArrayOf(varDouble, {3.4028235e38, -3.4028235e38}), dest, varSingle, 1, 0));
    EXPECT_EQ(ValuesOf(dest), (std::vector<double>{largest, -largest}));
    ASSERT_TRUE(ConvertVariant(ArrayOf(varDouble, {3.4028234e38}), dest, varSingle, 1.00000002, 0));
    EXPECT_EQ(ValuesOf(dest), (std::vector<double>{largest}));
}

TEST(VarConverter, AnOverflowStopsScalingAndSingleValues) {
    // The same type: the scaling stops at the element and the result says so.
    Variant dest;
    EXPECT_FALSE(ConvertVariant(ArrayOf(varSingle, {1, 3e38, 2}), dest, varSingle, 10, 0));
    EXPECT_EQ(ValuesOf(dest), (std::vector<double>{10, static_cast<float>(3e38), 2}));
    EXPECT_FALSE(ConvertVariant(ArrayOf(varDouble, {1e300}), dest, varDouble, 1e300, 0));
    // Single values.
    EXPECT_FALSE(ConvertVariant(Variant(1e300), dest, varDouble, 1e300, 0));
    EXPECT_TRUE(VarIsEmpty(dest));
    EXPECT_FALSE(ConvertVariant(Variant(1e300), dest, varSingle, 1, 0));
    EXPECT_TRUE(VarIsEmpty(dest));
    EXPECT_TRUE(ConvertVariant(Variant(3), dest, varDouble, 2, std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(std::isinf(dest.AsDouble()));  // an infinite operand is no overflow
}
