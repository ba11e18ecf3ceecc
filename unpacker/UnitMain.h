#pragma once
// The unpacker's please-wait window. One second after it shows it renames the package archive
// beside the program to its ZIP name, extracts the archive into the working folder and closes,
// which ends the program. An error is shown in a message box and the window stays open.
#include <string>

#include "platform/ui/forms.h"

class TPanel;
class TTimer;

class TFormMain : public TForm {
    QV_CLASS(TFormMain, TForm)
public:
    explicit TFormMain(TComponent* AOwner);

    TPanel* Panel1;
    TTimer* Timer1;
    // The folder of the package archive, with its trailing separator: the program's own folder.
    std::string ProgramDir;

    void FormShow(TObject* Sender);
    void Timer1Timer(TObject* Sender);
};

// The archive as delivered, and the name under which it is extracted (it stays afterwards).
extern const char* const PackageFileName;
extern const char* const PackageZipFileName;
