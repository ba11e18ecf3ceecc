#pragma once
// A panel's named properties registered one line each: description, name, type, the items of an
// enumeration (or the unit text of a value), how the value is read and how a write is taken, whether a
// write waits for the panel to be enabled, and read-only when there is no write. The registry's
// handler is made from the line: a read answers the value (the items when the list is asked for), a
// write goes to the setter (only while the panel is enabled, unless it is taken always) and answers 0.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/XqControlSource.h"
#include "platform/gfx/color.h"

class TQvMSSink;

// When a write reaches the setter.
enum class TXqWrite { WhilePanelEnabled, Always };

struct TXqNamedProperty {
    std::string Description;
    std::string Name;
    uint16_t VarType = xqvtInteger;
    std::vector<std::string> Items;  // an enumeration's item texts
    std::string UnitText;
    std::function<Variant()> Get;
    std::function<void(const Variant&)> Set;  // none: the property is read-only
    TXqWrite Write = TXqWrite::WhilePanelEnabled;
    uint32_t Index = 0;
};

// A value property (integer, single, double, Boolean or string).
TXqNamedProperty XqValue(const std::string& Description, const std::string& Name, uint16_t VarType,
                         std::function<Variant()> Get, std::function<void(const Variant&)> Set,
                         TXqWrite Write = TXqWrite::WhilePanelEnabled);
// A colour: an integer property with the unit text "TColor", read and written as the colour's number.
TXqNamedProperty XqColor(const std::string& Description, const std::string& Name, std::function<TColor()> Get,
                         std::function<void(TColor)> Set);

// Registers each in order, as RegisterProperty does (RegisterReadOnlyProperty for a value without Set).
void RegisterNamedProperties(TQvMSSink& Panel, std::initializer_list<TXqNamedProperty> Properties);
