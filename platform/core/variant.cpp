/*
 * Holds values whose kind is known only at run time and converts, compares and indexes them. A
 * Variant carries a type tag beside a union, a string and an owned TVarArray, and the tag decides
 * which of them counts. The conversions sit in TVariantAccess: the As... methods call it, and
 * VarAsType puts its results under a new tag. Array elements are written through VarAsType too, so
 * a typed array takes only what fits its element type. Copying a variant copies its whole array,
 * while a move hands the array over. A locked array cannot be replaced by assignment until each
 * lock has been given back.
 */
#include "platform/core/variant.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/core/sysutils.h"

namespace {

// Currency is held as a whole number of ten-thousandths in FInt, so 1.5 is kept as 15000 and four
// decimals stay exact.
constexpr int64_t CurrencyScale = 10000;

// Raised when the source kind, or the text in it, has no value of the target kind at all; a value
// that is merely too large goes to OverflowError.
[[noreturn]] void CastError(TVarType from, TVarType to) {
    throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(from) + ") into type (" +
                                VarTypeAsText(to) + ")");
}

// Raised when the value is a number but lies outside the range of the target type.
[[noreturn]] void OverflowError(TVarType from, TVarType to) {
    throw EVariantOverflowError("Arithmetic overflow converting variant of type (" + VarTypeAsText(from) +
                                ") into type (" + VarTypeAsText(to) + ")");
}

// Also raised when the number of indices differs from the number of dimensions.
[[noreturn]] void BadIndexError() { throw EVariantBadIndexError("Variant or safe array index out of bounds"); }
[[noreturn]] void ArrayCreateError() { throw EVariantArrayCreateError("Error creating variant or safe array"); }

// The kinds whose FInt is the plain number. Boolean and Currency use FInt as well but are left
// out, because their content must be translated first (true counts as -1, Currency is scaled).
bool IsIntegerKind(TVarType t) {
    switch (t) {
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
            return true;
        default:
            return false;
    }
}

// Both text kinds keep their characters in FString and differ only in the tag.
bool IsTextKind(TVarType t) { return t == varOleStr || t == varString; }

// Size of one element of a variant array of this type; 0 for types that cannot be elements.
size_t ElementSize(TVarType t) {
    // The sizes must match the types that Get and Put load and store, since the raw buffer is
    // sized from them. A Boolean element takes two bytes because it is stored as an int16_t.
    // varString is not listed, so arrays of text are made with varOleStr.
    switch (t) {
        case varShortInt:
        case varByte:
            return 1;
        case varSmallint:
        case varWord:
        case varBoolean:
            return 2;
        case varInteger:
        case varSingle:
        case varLongWord:
            return 4;
        case varDouble:
        case varCurrency:
        case varDate:
        case varInt64:
            return 8;
        case varOleStr:
            return sizeof(std::string);
        case varVariant:
            return sizeof(Variant);
        default:
            return 0;
    }
}

// Halves to even, refusing what no 64-bit integer holds.
int64_t RoundToInt64(double d, TVarType from, TVarType to) {
    // NaN is tested first: it fails both comparisons below and would otherwise be reported as an
    // overflow.
    if (std::isnan(d))
        CastError(from, to);
    // As a double the upper literal is 2^63, one more than the largest int64_t, so the comparison
    // has to be strict.
    if (!(d > -9223372036854775808.0 && d < 9223372036854775807.0))
        OverflowError(from, to);
    return Round(d);
}

// Text as a Boolean: "True" or "False" in any case, or a number (non-zero is true).
bool TryTextToBool(const std::string& s, bool& value) {
    // The words are tried before the number; value is left alone when the text is neither.
    if (SameText(s, "True")) {
        value = true;
        return true;
    }
    if (SameText(s, "False")) {
        value = false;
        return true;
    }
    double d;
    if (!TryStrToFloat(s, d))
        return false;
    value = d != 0;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The storage of a variant array.

class TVarArray {
public:
    // One dimension: its lowest index and its number of elements, which may be 0.
    struct TBound {
        int Low;
        int Count;
    };

    // Exactly one of the three containers is filled, chosen by the element type; the other two
    // stay empty. New elements are zero, empty text or Empty variants.
    TVarArray(TVarType elementType, std::vector<TBound> bounds, size_t count)
        : ElementType(elementType), Bounds(std::move(bounds)), Count(count) {
        if (ElementType == varVariant)
            Variants.resize(count);
        else if (ElementType == varOleStr)
            Strings.resize(count);
        else
            Raw.resize(count * ElementSize(ElementType), 0);
    }
    // A copy has storage of its own and is not locked.
    TVarArray(const TVarArray& other)
        : ElementType(other.ElementType), Bounds(other.Bounds), Count(other.Count), Raw(other.Raw),
          Strings(other.Strings), Variants(other.Variants) {}

    // Start of the container in use. What it points to depends on the element type: raw numbers,
    // std::string objects or Variant objects.
    void* Data() {
        if (ElementType == varVariant)
            return Variants.data();
        if (ElementType == varOleStr)
            return Strings.data();
        return Raw.data();
    }

    // Turns one index per dimension into a position in the flat storage, with the first index
    // varying fastest. With bounds 0..1 and 0..2, the indices {1, 2} give 1 * 1 + 2 * 2 = 5, the
    // last of six elements.
    size_t Offset(const std::vector<int>& indices) const {
        if (indices.size() != Bounds.size())
            BadIndexError();
        size_t offset = 0;
        size_t stride = 1;
        for (size_t d = 0; d < Bounds.size(); ++d) {
            // Subtracted in 64 bits, since an index and a low bound at opposite ends of the int
            // range would overflow an int.
            const int64_t i = static_cast<int64_t>(indices[d]) - Bounds[d].Low;
            if (i < 0 || i >= Bounds[d].Count)
                BadIndexError();
            offset += static_cast<size_t>(i) * stride;
            stride *= static_cast<size_t>(Bounds[d].Count);
        }
        return offset;
    }

    // Reads one element by memcpy, because the bytes of Raw are no objects of type T. The offset
    // counts elements, not bytes, and T must have the element size of the array.
    template <class T>
    T Load(size_t offset) const {
        T value;
        std::memcpy(&value, Raw.data() + offset * sizeof(T), sizeof(T));
        return value;
    }
    template <class T>
    void Store(size_t offset, T value) {
        std::memcpy(Raw.data() + offset * sizeof(T), &value, sizeof(T));
    }

    Variant Get(size_t offset) const;
    void Put(size_t offset, const Variant& value);

    // Type, bounds and count are fixed for the life of the array, so the storage is never resized
    // and a pointer from Data stays valid as long as the array exists.
    const TVarType ElementType;
    const std::vector<TBound> Bounds;
    const size_t Count;
    std::vector<unsigned char> Raw;
    std::vector<std::string> Strings;
    std::vector<Variant> Variants;
    // Number of VarArrayLock calls not yet undone. It is a plain int, so threads that share an
    // array need a lock of their own around it.
    int LockCount = 0;
};

// The representation behind the public interface, for the functions of this unit.
struct TVariantAccess {
    // Sets tag and number without any check: the caller has already brought the value into the
    // range of the type, and for Currency into its scaled form.
    static Variant Make(TVarType type, int64_t value) {
        Variant v;
        v.FType = type;
        v.FInt = value;
        return v;
    }
    static int64_t Int(const Variant& v) { return v.FInt; }
    // Only for Single, Double and Date; for other kinds the union does not hold a floating-point
    // number.
    static double Real(const Variant& v) { return v.FType == varSingle ? v.FSingle : v.FDouble; }
    static const std::string& Text(const Variant& v) { return v.FString; }
    // Gives a modifiable array even for a constant variant, which is what lets VarArrayLock count
    // locks on one. A variant without an array raises here, so callers need no test of their own.
    static TVarArray& Array(const Variant& v) {
        if (!v.FArray)
            throw EVariantInvalidArgError("Invalid argument");
        return *v.FArray;
    }
    static Variant MakeArray(std::unique_ptr<TVarArray> array) {
        Variant v;
        // The tag of an array is the element type with the varArray flag added, so it matches none
        // of the scalar cases in the conversions below and ends in their default branch.
        v.FType = varArray | array->ElementType;
        v.FArray = std::move(array);
        return v;
    }

    // Empty counts as 0 and true as -1. Null and arrays end in CastError; target serves only to
    // name the wanted type in the error.
    static double ToDouble(const Variant& v, TVarType target) {
        switch (v.FType) {
            case varEmpty:
                return 0;
            case varBoolean:
                return v.FInt ? -1 : 0;
            case varCurrency:
                return static_cast<double>(v.FInt) / CurrencyScale;
            case varSingle:
                return v.FSingle;
            case varDouble:
            case varDate:
                return v.FDouble;
            case varOleStr:
            case varString: {
                double d;
                if (!TryStrToFloat(v.FString, d))
                    CastError(v.FType, target);
                return d;
            }
            default:
                if (IsIntegerKind(v.FType))
                    return static_cast<double>(v.FInt);
                CastError(v.FType, target);
        }
    }

    // The common path to all integer kinds: convert to 64 bits first, then check against lo and
    // hi, both inclusive. Fractions round halves to even, so 2.5 gives 2 and 3.5 gives 4.
    static int64_t ToInt64(const Variant& v, TVarType target, int64_t lo, int64_t hi) {
        int64_t result;
        switch (v.FType) {
            case varEmpty:
                result = 0;
                break;
            case varBoolean:
                result = v.FInt ? -1 : 0;
                break;
            case varCurrency: {
                // Exact halves-to-even rounding of the scaled value.
                int64_t q = v.FInt / CurrencyScale;
                // The remainder has the sign of the value, and division cuts towards zero. For
                // -3.5 (stored as -35000) q is -3 and r is -5000; twice equals the scale and q is
                // odd, so q moves away from zero to -4. For 2.5 q is 2, which is even, and stays.
                const int64_t r = v.FInt % CurrencyScale;
                const int64_t twice = 2 * (r < 0 ? -r : r);
                if (twice > CurrencyScale || (twice == CurrencyScale && q % 2 != 0))
                    q += r < 0 ? -1 : 1;
                result = q;
                break;
            }
            case varSingle:
            case varDouble:
            case varDate:
                result = RoundToInt64(Real(v), v.FType, target);
                break;
            case varOleStr:
            case varString: {
                double d;
                // Whole numbers are read directly, since a double would lose digits beyond 2^53.
                // Only text such as "2.5" takes the way through a double and is rounded.
                if (TryStrToInt64(v.FString, result))
                    break;
                if (!TryStrToFloat(v.FString, d))
                    CastError(v.FType, target);
                result = RoundToInt64(d, v.FType, target);
                break;
            }
            default:
                if (!IsIntegerKind(v.FType))
                    CastError(v.FType, target);
                result = v.FInt;
        }
        // Checked once for all sources, so callers may narrow the result to the type whose limits
        // they passed.
        if (result < lo || result > hi)
            OverflowError(v.FType, target);
        return result;
    }

    // Anything but zero is true. Fractions are not rounded first, so 0.25 is true here although
    // ToInt64 makes it 0.
    static bool ToBool(const Variant& v) {
        switch (v.FType) {
            case varEmpty:
                return false;
            case varSingle:
            case varDouble:
            case varDate:
                return Real(v) != 0;
            case varOleStr:
            case varString: {
                bool b;
                if (!TryTextToBool(v.FString, b))
                    CastError(v.FType, varBoolean);
                return b;
            }
            default:
                // A Currency amount can be tested unscaled, because it is zero exactly when its
                // units are.
                if (IsIntegerKind(v.FType) || v.FType == varBoolean || v.FType == varCurrency)
                    return v.FInt != 0;
                CastError(v.FType, varBoolean);
        }
    }

    // Empty gives an empty text, but Null raises; VarToStr is the function that accepts Null.
    static std::string ToStr(const Variant& v, TVarType target) {
        switch (v.FType) {
            case varEmpty:
                return {};
            case varBoolean:
                return v.FInt ? "True" : "False";
            case varCurrency:
                return FloatToStr(static_cast<double>(v.FInt) / CurrencyScale);
            case varSingle:
            case varDouble:
                return FloatToStr(Real(v));
            case varDate:
                return DateTimeToStr(v.FDouble);
            case varOleStr:
            case varString:
                return v.FString;
            default:
                if (IsIntegerKind(v.FType))
                    return IntToStr(static_cast<long long>(v.FInt));
                CastError(v.FType, target);
        }
    }

    // The amount in ten-thousandths. Whole kinds are multiplied as integers and stay exact; the
    // rest goes through a double and is rounded, so the text "1.23456" gives 12346 units.
    static int64_t ToCurrencyUnits(const Variant& v) {
        constexpr int64_t limit = std::numeric_limits<int64_t>::max() / CurrencyScale;
        if (v.FType == varCurrency)
            return v.FInt;
        if (IsIntegerKind(v.FType) || v.FType == varBoolean || v.FType == varEmpty) {
            // The limit is the largest int64_t divided by the scale, so the multiplication below
            // cannot overflow.
            const int64_t i = ToInt64(v, varCurrency, -limit, limit);
            return i * CurrencyScale;
        }
        return RoundToInt64(ToDouble(v, varCurrency) * CurrencyScale, v.FType, varCurrency);
    }

    static TDateTime ToDate(const Variant& v) {
        if (IsTextKind(v.FType)) {
            TDateTime d;
            // Text is read as a date first and then as a plain number of days, the form in which a
            // TDateTime is stored.
            if (TryStrToDateTime(v.FString, d) || TryStrToFloat(v.FString, d))
                return d;
            CastError(v.FType, varDate);
        }
        return ToDouble(v, varDate);
    }
};

Variant TVarArray::Get(size_t offset) const {
    switch (ElementType) {
        case varSmallint:
            return Variant(Load<int16_t>(offset));
        case varInteger:
            return Variant(Load<int32_t>(offset));
        case varSingle:
            return Variant(Load<float>(offset));
        case varDouble:
            return Variant(Load<double>(offset));
        case varCurrency:
            return TVariantAccess::Make(varCurrency, Load<int64_t>(offset));
        case varDate:
            return Variant::FromDate(Load<double>(offset));
        case varBoolean:
            // Any non-zero element reads as true, including the -1 that Put writes.
            return Variant(Load<int16_t>(offset) != 0);
        case varShortInt:
            return Variant(static_cast<signed char>(Load<int8_t>(offset)));
        case varByte:
            return Variant(static_cast<unsigned char>(Load<uint8_t>(offset)));
        case varWord:
            return Variant(Load<uint16_t>(offset));
        case varLongWord:
            return Variant(static_cast<unsigned>(Load<uint32_t>(offset)));
        case varInt64:
            return Variant(static_cast<long long>(Load<int64_t>(offset)));
        case varOleStr:
            return Variant::FromOleStr(Strings[offset]);
        // Only varVariant is left here, since VarArrayCreate refuses types without an element
        // size.
        default:
            return Variants[offset];
    }
}

// Converts before it stores, so when the conversion raises, the element keeps its old value.
void TVarArray::Put(size_t offset, const Variant& value) {
    // Variant elements keep the kind of the value given, which may itself be an array.
    if (ElementType == varVariant) {
        Variants[offset] = value;
        return;
    }
    // After this v has exactly the element type and its value is within range, so the narrowing
    // casts below lose nothing.
    const Variant v = VarAsType(value, ElementType);
    switch (ElementType) {
        case varSmallint:
            Store(offset, static_cast<int16_t>(TVariantAccess::Int(v)));
            break;
        case varInteger:
            Store(offset, static_cast<int32_t>(TVariantAccess::Int(v)));
            break;
        case varSingle:
            Store(offset, static_cast<float>(TVariantAccess::Real(v)));
            break;
        case varDouble:
        case varDate:
            Store(offset, TVariantAccess::Real(v));
            break;
        case varCurrency:
        case varInt64:
            Store(offset, TVariantAccess::Int(v));
            break;
        case varBoolean:
            // Stored as -1 and 0 rather than the 1 and 0 that a Boolean variant holds in FInt.
            Store(offset, static_cast<int16_t>(TVariantAccess::Int(v) ? -1 : 0));
            break;
        case varShortInt:
            Store(offset, static_cast<int8_t>(TVariantAccess::Int(v)));
            break;
        case varByte:
            Store(offset, static_cast<uint8_t>(TVariantAccess::Int(v)));
            break;
        case varWord:
            Store(offset, static_cast<uint16_t>(TVariantAccess::Int(v)));
            break;
        case varLongWord:
            Store(offset, static_cast<uint32_t>(TVariantAccess::Int(v)));
            break;
        default:  // varOleStr
            Strings[offset] = TVariantAccess::Text(v);
    }
}

// ---------------------------------------------------------------------------------------------------
// Variant

Variant::Variant() noexcept : FInt(0) {}
Variant::Variant(bool value) : FType(varBoolean), FInt(value ? 1 : 0) {}
Variant::Variant(signed char value) : FType(varShortInt), FInt(value) {}
Variant::Variant(unsigned char value) : FType(varByte), FInt(value) {}
Variant::Variant(short value) : FType(varSmallint), FInt(value) {}
Variant::Variant(unsigned short value) : FType(varWord), FInt(value) {}
Variant::Variant(int value) : FType(varInteger), FInt(value) {}
Variant::Variant(unsigned value) : FType(varLongWord), FInt(value) {}
Variant::Variant(long value) : FType(varInt64), FInt(value) {}
Variant::Variant(long long value) : FType(varInt64), FInt(value) {}
Variant::Variant(float value) : FType(varSingle), FSingle(value) {}
Variant::Variant(double value) : FType(varDouble), FDouble(value) {}
// Needed beside the std::string overload: without it a literal would convert to bool, as the
// language prefers that to a class conversion. A null pointer gives an empty text.
Variant::Variant(const char* value) : FType(varString), FInt(0), FString(value ? value : "") {}
Variant::Variant(std::string value) : FType(varString), FInt(0), FString(std::move(value)) {}

Variant Variant::FromOleStr(std::string value) {
    Variant v(std::move(value));
    v.FType = varOleStr;
    return v;
}

// Rounds to four decimals on the way in: 1.23456 is kept as 12346 units.
Variant Variant::FromCurrency(double value) {
    return TVariantAccess::Make(varCurrency, TVariantAccess::ToCurrencyUnits(Variant(value)));
}

Variant Variant::FromDate(TDateTime value) {
    Variant v(value);
    v.FType = varDate;
    return v;
}

void Variant::CopyPayload(const Variant& other) noexcept {
    FType = other.FType;
    std::memcpy(&FInt, &other.FInt, sizeof(FInt));  // the whole union, whichever member is in use
}

// Expects a target without an array, as the copy constructor provides: when other has none, FArray
// is not touched. The array is copied in depth, so the two variants share no elements.
void Variant::CopyFrom(const Variant& other) {
    CopyPayload(other);
    FString = other.FString;
    if (other.FArray)
        FArray = std::make_unique<TVarArray>(*other.FArray);
}

Variant::Variant(const Variant& other) : FInt(0) { CopyFrom(other); }

// A moved array keeps its address and its lock count. The source ends as Empty, so its tag never
// promises an array it no longer has.
Variant::Variant(Variant&& other) noexcept
    : FInt(0), FString(std::move(other.FString)), FArray(std::move(other.FArray)) {
    CopyPayload(other);
    other.Release();
}

Variant& Variant::operator=(const Variant& other) {
    // The copy is complete before anything here changes, so a failed copy leaves this variant as
    // it was, and an element of its own array can be assigned to it. The move assignment then does
    // the lock check.
    if (this != &other)
        *this = Variant(other);
    return *this;
}

Variant& Variant::operator=(Variant&& other) {
    if (this == &other)
        return *this;
    // Tested before the first change: replacing the array would free storage to which a caller of
    // VarArrayLock still holds a pointer.
    if (FArray && FArray->LockCount > 0)
        throw EVariantArrayLockedError("Variant or safe array is locked");
    CopyPayload(other);
    FString = std::move(other.FString);
    FArray = std::move(other.FArray);
    other.Release();
    return *this;
}

// Defined here rather than in the header, because deleting FArray needs the complete TVarArray.
Variant::~Variant() = default;

// Back to Empty. The array goes whether or not it is locked; the copy and move assignments test
// the lock of their target beforehand.
void Variant::Release() {
    FArray.reset();
    FString.clear();
    FType = varEmpty;
    FInt = 0;
}

int Variant::AsInteger() const {
    return static_cast<int>(TVariantAccess::ToInt64(*this, varInteger, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int64_t Variant::AsInt64() const {
    return TVariantAccess::ToInt64(*this, varInt64, std::numeric_limits<int64_t>::min(),
                                   std::numeric_limits<int64_t>::max());
}

double Variant::AsDouble() const { return TVariantAccess::ToDouble(*this, varDouble); }

float Variant::AsSingle() const {
    float single = 0;
    // The value is converted as a double first; one that TryDoubleToSingle refuses is reported as
    // an overflow.
    if (!TryDoubleToSingle(TVariantAccess::ToDouble(*this, varSingle), single)) OverflowError(FType, varSingle);
    return single;
}

bool Variant::AsBoolean() const { return TVariantAccess::ToBool(*this); }

// Goes through the scaled units, so a Double of 1.23456 comes back as 1.2346.
double Variant::AsCurrency() const {
    return static_cast<double>(TVariantAccess::ToCurrencyUnits(*this)) / CurrencyScale;
}

TDateTime Variant::AsDateTime() const { return TVariantAccess::ToDate(*this); }

std::string Variant::AsString() const { return TVariantAccess::ToStr(*this, varString); }

// ---------------------------------------------------------------------------------------------------
// Free functions

Variant Null() { return TVariantAccess::Make(varNull, 0); }
Variant Unassigned() { return Variant(); }

TVarType VarType(const Variant& value) { return value.VarType(); }
bool VarIsNull(const Variant& value) { return value.IsNull(); }
bool VarIsEmpty(const Variant& value) { return value.IsEmpty(); }
bool VarIsArray(const Variant& value) { return value.IsArray(); }
bool VarIsStr(const Variant& value) { return IsTextKind(value.VarType()); }

bool VarIsInteger(const Variant& value) { return IsIntegerKind(value.VarType()); }

// Ordinal and float kinds, Boolean included, as the class library counts them.
bool VarIsNumeric(const Variant& value) {
    // Date is not counted, nor is Empty, though both convert to numbers.
    const TVarType t = value.VarType();
    return IsIntegerKind(t) || t == varBoolean || t == varSingle || t == varDouble || t == varCurrency;
}

std::string VarToStr(const Variant& value) { return value.IsNull() ? std::string() : value.AsString(); }

// Gives value under the tag varType or raises; the argument itself is not changed. Apart from
// arrays and Null, the work is left to the TVariantAccess conversions, which raise for what does
// not fit: 300 as varByte is an overflow, "abc" a cast error.
Variant VarAsType(const Variant& value, TVarType varType) {
    // An array converts only to its very own type, elements included, and then comes back as a
    // copy. The test stands first so that no array reaches the scalar conversions.
    if (value.IsArray() || (varType & varArray)) {
        if (value.VarType() == varType)
            return value;
        CastError(value.VarType(), varType);
    }
    // varVariant means any kind will do, so the value keeps its own.
    if (value.VarType() == varType || varType == varVariant)
        return value;
    // Null turns into Empty and nothing else; Null to Null was already answered above.
    if (value.IsNull() && varType != varEmpty)
        CastError(varNull, varType);
    switch (varType) {
        case varEmpty:
            return Variant();
        case varNull:
            return Null();
        case varSmallint:
            return TVariantAccess::Make(varSmallint, TVariantAccess::ToInt64(value, varType, INT16_MIN, INT16_MAX));
        case varInteger:
            return TVariantAccess::Make(varInteger, TVariantAccess::ToInt64(value, varType, INT32_MIN, INT32_MAX));
        case varShortInt:
            return TVariantAccess::Make(varShortInt, TVariantAccess::ToInt64(value, varType, INT8_MIN, INT8_MAX));
        case varByte:
            return TVariantAccess::Make(varByte, TVariantAccess::ToInt64(value, varType, 0, UINT8_MAX));
        case varWord:
            return TVariantAccess::Make(varWord, TVariantAccess::ToInt64(value, varType, 0, UINT16_MAX));
        case varLongWord:
            return TVariantAccess::Make(varLongWord, TVariantAccess::ToInt64(value, varType, 0, UINT32_MAX));
        case varInt64:
            return TVariantAccess::Make(varInt64, value.AsInt64());
        case varSingle:
            return Variant(value.AsSingle());
        case varDouble:
            return Variant(value.AsDouble());
        case varCurrency:
            return TVariantAccess::Make(varCurrency, TVariantAccess::ToCurrencyUnits(value));
        case varDate:
            return Variant::FromDate(value.AsDateTime());
        case varBoolean:
            return Variant(value.AsBoolean());
        case varOleStr:
            return Variant::FromOleStr(TVariantAccess::ToStr(value, varOleStr));
        case varString:
            return Variant(value.AsString());
        default:
            throw EVariantBadVarTypeError("Invalid variant type");
    }
}

std::string VarTypeAsText(TVarType varType) {
    // Indexed by the numeric type code, so the order of the names must follow the codes.
    static const char* const names[] = {"Empty",   "Null",    "Smallint", "Integer", "Single",   "Double",
                                        "Currency", "Date",   "OleStr",   "Dispatch", "Error",   "Boolean",
                                        "Variant", "Unknown", "Decimal",  "$000F",   "ShortInt", "Byte",
                                        "Word",    "LongWord", "Int64"};
    const TVarType base = varType & varTypeMask;
    std::string text;
    // Codes outside the table are either varString, which has a name of its own, or shown in
    // hexadecimal.
    if (base < std::size(names))
        text = names[base];
    else if (base == varString)
        text = "String";
    else
        text = std::string("$").append(IntToHex(static_cast<int>(base), 4));
    if (varType & varArray)
        text = "Array " + text;
    return text;
}

// Picks one common form for both sides: text when each is text or Empty, 64-bit integers when each
// is whole, Boolean or Empty, and doubles otherwise. Empty therefore equals both "" and 0, and
// true, counting as -1, is less than false. Text against a number must read as a number or the
// comparison raises.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
    if (a.IsArray() || b.IsArray())
        throw EVariantInvalidOpError("Invalid variant operation");
    // Null equals only Null. Against anything else the answer is vrNotEqual, which has no
    // direction, so none of <, >, <= and >= holds.
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull() ? vrEqual : vrNotEqual;
    auto order = [](auto x, auto y) { return x < y ? vrLessThan : (y < x ? vrGreaterThan : vrEqual); };
    const TVarType ta = a.VarType();
    const TVarType tb = b.VarType();
    if ((IsTextKind(ta) || ta == varEmpty) && (IsTextKind(tb) || tb == varEmpty)) {
        const int c = AnsiCompareStr(a.AsString(), b.AsString());
        return order(c, 0);
    }
    auto integral = [](TVarType t) { return IsIntegerKind(t) || t == varBoolean || t == varEmpty; };
    // Compared as integers because doubles cannot tell neighbours beyond 2^53 apart:
    // 9007199254740993 would equal 9007199254740992.
    if (integral(ta) && integral(tb))
        return order(a.AsInt64(), b.AsInt64());
    const double da = a.AsDouble();
    const double db = b.AsDouble();
    // Without this test order would answer vrEqual for NaN, since neither side is less than the
    // other.
    if (std::isnan(da) || std::isnan(db))
        return vrNotEqual;
    return order(da, db);
}

bool operator==(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrEqual; }
bool operator!=(const Variant& a, const Variant& b) { return VarCompareValue(a, b) != vrEqual; }
bool operator<(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrLessThan; }
bool operator>(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrGreaterThan; }
bool operator<=(const Variant& a, const Variant& b) {
    const TVariantRelationship r = VarCompareValue(a, b);
    // Not the same as "not greater": with Null on one side, or NaN, both <= and > are false.
    return r == vrLessThan || r == vrEqual;
}
bool operator>=(const Variant& a, const Variant& b) {
    const TVariantRelationship r = VarCompareValue(a, b);
    return r == vrGreaterThan || r == vrEqual;
}

// ---------------------------------------------------------------------------------------------------
// Variant arrays

Variant VarArrayCreate(const std::vector<int>& bounds, TVarType elementType) {
    // The bounds come in pairs of lowest and highest index, one pair per dimension, so {0, 1, 0,
    // 2} makes 2 * 3 = 6 elements.
    if (bounds.empty() || bounds.size() % 2 != 0 || ElementSize(elementType) == 0)
        ArrayCreateError();
    std::vector<TVarArray::TBound> dims;
    int64_t count = 1;
    for (size_t i = 0; i < bounds.size(); i += 2) {
        // A highest index one below the lowest, as in {0, -1}, gives 0 and makes an empty array;
        // anything lower is refused. Computed in 64 bits, as the span of two int values may exceed
        // an int.
        const int64_t n = static_cast<int64_t>(bounds[i + 1]) - bounds[i] + 1;
        if (n < 0 || n > std::numeric_limits<int32_t>::max())
            ArrayCreateError();
        // Neither factor exceeds 2^31 - 1, so the product fits in 64 bits and can be checked after
        // multiplying.
        count *= n;
        // The element count of the whole array is limited like one dimension, so offsets fit.
        if (count > std::numeric_limits<int32_t>::max())
            ArrayCreateError();
        dims.push_back({bounds[i], static_cast<int>(n)});
    }
    return TVariantAccess::MakeArray(
        std::make_unique<TVarArray>(elementType, std::move(dims), static_cast<size_t>(count)));
}

Variant VarArrayOf(const std::vector<Variant>& values) {
    // No values give -1 and thus an empty array.
    const int high = static_cast<int>(values.size()) - 1;
    Variant result = VarArrayCreate({0, high}, varVariant);
    TVarArray& array = TVariantAccess::Array(result);
    for (size_t i = 0; i < values.size(); ++i)
        array.Variants[i] = values[i];
    return result;
}

Variant VarArrayOfTexts(const std::vector<std::string>& texts) {
    Variant result = VarArrayCreate({0, static_cast<int>(texts.size()) - 1}, varOleStr);
    for (size_t i = 0; i < texts.size(); ++i)
        VarArrayPut(result, Variant::FromOleStr(texts[i]), {static_cast<int>(i)});
    return result;
}

std::vector<std::string> VarArrayTexts(const Variant& value) {
    // Anything that is no array has 0 dimensions and is refused here as well.
    if (VarArrayDimCount(value) != 1)
        throw EVariantInvalidArgError("Invalid argument");
    std::vector<std::string> texts;
    // Elements of any kind are turned into text; a Null element raises. For an empty array the
    // high bound is one below the low bound and the loop does not run.
    for (int i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i)
        texts.push_back(VarArrayGet(value, {i}).AsString());
    return texts;
}

int VarArrayDimCount(const Variant& value) {
    return value.IsArray() ? static_cast<int>(TVariantAccess::Array(value).Bounds.size()) : 0;
}

namespace {
// Dimensions are counted from 1. The reference points into the array of value and is good only
// while value keeps that array.
const TVarArray::TBound& BoundOf(const Variant& value, int dim) {
    const TVarArray& array = TVariantAccess::Array(value);
    if (dim < 1 || dim > static_cast<int>(array.Bounds.size()))
        BadIndexError();
    return array.Bounds[static_cast<size_t>(dim - 1)];
}
}  // namespace

int VarArrayLowBound(const Variant& value, int dim) { return BoundOf(value, dim).Low; }

int VarArrayHighBound(const Variant& value, int dim) {
    const TVarArray::TBound& bound = BoundOf(value, dim);
    // Added in 64 bits: with a low bound of 2147483647 and one element, the sum passes the int
    // range before the 1 is taken off.
    return static_cast<int>(static_cast<int64_t>(bound.Low) + bound.Count - 1);
}

// Returns a copy of the element, so changing the result does not change the array.
Variant VarArrayGet(const Variant& value, const std::vector<int>& indices) {
    const TVarArray& array = TVariantAccess::Array(value);
    return array.Get(array.Offset(indices));
}

// The index is checked before the element is converted. A locked array can be written too, since
// its storage neither moves nor changes size.
void VarArrayPut(Variant& value, const Variant& element, const std::vector<int>& indices) {
    TVarArray& array = TVariantAccess::Array(value);
    array.Put(array.Offset(indices), element);
}

// A lock changes no element, so a constant array can be locked for reading too.
const void* VarArrayLock(const Variant& value) {
    // Locks nest, and each needs its own VarArrayUnlock. The pointer leads to the elements in the
    // order that Offset describes, first index fastest.
    TVarArray& array = TVariantAccess::Array(value);
    ++array.LockCount;
    return array.Data();
}

// Casting const away is allowed because the array itself was never created as a constant object.
void* VarArrayLock(Variant& value) { return const_cast<void*>(VarArrayLock(std::as_const(value))); }

void VarArrayUnlock(const Variant& value) {
    TVarArray& array = TVariantAccess::Array(value);
    // An unlock without a lock raises before the count changes, so the count never drops below
    // zero.
    if (array.LockCount == 0)
        throw EVariantError("Variant or safe array is not locked");
    --array.LockCount;
}

void VarArrayUnlock(Variant& value) { VarArrayUnlock(std::as_const(value)); }

// Elements of all dimensions together. Raises when value is no array, whereas VarArrayDimCount
// answers 0.
size_t VarArrayElementCount(const Variant& value) { return TVariantAccess::Array(value).Count; }
