#include "toolkit/OpenDlgForm.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/core/fileutils.h"
#include "platform/core/inifiles.h"
#include "platform/core/sysutils.h"
#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/UDescriptionDialogs.h"
#include "toolkit/UHVKTransparentMessageBox.h"
#include "toolkit/UQvOutputGuard.h"
#include "toolkit/UQVXReader.h"

const char* const rsFileAlreadyExists = "The file already exists.";
const char* const rsOverwriteFile = "Do you really want to overwrite this file?";

TQvFileDialogs* QvFileDialogs = nullptr;

namespace {

bool IsSaveKind(TCTFileDialogTypes Kind) {
    return Kind == FDTSave || Kind == FDTSavePicture || Kind == FDTSaveDescription;
}

}  // namespace

TQvFileDialogs::TQvFileDialogs(TComponent* AOwner) : TForm(AOwner) {
    SetName("QvFileDialogs");
    SetCaption("OpenDlgForm");
    SetBounds(Left(), Top(), 847, 504);
    HVKDialogBackGroundPanel1 = new THVKDialogBackGroundPanel(this);
    HVKDialogBackGroundPanel1->SetName("HVKDialogBackGroundPanel1");
    HVKDialogBackGroundPanel1->SetParent(this);
    HVKDialogBackGroundPanel1->SetAlign(alClient);
    HVKDialogBackGroundPanel1->SetHasCaption(true);
    HVKDialogBackGroundPanel1->SetCaptionHeight(24);
    HVKDialogBackGroundPanel1->SetBorderWidth(2);
    HVKDialogBackGroundPanel1->SetResizeable(true);
    HVKDialogBackGroundPanel1->SetBorderIcons({gbiClose});
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    OpenDialog1->Options = {ofHideReadOnly, ofOldStyleDialog, ofEnableSizing};
    OpenPictureDialog1 = new TOpenPictureDialog(this);
    OpenPictureDialog1->SetName("OpenPictureDialog1");
    OpenDescriptionDialog1 = new TOpenDescriptionDialog(this);
    OpenDescriptionDialog1->SetName("OpenDescriptionDialog1");
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");
    SavePictureDialog1 = new TSavePictureDialog(this);
    SavePictureDialog1->SetName("SavePictureDialog1");
    SaveDescriptionDialog1 = new TSaveDescriptionDialog(this);
    SaveDescriptionDialog1->SetName("SaveDescriptionDialog1");
    ColorDialog1 = new TColorDialog(this);
    ColorDialog1->SetName("ColorDialog1");
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnResize = [this](TObject* Sender) { FormResize(Sender); };
    OnPaint = [this](TObject* Sender) { FormPaint(Sender); };
    OnCanResize = [this](TObject* Sender, int& w, int& h, bool& r) { FormCanResize(Sender, w, h, r); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    DoCreate();
}

TQvFileDialogs::~TQvFileDialogs() {
    if (QvFileDialogs == this) QvFileDialogs = nullptr;
}

// ---- the dialog of the kind --------------------------------------------------------------------------

TOpenDialog* TQvFileDialogs::FileDialog() const {
    switch (DialogKind) {
        case FDTOpen: return OpenDialog1;
        case FDTOpenPicture: return OpenPictureDialog1;
        case FDTOpenDescription: return OpenDescriptionDialog1;
        case FDTSave: return SaveDialog1;
        case FDTSavePicture: return SavePictureDialog1;
        case FDTSaveDescription: return SaveDescriptionDialog1;
        case FDTColorDialog: break;
    }
    return nullptr;
}

TCommonDialog* TQvFileDialogs::Dialog() const {
    if (DialogKind == FDTColorDialog) return ColorDialog1;
    return FileDialog();
}

std::string TQvFileDialogs::Title() const { return FileDialog() ? FileDialog()->Title : ""; }
void TQvFileDialogs::SetTitle(const std::string& Value) {
    if (TOpenDialog* d = FileDialog()) d->Title = Value;
}
std::string TQvFileDialogs::DefaultExt() const { return FileDialog() ? FileDialog()->DefaultExt : ""; }
void TQvFileDialogs::SetDefaultExt(const std::string& Value) {
    // Given as a filter's mask ("*.rvx") it is the extension after the mask's "*.", which the dialog
    // adds to a name without one.
    std::string ext = Value;
    if (ext.rfind("*.", 0) == 0) ext.erase(0, 2);
    else if (ext.rfind('.', 0) == 0) ext.erase(0, 1);
    if (TOpenDialog* d = FileDialog()) d->DefaultExt = ext;
}
std::string TQvFileDialogs::Filter() const { return FileDialog() ? FileDialog()->Filter : ""; }
void TQvFileDialogs::SetFilter(const std::string& Value) {
    if (TOpenDialog* d = FileDialog()) d->Filter = Value;
}
int TQvFileDialogs::FilterIndex() const { return FileDialog() ? FileDialog()->FilterIndex : 0; }
void TQvFileDialogs::SetFilterIndex(int Value) {
    if (TOpenDialog* d = FileDialog()) d->FilterIndex = Value;
}
std::string TQvFileDialogs::InitialDir() const { return FileDialog() ? FileDialog()->InitialDir : ""; }
void TQvFileDialogs::SetInitialDir(const std::string& Value) {
    if (TOpenDialog* d = FileDialog()) d->InitialDir = Value;
}
TOpenOptions TQvFileDialogs::Options() const { return FileDialog() ? FileDialog()->Options : TOpenOptions{}; }
void TQvFileDialogs::SetOptions(TOpenOptions Value) {
    if (TOpenDialog* d = FileDialog()) d->Options = Value;
}
std::string TQvFileDialogs::FileName() const { return FileDialog() ? FileDialog()->FileName : ""; }
void TQvFileDialogs::SetFileName(const std::string& Value) {
    if (TOpenDialog* d = FileDialog()) d->FileName = Value;
}

// ---- Execute -----------------------------------------------------------------------------------------

bool TQvFileDialogs::Execute(TComponent*, TCTFileDialogTypes Kind, const std::string& Title,
                             const std::string& DefaultExt, const std::string& Filter, const std::string& InitialDir,
                             TOpenOptions Options, std::string& FileName, std::string& Description,
                             TNotifyFileDescriptionEvent OnDescription) {
    const std::unique_ptr<TQvFileDialogs> form(New<TQvFileDialogs>(nullptr));
    QvFileDialogs = form.get();
    form->DialogKind = Kind;
    form->SetTitle(Title);
    form->SetDefaultExt(DefaultExt);
    form->SetFilter(Filter);
    form->SetInitialDir(InitialDir);
    form->FOnDescription = std::move(OnDescription);
    form->FOptions = Options;
    form->FDescription = Description;
    // The form asks the overwrite question itself, in its frame.
    form->SetOptions(Options + TOpenOptions{ofEnableSizing} - TOpenOptions{ofOverwritePrompt});
    form->SetFileName(FileName);
    form->SetFormStyle(fsStayOnTop);
    form->Show();
    bool result = false;
    if (Kind == FDTOpenDescription) {
        TOpenDescriptionDialog* dialog = form->OpenDescriptionDialog1;
        TQvFileDialogs* host = form.get();
        dialog->Pane.SelectionProvider = [host](const std::string& file, std::string& description) {
            host->DoOnOpenDlgSelectionChanged(file, description);
        };
        TOpenDescriptionDialog::SetDefaultDescriptionText(Description);
        result = dialog->Execute();
        dialog->Pane.SelectionProvider = nullptr;
    } else if (Kind == FDTSaveDescription) {
        TSaveDescriptionDialog::SetDefaultDescriptionText(Description);
        result = form->SaveDescriptionDialog1->Execute();
        Description = TSaveDescriptionDialog::DefaultDescriptionText();
    } else {
        result = form->Dialog()->Execute();
    }
    FileName = Kind == FDTColorDialog ? std::string() : form->FileName();
    form->Close();
    return result;
}

// ---- the form's parts --------------------------------------------------------------------------------

void TQvFileDialogs::FormCreate(TObject*) {
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
}

void TQvFileDialogs::FormShow(TObject*) {
    Constraints.MinWidth = 520;
    Constraints.MinHeight = 400;
    const bool plain = DialogKind == FDTOpen || DialogKind == FDTSave;
    const int width = plain ? 610 : 700, height = 460;
    const TRect desktop = Screen->DesktopRect();
    SetBounds(desktop.Left + (desktop.Width() - width) / 2, desktop.Top + (desktop.Height() - height) / 2, width, height);
    TCommonDialog* dialog = Dialog();
    dialog->OnShow = [this](TObject* Sender) { DoOnOpenDialogShow(Sender); };
    if (IsSaveKind(DialogKind)) FileDialog()->OnCanClose = [this](TObject* Sender, bool& c) { DoOnCanClose(Sender, c); };
}

void TQvFileDialogs::DoOnOpenDialogShow(TObject*) {
    TCustomForm* window = Dialog()->DialogWindow();
    if (!window) return;
    FFormerParent = window->Parent();
    window->SetBorderStyle(bsNone);
    window->SetParent(HVKDialogBackGroundPanel1);
    SetEnabled(true);
    SetBounds(Left(), Top(), Width(), Height());
    PlaceDialogWindow();
    HVKDialogBackGroundPanel1->SetCaption(window->Caption());
    Invalidate();
}

// Below the caption, inside the frame; the form itself has no border of its own.
void TQvFileDialogs::PlaceDialogWindow() {
    TCustomForm* window = Dialog() ? Dialog()->DialogWindow() : nullptr;
    if (!window || window->Parent() != HVKDialogBackGroundPanel1) return;
    const int w = FrameWidth();
    const int caption = HVKDialogBackGroundPanel1->CaptionHeight();
    const int panelWidth = HVKDialogBackGroundPanel1->Width(), panelHeight = HVKDialogBackGroundPanel1->Height();
    window->SetBounds(1, caption + w + 6, std::max(panelWidth - 2 * w - 3, 0), std::max(panelHeight - caption - 2 * w - 8, 0));
}

void TQvFileDialogs::FormResize(TObject*) { PlaceDialogWindow(); }

void TQvFileDialogs::FormPaint(TObject*) { PlaceDialogWindow(); }

void TQvFileDialogs::FormCanResize(TObject*, int& NewWidth, int& NewHeight, bool& Resize) {
    const bool plain = DialogKind == FDTOpen || DialogKind == FDTSave;
    const int minWidth = plain ? 300 : 350, minHeight = plain ? 200 : 250;
    Resize = NewWidth >= minWidth || NewHeight >= minHeight;
    NewWidth = std::max(NewWidth, minWidth);
    NewHeight = std::max(NewHeight, minHeight);
}

void TQvFileDialogs::FormClose(TObject*, TCloseAction&) {
    TCustomForm* window = Dialog() ? Dialog()->DialogWindow() : nullptr;
    if (!window) return;
    window->SetParent(FFormerParent);
    PostMessage(window->Handle(), WM_CLOSE, 0, 0);
}

void TQvFileDialogs::DoOnCanClose(TObject*, bool& CanClose) {
    if (!FOptions.Contains(ofOverwritePrompt)) return;
    const std::string file = FileName();
    if (!FileExists(file)) return;
    // Replacing a file the program runs on (the open project, the board file) is no replace like another.
    const std::string role = OutputFileRole(file);
    const std::string exists = std::string(rsFileAlreadyExists) + (role.empty() ? "" : " It is " + role + ".");
    // Two sentences, one a line: the box shows its two texts one right after the other.
    CanClose = TransparentMessageBox(this, file, exists + "\r\n", rsOverwriteFile, rsMsgButtonYES, "", rsMsgButtonNO,
                                     3) == 1;
}

// A project file shows its project description, a data file the text of its side-car
// "<file>.Description"; what cannot be read shows no description, and the dialog goes on.
void TQvFileDialogs::DoOnOpenDlgSelectionChanged(const std::string& FileName, std::string& Description) {
    Description.clear();
    try {
        if (FOnDescription) {
            bool handled = false;
            FOnDescription(OpenDescriptionDialog1->Pane.DescriptionPanel, FileName, Description, handled);
            if (handled) return;
        }
        const std::string ext = UpperCase(ExtractFileExt(FileName));
        if (ext == ".QVX") Description += GetDescriptionFromQVX(FileName);
        if (ext == ".RVX" && FileExists(FileName + ".Description")) {
            const TIniFile sideCar(FileName + ".Description");
            Description += sideCar.ReadString("Description", "Text", "");
        }
    } catch (...) {
        Description.clear();
    }
}

std::string TQvFileDialogs::GetDescriptionFromQVX(const std::string& FileName) {
    TQVXReader reader(FileName);
    std::string value;
    reader.GetValueByName("ProjectDescription", olRoot, value);
    return value;
}
