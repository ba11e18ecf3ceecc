/*
 * Turns fuzz input into a project, loads it into one host form, runs it, and checks that saving
 * and loading again gives the same text. FuzzPanelPlugin prepares the class registry and the
 * simulated board, and has to run before a project that uses them is loaded. The host form lives
 * on from input to input, so a completed round trip closes the worksheet at its end.
 */
#include "fuzz/panels.h"

#include <cstdlib>

#include "drivers/acqdrv/acqsim.h"
#include "framework/UQvMSSink.h"
#include "framework/UQvSourceControlClient.h"
#include "framework/XqControlSource.h"
#include "framework/XqMeasureSourceEx.h"
#include "fuzz/fuzzing.h"
#include "host/QvHost.h"
#include "platform/core/exception.h"
#include "platform/core/object.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"

void FuzzRegisterPanelBases() {
    for (TClass cls : {TQvControlerPanelBase::StaticClass(), TXqControlSource::StaticClass(),
                       TXqDebugEventSource::StaticClass(), TQvMSSink::StaticClass(),
                       TQvSourceControlClient::StaticClass(), TXqMeasureSourceEx::StaticClass(),
                       TXqMeasureSourceExSingle::StaticClass(), TXqMLSBaseEx::StaticClass()})
        RegisterClass(cls);
}

void FuzzRunMessages() {
    Application->ProcessMessages();
    // The first pass lets waiting messages start their timers before the clock moves; the second
    // handles what became due.
    Application->AdvanceClock(1000);
    Application->ProcessMessages();
}

void FuzzShow(TComponent* Component) {
    auto* control = dynamic_cast<TControl*>(Component);
    if (!control) return;
    if (auto* form = dynamic_cast<TCustomForm*>(control)) {
        form->Show();
        FuzzRunMessages();
        form->Hide();
        return;
    }
    TForm host(nullptr);
    host.SetBounds(0, 0, 64, 48);
    control->SetParent(&host);
    host.Show();
    FuzzRunMessages();
    // The host form is local and is destroyed on return, so the control, which belongs to the
    // caller, is detached first.
    control->SetParent(nullptr);
}

TFormMain* FuzzHost() {
    static TFormMain* host = nullptr;
    if (!host) {
        host = New<TFormMain>(nullptr);
        host->SetBounds(0, 0, 64, 48);
        host->Show();
    }
    return host;
}

void FuzzSaveAndReadBack(TFormMain* Host) {
    const std::string saved = FuzzFolder() + "/saved.qvx";
    SaveProject(Host, saved);
    // Taken while the project is still open, as the later comparison needs the text from before
    // closing.
    const std::string text = ProjectText(Host);
    // Closed first, as a person closes a project before opening it again: its data sources keep their
    // boards while it is open.
    Host->SetWorksheet(nullptr);
    try {
        LoadProject(Host, saved);
    } catch (const Exception& e) {
        // Refusing fuzz input is allowed, but refusing a file the host itself wrote is a failure,
        // so this does not go to FuzzRefused.
        FuzzFail("the host refuses the project it saved: " + e.Message() + "\n" + text);
    }
    if (ProjectText(Host) != text) FuzzFail("a saved project loads as another:\n" + text + "\nnow:\n" + ProjectText(Host));
    Host->SetWorksheet(nullptr);
}

void FuzzProject(const std::string& Text) {
    TFormMain* host = FuzzHost();
    const std::string file = FuzzWriteFile("project.qvx", Text);
    try {
        LoadProject(host, file);
    } catch (const Exception& e) {
        FuzzRefused(e);
        return;
    }
    FuzzRunMessages();
    FuzzSaveAndReadBack(host);
}

std::string FuzzPanelProject(const std::string& Template, const uint8_t* data, size_t size) {
    // A placeholder has a single digit, so ten pieces cover every index; those the input does not
    // reach are empty.
    const std::vector<std::string> pieces = FuzzPieces(data, size, 10);
    std::string text;
    for (size_t i = 0; i < Template.size(); ++i) {
        // An "@" with no digit after it is copied as it stands, and "@12" means piece 1 followed
        // by the character 2. Only Template is scanned, so an "@0" inside the input is not
        // expanded.
        if (Template[i] == '@' && i + 1 < Template.size() && Template[i + 1] >= '0' && Template[i + 1] <= '9') {
            text += pieces[static_cast<size_t>(Template[++i] - '0')];
        } else {
            text += Template[i];
        }
    }
    return text;
}

namespace {

void FuzzSimulatedBoard() {
    // setenv copies the value, so the temporary path string may go away after the call.
    setenv(BoardFileVariable,
           FuzzWriteFile("boards.ini", "[Board:Sim]\nDriver=SIMDRV\nAD=1\n[Sim:AD0]\nQZSSC_NUMCHANNELS=21\n"
                                       "QZSSC_MAXSECHANS=16\nGains=1 2 4 8\n")
               .c_str(),
           1);
}

}  // namespace

// The device name Sim has to match the board that FuzzSimulatedBoard writes to its file.
const char* const FuzzSourcePanel =
    "    object AD1: TQvRkADPanel\n"
    "      QvDataSourcePropertiesEx = (\n"
    "        '[QVDEVICESECTION]'\n"
    "        'QvDeviceName=Sim'\n"
    "        'CGL.Count=2'\n"
    "        'CGL.0=0 1 false'\n"
    "        'CGL.1=1 1 false'\n"
    "        '[Channel.0]'\n"
    "        'ChannelPos=0'\n"
    "        'Name=Sim.A/D0.Signal 0'\n"
    "        '[Channel.1]'\n"
    "        'ChannelPos=1'\n"
    "        'Name=Sim.A/D0.Signal 1')\n"
    "    end\n";

void FuzzPanelPlugin(std::initializer_list<TClass> Panels) {
    FuzzRegisterPanelBases();
    FuzzSimulatedBoard();
    // The lookup goes by name and must return this very class. Nothing here registers Panels, so a
    // miss means that the plug-in did not do so itself.
    for (TClass panel : Panels) FuzzCheck(GetClass(panel->Name) == panel, "the plug-in does not register its panels");
}
