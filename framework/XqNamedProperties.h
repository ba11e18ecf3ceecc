#pragma once
// Property rows: a host's named properties registered one row each: description, name, type, the
// items of an enumeration (or the unit text of a value), how the value is read and how a write is
// taken, whether a write waits for the panel to be enabled, and read-only when there is no write.
// The registry's handler is made from the row: a read answers the value (the items when the list is
// asked for), a write goes to the setter and answers 0, or E_FAIL where the setter refused it (or
// the row has none).
//
// A row's reading and writing are given either as callables or as a host and two of its methods:
//     XqValue("Gain", "Gain", xqvtDouble, this, &TMine::Gain, &TMine::SetGain)
// A method setter takes the value as its parameter's type (a number, bool, text, an enumeration or
// Variant); a data member may stand for either method (read, or assigned); nullptr is no setter.
// Any setter answers
//     void         every write is taken;
//     bool         false refuses the write;
//     std::string  a refusal's reason: empty takes the write, any other text refuses it and the host
//                  tells why (a panel as a warning event, a module for TakeRefusal);
//     TXqTaking    taken, or refused with or without a reason.
// A reading that has no value answers Null().
//
// One row of XqEach stands for an indexed family (per channel, per band): it makes the rows of each
// index, whose getters and setters take the index first (Gain(int Channel), SetGain(int Channel,
// double)). Rows are changed in place by WithUnit, WithRange and WithIndex.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/XqControlSource.h"
#include "platform/gfx/color.h"

class TQvMSSink;
class TQvRkModule;

// When a write reaches a panel's setter (other hosts take every write).
enum class TXqWrite { WhilePanelEnabled, Always };

// A write's answer: taken, or refused with the reason (empty when none is told).
struct TXqTaking {
    bool Taken = true;
    std::string Reason;
};

// How a row reads and takes its value; Index is the member's index in a family (a single row's own).
using TXqRead = std::function<Variant(int Index)>;
template <class V>
using TXqTakeAs = std::function<TXqTaking(int Index, const V& Value)>;
using TXqTake = TXqTakeAs<Variant>;

template <class V>
struct TXqAccess {
    TXqRead Get;
    TXqTakeAs<V> Set;  // none: the property is read-only
    TXqWrite Write = TXqWrite::WhilePanelEnabled;
};

struct TXqNamedProperty {
    std::string Description;
    std::string Name;
    uint16_t VarType = xqvtInteger;
    std::vector<std::string> Items;  // an enumeration's item texts
    std::optional<Variant> ItemList;  // an enumeration's items as they are (any array), in place of Items
    std::string UnitText;
    TXqRead Get;
    TXqTake Set;  // none: the property is read-only
    TXqWrite Write = TXqWrite::WhilePanelEnabled;
    bool ActionOnly = false;  // as the registry's item of that name
    uint32_t Index = 0;
    bool HasRange = false;
    double Min = 0.0;
    double Max = 0.0;
    // A family (XqEach): the rows of each index below Count; without MembersOf a single property.
    int Count = 0;
    std::function<std::vector<TXqNamedProperty>(int Index)> MembersOf;

    TXqNamedProperty WithUnit(std::string Text) const;
    TXqNamedProperty WithRange(double Low, double High) const;  // as the registry tells; the setter keeps it
    TXqNamedProperty WithIndex(uint32_t Value) const;
};

namespace xqrows {

// The value as a parameter of type A.
template <class A>
A From(const Variant& Value) {
    if constexpr (std::is_same_v<A, Variant>) {
        return Value;
    } else if constexpr (std::is_same_v<A, std::string>) {
        return VarToStr(Value);
    } else if constexpr (std::is_same_v<A, bool>) {
        return Value.AsBoolean();
    } else if constexpr (std::is_same_v<A, float>) {
        return Value.AsSingle();
    } else if constexpr (std::is_floating_point_v<A>) {
        return Value.AsDouble();
    } else {
        static_assert(std::is_integral_v<A> || std::is_enum_v<A>, "a row's value is a number, a text or a Variant");
        return static_cast<A>(Value.AsInteger());
    }
}

template <class A, class V>
A Convert(const V& Value) {
    if constexpr (std::is_same_v<V, Variant>) {
        return From<A>(Value);
    } else {
        return static_cast<A>(Value);
    }
}

template <class R>
Variant ToVariant(R&& Value) {
    if constexpr (std::is_enum_v<std::decay_t<R>>) {
        return Variant(static_cast<int>(Value));
    } else {
        return Variant(std::forward<R>(Value));
    }
}

// A setter's answer as a write's.
template <class F>
TXqTaking Answer(F&& Call) {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        Call();
        return {};
    } else if constexpr (std::is_same_v<R, bool>) {
        return {Call(), {}};
    } else if constexpr (std::is_same_v<std::decay_t<R>, TXqTaking>) {
        return Call();
    } else {
        std::string reason = Call();
        return {reason.empty(), std::move(reason)};
    }
}

// The parameters of a method setter: the value's type and whether the index comes first.
template <class M>
struct TSetter;
template <class C, class R, class... A>
struct TSetter<R (C::*)(A...)> {
    static_assert(sizeof...(A) == 1 || sizeof...(A) == 2, "a setter takes the value, or the index and the value");
    using Value = std::decay_t<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>>;
    static constexpr bool Indexed = sizeof...(A) == 2;
};
template <class C, class R, class... A>
struct TSetter<R (C::*)(A...) noexcept> : TSetter<R (C::*)(A...)> {};

template <class G>
TXqRead Reader(G Get) {
    if constexpr (std::is_invocable_v<G&, int>) {
        return [Get = std::move(Get)](int Index) mutable { return ToVariant(Get(Index)); };
    } else {
        return [Get = std::move(Get)](int) mutable { return ToVariant(Get()); };
    }
}

template <class T, class G>
TXqRead Reader(T* Host, G Get) {
    if constexpr (std::is_invocable_v<G, T*, int>) {
        return [Host, Get](int Index) { return ToVariant(std::invoke(Get, Host, Index)); };
    } else {
        return [Host, Get](int) { return ToVariant(std::invoke(Get, Host)); };
    }
}

template <class V, class S>
TXqTakeAs<V> Taker(S Set) {
    if constexpr (std::is_null_pointer_v<S>) {
        return {};
    } else if constexpr (std::is_invocable_v<S&, int, const V&>) {
        return [Set = std::move(Set)](int Index, const V& Value) mutable {
            return Answer([&] { return Set(Index, Value); });
        };
    } else {
        return [Set = std::move(Set)](int, const V& Value) mutable { return Answer([&] { return Set(Value); }); };
    }
}

template <class V, class T, class S>
TXqTakeAs<V> Taker(T* Host, S Set) {
    if constexpr (std::is_null_pointer_v<S>) {
        return {};
    } else if constexpr (std::is_member_object_pointer_v<S>) {
        using A = std::decay_t<decltype(Host->*Set)>;
        return [Host, Set](int, const V& Value) {
            Host->*Set = Convert<A>(Value);
            return TXqTaking{};
        };
    } else {
        using A = typename TSetter<S>::Value;
        if constexpr (TSetter<S>::Indexed) {
            return [Host, Set](int Index, const V& Value) {
                return Answer([&] { return (Host->*Set)(Index, Convert<A>(Value)); });
            };
        } else {
            return [Host, Set](int, const V& Value) { return Answer([&] { return (Host->*Set)(Convert<A>(Value)); }); };
        }
    }
}

// A row's access given as (Get, Set[, Write]) callables or as (Host, Get, Set[, Write]) methods.
template <class V, class G, class S>
TXqAccess<V> Accessed(G Get, S Set, TXqWrite Write = TXqWrite::WhilePanelEnabled) {
    return {Reader(std::move(Get)), Taker<V>(std::move(Set)), Write};
}

template <class V, class T, class G, class S>
    requires std::is_class_v<T>
TXqAccess<V> Accessed(T* Host, G Get, S Set, TXqWrite Write = TXqWrite::WhilePanelEnabled) {
    return {Reader(Host, Get), Taker<V>(Host, Set), Write};
}

}  // namespace xqrows

// The row kinds. Each takes its access as (Get, Set[, Write]) or (Host, Get, Set[, Write]).
TXqNamedProperty XqValueRow(const std::string& Description, const std::string& Name, uint16_t VarType,
                            TXqAccess<Variant> Access);
TXqNamedProperty XqColorRow(const std::string& Description, const std::string& Name, TXqAccess<int> Access);
TXqNamedProperty XqEnumRow(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                           TXqAccess<Variant> Access);
TXqNamedProperty XqChoiceRow(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                             TXqAccess<int> Access);
TXqNamedProperty XqSwitchRow(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                             TXqAccess<bool> Access);

// A value property (integer, single, double, Boolean or string).
template <class... A>
TXqNamedProperty XqValue(const std::string& Description, const std::string& Name, uint16_t VarType, A... Access) {
    return XqValueRow(Description, Name, VarType, xqrows::Accessed<Variant>(std::move(Access)...));
}

// A colour: an integer property with the unit text "TColor", read and written as the colour's number.
template <class... A>
TXqNamedProperty XqColor(const std::string& Description, const std::string& Name, A... Access) {
    return XqColorRow(Description, Name, xqrows::Accessed<TColor>(std::move(Access)...));
}

// An enumeration read as the index of its item; a write reaches the setter as it came (an index or a text).
template <class... A>
TXqNamedProperty XqEnum(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                        A... Access) {
    return XqEnumRow(Description, Name, std::move(Items), xqrows::Accessed<Variant>(std::move(Access)...));
}

// An enumeration whose write is taken only as the index of one of its items; any other is ignored.
template <class... A>
TXqNamedProperty XqChoice(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                          A... Access) {
    return XqChoiceRow(Description, Name, std::move(Items), xqrows::Accessed<int>(std::move(Access)...));
}

// A two-item enumeration of a flag: read as 0 or 1; a write of 0 clears it, any other number sets it.
template <class... A>
TXqNamedProperty XqSwitch(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                          A... Access) {
    return XqSwitchRow(Description, Name, std::move(Items), xqrows::Accessed<bool>(std::move(Access)...));
}

// A family: MembersOf(i) makes the rows of index i (one row, or a vector of them), for each i below
// Count, registered in that order with Index i, which their getters and setters are given.
TXqNamedProperty XqFamily(int Count, std::function<std::vector<TXqNamedProperty>(int Index)> MembersOf);

template <class F>
TXqNamedProperty XqEach(int Count, F MembersOf) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, int>, TXqNamedProperty>) {
        return XqFamily(Count, [MembersOf = std::move(MembersOf)](int Index) mutable {
            return std::vector<TXqNamedProperty>{MembersOf(Index)};
        });
    } else {
        return XqFamily(Count, std::move(MembersOf));
    }
}

// Registers each row in order (a family's members in index order) on a panel: a write waits for the
// panel to be enabled unless its row takes it always, and a refusal's reason goes out as a warning
// event.
void RegisterNamedProperties(TQvMSSink& Panel, const std::vector<TXqNamedProperty>& Rows);
// On any other registry: every write reaches the setter; a refusal's reason goes out as a warning.
void RegisterNamedProperties(TXqControlSource& Source, const std::vector<TXqNamedProperty>& Rows);
// On a module: every write reaches the setter; the module keeps a refusal's reason for TakeRefusal.
void RegisterNamedProperties(TQvRkModule& Module, const std::vector<TXqNamedProperty>& Rows);
