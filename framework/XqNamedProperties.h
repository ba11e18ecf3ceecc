#pragma once
// A panel's named properties registered one line each: description, name, type, the items of an
// enumeration (or the unit text of a value), how the value is read and how a write is taken, whether a
// write waits for the panel to be enabled, and read-only when there is no write. The registry's
// handler is made from the line: a read answers the value (the items when the list is asked for), a
// write goes to the setter (only while the panel is enabled, unless it is taken always) and answers 0,
// or E_FAIL where the setter refused it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/XqControlSource.h"
#include "platform/gfx/color.h"

class TQvMSSink;

// When a write reaches the setter.
enum class TXqWrite { WhilePanelEnabled, Always };

// Takes a write: false refuses it.
using TXqTake = std::function<bool(const Variant&)>;

struct TXqNamedProperty {
    std::string Description;
    std::string Name;
    uint16_t VarType = xqvtInteger;
    std::vector<std::string> Items;  // an enumeration's item texts
    std::string UnitText;
    std::function<Variant()> Get;
    TXqTake Set;  // none: the property is read-only
    TXqWrite Write = TXqWrite::WhilePanelEnabled;
    bool ActionOnly = false;  // as the registry's item of that name
    uint32_t Index = 0;
};

// A setter that returns nothing takes every write; one that returns bool tells whether it took it;
// nullptr is no setter.
template <class Setter>
TXqTake XqTaking(Setter Set) {
    if constexpr (std::is_null_pointer_v<Setter>) {
        return {};
    } else if constexpr (std::is_void_v<std::invoke_result_t<Setter&, const Variant&>>) {
        return [Set = std::move(Set)](const Variant& Value) {
            Set(Value);
            return true;
        };
    } else {
        return TXqTake(std::move(Set));
    }
}

TXqNamedProperty XqTakenValue(const std::string& Description, const std::string& Name, uint16_t VarType,
                              std::function<Variant()> Get, TXqTake Set, TXqWrite Write);

// A value property (integer, single, double, Boolean or string).
template <class Setter>
TXqNamedProperty XqValue(const std::string& Description, const std::string& Name, uint16_t VarType,
                         std::function<Variant()> Get, Setter Set, TXqWrite Write = TXqWrite::WhilePanelEnabled) {
    return XqTakenValue(Description, Name, VarType, std::move(Get), XqTaking(std::move(Set)), Write);
}

// A colour: an integer property with the unit text "TColor", read and written as the colour's number.
TXqNamedProperty XqColor(const std::string& Description, const std::string& Name, std::function<TColor()> Get,
                         std::function<void(TColor)> Set);

// An enumeration read as the index of its item; a write reaches the setter as it came (an index or a text).
template <class Setter>
TXqNamedProperty XqEnum(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                        std::function<int()> Get, Setter Set, TXqWrite Write = TXqWrite::WhilePanelEnabled) {
    TXqNamedProperty p = XqTakenValue(
        Description, Name, xqvtEnumeration, [Get = std::move(Get)] { return Variant(Get()); },
        XqTaking(std::move(Set)), Write);
    p.Items = std::move(Items);
    return p;
}

// An enumeration whose write is taken only as the index of one of its items; any other is ignored.
TXqNamedProperty XqChoice(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                          std::function<int()> Get, std::function<void(int)> Set);

// A two-item enumeration of a flag: read as 0 or 1; a write of 0 clears it, any other number sets it.
TXqNamedProperty XqSwitch(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                          std::function<bool()> Get, std::function<void(bool)> Set);

// Registers each in order, as RegisterProperty does (RegisterReadOnlyProperty for a value without Set).
void RegisterNamedProperties(TQvMSSink& Panel, std::initializer_list<TXqNamedProperty> Properties);
