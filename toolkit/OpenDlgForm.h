#pragma once
// The framed host of the file, picture and colour dialogs: it takes the dialog's window into its
// self-drawn frame and asks its own overwrite question.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/filedialogs.h"

class TColorDialog;
class THVKDialogBackGroundPanel;
class TOpenDescriptionDialog;
class TSaveDescriptionDialog;

enum TCTFileDialogTypes : uint8_t {
    FDTOpen, FDTOpenPicture, FDTOpenDescription, FDTSave, FDTSavePicture, FDTSaveDescription, FDTColorDialog
};

// A caller's provider of a file's description; EventHandled stops the host's own lookup.
using TNotifyFileDescriptionEvent = std::function<void(TObject* Sender, const std::string& theFile,
                                                       std::string& theDescription, bool& EventHandled)>;

extern const char* const rsFileAlreadyExists;
extern const char* const rsOverwriteFile;

class TQvFileDialogs : public TForm {
    QV_CLASS(TQvFileDialogs, TForm)
public:
    explicit TQvFileDialogs(TComponent* AOwner);
    ~TQvFileDialogs() override;

    // Shows the framed dialog of the kind; true when the user confirmed. FileName is the proposed name
    // on entry and the chosen one after (empty for the colour kind); Description is the description of
    // the save-with-description kind after, also when the user cancelled.
    static bool Execute(TComponent* Owner, TCTFileDialogTypes Kind, const std::string& Title,
                        const std::string& DefaultExt, const std::string& Filter, const std::string& InitialDir,
                        TOpenOptions Options, std::string& FileName, std::string& Description,
                        TNotifyFileDescriptionEvent OnDescription);

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1 = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    TOpenPictureDialog* OpenPictureDialog1 = nullptr;
    TOpenDescriptionDialog* OpenDescriptionDialog1 = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;
    TSavePictureDialog* SavePictureDialog1 = nullptr;
    TSaveDescriptionDialog* SaveDescriptionDialog1 = nullptr;
    TColorDialog* ColorDialog1 = nullptr;

    // Selects the dialog that the form hosts and that the properties below address.
    TCTFileDialogTypes DialogKind = FDTOpen;
    // The dialog of DialogKind, or nullptr for the colour kind.
    TOpenDialog* FileDialog() const;
    TCommonDialog* Dialog() const;

    // The colour kind has none of these: empty texts and 0, and writes do nothing.
    std::string Title() const;
    void SetTitle(const std::string& Value);
    std::string DefaultExt() const;
    void SetDefaultExt(const std::string& Value);
    std::string Filter() const;
    void SetFilter(const std::string& Value);
    int FilterIndex() const;
    void SetFilterIndex(int Value);
    std::string InitialDir() const;
    void SetInitialDir(const std::string& Value);
    TOpenOptions Options() const;
    void SetOptions(TOpenOptions Value);
    std::string FileName() const;
    void SetFileName(const std::string& Value);

    // The form's parts in the order they act.
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormPaint(TObject* Sender);
    void FormCanResize(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void DoOnOpenDialogShow(TObject* Sender);
    void DoOnCanClose(TObject* Sender, bool& CanClose);
    void DoOnOpenDlgSelectionChanged(const std::string& FileName, std::string& Description);
    // The project description of a project text file.
    static std::string GetDescriptionFromQVX(const std::string& FileName);

private:
    // Lays the taken-in dialog window into the frame below the caption.
    void PlaceDialogWindow();

    TNotifyFileDescriptionEvent FOnDescription;
    TWinControl* FFormerParent = nullptr;
    TOpenOptions FOptions;
    std::string FDescription;
};

// The form while Execute runs.
extern TQvFileDialogs* QvFileDialogs;
