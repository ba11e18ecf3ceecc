/*
 * Ties named properties of other panels to an active and a passive value, follows the targets
 * while they live, and stores the list with the project. A connection comes from a stream reader
 * or AddConnection as bare names and values; Resolve then gives it a target, a property handle
 * and, in set-up mode, an event link. LoadFinished and InitializeAfterPaste start that step for
 * the whole list. Afterwards the links call back into the client, which refreshes, rechecks or
 * drops the item concerned, while Notification clears pointers to targets being freed. Both stream
 * formats store one type code per connection ahead of its two values, and the readers choose the
 * conversion by it.
 */
#include "framework/UQvSourceControlClient.h"

#include <algorithm>

#include "framework/UFRkPropSourceControlClient.h"
#include "framework/XqHostConnection.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/stream/filer.h"
#include "platform/ui/forms.h"
#include "toolkit/UQvPropIniFile.h"
#include "toolkit/UTools.h"

namespace {
const char* const rsSourceControlClient = "Source Control Client";
const char* const SubTempPrefix = "SUBTEMP_";
const char* const SectionGeneral = "General";
const char* const SectionListitems = "Listitems";

// Variant type codes of the persisted values.
constexpr int CodeString = 8, CodeBoolean = 11, CodeSingle = 4, CodeDouble = 5;

// Indexes count from 0: ItemKey(2, "FPanelName") gives "listitem.2.FPanelName". Reader and writer
// both build their keys here, so a change to the pattern makes saved projects unreadable.
std::string ItemKey(int i, const char* Field) { return "listitem." + std::to_string(i) + "." + Field; }

// The code a value is persisted with: text of either kind counts as the OLE string.
int PersistedCode(const Variant& Value) {
    // Without this mapping a varString would match none of the codes the helpers test and would
    // end in their integer branch, losing the text.
    const TVarType t = VarType(Value);
    return t == varString ? CodeString : t;
}

// The code written for a connection: that of its current value, or, when that is empty or Null
// (never resolved, or a property without handler), of the active and then the passive value. A
// code 0 would make the values integers and lose a text.
int ConnectionCode(const TQvControlSourcePropListItem& Item) {
    // The one code serves both stored values. With an empty current value and the active text "on"
    // the result is 8, so the passive value is written as text too, whatever its own type.
    for (const Variant* v : {&Item.CurrentValue, &Item.FActiveValue, &Item.FPassiveValue}) {
        if (!VarIsEmpty(*v) && !VarIsNull(*v)) return PersistedCode(*v);
    }
    return 0;
}

bool IsFloatCode(int Code) { return Code == CodeSingle || Code == CodeDouble; }

// The branches must mirror ReadIniValue. Codes not tested here, 0 among them, are written as
// integers. A value that does not convert is stored as the default of its branch, so "abc" under
// code 5 becomes 0.0 and the save goes on.
void WriteIniValue(TQvPropIniFile& Ini, const std::string& Key, int Code, const Variant& Value) {
    if (Code == CodeString) {
        Ini.WriteString(SectionListitems, Key, QvVarAsText(Value));
    } else if (Code == CodeBoolean) {
        Ini.WriteBool(SectionListitems, Key, QvVarAsBoolean(Value));
    } else if (IsFloatCode(Code)) {
        Ini.WriteFloat(SectionListitems, Key, QvVarAsDouble(Value));
    } else {
        Ini.WriteInteger(SectionListitems, Key, QvVarAsInteger(Value));
    }
}

// The code alone decides the type of the result. A missing key therefore gives "", false, 0.0 or 0
// and not an empty Variant, and a value saved as single comes back through the same path as a
// double.
Variant ReadIniValue(const TQvPropIniFile& Ini, const std::string& Key, int Code) {
    if (Code == CodeString) return Variant::FromOleStr(Ini.ReadString(SectionListitems, Key, ""));
    if (Code == CodeBoolean) return Variant(Ini.ReadBool(SectionListitems, Key, false));
    if (IsFloatCode(Code)) return Variant(Ini.ReadFloat(SectionListitems, Key, 0.0));
    return Variant(Ini.ReadInteger(SectionListitems, Key, 0));
}

// Stream values carry no key, so the code has to be written before them: the reader needs it to
// pick the matching read call.
void WriteStreamValue(TWriter& Writer, int Code, const Variant& Value) {
    if (Code == CodeString) {
        Writer.WriteString(QvVarAsText(Value));
    } else if (Code == CodeBoolean) {
        Writer.WriteBoolean(QvVarAsBoolean(Value));
    } else if (IsFloatCode(Code)) {
        Writer.WriteFloat(QvVarAsDouble(Value));
    } else {
        Writer.WriteInteger(QvVarAsInteger(Value));
    }
}

// Has to consume exactly the kind of item WriteStreamValue produced for the same code; otherwise
// the reads that follow start at the wrong place.
Variant ReadStreamValue(TReader& Reader, int Code) {
    if (Code == CodeString) return Variant::FromOleStr(Reader.ReadString());
    if (Code == CodeBoolean) return Variant(Reader.ReadBoolean());
    if (IsFloatCode(Code)) return Variant(Reader.ReadFloat());
    return Variant(Reader.ReadInteger());
}

// The component at Address among those Root owns, at any depth; only live objects are followed.
TComponent* OwnedAt(const TComponent* Root, uintptr_t Address) {
    for (int i = 0; i < Root->ComponentCount(); ++i) {
        TComponent* c = Root->Components(i);
        // The pointer returned comes from the ownership tree and not from the number passed in, so
        // a stale address simply finds no match.
        if (reinterpret_cast<uintptr_t>(c) == Address) return c;
        if (TComponent* found = OwnedAt(c, Address)) return found;
    }
    return nullptr;
}
}  // namespace

// This and the three conversions below serve the writers, where one odd value must not abort the
// saving of the whole list.
bool QvVarAsBoolean(const Variant& Value) {
    try {
        return Value.AsBoolean();
    } catch (const Exception&) {
        return false;
    }
}

double QvVarAsDouble(const Variant& Value) {
    try {
        return Value.AsDouble();
    } catch (const Exception&) {
        return 0.0;
    }
}

int QvVarAsInteger(const Variant& Value) {
    try {
        return Value.AsInteger();
    } catch (const Exception&) {
        return 0;
    }
}

std::string QvVarAsText(const Variant& Value) {
    try {
        return VarToStr(Value);
    } catch (const Exception&) {
        return "";
    }
}

TComponent* QvLiveComponentAt(intptr_t Address) {
    // Zero and negative numbers count as no answer, and Screen can still be null when there is no
    // user interface.
    if (Address <= 0 || !Screen) return nullptr;
    const auto address = static_cast<uintptr_t>(Address);
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        if (!form) continue;
        // The cast to TComponent comes before the comparison so that the form is compared by its
        // component address, as OwnedAt does for the components below it.
        if (reinterpret_cast<uintptr_t>(static_cast<TComponent*>(form)) == address) return form;
        if (TComponent* found = OwnedAt(form, address)) return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TQvControlSourcePropListItem

TQvControlSourcePropListItem::~TQvControlSourcePropListItem() { delete EventLink; }

// ---------------------------------------------------------------------------------------------
// TQvSourceControlClient

TQvSourceControlClient::TQvSourceControlClient(TComponent* AOwner)
    : TQvMSSink(AOwner), FConnections(std::make_unique<TObjectList>(true)) {
    SetVersion("2001.1");
    SetParentFont(false);
    SetBounds(Left(), Top(), 80, 80);
    // The panel base registers the properties once construction is complete (AfterConstruction).
    SetControlSourceCapabilities(TXqControlSourceCapabilities{xqcscSupportsProperties});
}

// The list goes while the client is still whole. The unique_ptr turns null before it deletes, so
// if freeing the items leads back here, ConnectionCount gives 0 and Notification returns early.
TQvSourceControlClient::~TQvSourceControlClient() { FConnections.reset(); }

int TQvSourceControlClient::ConnectionCount() const { return FConnections ? FConnections->Count() : 0; }

TQvControlSourcePropListItem* TQvSourceControlClient::Connection(int Index) const {
    if (Index < 0 || Index >= ConnectionCount()) return nullptr;
    // The cast is unchecked: whoever adds through ConnectionList must add nothing but
    // TQvControlSourcePropListItem objects.
    return static_cast<TQvControlSourcePropListItem*>(FConnections->Items(Index));
}

void TQvSourceControlClient::AddConnection(TQvControlSourcePropListItem* Item) {
    // Item must not be in the list already, since the owning list would then free it twice. Null
    // is ignored.
    if (Item) FConnections->Add(Item);
}

bool TQvSourceControlClient::RemoveConnection(TQvControlSourcePropListItem* Item) {
    const int index = FConnections->IndexOf(Item);
    if (index < 0) return false;
    FConnections->Delete(index);
    return true;
}

std::string TQvSourceControlClient::GetDescription(TClass) { return rsSourceControlClient; }

void TQvSourceControlClient::CallSetup() {
    // The unique_ptr frees the page on every way out, also when ShowModal throws.
    const std::unique_ptr<TQvSourceControlPropertyPage> page(New<TQvSourceControlPropertyPage>(this));
    page->Client = this;
    if (page->ShowModal() == mrOk) SetPanelChanged(false);
}

// Accepts nothing at this level; a descendant that can drive a property overrides this and
// CanClientAdd.
bool TQvSourceControlClient::CanClientHandle(TQvControlSourcePropListItem*, uint32_t, const std::string&) {
    return false;
}

bool TQvSourceControlClient::CanClientAdd(TQvControlSourcePropListItem*, uint32_t, const std::string&) {
    return false;
}

TComponent* TQvSourceControlClient::GetPanelByName(const std::string& Name) {
    TComponent* owner = Owner();
    // The host answers with a number, which is looked up among the live components before it is
    // used as a pointer.
    if (!owner) owner = QvLiveComponentAt(SendQvMIMessage(this, QvMICodeGetPanelOwner, 0));
    if (!owner) return nullptr;
    // Looks at the owner's direct components and skips those that are no control source, so
    // another component with the same name does not hide a panel.
    auto find = [owner](const std::string& n) -> TComponent* {
        for (int i = 0; i < owner->ComponentCount(); ++i) {
            TComponent* c = owner->Components(i);
            if (dynamic_cast<TXqControlSource*>(c) && c->Name() == n) return c;
        }
        return nullptr;
    };
    if (TComponent* c = find(Name)) return c;
    if (TComponent* c = find(SubTempPrefix + Name)) return c;
    // Matters for a client that is not among the owner's components, as when the owner came from
    // the host.
    if (this->Name() == Name) return this;
    return nullptr;
}

bool TQvSourceControlClient::Resolve(TQvControlSourcePropListItem* Item, TResolveMode Mode) {
    if (!Item || Item->FDataType != 0) return false;
    auto* target = dynamic_cast<TXqControlSource*>(GetPanelByName(Item->FPanelName));
    // Stored before the test, so a failed lookup also clears a target found earlier.
    Item->Target = target;
    if (!target) return false;
    // The item keeps a plain pointer: hear when the target goes, whatever becomes of the link.
    if (target != this) target->FreeNotification(this);
    Item->PanelDescription = target->ObjectDescription();
    target->GetPropertyHandle(Item->FPropertyName, Item->PropertyHandle);
    if (Item->PropertyHandle == 0) return false;
    // A check needs an existing link. The target and handle are already refreshed by now, but
    // false makes InstallControlSourceConnections go on to the set-up.
    if (Mode == rmCheck && !Item->EventLink) return false;
    target->GetPropertyType(Item->PropertyHandle, Item->PropertyVarType, Item->UnitText);
    target->GetPropertyValue(Item->PropertyHandle, Item->CurrentValue);
    // Fills in what was never set: for a target value of 5, a new connection gets 5 as active and
    // passive value, while one loaded with 1 and 0 keeps them.
    if (VarIsEmpty(Item->FActiveValue)) Item->FActiveValue = Item->CurrentValue;
    if (VarIsEmpty(Item->FPassiveValue)) Item->FPassiveValue = Item->CurrentValue;
    if (Mode == rmSetup) {
        // A link left from an earlier set-up would stay on a target the item may no longer name.
        delete Item->EventLink;
        // Cleared before the new link is created, so that an exception there does not leave the
        // item's destructor a freed pointer.
        Item->EventLink = nullptr;
        // The item becomes the link's owner, which is how ConnectionOfLink gets from the sender of
        // an event back to its connection.
        auto* link = new TXqEventLink(Item);
        Item->EventLink = link;
        link->SetEventSource(target);
        link->IsConnection = true;
        link->PropertyName = Item->FPropertyName;
        // The handlers capture the client, so a link must not outlive it; for items in the list
        // the destructor sees to that.
        link->OnSourceDestroyed = [this](TObject* Sender) { DoOnEventlinkSourceDestroied(Sender); };
        link->OnValueChanged = [this](TObject* Sender, uint32_t Handle) { DoOnEventlinkValueUpdated(Sender, Handle); };
        link->OnPropertiesChanged = [this](TObject* Sender) { DoOnEventlinkPropertyChanged(Sender); };
    }
    return true;
}

bool TQvSourceControlClient::CheckPropertyConnnection(TQvControlSourcePropListItem* Item) {
    return Resolve(Item, rmCheck);
}

bool TQvSourceControlClient::CheckPropertyConnnectionNoEventLink(TQvControlSourcePropListItem* Item) {
    // Refreshes target, handle, type and current value without needing or creating a link.
    return Resolve(Item, rmNoEventLink);
}

bool TQvSourceControlClient::SetupPropertyConnnection(TQvControlSourcePropListItem* Item) {
    return Resolve(Item, rmSetup);
}

void TQvSourceControlClient::InstallControlSourceConnections() {
    if (!Owner()) return;
    // Runs backwards because Delete moves the later items down by one.
    for (int i = ConnectionCount() - 1; i >= 0; --i) {
        TQvControlSourcePropListItem* item = Connection(i);
        // The order counts: an item that still checks out keeps its link, and a new link is made
        // just when the check fails. The two flags decide only about items that failed both.
        if (CheckPropertyConnnection(item) || SetupPropertyConnnection(item) || PanelLevelMode ||
            DisableProperyDelete) {
            continue;
        }
        // Items with a nonzero FDataType end here as well, since Resolve refuses them.
        FConnections->Delete(i);
    }
}

bool TQvSourceControlClient::GetValuesOfProperty(const std::string& PanelName, const std::string& PropertyName,
                                                 Variant& Active, Variant& Passive) {
    // Cleared first, so a miss leaves no old values with the caller.
    Active = Unassigned();
    Passive = Unassigned();
    for (int i = 0; i < ConnectionCount(); ++i) {
        TQvControlSourcePropListItem* item = Connection(i);
        if (item->FPanelName == PanelName && item->FPropertyName == PropertyName) {
            // The first match wins. With UseActiveValue off the result is still true, but Active
            // stays unassigned; the same goes for the passive side.
            if (UseActiveValue) Active = item->FActiveValue;
            if (UsePassiveValue) Passive = item->FPassiveValue;
            return true;
        }
    }
    return false;
}

int TQvSourceControlClient::SortFunc_ControlSourcePropList(void* Item1, void* Item2) {
    const auto* a = static_cast<const TQvControlSourcePropListItem*>(Item1);
    const auto* b = static_cast<const TQvControlSourcePropListItem*>(Item2);
    // Later keys break ties of the earlier ones. An item whose PanelDescription is still empty
    // sorts ahead of those that have one.
    int c = CompareStr(a->PanelDescription, b->PanelDescription);
    if (c == 0) c = CompareStr(a->FPanelName, b->FPanelName);
    if (c == 0) c = CompareStr(a->PropertyDescription, b->PropertyDescription);
    return c;
}

void TQvSourceControlClient::LoadFinished() {
    TQvMSSink::LoadFinished();
    // Names are resolved here and not in the stream readers, because a target panel may be read
    // after this client.
    InstallControlSourceConnections();
}

void TQvSourceControlClient::InitializeAfterPaste() {
    TQvMSSink::InitializeAfterPaste();
    InstallControlSourceConnections();
}

TQvControlSourcePropListItem* TQvSourceControlClient::ConnectionOfLink(TObject* Sender) const {
    auto* link = dynamic_cast<TXqEventLink*>(Sender);
    if (!link) return nullptr;
    auto* item = dynamic_cast<TQvControlSourcePropListItem*>(link->Owner());
    // An item that was set up but is not in the list gets no events handled.
    if (!item || FConnections->IndexOf(item) < 0) return nullptr;
    return item;
}

void TQvSourceControlClient::DebugLine(const std::string& What, const TQvControlSourcePropListItem& Item) {
    if (!DoDebug) return;
    // Gives, for example, "<description>: Property invalid, removing link to Panel->Property".
    EventFire(0, xqecDebugMessage,
              "<" + ObjectDescription() + ">: " + What + Item.PanelDescription + "->" + Item.FPropertyName);
}

void TQvSourceControlClient::DoOnEventlinkValueUpdated(TObject* Sender, uint32_t Handle) {
    try {
        TQvControlSourcePropListItem* item = ConnectionOfLink(Sender);
        if (!item || !item->Target) return;
        // A handle of 0 is taken to concern any property. Only CurrentValue is refreshed; the
        // active and passive values stay as they were set. An exception from the target ends here
        // and does not reach the sender of the event.
        if (Handle == 0 || Handle == item->PropertyHandle) {
            item->Target->GetPropertyValue(item->PropertyHandle, item->CurrentValue);
        }
    } catch (...) {
    }
}

void TQvSourceControlClient::DoOnEventlinkPropertyChanged(TObject* Sender) {
    TQvControlSourcePropListItem* item = ConnectionOfLink(Sender);
    // The check looks the handle up again by name, so a property that survived the change under a
    // new handle keeps its connection.
    if (!item || CheckPropertyConnnection(item)) return;
    // Logged before the removal, which frees the item the text is built from.
    DebugLine("Property invalid, removing link to ", *item);
    RemoveConnection(item);
}

void TQvSourceControlClient::DoOnEventlinkSourceDestroied(TObject* Sender) {
    if (auto* link = dynamic_cast<TXqEventLink*>(Sender)) {
        QvDebugOutputString("DoOnEventlinkSourceDestroied EventLink = " +
                            IntToHex(static_cast<unsigned>(link->Serial()), 8));
    }
    TQvControlSourcePropListItem* item = ConnectionOfLink(Sender);
    if (!item) return;
    DebugLine("Source destroied, removing link to ", *item);
    try {
        if (PanelLevelMode) {
            // A copy, because the loop frees the item that holds the name. With connections to A,
            // B and A, the loss of A leaves just the one to B.
            const std::string panel = item->FPanelName;
            for (int i = ConnectionCount() - 1; i >= 0; --i) {
                if (Connection(i)->FPanelName == panel) FConnections->Delete(i);
            }
        } else {
            RemoveConnection(item);
        }
    } catch (...) {
    }
}

void TQvSourceControlClient::Notification(TComponent* AComponent, TOperation Operation) {
    TQvMSSink::Notification(AComponent, Operation);
    // The list can be null here, during destruction for instance.
    if (Operation != opRemove || !FConnections) return;
    for (int i = 0; i < ConnectionCount(); ++i) {
        TQvControlSourcePropListItem* item = Connection(i);
        // No early exit, as several connections may share one target. The items stay in the list
        // with their names, so a later Resolve can find a panel again.
        if (static_cast<TComponent*>(item->Target) == AComponent) {
            item->Target = nullptr;
            item->PropertyHandle = 0;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Persistence

void TQvSourceControlClient::DefineProperties(TFiler* Filer) {
    TQvMSSink::DefineProperties(Filer);
    // The false marks the property as having nothing to write, so it is read from older projects
    // but not saved again.
    Filer->DefineProperty(
        "FakeControlSourceClient", [this](TReader& r) { ReadProperties(r); }, [this](TWriter& w) { WriteProperties(w); },
        false);
    // Written even when the list is empty, as it also carries the panel's enabled state.
    Filer->DefineProperty(
        "ControlSourceClientEx", [this](TReader& r) { ReadPropertiesEx(r); },
        [this](TWriter& w) { WritePropertiesEx(w); }, true);
}

void TQvSourceControlClient::ReadProperties(TReader& Reader) {
    Reader.ReadListBegin();
    while (!Reader.EndOfList()) {
        // Held by a unique_ptr until the list takes over, so a read that throws halfway does not
        // leak the item.
        auto item = std::make_unique<TQvControlSourcePropListItem>();
        item->FPanelName = Reader.ReadString();
        item->FPropertyName = Reader.ReadString();
        item->FDataType = static_cast<uint8_t>(Reader.ReadInteger());
        const int code = Reader.ReadInteger();
        item->FActiveValue = ReadStreamValue(Reader, code);
        item->FPassiveValue = ReadStreamValue(Reader, code);
        AddConnection(item.release());
    }
    Reader.ReadListEnd();
    InitContol();
}

void TQvSourceControlClient::WriteProperties(TWriter& Writer) {
    Writer.WriteListBegin();
    for (int i = 0; i < ConnectionCount(); ++i) {
        const TQvControlSourcePropListItem& item = *Connection(i);
        // The fields follow in the order ReadProperties expects: panel, property, data type, code,
        // active value, passive value.
        const int code = ConnectionCode(item);
        Writer.WriteString(item.FPanelName);
        Writer.WriteString(item.FPropertyName);
        Writer.WriteInteger(item.FDataType);
        Writer.WriteInteger(code);
        WriteStreamValue(Writer, code, item.FActiveValue);
        WriteStreamValue(Writer, code, item.FPassiveValue);
    }
    Writer.WriteListEnd();
}

void TQvSourceControlClient::ReadPropertiesEx(TReader& Reader) {
    // Keeps the decimal separator a dot for the whole read, so a project saved under one locale
    // loads under another.
    const TFormatSettingsGuard dot('.');
    TStringList lines;
    ReadIniLines(Reader, lines);
    TQvPropIniFile ini(&lines);
    // Set directly: reading a project is no operator's enabling.
    TQvMSSink::SetPanelEnable(ini.ReadBool(SectionGeneral, "PanelEnabled", true));
    // A count beyond the lines present cannot describe connections; it must not make millions.
    const int len = std::min(ini.ReadInteger(SectionListitems, "Len", 0), lines.Count());
    // With 25 lines present, a Len of 3 reads 3 items and a Len of 1000000 is cut to 25; a
    // negative Len reads none.
    for (int i = 0; i < len; ++i) {
        auto item = std::make_unique<TQvControlSourcePropListItem>();
        item->FPanelName = ini.ReadString(SectionListitems, ItemKey(i, "FPanelName"), "");
        item->FPropertyName = ini.ReadString(SectionListitems, ItemKey(i, "FPropertyName"), "");
        item->FDataType = static_cast<uint8_t>(ini.ReadInteger(SectionListitems, ItemKey(i, "FDataType"), 0));
        // Read ahead of the values, whose conversion depends on it. A missing entry gives 0 and
        // thus integers.
        const int code = ini.ReadInteger(SectionListitems, ItemKey(i, "vartypeinfo"), 0);
        item->FActiveValue = ReadIniValue(ini, ItemKey(i, "FActiveValue"), code);
        item->FPassiveValue = ReadIniValue(ini, ItemKey(i, "FPassiveValue"), code);
        AddConnection(item.release());
    }
    // Comes last, so an override finds the complete list, though its targets are not resolved by
    // this read.
    InitContol();
}

void TQvSourceControlClient::WritePropertiesEx(TWriter& Writer) {
    const TFormatSettingsGuard dot('.');
    TQvPropIniFile ini;
    ini.WriteBool(SectionGeneral, "PanelEnabled", PanelEnabled());
    ini.WriteInteger(SectionListitems, "Len", ConnectionCount());
    for (int i = 0; i < ConnectionCount(); ++i) {
        const TQvControlSourcePropListItem& item = *Connection(i);
        // A first connection whose current value is text gives code 8, so "listitem.0.vartypeinfo"
        // holds 8 and both values are written as strings.
        const int code = ConnectionCode(item);
        ini.WriteString(SectionListitems, ItemKey(i, "FPanelName"), item.FPanelName);
        ini.WriteString(SectionListitems, ItemKey(i, "FPropertyName"), item.FPropertyName);
        ini.WriteInteger(SectionListitems, ItemKey(i, "FDataType"), item.FDataType);
        ini.WriteInteger(SectionListitems, ItemKey(i, "vartypeinfo"), code);
        WriteIniValue(ini, ItemKey(i, "FActiveValue"), code, item.FActiveValue);
        WriteIniValue(ini, ItemKey(i, "FPassiveValue"), code, item.FPassiveValue);
    }
    WriteIniLines(Writer, ini);
}
