/*
 * Pins down what a Variant holds, how it converts, compares and prints, and how variant arrays are
 * built, indexed, locked and copied. Conversions run through tables of inputs and results, and
 * failures are told apart by exception class. Array tests create, put or get elements, then lock
 * to reach the raw storage and unlock again; locks are counted, and a locked array refuses to be
 * replaced. Number text follows the global FormatSettings, so the test that changes it takes a
 * guard first.
 */
#include "platform/core/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/sysutils.h"

namespace {

TEST(Variant, ConstructorsGiveTheOleTypeCodes) {
    struct Case {
        Variant Value;
        TVarType Type;
    };
    // The casts pick the constructor: a bare 1 is an int and would give varInteger. Currency, date
    // and OLE text take the same C++ values as Double and String, so named functions tell them
    // apart.
    const Case cases[] = {
        {Variant(), varEmpty},
        {Null(), varNull},
        {Variant(short(1)), varSmallint},
        {Variant(1), varInteger},
        {Variant(1.0f), varSingle},
        {Variant(1.0), varDouble},
        {Variant::FromCurrency(1.5), varCurrency},
        {Variant::FromDate(2.0), varDate},
        {Variant::FromOleStr("w"), varOleStr},
        {Variant(true), varBoolean},
        {Variant(static_cast<signed char>(-1)), varShortInt},
        {Variant(static_cast<unsigned char>(1)), varByte},
        {Variant(static_cast<unsigned short>(1)), varWord},
        {Variant(1u), varLongWord},
        {Variant(int64_t{1}), varInt64},
        {Variant("s"), varString},
        {Variant(std::string("s")), varString},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarType(c.Value), c.Type) << VarTypeAsText(c.Type);
    // Literal numbers catch a renumbering of the constants, which the comparisons by name above
    // would not notice.
    EXPECT_EQ(varOleStr, 8);
    EXPECT_EQ(varBoolean, 11);
    EXPECT_EQ(varVariant, 12);
    EXPECT_EQ(varInt64, 20);
    EXPECT_EQ(varString, 256);
    // The array code is a flag bit joined to the element code: an array of variants is 0x2000 | 12
    // = 0x200C.
    EXPECT_EQ(varArray, 0x2000);
}

TEST(Variant, Predicates) {
    EXPECT_TRUE(VarIsEmpty(Unassigned()));
    EXPECT_TRUE(VarIsNull(Null()));
    // Empty (never assigned) and Null (known to have no value) are separate states.
    EXPECT_FALSE(VarIsNull(Variant()));
    EXPECT_TRUE(VarIsStr(Variant::FromOleStr("")));
    // Boolean counts as numeric, yet not as an integer further down.
    EXPECT_TRUE(VarIsNumeric(Variant(true)));
    EXPECT_TRUE(VarIsNumeric(Variant::FromCurrency(1)));
    // The predicates judge the type held, not the content: text made of digits is still text, and
    // a Currency of 1 is not an integer.
    EXPECT_FALSE(VarIsNumeric(Variant("1")));
    EXPECT_TRUE(VarIsInteger(Variant(int64_t(1))));
    EXPECT_TRUE(VarIsInteger(Variant(uint8_t(1))));
    EXPECT_FALSE(VarIsInteger(Variant(true)));
    EXPECT_FALSE(VarIsInteger(Variant::FromCurrency(1)));
    EXPECT_FALSE(VarIsInteger(Variant(1.0)));
    EXPECT_FALSE(VarIsArray(Variant(1)));
    EXPECT_TRUE(VarIsArray(VarArrayOf({1, 2})));
}

TEST(Variant, ToInteger) {
    struct Case {
        Variant Value;
        int Expected;
    };
    // True becomes -1, as in OLE. Fractions round to the nearest integer and halves to the even
    // one, whatever the source: the text "2.5" gives 2, Currency 3.5 gives 4 and Currency -1.5
    // gives -2. Empty reads as 0, a leading blank in text is accepted, and an unsigned byte of 200
    // does not turn negative.
    const Case cases[] = {
        {Variant(), 0},
        {Variant(true), -1},
        {Variant(false), 0},
        {Variant(2.5), 2},  // halves to even
        {Variant(3.5), 4},
        {Variant(-2.5), -2},
        {Variant(2.5f), 2},
        {Variant("42"), 42},
        {Variant(" -7"), -7},
        {Variant("2.5"), 2},
        {Variant::FromCurrency(2.5), 2},
        {Variant::FromCurrency(3.5), 4},
        {Variant::FromCurrency(-1.5), -2},
        {Variant::FromCurrency(1.2345), 1},
        {Variant(static_cast<unsigned char>(200)), 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Value.AsInteger(), c.Expected) << VarToStr(c.Value);
}

TEST(Variant, FailedConversionsRaiseVariantErrors) {
    try {
        Variant("abc").AsDouble();
        // Reached only if nothing was thrown; FAIL then ends the test.
        FAIL();
    } catch (const EVariantTypeCastError& e) {
        // The text names the type held first and the type asked for second.
        EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Double)");
    }
    try {
        Null().AsInteger();
        FAIL();
    } catch (const EVariantTypeCastError& e) {
        EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (Integer)");
    }
    // Null has no text through AsString, while VarToStr gives an empty string for it.
    EXPECT_THROW(Null().AsString(), EVariantTypeCastError);
    // 1e10 is a proper number but above 2147483647, so this is an overflow and not a failed cast.
    EXPECT_THROW(Variant(1e10).AsInteger(), EVariantOverflowError);
    // NaN lies on neither side of the range, so it is a cast error, whereas infinity below counts
    // as overflow.
    EXPECT_THROW(Variant(std::nan("")).AsInteger(), EVariantTypeCastError);
    EXPECT_THROW(Variant(1e300).AsInt64(), EVariantOverflowError);
    EXPECT_THROW(Variant(-INFINITY).AsInt64(), EVariantOverflowError);
    EXPECT_THROW(Variant(int64_t{5000000000}).AsInteger(), EVariantOverflowError);
    // Fits an unsigned 32-bit value but not a signed one; it must raise and not wrap to a negative
    // number.
    EXPECT_THROW(Variant(4000000000u).AsInteger(), EVariantOverflowError);
    EXPECT_THROW(Variant(1e300).AsSingle(), EVariantOverflowError);
    EXPECT_THROW(Variant(1e300).AsCurrency(), EVariantOverflowError);
    EXPECT_THROW(Variant("maybe").AsBoolean(), EVariantTypeCastError);
    EXPECT_THROW(VarArrayOf({1}).AsInteger(), EVariantTypeCastError);
    // 300 is above the 255 a byte can hold, and -1 below is under the 0 where Word starts.
    EXPECT_THROW(VarAsType(Variant(300), varByte), EVariantOverflowError);
    EXPECT_THROW(VarAsType(Variant(-1), varWord), EVariantOverflowError);
    // A type code the library does not know has its own error, apart from a value that will not
    // convert.
    EXPECT_THROW(VarAsType(Variant(1), 0x0FFE), EVariantBadVarTypeError);
    // The whole family is catchable as the platform's variant error.
    EXPECT_THROW(Variant("x").AsInteger(), EVariantError);
}

TEST(Variant, ToBooleanAndDouble) {
    EXPECT_TRUE(Variant(2).AsBoolean());
    EXPECT_FALSE(Variant(0.0).AsBoolean());
    // The words for true and false are read in any case; other text counts as a number, so "2" is
    // true because it is not 0.
    EXPECT_TRUE(Variant("TRUE").AsBoolean());
    EXPECT_FALSE(Variant("false").AsBoolean());
    EXPECT_TRUE(Variant("2").AsBoolean());
    EXPECT_FALSE(Variant().AsBoolean());
    EXPECT_DOUBLE_EQ(Variant(true).AsDouble(), -1.0);
    EXPECT_DOUBLE_EQ(Variant("1.5").AsDouble(), 1.5);
    // Currency keeps four decimals, so 1.23456 is rounded to 1.2346 when it is stored.
    EXPECT_DOUBLE_EQ(Variant::FromCurrency(1.23456).AsDouble(), 1.2346);
    EXPECT_FLOAT_EQ(Variant(0.1).AsSingle(), 0.1f);
    // A Double a little above the largest Single rounds to it.
    const float largest = std::numeric_limits<float>::max();
    // This Double is slightly above the largest Single, so a plain "greater than the maximum" test
    // would refuse it. Rounding to Single has to come before the range check.
    EXPECT_EQ(Variant(3.4028235e38).AsSingle(), largest);
    EXPECT_EQ(Variant(-3.4028235e38).AsSingle(), -largest);
    // The same rounding has to hold on each route to a Single: VarAsType, text, and storing an
    // array element.
    EXPECT_EQ(VarAsType(Variant(3.4028235e38), varSingle).AsSingle(), largest);
    EXPECT_EQ(Variant("3.4028235E38").AsSingle(), largest);
    Variant singles = VarArrayCreate({0, 0}, varSingle);
    VarArrayPut(singles, Variant(3.4028235e38), {0});
    EXPECT_EQ(VarArrayGet(singles, {0}).AsSingle(), largest);
    // Too far above the largest Single to round down to it, so this one overflows.
    EXPECT_THROW(Variant(3.5e38).AsSingle(), EVariantOverflowError);
    EXPECT_DOUBLE_EQ(Variant(7).AsDateTime(), 7.0);
}

TEST(Variant, TextFormFollowsFormatSettings) {
    // Taken before anything else, since the lines below change the decimal separator for the whole
    // process.
    TFormatSettingsGuard guard;
    struct Case {
        Variant Value;
        std::string Text;
    };
    // Large Doubles print with a bare exponent, 1E20, without a plus sign or decimals. The
    // LongWord 4000000000 prints as a positive number, and whole values carry no trailing zeros.
    const Case cases[] = {
        {Variant(), ""},
        {Variant(-12), "-12"},
        {Variant(int64_t{-9000000000}), "-9000000000"},
        {Variant(4000000000u), "4000000000"},
        {Variant(1.5), "1.5"},
        {Variant(1e20), "1E20"},
        {Variant(0.5f), "0.5"},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant::FromCurrency(12.5), "12.5"},
        {Variant::FromOleStr("wide"), "wide"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Value.AsString(), c.Text);
    EXPECT_EQ(VarToStr(Null()), "");
    // The separator counts in both directions: 1.5 now prints as "1,5", "2,25" can be read, and
    // "2.25" is no longer a number.
    FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(Variant(1.5).AsString(), "1,5");
    EXPECT_DOUBLE_EQ(Variant("2,25").AsDouble(), 2.25);
    EXPECT_THROW(Variant("2.25").AsDouble(), EVariantTypeCastError);
}

TEST(Variant, VarAsTypeConvertsBetweenSimpleTypes) {
    EXPECT_EQ(VarType(VarAsType(Variant("12"), varSmallint)), varSmallint);
    EXPECT_EQ(VarAsType(Variant("12"), varSmallint).AsInteger(), 12);
    EXPECT_EQ(VarType(VarAsType(Variant(1.25), varOleStr)), varOleStr);
    EXPECT_EQ(VarAsType(Variant(1.25), varString).AsString(), "1.25");
    EXPECT_EQ(VarAsType(Variant(3), varBoolean).AsBoolean(), true);
    EXPECT_EQ(VarType(VarAsType(Variant(255), varByte)), varByte);
    EXPECT_DOUBLE_EQ(VarAsType(Variant(7), varCurrency).AsCurrency(), 7.0);
    // Converting to Empty is allowed and drops the value.
    EXPECT_EQ(VarType(VarAsType(Variant(1), varEmpty)), varEmpty);
    // Null converts to its own type, but not to a number.
    EXPECT_EQ(VarType(VarAsType(Null(), varNull)), varNull);
    EXPECT_THROW(VarAsType(Null(), varInteger), EVariantTypeCastError);
    const Variant array = VarArrayCreate({0, 1}, varDouble);
    // An array accepts its own full code, flag included; asking for the bare element type raises.
    EXPECT_EQ(VarType(VarAsType(array, varArray | varDouble)), varArray | varDouble);
    EXPECT_THROW(VarAsType(array, varDouble), EVariantTypeCastError);
}

TEST(Variant, VarTypeAsText) {
    EXPECT_EQ(VarTypeAsText(varSmallint), "Smallint");
    EXPECT_EQ(VarTypeAsText(varLongWord), "LongWord");
    EXPECT_EQ(VarTypeAsText(varString), "String");
    EXPECT_EQ(VarTypeAsText(varArray | varSingle), "Array Single");
    // A code without a name is shown as a dollar sign and four hex digits.
    EXPECT_EQ(VarTypeAsText(0x0123), "$0123");
}

TEST(Variant, Comparison) {
    struct Case {
        Variant A;
        Variant B;
        TVariantRelationship Expected;
    };
    // Numbers compare by value across types, so 5000000000 as Int64 is above the LongWord
    // 4000000000. Text beside a number is read as a number: "10" is above 9, though as text it
    // would sort first. Empty acts as 0 beside a number and as "" beside text. Null equals Null
    // but not 0, and NaN has no order, so both give vrNotEqual.
    const Case cases[] = {
        {Variant(1), Variant(1.0), vrEqual},
        {Variant(1), Variant(2), vrLessThan},
        {Variant(int64_t{5000000000}), Variant(4000000000u), vrGreaterThan},
        {Variant(2.5), Variant(2), vrGreaterThan},
        {Variant("abc"), Variant::FromOleStr("abc"), vrEqual},
        {Variant("abc"), Variant("ABC"), vrGreaterThan},  // with case: lower after upper
        {Variant("10"), Variant(9), vrGreaterThan},       // text read as a number
        {Variant(), Variant(0), vrEqual},
        {Variant(), Variant(""), vrEqual},
        {Variant(true), Variant(-1), vrEqual},
        {Null(), Null(), vrEqual},
        {Null(), Variant(0), vrNotEqual},
        {Variant(std::nan("")), Variant(1), vrNotEqual},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarCompareValue(c.A, c.B), c.Expected) << VarToStr(c.A) << " vs " << VarToStr(c.B);
    EXPECT_TRUE(Variant(1) == Variant(1.0));
    EXPECT_TRUE(Variant(1) != Variant(2));
    EXPECT_TRUE(Variant(1) < Variant(2));
    EXPECT_TRUE(Variant(2) <= Variant(2));
    // The relation here is vrNotEqual, neither less nor greater, so both < and > answer false.
    EXPECT_FALSE(Null() < Variant(1));
    EXPECT_FALSE(Null() > Variant(1));
    // Text that is no number raises even for ==; it does not simply compare as different. The cast
    // to void drops the unused result.
    EXPECT_THROW((void)(Variant("x") == Variant(1)), EVariantTypeCastError);
    EXPECT_THROW(VarCompareValue(VarArrayOf({1}), Variant(1)), EVariantInvalidOpError);
}

// ---------------------------------------------------------------------------------------------------
// Variant arrays

TEST(VariantArray, BoundsDimensionsAndElementAccess) {
    // Bounds come in pairs of low and high, one pair per dimension: 1..2 by 1..5, which makes 10
    // elements.
    Variant a = VarArrayCreate({1, 2, 1, 5}, varSingle);
    EXPECT_EQ(VarType(a), varArray | varSingle);
    // The mask removes the array flag and leaves the element type.
    EXPECT_EQ(VarType(a) & varTypeMask, varSingle);
    EXPECT_EQ(VarArrayDimCount(a), 2);
    // Dimensions are numbered from 1.
    EXPECT_EQ(VarArrayLowBound(a, 1), 1);
    EXPECT_EQ(VarArrayHighBound(a, 1), 2);
    EXPECT_EQ(VarArrayLowBound(a, 2), 1);
    EXPECT_EQ(VarArrayHighBound(a, 2), 5);
    EXPECT_DOUBLE_EQ(VarArrayGet(a, {2, 5}).AsDouble(), 0.0);  // zeroed
    VarArrayPut(a, Variant(-1.5), {2, 3});
    VarArrayPut(a, Variant("2.5"), {1, 3});  // converted to the element type
    // An element comes back as a Variant of the array's element type, whatever type was put in.
    const Variant e = VarArrayGet(a, {2, 3});
    EXPECT_EQ(VarType(e), varSingle);
    EXPECT_FLOAT_EQ(e.AsSingle(), -1.5f);
    EXPECT_FLOAT_EQ(VarArrayGet(a, {1, 3}).AsSingle(), 2.5f);
    // Asking a plain value for its dimensions gives 0, while asking it for a bound raises.
    EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
}

TEST(VariantArray, BadIndexesAndArgumentsRaise) {
    Variant a = VarArrayCreate({0, 3}, varInteger);
    try {
        VarArrayGet(a, {4});
        FAIL();
    } catch (const EVariantBadIndexError& e) {
        EXPECT_STREQ(e.what(), "Variant or safe array index out of bounds");
    }
    EXPECT_THROW(VarArrayGet(a, {-1}), EVariantBadIndexError);
    // Two indexes for one dimension are refused even though each would be in range.
    EXPECT_THROW(VarArrayGet(a, {0, 0}), EVariantBadIndexError);
    EXPECT_THROW(VarArrayPut(a, Variant(1), {4}), EVariantBadIndexError);
    // The index is good but 1e20 does not fit an Integer, so the error comes from the conversion.
    EXPECT_THROW(VarArrayPut(a, Variant(1e20), {0}), EVariantOverflowError);
    EXPECT_THROW(VarArrayLowBound(a, 2), EVariantBadIndexError);
    EXPECT_THROW(VarArrayHighBound(a, 0), EVariantBadIndexError);
    // A value that is no array gives an argument error and not an index error.
    Variant scalar(1);
    EXPECT_THROW(VarArrayGet(scalar, {0}), EVariantInvalidArgError);
    EXPECT_THROW(VarArrayLock(scalar), EVariantInvalidArgError);
    EXPECT_THROW(VarArrayLowBound(scalar, 1), EVariantInvalidArgError);
}

TEST(VariantArray, CreateRefusesBadBoundsAndTypes) {
    EXPECT_THROW(VarArrayCreate({}, varInteger), EVariantArrayCreateError);
    // A low bound without its high bound.
    EXPECT_THROW(VarArrayCreate({0}, varInteger), EVariantArrayCreateError);
    // High may be at most one below low: 5..3 is refused, while 0..-1 further down is a legal
    // empty array.
    EXPECT_THROW(VarArrayCreate({5, 3}, varInteger), EVariantArrayCreateError);
    // Text elements need varOleStr; varString is not accepted as an element type.
    EXPECT_THROW(VarArrayCreate({0, 1}, varString), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({0, 1}, varEmpty), EVariantArrayCreateError);
    // 2000000001 squared is about 4e18 elements: the count still fits 64 bits, but no such array
    // can be allocated.
    EXPECT_THROW(VarArrayCreate({0, 2000000000, 0, 2000000000}, varByte), EVariantArrayCreateError);
    // This range holds 2^32 elements, so high - low + 1 would overflow in 32-bit arithmetic.
    EXPECT_THROW(VarArrayCreate({INT32_MIN, INT32_MAX}, varByte), EVariantArrayCreateError);
    const Variant empty = VarArrayCreate({0, -1}, varDouble);  // no elements is fine
    EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
}

TEST(VariantArray, LockGivesContiguousTypedStorage) {
    struct Case {
        TVarType Type;
        size_t Size;
    };
    // Bytes per element that callers of VarArrayLock may count on; a Boolean takes 2, not 1.
    const Case sizes[] = {{varSmallint, 2}, {varInteger, 4}, {varSingle, 4},   {varDouble, 8},
                          {varCurrency, 8}, {varDate, 8},    {varBoolean, 2},  {varShortInt, 1},
                          {varByte, 1},     {varWord, 2},    {varLongWord, 4}, {varInt64, 8}};
    for (const Case& c : sizes) {
        Variant a = VarArrayCreate({0, 2}, c.Type);
        // Only the middle of three elements is set. For varInteger that means bytes 4 to 7, with 0
        // to 3 and 8 to 11 still zero, which proves both the element size and the absence of gaps.
        VarArrayPut(a, Variant(1), {1});
        auto* bytes = static_cast<unsigned char*>(VarArrayLock(a));
        for (size_t i = 0; i < c.Size; ++i)
            EXPECT_EQ(bytes[i], 0) << VarTypeAsText(c.Type);
        // The stored form of 1 differs by type (a Boolean holds -1), so the test asks only for
        // some byte that is not zero.
        bool someNonZero = false;
        for (size_t i = c.Size; i < 2 * c.Size; ++i)
            someNonZero = someNonZero || bytes[i] != 0;
        EXPECT_TRUE(someNonZero) << VarTypeAsText(c.Type);
        for (size_t i = 2 * c.Size; i < 3 * c.Size; ++i)
            EXPECT_EQ(bytes[i], 0) << VarTypeAsText(c.Type);
        VarArrayUnlock(a);
    }
}

TEST(VariantArray, LockedStorageReadsAndWritesElementsFirstDimensionFastest) {
    Variant a = VarArrayCreate({1, 2, 0, 2}, varSmallint);
    VarArrayPut(a, Variant(12), {2, 1});
    auto* data = static_cast<int16_t*>(VarArrayLock(a));
    EXPECT_EQ(data[3], 12);  // (2 - 1) + (1 - 0) * 2
    // Offset 4 is element {1, 2}: (1 - 1) + (2 - 0) * 2.
    data[4] = 77;
    VarArrayUnlock(a);
    EXPECT_EQ(VarArrayGet(a, {1, 2}).AsInteger(), 77);

    Variant b = VarArrayCreate({0, 1}, varBoolean);
    VarArrayPut(b, Variant(true), {1});
    auto* flags = static_cast<int16_t*>(VarArrayLock(b));
    // True is stored as a 16-bit -1, so code that reads raw storage must test for non-zero and not
    // for 1.
    EXPECT_EQ(flags[1], -1);
    VarArrayUnlock(b);
    EXPECT_EQ(VarType(VarArrayGet(b, {1})), varBoolean);
    EXPECT_TRUE(VarArrayGet(b, {1}).AsBoolean());
}

TEST(VariantArray, LocksNestAndALockedArrayIsNotReplaced) {
    Variant a = VarArrayCreate({0, 1}, varDouble);
    void* p1 = VarArrayLock(a);
    void* p2 = VarArrayLock(a);
    // A nested lock hands out the same storage, so pointers from the first lock stay good.
    EXPECT_EQ(p1, p2);
    // One of two locks is still held, so the assignment below must fail.
    VarArrayUnlock(a);
    try {
        a = Variant(1);
        FAIL();
    } catch (const EVariantArrayLockedError& e) {
        EXPECT_STREQ(e.what(), "Variant or safe array is locked");
    }
    const Variant copy = a;  // a copy is a separate, unlocked array
    // The copy did not inherit the lock, so this array can be replaced while a is still locked.
    Variant other = copy;
    other = Variant(2);
    VarArrayUnlock(a);
    // The count is back at 0, and one unlock too many raises.
    EXPECT_THROW(VarArrayUnlock(a), EVariantError);
    // With no lock left, the variant may be given a new value.
    a = Variant(3);
    EXPECT_EQ(VarType(a), varInteger);
}

TEST(VariantArray, AConstantArrayLocksForReading) {
    Variant a = VarArrayCreate({0, 1, 1, 3}, varInteger);
    EXPECT_EQ(VarArrayElementCount(a), 6u);
    VarArrayPut(a, Variant(7), {1, 1});
    const Variant& view = a;
    {
        // Holds the lock until the end of the block, on a const variant too.
        TVarArrayLock lock(view);
        // Element {1, 1} sits at (1 - 0) + (1 - 1) * 2 = 1.
        EXPECT_EQ(static_cast<const int32_t*>(lock.Data())[1], 7);
        EXPECT_THROW(a = Variant(1), EVariantArrayLockedError);
    }
    // Raises because leaving the block has already given the lock back.
    EXPECT_THROW(VarArrayUnlock(view), EVariantError);
    EXPECT_EQ(VarArrayElementCount(VarArrayCreate({5, 4}, varByte)), 0u);
}

TEST(VariantArray, CopiesAreDeep) {
    Variant a = VarArrayCreate({0, 1}, varInteger);
    VarArrayPut(a, Variant(5), {0});
    Variant b = a;
    // Writing through the copy must not show in the original, which still reads 5 below.
    VarArrayPut(b, Variant(6), {0});
    EXPECT_EQ(VarArrayGet(a, {0}).AsInteger(), 5);
    EXPECT_EQ(VarArrayGet(b, {0}).AsInteger(), 6);
    Variant moved = std::move(b);
    EXPECT_EQ(VarArrayGet(moved, {0}).AsInteger(), 6);
    EXPECT_TRUE(VarIsEmpty(b));  // NOLINT: moved-from is Empty
}

TEST(VariantArray, VariantAndTextElements) {
    // VarArrayOf counts from 0 and makes variant elements, so each value keeps its own type.
    Variant v = VarArrayOf({Variant(1), Variant("two"), Variant(3.5)});
    EXPECT_EQ(VarType(v), varArray | varVariant);
    EXPECT_EQ(VarArrayLowBound(v, 1), 0);
    EXPECT_EQ(VarArrayHighBound(v, 1), 2);
    EXPECT_EQ(VarType(VarArrayGet(v, {1})), varString);
    VarArrayPut(v, VarArrayOf({Variant(9)}), {2});  // arrays nest in variant elements
    EXPECT_EQ(VarArrayGet(VarArrayGet(v, {2}), {0}).AsInteger(), 9);
    // The storage holds live Variant objects, so change them by assignment, not by copying bytes.
    auto* elements = static_cast<Variant*>(VarArrayLock(v));
    EXPECT_EQ(elements[0].AsInteger(), 1);
    VarArrayUnlock(v);

    Variant texts = VarArrayCreate({0, 1}, varOleStr);
    VarArrayPut(texts, Variant(12), {0});
    EXPECT_EQ(VarType(VarArrayGet(texts, {0})), varOleStr);
    EXPECT_EQ(VarArrayGet(texts, {0}).AsString(), "12");
    // Locked OLE text elements are std::string objects, and a plain assignment to one is seen by
    // VarArrayGet.
    auto* strings = static_cast<std::string*>(VarArrayLock(texts));
    strings[1] = "set";
    VarArrayUnlock(texts);
    EXPECT_EQ(VarArrayGet(texts, {1}).AsString(), "set");
    // An empty list gives the bounds 0..-1.
    EXPECT_EQ(VarArrayHighBound(VarArrayOf({}), 1), -1);
}

TEST(VariantArray, TextsInAndOut) {
    Variant v = VarArrayOfTexts({"0 1 false", "3 2 true"});
    EXPECT_EQ(VarType(v), varArray | varOleStr);
    EXPECT_EQ(VarArrayHighBound(v, 1), 1);
    EXPECT_EQ(VarArrayTexts(v), (std::vector<std::string>{"0 1 false", "3 2 true"}));
    // Texts are taken from the array's own low bound, here 1, and elements that are not text are
    // converted: 7 becomes "7".
    Variant shifted = VarArrayCreate({1, 2}, varVariant);
    VarArrayPut(shifted, Variant(7), {1});
    VarArrayPut(shifted, Variant("x"), {2});
    EXPECT_EQ(VarArrayTexts(shifted), (std::vector<std::string>{"7", "x"}));
    EXPECT_TRUE(VarArrayTexts(VarArrayOfTexts({})).empty());
    // A single text is not taken as a list of one, and a two-dimensional array is refused as well.
    EXPECT_THROW(VarArrayTexts(Variant("0 1 false")), EVariantInvalidArgError);
    EXPECT_THROW(VarArrayTexts(VarArrayCreate({0, 1, 0, 1}, varOleStr)), EVariantInvalidArgError);
}

}  // namespace
