/*
 * Walks the component tree under a root and records, as roots with targets and text lines, which
 * panels take data, hear events or have their properties driven. ScanRoot makes one walk for data
 * sources and a second for events and property connections, then sorts all three lists. Scans
 * append, so Clear has to come first when a fresh picture is wanted. Event and property targets
 * keep a pointer to their panel, which Notification resets when that panel is removed; names and
 * lines are copied text and stay readable afterwards.
 */
#include "framework/XqConnectionCollector.h"

#include <algorithm>
#include <iterator>

#include "framework/UQvMSSink.h"
#include "framework/UQvSourceControlClient.h"
#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/controls.h"
#include "toolkit/UTools.h"

namespace {

const char* const rsUnknown = "unknown";
const char* const rsActive = "[active: ";
const char* const rsPassive = "[passive: ";
const char* const rsVariable = "[variable]";
const char* const rsCompoundControl = "!Compound control!";

// Clients whose connections show their active and passive values.
const char* const ValueClients[] = {
    "TQvCtrlSrcCliButton", "TQvCtrlSrcCliCounter", "TQvCtrlSrcCliEvent",       "TQvHotKeysPanel",
    "TQvCtrlSrcCliComp",   "TQvInitializePanel",   "TQvCSCliDelayedOperation", "TQvFinalizePanel"};
// Clients whose connections are set by their parts.
const char* const CompoundClients[] = {
    "TQvDAQCompound", "TQvTandrixCompound", "TQvCombCliLineRec", "TQvCombCliScope", "TQvCombCliSpectrum"};

// Taking the array by reference lets the compiler deduce its length, so a name added to a table
// needs no count. The match is exact, including case.
template <size_t N>
bool IsOneOf(const std::string& Name, const char* const (&Names)[N]) {
    return std::any_of(std::begin(Names), std::end(Names), [&Name](const char* n) { return Name == n; });
}

// A template because roots and targets carry the same three fields but share no base class that
// declares them.
template <class T>
void DescribePanel(T& Entry, const TXqControlSource& Panel) {
    Entry.PanelDescription = Panel.ObjectDescription();
    Entry.PanelClassName = Panel.ClassName();
    Entry.PanelName = Panel.Name();
}

// The sort is stable, so entries with equal descriptions keep the order in which the scan met
// them. Earlier roots are sorted again along with new ones, so an index taken before a scan may
// name another root after it.
void SortByDescription(std::vector<std::unique_ptr<TXqConnectionRoot>>& Roots) {
    auto byDescription = [](const auto& a, const auto& b) { return CompareStr(a->PanelDescription, b->PanelDescription) < 0; };
    std::stable_sort(Roots.begin(), Roots.end(), byDescription);
    for (auto& root : Roots) std::stable_sort(root->Targets.begin(), root->Targets.end(), byDescription);
}

// The enumeration item at a value's index, or "unknown" when the list or the index does not serve.
std::string ItemText(const TStringList& Items, const Variant& Value) {
    const int index = QvVarAsInteger(Value);
    if (Items.Count() == 0 || index < 0 || index >= Items.Count()) return rsUnknown;
    return Items[index];
}

// The text after a connection's property description: its values, or a mark for clients whose
// values vary.
std::string ValuePart(TQvSourceControlClient& Client, const TQvControlSourcePropListItem& Connection,
                      TXqControlSource& Target, const TXqConnectionTarget& Entry) {
    // The connection knows its property by name alone, so handle and type are asked of the target.
    // A property the target does not have gives an empty text.
    TXqPropertyHandle handle = 0;
    uint16_t varType = 0;
    std::string units;
    if (!Target.GetPropertyHandle(Connection.FPropertyName, handle) || !Target.GetPropertyType(handle, varType, units)) {
        return "";
    }
    // This test comes before the type is looked at, so a client outside ValueClients gets the
    // variable mark for a property of any type.
    if (!IsOneOf(Client.ClassName(), ValueClients)) return rsVariable;
    // A string property shows the value the target holds now; the client's active and passive
    // values are not asked for.
    if (varType == xqvtString) {
        Variant value;
        Target.GetPropertyValue(handle, value);
        return QvVarAsText(value);
    }
    if (varType != xqvtEnumeration) return "";
    Variant active;
    Variant passive;
    Client.GetValuesOfProperty(Entry.PanelName, Connection.FPropertyName, active, passive);
    Variant list;
    TStringList items;
    // If the target delivers no list, items stays empty and ItemText answers "unknown" for either
    // value.
    if (Target.GetEnumerationList(handle, list)) OleVariantToStringList(list, &items);
    std::string part;
    // An empty value leaves out its mark. With the items Off and On, active 1 and passive 0 give
    // "[active: On][passive: Off]".
    if (!VarIsEmpty(active)) part += rsActive + ItemText(items, active) + "]";
    if (!VarIsEmpty(passive)) part += rsPassive + ItemText(items, passive) + "]";
    return part;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TXqConnectionTarget::TXqConnectionTarget() : Lines(std::make_unique<TStringList>()) {}

// Defined here and not in the header, where TStringList is just a forward declaration: unique_ptr
// needs the full type to delete it.
TXqConnectionTarget::~TXqConnectionTarget() = default;

int TXqConnectionTarget::GetConnectionCount() const { return Lines->Count(); }

std::string TXqConnectionTarget::GetConnection(int Index) const {
    return Index >= 0 && Index < Lines->Count() ? (*Lines)[Index] : std::string();
}

TXqConnectionTarget* TXqConnectionRoot::GetConnectionTarget(int Index) const {
    return Index >= 0 && Index < GetConnectionTargetCount() ? Targets[static_cast<size_t>(Index)].get() : nullptr;
}

// ---------------------------------------------------------------------------------------------

TXqConnectionCollector::TXqConnectionCollector() : TComponent(nullptr) {}

TXqConnectionCollector::~TXqConnectionCollector() = default;

// The getters hand out plain pointers into these lists, so callers must let go of their roots and
// targets before this call.
void TXqConnectionCollector::Clear() {
    FDataSourceRoots.clear();
    FEventSourceRoots.clear();
    FControlSourceRoots.clear();
}

namespace {
TXqConnectionRoot* RootAt(const std::vector<std::unique_ptr<TXqConnectionRoot>>& Roots, int Index) {
    return Index >= 0 && Index < static_cast<int>(Roots.size()) ? Roots[static_cast<size_t>(Index)].get() : nullptr;
}
}  // namespace

TXqConnectionRoot* TXqConnectionCollector::GetDataSourceRoot(int Index) const { return RootAt(FDataSourceRoots, Index); }

TXqConnectionRoot* TXqConnectionCollector::GetEventSourceRoot(int Index) const {
    return RootAt(FEventSourceRoots, Index);
}

TXqConnectionRoot* TXqConnectionCollector::GetControlSourceRoot(int Index) const {
    return RootAt(FControlSourceRoots, Index);
}

// One panel can be the target of several roots, so the search does not stop at the first match.
// The target itself stays in its root, with its names and lines.
void TXqConnectionCollector::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    for (TRoots* roots : {&FDataSourceRoots, &FEventSourceRoots, &FControlSourceRoots}) {
        for (auto& root : *roots) {
            for (auto& target : root->Targets) {
                if (target->Panel == AComponent) target->Panel = nullptr;
            }
        }
    }
}

// Each walk has its own guard: a failure in the first does not cancel the second, and whatever was
// collected up to then is kept and sorted.
void TXqConnectionCollector::ScanRoot(TWinControl* Root) {
    if (!Root) return;
    try {
        ScanDataSources(Root);
    } catch (...) {
    }
    try {
        ScanEventAndControlSources(Root);
    } catch (...) {
    }
    for (TRoots* roots : {&FDataSourceRoots, &FEventSourceRoots, &FControlSourceRoots}) SortByDescription(*roots);
}

// The returned pointer stays valid when Targets grows, because the vector moves the unique_ptrs
// and not the targets. FreeNotification asks the panel to report its removal, which arrives in
// Notification.
TXqConnectionTarget* TXqConnectionCollector::AddTarget(TXqConnectionRoot& Root, TComponent* Panel) {
    Root.Targets.push_back(std::make_unique<TXqConnectionTarget>());
    TXqConnectionTarget* target = Root.Targets.back().get();
    target->Panel = Panel;
    if (Panel) Panel->FreeNotification(this);
    return target;
}

// ---- data sources ------------------------------------------------------------------------------

void TXqConnectionCollector::ScanDataSources(TComponent* Owner) {
    for (int i = 0; i < Owner->ComponentCount(); ++i) {
        TComponent* c = Owner->Components(i);
        if (auto* source = dynamic_cast<TXqMeasureSourceEx*>(c)) {
            std::unique_ptr<TXqConnectionRoot> root = DataSourceRoot(*source);
            // A source without a name is left out, but the components it owns are still scanned
            // below.
            if (!root->PanelName.empty()) FDataSourceRoots.push_back(std::move(root));
        }
        if (c->ComponentCount() > 0) ScanDataSources(c);
    }
}

std::unique_ptr<TXqConnectionRoot> TXqConnectionCollector::DataSourceRoot(TXqMeasureSourceEx& Source) {
    auto root = std::make_unique<TXqConnectionRoot>();
    DescribePanel(*root, Source);
    const int channels = Source.GetChannelListCount();
    for (int l = 0; l < Source.LinkCount(); ++l) {
        auto* panel = dynamic_cast<TQvMSSink*>(Source.Links(l)->Owner());
        if (!panel) continue;
        TXqConnectionTarget* target = AddTarget(*root, nullptr);
        DescribePanel(*target, *panel);
        // Stops at the smaller of the two counts, the source's channels and the panel's entries.
        for (int i = 0; i < channels && i < panel->GetChannelCount(); ++i) {
            const int c = panel->GetChannelArray(static_cast<uint32_t>(i));
            // With 4 source channels and the entries 2, -1 and 7, the lines are channel 2 and
            // "unknown"; 7 adds none. A line's position therefore need not equal the entry's
            // index.
            if (c == -1) {
                target->Lines->Add(rsUnknown);
            } else if (c >= 0 && c < channels) {
                const TXqMSExChannelInformation& info = *Source.GetChannelList(c);
                target->Lines->Add(info.Name + " [" + info.Unit + "];  {" + FloatToStr(info.Min) + "," +
                                   FloatToStr(info.Max) + "}");
            }
        }
    }
    return root;
}

// ---- events and property connections -----------------------------------------------------------

void TXqConnectionCollector::ScanEventAndControlSources(TComponent* Owner) {
    for (int i = 0; i < Owner->ComponentCount(); ++i) {
        TComponent* c = Owner->Components(i);
        if (auto* panel = dynamic_cast<TQvMSSink*>(c)) ScanPanel(*panel);
        if (c->ComponentCount() > 0) ScanEventAndControlSources(c);
    }
}

void TXqConnectionCollector::ScanPanel(TQvMSSink& Panel) {
    try {
        // Both roots are built before either is stored, so an exception from one leaves neither in
        // the lists. It is reported and the scan goes on with the next panel.
        std::unique_ptr<TXqConnectionRoot> control;
        if (auto* client = dynamic_cast<TQvSourceControlClient*>(&Panel)) control = ControlSourceRoot(*client);
        std::unique_ptr<TXqConnectionRoot> events = EventSourceRoot(Panel);
        if (control && !control->Targets.empty()) FControlSourceRoots.push_back(std::move(control));
        if (!events->Targets.empty()) FEventSourceRoots.push_back(std::move(events));
    } catch (...) {
        QvDebugOutputString("***EXCEPTION*** IntScanEventAndControlSource");
    }
}

std::unique_ptr<TXqConnectionRoot> TXqConnectionCollector::ControlSourceRoot(TQvSourceControlClient& Client) {
    Client.InstallControlSourceConnections();
    auto root = std::make_unique<TXqConnectionRoot>();
    DescribePanel(*root, Client);
    for (int i = 0; i < Client.ConnectionCount(); ++i) {
        TQvControlSourcePropListItem& connection = *Client.Connection(i);
        TXqControlSource* panel = connection.Target;
        // Gives up the whole root, including targets already built for this client; ScanPanel
        // catches the exception.
        if (!panel) throw EXqControlSourceException("No target panel for " + connection.FPanelName);
        // Connections with the same panel description share one target and add their lines to it.
        auto same = std::find_if(root->Targets.begin(), root->Targets.end(), [&connection](const auto& t) {
            return t->PanelDescription == connection.PanelDescription;
        });
        TXqConnectionTarget* target = same != root->Targets.end() ? same->get() : nullptr;
        if (!target) {
            target = AddTarget(*root, panel);
            DescribePanel(*target, *panel);
            // Replaces the panel's own description, because the search above compares with the
            // connection's. If the two differed, a second connection to the same panel would not
            // find this target.
            target->PanelDescription = connection.PanelDescription;
        }
        // This writes into the client's own connection. A failed lookup empties the description,
        // so the property name takes its place.
        if (!panel->GetDescriptionFromName(connection.FPropertyName, connection.PropertyDescription)) {
            connection.PropertyDescription = connection.FPropertyName;
        }
        if (IsOneOf(Client.ClassName(), CompoundClients)) {
            target->Lines->Add(std::string(rsCompoundControl) + " : " + rsVariable);
        } else {
            // A property whose value part is empty still gets its line, such as "Speed : ".
            target->Lines->Add(connection.PropertyDescription + " : " + ValuePart(Client, connection, *panel, *target));
        }
    }
    return root;
}

std::unique_ptr<TXqConnectionRoot> TXqConnectionCollector::EventSourceRoot(TQvMSSink& Panel) {
    auto root = std::make_unique<TXqConnectionRoot>();
    DescribePanel(*root, Panel);
    for (int i = 0; i < Panel.EventLinkCount(); ++i) {
        TXqEventLink* link = Panel.EventLinkAt(i);
        auto* listener = link ? dynamic_cast<TQvMSSink*>(link->Owner()) : nullptr;
        // Links owned by something other than a panel, and listeners without a name, are passed
        // over.
        if (!listener || listener->Name().empty()) continue;
        // Each link gets its own target, so a listener with two links to this panel appears twice,
        // unlike in ControlSourceRoot.
        TXqConnectionTarget* target = AddTarget(*root, listener);
        DescribePanel(*target, *listener);
        // Just this class adds a line, read by property name; for other listeners the target has
        // no lines and its presence is the information.
        if (listener->ClassName() == "TQvCtrlSrcCliEvent") {
            target->Lines->Add(GetPropText(listener, "ActiveEventEventDescription"));
        }
    }
    return root;
}
