#pragma once
// The named property and event registry every panel carries, the event links through which other
// objects hear what happens to a panel, and the global debug source that collects debug lines.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/variant.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/controls.h"

class TXqControlSource;
class TXqEventLink;
struct TXqLinkFreedFlag;

QV_EXCEPTION(EXqControlSourceException, Exception)

enum TXqEventClass : uint8_t {
    xqecErrorWarningLevel,
    xqecErrorSeriousLevel,
    xqecErrorCriticalLevel,
    xqecDebugMessage,
    xqecDebugClientMessage,
    xqecControlSourceUpdated,
    xqecControlSourceRemoved,
    xqecControlPropertiesChanged,
    xqecDataEvent,
    xqecUserEvent
};
using TXqEventClasses = TSet<TXqEventClass>;
using TXqDynArrayString = std::vector<std::string>;
using TXqDynArrayEventClass = std::vector<TXqEventClass>;

enum _TXqControlSourceCapabilities { xqcscSupportsProperties };
using TXqControlSourceCapabilities = TSet<_TXqControlSourceCapabilities>;

// Type codes of registered properties (the OLE codes, plus 257 for an enumeration).
constexpr uint16_t xqvtInteger = 3, xqvtSingle = 4, xqvtDouble = 5, xqvtBoolean = 11, xqvtString = 256,
                   xqvtEnumeration = 257;

// The failure answer of a property handler for an index it does not serve.
constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);

// The number of a written action: a text by its exact entry in Texts (any other text 0), any other
// value as a number, as an enumeration's item index.
int ActionNumber(const Variant& Value, const std::vector<std::pair<std::string, int>>& Texts);

struct TXqPropertyItem;

// A property handler: reads (get) or writes the value; enumList asks for the value list.
using TXqPropertyGetSet =
    std::function<int32_t(TXqPropertyItem* Handle, bool get, bool enumList, Variant& value)>;

// A property handle: a number given at registration, never reused in the process, 0 meaning none.
// A handle whose property was removed is unknown and answers like 0.
using TXqPropertyHandle = uint32_t;

struct TXqPropertyItem {
    std::string Name;
    std::string Description;
    uint16_t VarType = 0;
    Variant Items;  // enumeration: array of item texts (lower bound 0); Null otherwise
    std::string UnitText;
    bool HasRange = false;
    double Min = 0.0;
    double Max = 0.0;
    TXqPropertyGetSet GetSet;
    uint32_t Index = 0;
    TXqPropertyHandle Handle = 0;
    // Registered without a write handler: GetSet only reads, and a write is refused as one to a
    // property without handler.
    bool ReadOnly = false;
    // A write only sets off what its item names (opens the property page), and a read answers one fixed
    // item whatever was written: the value read back tells nothing of the write.
    bool ActionOnly = false;
};

struct TXqEventItem {
    uint32_t Handle = 0;
    TXqEventClass EventClass = xqecUserEvent;
    std::string Name;
    std::string Description;
};

using TZmEventNotification =
    std::function<void(TObject* Sender, uint32_t eventhandle, TXqEventClass eventclass, const std::string& extratext)>;
using TZmEventValueChanged = std::function<void(TObject* Sender, uint32_t propertyhandle)>;

class TXqControlSource : public TCustomControl {
    QV_CLASS(TXqControlSource, TCustomControl)
public:
    explicit TXqControlSource(TComponent* AOwner);
    ~TXqControlSource() override;
    // Sets the event registry up again through the most-derived EventClear (see RedoEventSetUp).
    void AfterConstruction() override;

    // Property registry.
    TXqPropertyHandle RegisterProperty(const std::string& Description, const std::string& Name,
                                       TXqPropertyGetSet GetSet, uint16_t VarType, const std::string& UnitText,
                                       bool HasRange, double Min, double Max, uint32_t Index);
    TXqPropertyHandle RegisterProperty(const std::string& Description, const std::string& Name,
                                       TXqPropertyGetSet GetSet, uint16_t VarType, const Variant& Items,
                                       uint32_t Index);
    // A value property that is only read: Get is called with get = True alone.
    TXqPropertyHandle RegisterReadOnlyProperty(const std::string& Description, const std::string& Name,
                                               TXqPropertyGetSet Get, uint16_t VarType, const std::string& UnitText,
                                               uint32_t Index);
    bool RemovePropertyByName(const std::string& Name);
    virtual void ClearProperties();
    virtual bool GetPropertyHandle(const std::string& Name, TXqPropertyHandle& Handle);
    virtual bool GetPropertyHandleFromDescription(const std::string& Description, TXqPropertyHandle& Handle);
    virtual bool GetPropertyDescriptionFromHandle(TXqPropertyHandle Handle, std::string& Description);
    virtual bool GetPropertyNameFromHandle(TXqPropertyHandle Handle, std::string& Name);
    bool GetDescriptionFromName(const std::string& Name, std::string& Description);
    bool GetNameFromDescription(const std::string& Description, std::string& Name);
    virtual bool GetPropertyType(TXqPropertyHandle Handle, uint16_t& VarType, std::string& UnitText);
    virtual void GetPropertyList(Variant& List);
    virtual bool GetEnumerationList(TXqPropertyHandle Handle, Variant& List);
    virtual bool GetEnumerationHandle(TXqPropertyHandle Handle, const std::string& Text, uint32_t& ItemIndex);
    virtual bool GetPropertyValue(TXqPropertyHandle Handle, Variant& Value);
    // Sender: the writing panel, or nullptr; it only names the writer in the debug line. True when
    // the handler took the value: false for a handle without (write) handler, a handler's failure
    // code or its exception (the updated event goes out all the same).
    virtual bool SetPropertyValue(TXqControlSource* Sender, TXqPropertyHandle Handle, const Variant& Value);
    // While a write through SetPropertyValue runs: what the panel tells meanwhile is the writer's doing.
    bool BeingWritten() const { return FWrites > 0; }
    // The registered item of a handle, or nullptr for 0 and unknown handles.
    TXqPropertyItem* FindProperty(TXqPropertyHandle Handle) const;
    int PropertyCount() const { return static_cast<int>(FPropertyList.size()); }
    TXqPropertyItem* PropertyAt(int Index) const;

    void SetControlSourceCapabilities(TXqControlSourceCapabilities Caps) { FCapabilities = Caps; }
    virtual TXqControlSourceCapabilities GetControlSourceCapabilities() { return FCapabilities; }

    const std::string& GetObjectDescription() const { return FObjectDescription; }
    const std::string& ObjectDescription() const { return FObjectDescription; }
    virtual void SetObjectDescription(const std::string& Text);
    const std::string& Version() const { return FVersion; }
    void SetVersion(const std::string& Value) { FVersion = Value; }

    // Event registry.
    void EventAdd(uint32_t Handle, TXqEventClass EventClass, const std::string& Name,
                  const std::string& Description);
    virtual void EventClear();
    void EventGetEvents(TXqDynArrayString& Names, TXqDynArrayString& Descriptions,
                        TXqDynArrayEventClass& Classes) const;
    bool EventHandleToName(uint32_t Handle, std::string& Name, std::string& Description,
                           TXqEventClass& EventClass) const;
    bool EventNameToHandle(const std::string& Name, uint32_t& Handle, TXqEventClass& EventClass) const;
    bool IsUniqueEvent(const std::string& Name) const;
    bool IsUniqueProperty(const std::string& Name) const;
    void EventFire(uint32_t Handle, TXqEventClass EventClass, const std::string& Text);
    void EventFirePropertyUpdated(const std::string& Name);
    void EventFireAllPropertiesUpdated();
    void UpdatedProperties();
    bool EventLinkAdd(TXqEventLink* Link);
    bool EventLinkRemove(TXqEventLink* Link);
    virtual void EventLinksChanged() {}
    // Attached links, oldest first (a slot is empty while the removal broadcast runs).
    int EventLinkCount() const { return static_cast<int>(FEventLinks.size()); }
    TXqEventLink* EventLinkAt(int Index) const;

    bool IsDestroying() const { return FDestroying; }

protected:
    // The panel's own "is going" flag: set first thing in the destructor.
    bool FDestroying = false;

    // A base constructor sets a registry up (EventClear, ClearProperties) as a virtual call, and the
    // descendants' constructors then register their own entries after it. C++ constructors do not
    // dispatch to descendants, so a base does its own set-up in its constructor and, from
    // AfterConstruction, redoes it through the most-derived operation: the entries registered after
    // the first SetUpCount are taken aside, the set-up runs, and they follow it again as they did
    // (one whose name the set-up registered itself is dropped).
    void RedoEventSetUp(size_t SetUpCount);
    void RedoPropertySetUp(size_t SetUpCount);

private:
    // Appends an item with Name, Description, GetSet, Index and the next handle; a Name already
    // registered raises NotUnique + Name + ">".
    TXqPropertyItem& AddPropertyItem(const char* NotUnique, const std::string& Description, const std::string& Name,
                                     TXqPropertyGetSet GetSet, uint32_t Index);
    void DeliverToLinks(uint32_t Handle, TXqEventClass EventClass, const std::string& Text, bool NewestFirst);
    std::string DebugValueText(const TXqPropertyItem& Item, const Variant& Value) const;
    TXqPropertyItem* FindPropertyByName(const std::string& Name) const;

    std::vector<TXqPropertyItem*> FPropertyList;
    std::vector<TXqEventItem> FEventList;
    std::vector<TXqEventLink*> FEventLinks;
    TXqControlSourceCapabilities FCapabilities;
    std::string FObjectDescription;
    std::string FVersion;
    size_t FSetUpEvents = 0;  // the system events registered by the constructor
    int FWrites = 0;          // SetPropertyValue calls under way (a write may write this panel again)
};

PUBLISHED(TXqControlSource, TCustomControl,
          PROPERTY("ObjectDescription", &TXqControlSource::ObjectDescription, &TXqControlSource::SetObjectDescription),
          PROPERTY("Version", &TXqControlSource::Version, &TXqControlSource::SetVersion));

class TXqEventLink : public TPersistent {
    QV_CLASS(TXqEventLink, TPersistent)
public:
    explicit TXqEventLink(TObject* AOwner);
    ~TXqEventLink() override;

    TXqControlSource* Source() const { return FSource; }
    void SetEventSource(TXqControlSource* NewSource);
    virtual void EventReceiver(uint32_t Handle, TXqEventClass EventClass, const std::string& Text);

    TObject* Owner() const { return FOwner; }
    // A number that tells this link apart from any other link ever made in the process.
    uint64_t Serial() const { return FSerial; }

    TZmEventNotification OnEvent;
    TNotifyEvent OnSourceDestroyed;
    TZmEventValueChanged OnValueChanged;
    TNotifyEvent OnPropertiesChanged;
    bool IsConnection = false;
    std::string PropertyName;

private:
    friend class TXqControlSource;
    TXqControlSource* FSource = nullptr;
    TObject* FOwner = nullptr;
    uint64_t FSerial = 0;
    TXqLinkFreedFlag* FFreedFlag = nullptr;  // set while EventReceiver runs, so it sees its own destruction
};

class TXqDebugEventSource : public TXqControlSource {
    QV_CLASS(TXqDebugEventSource, TXqControlSource)
public:
    explicit TXqDebugEventSource(TComponent* AOwner);
    void EventLinksChanged() override;
    void FireDebugEvent(const std::string& Text);
};

// The global debug source (made by the framework's start-up) and its listener flag.
extern TXqDebugEventSource* FDebugEventSource;
extern bool DoDebug;

// The field separator of debug lines.
constexpr char XqDebugSeparator = '\x08';
