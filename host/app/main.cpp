// qvhost: the reference host on the command line.
//   qvhost classes [--plugins DIR]            the registered panel classes
//   qvhost resave PROJECT OUT [--plugins DIR] load a project, then save it
//   qvhost run PROJECT [--plugins DIR] [--seconds N] [--set PANEL.PROPERTY=VALUE]...
//              [--at SECONDS] [--click MENU|ITEM...]... [--press PANEL|BUTTON]...
//              [--finally PANEL.PROPERTY=VALUE]... [--file PATH]... [--print FILE.pdf]...
//              [--answer BUTTON]... [--snapshot FILE.png] [--save OUT.qvx]
//                                             run a project headless and print what it did and
//                                             wrote; the --set, --click and --press after an --at
//                                             are done that far into the run (a --click or --press
//                                             before any --at at its start); the panels' dialogs
//                                             get the --file, --print and --answer values, each
//                                             kind in order; ends with 3 when a data source
//                                             stopped unasked, 4 when a panel told of a failure
//                                             (a failed save) or a dialog went unanswered, which
//                                             goes to the error output
//   qvhost props PROJECT PANEL [--plugins DIR] a panel's registered properties
//   qvhost show PROJECT [--plugins DIR] [--design]
//                                             show the project on the display and run it until its
//                                             window is closed (in design mode with --design); what
//                                             it did is printed as a run's is
//   qvhost --help                             this usage
// Every command that loads a project prints the message boxes its panels showed meanwhile on the error
// output.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/QvHost.h"
#include "host/QvRun.h"
#include "host/QvShow.h"
#include "platform/core/fileutils.h"
#include "platform/core/program.h"
#include "platform/core/sysutils.h"
#include "platform/display/sdldisplay.h"

namespace {
const char* const UsageText =
    "usage: qvhost classes [--plugins DIR]\n"
    "       qvhost resave PROJECT OUT [--plugins DIR]\n"
    "       qvhost run PROJECT [--plugins DIR] [--seconds N] [--set PANEL.PROPERTY=VALUE]...\n"
    "                  [--at SECONDS] [--click MENU|ITEM...]... [--press PANEL|BUTTON]...\n"
    "                  [--finally PANEL.PROPERTY=VALUE]... [--file PATH]... [--print FILE.pdf]...\n"
    "                  [--answer BUTTON]... [--snapshot FILE.png] [--save OUT.qvx]\n"
    "       qvhost props PROJECT PANEL [--plugins DIR]\n"
    "       qvhost show PROJECT [--plugins DIR] [--design]\n"
    "       qvhost --help\n";

int Usage() {
    std::fputs(UsageText, stderr);
    return 2;
}

// What the panels told while the project was loaded goes to the error output, as a run's messages do.
void LoadProjectTelling(TFormMain* Host, const std::string& FileName) {
    LoadProject(Host, FileName);
    for (const TQvPanelMessage& m : Host->LoadMessages()) std::fprintf(stderr, "qvhost: %s\n", m.Line().c_str());
}

// A number of seconds, at least 0, with "." as decimal separator.
bool ReadSeconds(const std::string& Text, double& Seconds) {
    TFormatSettings point = FormatSettings;
    point.DecimalSeparator = '.';
    return TryStrToFloat(Text, Seconds, point) && std::isfinite(Seconds) && Seconds >= 0;
}

int Main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string plugins = ExecutableDir() + "../lib";
    TQvRunOptions run;
    bool runOptions = false;
    bool design = false;
    bool timed = false;
    double at = 0.0;
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--design") {
            design = true;
            continue;
        }
        const bool valued = a == "--plugins" || a == "--seconds" || a == "--set" || a == "--finally" ||
                            a == "--snapshot" || a == "--at" || a == "--click" || a == "--press" || a == "--file" ||
                            a == "--print" || a == "--answer" || a == "--save";
        if (!valued && a.rfind("--", 0) == 0) return Usage();
        if (!valued) {
            args.push_back(a);
            continue;
        }
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (a == "--plugins") {
            plugins = value;
            continue;
        }
        runOptions = true;
        if (a == "--seconds" || a == "--at") {
            if (!ReadSeconds(value, a == "--at" ? at : run.Seconds)) {
                std::fprintf(stderr, "qvhost: %s needs a number of seconds, at least 0\n", a.c_str());
                return 2;
            }
            timed = timed || a == "--at";
        } else if (a == "--set" && !timed) {
            run.Sets.push_back(value);
        } else if (a == "--set" || a == "--click" || a == "--press") {
            const TQvRunAction::TKind kind =
                a == "--set" ? TQvRunAction::Set : a == "--click" ? TQvRunAction::Click : TQvRunAction::Press;
            run.During.push_back({at, kind, value});
        } else if (a == "--finally") {
            run.Finally.push_back(value);
        } else if (a == "--file") {
            // A dialog takes a relative name in the folder it lists: the name given is the working folder's.
            run.Answers.Files.push_back(ExpandFileName(value));
        } else if (a == "--print") {
            run.Answers.Prints.push_back(ExpandFileName(value));
        } else if (a == "--answer") {
            run.Answers.Buttons.push_back(value);
        } else if (a == "--save") {
            run.SaveProject = value;
        } else {
            run.Snapshot = value;
        }
    }
    if (args.empty()) return Usage();
    if ((runOptions && args[0] != "run") || (design && args[0] != "show")) return Usage();
    try {
        LoadPlugins(plugins);
        if (args[0] == "classes" && args.size() == 1) {
            for (const std::string& line : ListPanelClasses()) std::printf("%s\n", line.c_str());
            return 0;
        }
        if (args[0] == "resave" && args.size() == 3) {
            const std::unique_ptr<TFormMain> host(New<TFormMain>(nullptr));
            LoadProjectTelling(host.get(), args[1]);
            SaveProject(host.get(), args[2]);
            std::printf("resaved %s as %s\n", args[1].c_str(), args[2].c_str());
            return 0;
        }
        if (args[0] == "run" && args.size() == 2) {
            TFormMain host(nullptr);
            LoadProjectTelling(&host, args[1]);
            const TQvRunSummary summary = RunProject(&host, run, isatty(fileno(stdout)) ? stdout : nullptr);
            for (const std::string& line : SummaryLines(summary)) std::printf("%s\n", line.c_str());
            for (const std::string& line : TroubleLines(summary)) std::fprintf(stderr, "qvhost: %s\n", line.c_str());
            return RunExitCode(summary);
        }
        if (args[0] == "show" && args.size() == 2) {
            std::string why;
            if (!OpenDisplay(&why)) {
                std::fprintf(stderr, "qvhost: cannot show %s: no display: %s\n", args[1].c_str(), why.c_str());
                return 1;
            }
            // The display closes after every window has gone.
            struct TDisplayScope {
                ~TDisplayScope() { CloseDisplay(); }
            } display;
            TFormMain host(nullptr);
            LoadProjectTelling(&host, args[1]);
            TQvShow show(&host, args[1]);
            const TQvRunSummary summary = show.Run(design);
            for (const std::string& line : SummaryLines(summary)) std::printf("%s\n", line.c_str());
            for (const std::string& line : TroubleLines(summary)) std::fprintf(stderr, "qvhost: %s\n", line.c_str());
            return 0;
        }
        if (args[0] == "props" && args.size() == 3) {
            TFormMain host(nullptr);
            LoadProjectTelling(&host, args[1]);
            for (const std::string& line : PanelPropertyLines(&host, args[2])) std::printf("%s\n", line.c_str());
            return 0;
        }
        return Usage();
    } catch (const Exception& e) {
        std::fprintf(stderr, "qvhost: %s\n", e.Message().c_str());
        return 1;
    }
}
}  // namespace

int main(int argc, char** argv) { return RunProgram("qvhost", [&] { return Main(argc, argv); }); }
