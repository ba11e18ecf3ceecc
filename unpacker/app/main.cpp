// unbaler: renames the package archive beside the program to its ZIP name and extracts it into
// the working folder, showing a please-wait window meanwhile.
//
// Headless, nobody reads an error box and closes the window after it: the program does both, with
// the message on the error output, and ends with exit code 1. It takes no argument but --help, which
// prints the usage; any other is wrong usage, named first, with exit code 2.
#include <cstdio>
#include <string>

#include "platform/core/object.h"
#include "platform/core/program.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stdctrls.h"
#include "unpacker/UnitMain.h"

namespace {
std::string UsageText() {
    return std::string("usage: unbaler         rename ") + PackageFileName + " beside the program to " + PackageZipFileName +
           " and extract it\n                       into the working folder\n       unbaler --help  this usage\n";
}

int Main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (argc > 1) {
        const std::string word = argv[1];
        std::fprintf(stderr, "unbaler: %s: %s\n%s", word.c_str(),
                     word.rfind("-", 0) == 0 ? "no such option" : "unbaler takes no argument", UsageText().c_str());
        return 2;
    }
    Application->Initialize();
    Application->Title = "Unbaler";
    TFormMain* form = New<TFormMain>(nullptr);
    Application->SetMainForm(form);
    bool failed = false;
    SetModalResponder([form, &failed](TCustomForm& Box) {
        if (auto* message = dynamic_cast<TMessageForm*>(&Box)) {
            std::fprintf(stderr, "unbaler: %s\n", message->Message()->Caption().c_str());
            failed = true;
            form->Close();
        }
    });
    form->Show();
    Application->Run();
    SetModalResponder(nullptr);
    delete form;
    return failed ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv) { return RunProgram("unbaler", [&] { return Main(argc, argv); }); }
