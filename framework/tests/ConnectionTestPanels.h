#pragma once
// Panels for the tests of the connection editors and the connection overview: a target with a
// property of every kind, a panel that offers none, control panels, and a worksheet with them.
#include <set>
#include <string>
#include <vector>

#include "framework/UQvSourceControlClient.h"
#include "framework/XqNamedProperties.h"
#include "platform/core/variant.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"
#include "platform/ui/treeview.h"

namespace conntest {

// "Level" (double, Volt), "Count" (integer), "Colour" (TColor), "Mode" (text), "Action" (Stop,
// Start), "Armed" (Boolean), "Bare" (integer without handler).
class TEdTarget : public TQvMSSink {
    QV_CLASS(TEdTarget, TQvMSSink)
public:
    explicit TEdTarget(TComponent* AOwner) : TQvMSSink(AOwner) {
        SetControlSourceCapabilities(TXqControlSourceCapabilities{xqcscSupportsProperties});
        TXqNamedProperty action = Field("Heater action", "Action", xqvtEnumeration, Action);
        action.Items = {"Stop", "Start"};
        RegisterNamedProperties(*this, {Field("Level of the heater", "Level", xqvtDouble, Level).WithUnit("Volt"),
                                        Field("Pulse count", "Count", xqvtInteger, Count),
                                        Field("Lamp colour", "Colour", xqvtInteger, Colour).WithUnit("TColor"),
                                        Field("Operating mode", "Mode", xqvtString, Mode),
                                        Field("Armed", "Armed", xqvtBoolean, Armed), action});
        RegisterProperty("Bare value", "Bare", nullptr, xqvtInteger, "", false, 0, 0, 0);
    }
    Variant Level = 1.5;
    Variant Count = 3;
    Variant Colour = 255;
    Variant Mode = "Idle";
    Variant Armed = false;
    Variant Action = 0;

private:
    // A property that keeps what is written as it came.
    static TXqNamedProperty Field(const char* Description, const char* Name, uint16_t Type, Variant& Value) {
        return XqValue(
            Description, Name, Type, [&Value] { return Value; }, [&Value](const Variant& v) { Value = v; },
            TXqWrite::Always);
    }
};

// A panel whose properties no connection may drive.
class TEdPlain : public TQvMSSink {
    QV_CLASS(TEdPlain, TQvMSSink)
public:
    using TQvMSSink::TQvMSSink;
};

// A control panel that drives every kind of property and remembers what it was asked.
class TEdClient : public TQvSourceControlClient {
    QV_CLASS(TEdClient, TQvSourceControlClient)
public:
    using TQvSourceControlClient::TQvSourceControlClient;
    static std::string GetDescription(TClass) { return "Test switch"; }
    bool CanClientHandle(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string&) override {
        AskedWith.push_back(Item != nullptr);
        return Handles.count(VarType) > 0;
    }
    bool CanClientAdd(TQvControlSourcePropListItem*, uint32_t, const std::string&) override { return true; }
    // Writes the active or passive value of every connection.
    void Operate(bool Active) {
        for (int i = 0; i < ConnectionCount(); ++i) {
            TQvControlSourcePropListItem* c = Connection(i);
            if (c->Target) c->Target->SetPropertyValue(this, c->PropertyHandle, Active ? c->FActiveValue : c->FPassiveValue);
        }
    }
    std::set<uint32_t> Handles{xqvtInteger, xqvtSingle, xqvtDouble, xqvtBoolean, xqvtString, xqvtEnumeration};
    // Whether CanClientHandle was given an item, call by call.
    std::vector<bool> AskedWith;
};

class TEdActionCounter : public TEdClient {
    QV_CLASS(TEdActionCounter, TEdClient)
public:
    using TEdClient::TEdClient;
    static std::string GetDescription(TClass) { return "Action Counter"; }
};

class TEdSequencer : public TEdClient {
    QV_CLASS(TEdSequencer, TEdClient)
public:
    using TEdClient::TEdClient;
    static std::string GetDescription(TClass) { return "Sequencer"; }
};

inline const bool Registered = [] {
    for (TClass c : {TEdTarget::StaticClass(), TEdPlain::StaticClass(), TEdClient::StaticClass(),
                     TEdActionCounter::StaticClass(), TEdSequencer::StaticClass(), TForm::StaticClass()}) {
        RegisterClass(c);
    }
    RegisterQvMSSinkClass(TQvMSSinkClass::Of<TEdClient>());
    RegisterQvMSSinkClass(TQvMSSinkClass::Of<TEdActionCounter>());
    RegisterQvMSSinkClass(TQvMSSinkClass::Of<TEdSequencer>());
    return true;
}();

template <class T>
T* AddPanel(TForm& Form, const char* Name, const char* Description, int Left) {
    T* panel = New<T>(&Form);
    panel->SetName(Name);
    panel->SetParent(&Form);
    panel->SetObjectDescription(Description);
    panel->SetBounds(Left, 8, 80, 80);
    return panel;
}

// A worksheet with two targets, a panel without properties and a control panel of class TClient.
template <class TClient = TEdClient>
struct TEdWorksheet {
    TForm Form{nullptr};
    TEdTarget* Heater;
    TEdTarget* Lamp;
    TEdPlain* Plain;
    TClient* Client;
    TEdWorksheet() {
        Form.SetName("Worksheet");
        Form.SetBounds(0, 0, 640, 480);
        Heater = AddPanel<TEdTarget>(Form, "Heater1", "Heater", 8);
        Lamp = AddPanel<TEdTarget>(Form, "Lamp1", "Lamp", 96);
        Plain = AddPanel<TEdPlain>(Form, "Plain1", "Plain", 184);
        Client = AddPanel<TClient>(Form, "Switch1", "Switch", 272);
    }
};

inline TQvControlSourcePropListItem* NewConnection(const std::string& Panel, const std::string& Property,
                                                    Variant Active = Variant(), Variant Passive = Variant()) {
    auto* item = New<TQvControlSourcePropListItem>();
    item->FPanelName = Panel;
    item->FPropertyName = Property;
    item->FActiveValue = std::move(Active);
    item->FPassiveValue = std::move(Passive);
    return item;
}

// The node with this text under Parent (a top-level one for none), or nullptr.
inline TTreeNode* NodeNamed(TTreeView* Tree, const std::string& Text, TTreeNode* Parent = nullptr) {
    const int count = Parent ? Parent->Count() : 0;
    if (Parent) {
        for (int i = 0; i < count; ++i) {
            if (Parent->Item(i)->Text() == Text) return Parent->Item(i);
        }
        return nullptr;
    }
    for (TTreeNode* n = Tree->Items()->GetFirstNode(); n; n = n->GetNextSibling()) {
        if (n->Text() == Text) return n;
    }
    return nullptr;
}

// The texts of the top-level nodes, each followed by its children's texts in brackets.
inline std::vector<std::string> TreeTexts(TTreeView* Tree) {
    std::vector<std::string> texts;
    for (TTreeNode* n = Tree->Items()->GetFirstNode(); n; n = n->GetNextSibling()) {
        std::string t = n->Text();
        for (int i = 0; i < n->Count(); ++i) t += (i ? ", " : " [") + n->Item(i)->Text() + (i + 1 == n->Count() ? "]" : "");
        texts.push_back(t);
    }
    return texts;
}

// Turns the mouse wheel over the tree, as a user does, until the node's row is in view (as far as the
// tree scrolls).
inline void WheelIntoView(TTreeView* Tree, TTreeNode* Node) {
    for (int turns = Tree->Items()->Count(); turns > 0; --turns) {
        const TRect r = Node->DisplayRect(false);
        if (r.IsEmpty() || (r.Top >= 0 && r.Bottom <= Tree->ClientHeight())) return;
        if (!SimulateMouseWheel(Tree, {}, r.Top < 0 ? 120 : -120, 5, 5)) return;
    }
}

// A click on a node's text, and on the button that opens a folder.
inline void ClickNode(TTreeView* Tree, TTreeNode* Node) {
    WheelIntoView(Tree, Node);
    const TRect r = Node->DisplayRect(true);
    SimulateClick(Tree, mbLeft, {}, r.Left + 2, (r.Top + r.Bottom) / 2);
}
inline void DoubleClickNode(TTreeView* Tree, TTreeNode* Node) {
    WheelIntoView(Tree, Node);
    const TRect r = Node->DisplayRect(true);
    SimulateDoubleClick(Tree, mbLeft, {}, r.Left + 2, (r.Top + r.Bottom) / 2);
}
inline void OpenFolder(TTreeView* Tree, TTreeNode* Node) {
    WheelIntoView(Tree, Node);
    const TRect r = Node->DisplayRect(false);
    SimulateClick(Tree, mbLeft, {}, Node->Level() * TTreeView::Indent + TTreeView::Indent / 2, (r.Top + r.Bottom) / 2);
}
// Chooses the property node of a panel in a tree as a user would: opens the panel, clicks the node.
inline void ChooseProperty(TTreeView* Tree, const std::string& Panel, const std::string& Property) {
    TTreeNode* panel = NodeNamed(Tree, Panel);
    if (!panel) return;
    if (!panel->Expanded()) OpenFolder(Tree, panel);
    if (TTreeNode* node = NodeNamed(Tree, Property, panel)) ClickNode(Tree, node);
}

struct ResponderScope {
    explicit ResponderScope(TModalResponder Responder) { SetModalResponder(std::move(Responder)); }
    ~ResponderScope() { SetModalResponder(nullptr); }
};

}  // namespace conntest
