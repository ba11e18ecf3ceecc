/*
 * Builds the main form's menu, bar and sheet area around a loaded project, and runs it with the
 * form as the application's main form. Unsaved changes are found by comparing the project's
 * present text with a kept one, which is taken at construction, again when the project has
 * started, and after each successful save. Closing the form leads through MayEnd, which may save
 * or refuse.
 */
#include "host/QvShow.h"

#include <algorithm>

#include "framework/XqHostConnection.h"
#include "host/QvHost.h"
#include "host/QvMenuBar.h"
#include "host/QvSheetArea.h"
#include "platform/core/fileutils.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/menus.h"
#include "toolkit/OpenDlgForm.h"
#include "toolkit/UQvPageControl.h"

namespace {
const char* const ProjectExt = "qvx";
const char* const ProjectFilter = "Projects (*.qvx)|*.qvx";
}  // namespace

TQvShow::TQvShow(TFormMain* Host, const std::string& FileName) : FHost(Host), FFileName(FileName) {
    auto* menu = New<TMainMenu>(Host);
    const auto add = [](TMenuItem* Parent, const char* Caption, std::function<void()> Click) {
        auto* item = New<TMenuItem>(Parent);
        item->SetCaption(Caption);
        // The submenu heads and the separator pass no action and so get no handler.
        if (Click) item->OnClick = [Click](TObject*) { Click(); };
        Parent->Add(item);
        return item;
    };
    TMenuItem* file = add(menu->Items(), "&File", nullptr);
    add(file, "&Save", [this] { Save(); });
    add(file, "Save &as...", [this] { SaveAs(); });
    add(file, "-", nullptr);
    add(file, "&Quit", [this] { Quit(); });
    TMenuItem* view = add(menu->Items(), "&View", nullptr);
    FDesignItem = add(view, "&Design mode", [this] { SetDesignMode(!FHost->DesignMode()); });
    Host->SetMenu(menu);

    NameProject();
    // Until the run has started, this text is what Changed compares with.
    FKeptText = ProjectText(Host);

    FBar = New<TQvMenuBar>(Host, Host);
    FBar->SetParent(Host);
    Host->OnMenuBranchesChanged = [this](TObject*) { FBar->Invalidate(); };
    Host->OnCloseQuery = [this](TObject*, bool& CanClose) { CanClose = MayEnd(); };
    // One page is open at a time: the person is told why another does not open.
    Host->OnPageRefused = [](const std::string& Reason) { MessageDlg(Reason, mtInformation, TMsgDlgButtons{mbOK}, 0); };
    // The worksheet below the bar, as its alignment says or at its stored place; the window takes the
    // worksheet's size where the screen has room for it.
    FSheetArea = New<TQvSheetArea>(Host);
    FSheetArea->SetAlign(alClient);
    FSheetArea->SetParent(Host);
    if (TControl* sheet = Host->Worksheet()) {
        FSheetArea->SetSheet(sheet);
        if (sheet->Align() == alNone) {
            const TRect work = Screen->WorkAreaRect();
            // The frame is what the window has beyond its client area. A sheet at left 10, 800
            // wide, with a frame of 16 asks for 826, or the work area's width if that is less.
            const TPoint frame{Host->Width() - Host->ClientWidth(), Host->Height() - Host->ClientHeight()};
            Host->SetBounds(Host->Left(), Host->Top(),
                            std::min(AddCoord(sheet->Left(), sheet->Width()) + frame.X, work.Width()),
                            std::min(AddCoord(AddCoord(sheet->Top(), sheet->Height()), TQvMenuBar::BarHeight) + frame.Y,
                                     work.Height()));
        }
    }
}

// The handlers that hold this object are taken off the host, which must still exist here; a later
// event would otherwise call into a destroyed object.
TQvShow::~TQvShow() {
    FHost->OnMenuBranchesChanged = nullptr;
    FHost->OnPageRefused = nullptr;
    FHost->OnCloseQuery = nullptr;
}

TQvRunSummary TQvShow::Run(bool Design, const std::vector<std::string>& Sets) {
    TQvRunOptions options;
    options.Shown = true;
    options.Design = Design;
    options.Sets = Sets;
    // What the project stores of the Sets is a change the person made; the project's own start is not.
    options.OnProjectStarted = [this] { FKeptText = ProjectText(FHost); };
    FDesignItem->SetChecked(Design);
    // Closing the main form ends the application, and so the run.
    struct TMainFormScope {
        explicit TMainFormScope(TCustomForm* Form) { Application->SetMainForm(Form); }
        // Done in the destructor, so the main form is also reset when the run ends by an
        // exception.
        ~TMainFormScope() { Application->SetMainForm(nullptr); }
    } mainForm(FHost);
    return RunProject(FHost, options, nullptr);
}

bool TQvShow::SaveTo(const std::string& FileName) {
    try {
        SaveProject(FHost, FileName);
        // Retaken only once the save has succeeded; after a failure the project still counts as
        // changed.
        FKeptText = ProjectText(FHost);
        return true;
    } catch (const EQvHostError& e) {
        MessageDlg(e.Message(), mtError, TMsgDlgButtons{mbOK}, 0);
        return false;
    }
}

void TQvShow::Save() { SaveTo(FFileName); }

void TQvShow::SaveAs() {
    std::string chosen = FFileName;
    std::string description;
    if (!TQvFileDialogs::Execute(FHost, FDTSave, "Save project as", ProjectExt, ProjectFilter,
                                 ExtractFilePath(ExpandFileName(FFileName)), TOpenOptions{ofOverwritePrompt, ofHideReadOnly},
                                 chosen, description, nullptr) ||
        chosen.empty())
        return;
    // A failed save returns before the name, the path and the caption change, so Save still writes
    // to the earlier file.
    if (!SaveTo(chosen)) return;
    // From now on the project is that file, and its panels find their files beside it.
    FFileName = chosen;
    FCurrentProjectPath = ExpandFileName(chosen);
    NameProject();
}

void TQvShow::NameProject() { FHost->SetCaption(MainTitle(FFileName)); }

std::string TQvShow::MainTitle(const std::string& FileName) {
    return ExtractFileName(FileName) + " - " + HostCaption;
}

// Goes through the form's close, and so through the close query, instead of ending the application
// directly.
void TQvShow::Quit() { FHost->Close(); }

// Compares whole texts, so a change that was undone again no longer counts.
bool TQvShow::Changed() const { return FKeptText != ProjectText(FHost); }

bool TQvShow::MayEnd() {
    if (!Changed()) return true;
    switch (MessageDlg("The project " + ExtractFileName(FFileName) + " has changed. Do you want to save the changes?",
                       mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0)) {
        // The result of the save decides: if it fails, the form stays open and nothing is lost.
        case mrYes: return SaveTo(FFileName);
        case mrNo: return true;
        // Anything but Yes or No, Cancel included, keeps the form open.
        default: return false;
    }
}

void TQvShow::SetDesignMode(bool Design) {
    FHost->SetDesignMode(Design);
    // The item's click passes the opposite of the host's mode, so the check mark is set here to
    // follow it.
    FDesignItem->SetChecked(Design);
}
