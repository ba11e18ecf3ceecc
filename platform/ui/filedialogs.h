#pragma once
// The standard file, colour and font dialogs. Execute builds the dialog's window, runs it through ShowModal
// (so the modal responder drives it as a user would: it types into the file name edit, picks in the
// list, presses Open, Save or Cancel) and answers whether the user confirmed.
//
// The file dialogs list a real folder: its sub-folders ("name/", and ".." to go up) and the files that
// match the masks of the chosen filter. Pressing Open or Save with a folder's name goes into it. A name
// that cannot be used is answered with a warning and the dialog stays open: characters a file name may
// not hold (control characters and < > : " | ? *), a folder that does not exist or is no folder, a file
// that must exist and does not, and a file or folder without read (open) or write (save) access. A save
// dialog with ofOverwritePrompt asks before it accepts an existing file. The dialogs never write a
// file themselves.
#include <memory>
#include <string>
#include <vector>

#include "platform/stream/sets.h"
#include "platform/ui/forms.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TFont;
class TImage;
class TLabel;
class TListBox;
class TPanel;
class TStrings;
class TStringList;

enum TOpenOption {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
    ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
    ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
    ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;
QV_ENUM_IDENTS(TOpenOption, ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
               ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
               ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
               ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent,
               ofForceShowHidden)

class TCommonDialog : public TComponent {
    QV_CLASS(TCommonDialog, TComponent)
public:
    explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
    ~TCommonDialog() override;
    virtual bool Execute() = 0;
    // The dialog's window while Execute runs, else nullptr.
    TCustomForm* DialogWindow() const { return FWindow; }
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

protected:
    // Fire OnShow when the window shows and OnClose when it closes.
    virtual void DoShow();
    virtual void DoClose();
    // Runs Window modally (the dialog owns it for the run) and answers its modal result.
    TModalResult Run(std::unique_ptr<TCustomForm> Window);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TCustomForm* FWindow = nullptr;
};

class TFileDialogWindow;

class TOpenDialog : public TCommonDialog {
    QV_CLASS(TOpenDialog, TCommonDialog)
public:
    explicit TOpenDialog(TComponent* AOwner);
    ~TOpenDialog() override;

    std::string Title;
    std::string DefaultExt;
    // Pairs of description and masks: "Data files (*.rvx)|*.rvx|All files|*.*"; masks part with ";".
    std::string Filter;
    int FilterIndex = 1;  // 1 for the first pair
    std::string InitialDir;
    TOpenOptions Options{ofHideReadOnly, ofEnableSizing};
    // The chosen file (with its folder); on entry the proposed one.
    std::string FileName;
    // One name per chosen file.
    TStrings* Files() const;
    // The width the window leaves at the right of its standard controls for a pane of the dialog's
    // own (a preview or a description); 0 for none.
    int TemplateWidth = 0;

    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnFolderChange;
    TNotifyEvent OnTypeChange;
    // Asked before the dialog accepts the chosen file (FileName holds it).
    TCloseQueryEvent OnCanClose;

    bool Execute() override;
    // The file window while Execute runs, else nullptr.
    TFileDialogWindow* FileWindow() const;
    virtual bool IsSaveDialog() const { return false; }

protected:
    friend class TFileDialogWindow;
    virtual void DoSelectionChange();
    virtual std::string DefaultTitle() const { return "Open"; }
    // Answers whether the dialog may close with FileName.
    virtual bool DoCanClose();

private:
    std::unique_ptr<TStringList> FFiles;
};

class TSaveDialog : public TOpenDialog {
    QV_CLASS(TSaveDialog, TOpenDialog)
public:
    explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
    bool IsSaveDialog() const override { return true; }

protected:
    std::string DefaultTitle() const override { return "Save As"; }
};

// The room the picture dialogs leave right of their standard controls (their window template).
constexpr int PictureTemplateWidth = 180;

// The picture dialogs show the chosen picture beside the list.
class TOpenPictureDialog : public TOpenDialog {
    QV_CLASS(TOpenPictureDialog, TOpenDialog)
public:
    explicit TOpenPictureDialog(TComponent* AOwner);
    ~TOpenPictureDialog() override;
    TImage* Preview() const { return FPreview; }

protected:
    void DoShow() override;
    void DoSelectionChange() override;
    void DoClose() override;

private:
    TImage* FPreview = nullptr;
};

class TSavePictureDialog : public TSaveDialog {
    QV_CLASS(TSavePictureDialog, TSaveDialog)
public:
    explicit TSavePictureDialog(TComponent* AOwner);
};

// The window of a file dialog: the folder and the Up button, the list, the file name, the file types
// and the Open (Save) and Cancel buttons in its standard area, the template's width right of it.
class TFileDialogWindow : public TForm {
    QV_CLASS(TFileDialogWindow, TForm)
public:
    explicit TFileDialogWindow(TOpenDialog* Dialog);

    TLabel* FolderLabel = nullptr;
    TEdit* FolderEdit = nullptr;
    TButton* UpButton = nullptr;
    TListBox* FileList = nullptr;
    TLabel* FileNameLabel = nullptr;
    TEdit* FileNameEdit = nullptr;
    TLabel* FileTypeLabel = nullptr;
    TComboBox* FileTypeCombo = nullptr;
    TButton* OkButton = nullptr;
    TButton* CancelButton = nullptr;

    // The folder listed (absolute, with "/"); false when it cannot be listed, which keeps the old one.
    const std::string& Folder() const { return FFolder; }
    bool SetFolder(const std::string& Folder);
    // The list's entry of a name ("run.rvx", "sub/", ".."), or -1.
    int IndexOfEntry(const std::string& Entry) const;
    // What a press on Open or Save does: accepts the name typed, goes into a folder, or warns.
    void Accept();
    // Where the standard controls lie in the client area.
    TRect StandardArea() const;
    // The file masks of the chosen filter.
    std::vector<std::string> Masks() const;

protected:
    void Resize() override;

private:
    void LayOut();
    void ListFolder();
    void EntryClicked();
    void EntryOpened();
    bool AcceptFile(std::string Name);
    // The full path of a typed name: as typed when it starts with a separator, else in the folder listed.
    std::string Resolve(const std::string& Name) const;
    void Warn(const std::string& Text);

    TOpenDialog* FDialog;
    std::string FFolder;
};

// The colour dialog: the named colours as swatches, the chosen one beside them.
class TColorDialog : public TCommonDialog {
    QV_CLASS(TColorDialog, TCommonDialog)
public:
    explicit TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
    TColor Color = clBlack;
    bool Execute() override;
};

// The window of the colour dialog.
class TColorDialogWindow : public TForm {
    QV_CLASS(TColorDialogWindow, TForm)
public:
    explicit TColorDialogWindow(TColor Color);
    TColor Color() const { return FChosen; }
    // The swatches, in the order of the sixteen named colours.
    TPanel* Swatch(int Index) const { return FSwatches[static_cast<size_t>(Index)]; }
    TPanel* Chosen = nullptr;
    TButton* OkButton = nullptr;
    TButton* CancelButton = nullptr;

private:
    std::vector<TPanel*> FSwatches;
    TColor FChosen;
};

// The font dialog: the font's name (one of the offered names, or typed), its size in points, bold
// and italic, and its colour as one of the named colours; OK copies the choice into Font.
class TFontDialog : public TCommonDialog {
    QV_CLASS(TFontDialog, TCommonDialog)
public:
    explicit TFontDialog(TComponent* AOwner);
    ~TFontDialog() override;
    TFont* Font() const { return FFont.get(); }
    // Copies the font.
    void SetFont(const TFont* Value);
    bool Execute() override;

private:
    std::unique_ptr<TFont> FFont;
};

// The window of the font dialog; Font() is the choice so far.
class TFontDialogWindow : public TForm {
    QV_CLASS(TFontDialogWindow, TForm)
public:
    explicit TFontDialogWindow(const TFont* Font);
    ~TFontDialogWindow() override;
    // The choice as the controls show it; a size that is no whole number above 0 keeps the size given.
    const TFont* Font();
    TComboBox* NameCombo = nullptr;
    TEdit* SizeEdit = nullptr;
    TCheckBox* BoldCheck = nullptr;
    TCheckBox* ItalicCheck = nullptr;
    // The swatches, in the order of the sixteen named colours.
    TPanel* Swatch(int Index) const { return FSwatches[static_cast<size_t>(Index)]; }
    TPanel* Chosen = nullptr;
    TButton* OkButton = nullptr;
    TButton* CancelButton = nullptr;

private:
    std::unique_ptr<TFont> FFont;
    std::vector<TPanel*> FSwatches;
};

// The print dialog: the document goes to the printer's output file, which the dialog lets the user
// choose; Execute answers whether printing was confirmed.
class TPrintDialogWindow : public TForm {
    QV_CLASS(TPrintDialogWindow, TForm)
public:
    explicit TPrintDialogWindow(const std::string& FileName);
    TEdit* FileEdit = nullptr;
    TButton* OkButton = nullptr;
    TButton* CancelButton = nullptr;
};

class TPrintDialog : public TCommonDialog {
    QV_CLASS(TPrintDialog, TCommonDialog)
public:
    explicit TPrintDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
    bool Execute() override;
};
