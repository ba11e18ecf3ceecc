/*
 * Carries messages and property page events between panels and the host, and runs the project-text
 * filters. The connection's methods forward to whichever callbacks are set and skip empty ones. A
 * page is offered through ConnectPropertyPage and driven through Apply, Cancel, OK and the group
 * calls until PropertyPageHasClosed drops its callbacks. The pointers to the connection, the
 * filters and the debug source are valid only between FramekitStartup and FramekitShutdown, which
 * a static object at the end calls.
 */
#include "framework/XqHostConnection.h"

#include "framework/XqControlSource.h"
#include "platform/core/classes.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"

TVentrelloConnection* AspectFactoryConnection = nullptr;
TQvSourceFilters* SourceFilters = nullptr;
std::string FCurrentProjectPath;
bool DisableProperyDelete = false;
bool CNewDesign = false;

namespace {
const char* const HostFormClass = "TFormMain";
}

// The walk does not stop at the first host form: with two nested ones both get the message and the
// outer one's answer is returned. A control without a parent has no chain, so the window is looked
// up by class name.
intptr_t SendQvMIMessage(TControl* Control, int Code, intptr_t Value) {
    try {
        if (!Control) return -1;
        const auto wParam = static_cast<WPARAM>(static_cast<intptr_t>(Code));
        if (!Control->Parent()) {
            HWND host = FindWindow(HostFormClass, "");
            if (!host) return -1;
            return SendMessage(host, QvMIMessage, wParam, Value);
        }
        intptr_t result = -1;
        for (TWinControl* p = Control->Parent(); p; p = p->Parent()) {
            if (p->WindowClassName() == HostFormClass) {
                result = SendMessage(p->Handle(), QvMIMessage, wParam, Value);
            }
        }
        return result;
    } catch (...) {
        return -2;
    }
}

// ---------------------------------------------------------------------------------------------
// TVentrelloConnection

void TVentrelloConnection::ConnectPropertyPage(TQvMSSink* panel, TObject* propertypage, bool& CanConnect,
                                               TNotifyEvent NewOnApply, TNotifyEvent NewOnCancel,
                                               TNotifyEvent NewOnOK, TVentrelloGetGroup NewVentrelloGetGroup,
                                               TVentrelloGetGroups NewVentrelloGetGroups,
                                               TXqProjectChanged NewOnProjectChanged) {
    // Set before the handler runs, so the handler can already read CurrentPanel; the old value
    // comes back if it refuses. Without a handler CanConnect stays true. The callbacks are only
    // handed on, none is stored here.
    TQvMSSink* previous = CurrentPanel;
    CurrentPanel = panel;
    CanConnect = true;
    if (OnConnectPropertyPage) {
        OnConnectPropertyPage(panel, propertypage, CanConnect, NewOnApply, NewOnCancel, NewOnOK,
                              NewVentrelloGetGroup, NewVentrelloGetGroups, NewOnProjectChanged);
    }
    if (!CanConnect) CurrentPanel = previous;
}

// The page's callbacks go first, so a handler that calls Apply or GetGroup during the notification
// no longer reaches the closed page. CurrentPanel goes last, so the handler can still see whose
// page it was.
void TVentrelloConnection::PropertyPageHasClosed() {
    VentrelloGetGroups = nullptr;
    VentrelloGetGroup = nullptr;
    OnCancel = nullptr;
    OnApply = nullptr;
    OnOK = nullptr;
    OnProjectChanged = nullptr;
    if (OnPropertyPageHasClosed) OnPropertyPageHasClosed(this);
    CurrentPanel = nullptr;
}

void TVentrelloConnection::Apply() {
    if (OnApply) OnApply(this);
}

void TVentrelloConnection::Cancel() {
    if (OnCancel) OnCancel(this);
}

void TVentrelloConnection::OK() {
    if (OnOK) OnOK(this);
}

void TVentrelloConnection::GetGroup(int groupid, TList* items) {
    // Emptied even when no callback is set, so items of an earlier group do not linger.
    if (items) items->Clear();
    if (VentrelloGetGroup) VentrelloGetGroup(groupid, items);
}

// Without a callback the caller gets no groups, an empty top level and id -1, while
// toplevelimageid keeps the value passed in.
void TVentrelloConnection::GetGroups(std::string& toplevel, int& toplevelid, int& toplevelimageid,
                                     TObjectList* groups) {
    if (groups) groups->Clear();
    toplevel.clear();
    toplevelid = -1;
    if (VentrelloGetGroups) VentrelloGetGroups(toplevel, toplevelid, toplevelimageid, groups);
}

void TVentrelloConnection::ProjectChanged(bool moved) {
    if (OnProjectChanged) OnProjectChanged(moved);
}

void TVentrelloConnection::GroupsHaveChanged() {
    if (OnGroupsHaveChanged) OnGroupsHaveChanged(this);
}

void TVentrelloConnection::PanelsToRepository(TObject* /*Sender*/) {
    if (OnPanelsToRepository) OnPanelsToRepository(this);
}

// ---------------------------------------------------------------------------------------------
// TVentrelloItemBase

TVentrelloItemBase::TVentrelloItemBase() : FBitmap(new TBitmap), FIcon(new TBitmap) {}

TVentrelloItemBase::~TVentrelloItemBase() {
    delete FBitmap;
    delete FIcon;
}

// Copies into the bitmap made by the constructor, so the pointer that Bitmap() returns does not
// change.
void TVentrelloItemBase::SetBitmap(const TBitmap* Value) {
    if (Value) FBitmap->Assign(Value);
}

void TVentrelloItemBase::SetIcon(const TBitmap* Value) {
    if (Value) FIcon->Assign(Value);
}

// ---------------------------------------------------------------------------------------------
// TQvSourceFilters

TQvSourceFilters::~TQvSourceFilters() {
    for (TQvSourceFilterBase* f : FFilters) delete f;
}

// Register a filter once only: the destructor deletes every entry of the list.
void TQvSourceFilters::RegisterFilter(TQvSourceFilterBase* Filter) {
    if (Filter) FFilters.push_back(Filter);
}

bool TQvSourceFilters::FilterSource(TStringList* list, bool& Handled, TQvDeviceExchangeMethod method) {
    Handled = false;
    for (TQvSourceFilterBase* f : FFilters) {
        // Filters run in order of registration. One that returns false can still end the search by
        // setting Handled, and the result is then true as well.
        if (f->FilterSource(list, Handled, method) || Handled) return true;
    }
    return false;
}

bool TQvSourceFilters::RTCheckSources(TObjectList* list, TQvDeviceExchangeMethod method) {
    for (TQvSourceFilterBase* f : FFilters) {
        if (f->RTCheckSources(list, method)) return true;
    }
    return false;
}

void TQvSourceFilters::GetContainedMeasureSources(TStringList* list, TObjectList* sources) {
    for (TQvSourceFilterBase* f : FFilters) f->GetContainedMeasureSources(list, sources);
}

void TQvSourceFilters::GetMissingMeasureSources(TStringList* list, TObjectList* sources) {
    for (TQvSourceFilterBase* f : FFilters) f->GetMissingMeasureSources(list, sources);
}

// ---------------------------------------------------------------------------------------------
// Module start-up and shut-down

void FramekitStartup() {
    FDebugEventSource = New<TXqDebugEventSource>(nullptr);
    AspectFactoryConnection = new TVentrelloConnection;
    SourceFilters = new TQvSourceFilters;
}

void FramekitShutdown() {
    delete FDebugEventSource;
    FDebugEventSource = nullptr;
    DoDebug = false;
    delete AspectFactoryConnection;
    AspectFactoryConnection = nullptr;
    delete SourceFilters;
    SourceFilters = nullptr;
    FCurrentProjectPath.clear();
}

namespace {
// Must stay below the globals: objects of one source file are built in order and destroyed in
// reverse, so FCurrentProjectPath still exists when the shutdown clears it.
struct TFramekitModule {
    TFramekitModule() { FramekitStartup(); }
    ~TFramekitModule() { FramekitShutdown(); }
} FramekitModule;
}  // namespace
