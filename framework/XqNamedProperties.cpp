/*
 * Turns tables of property rows into registered properties of a panel, a control source or a
 * module. The Xq...Row builders wrap typed getters and setters into one common row form, and the
 * With... methods return adjusted copies. RegisterNamedProperties picks a host description,
 * expands families into their members and gives each row a handler that serves reads, item lists
 * and writes. The hosts differ in when they take a write, where a refusal is told and how a
 * property is added.
 */
#include "framework/XqNamedProperties.h"

#include "framework/UQvRkModule.h"
#include "framework/XqMeasIntfEx.h"

namespace {

TXqNamedProperty Row(const std::string& Description, const std::string& Name, uint16_t VarType, TXqRead Get,
                     TXqTake Set, TXqWrite Write) {
    TXqNamedProperty p;
    p.Description = Description;
    p.Name = Name;
    p.VarType = VarType;
    p.Get = std::move(Get);
    p.Set = std::move(Set);
    p.Write = Write;
    return p;
}

// The setter of a row that takes its value as V, Made from the value as written.
template <class V>
TXqTake Taking(TXqTakeAs<V> Set, std::function<TXqTaking(const TXqTakeAs<V>&, int, const Variant&)> Made) {
    // An empty setter must stay empty: wrapped in a lambda it would count as present, and the row
    // would no longer register as read-only.
    if (!Set) return {};
    return [Set = std::move(Set), Made = std::move(Made)](int Index, const Variant& Value) {
        return Made(Set, Index, Value);
    };
}

// Whether the row registers an item list (an enumeration's).
bool Listed(const TXqNamedProperty& Row) { return Row.VarType == xqvtEnumeration; }

// Where a host differs: whether it takes a write now, how it tells why one was refused, and how it
// registers a property.
struct THost {
    std::function<bool(const TXqNamedProperty&)> Takes;
    std::function<void(const std::string&)> TellRefusal;
    std::function<void(const TXqNamedProperty&, const Variant& Items, TXqPropertyGetSet)> Add;
};

TXqPropertyGetSet Handler(const THost& Host, const TXqNamedProperty& p, const Variant& Items) {
    // Captures copies of the row, the items and the host's functions, because the handler is kept
    // after the row table and the host description are gone.
    return [takes = Host.Takes, tell = Host.TellRefusal, p, Items](TXqPropertyItem*, bool get, bool enumList,
                                                                   Variant& value) {
        const int index = static_cast<int>(p.Index);
        if (get) {
            // A request for the item list gets the items only on an enumeration; on other rows it
            // is answered with the current value.
            value = enumList && Listed(p) ? Items : p.Get(index);
            return 0;
        }
        if (!p.Set) return E_FAIL;
        // A write the host does not take now leaves the value alone and still answers 0, while a
        // row without a setter answers E_FAIL.
        if (!takes(p)) return 0;
        const TXqTaking taking = p.Set(index, value);
        if (taking.Taken) return 0;
        // A refusal without a reason is reported by the E_FAIL alone.
        if (!taking.Reason.empty()) tell(taking.Reason);
        return E_FAIL;
    };
}

void AddRow(const THost& Host, const TXqNamedProperty& Row) {
    // A row's ItemList takes precedence over its own Items; rows that are not enumerations carry
    // Null.
    const Variant items = !Listed(Row) ? Null() : Row.ItemList ? *Row.ItemList : VarArrayOfTexts(Row.Items);
    Host.Add(Row, items, Handler(Host, Row, items));
}

void RegisterRows(const THost& Host, const std::vector<TXqNamedProperty>& Rows) {
    for (const TXqNamedProperty& row : Rows) {
        if (!row.MembersOf) {
            AddRow(Host, row);
            continue;
        }
        for (int i = 0; i < row.Count; ++i) {
            for (TXqNamedProperty& member : row.MembersOf(i)) {
                // Overwrites an index the member set through WithIndex. A family of 3 with two
                // members each registers six properties, with indexes 0, 0, 1, 1, 2, 2, and the
                // getters and setters receive that index.
                member.Index = static_cast<uint32_t>(i);
                AddRow(Host, member);
            }
        }
    }
}

THost SourceHost(TXqControlSource& Source, std::function<bool(const TXqNamedProperty&)> Takes) {
    return {std::move(Takes),
            [&Source](const std::string& Reason) { Source.EventFire(0, xqecErrorWarningLevel, Reason); },
            [&Source](const TXqNamedProperty& p, const Variant& Items, TXqPropertyGetSet GetSet) {
                const TXqPropertyHandle handle =
                    Listed(p) ? Source.RegisterProperty(p.Description, p.Name, std::move(GetSet), p.VarType, Items,
                                                        p.Index)
                              : Source.RegisterProperty(p.Description, p.Name, std::move(GetSet), p.VarType,
                                                        p.UnitText, p.HasRange, p.Min, p.Max, p.Index);
                TXqPropertyItem& item = *Source.FindProperty(handle);
                // Read-only is derived from the missing setter, the same test that makes the
                // handler fail a write.
                item.ReadOnly = !p.Set;
                item.ActionOnly = p.ActionOnly;
            }};
}

}  // namespace

TXqNamedProperty XqValueRow(const std::string& Description, const std::string& Name, uint16_t VarType,
                            TXqAccess<Variant> Access) {
    // The value passes through unconverted and unchecked; the row's own getter and setter deal
    // with the Variant.
    return Row(Description, Name, VarType, std::move(Access.Get), std::move(Access.Set), Access.Write);
}

TXqNamedProperty XqColorRow(const std::string& Description, const std::string& Name, TXqAccess<int> Access) {
    TXqNamedProperty p =
        Row(Description, Name, xqvtInteger, std::move(Access.Get),
            Taking<int>(std::move(Access.Set),
                        [](const TXqTakeAs<int>& Set, int Index, const Variant& Value) {
                            return Set(Index, static_cast<TColor>(Value.AsInteger()));
                        }),
            Access.Write);
    p.UnitText = "TColor";
    return p;
}

TXqNamedProperty XqEnumRow(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                           TXqAccess<Variant> Access) {
    // The setter receives the Variant as written, with no check against Items; XqChoiceRow is the
    // form that checks.
    TXqNamedProperty p =
        Row(Description, Name, xqvtEnumeration, std::move(Access.Get), std::move(Access.Set), Access.Write);
    p.Items = std::move(Items);
    return p;
}

TXqNamedProperty XqChoiceRow(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                             TXqAccess<int> Access) {
    // Taken before Items is moved into the row below, and captured by value for the range check.
    const int count = static_cast<int>(Items.size());
    TXqNamedProperty p =
        Row(Description, Name, xqvtEnumeration, std::move(Access.Get),
            Taking<int>(std::move(Access.Set),
                        [count](const TXqTakeAs<int>& Set, int Index, const Variant& Value) {
                            const int i = Value.AsInteger();
                            // With three items only 0, 1 and 2 reach the setter; for -1 or 3 it is
                            // not called and a default TXqTaking is the answer.
                            return i >= 0 && i < count ? Set(Index, i) : TXqTaking{};
                        }),
            Access.Write);
    p.Items = std::move(Items);
    return p;
}

TXqNamedProperty XqSwitchRow(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                             TXqAccess<bool> Access) {
    TXqNamedProperty p = Row(
        Description, Name, xqvtEnumeration,
        [Get = std::move(Access.Get)](int Index) { return Variant(Get(Index).AsBoolean() ? 1 : 0); },
        Taking<bool>(std::move(Access.Set),
                     [](const TXqTakeAs<bool>& Set, int Index, const Variant& Value) {
                         // Any number other than 0 counts as true, so 2 switches on just as 1
                         // does.
                         return Set(Index, Value.AsInteger() != 0);
                     }),
        Access.Write);
    p.Items = std::move(Items);
    return p;
}

TXqNamedProperty TXqNamedProperty::WithUnit(std::string Text) const {
    // Works on a copy, so calls can be chained and a row can serve as the template for several
    // others.
    TXqNamedProperty p = *this;
    p.UnitText = std::move(Text);
    return p;
}

TXqNamedProperty TXqNamedProperty::WithRange(double Low, double High) const {
    TXqNamedProperty p = *this;
    p.HasRange = true;
    p.Min = Low;
    p.Max = High;
    return p;
}

TXqNamedProperty TXqNamedProperty::WithIndex(uint32_t Value) const {
    TXqNamedProperty p = *this;
    p.Index = Value;
    return p;
}

// A family row carries no name or accessors of its own; a filled MembersOf is what marks it for
// expansion. With a Count of 0 it registers nothing.
TXqNamedProperty XqFamily(int Count, std::function<std::vector<TXqNamedProperty>(int Index)> MembersOf) {
    TXqNamedProperty p;
    p.Count = Count;
    p.MembersOf = std::move(MembersOf);
    return p;
}

void RegisterNamedProperties(TQvMSSink& Panel, const std::vector<TXqNamedProperty>& Rows) {
    RegisterRows(SourceHost(Panel,
                            [&Panel](const TXqNamedProperty& p) {
                                // Asked at each write, not at registration, so a row follows the
                                // panel as it is enabled and disabled unless its Write is Always.
                                return p.Write == TXqWrite::Always || Panel.PanelEnabled();
                            }),
                 Rows);
}

// The overload is chosen by the static type: a panel passed as a plain TXqControlSource comes here
// and takes writes even while disabled.
void RegisterNamedProperties(TXqControlSource& Source, const std::vector<TXqNamedProperty>& Rows) {
    RegisterRows(SourceHost(Source, [](const TXqNamedProperty&) { return true; }), Rows);
}

void RegisterNamedProperties(TQvRkModule& Module, const std::vector<TXqNamedProperty>& Rows) {
    const THost host{[](const TXqNamedProperty&) { return true; },
                     [&Module](const std::string& Reason) { Module.Refused(Reason); },
                     [&Module](const TXqNamedProperty& p, const Variant& Items, TXqPropertyGetSet GetSet) {
                         Module.AddProperty(p.Description, p.Name, p.VarType, Items, std::move(GetSet));
                         // Relies on AddProperty having put the new item last, so nothing may be
                         // registered between the two lines.
                         TXqPropertyItem& item = *Module.GetProperties().back();
                         item.UnitText = p.UnitText;
                         item.Index = p.Index;
                         item.ReadOnly = !p.Set;
                     }};
    RegisterRows(host, Rows);
}
