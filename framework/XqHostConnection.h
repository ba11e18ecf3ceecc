#pragma once
// Where the framework meets its host: the host window message, the host connection through which a
// panel's property page is offered and driven, and the registry of project-text filters. The
// framework module's start-up creates these globals together with the debug source.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/types.h"

class TBitmap;
class TControl;
class TList;
class TObjectList;
class TStringList;
class TQvMSSink;
class TXqDebugEventSource;

// The host message: the platform's first user message number plus 101.
constexpr unsigned QvMIMessage = 0x0400 + 101;

// Codes of the host message.
constexpr int QvMICodeAddMenu = 1;
constexpr int QvMICodeRemoveMenu = 2;
constexpr int QvMICodeGetMenuItem = 3;
constexpr int QvMICodeGetPanelOwner = 5;
constexpr int QvMICodeQuit = 6;

// Sends the host message to every "TFormMain" window in Control's parent chain (a control without
// parent: the top-level "TFormMain" window). The last answer; -1 when no window was found, -2 on an
// error. Values and answers are pointer-sized: codes 1 to 3 and 5 carry object references.
intptr_t SendQvMIMessage(TControl* Control, int Code, intptr_t Value);

using TVentrelloGetGroup = std::function<void(int groupid, TList* items)>;
using TVentrelloGetGroups =
    std::function<void(std::string& toplevel, int& toplevelid, int& toplevelimageid, TObjectList* groups)>;
using TXqProjectChanged = std::function<void(bool moved)>;
using TXqConnectPropertyPage = std::function<void(
    TQvMSSink* panel, TObject* propertypage, bool& CanConnect, TNotifyEvent NewOnApply, TNotifyEvent NewOnCancel,
    TNotifyEvent NewOnOK, TVentrelloGetGroup NewVentrelloGetGroup, TVentrelloGetGroups NewVentrelloGetGroups,
    TXqProjectChanged NewOnProjectChanged)>;

class TVentrelloConnection : public TObject {
    QV_CLASS(TVentrelloConnection, TObject)
public:
    TVentrelloConnection() = default;

    TVentrelloGetGroup VentrelloGetGroup;
    TVentrelloGetGroups VentrelloGetGroups;
    TNotifyEvent OnApply;
    TNotifyEvent OnCancel;
    TNotifyEvent OnOK;
    TXqConnectPropertyPage OnConnectPropertyPage;
    TNotifyEvent OnPropertyPageHasClosed;
    TNotifyEvent OnGroupsHaveChanged;
    TNotifyEvent OnPanelsToRepository;
    TXqProjectChanged OnProjectChanged;
    TQvMSSink* CurrentPanel = nullptr;

    void ConnectPropertyPage(TQvMSSink* panel, TObject* propertypage, bool& CanConnect, TNotifyEvent NewOnApply,
                             TNotifyEvent NewOnCancel, TNotifyEvent NewOnOK,
                             TVentrelloGetGroup NewVentrelloGetGroup = nullptr,
                             TVentrelloGetGroups NewVentrelloGetGroups = nullptr,
                             TXqProjectChanged NewOnProjectChanged = nullptr);
    void PropertyPageHasClosed();
    void Apply();
    void Cancel();
    void OK();
    void GetGroup(int groupid, TList* items);
    void GetGroups(std::string& toplevel, int& toplevelid, int& toplevelimageid, TObjectList* groups);
    void ProjectChanged(bool moved);
    void GroupsHaveChanged();
    void PanelsToRepository(TObject* Sender = nullptr);
};

enum TVentrelloItemType { fitPanel, fitFormula, fitImage, fitRepository };

// An item of a host group: the currency of the group callbacks.
class TVentrelloItemBase : public TObject {
    QV_CLASS(TVentrelloItemBase, TObject)
public:
    TVentrelloItemBase();
    ~TVentrelloItemBase() override;

    int Tableid = 0;
    int ItemSubtypeInfo = 0;
    int Param = 0;
    std::string Text2, Name, Text1, Description, HelpTopicID;
    TBitmap* Bitmap() const { return FBitmap; }
    TVentrelloItemType ItemType = fitPanel;
    TBitmap* Icon() const { return FIcon; }

    void SetTableid(int Value) { Tableid = Value; }
    void SetItemSubtypeInfo(int Value) { ItemSubtypeInfo = Value; }
    void SetParam(int Value) { Param = Value; }
    void SetText2(const std::string& Value) { Text2 = Value; }
    void SetName(const std::string& Value) { Name = Value; }
    void SetText1(const std::string& Value) { Text1 = Value; }
    void SetDescription(const std::string& Value) { Description = Value; }
    void SetHelpTopicID(const std::string& Value) { HelpTopicID = Value; }
    void SetBitmap(const TBitmap* Value);  // copies; nullptr is ignored
    void SetItemType(TVentrelloItemType Value) { ItemType = Value; }
    void SetIcon(const TBitmap* Value);

private:
    TBitmap* FBitmap;
    TBitmap* FIcon;
};

enum TQvDeviceExchangeMethod { sfmExchangeIfPossible, sfmNeverExchange, sfmAlwaysEchange };

// A data-source object that a project text names: its class and the board it uses. The filters
// list them from a project text and check them against the installed boards.
class TQvSourceTriples : public TObject {
    QV_CLASS(TQvSourceTriples, TObject)
public:
    TQvSourceTriples(std::string ASourceClass, std::string ADeviceName)
        : SourceClass(std::move(ASourceClass)), DeviceName(std::move(ADeviceName)) {}
    std::string SourceClass;
    std::string DeviceName;
};

class TQvSourceFilterBase : public TObject {
    QV_CLASS(TQvSourceFilterBase, TObject)
public:
    // True when the filter changed the project text.
    virtual bool FilterSource(TStringList* list, bool& Handled, TQvDeviceExchangeMethod method) = 0;
    virtual bool RTCheckSources(TObjectList* list, TQvDeviceExchangeMethod method) = 0;
    virtual void GetContainedMeasureSources(TStringList* list, TObjectList* sources) = 0;
    // Appends one TQvSourceTriples per data-source object of the text whose board is not installed, as
    // the filter judges it: the boards a refusal of the project names. A filter that checks no boards
    // appends none.
    virtual void GetMissingMeasureSources(TStringList* list, TObjectList* sources) {}
};

class TQvSourceFilters : public TObject {
    QV_CLASS(TQvSourceFilters, TObject)
public:
    TQvSourceFilters() = default;
    ~TQvSourceFilters() override;

    // The registry owns the filter from now on.
    void RegisterFilter(TQvSourceFilterBase* Filter);
    bool FilterSource(TStringList* list, bool& Handled, TQvDeviceExchangeMethod method);
    bool RTCheckSources(TObjectList* list, TQvDeviceExchangeMethod method);
    void GetContainedMeasureSources(TStringList* list, TObjectList* sources);
    void GetMissingMeasureSources(TStringList* list, TObjectList* sources);
    int Count() const { return static_cast<int>(FFilters.size()); }

private:
    std::vector<TQvSourceFilterBase*> FFilters;
};

// Globals of the framework module.
extern TVentrelloConnection* AspectFactoryConnection;
extern TQvSourceFilters* SourceFilters;
extern std::string FCurrentProjectPath;
extern bool DisableProperyDelete;
extern bool CNewDesign;

// The framework module's start-up and shut-down; run when the library loads and unloads. Tests may
// run them again to start from fresh globals.
void FramekitStartup();
void FramekitShutdown();
