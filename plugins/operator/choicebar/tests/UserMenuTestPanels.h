/*
 * Supplies fixtures that give the user menu something to act on and ways to read the outcome.
 * TLamp stores what is written to its named properties in plain fields, so a test can compare them
 * directly. TMenuSheet places lamps and a menu on the ordinary operator host, while TOddHost
 * places panels on a form that answers QvMIMessage by itself. NewDefinition fills the data of one
 * menu definition, and Top and Texts turn the resulting menu branch into strings.
 */
#pragma once
// For the user menu's tests: a lamp panel with two enumerations, a host sheet with two lamps and a
// user menu, definitions made in one call, and the menu as text.
#include <string>
#include <vector>

#include "framework/UQvSourceControlClient.h"
#include "framework/XqNamedProperties.h"
#include "platform/ui/menus.h"
#include "plugins/operator/QvOperatorPanel.h"
#include "plugins/operator/choicebar/UQvUserMenu.h"
#include "plugins/operator/tests/OperatorTestHost.h"

namespace menutest {

// "Power" (Off, On), "Mode" (Manual, Auto, Remote) and "Level", a plain integer.
class TLamp : public TQvMSSink {
    QV_CLASS(TLamp, TQvMSSink)
public:
    explicit TLamp(TComponent* AOwner) : TQvMSSink(AOwner) {
        SetControlSourceCapabilities(TXqControlSourceCapabilities{xqcscSupportsProperties});
        Enumeration("Power switch", "Power", {"Off", "On"}, Power);
        Enumeration("Operating mode", "Mode", {"Manual", "Auto", "Remote"}, Mode);
        RegisterNamedProperties(
            *this, {XqValue("Level", "Level", xqvtInteger, this, &TLamp::Level, &TLamp::Level, TXqWrite::Always)
                        .WithIndex(2)});
    }
    static std::string GetDescription(TClass) { return "Lamp panel"; }
    // Zero is the first item of each list, so a new lamp reads as "Off" and "Manual".
    int Power = 0;
    int Mode = 0;
    int Level = 0;

private:
    // Field is a reference to a member, so the lambdas' reference capture stays valid after this
    // call, for as long as the lamp lives. Items is captured by copy because the parameter is gone
    // by then.
    void Enumeration(const char* Description, const char* Name, std::vector<std::string> Items, int& Field) {
        RegisterNamedProperties(*this, {XqEnum(
                                           Description, Name, Items, [&Field] { return Field; },
                                           [&Field, Items](Variant v) {
                                               // Changes v in place from an item text to its index:
                                               // "Auto" becomes 1, which the next line stores in
                                               // Mode.
                                               QvEnumerationIndexOf(v, Items);
                                               Field = v.AsInteger();
                                           },
                                           TXqWrite::Always)});
    }
};

// An inline variable is initialised once per program, so the lamp is registered once even when
// several test sources include this header.
inline const bool LampRegistered = [] {
    RegisterClass(TLamp::StaticClass());
    RegisterQvMSSinkClass(TQvMSSinkClass::Of<TLamp>());
    return true;
}();

struct TMenuSheet : optest::TOperatorHost {
    // The members are created in this order, after the base host is complete, since Add needs it.
    TLamp* Lamp = Add<TLamp>("Lamp1", "Lamp", 8);
    TLamp* Pump = Add<TLamp>("Pump1", "Pump", 96);
    TQvUserMenu* Menu = Add<TQvUserMenu>("Menu1", "Menu", 184);
};

inline TNodeDataObject* NewDefinition(TQvUserMenu* Menu, const std::string& Panel, const std::string& Property,
                                      const std::string& Caption, const std::vector<std::string>& Used,
                                      const std::vector<std::string>& Captions, bool Sub) {
    auto* d = new TNodeDataObject(Menu);
    d->Data.PanelName = Panel;
    d->Data.PropertyName = Property;
    d->Data.PanelUserDescription = Caption;
    // Both lists are passed on as given; their lengths are not compared.
    d->Data.UsedPropValue = VarArrayOfTexts(Used);
    d->Data.UsedPropValueDescriptions = VarArrayOfTexts(Captions);
    d->Data.MenuItemHasSubMenuItems = Sub;
    return d;
}

// The branch's top item.
inline TMenuItem* Top(TQvUserMenu* Menu) { return Menu->Menu()->Items()->Items(0); }

// One text per item: its caption, "*" when checked, its sub items in brackets.
inline std::vector<std::string> Texts(TMenuItem* Top) {
    std::vector<std::string> texts;
    for (int i = 0; i < Top->Count(); ++i) {
        TMenuItem* item = Top->Items(i);
        std::string t = item->Caption() + (item->Checked() ? "*" : "");
        // Goes one level down only. A checked "Manual" and an unchecked "Auto" under "Mode" give
        // "Mode [Manual*, Auto]"; a single sub item gets both brackets, and none gives no
        // brackets.
        for (int k = 0; k < item->Count(); ++k)
            t += (k ? ", " : " [") + item->Items(k)->Caption() + (item->Items(k)->Checked() ? "*" : "") +
                 (k + 1 == item->Count() ? "]" : "");
        texts.push_back(t);
    }
    return texts;
}

// A host whose answer to the menu-item question is an item of the menu (honest) or any number.
class THostForm : public TForm {
    QV_CLASS(THostForm, TForm)
public:
    explicit THostForm(bool Honest) : TForm(nullptr), FHonest(Honest) { SetWindowClassName("TFormMain"); }

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg != QvMIMessage) return TForm::WndProc(Message);
        // The way through the signed type keeps a negative code negative, as WParam itself is
        // unsigned.
        const auto code = static_cast<int>(static_cast<intptr_t>(Message.WParam));
        if (code == 3) {
            auto* menu = dynamic_cast<TMainMenu*>(QvLiveComponentAt(Message.LParam));
            // The cast to TComponent comes first because a base's address can differ from the
            // object's own. An honest host also answers 12345 when LParam leads to no main menu.
            Message.Result = FHonest && menu ? reinterpret_cast<LRESULT>(static_cast<TComponent*>(menu->Items())) : 12345;
        } else {
            Message.Result = 1;
        }
    }

private:
    bool FHonest;
};

struct TOddHost {
    THostForm Host;
    explicit TOddHost(bool Honest) : Host(Honest) { Host.SetBounds(0, 0, 300, 200); }
    template <class T>
    T* Add(const char* Name, const char* Description, int Left) {
        // The form owns the panel, so the caller must not delete it.
        T* panel = New<T>(&Host);
        panel->SetName(Name);
        panel->SetParent(&Host);
        panel->SetObjectDescription(Description);
        panel->SetLeft(Left);
        return panel;
    }
};

}  // namespace menutest
