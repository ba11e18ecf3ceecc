#pragma once
// The panel that drives named properties of other panels: its list of property connections, how
// they are resolved against the panels of the worksheet, how they follow their targets, and how the
// list is kept in the project ("ControlSourceClientEx", older projects "FakeControlSourceClient").
#include <cstdint>
#include <memory>
#include <string>

#include "framework/XqMeasIntfEx.h"
#include "platform/core/variant.h"

class TFiler;
class TObjectList;
class TReader;
class TWriter;
class TXqEventLink;

// One property connection: a target panel by component name, one of its properties by name, and the
// values written when the control becomes active and passive.
class TQvControlSourcePropListItem : public TObject {
    QV_CLASS(TQvControlSourcePropListItem, TObject)
public:
    TQvControlSourcePropListItem() = default;
    // Frees the event link, which detaches it from the target.
    ~TQvControlSourcePropListItem() override;

    std::string FPanelName;
    std::string PanelDescription;
    std::string FPropertyName;
    std::string PropertyDescription;
    uint8_t FDataType = 0;  // only 0 is ever resolved
    uint16_t PropertyVarType = 0;
    std::string UnitText;
    // The resolved target; cleared when it is freed.
    TXqControlSource* Target = nullptr;
    TXqPropertyHandle PropertyHandle = 0;
    Variant CurrentValue;
    Variant FActiveValue;
    Variant FPassiveValue;
    // Owned listener on the target.
    TXqEventLink* EventLink = nullptr;
};

class TQvSourceControlClient : public TQvMSSink {
    QV_CLASS(TQvSourceControlClient, TQvMSSink)
public:
    explicit TQvSourceControlClient(TComponent* AOwner);
    ~TQvSourceControlClient() override;

    bool PanelLevelMode = false;
    bool ShowActualValue = true;
    bool UseActiveValue = true;
    bool UsePassiveValue = true;

    // The connections in their order of use; the list owns its items.
    TObjectList* ConnectionList() const { return FConnections.get(); }
    int ConnectionCount() const;
    TQvControlSourcePropListItem* Connection(int Index) const;
    // Appends Item; the client owns it from now on.
    void AddConnection(TQvControlSourcePropListItem* Item);
    // Removes and frees Item (and its link); false when it is not in the list.
    bool RemoveConnection(TQvControlSourcePropListItem* Item);

    // Operations introduced by the client, in slot order.
    virtual void DoOnEventlinkValueUpdated(TObject* Sender, uint32_t Handle);
    virtual void DoOnEventlinkPropertyChanged(TObject* Sender);
    virtual void DoOnEventlinkSourceDestroied(TObject* Sender);
    // The older list form; streaming never writes it.
    virtual void WriteProperties(TWriter& Writer);
    virtual bool CanClientHandle(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units);
    virtual bool CanClientAdd(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units);
    virtual TObject* GetPropInputList() { return nullptr; }
    // Called after the connection list was read from a stream.
    virtual void InitContol() {}

    void DefineProperties(TFiler* Filer) override;
    // Shows the connection page modally; OK marks the panel as unchanged.
    void CallSetup() override;
    static std::string GetDescription(TClass Self);
    void LoadFinished() override;
    void InitializeAfterPaste() override;

    // The target panel of a connection: by exact name among the owner's components, then with the
    // prefix "SUBTEMP_", then the client itself; nullptr when none. A client without owner asks the
    // host (code 5); an answer counts only when it is a live component.
    TComponent* GetPanelByName(const std::string& Name);
    bool CheckPropertyConnnection(TQvControlSourcePropListItem* Item);
    bool CheckPropertyConnnectionNoEventLink(TQvControlSourcePropListItem* Item);
    bool SetupPropertyConnnection(TQvControlSourcePropListItem* Item);
    // Resolves every connection; deletes what cannot be resolved unless PanelLevelMode or
    // DisableProperyDelete keeps it.
    void InstallControlSourceConnections();
    bool GetValuesOfProperty(const std::string& PanelName, const std::string& PropertyName, Variant& Active,
                             Variant& Passive);
    void GetPanelStateList(Variant& Value) const { Value = PanelStateList; }
    // Order of the editors' lists: panel description, panel name, property description.
    static int SortFunc_ControlSourcePropList(void* Item1, void* Item2);

    // The stream properties' readers and writer.
    void ReadProperties(TReader& Reader);
    void ReadPropertiesEx(TReader& Reader);
    void WritePropertiesEx(TWriter& Writer);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The connection whose event link is Sender, or nullptr when Sender is no link of a connection
    // in the list.
    TQvControlSourcePropListItem* ConnectionOfLink(TObject* Sender) const;

private:
    enum TResolveMode { rmCheck, rmNoEventLink, rmSetup };
    bool Resolve(TQvControlSourcePropListItem* Item, TResolveMode Mode);
    void DebugLine(const std::string& What, const TQvControlSourcePropListItem& Item);

    std::unique_ptr<TObjectList> FConnections;
};

// A value's conversions that never raise: false, 0 or an empty text where it does not convert.
bool QvVarAsBoolean(const Variant& Value);
double QvVarAsDouble(const Variant& Value);
int QvVarAsInteger(const Variant& Value);
std::string QvVarAsText(const Variant& Value);

// The live component at Address among the screen's forms and everything they own, or nullptr when
// there is none (the address is compared, never followed): for object references that come as
// numbers through the host message.
TComponent* QvLiveComponentAt(intptr_t Address);
