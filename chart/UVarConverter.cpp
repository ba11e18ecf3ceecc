#include "chart/UVarConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <vector>

#include "platform/core/sysutils.h"
#include "platform/core/variant.h"

namespace {

constexpr double CCurrencyUnits = 10000.0;  // a Currency element stores its value in 1/10000 units

// A Currency element: the stored count of 1/10000 units.
struct TCurrency {
    int64_t Count;
};

// Calls f.template operator()<T>() with the element storage of one of the six array types; false for
// any other type.
template <class F>
bool WithArrayType(int varType, F&& f) {
    switch (varType) {
    case varSmallint: f.template operator()<int16_t>(); return true;
    case varInteger: f.template operator()<int32_t>(); return true;
    case varSingle: f.template operator()<float>(); return true;
    case varDouble: f.template operator()<double>(); return true;
    case varCurrency: f.template operator()<TCurrency>(); return true;
    case varByte: f.template operator()<uint8_t>(); return true;
    default: return false;
    }
}

bool IsArrayType(int varType) {
    return WithArrayType(varType, []<class T>() {});
}

// The arithmetic raises where a trapping floating-point unit would: a result that is not a number
// although its operands are numbers, or an infinite one from finite operands.
double Checked(double result, std::initializer_list<double> operands) {
    const bool numbers = std::none_of(operands.begin(), operands.end(), [](double v) { return std::isnan(v); });
    const bool finite = std::all_of(operands.begin(), operands.end(), [](double v) { return std::isfinite(v); });
    if (std::isnan(result) && numbers) throw EInvalidOp("Invalid floating point operation");
    if (std::isinf(result) && finite) throw EOverflow("Floating point overflow");
    return result;
}

// The scaled value of a source element. Unscaled (Scale 1, Offset 0) this is the element itself, and a
// Currency element's value in whole units.
template <class S>
double ScaledValue(S x, double Scale, double Offset) {
    if constexpr (std::is_same_v<S, TCurrency>) {
        const double count = static_cast<double>(x.Count);
        return Checked((Scale * count + Offset * CCurrencyUnits) / CCurrencyUnits, {count, Scale, Offset});
    } else {
        return Checked(Offset + Scale * static_cast<double>(x), {static_cast<double>(x), Scale, Offset});
    }
}

// A value as an element of type D. Integer elements take the rounded value (halves to even) and keep
// its low bits; a value that cannot be rounded raises EInvalidOp. A finite value that rounds to no
// Single raises EOverflow.
template <class D>
D ElementOf(double value) {
    if constexpr (std::is_same_v<D, TCurrency>) {
        return TCurrency{Round(value * CCurrencyUnits)};
    } else if constexpr (std::is_same_v<D, float>) {
        float single = 0;
        if (!TryDoubleToSingle(value, single)) throw EOverflow("Floating point overflow");
        return single;
    } else if constexpr (std::is_floating_point_v<D>) {
        return value;
    } else {
        return static_cast<D>(Round(value));
    }
}

template <class T>
T Load(const void* elements, size_t i) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(elements) + i * sizeof(T), sizeof(T));
    return value;
}

template <class T>
void Store(void* elements, size_t i, T value) {
    std::memcpy(static_cast<unsigned char*>(elements) + i * sizeof(T), &value, sizeof(T));
}

// Scales the elements of Dest (already a copy of the source) in place. False when an element could
// not be rounded or overflowed; the elements before it stay scaled.
bool ScaleInPlace(Variant& Dest, double Scale, double Offset) {
    const size_t count = VarArrayElementCount(Dest);
    TVarArrayLock lock(Dest);
    bool ok = true;
    WithArrayType(VarType(Dest) & varTypeMask, [&]<class T>() {
        try {
            for (size_t i = 0; i < count; ++i) {
                T x = Load<T>(lock.Data(), i);
                if constexpr (std::is_same_v<T, TCurrency>)
                    Store(lock.Data(), i, TCurrency{Round(Scale * static_cast<double>(x.Count) + Offset * CCurrencyUnits)});
                else
                    Store(lock.Data(), i, ElementOf<T>(ScaledValue(x, Scale, Offset)));
            }
        } catch (const EMathError&) {
            ok = false;
        }
    });
    return ok;
}

// Source's elements converted one by one into a new array of type D with Source's bounds. False when
// an element could not be rounded: it and the elements after it stay 0. A Single or Double target
// passes its arithmetic error on to the caller.
template <class S, class D>
bool ConvertElements(const Variant& Source, Variant& Dest, TVarType varType, double Scale, double Offset) {
    std::vector<int> bounds;
    for (int d = 1; d <= VarArrayDimCount(Source); ++d) {
        bounds.push_back(VarArrayLowBound(Source, d));
        bounds.push_back(VarArrayHighBound(Source, d));
    }
    Dest = VarArrayCreate(bounds, varType);
    const size_t count = VarArrayElementCount(Source);
    TVarArrayLock from(Source);
    TVarArrayLock to(Dest);
    try {
        for (size_t i = 0; i < count; ++i)
            Store(to.Data(), i, ElementOf<D>(ScaledValue(Load<S>(from.Data(), i), Scale, Offset)));
    } catch (const EMathError&) {
        if constexpr (std::is_floating_point_v<D>) throw;
        return false;
    }
    return true;
}

}  // namespace

bool ConvertVariant(const Variant& Source, Variant& Dest, int VarType, double Scale, double Offset) {
    Dest = Variant();
    const bool scaling = !(Scale == 1.0 && Offset == 0.0);
    const int sourceType = ::VarType(Source) & varTypeMask;
    const bool isArray = VarIsArray(Source);

    if (!isArray) {
        // Single values go through the variant conversions and arithmetic.
        try {
            Variant value = sourceType == VarType ? Source : VarAsType(Source, static_cast<TVarType>(VarType));
            if (scaling) {
                const double v = value.AsDouble();
                value = Variant(Checked(v * Scale + Offset, {v, Scale, Offset}));
            }
            Dest = value;
        } catch (const Exception&) {
            return false;
        }
        return true;
    }

    if (sourceType == VarType) {
        if (!scaling) {
            Dest = Source;
            return true;
        }
        if (sourceType == varVariant) return false;
        Dest = Source;  // the caller's array keeps its elements; the copy is scaled
        return IsArrayType(sourceType) && ScaleInPlace(Dest, Scale, Offset);
    }
    if (!IsArrayType(sourceType) || !IsArrayType(VarType)) return false;
    bool ok = false;
    WithArrayType(sourceType, [&]<class S>() {
        WithArrayType(VarType, [&]<class D>() {
            ok = ConvertElements<S, D>(Source, Dest, static_cast<TVarType>(VarType), Scale, Offset);
        });
    });
    return ok;
}
