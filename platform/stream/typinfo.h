#pragma once
// Published properties: each class declares one table next to itself, one line per property,
//
//     QV_ENUM_IDENTS(TAlign, alNone, alTop, alBottom)
//     PUBLISHED(TQvExample, TCustomControl,
//         PROPERTY("GridSize", &TQvExample::GridSize, &TQvExample::SetGridSize, Default(10)),
//         PROPERTY("Color", &TQvExample::Color, &TQvExample::SetColor, Idents("TColor"), Default(clBtnFace)),
//         PROPERTY("Font", &TQvExample::Font, &TQvExample::SetFont));
//
// and streaming, the host's property lists and tests read the same table. PROPERTY takes the
// name, the getter, the setter (nullptr: read-only) and options; a field may stand for the getter
// or the setter (&T::FUseSI), so the property reads or writes it directly. The kind follows from the getter's
// type: integers (int64 when 64-bit), bool, float/double, std::string, an enumeration with
// QV_ENUM_IDENTS, TSet of such an enumeration, a pointer to a TComponent (a reference, written by
// name; a subcomponent of the owner is written as nested properties), to a TCollection, to a
// TStrings, or to another TPersistent (a nested object, written as Font.Color = ...).
// Options: Default(v), Stored(false) or Stored(&T::IsXStored), Idents("name") (an integer shown as
// an identifier through the pair registered with RegisterIntegerIdents).
// A value equal to its default is left out where a new object of the class holds it too (filer.h);
// ordinal properties without a default are always written, strings when not empty, floats when not
// 0, references and nested objects when present.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/object.h"
#include "platform/stream/sets.h"

QV_EXCEPTION(EPropertyError, Exception)
// EPropertyError "Invalid property value": a stored value that does not fit its property.
[[noreturn]] void RaiseInvalidPropertyValue();

struct TTextValue;
class Variant;
class TComponent;
class TPersistent;
class TCollection;
class TStrings;

enum TTypeKind {
    tkInteger,
    tkInt64,
    tkFloat,
    tkString,
    tkBoolean,
    tkEnumeration,
    tkSet,
    tkComponent,
    tkPersistent,
    tkCollection,
    tkStrings
};

// Identifiers of an enumeration, in declaration order, with their values.
struct TEnumIdents {
    std::vector<std::string> Names;
    std::vector<int64_t> Values;

    const std::string* NameOf(int64_t value) const;        // nullptr for a value without a name
    bool ValueOf(const std::string& name, int64_t& value) const;  // any case
};

TEnumIdents MakeEnumIdents(const char* names, std::vector<int64_t> values);

template <class E>
struct TEnumTraits {
    static constexpr bool Defined = false;
};

// QV_ENUM_IDENTS(TAlign, alNone, alTop): the identifiers of an enumeration for streaming and the host.
#define QV_ENUM_IDENTS(E, ...)                                                                    \
    template <>                                                                                   \
    struct TEnumTraits<E> {                                                                       \
        static constexpr bool Defined = true;                                                     \
        static const TEnumIdents& Idents() {                                                      \
            static const TEnumIdents idents = [] {                                                \
                std::vector<int64_t> values;                                                      \
                for (E v : {__VA_ARGS__}) values.push_back(static_cast<int64_t>(v));              \
                return MakeEnumIdents(#__VA_ARGS__, std::move(values));                           \
            }();                                                                                  \
            return idents;                                                                        \
        }                                                                                         \
    };

// Integers shown as identifiers (colours, cursors): a pair of conversions registered under a name,
// e.g. RegisterIntegerIdents("TColor", ColorToIdent, IdentToColor). The first registration holds.
using TIntToIdentFunc = std::function<bool(int64_t value, std::string& ident)>;
using TIdentToIntFunc = std::function<bool(const std::string& ident, int64_t& value)>;
void RegisterIntegerIdentsFuncs(const std::string& kindName, TIntToIdentFunc toIdent, TIdentToIntFunc toInt);
template <class T>
void RegisterIntegerIdents(const std::string& kindName, bool (*toIdent)(T, std::string&),
                           bool (*toInt)(const std::string&, T&)) {
    RegisterIntegerIdentsFuncs(
        kindName, [toIdent](int64_t v, std::string& s) {
            if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
            return toIdent(static_cast<T>(v), s);
        },
        [toInt](const std::string& s, int64_t& v) {
            T t{};
            if (!toInt(s, t)) return false;
            v = static_cast<int64_t>(t);
            return true;
        });
}
bool IntToIdentByKind(const std::string& kindName, int64_t value, std::string& ident);
bool IdentToIntByKind(const std::string& kindName, const std::string& ident, int64_t& value);

// One published property. The accessors take an object of the declaring class (or a descendant).
struct TPropInfo {
    std::string Name;
    TTypeKind Kind = tkInteger;
    // integer, int64, Boolean (0/1), enumeration (the value), set (the bits)
    std::function<int64_t(const TObject*)> GetOrd;
    std::function<void(TObject*, int64_t)> SetOrd;
    int64_t MinValue = 0;
    int64_t MaxValue = 0;
    std::function<double(const TObject*)> GetFloat;
    std::function<void(TObject*, double)> SetFloat;
    bool Single = false;  // a float property: written with the shortest text that reads back as float
    std::function<std::string(const TObject*)> GetStr;
    std::function<void(TObject*, const std::string&)> SetStr;
    // component reference, nested object, collection, string list
    std::function<TObject*(const TObject*)> GetObject;
    std::function<void(TObject*, TObject*)> SetObject;  // for references: nullptr or a checked class
    TClass ObjectClass = nullptr;                       // the class a reference must have
    const TEnumIdents* Enum = nullptr;                  // enumeration and set elements
    std::string IdentKind;                              // integer with identifiers (Idents("TColor"))
    bool HasDefault = false;
    int64_t DefaultOrd = 0;
    double DefaultFloat = 0;
    std::string DefaultStr;
    bool StoredConst = true;
    std::function<bool(const TObject*)> StoredFunc;

    bool CanWrite() const;
    bool IsStored(const TObject* instance) const;
    // The value equals the default (or the kind's empty value), so the writer may leave it out.
    bool IsDefaultValue(const TObject* instance) const;
};

using TPropList = std::vector<const TPropInfo*>;

// The published properties of a class: base classes first, each in declaration order. A class that
// publishes a name of its base again replaces the base's entry in place (a new default, say).
const TPropList& GetPropList(TClass cls);
const TPropInfo* GetPropInfo(TClass cls, const std::string& name);  // any case; nullptr when none

// Host access by name, with dotted paths into nested objects ("Font.Color"). Values are text:
// numbers in decimal ("." for floats), Booleans True/False, enumerations, identifier integers and
// references by identifier, sets as "[a, b]", strings as they are, string lists as their Text.
// Unknown properties and unreadable values raise EPropertyError / EConvertError.
std::string GetPropText(const TObject* instance, const std::string& path);
void SetPropText(TObject* instance, const std::string& path, const std::string& text);
// The same as variants: integers as varInteger or varInt64, floats as varDouble (varSingle for a
// float), Booleans as varBoolean, everything else as its text. A text variant is read as by
// SetPropText; a number sets an integer, float, Boolean or the value of an enumeration.
Variant GetPropValue(const TObject* instance, const std::string& path);
void SetPropValue(TObject* instance, const std::string& path, const Variant& value);

// One property's value in the text form's terms (what the writer writes), and its assignment from
// such a value (what the reader reads; EPropertyError "Invalid property value" when it does not fit).
// A reference is named, and resolved, from the component the instance belongs to.
TTextValue GetPropTextValue(const TObject* instance, const TPropInfo* prop);
void SetPropTextValue(TObject* instance, const TPropInfo* prop, const TTextValue& value);

// Gives a plain property (a number, string, Boolean, enumeration or set) another value than the one it
// holds: the other Boolean, the first other identifier, the first element of a set added or taken
// away, a number one more (one less at the top of its range; 0 for a float that is no finite number),
// a string with one character more. The setter may still refuse it or keep the value.
void SetOtherPropValue(TObject* instance, const TPropInfo* prop);

// The object a dotted name steps into ("Font" of "Font.Color"): a nested object, or a subcomponent
// the instance owns; nullptr for other properties.
TPersistent* GetNestedObject(const TObject* instance, const TPropInfo* prop);

// References by name: Path is a name, or dotted names down the owner tree ("Page1.AD1"), looked up
// in Context's owned components, then in its owner's and so on up; also an owner's own name.
TComponent* FindReferencedComponent(TComponent* context, const std::string& path);
// The path under which FindReferencedComponent finds Target from Context; empty when there is none
// (an unnamed component, or one outside Context's owner chain).
std::string ComponentReferenceName(TComponent* context, TComponent* target);

// Registration, called by PUBLISHED.
bool RegisterPublished(TClass cls, std::vector<TPropInfo> (*make)());

// ---------------------------------------------------------------------------------------------
// Building the table entries.

template <class V>
struct TDefaultOption {
    V Value;
};
template <class V>
TDefaultOption<V> Default(V value) {
    return {value};
}
inline TDefaultOption<std::string> Default(const char* value) { return {value}; }

struct TStoredOption {
    bool Value = true;
};
template <class M>
struct TStoredFuncOption {
    M Method;
};
inline TStoredOption Stored(bool value) { return {value}; }
template <class C>
TStoredFuncOption<bool (C::*)() const> Stored(bool (C::*method)() const) {
    return {method};
}

struct TIdentsOption {
    const char* Kind;
};
inline TIdentsOption Idents(const char* kindName) { return {kindName}; }

namespace qv_detail {
template <class G>
struct GetterOf;
template <class C, class R>
struct GetterOf<R (C::*)() const> {
    using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
struct GetterOf<R (C::*)()> {
    using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
    requires(!std::is_function_v<R>)
struct GetterOf<R C::*> {
    using Value = std::remove_cvref_t<R>;
};

// A property is read through a getter or straight from a field, and written through a setter or
// straight into a field (a property of a class that reads and writes its field directly).
template <class Self, class G>
auto ReadMember(const Self* o, G getter) {
    if constexpr (std::is_member_function_pointer_v<G>) {
        return (const_cast<Self*>(o)->*getter)();
    } else {
        return o->*getter;
    }
}
template <class Self, class S, class V>
void WriteMember(Self* o, S setter, const V& v) {
    if constexpr (std::is_member_function_pointer_v<S>) {
        (o->*setter)(v);
    } else {
        o->*setter = v;
    }
}

template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TSet<E>> : std::true_type {
    using Element = E;
};

template <class T>
constexpr bool IsEnumWithIdents() {
    if constexpr (std::is_enum_v<T>) {
        return TEnumTraits<T>::Defined;
    } else {
        return false;
    }
}

template <class V>
constexpr TTypeKind KindOf() {
    if constexpr (std::is_same_v<V, bool>) {
        return tkBoolean;
    } else if constexpr (IsSet<V>::value) {
        return tkSet;
    } else if constexpr (IsEnumWithIdents<V>()) {
        return tkEnumeration;
    } else if constexpr (std::is_enum_v<V>) {
        return sizeof(V) > 4 ? tkInt64 : tkInteger;
    } else if constexpr (std::is_integral_v<V>) {
        return sizeof(V) > 4 ? tkInt64 : tkInteger;
    } else if constexpr (std::is_floating_point_v<V>) {
        return tkFloat;
    } else if constexpr (std::is_same_v<V, std::string>) {
        return tkString;
    } else if constexpr (std::is_pointer_v<V>) {
        using P = std::remove_cv_t<std::remove_pointer_t<V>>;
        if constexpr (std::is_base_of_v<TComponent, P>) {
            return tkComponent;
        } else if constexpr (std::is_base_of_v<TCollection, P>) {
            return tkCollection;
        } else if constexpr (std::is_base_of_v<TStrings, P>) {
            return tkStrings;
        } else {
            static_assert(std::is_base_of_v<TPersistent, P>, "a published object must be a TPersistent");
            return tkPersistent;
        }
    } else {
        static_assert(sizeof(V) == 0, "no published property kind for this type");
    }
}

template <class V>
int64_t ToOrd(const V& v) {
    if constexpr (IsSet<V>::value) {
        return static_cast<int64_t>(v.Bits());
    } else {
        return static_cast<int64_t>(v);
    }
}

template <class V>
V FromOrd(int64_t v) {
    if constexpr (IsSet<V>::value) {
        return V::FromBits(static_cast<uint64_t>(v));
    } else {
        return static_cast<V>(v);
    }
}

template <class V>
void RangeOf(int64_t& lo, int64_t& hi) {
    if constexpr (std::is_enum_v<V>) {
        RangeOf<std::underlying_type_t<V>>(lo, hi);
    } else if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
        lo = static_cast<int64_t>(std::numeric_limits<V>::min());
        hi = std::numeric_limits<V>::max() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                 ? std::numeric_limits<int64_t>::max()
                 : static_cast<int64_t>(std::numeric_limits<V>::max());
    } else {
        lo = std::numeric_limits<int64_t>::min();
        hi = std::numeric_limits<int64_t>::max();
    }
}

template <class Self, class V, class O>
void ApplyOption(TPropInfo& p, const O& option) {
    if constexpr (std::is_same_v<O, TStoredOption>) {
        p.StoredConst = option.Value;
    } else if constexpr (std::is_same_v<O, TIdentsOption>) {
        p.IdentKind = option.Kind;
    } else if constexpr (requires { option.Method; }) {
        auto method = option.Method;
        p.StoredFunc = [method](const TObject* o) { return (static_cast<const Self*>(o)->*method)(); };
    } else {
        p.HasDefault = true;
        using D = std::remove_cvref_t<decltype(option.Value)>;
        if constexpr (std::is_same_v<D, std::string>) {
            p.DefaultStr = option.Value;
        } else if constexpr (std::is_floating_point_v<V>) {
            p.DefaultFloat = static_cast<double>(option.Value);
        } else {
            p.DefaultOrd = ToOrd(static_cast<V>(option.Value));
        }
    }
}

template <class Self, class G, class S, class... O>
TPropInfo MakePropInfo(const char* name, G getter, S setter, const O&... options) {
    using V = typename GetterOf<G>::Value;
    constexpr bool writable = !std::is_same_v<S, std::nullptr_t>;
    TPropInfo p;
    p.Name = name;
    p.Kind = KindOf<V>();
    auto get = [getter](const TObject* o) -> V {
        return ReadMember(static_cast<const Self*>(o), getter);
    };
    if constexpr (std::is_floating_point_v<V>) {
        p.Single = std::is_same_v<V, float>;
        p.GetFloat = [get](const TObject* o) { return static_cast<double>(get(o)); };
        if constexpr (writable) {
            p.SetFloat = [setter](TObject* o, double v) { WriteMember(static_cast<Self*>(o), setter, static_cast<V>(v)); };
        }
    } else if constexpr (std::is_same_v<V, std::string>) {
        p.GetStr = get;
        if constexpr (writable) {
            p.SetStr = [setter](TObject* o, const std::string& v) { WriteMember(static_cast<Self*>(o), setter, v); };
        }
    } else if constexpr (std::is_pointer_v<V>) {
        using P = std::remove_cv_t<std::remove_pointer_t<V>>;
        p.GetObject = [get](const TObject* o) -> TObject* { return const_cast<P*>(get(o)); };
        if constexpr (std::is_base_of_v<TComponent, P>) p.ObjectClass = P::StaticClass();
        if constexpr (writable) {
            p.SetObject = [setter](TObject* o, TObject* v) {
                WriteMember(static_cast<Self*>(o), setter, v ? dynamic_cast<P*>(v) : static_cast<P*>(nullptr));
            };
        }
    } else {
        if constexpr (IsSet<V>::value) {
            p.Enum = &TEnumTraits<typename IsSet<V>::Element>::Idents();
        } else if constexpr (IsEnumWithIdents<V>()) {
            p.Enum = &TEnumTraits<V>::Idents();
        }
        RangeOf<V>(p.MinValue, p.MaxValue);
        p.GetOrd = [get](const TObject* o) { return ToOrd(get(o)); };
        if constexpr (writable) {
            p.SetOrd = [setter](TObject* o, int64_t v) { WriteMember(static_cast<Self*>(o), setter, FromOrd<V>(v)); };
        }
    }
    (ApplyOption<Self, V>(p, options), ...);
    return p;
}
}  // namespace qv_detail

template <class T>
struct TPublishedOf;

// PUBLISHED(TClass, TBase, PROPERTY(...), ...): the published properties of TClass, declared after
// the class at global scope.
#define PUBLISHED(Self, Base, ...)                                                                 \
    template <>                                                                                    \
    struct TPublishedOf<Self> {                                                                    \
        static_assert(std::is_base_of_v<Base, Self>, #Self " must derive from " #Base);            \
        static std::vector<TPropInfo> Make() {                                                     \
            using QvPublishedSelf = Self;                                                          \
            return {__VA_ARGS__};                                                                  \
        }                                                                                          \
    };                                                                                             \
    inline const bool qv_published_##Self = RegisterPublished(Self::StaticClass(), &TPublishedOf<Self>::Make)

#define PROPERTY(Name, ...) qv_detail::MakePropInfo<QvPublishedSelf>(Name, __VA_ARGS__)
