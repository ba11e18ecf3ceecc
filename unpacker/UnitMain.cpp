#include "unpacker/UnitMain.h"

#include "platform/core/fileutils.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/formresource.h"
#include "platform/ui/timer.h"
#include "unpacker/zipextract.h"

QV_FORM_RESOURCE(UnitMain);

const char* const PackageFileName = "Package.__P";
const char* const PackageZipFileName = "Package.ZIP";

TFormMain::TFormMain(TComponent* AOwner) : TForm(AOwner), ProgramDir(ExecutableDir()) {
    SetWindowClassName("TFormMain");
    LoadFormResource(this, UnitMainForm);
    BindFormField(this, Timer1, "Timer1");
    BindFormField(this, Panel1, "Panel1");
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };
}

void TFormMain::FormShow(TObject*) { Timer1->SetEnabled(true); }

void TFormMain::Timer1Timer(TObject*) {
    Timer1->SetEnabled(false);
    const std::string dir = IncludeTrailingPathDelimiter(ProgramDir);
    // An archive left from an earlier run is extracted again when there is nothing to rename. A
    // package that may not take its ZIP name (in a folder the user may not write) is extracted where
    // it is, and an error then tells why it kept its name.
    std::string archive = dir + PackageZipFileName, refused;
    const bool asItIs = !RenameFile(dir + PackageFileName, archive, &refused) && !FileExists(archive) &&
                        FileExists(dir + PackageFileName);
    if (asItIs) archive = dir + PackageFileName;
    // With neither there, the error names the package that was looked for first.
    const bool none = !asItIs && !FileExists(archive);
    try {
        TZipExtractor zip;
        zip.Open(archive);
        zip.ExtractFiles("*.*", GetCurrentDir());
        zip.Close();
    } catch (const Exception& e) {
        MessageDlg(asItIs ? e.Message() + " (" + PackageFileName + " kept its name, as it cannot be renamed to " +
                                PackageZipFileName + ": " + refused + ")"
                   : none ? e.Message() + " (nor is there a " + PackageFileName + " beside the program to rename to it)"
                          : e.Message(),
                   mtError, TMsgDlgButtons{mbOK}, 0);
        return;
    }
    Close();
}
