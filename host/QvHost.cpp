#include "host/QvHost.h"

#include <dlfcn.h>

#include <fstream>
#include <sstream>

#include "daq/xqTrellion.h"
#include "framework/UQvMSSink.h"
#include "framework/UQvSourceControlClient.h"
#include "framework/XqHostConnection.h"
#include "platform/core/classes.h"
#include "platform/core/debugout.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/stream/filer.h"
#include "platform/stream/textform.h"
#include "platform/ui/application.h"
#include "platform/ui/menus.h"
#include "toolkit/UQvPageControl.h"

TFormMain::TFormMain(TComponent* AOwner) : TForm(AOwner) {
    SetWindowClassName("TFormMain");
    SetCaption("Worksheet host");
    SetBounds(0, 0, 1024, 768);
    InstallConnectionHandlers();
}

TFormMain::~TFormMain() {
    if (AspectFactoryConnection) {
        AspectFactoryConnection->OnConnectPropertyPage = nullptr;
        AspectFactoryConnection->OnPropertyPageHasClosed = nullptr;
    }
}

void TFormMain::InstallConnectionHandlers() {
    if (!AspectFactoryConnection) return;
    AspectFactoryConnection->OnConnectPropertyPage =
        [this](TQvMSSink*, TObject* page, bool& CanConnect, TNotifyEvent onApply, TNotifyEvent onCancel,
               TNotifyEvent onOK, TVentrelloGetGroup getGroup, TVentrelloGetGroups getGroups,
               TXqProjectChanged projectChanged) {
            if (RefusePropertyPages) {
                CanConnect = false;
                return;
            }
            AspectFactoryConnection->OnApply = std::move(onApply);
            AspectFactoryConnection->OnCancel = std::move(onCancel);
            AspectFactoryConnection->OnOK = std::move(onOK);
            AspectFactoryConnection->VentrelloGetGroup = std::move(getGroup);
            AspectFactoryConnection->VentrelloGetGroups = std::move(getGroups);
            AspectFactoryConnection->OnProjectChanged = std::move(projectChanged);
            FCurrentPage = page;
            if (auto* form = dynamic_cast<TCustomForm*>(page)) form->Show();
        };
    AspectFactoryConnection->OnPropertyPageHasClosed = [this](TObject*) { FCurrentPage = nullptr; };
}

void TFormMain::SetWorksheet(TQvPageControl* Worksheet) {
    if (Worksheet == FWorksheet) return;
    TQvPageControl* old = FWorksheet;
    FWorksheet = nullptr;
    delete old;
    if (!Worksheet) return;
    if (Worksheet->Owner() != this) {
        if (Worksheet->Owner()) Worksheet->Owner()->RemoveComponent(Worksheet);
        // The host owns what it is given: a worksheet it cannot take (named like one of its own
        // components) is freed, not left to nobody.
        try {
            InsertComponent(Worksheet);
        } catch (...) {
            delete Worksheet;
            throw;
        }
    }
    FWorksheet = Worksheet;
    FWorksheet->SetParent(this);
}

void TFormMain::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FWorksheet) FWorksheet = nullptr;
    std::erase_if(FMenuBranches, [AComponent](TMainMenu* m) { return static_cast<TComponent*>(m) == AComponent; });
}

void TFormMain::WndProc(TMessage& Message) {
    if (Message.Msg == QvMIMessage) {
        Message.Result = HostMessage(static_cast<int>(static_cast<intptr_t>(Message.WParam)), Message.LParam);
        return;
    }
    TForm::WndProc(Message);
}

LRESULT TFormMain::HostMessage(int Code, LPARAM Value) {
    // Menu objects come from user-menu panels of this process. The value is only compared, never
    // followed: a new branch must be a live main menu, removal and lookup take only those the host
    // was given; a value that names nothing is answered as an unknown code is.
    auto known = [this](LPARAM v) -> TMainMenu* {
        for (TMainMenu* m : FMenuBranches) {
            if (reinterpret_cast<LPARAM>(m) == v) return m;
        }
        return nullptr;
    };
    switch (Code) {
        case QvMICodeAddMenu: {
            auto* menu = dynamic_cast<TMainMenu*>(QvLiveComponentAt(Value));
            if (!menu || known(Value)) return 0;
            FMenuBranches.push_back(menu);
            menu->FreeNotification(this);
            return 1;
        }
        case QvMICodeRemoveMenu:
            if (TMainMenu* menu = known(Value)) {
                menu->RemoveFreeNotification(this);
                std::erase(FMenuBranches, menu);
                return 1;
            }
            return 0;
        case QvMICodeGetMenuItem:
            if (TMainMenu* menu = known(Value)) return reinterpret_cast<LRESULT>(menu->Items());
            return 0;
        case QvMICodeGetPanelOwner:
            return reinterpret_cast<LRESULT>(static_cast<TComponent*>(FWorksheet));
        case QvMICodeQuit:
            FQuitRequested = true;
            Application->Terminate();
            return 1;
        default:
            return 0;
    }
}

int LoadPlugins(const std::string& Folder) {
    int loaded = 0;
    for (const std::string& name : FindFiles(Folder, "*.so")) {
        const std::string path = IncludeTrailingPathDelimiter(Folder) + name;
        if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            ++loaded;
        } else {
            const char* error = dlerror();
            OutputDebugString("plug-in " + path + " not loaded: " + (error ? error : "unknown error"));
        }
    }
    return loaded;
}

std::vector<std::string> ListPanelClasses() {
    std::vector<std::string> lines;
    if (!ClassNames) return lines;
    for (int i = 0; i < ClassNames->Count(); ++i) {
        const std::string name = (*ClassNames)[i];
        const TQvMSSinkClass cls = FindQvMSSinkClass(name);
        if (!cls.Assigned()) continue;
        lines.push_back(name + "\t" + cls.GetDescription() + "\t" + cls.GetDependencies());
    }
    return lines;
}

namespace {
std::string ReadWholeFile(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) throw EQvHostError("Cannot open project " + FileName);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
// The project's own choice of how missing boards are handled; a text that does not parse is left
// to the reading that follows, which names the line.
TQvDeviceExchangeMethod DeviceExchangeMethodOf(const TStringList& Lines) {
    try {
        const TTextObject root = ParseTextObject(Lines.Text());
        for (const TTextProperty& p : root.Properties) {
            if (p.Name == "DeviceExchangeMethod" && p.Value.Type == vaInt && p.Value.Int >= sfmExchangeIfPossible &&
                p.Value.Int <= sfmAlwaysEchange)
                return static_cast<TQvDeviceExchangeMethod>(p.Value.Int);
        }
    } catch (const Exception&) {
    }
    return sfmExchangeIfPossible;
}

// The project path while a project is read, since its panels resolve their files against it as they
// are read; the path before comes back unless the project is taken.
class TProjectPathScope {
public:
    explicit TProjectPathScope(const std::string& FileName) : FPrevious(FCurrentProjectPath) {
        FCurrentProjectPath = ExpandFileName(FileName);
    }
    ~TProjectPathScope() {
        if (!FTaken) FCurrentProjectPath = FPrevious;
    }
    TProjectPathScope(const TProjectPathScope&) = delete;
    TProjectPathScope& operator=(const TProjectPathScope&) = delete;
    void Take() { FTaken = true; }

private:
    std::string FPrevious;
    bool FTaken = false;
};
}  // namespace

void LoadProject(TFormMain* Host, const std::string& FileName) {
    TStringList lines;
    lines.SetText(ReadWholeFile(FileName));
    if (SourceFilters) {
        bool handled = false;
        SourceFilters->FilterSource(&lines, handled, DeviceExchangeMethodOf(lines));
        if (handled) {
            // A board file that cannot be used leaves every board missing: its reason is the one to give.
            try {
                CheckBoards();
            } catch (const EQvRkTrellion& e) {
                throw EQvHostError(FileName + ": not opened: " + e.Message());
            }
            throw EQvHostError(FileName + ": not opened: a data source names a board that is not installed");
        }
    }
    TProjectPathScope path(FileName);
    TComponent* root = nullptr;
    try {
        root = ReadComponentFromText(lines.Text(), nullptr);
    } catch (const Exception& e) {
        throw EQvHostError(FileName + ": " + e.Message());
    }
    auto* worksheet = dynamic_cast<TQvPageControl*>(root);
    if (!worksheet) {
        const std::string cls = root->ClassName();
        delete root;
        int line = 1;
        while (line <= lines.Count() && Trim(lines[line - 1]).empty()) ++line;
        throw EQvHostError(FileName + ": Line " + std::to_string(line) + ": " + cls + " is no worksheet");
    }
    try {
        Host->SetWorksheet(worksheet);
    } catch (const Exception& e) {
        throw EQvHostError(FileName + ": " + e.Message());
    }
    path.Take();
    for (TQvMSSink* panel : PanelsOf(worksheet)) panel->LoadFinished();
}

std::string ProjectText(TFormMain* Host) {
    std::string text;
    if (Host->Worksheet()) WriteComponentToText(Host->Worksheet(), text);
    return text;
}

void SaveProject(TFormMain* Host, const std::string& FileName) {
    const std::string text = ProjectText(Host);
    // Written aside and put in place only when whole, so that a full disk or a kill during the write
    // leaves the earlier project as it was.
    std::string reason;
    if (!WriteFileAside(FileName, [&](TFileAside& file) { return file.Write(text); }, &reason))
        throw EQvHostError("Cannot write project " + FileName + ": " + reason);
}
