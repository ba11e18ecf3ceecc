/*
 * Runs the modal dialogs for files, pictures, colours, fonts and the print file. Each Execute
 * builds a window and hands it to TCommonDialog::Run, which owns it, shows it modally and deletes
 * it before returning. The colour, font and print dialogs therefore copy the choice into a local
 * from the OK button's OnClick and apply it only on mrOk. The file window works differently: it
 * writes FileName, Files and FilterIndex straight into its TOpenDialog while the user works, and
 * calls back into it for selection changes and for permission to close.
 */
#include "platform/ui/filedialogs.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/printer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"

namespace fs = std::filesystem;

namespace {

// Descriptions and masks alternate between the bars, and semicolons part the masks of one entry;
// FilterPairs and Masks take it apart that way.
constexpr const char* kPictureFilter =
    "All pictures (*.png;*.bmp;*.jpg;*.jpeg)|*.png;*.bmp;*.jpg;*.jpeg|PNG images (*.png)|*.png|"
    "Bitmaps (*.bmp)|*.bmp|JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg";

// The pieces of a text between the separator characters.
std::vector<std::string> Pieces(const std::string& text, char separator) {
    // Empty pieces are kept, so "a;;b" gives "a", "" and "b", and an empty text gives one empty
    // piece. The result is never empty.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// The filter's pairs of description and masks.
std::vector<std::pair<std::string, std::string>> FilterPairs(const std::string& filter) {
    const std::vector<std::string> parts = Pieces(filter, '|');
    std::vector<std::pair<std::string, std::string>> pairs;
    // A last description without masks is dropped: "Text|*.txt|Rest" gives one pair. An empty
    // filter gives none, and Masks then falls back to "*".
    for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

// Expects the bare name, not a path, since a slash is not refused here. The cast to unsigned char
// matters: where char is signed, the bytes of UTF-8 letters would be negative and pass for control
// characters.
bool ValidFileName(const std::string& name) {
    if (name.empty()) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
    });
}

// Asks the system about the real user's rights; when mode combines several bits, all of them must
// be granted.
bool Accessible(const std::string& path, int mode) { return ::access(path.c_str(), mode) == 0; }

// Makes a control with parent as both its owner and its visual parent, so callers keep plain
// pointers and do not delete it.
template <class T>
T* Put(TWinControl* parent, const std::string& caption = "") {
    auto* c = new T(parent);
    c->SetParent(parent);
    if (!caption.empty()) c->SetCaption(caption);
    return c;
}

}  // namespace

// ---- TCommonDialog ---------------------------------------------------------------------------------

TCommonDialog::~TCommonDialog() {
    // Withdraws the registration made in Run, so that a window outliving the dialog does not
    // notify an object that is gone.
    if (FWindow) FWindow->RemoveFreeNotification(this);
}

void TCommonDialog::DoShow() {
    if (OnShow) OnShow(this);
}

void TCommonDialog::DoClose() {
    if (OnClose) OnClose(this);
}

void TCommonDialog::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Clears the pointer when somebody else frees the window; Run tests it after ShowModal to know
    // whether there is still a window to close and delete.
    if (Operation == opRemove && AComponent == FWindow) FWindow = nullptr;
}

// Takes over the window and returns its modal result. DoClose runs while the window still exists,
// because overrides may have controls of their own to take out of it. The result is kept in a
// local, since the window may already be gone when ShowModal returns.
TModalResult TCommonDialog::Run(std::unique_ptr<TCustomForm> Window) {
    // Whoever takes the window in (a host that frames it) may free it with itself.
    FWindow = Window.release();
    FWindow->FreeNotification(this);
    FWindow->OnShow = [this](TObject*) { DoShow(); };
    TModalResult result = mrCancel;
    try {
        result = FWindow->ShowModal();
    } catch (...) {
        // An exception out of the modal loop gets the same closing and deletion as a normal end,
        // then goes on to the caller of Execute.
        if (FWindow) {
            DoClose();
            delete FWindow;
        }
        throw;
    }
    if (FWindow) DoClose();
    delete FWindow;
    FWindow = nullptr;
    return result;
}

// ---- TOpenDialog -----------------------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

TStrings* TOpenDialog::Files() const { return FFiles.get(); }

// Gives nullptr when there is no window or it is of another class, so callers test the result.
TFileDialogWindow* TOpenDialog::FileWindow() const { return dynamic_cast<TFileDialogWindow*>(DialogWindow()); }

bool TOpenDialog::Execute() {
    // Files starts empty and stays so after a cancelled run, unless an accepted choice was stored
    // and then refused by OnCanClose. FileName is kept, as the window takes its first name and
    // folder from it.
    FFiles->Clear();
    return Run(std::unique_ptr<TCustomForm>(New<TFileDialogWindow>(this))) == mrOk;
}

void TOpenDialog::DoSelectionChange() {
    if (OnSelectionChange) OnSelectionChange(this);
}

bool TOpenDialog::DoCanClose() {
    // Without a handler the dialog may close; a handler sets the flag to false to keep it open.
    bool canClose = true;
    if (OnCanClose) OnCanClose(this, canClose);
    return canClose;
}

// ---- picture dialogs -------------------------------------------------------------------------------

TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner) {
    Filter = kPictureFilter;
    // The window is made wider by this much, and StandardArea leaves the strip at the right free
    // for the preview.
    TemplateWidth = PictureTemplateWidth;
    // The dialog owns the preview for its whole life and lends it to a window between DoShow and
    // DoClose. The three settings together scale a picture up or down to fit, in its own
    // proportions and centred.
    FPreview = new TImage(this);
    FPreview->SetStretch(true);
    FPreview->SetProportional(true);
    FPreview->SetCenter(true);
}

TOpenPictureDialog::~TOpenPictureDialog() = default;

void TOpenPictureDialog::DoShow() {
    if (TFileDialogWindow* window = FileWindow()) {
        const TRect area = window->StandardArea();
        FPreview->SetParent(window);
        // Leaves 4 pixels on each side of the strip. With a client width of 800 and a template of
        // 200, the standard area ends at 600, so the preview starts at 604 and is 192 wide.
        FPreview->SetBounds(area.Right + 4, 36, std::max(window->ClientWidth() - area.Right - 8, 0),
                            std::max(window->ClientHeight() - 110, 0));
        // The template's room stays at the right when the window is sized.
        FPreview->SetAnchors({akTop, akRight, akBottom});
        // Drops the picture left over from an earlier run before OnShow is called.
        FPreview->Picture()->Assign(nullptr);
    }
    TOpenDialog::DoShow();
}

void TOpenPictureDialog::DoSelectionChange() {
    // A file that cannot be loaded as a picture is no error while browsing: the preview is emptied
    // and the event still fires.
    try {
        FPreview->Picture()->LoadFromFile(FileName);
    } catch (const Exception&) {
        FPreview->Picture()->Assign(nullptr);
    }
    TOpenDialog::DoSelectionChange();
}

void TOpenPictureDialog::DoClose() {
    // Taken out before Run deletes the window, so that the preview survives for the next Execute.
    FPreview->SetParent(nullptr);
    TOpenDialog::DoClose();
}

TSavePictureDialog::TSavePictureDialog(TComponent* AOwner) : TSaveDialog(AOwner) { Filter = kPictureFilter; }

// ---- TFileDialogWindow -----------------------------------------------------------------------------

TFileDialogWindow::TFileDialogWindow(TOpenDialog* Dialog) : TForm(nullptr), FDialog(Dialog) {
    // The controls are made first and placed later: SetBounds near the end brings on Resize and so
    // LayOut, which does nothing until CancelButton exists.
    SetBorderStyle(Dialog->Options.Contains(ofEnableSizing) ? bsSizeable : bsDialog);
    SetPosition(poScreenCenter);
    SetCaption(Dialog->Title.empty() ? Dialog->DefaultTitle() : Dialog->Title);
    FolderLabel = Put<TLabel>(this, "Look in:");
    FolderEdit = Put<TEdit>(this);
    FolderEdit->SetReadOnly(true);
    UpButton = Put<TButton>(this, "Up");
    // At the root the parent path is the root itself, so the button then just lists it again.
    UpButton->OnClick = [this](TObject*) { SetFolder(fs::path(FFolder).parent_path().string()); };
    FileList = Put<TListBox>(this);
    FileList->OnClick = [this](TObject*) { EntryClicked(); };
    // A double click opens the entry once the list has selected it, so the release that follows
    // selects nothing in a folder just opened.
    FileList->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState Shift, int, int) {
        if (Button == mbLeft && Shift.Contains(ssDouble)) EntryOpened();
    };
    FileNameLabel = Put<TLabel>(this, "File name:");
    FileNameEdit = Put<TEdit>(this);
    FileNameEdit->SetText(ExtractFileName(Dialog->FileName));
    FileTypeLabel = Put<TLabel>(this, "Files of type:");
    FileTypeCombo = Put<TComboBox>(this);
    FileTypeCombo->SetStyle(csDropDownList);
    for (const auto& [description, masks] : FilterPairs(Dialog->Filter)) FileTypeCombo->Items()->Add(description);
    // FilterIndex counts from 1 and the combo from 0. With three entries an index of 5 selects the
    // last, item 2. The dialog's own FilterIndex stays unchanged until the user picks a type.
    FileTypeCombo->SetItemIndex(std::clamp(Dialog->FilterIndex, 1, std::max(FileTypeCombo->Items()->Count(), 1)) - 1);
    FileTypeCombo->OnChange = [this](TObject*) {
        // The index and the list are brought up to date before OnTypeChange, so the handler sees
        // the new state.
        FDialog->FilterIndex = FileTypeCombo->ItemIndex() + 1;
        ListFolder();
        if (FDialog->OnTypeChange) FDialog->OnTypeChange(FDialog);
    };
    OkButton = Put<TButton>(this, Dialog->IsSaveDialog() ? "Save" : "Open");
    OkButton->SetName("OkButton");
    OkButton->SetDefault(true);
    // Unlike Cancel, this button has no modal result: Accept checks the name and sets mrOk itself
    // when the choice stands.
    OkButton->OnClick = [this](TObject*) { Accept(); };
    CancelButton = Put<TButton>(this, "Cancel");
    CancelButton->SetName("CancelButton");
    CancelButton->SetCancel(true);
    CancelButton->SetModalResult(mrCancel);
    SetBounds(0, 0, 570 + Dialog->TemplateWidth, 400);
    SetActiveControl(FileNameEdit);

    // InitialDir goes before the folder of FileName, and the current directory is the last resort.
    // A folder that exists but cannot be read makes SetFolder fail, and the next one is tried. The
    // first success fires OnFolderChange from inside this constructor, before Run has taken the
    // window in.
    const std::string fileDir = ExtractFileDir(NormalizePathDelimiters(Dialog->FileName));
    bool listed = false;
    for (const std::string& dir : {Dialog->InitialDir, fileDir}) {
        if (!listed && !dir.empty() && DirectoryExists(dir)) listed = SetFolder(dir);
    }
    if (!listed) SetFolder(GetCurrentDir());
}

TRect TFileDialogWindow::StandardArea() const {
    // The part of the client area left of the template strip, never narrower than 0. LayOut keeps
    // the standard controls within it.
    return TRect{0, 0, std::max(ClientWidth() - FDialog->TemplateWidth, 0), ClientHeight()};
}

void TFileDialogWindow::Resize() {
    TForm::Resize();
    LayOut();
}

void TFileDialogWindow::LayOut() {
    // Sizing can happen while the constructor is still making controls. CancelButton is made last,
    // so once it is set the others exist too.
    if (!CancelButton) return;
    const TRect a = StandardArea();
    const int w = a.Width(), h = a.Height();
    FolderLabel->SetBounds(8, 11, 60, 17);
    // The minimum of 10 keeps a very small window from giving negative sizes. At a width of 570
    // the edit takes 458 and ends at 530, and the Up button fills 534 to 562, 8 short of the edge.
    FolderEdit->SetBounds(72, 8, std::max(w - 72 - 40, 10), 21);
    UpButton->SetBounds(w - 36, 7, 28, 23);
    FileList->SetBounds(8, 36, std::max(w - 16, 10), std::max(h - 36 - 72, 10));
    FileNameLabel->SetBounds(8, h - 59, 80, 17);
    // At a width of 570 this gives 387, so the edit ends at 479, 8 before the OK button at 487.
    FileNameEdit->SetBounds(92, h - 62, std::max(w - 92 - 91, 10), 21);
    OkButton->SetBounds(w - 83, h - 63, 75, 23);
    FileTypeLabel->SetBounds(8, h - 29, 80, 17);
    FileTypeCombo->SetBounds(92, h - 32, std::max(w - 92 - 91, 10), 21);
    CancelButton->SetBounds(w - 83, h - 33, 75, 23);
}

// Gives the masks of the selected file type, trimmed, so "*.png; *.bmp" works with its space. No
// valid selection means "*". A type whose masks are blank gives an empty list, and then ListFolder
// shows folders but no files.
std::vector<std::string> TFileDialogWindow::Masks() const {
    const auto pairs = FilterPairs(FDialog->Filter);
    const int index = FileTypeCombo->ItemIndex();
    if (index < 0 || index >= static_cast<int>(pairs.size())) return {"*"};
    std::vector<std::string> masks;
    for (const std::string& piece : Pieces(pairs[static_cast<size_t>(index)].second, ';')) {
        const std::string mask = Trim(piece);
        if (!mask.empty()) masks.push_back(mask);
    }
    return masks;
}

// Moves the window to a folder and returns false, with nothing changed, when it cannot be opened.
// A relative path counts from the folder shown, or from the current directory before there is one.
// Dots are resolved in the text alone, without following links.
bool TFileDialogWindow::SetFolder(const std::string& Folder) {
    fs::path path = fs::path(NormalizePathDelimiters(Folder)).lexically_normal();
    if (path.is_relative()) path = (fs::path(FFolder.empty() ? GetCurrentDir() : FFolder) / path).lexically_normal();
    std::string text = path.string();
    // A trailing slash would make parent_path return the same folder, so Up would not go up. The
    // root keeps its single slash.
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    std::error_code ec;
    // Opened only to learn whether the folder can be read; ListFolder opens it again.
    fs::directory_iterator probe(path, ec);
    if (ec) return false;
    // The same folder is listed again to pick up new files, but OnFolderChange fires only for a
    // different one.
    const bool changed = text != FFolder;
    FFolder = text;
    FolderEdit->SetText(FFolder);
    ListFolder();
    if (changed && FDialog->OnFolderChange) FDialog->OnFolderChange(FDialog);
    return true;
}

void TFileDialogWindow::ListFolder() {
    std::vector<std::string> folders, files;
    const bool hidden = FDialog->Options.Contains(ofForceShowHidden);
    const std::vector<std::string> masks = Masks();
    std::error_code ec;
    // The error code forms do not throw for a file system error: a failure part way ends the loop
    // and what was read so far is shown.
    for (fs::directory_iterator it(FFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!hidden && !name.empty() && name[0] == '.') continue;
        // Kept apart from ec, so that one entry of unreadable type counts as a file and does not
        // end the listing.
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            // The slash marks a folder for EntryClicked and EntryOpened; no file name can contain
            // one. Masks do not apply to folders, so the user can always move on.
            folders.push_back(name + "/");
        } else if (std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return MatchesMask(name, m); })) {
            files.push_back(name);
        }
    }
    auto byName = [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; };
    // Folders and files are sorted separately, which keeps the folders together above the files,
    // after "..".
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    FileList->Clear();
    if (FFolder != "/") FileList->Items()->Add("..");
    for (const std::string& f : folders) FileList->Items()->Add(f);
    for (const std::string& f : files) FileList->Items()->Add(f);
}

int TFileDialogWindow::IndexOfEntry(const std::string& Entry) const { return FileList->Items()->IndexOf(Entry); }

void TFileDialogWindow::EntryClicked() {
    const int index = FileList->ItemIndex();
    if (index < 0) return;
    const std::string entry = FileList->Items()->Strings(index);
    // A click on a folder leaves the typed name alone, which matters when saving under that name
    // elsewhere.
    if (entry == ".." || entry.back() == '/') return;
    FileNameEdit->SetText(entry);
    // Set before the call, since the picture dialog loads its preview from FileName. It takes
    // effect at once, also when the dialog is cancelled later.
    FDialog->FileName = Resolve(entry);
    FDialog->DoSelectionChange();
}

void TFileDialogWindow::EntryOpened() {
    const int index = FileList->ItemIndex();
    if (index < 0) return;
    const std::string entry = FileList->Items()->Strings(index);
    if (entry == ".." || entry.back() == '/') {
        // Both ways give a full path: from "/home/a", ".." leads to "/home" and "sub/" to
        // "/home/a/sub/", whose last slash SetFolder removes.
        const std::string folder = entry == ".." ? fs::path(FFolder).parent_path().string() : Resolve(entry);
        if (!SetFolder(folder)) Warn(folder + "\r\nAccess is denied.");
        return;
    }
    // A file goes the same way as a typed name, with all the checks of Accept.
    FileNameEdit->SetText(entry);
    Accept();
}

// Makes a full path from a name, relative to the folder shown: in "/home/a", "../b.txt" becomes
// "/home/b.txt". The file need not exist.
std::string TFileDialogWindow::Resolve(const std::string& Name) const {
    const fs::path typed(NormalizePathDelimiters(Name));
    return (typed.is_absolute() ? typed : fs::path(FFolder) / typed).lexically_normal().string();
}

void TFileDialogWindow::Warn(const std::string& Text) { MessageDlg(Text, mtWarning, TMsgDlgButtons{mbOK}, 0); }

void TFileDialogWindow::Accept() {
    const std::string text = Trim(FileNameEdit->Text());
    if (text.empty()) return;
    // Quotes have a meaning only with ofAllowMultiSelect; otherwise the text is taken as one name.
    if (!(FDialog->Options.Contains(ofAllowMultiSelect) && text[0] == '"')) {
        AcceptFile(text);
        return;
    }
    // Several names, each in double quotes.
    std::vector<std::string> names;
    // In "a.txt" "b.txt", quotes included, the first pair is at 0 and 6, the search goes on at 7
    // and finds the next at 8 and 14. A quote without a partner ends the loop, and the names
    // before it count.
    for (size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at)) {
        const size_t end = text.find('"', at + 1);
        if (end == std::string::npos) break;
        names.push_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    // All names are checked before anything is stored, so one bad name leaves FileName and Files
    // as they were. Each must be an existing readable file, whatever the options say.
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        const std::string path = Resolve(name);
        if (!ValidFileName(ExtractFileName(path)) || !FileExists(path) || !Accessible(path, R_OK)) {
            Warn(name + "\r\nFile not found.\r\nCheck the file name and try again.");
            return;
        }
        paths.push_back(path);
    }
    if (paths.empty()) return;
    FDialog->FileName = paths.front();
    FDialog->Files()->Clear();
    for (const std::string& p : paths) FDialog->Files()->Add(p);
    // Asked after the results are stored, so that OnCanClose can look at them; a refusal keeps the
    // window open.
    if (FDialog->DoCanClose()) SetModalResult(mrOk);
}

// Checks one name and, when it stands, stores it and closes the window. A false return leaves the
// window open, either after a message, a declined overwrite or a refusal by OnCanClose, or because
// the name was a folder and was opened.
bool TFileDialogWindow::AcceptFile(std::string Name) {
    std::string path = Resolve(Name);
    if (DirectoryExists(path)) {
        if (!SetFolder(path)) {
            Warn(path + "\r\nAccess is denied.");
            return false;
        }
        FileNameEdit->Clear();
        return false;
    }
    if (!ValidFileName(ExtractFileName(path))) {
        Warn(Name + "\r\nThe file name is not valid.");
        return false;
    }
    // Added before the checks below, so they test the final name: "report" with a DefaultExt of
    // "txt" is looked up as "report.txt".
    if (ExtractFileExt(path).empty() && !FDialog->DefaultExt.empty()) path += "." + FDialog->DefaultExt;
    const std::string dir = ExtractFileDir(path);
    const bool save = FDialog->IsSaveDialog();
    const TOpenOptions& options = FDialog->Options;
    // Saving needs an existing folder whatever the options are; opening needs it only with one of
    // the two options.
    if ((save || options.Contains(ofPathMustExist) || options.Contains(ofFileMustExist)) && !DirectoryExists(dir)) {
        Warn(dir + "\r\nThe path does not exist.\r\nCheck the path and try again.");
        return false;
    }
    const bool exists = FileExists(path);
    if (!save && options.Contains(ofFileMustExist) && !exists) {
        Warn(path + "\r\nFile not found.\r\nCheck the file name and try again.");
        return false;
    }
    // An existing file must be writable to save and readable to open. For a new file, saving needs
    // write and search rights on the folder, while opening passes, since ofFileMustExist was dealt
    // with above.
    const bool allowed = exists ? Accessible(path, save ? W_OK : R_OK) : !save || Accessible(dir, W_OK | X_OK);
    if (!allowed) {
        Warn(path + "\r\nAccess is denied.");
        return false;
    }
    // The question comes last, so nobody is asked about replacing a file that could not be written
    // anyway.
    if (save && exists && options.Contains(ofOverwritePrompt) &&
        MessageDlg(path + " already exists.\r\nDo you want to replace it?", mtWarning, mbYesNo, 0) != mrYes)
        return false;
    FDialog->FileName = path;
    FDialog->Files()->Clear();
    FDialog->Files()->Add(path);
    if (!FDialog->DoCanClose()) return false;
    SetModalResult(mrOk);
    return true;
}

// ---- colour dialog ---------------------------------------------------------------------------------

namespace {
constexpr TColor kNamedColors[16] = {clBlack, clMaroon, clGreen, clOlive, clNavy,    clPurple, clTeal, clGray,
                                     clSilver, clRed,   clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};

// A row of swatches of the named colours at Top, eight a row; a click on one picks its colour.
std::vector<TPanel*> AddSwatches(TForm* Form, int Top, const std::function<void(TColor)>& Pick) {
    std::vector<TPanel*> swatches;
    for (int i = 0; i < 16; ++i) {
        auto* swatch = Put<TPanel>(Form);
        // Squares of 24 with gaps of 4: swatch 10 is the third of the second row, at x = 8 + 56 =
        // 64 and y = Top + 28.
        swatch->SetBounds(8 + 28 * (i % 8), Top + 28 * (i / 8), 24, 24);
        swatch->SetBevelOuter(bvLowered);
        swatch->SetColor(kNamedColors[i]);
        // Pick is captured by copy because the handler outlives this call.
        swatch->OnClick = [Pick, swatch](TObject*) { Pick(swatch->Color()); };
        swatches.push_back(swatch);
    }
    return swatches;
}

// OK and Cancel at Top, right-aligned to Right.
void AddOkCancel(TForm* Form, int Right, int Top, TButton*& Ok, TButton*& Cancel) {
    Ok = Put<TButton>(Form, "OK");
    // With Right at 304, OK covers 148 to 223 and Cancel 229 to 304.
    Ok->SetBounds(Right - 156, Top, 75, 23);
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    Cancel = Put<TButton>(Form, "Cancel");
    Cancel->SetBounds(Right - 75, Top, 75, 23);
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
}
}  // namespace

TColorDialogWindow::TColorDialogWindow(TColor Color) : TForm(nullptr), FChosen(Color) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption("Color");
    SetBounds(0, 0, 320, 180);
    // The handler uses Chosen, which is made just below; that works because it runs on a click,
    // after the constructor.
    FSwatches = AddSwatches(this, 8, [this](TColor c) {
        FChosen = c;
        Chosen->SetColor(c);
    });
    Chosen = Put<TPanel>(this);
    Chosen->SetBounds(240, 8, 64, 52);
    Chosen->SetBevelOuter(bvLowered);
    Chosen->SetColor(Color);
    AddOkCancel(this, 304, 72, OkButton, CancelButton);
}

bool TColorDialog::Execute() {
    auto* window = New<TColorDialogWindow>(Color);
    TColor chosen = Color;
    // The colour is copied while the window lives, as Run deletes it before returning. Color
    // changes only after mrOk.
    window->OkButton->OnClick = [&chosen, window](TObject*) { chosen = window->Color(); };
    if (Run(std::unique_ptr<TCustomForm>(window)) != mrOk) return false;
    Color = chosen;
    return true;
}

// ---- font dialog -----------------------------------------------------------------------------------

namespace {
constexpr const char* kFontNames[] = {"Arial", "Courier New", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif",
                                      "MS Sans Serif", "Tahoma", "Times New Roman", "Verdana"};
}

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}

TFontDialog::~TFontDialog() = default;

void TFontDialog::SetFont(const TFont* Value) { FFont->Assign(Value); }

bool TFontDialog::Execute() {
    auto* window = New<TFontDialogWindow>(FFont.get());
    TFont chosen;
    // Font() reads the controls at this moment, and the copy outlasts the window that owns the
    // returned font.
    window->OkButton->OnClick = [&chosen, window](TObject*) { chosen.Assign(window->Font()); };
    if (Run(std::unique_ptr<TCustomForm>(window)) != mrOk) return false;
    FFont->Assign(&chosen);
    return true;
}

// Edits a copy of the given font, so cancelling leaves the caller's font untouched.
TFontDialogWindow::TFontDialogWindow(const TFont* Font) : TForm(nullptr), FFont(std::make_unique<TFont>()) {
    FFont->Assign(Font);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption("Font");
    SetBounds(0, 0, 320, 230);
    auto* nameLabel = Put<TLabel>(this, "Font:");
    nameLabel->SetBounds(8, 10, 60, 15);
    NameCombo = Put<TComboBox>(this);
    NameCombo->SetBounds(72, 8, 160, 21);
    for (const char* name : kFontNames) NameCombo->Items()->Add(name);
    // Set as text, since the current font need not be among the listed names.
    NameCombo->SetText(FFont->Name());
    auto* sizeLabel = Put<TLabel>(this, "Size:");
    sizeLabel->SetBounds(240, 10, 30, 15);
    SizeEdit = Put<TEdit>(this);
    SizeEdit->SetBounds(272, 8, 40, 21);
    SizeEdit->SetText(IntToStr(FFont->Size()));
    BoldCheck = Put<TCheckBox>(this, "Bold");
    BoldCheck->SetBounds(8, 40, 80, 17);
    BoldCheck->SetChecked(FFont->Style().Contains(fsBold));
    ItalicCheck = Put<TCheckBox>(this, "Italic");
    ItalicCheck->SetBounds(96, 40, 80, 17);
    ItalicCheck->SetChecked(FFont->Style().Contains(fsItalic));
    FSwatches = AddSwatches(this, 68, [this](TColor c) { Chosen->SetColor(c); });
    Chosen = Put<TPanel>(this);
    Chosen->SetBounds(240, 68, 64, 52);
    Chosen->SetBevelOuter(bvLowered);
    Chosen->SetColor(FFont->Color());
    AddOkCancel(this, 304, 168, OkButton, CancelButton);
}

TFontDialogWindow::~TFontDialogWindow() = default;

// More than a getter: it writes the state of the controls into FFont first. An empty name, or a
// size such as "abc" or "0", keeps the earlier value. The pointer belongs to the window and ends
// with it.
const TFont* TFontDialogWindow::Font() {
    if (!NameCombo->Text().empty()) FFont->SetName(NameCombo->Text());
    int size = 0;
    if (TryStrToInt(SizeEdit->Text(), size) && size > 0) FFont->SetSize(size);
    // Starts from the present style, so styles without a check box here are kept.
    TFontStyles style = FFont->Style();
    if (BoldCheck->Checked()) style.Include(fsBold);
    else style.Exclude(fsBold);
    if (ItalicCheck->Checked()) style.Include(fsItalic);
    else style.Exclude(fsItalic);
    FFont->SetStyle(style);
    FFont->SetColor(Chosen->Color());
    return FFont.get();
}

TPrintDialogWindow::TPrintDialogWindow(const std::string& FileName) : TForm(nullptr) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption("Print");
    SetBounds(0, 0, 360, 110);
    auto* label = Put<TLabel>(this, "Print to file:");
    label->SetBounds(8, 12, 100, 15);
    FileEdit = Put<TEdit>(this);
    FileEdit->SetBounds(8, 30, 336, 21);
    FileEdit->SetText(FileName);
    AddOkCancel(this, 344, 62, OkButton, CancelButton);
}

bool TPrintDialog::Execute() {
    auto* window = New<TPrintDialogWindow>(Printer()->OutputFile());
    std::string chosen;
    // Relies on the button having put its mrOk on the form before OnClick runs; resetting the
    // result to mrNone then keeps the window open. A name of spaces alone counts as empty.
    window->OkButton->OnClick = [&chosen, window](TObject*) {
        chosen = window->FileEdit->Text();
        if (!Trim(chosen).empty()) return;
        // The document needs a file: the dialog stays and says so.
        window->SetModalResult(mrNone);
        MessageDlg("Enter the name of the PDF file to print to.", mtWarning, TMsgDlgButtons{mbOK}, 0);
        window->FileEdit->SetFocus();
    };
    if (Run(std::unique_ptr<TCustomForm>(window)) != mrOk) return false;
    // Reached only after OK with a name, so cancelling leaves the printer's output file as it was.
    Printer()->SetOutputFile(chosen);
    return true;
}
