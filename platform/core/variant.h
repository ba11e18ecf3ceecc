#pragma once
// Variant: a value tagged with an OLE type code, with conversions, comparison and text form; and
// variant arrays (one or more dimensions with any bounds, elements of one type, lockable to
// contiguous storage). Copies are deep, arrays included.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/types.h"

using TVarType = uint16_t;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;  // int16_t
constexpr TVarType varInteger = 0x0003;   // int32_t
constexpr TVarType varSingle = 0x0004;    // float
constexpr TVarType varDouble = 0x0005;    // double
constexpr TVarType varCurrency = 0x0006;  // int64_t in units of 1/10000
constexpr TVarType varDate = 0x0007;      // TDateTime
constexpr TVarType varOleStr = 0x0008;    // text (UTF-8, as every string here)
constexpr TVarType varBoolean = 0x000B;   // in arrays: int16_t, -1 true, 0 false
constexpr TVarType varVariant = 0x000C;   // only as an array element type: elements are Variants
constexpr TVarType varShortInt = 0x0010;  // int8_t
constexpr TVarType varByte = 0x0011;      // uint8_t
constexpr TVarType varWord = 0x0012;      // uint16_t
constexpr TVarType varLongWord = 0x0013;  // uint32_t
constexpr TVarType varInt64 = 0x0014;     // int64_t
constexpr TVarType varString = 0x0100;    // text
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;

QV_EXCEPTION(EVariantTypeCastError, EVariantError)    // "Could not convert variant of type (A) into type (B)"
QV_EXCEPTION(EVariantOverflowError, EVariantError)    // the value does not fit the target type
QV_EXCEPTION(EVariantBadIndexError, EVariantError)    // "Variant or safe array index out of bounds"
QV_EXCEPTION(EVariantBadVarTypeError, EVariantError)  // "Invalid variant type"
QV_EXCEPTION(EVariantArrayCreateError, EVariantError) // "Error creating variant or safe array"
QV_EXCEPTION(EVariantArrayLockedError, EVariantError) // "Variant or safe array is locked"
QV_EXCEPTION(EVariantInvalidArgError, EVariantError)  // "Invalid argument"
QV_EXCEPTION(EVariantInvalidOpError, EVariantError)   // "Invalid variant operation"

class TVarArray;

class Variant {
public:
    Variant() noexcept;  // Empty
    Variant(bool value);
    Variant(signed char value);     // varShortInt
    Variant(unsigned char value);   // varByte
    Variant(short value);           // varSmallint
    Variant(unsigned short value);  // varWord
    Variant(int value);             // varInteger
    Variant(unsigned value);        // varLongWord
    Variant(long value);            // varInt64
    Variant(long long value);       // varInt64
    Variant(float value);           // varSingle
    Variant(double value);          // varDouble
    Variant(const char* value);     // varString
    Variant(std::string value);     // varString
    // Not variants: a character would be a number, a pointer a Boolean.
    Variant(char) = delete;
    Variant(const void*) = delete;
    Variant(unsigned long) = delete;
    Variant(unsigned long long) = delete;

    static Variant FromOleStr(std::string value);
    static Variant FromCurrency(double value);  // rounded to 1/10000; EVariantOverflowError
    static Variant FromDate(TDateTime value);

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    // Replacing a locked array raises EVariantArrayLockedError.
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other);
    ~Variant();

    TVarType VarType() const { return FType; }
    bool IsEmpty() const { return FType == varEmpty; }
    bool IsNull() const { return FType == varNull; }
    bool IsArray() const { return (FType & varArray) != 0; }

    // Conversions. Empty gives 0, False or ""; Null, arrays and text that is no number raise
    // EVariantTypeCastError; values outside the target range raise EVariantOverflowError.
    // Floats go to integers rounded with halves to even; True is -1; text is read and written
    // through FormatSettings.
    int AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    float AsSingle() const;
    bool AsBoolean() const;
    double AsCurrency() const;
    TDateTime AsDateTime() const;
    std::string AsString() const;

private:
    friend struct TVariantAccess;
    void Release();
    void CopyPayload(const Variant& other) noexcept;
    void CopyFrom(const Variant& other);

    TVarType FType = varEmpty;
    union {
        int64_t FInt;  // integer kinds, Boolean (0/1) and Currency (scaled)
        double FDouble;
        float FSingle;
    };
    std::string FString;
    std::unique_ptr<TVarArray> FArray;
};

Variant Null();
Variant Unassigned();

TVarType VarType(const Variant& value);
bool VarIsNull(const Variant& value);
bool VarIsEmpty(const Variant& value);
bool VarIsArray(const Variant& value);
bool VarIsStr(const Variant& value);
bool VarIsNumeric(const Variant& value);  // integer kinds, floats and Currency
bool VarIsInteger(const Variant& value);  // the integer kinds alone: not Boolean, not Currency
// The text of a value; Null gives "".
std::string VarToStr(const Variant& value);
// The value converted to another simple type; an array only to its own type.
Variant VarAsType(const Variant& value, TVarType varType);
// "Integer", "Double", "String", "Array Single" ...
std::string VarTypeAsText(TVarType varType);

// Comparison: two texts compare by code point with case; text against a number is read as a number;
// numbers by value; Empty is 0 or "". Null equals Null and nothing else. Arrays raise
// EVariantInvalidOpError.
enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
bool operator==(const Variant& a, const Variant& b);
bool operator!=(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

// Variant arrays. Bounds are pairs (low, high) per dimension, e.g. {0, 9} or {1, 2, 1, 5}; elements
// start zeroed (Empty for varVariant, "" for texts). Element storage is contiguous with the first
// dimension varying fastest, each element of its type's size (see the type codes above; varOleStr
// elements are std::string, varVariant elements are Variant).
Variant VarArrayCreate(const std::vector<int>& bounds, TVarType elementType);
Variant VarArrayOf(const std::vector<Variant>& values);  // varVariant elements, bounds 0 .. n - 1
Variant VarArrayOfTexts(const std::vector<std::string>& texts);  // varOleStr elements, bounds 0 .. n - 1
// The elements of a one-dimensional array as texts, low bound first; EVariantInvalidArgError for a
// value that is no such array, the conversion's error for an element that has no text.
std::vector<std::string> VarArrayTexts(const Variant& value);
int VarArrayDimCount(const Variant& value);  // 0 for a value that is no array
int VarArrayLowBound(const Variant& value, int dim);  // dim counts from 1
int VarArrayHighBound(const Variant& value, int dim);
// One index per dimension; the value is converted to the element type.
Variant VarArrayGet(const Variant& value, const std::vector<int>& indices);
void VarArrayPut(Variant& value, const Variant& element, const std::vector<int>& indices);
// The element storage; stays valid until the matching unlock. Locks nest.
void* VarArrayLock(Variant& value);
void VarArrayUnlock(Variant& value);
// The same for reading an array the caller may not change.
const void* VarArrayLock(const Variant& value);
void VarArrayUnlock(const Variant& value);
// Elements of all dimensions together.
size_t VarArrayElementCount(const Variant& value);

// Holds an array locked for a scope: TVarArrayLock lock(array); lock.Data() is its element storage
// (read-only for a constant array).
template <class V>
class TVarArrayLock {
public:
    explicit TVarArrayLock(V& value) : FValue(value), FData(VarArrayLock(value)) {}
    ~TVarArrayLock() { VarArrayUnlock(FValue); }
    TVarArrayLock(const TVarArrayLock&) = delete;
    TVarArrayLock& operator=(const TVarArrayLock&) = delete;
    auto Data() const { return FData; }

private:
    V& FValue;
    decltype(VarArrayLock(std::declval<V&>())) FData;
};
