// unbaler: renames the package archive beside the program to its ZIP name and extracts it into
// the working folder, showing a please-wait window meanwhile.
//
// Headless, nobody reads an error box and closes the window after it: the program does both, with
// the message on the error output, and ends with exit code 1.
#include <cstdio>

#include "platform/core/object.h"
#include "platform/core/program.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stdctrls.h"
#include "unpacker/UnitMain.h"

namespace {
int Main() {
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

int main() { return RunProgram("unbaler", Main); }
