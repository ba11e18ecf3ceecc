#include "framework/XqNamedProperties.h"

#include "framework/XqMeasIntfEx.h"

TXqNamedProperty XqTakenValue(const std::string& Description, const std::string& Name, uint16_t VarType,
                              std::function<Variant()> Get, TXqTake Set, TXqWrite Write) {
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

TXqNamedProperty XqChoice(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                          std::function<int()> Get, std::function<void(int)> Set) {
    const int count = static_cast<int>(Items.size());
    return XqEnum(Description, Name, std::move(Items), std::move(Get),
                  [count, Set = std::move(Set)](const Variant& Value) {
                      const int i = Value.AsInteger();
                      if (i >= 0 && i < count) Set(i);
                  });
}

TXqNamedProperty XqSwitch(const std::string& Description, const std::string& Name, std::vector<std::string> Items,
                          std::function<bool()> Get, std::function<void(bool)> Set) {
    return XqEnum(
        Description, Name, std::move(Items), [Get = std::move(Get)] { return Get() ? 1 : 0; },
        [Set = std::move(Set)](const Variant& Value) { Set(Value.AsInteger() != 0); });
}

void RegisterNamedProperties(TQvMSSink& Panel, std::initializer_list<TXqNamedProperty> Properties) {
    for (const TXqNamedProperty& p : Properties) {
        const Variant items = p.VarType == xqvtEnumeration ? VarArrayOfTexts(p.Items) : Null();
        TXqPropertyGetSet handler = [&Panel, p, items](TXqPropertyItem*, bool get, bool enumList, Variant& value) {
            if (get) {
                value = enumList && p.VarType == xqvtEnumeration ? items : p.Get();
            } else if (p.Write == TXqWrite::Always || Panel.PanelEnabled()) {
                if (!p.Set(value)) return E_FAIL;
            }
            return 0;
        };
        TXqPropertyHandle handle = 0;
        if (!p.Set)
            handle = Panel.RegisterReadOnlyProperty(p.Description, p.Name, std::move(handler), p.VarType, p.UnitText,
                                                    p.Index);
        else if (p.VarType == xqvtEnumeration)
            handle = Panel.RegisterProperty(p.Description, p.Name, std::move(handler), p.VarType, items, p.Index);
        else
            handle = Panel.RegisterProperty(p.Description, p.Name, std::move(handler), p.VarType, p.UnitText, false,
                                            0.0, 0.0, p.Index);
        if (p.ActionOnly) Panel.FindProperty(handle)->ActionOnly = true;
    }
}
