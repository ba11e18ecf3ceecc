/*
 * Gives a control a registry of properties and events and passes changes on to the links attached
 * to it. Properties are found by handle, name or description and are read and written through one
 * GetSet callback; a write is followed by an update event. EventFire sends an event to the debug
 * source, to the attached links or to both, and a TXqEventLink turns what it receives into its own
 * callbacks. Source and link point at each other, so attaching, detaching and both destructors
 * must keep the two sides in step. DoDebug tells whether debug lines are worth building.
 */
#include "framework/XqControlSource.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/core/sysutils.h"

// Receiver of the debug texts; while it is null, EventFire drops them.
TXqDebugEventSource* FDebugEventSource = nullptr;
// Follows the debug source's link count through EventLinksChanged, which spares the text building
// when nobody listens.
bool DoDebug = false;

namespace {
const char* const _rsDebugMessage = "Debug messages";
const char* const _rscsPropertyUpdated = "Control property updated";
const char* const _rscsControlSourceRemoved = "Control source removed";
const char* const _rscsControlPropertiesChanged = "Control properties changed";

// One counter serves all controls. It starts at 1 because FindProperty takes handle 0 as "no
// property".
std::atomic<uint32_t> NextPropertyHandle{1};
// Tells a link from a later one that was created at the same address.
std::atomic<uint64_t> NextLinkSerial{1};

// A guarded call: whatever a listener raises stays with that listener.
template <class F>
void Guarded(F&& call) {
    try {
        call();
    } catch (...) {
    }
}

std::string Sep() { return std::string(1, XqDebugSeparator); }
}  // namespace

// A value that is not a string is taken as the number itself. A text must match a table entry
// exactly; an unknown one gives 0, which looks the same as an entry whose number is 0.
int ActionNumber(const Variant& Value, const std::vector<std::pair<std::string, int>>& Texts) {
    if (!VarIsStr(Value)) return Value.AsInteger();
    const std::string text = Value.AsString();
    for (const auto& [name, number] : Texts)
        if (text == name) return number;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// TXqControlSource

TXqControlSource::TXqControlSource(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks};
    // The qualified call names the version that runs here; a derived override could not be reached
    // from this constructor.
    TXqControlSource::EventClear();
    // Marks where the set-up events end. Whatever derived constructors add comes after this count,
    // and RedoEventSetUp relies on that order.
    FSetUpEvents = FEventList.size();
}

// The derived constructors have finished by now, so an EventClear override of a derived class can
// take part in the set-up.
void TXqControlSource::AfterConstruction() {
    TCustomControl::AfterConstruction();
    RedoEventSetUp(FSetUpEvents);
}

// Takes out the events behind the first SetUpCount, lets EventClear build the set-up events again
// and appends the saved ones. If EventClear now adds an event "Start" itself, a saved "Start" is
// dropped, which keeps names unique.
void TXqControlSource::RedoEventSetUp(size_t SetUpCount) {
    // The minimum keeps the iterator inside the list when it holds fewer entries than SetUpCount.
    const auto first = FEventList.begin() + static_cast<std::ptrdiff_t>(std::min(SetUpCount, FEventList.size()));
    std::vector<TXqEventItem> registered(std::make_move_iterator(first), std::make_move_iterator(FEventList.end()));
    FEventList.erase(first, FEventList.end());
    EventClear();
    for (TXqEventItem& e : registered) {
        if (IsUniqueEvent(e.Name)) FEventList.push_back(std::move(e));
    }
}

void TXqControlSource::RedoPropertySetUp(size_t SetUpCount) {
    const auto first =
        FPropertyList.begin() + static_cast<std::ptrdiff_t>(std::min(SetUpCount, FPropertyList.size()));
    // Owns the items while they are out of the list, so they are freed if something throws before
    // they return.
    std::vector<std::unique_ptr<TXqPropertyItem>> registered;
    for (auto it = first; it != FPropertyList.end(); ++it) registered.emplace_back(*it);
    // Has to come before ClearProperties, which deletes every item still in the list and would
    // otherwise free the saved ones as well.
    FPropertyList.erase(first, FPropertyList.end());
    ClearProperties();
    for (std::unique_ptr<TXqPropertyItem>& item : registered) {
        // A returning item keeps its handle, so handles that callers hold for it stay good. One
        // whose name is taken again is deleted together with the vector.
        if (!FindPropertyByName(item->Name)) FPropertyList.push_back(item.release());
    }
}

TXqControlSource::~TXqControlSource() {
    // Set before the broadcast, so that EventLinkRemove empties slots and does not erase entries
    // of the list being torn down.
    FDestroying = true;
    // Listeners hear this while links and properties still exist, but the derived parts of the
    // object are already destroyed.
    EventFire(0, xqecControlSourceRemoved, "");
    // Links that did not detach during the broadcast lose their pointer here; otherwise their
    // destructors would call into a freed source.
    for (TXqEventLink* link : FEventLinks) {
        if (link) link->FSource = nullptr;
    }
    FEventLinks.clear();
    TXqControlSource::ClearProperties();
}

// NotUnique is the start of the exception text, which the property name and ">" complete. The list
// owns the new item; RemovePropertyByName and ClearProperties delete it.
TXqPropertyItem& TXqControlSource::AddPropertyItem(const char* NotUnique, const std::string& Description,
                                                   const std::string& Name, TXqPropertyGetSet GetSet,
                                                   uint32_t Index) {
    if (FindPropertyByName(Name)) {
        throw EXqControlSourceException(NotUnique + Name + ">");
    }
    auto* item = new TXqPropertyItem;
    item->Name = Name;
    item->Description = Description;
    item->GetSet = std::move(GetSet);
    item->Index = Index;
    item->Handle = NextPropertyHandle++;
    FPropertyList.push_back(item);
    return *item;
}

TXqPropertyHandle TXqControlSource::RegisterProperty(const std::string& Description, const std::string& Name,
                                                     TXqPropertyGetSet GetSet, uint16_t VarType,
                                                     const std::string& UnitText, bool HasRange, double Min,
                                                     double Max, uint32_t Index) {
    TXqPropertyItem& item =
        AddPropertyItem("PropertyName or is not unique: <", Description, Name, std::move(GetSet), Index);
    item.VarType = VarType;
    // Null in place of an array marks a property without items; GetEnumerationHandle and
    // DebugValueText test for the array.
    item.Items = Null();
    item.UnitText = UnitText;
    // The range is only stored with the item. SetPropertyValue hands values to the callback
    // without comparing them with it.
    item.HasRange = HasRange;
    item.Min = Min;
    item.Max = Max;
    return item.Handle;
}

TXqPropertyHandle TXqControlSource::RegisterProperty(const std::string& Description, const std::string& Name,
                                                     TXqPropertyGetSet GetSet, uint16_t /*VarType*/,
                                                     const Variant& Items, uint32_t Index) {
    TXqPropertyItem& item =
        AddPropertyItem("PropertyName or handle not unique: <", Description, Name, std::move(GetSet), Index);
    // The type passed in is not used: this overload makes the property an enumeration whatever the
    // caller names.
    item.VarType = xqvtEnumeration;
    item.Items = Items;
    return item.Handle;
}

TXqPropertyHandle TXqControlSource::RegisterReadOnlyProperty(const std::string& Description, const std::string& Name,
                                                             TXqPropertyGetSet Get, uint16_t VarType,
                                                             const std::string& UnitText, uint32_t Index) {
    const TXqPropertyHandle handle =
        RegisterProperty(Description, Name, std::move(Get), VarType, UnitText, false, 0.0, 0.0, Index);
    // The handle was issued a moment ago, so the item is found. The flag makes SetPropertyValue
    // refuse before the callback is reached.
    FindProperty(handle)->ReadOnly = true;
    return handle;
}

bool TXqControlSource::RemovePropertyByName(const std::string& Name) {
    bool removed = false;
    // Runs backwards so that an erase does not shift entries still to be visited. The decrement
    // sits in the condition because the index is unsigned: three entries give 2, 1, 0, and an
    // empty list gives none.
    for (size_t i = FPropertyList.size(); i-- > 0;) {
        if (FPropertyList[i]->Name == Name) {
            delete FPropertyList[i];
            FPropertyList.erase(FPropertyList.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    return removed;
}

void TXqControlSource::ClearProperties() {
    for (TXqPropertyItem* item : FPropertyList) delete item;
    FPropertyList.clear();
}

TXqPropertyItem* TXqControlSource::FindProperty(TXqPropertyHandle Handle) const {
    if (Handle == 0) return nullptr;
    for (TXqPropertyItem* item : FPropertyList) {
        if (item->Handle == Handle) return item;
    }
    return nullptr;
}

TXqPropertyItem* TXqControlSource::FindPropertyByName(const std::string& Name) const {
    for (TXqPropertyItem* item : FPropertyList) {
        if (item->Name == Name) return item;
    }
    return nullptr;
}

TXqPropertyItem* TXqControlSource::PropertyAt(int Index) const {
    if (Index < 0 || Index >= PropertyCount()) return nullptr;
    return FPropertyList[static_cast<size_t>(Index)];
}

bool TXqControlSource::GetPropertyHandle(const std::string& Name, TXqPropertyHandle& Handle) {
    TXqPropertyItem* item = FindPropertyByName(Name);
    Handle = item ? item->Handle : 0;
    return item != nullptr;
}

// Descriptions are not checked for uniqueness on registration, so the first registered match wins.
bool TXqControlSource::GetPropertyHandleFromDescription(const std::string& Description,
                                                        TXqPropertyHandle& Handle) {
    for (TXqPropertyItem* item : FPropertyList) {
        if (item->Description == Description) {
            Handle = item->Handle;
            return true;
        }
    }
    Handle = 0;
    return false;
}

bool TXqControlSource::GetPropertyDescriptionFromHandle(TXqPropertyHandle Handle, std::string& Description) {
    TXqPropertyItem* item = FindProperty(Handle);
    Description = item ? item->Description : std::string();
    return item != nullptr;
}

bool TXqControlSource::GetPropertyNameFromHandle(TXqPropertyHandle Handle, std::string& Name) {
    TXqPropertyItem* item = FindProperty(Handle);
    Name = item ? item->Name : std::string();
    return item != nullptr;
}

// An unknown name yields handle 0, which the second lookup rejects. The first result therefore
// needs no test, and Description comes back empty.
bool TXqControlSource::GetDescriptionFromName(const std::string& Name, std::string& Description) {
    TXqPropertyHandle handle = 0;
    GetPropertyHandle(Name, handle);
    return GetPropertyDescriptionFromHandle(handle, Description);
}

bool TXqControlSource::GetNameFromDescription(const std::string& Description, std::string& Name) {
    TXqPropertyHandle handle = 0;
    GetPropertyHandleFromDescription(Description, handle);
    return GetPropertyNameFromHandle(handle, Name);
}

bool TXqControlSource::GetPropertyType(TXqPropertyHandle Handle, uint16_t& VarType, std::string& UnitText) {
    TXqPropertyItem* item = FindProperty(Handle);
    VarType = item ? item->VarType : 0;
    UnitText = item ? item->UnitText : std::string();
    return item != nullptr;
}

void TXqControlSource::GetPropertyList(Variant& List) {
    // An empty registry gives Null, as an array with bounds 0 to -1 would have no element. Three
    // properties give bounds 0 to 2.
    if (FPropertyList.empty()) {
        List = Null();
        return;
    }
    List = VarArrayCreate({0, PropertyCount() - 1}, varOleStr);
    for (int i = 0; i < PropertyCount(); ++i) {
        VarArrayPut(List, Variant::FromOleStr(FPropertyList[static_cast<size_t>(i)]->Name), {i});
    }
}

// The result says whether the property exists, not whether it is an enumeration: one without items
// answers true with a Null list.
bool TXqControlSource::GetEnumerationList(TXqPropertyHandle Handle, Variant& List) {
    TXqPropertyItem* item = FindProperty(Handle);
    List = item ? item->Items : Null();
    return item != nullptr;
}

bool TXqControlSource::GetEnumerationHandle(TXqPropertyHandle Handle, const std::string& Text,
                                            uint32_t& ItemIndex) {
    ItemIndex = 0;
    TXqPropertyItem* item = FindProperty(Handle);
    if (!item || !VarIsArray(item->Items)) return false;
    // In 64 bits: an upper bound at the Integer maximum must not overflow the step past it.
    for (int64_t i = VarArrayLowBound(item->Items, 1); i <= VarArrayHighBound(item->Items, 1); ++i) {
        Variant element = VarArrayGet(item->Items, {static_cast<int>(i)});
        if (VarIsStr(element) && element.AsString() == Text) {
            // The index is the array's own, counted from its lower bound: in an array with bounds
            // 1 to 3 the first item gives 1. Since 0 can also be a real index, callers need the
            // return value to recognise a miss.
            ItemIndex = static_cast<uint32_t>(i);
            return true;
        }
    }
    return false;
}

bool TXqControlSource::GetPropertyValue(TXqPropertyHandle Handle, Variant& Value) {
    Value = Null();
    TXqPropertyItem* item = FindProperty(Handle);
    if (!item || !item->GetSet) return false;
    // The first flag is true for a read and false for a write. The callback's result is not looked
    // at here, so true means that it was called.
    item->GetSet(item, true, false, Value);
    return true;
}

// Turns an enumeration index into its item text for the debug line. With items at 0 and 1, the
// index 2 gives an empty text, as does a value whose conversion raises an Exception, so tracing
// does not stop the write.
std::string TXqControlSource::DebugValueText(const TXqPropertyItem& Item, const Variant& Value) const {
    if (VarIsArray(Value)) return "<array data>";
    if (Item.VarType == xqvtEnumeration && VarIsInteger(Value)) {
        if (!VarIsArray(Item.Items)) return "";
        const int64_t index = Value.AsInt64();
        if (index < VarArrayLowBound(Item.Items, 1) || index > VarArrayHighBound(Item.Items, 1)) return "";
        return VarToStr(VarArrayGet(Item.Items, {static_cast<int>(index)}));
    }
    try {
        return VarToStr(Value);
    } catch (const Exception&) {
        return "";
    }
}

bool TXqControlSource::SetPropertyValue(TXqControlSource* Sender, TXqPropertyHandle Handle, const Variant& Value) {
    TXqPropertyItem* item = FindProperty(Handle);
    if (!item || !item->GetSet || item->ReadOnly) return false;
    // Copied because the callback may rebuild the registry and delete the item before the update
    // event is fired.
    const uint32_t handle = item->Handle;
    std::string line;
    if (DoDebug) {
        line = std::string("1") + Sep() + (Sender ? Sender->ObjectDescription() : std::string("---")) + Sep() +
               FObjectDescription + Sep() + item->Description + Sep() + DebugValueText(*item, Value);
        // Sent before the write, so the attempt is on record even if the callback raises an
        // exception.
        EventFire(0, xqecDebugMessage, line);
    }
    // The callback takes a changeable Variant, so it works on a copy and the caller's value stays
    // as it is.
    Variant copy = Value;
    bool taken = false;
    try {
        // Counts the writes in progress, nested ones included. The destructor lowers the count on
        // an exception too.
        struct TWriteScope {
            int& Writes;
            explicit TWriteScope(int& W) : Writes(W) { ++Writes; }
            ~TWriteScope() { --Writes; }
        } writing(FWrites);
        // A result of 0 from the callback means that the value was accepted.
        taken = item->GetSet(item, false, false, copy) == 0;
    } catch (const Exception& e) {
        EventFire(0, xqecDebugMessage, line + ": " + e.Message());
    }
    // Fired after refused and failed writes as well, so listeners can read back what the property
    // now holds.
    EventFire(handle, xqecControlSourceUpdated, "");
    return taken;
}

void TXqControlSource::SetObjectDescription(const std::string& Text) { FObjectDescription = Text; }

// Names must be unique, but handles are not checked: the set-up events all use 0 and are told
// apart by class and name.
void TXqControlSource::EventAdd(uint32_t Handle, TXqEventClass EventClass, const std::string& Name,
                                const std::string& Description) {
    if (!IsUniqueEvent(Name)) throw EXqControlSourceException("Internal eventname not unique");
    FEventList.push_back(TXqEventItem{Handle, EventClass, Name, Description});
}

void TXqControlSource::EventClear() {
    FEventList.clear();
    EventAdd(0, xqecDebugMessage, "SysDebug", _rsDebugMessage);
    EventAdd(0, xqecControlSourceUpdated, "SysPropertyUpdated", _rscsPropertyUpdated);
    EventAdd(0, xqecControlSourceRemoved, "SysControlSourceRemoved", _rscsControlSourceRemoved);
    EventAdd(0, xqecControlPropertiesChanged, "SysControlPropertiesChanged", _rscsControlPropertiesChanged);
}

// The three arrays run in parallel: one index names the same event in each of them.
void TXqControlSource::EventGetEvents(TXqDynArrayString& Names, TXqDynArrayString& Descriptions,
                                      TXqDynArrayEventClass& Classes) const {
    Names.clear();
    Descriptions.clear();
    Classes.clear();
    for (const TXqEventItem& e : FEventList) {
        Names.push_back(e.Name);
        Descriptions.push_back(e.Description);
        Classes.push_back(e.EventClass);
    }
}

// Returns the first event with this handle. Because the set-up events share 0, asking for 0 after
// the base set-up gives "SysDebug". On a miss the texts are emptied and EventClass keeps the
// caller's value.
bool TXqControlSource::EventHandleToName(uint32_t Handle, std::string& Name, std::string& Description,
                                         TXqEventClass& EventClass) const {
    for (const TXqEventItem& e : FEventList) {
        if (e.Handle == Handle) {
            Name = e.Name;
            Description = e.Description;
            EventClass = e.EventClass;
            return true;
        }
    }
    Name.clear();
    Description.clear();
    return false;
}

bool TXqControlSource::EventNameToHandle(const std::string& Name, uint32_t& Handle,
                                         TXqEventClass& EventClass) const {
    for (const TXqEventItem& e : FEventList) {
        if (e.Name == Name) {
            Handle = e.Handle;
            EventClass = e.EventClass;
            return true;
        }
    }
    Handle = 0;
    return false;
}

bool TXqControlSource::IsUniqueEvent(const std::string& Name) const {
    return std::none_of(FEventList.begin(), FEventList.end(), [&](const TXqEventItem& e) { return e.Name == Name; });
}

bool TXqControlSource::IsUniqueProperty(const std::string& Name) const { return FindPropertyByName(Name) == nullptr; }

void TXqControlSource::DeliverToLinks(uint32_t Handle, TXqEventClass EventClass, const std::string& Text,
                                      bool NewestFirst) {
    // Receivers may attach, detach or free links while the list is walked: walk a snapshot and
    // deliver only to links that are still attached (a freed link has left the list, and a link made
    // at the same address since then has another serial).
    struct Entry {
        TXqEventLink* Link;
        uint64_t Serial;
    };
    std::vector<Entry> snapshot;
    snapshot.reserve(FEventLinks.size());
    for (TXqEventLink* link : FEventLinks) {
        if (link) snapshot.push_back({link, link->FSerial});
    }
    auto stillAttached = [this](const Entry& e) {
        // The list is searched before the serial is read, since a freed link is no longer in the
        // list and its memory must not be touched.
        return std::find(FEventLinks.begin(), FEventLinks.end(), e.Link) != FEventLinks.end() &&
               e.Link->FSerial == e.Serial;
    };
    const size_t n = snapshot.size();
    for (size_t k = 0; k < n; ++k) {
        // With three links, newest first visits 2, 1, 0 and otherwise 0, 1, 2.
        const Entry& e = snapshot[NewestFirst ? n - 1 - k : k];
        if (!stillAttached(e)) continue;
        Guarded([&] { e.Link->EventReceiver(Handle, EventClass, Text); });
    }
}

void TXqControlSource::EventFire(uint32_t Handle, TXqEventClass EventClass, const std::string& Text) {
    if (EventClass == xqecControlSourceRemoved) {
        // A removal goes to the links alone, the latest attached first, and produces no debug
        // line.
        DeliverToLinks(Handle, EventClass, Text, true);
        return;
    }
    if (EventClass == xqecDebugMessage) {
        // Debug texts go to the debug source and not to this control's own links.
        if (FDebugEventSource) FDebugEventSource->FireDebugEvent(Text);
        return;
    }
    // The debug source's own client messages must stay outside this condition: FireDebugEvent
    // comes back through EventFire and would otherwise call itself without end.
    if (DoDebug && FDebugEventSource && (EventClass < xqecDebugMessage || EventClass == xqecUserEvent)) {
        const std::string ordinal = std::to_string(static_cast<int>(EventClass));
        std::string line;
        if (EventClass == xqecUserEvent) {
            // User events share one class, so the handle picks the description. If no event
            // matches, the field stays empty.
            std::string description;
            for (const TXqEventItem& e : FEventList) {
                if (e.EventClass == xqecUserEvent && e.Handle == Handle) {
                    description = e.Description;
                    break;
                }
            }
            line = std::string("3") + Sep() + FObjectDescription + Sep() + ordinal + Sep() + description + Sep() + Text;
        } else {
            line = std::string("5") + Sep() + FObjectDescription + Sep() + ordinal + Sep() + Text;
        }
        FDebugEventSource->FireDebugEvent(line);
    }
    // Changed property sets are announced to the newest link first, other events in order of
    // attachment.
    DeliverToLinks(Handle, EventClass, Text, EventClass == xqecControlPropertiesChanged);
}

// With an unknown name no update is fired, though the debug line still goes out.
void TXqControlSource::EventFirePropertyUpdated(const std::string& Name) {
    if (DoDebug) EventFire(0, xqecDebugMessage, std::string("2") + Sep() + FObjectDescription);
    if (TXqPropertyItem* item = FindPropertyByName(Name)) EventFire(item->Handle, xqecControlSourceUpdated, "");
}

void TXqControlSource::EventFireAllPropertiesUpdated() {
    if (DoDebug) EventFire(0, xqecDebugMessage, std::string("2") + Sep() + FObjectDescription);
    // Handles first: a listener may rebuild the registry while it hears about one property.
    std::vector<TXqPropertyHandle> handles;
    for (TXqPropertyItem* item : FPropertyList) handles.push_back(item->Handle);
    for (TXqPropertyHandle handle : handles) {
        // A property removed by an earlier listener is skipped. Handles can be checked for this,
        // whereas kept item pointers could already be freed.
        if (FindProperty(handle)) EventFire(handle, xqecControlSourceUpdated, "");
    }
}

void TXqControlSource::UpdatedProperties() { EventFire(0, xqecControlPropertiesChanged, ""); }

bool TXqControlSource::EventLinkAdd(TXqEventLink* Link) {
    if (!Link) return false;
    // A link already attached is not entered twice and still gets true, but EventLinksChanged is
    // then not called.
    if (std::find(FEventLinks.begin(), FEventLinks.end(), Link) == FEventLinks.end()) {
        FEventLinks.push_back(Link);
        // This overwrites the link's old source without detaching from it; SetEventSource does
        // that before it calls here.
        Link->FSource = this;
        EventLinksChanged();
    }
    return true;
}

bool TXqControlSource::EventLinkRemove(TXqEventLink* Link) {
    auto it = std::find(FEventLinks.begin(), FEventLinks.end(), Link);
    if (FDestroying) {
        // The removal broadcast is walking the list: empty the slot so the link is skipped.
        if (it != FEventLinks.end()) *it = nullptr;
        return true;
    }
    if (it == FEventLinks.end()) return false;
    FEventLinks.erase(it);
    Link->FSource = nullptr;
    // Called once the list and the link agree, since an override may count the links, as
    // TXqDebugEventSource does.
    EventLinksChanged();
    return true;
}

// An index inside the list can also give nullptr while the source is being destroyed, because
// slots are emptied then.
TXqEventLink* TXqControlSource::EventLinkAt(int Index) const {
    if (Index < 0 || Index >= EventLinkCount()) return nullptr;
    return FEventLinks[static_cast<size_t>(Index)];
}

// ---------------------------------------------------------------------------------------------
// TXqEventLink

// One running EventReceiver of a link; the destructor marks every running one as freed.
struct TXqLinkFreedFlag {
    bool Freed = false;
    // The flag of the call around this one, when a callback causes another event on the same link.
    // Null for the outermost call.
    TXqLinkFreedFlag* Outer = nullptr;
};

TXqEventLink::TXqEventLink(TObject* AOwner) : FOwner(AOwner), FSerial(NextLinkSerial++) {}

TXqEventLink::~TXqEventLink() {
    // Every running receiver has to learn of the end, not just the innermost, since each of them
    // would touch the link on its way out.
    for (TXqLinkFreedFlag* f = FFreedFlag; f; f = f->Outer) f->Freed = true;
    SetEventSource(nullptr);
}

// Detaches from the present source and attaches to the new one; nullptr only detaches. Setting the
// same source again moves the link to the end of its list.
void TXqEventLink::SetEventSource(TXqControlSource* NewSource) {
    if (FSource) {
        TXqControlSource* old = FSource;
        // Cleared here because a source being destroyed merely empties its slot and leaves the
        // link's pointer alone.
        FSource = nullptr;
        old->EventLinkRemove(this);
    }
    if (NewSource) NewSource->EventLinkAdd(this);
}

void TXqEventLink::EventReceiver(uint32_t Handle, TXqEventClass EventClass, const std::string& Text) {
    // The flag is the receiver's own and outlives the link when a callback frees it; the link only
    // points at it while the receiver runs.
    const std::unique_ptr<TXqLinkFreedFlag> owned = std::make_unique<TXqLinkFreedFlag>();
    TXqLinkFreedFlag& flag = *owned;
    flag.Outer = FFreedFlag;
    FFreedFlag = owned.get();
    auto leave = [&] {
        // Takes this call's flag off the chain. After the link is freed its field must not be
        // written.
        if (!flag.Freed) FFreedFlag = flag.Outer;
    };
    switch (EventClass) {
        case xqecControlSourceRemoved:
            if (OnSourceDestroyed) Guarded([&] { OnSourceDestroyed(this); });
            // Returns before OnEvent, so a removal is reported through OnSourceDestroyed alone.
            leave();
            return;
        case xqecControlSourceUpdated:
            if (OnValueChanged) Guarded([&] { OnValueChanged(this, Handle); });
            break;
        case xqecControlPropertiesChanged:
            if (OnPropertiesChanged) Guarded([&] { OnPropertiesChanged(this); });
            break;
        default:
            break;
    }
    // The callback may have freed the link, and reading OnEvent would then touch freed memory. The
    // flag can still be read because this call owns it.
    if (flag.Freed) return;
    // Gets each class but the removal, after the specific callback if there is one.
    if (OnEvent) Guarded([&] { OnEvent(this, Handle, EventClass, Text); });
    leave();
}

// ---------------------------------------------------------------------------------------------
// TXqDebugEventSource

TXqDebugEventSource::TXqDebugEventSource(TComponent* AOwner) : TXqControlSource(AOwner) { DoDebug = false; }

// The first link turns the debug lines on, and detaching the last turns them off.
void TXqDebugEventSource::EventLinksChanged() { DoDebug = EventLinkCount() > 0; }

// Uses the client message class on purpose: EventFire would send xqecDebugMessage to the debug
// source, and so straight back here.
void TXqDebugEventSource::FireDebugEvent(const std::string& Text) { EventFire(0, xqecDebugClientMessage, Text); }
