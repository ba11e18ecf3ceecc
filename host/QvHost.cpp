#include "host/QvHost.h"

#include <dlfcn.h>

#include <exception>
#include <fstream>
#include <optional>
#include <set>

#include "daq/xqTrellion.h"
#include "framework/UQvMSSink.h"
#include "framework/UQvSourceControlClient.h"
#include "framework/XqHostConnection.h"
#include "host/QvPageWindow.h"
#include "platform/core/classes.h"
#include "platform/core/debugout.h"
#include "platform/core/filecontent.h"
#include "platform/core/fileidentity.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/stream/filer.h"
#include "platform/stream/textform.h"
#include "platform/ui/application.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/UHVKTransparentMessageBox.h"
#include "toolkit/UQvPageControl.h"

const TQvMSSink* PanelAround(const TControl* Control) {
    for (const TControl* c = Control; c; c = c->Parent()) {
        for (const TComponent* o = c; o; o = o->Owner()) {
            if (auto* panel = dynamic_cast<const TQvMSSink*>(o)) return panel;
        }
    }
    return nullptr;
}

bool PanelMessageOf(const TCustomForm& Form, TQvPanelMessage& Message) {
    const auto* box = dynamic_cast<const THVKTransparentMessageBox*>(&Form);
    if (!box) return false;
    std::string caption = box->HVKDialogBackGroundPanel1->Caption();
    const TQvMSSink* panel = PanelAround(box->ShownOver);
    if (panel && !panel->Name().empty()) {
        // Panels caption their boxes with their description (or name) before " : ".
        for (const std::string& own : {panel->ObjectDescription(), panel->Name()}) {
            if (!own.empty() && caption.rfind(own + " : ", 0) == 0) {
                caption.erase(0, own.size() + 3);
                break;
            }
        }
        caption = panel->Name() + ": " + caption;
    }
    Message = {caption, box->MessageLine1->Caption()};
    return true;
}

TQvPanelMessageKeeper::TQvPanelMessageKeeper(std::vector<TQvPanelMessage>& Messages)
    : FScope([&Messages](const TCustomForm& Form) {
          TQvPanelMessage message;
          if (PanelMessageOf(Form, message)) Messages.push_back(message);
      }) {}

TFormMain::TFormMain(TComponent* AOwner) : TForm(AOwner) {
    SetWindowClassName("TFormMain");
    SetCaption(HostCaption);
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
        [this](TQvMSSink* panel, TObject* page, bool& CanConnect, TNotifyEvent onApply, TNotifyEvent onCancel,
               TNotifyEvent onOK, TVentrelloGetGroup getGroup, TVentrelloGetGroups getGroups,
               TXqProjectChanged projectChanged) {
            auto* form = dynamic_cast<TCustomForm*>(page);
            if (RefusePropertyPages || FPageWindow) {
                CanConnect = false;
                // The panel's own page is the one open: the person is shown it again.
                if (FPageWindow && panel && FPageWindow->Page() && PanelAround(FPageWindow->Page()) == panel) {
                    FPageWindow->BringToFront();
                    return;
                }
                if (FPageWindow && OnPageRefused)
                    OnPageRefused("The property page \"" + FPageWindow->Caption() +
                                  "\" is open. Close it before you open another one.");
                return;
            }
            AspectFactoryConnection->OnApply = std::move(onApply);
            AspectFactoryConnection->OnCancel = std::move(onCancel);
            AspectFactoryConnection->OnOK = std::move(onOK);
            AspectFactoryConnection->VentrelloGetGroup = std::move(getGroup);
            AspectFactoryConnection->VentrelloGetGroups = std::move(getGroups);
            AspectFactoryConnection->OnProjectChanged = std::move(projectChanged);
            FCurrentPage = page;
            if (form) {
                FPageWindow = New<TQvPageWindow>(this, form, panel);
                FPageWindow->Show();
            }
        };
    AspectFactoryConnection->OnPropertyPageHasClosed = [this](TObject*) {
        FCurrentPage = nullptr;
        if (FPageWindow) FPageWindow->PageClosed();
    };
}

void TFormMain::SetWorksheet(TQvPageControl* Worksheet) {
    if (Worksheet == FWorksheet) return;
    StartUpWrites.Clear();
    FExchangedFile.clear();
    FExchangedText.clear();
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
    if (AComponent == FPageWindow) FPageWindow = nullptr;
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
            if (!menu) return 0;
            // A branch built anew comes again: the bar shows its new items.
            const bool added = !known(Value);
            if (added) {
                FMenuBranches.push_back(menu);
                menu->FreeNotification(this);
            }
            if (OnMenuBranchesChanged) OnMenuBranchesChanged(this);
            return added ? 1 : 0;
        }
        case QvMICodeRemoveMenu:
            if (TMainMenu* menu = known(Value)) {
                menu->RemoveFreeNotification(this);
                std::erase(FMenuBranches, menu);
                if (OnMenuBranchesChanged) OnMenuBranchesChanged(this);
                return 1;
            }
            return 0;
        case QvMICodeGetMenuItem:
            if (TMainMenu* menu = known(Value)) return reinterpret_cast<LRESULT>(menu->Items());
            return 0;
        case QvMICodeGetPanelOwner:
            return reinterpret_cast<LRESULT>(static_cast<TComponent*>(FWorksheet));
        case QvMICodeQuit:
            // A quit ends what a close of the form would end, so it asks what the form's close asks.
            if (!CloseQuery()) return 0;
            FQuitRequested = true;
            Application->Terminate();
            return 1;
        default:
            return 0;
    }
}

TMenuItem* TFormMain::FindMenuItem(const std::string& Path) const {
    std::vector<TMenuItem*> roots;
    if (Menu()) roots.push_back(Menu()->Items());
    for (TMainMenu* branch : FMenuBranches) roots.push_back(branch->Items());
    for (TMenuItem* item : roots) {
        for (size_t from = 0;;) {
            const size_t bar = Path.find('|', from);
            item = item->Find(Path.substr(from, bar == std::string::npos ? bar : bar - from));
            if (!item || bar == std::string::npos) break;
            from = bar + 1;
        }
        if (item) return item;
    }
    return nullptr;
}

void TFormMain::ClickMenuItem(const std::string& Path) {
    TMenuItem* item = FindMenuItem(Path);
    if (!item) throw EQvHostError("menu item \"" + Path + "\" is gone");
    for (TMenuItem* i = item; i && i->Parent(); i = i->Parent()) {
        if (!i->Visible()) throw EQvHostError("menu item \"" + Path + "\" cannot be clicked: it is hidden");
        if (!i->Enabled()) throw EQvHostError("menu item \"" + Path + "\" cannot be clicked: it is disabled");
    }
    item->Click();
}

void TFormMain::SetDesignMode(bool Design) {
    FDesignMode = Design;
    if (!FWorksheet) return;
    for (TQvMSSink* panel : PanelsOf(FWorksheet)) {
        panel->SetGridSpacingX(FWorksheet->GridSizeX());
        panel->SetGridSpacingY(FWorksheet->GridSizeY());
        panel->SnapToGrid = FWorksheet->SnapToGrid();
        panel->SetDesignMode(Design);
    }
    for (int i = 0; i < FWorksheet->PageCount(); ++i) {
        auto* page = dynamic_cast<TQvPanelTabPage*>(FWorksheet->Pages(i));
        if (!page) continue;
        page->SetGridXSize(FWorksheet->GridSizeX());
        page->SetGridYSize(FWorksheet->GridSizeY());
        page->SetIsDesigning(Design);
    }
}

namespace {
std::vector<std::string>& PluginFiles() {
    static std::vector<std::string> files;
    return files;
}
}  // namespace

const std::vector<std::string>& LoadedPluginFiles() { return PluginFiles(); }

int LoadPlugins(const std::string& Folder) {
    if (!DirectoryExists(Folder))
        throw EQvHostError("no plug-in folder " + Folder + ": " +
                           (FileExists(Folder) ? std::string("Not a directory") : MissingFileReason(Folder)));
    int loaded = 0;
    std::string firstFailure;
    for (const std::string& name : FindFiles(Folder, "*.so")) {
        const std::string path = IncludeTrailingPathDelimiter(Folder) + name;
        if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            ++loaded;
            PluginFiles().push_back(path);
        } else {
            const char* error = dlerror();
            const std::string why = "plug-in " + path + " not loaded: " + (error ? error : "unknown error");
            if (firstFailure.empty()) firstFailure = why;
            OutputDebugString(why);
        }
    }
    if (loaded == 0)
        throw EQvHostError("no plug-in loads from " + Folder + ": " +
                           (firstFailure.empty() ? std::string("it holds no plug-in library (*.so)") : firstFailure));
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
// Only a regular file of a project's size: a pipe, a device or a bigger file is refused with its name
// and why (EFOpenError) instead of being waited for or read without end.
std::string ReadWholeFile(const std::string& FileName) {
    std::string text;
    if (!ReadFileContent(FileName, text, MaxTextFileSize))
        throw EQvHostError("Cannot open project " + FileName + ": " + MissingFileReason(FileName));
    return text;
}
// A project's text and its tree, parsed once. The text is taken as its lines give it back, a line end
// after the last line, so that a line a message names is the one the source filters saw; a text that
// does not parse keeps its error for the reading, which names the line.
class TProjectText {
public:
    explicit TProjectText(std::string Text) : FText(std::move(Text)) {
        if (!FText.empty() && FText.back() != '\n' && FText.back() != '\r') FText += sLineBreak;
        try {
            FTree = ParseTextObject(FText);
        } catch (const Exception&) {
            FError = std::current_exception();
        }
    }
    const std::string& Text() const { return FText; }
    // The project's own choice of how missing boards are handled; the default for a text that does not parse.
    TQvDeviceExchangeMethod DeviceExchangeMethod() const {
        if (!FTree) return sfmExchangeIfPossible;
        for (const TTextProperty& p : FTree->Properties) {
            if (p.Name == "DeviceExchangeMethod" && p.Value.Type == vaInt && p.Value.Int >= sfmExchangeIfPossible &&
                p.Value.Int <= sfmAlwaysEchange)
                return static_cast<TQvDeviceExchangeMethod>(p.Value.Int);
        }
        return sfmExchangeIfPossible;
    }
    // A new ownerless component of the class the text names, or the error of the parse.
    TComponent* ReadRoot() const {
        if (!FTree) std::rethrow_exception(FError);
        TReader reader(*FTree);
        return reader.ReadRootComponent(nullptr, nullptr);
    }

private:
    std::string FText;
    std::optional<TTextObject> FTree;
    std::exception_ptr FError;
};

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
    std::optional<TProjectText> project(std::in_place, ReadWholeFile(FileName));
    std::optional<std::string> original;  // the text as the file has it, when a filter changed it
    if (SourceFilters) {
        TStringList lines;
        lines.SetText(project->Text());
        bool handled = false;
        const bool changed = SourceFilters->FilterSource(&lines, handled, project->DeviceExchangeMethod());
        if (handled) {
            // A board file that cannot be used leaves every board missing: its reason is the one to give.
            try {
                CheckBoards();
            } catch (const EQvRkTrellion& e) {
                throw EQvHostError(FileName + ": not opened: " + e.Message());
            }
            // Which boards the filters found missing, and which board file does not list them.
            TObjectList sources;
            SourceFilters->GetMissingMeasureSources(&lines, &sources);
            std::set<std::string> missing;
            std::string reasons;
            for (int i = 0; i < sources.Count(); ++i) {
                const std::string& board = static_cast<TQvSourceTriples*>(sources[i])->DeviceName;
                if (missing.insert(board).second) reasons += (reasons.empty() ? ": " : "; ") + NotInstalledReason(board);
            }
            throw EQvHostError(FileName + ": not opened: a data source names a board that is not installed" +
                               reasons);
        }
        if (changed) {
            original = project->Text();
            project.emplace(lines.Text());
        }
    }
    TProjectPathScope path(FileName);
    std::vector<TQvPanelMessage> messages;
    const TQvPanelMessageKeeper keeper(messages);
    TComponent* root = nullptr;
    try {
        root = project->ReadRoot();
    } catch (const Exception& e) {
        throw EQvHostError(FileName + ": " + e.Message());
    }
    auto* worksheet = dynamic_cast<TQvPageControl*>(root);
    if (!worksheet) {
        const std::string cls = root->ClassName();
        delete root;
        TStringList lines;
        lines.SetText(project->Text());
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
    if (original) {
        Host->FExchangedFile = ExpandFileName(FileName);
        Host->FExchangedText = std::move(*original);
    }
    for (TQvMSSink* panel : PanelsOf(worksheet)) panel->LoadFinished();
    Host->FLoadMessages = std::move(messages);
}

std::string ProjectText(TFormMain* Host) {
    std::string text;
    if (Host->Worksheet()) WriteComponentToText(Host->Worksheet(), text);
    return text;
}

void SaveProject(TFormMain* Host, const std::string& FileName) {
    const std::string text = Host->StartUpWrites.ToSave(ProjectText(Host));
    // Written aside and put in place only when whole, so that a full disk or a kill during the write
    // leaves the earlier project as it was.
    std::string reason;
    const auto write = [&reason](const std::string& File, const std::string& Text) {
        if (!WriteFileAside(File, [&](TFileAside& file) { return file.Write(Text); }, &reason))
            throw EQvHostError("Cannot write project " + File + ": " + reason);
    };
    const std::optional<TFileIdentity> original =
        Host->FExchangedFile.empty() ? std::nullopt : FileIdentity(Host->FExchangedFile);
    const bool overOriginal = original && FileIdentity(FileName) == original;
    if (overOriginal) {
        write(ChangeFileExt(Host->FExchangedFile, ".old"), Host->FExchangedText);
        Host->FExchangedFile.clear();
        Host->FExchangedText.clear();
    }
    write(FileName, text);
}
