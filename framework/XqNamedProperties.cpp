#include "framework/XqNamedProperties.h"

#include <utility>

#include "framework/XqMeasIntfEx.h"

TXqNamedProperty XqValue(const std::string& Description, const std::string& Name, uint16_t VarType,
                         std::function<Variant()> Get, std::function<void(const Variant&)> Set, TXqWrite Write) {
    TXqNamedProperty p;
    p.Description = Description;
    p.Name = Name;
    p.VarType = VarType;
    p.Get = std::move(Get);
    p.Set = std::move(Set);
    p.Write = Write;
    return p;
}

TXqNamedProperty XqColor(const std::string& Description, const std::string& Name, std::function<TColor()> Get,
                         std::function<void(TColor)> Set) {
    TXqNamedProperty p = XqValue(
        Description, Name, xqvtInteger, [Get = std::move(Get)] { return Variant(static_cast<int32_t>(Get())); },
        [Set = std::move(Set)](const Variant& Value) { Set(static_cast<TColor>(Value.AsInteger())); });
    p.UnitText = "TColor";
    return p;
}

void RegisterNamedProperties(TQvMSSink& Panel, std::initializer_list<TXqNamedProperty> Properties) {
    for (const TXqNamedProperty& p : Properties) {
        const Variant items = p.VarType == xqvtEnumeration ? VarArrayOfTexts(p.Items) : Null();
        TXqPropertyGetSet handler = [&Panel, p, items](TXqPropertyItem*, bool get, bool enumList, Variant& value) {
            if (get) {
                value = enumList && p.VarType == xqvtEnumeration ? items : p.Get();
            } else if (p.Write == TXqWrite::Always || Panel.PanelEnabled()) {
                p.Set(value);
            }
            return 0;
        };
        if (!p.Set)
            Panel.RegisterReadOnlyProperty(p.Description, p.Name, std::move(handler), p.VarType, p.UnitText, p.Index);
        else if (p.VarType == xqvtEnumeration)
            Panel.RegisterProperty(p.Description, p.Name, std::move(handler), p.VarType, items, p.Index);
        else
            Panel.RegisterProperty(p.Description, p.Name, std::move(handler), p.VarType, p.UnitText, false, 0.0, 0.0,
                                   p.Index);
    }
}
