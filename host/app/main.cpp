// qvhost: the reference host on the command line. Its commands and options are the tables below, from
// which both the parser and the usage are made.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/QvHost.h"
#include "host/QvRun.h"
#include "host/QvShow.h"
#include "platform/core/fileutils.h"
#include "platform/core/interrupt.h"
#include "platform/core/program.h"
#include "platform/core/sysutils.h"
#include "platform/display/sdldisplay.h"
#include "platform/ui/application.h"

namespace {

// The commands, as bits of the set of those that take an option.
enum TCommandId : unsigned { Classes = 1, Resave = 2, Run = 4, Props = 8, Show = 16, Every = 31 };

struct TCommandLine;

struct TCommand {
    const char* Name;
    TCommandId Id;
    std::vector<const char*> Operands;
    size_t Required;  // of the operands, the first ones; the others may be left out
    int (*Do)(const TCommandLine& Line);
    const char* Help;
};

// What the command line says: the command, its operands and what its options set.
struct TCommandLine {
    const TCommand* Command = nullptr;
    // --help (or -h) after the command, or alone: the usage is printed and nothing else done.
    bool Help = false;
    std::vector<std::string> Operands;
    std::string Plugins = ExecutableDir() + "../lib";
    TQvRunOptions Run;
    bool Design = false;
    // The time of the last --at, and the --at itself while no step followed it.
    double At = 0.0;
    bool Timed = false;
    std::string OpenAt;
};

// Wrong usage: what was wrong, named first, then the usage.
struct TUsageError {
    std::string What;
};

// A number of seconds, at least 0, with "." as decimal separator.
double ReadSeconds(const std::string& Option, const std::string& Text) {
    TFormatSettings point = FormatSettings;
    point.DecimalSeparator = '.';
    double seconds = 0.0;
    if (!TryStrToFloat(Text, seconds, point) || !std::isfinite(seconds) || seconds < 0)
        throw TUsageError{Option + " " + Text + ": " + Option + " needs a number of seconds, at least 0"};
    return seconds;
}

// A step of the run: before any --at at its start, else that far into the run.
void TakeStep(TCommandLine& Line, TQvRunAction::TKind Kind, const std::string& Value) {
    Line.Run.During.push_back({Line.At, Kind, Value});
    Line.OpenAt.clear();
}

struct TOption {
    const char* Name;
    const char* Value;  // what follows it in the usage; nullptr for an option without a value
    unsigned Commands;  // those that take it
    bool Repeats;
    void (*Take)(TCommandLine& Line, const std::string& Value);
    const char* Help;
};

const TOption Options[] = {
    {"--plugins", "DIR", Every, false, [](TCommandLine& l, const std::string& v) { l.Plugins = v; },
     "the folder the panel plug-ins are loaded from (../lib beside the program)"},
    {"--seconds", "N", Run, false,
     [](TCommandLine& l, const std::string& v) { l.Run.Seconds = ReadSeconds("--seconds", v); },
     "how long the run lasts (1)"},
    {"--set", "PANEL.PROPERTY=VALUE", Run | Show, true,
     [](TCommandLine& l, const std::string& v) {
         if (l.Timed) TakeStep(l, TQvRunAction::Set, v);
         else l.Run.Sets.push_back(v);
     },
     "write a property before the run (shown: before the window shows), or after an --at that far into it"},
    {"--at", "SECONDS", Run, true,
     [](TCommandLine& l, const std::string& v) {
         if (!l.OpenAt.empty()) throw TUsageError{l.OpenAt + ": no --set, --click or --press follows it"};
         l.At = ReadSeconds("--at", v);
         l.Timed = true;
         l.OpenAt = "--at " + v;
     },
     "the --set, --click and --press after it are done that far into the run"},
    {"--click", "MENU|ITEM...", Run, true,
     [](TCommandLine& l, const std::string& v) { TakeStep(l, TQvRunAction::Click, v); },
     "click the item of the host's menu bar of these captions"},
    {"--press", "PANEL|BUTTON", Run, true,
     [](TCommandLine& l, const std::string& v) { TakeStep(l, TQvRunAction::Press, v); },
     "press the panel's button of this caption or hint"},
    {"--finally", "PANEL.PROPERTY=VALUE", Run, true,
     [](TCommandLine& l, const std::string& v) { l.Run.Finally.push_back(v); }, "write a property after the run"},
    // A dialog takes a relative name in the folder it lists: the name given is the working folder's.
    {"--file", "PATH", Run, true,
     [](TCommandLine& l, const std::string& v) { l.Run.Answers.Files.push_back(ExpandFileName(v)); },
     "the path typed into the next file dialog"},
    {"--print", "FILE.pdf", Run, true,
     [](TCommandLine& l, const std::string& v) { l.Run.Answers.Prints.push_back(ExpandFileName(v)); },
     "the PDF file the next print dialog prints to"},
    {"--answer", "BUTTON", Run, true,
     [](TCommandLine& l, const std::string& v) { l.Run.Answers.Buttons.push_back(v); },
     "the button the next question gets pressed"},
    {"--snapshot", "FILE.png", Run, false, [](TCommandLine& l, const std::string& v) { l.Run.Snapshot = v; },
     "a picture of the worksheet page after the run"},
    {"--save", "OUT.qvx", Run, false, [](TCommandLine& l, const std::string& v) { l.Run.SaveProject = v; },
     "save the project after the run, with what the run set"},
    {"--design", nullptr, Show, false, [](TCommandLine& l, const std::string&) { l.Design = true; },
     "in design mode instead of run mode"},
};

int ListClasses(const TCommandLine& Line);
int ResaveProject(const TCommandLine& Line);
int RunHeadless(const TCommandLine& Line);
int ListProperties(const TCommandLine& Line);
int ShowOnDisplay(const TCommandLine& Line);

const TCommand Commands[] = {
    {"classes", Classes, {}, 0, ListClasses, "the registered panel classes: name, description, dependencies"},
    {"resave", Resave, {"PROJECT", "OUT"}, 2, ResaveProject, "load a project, then save it"},
    {"run", Run, {"PROJECT"}, 1, RunHeadless, "run a project headless and print what it did and wrote"},
    {"props", Props, {"PROJECT", "PANEL"}, 1, ListProperties,
     "a panel's registered properties; without PANEL the project's panels: name, class, caption"},
    {"show", Show, {"PROJECT"}, 1, ShowOnDisplay,
     "show the project on the display until its window closes, then print what it did as run does"},
};

const TOption* FindOption(const std::string& Name) {
    for (const TOption& o : Options)
        if (Name == o.Name) return &o;
    return nullptr;
}

const TCommand* FindCommand(const std::string& Name) {
    for (const TCommand& c : Commands)
        if (Name == c.Name) return &c;
    return nullptr;
}

// A command's form: its name, operands and options.
std::vector<std::string> CommandWords(const TCommand& Command) {
    std::vector<std::string> words{"qvhost", Command.Name};
    for (size_t i = 0; i < Command.Operands.size(); ++i)
        words.push_back(i < Command.Required ? std::string(Command.Operands[i])
                                             : std::string("[") + Command.Operands[i] + "]");
    for (const TOption& o : Options) {
        if (!(o.Commands & Command.Id)) continue;
        words.push_back(std::string("[") + o.Name + (o.Value ? std::string(" ") + o.Value : "") + "]" +
                        (o.Repeats ? "..." : ""));
    }
    return words;
}

// The commands' forms, each wrapped below its command's operands.
std::string UsageText() {
    const size_t width = 100;
    std::string text;
    for (const TCommand& c : Commands) {
        const std::vector<std::string> words = CommandWords(c);
        std::string line = text.empty() ? "usage:" : "      ";
        const size_t indent = line.size() + 1 + words[0].size() + 1 + words[1].size();
        for (const std::string& w : words) {
            if (line.size() + 1 + w.size() > width && line.size() > indent) {
                text += line + "\n";
                line = std::string(indent, ' ');
            }
            line += " " + w;
        }
        text += line + "\n";
    }
    return text + "       qvhost [COMMAND ...] --help\n";
}

std::string Padded(const std::string& Text, size_t Width) {
    return Text.size() < Width ? Text + std::string(Width - Text.size(), ' ') : Text + "  ";
}

// The usage with what each command and option does, and the exit codes of a run.
std::string HelpText() {
    std::string text = UsageText() + "\n";
    for (const TCommand& c : Commands) text += "  " + Padded(c.Name, 30) + c.Help + "\n";
    text += "\n";
    for (const TOption& o : Options)
        text += "  " + Padded(std::string(o.Name) + (o.Value ? std::string(" ") + o.Value : ""), 30) + o.Help + "\n";
    text +=
        "\nEvery command that loads a project prints the message boxes its panels showed meanwhile on the error\n"
        "output. A run that was cut short (an error, a first SIGINT, SIGTERM or SIGHUP) is finished as at its end\n"
        "and prints what it did. It ends with the first of: 1 an error, 129, 130 or 143 a SIGHUP, SIGINT or\n"
        "SIGTERM, 3 a data source stopped unasked, 4 a panel told of a failure (a failed save), a dialog went\n"
        "unanswered or an answer was not used, 5 a data source skipped blocks (lost data); else 0. Show ends\n"
        "with 0, or 1 or the signal's code as run does. Wrong usage ends with 2. --help (or -h) after any\n"
        "command prints this.\n";
    return text;
}

// Whether a word asks for the help, wherever it stands where an option may.
bool IsHelp(const std::string& Word) { return Word == "--help" || Word == "-h"; }

TCommandLine ParseCommandLine(int argc, char** argv) {
    TCommandLine line;
    // The options with their values, taken once the command is known.
    std::vector<std::pair<const TOption*, std::string>> given;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (IsHelp(word)) {
            line.Help = true;
            return line;
        }
        if (word.rfind("--", 0) != 0) {
            if (!line.Command) {
                line.Command = FindCommand(word);
                if (!line.Command) throw TUsageError{word + ": no such command"};
            } else {
                line.Operands.push_back(word);
            }
            continue;
        }
        const TOption* option = FindOption(word);
        if (!option) throw TUsageError{word + ": no such option"};
        if (!option->Value) {
            given.emplace_back(option, "");
            continue;
        }
        if (i + 1 >= argc) throw TUsageError{word + ": " + option->Value + " missing after it"};
        given.emplace_back(option, argv[++i]);
    }
    if (!line.Command) throw TUsageError{"no command"};
    const TCommand& command = *line.Command;
    if (line.Operands.size() > command.Operands.size())
        throw TUsageError{line.Operands[command.Operands.size()] + ": one word too many for " + command.Name};
    if (line.Operands.size() < command.Required)
        throw TUsageError{std::string(command.Name) + ": " + command.Operands[line.Operands.size()] + " missing"};
    for (auto o = given.begin(); o != given.end(); ++o) {
        const auto& [option, value] = *o;
        if (!(option->Commands & command.Id))
            throw TUsageError{std::string(option->Name) + ": no option of " + command.Name};
        // An option of one value given again would replace the first without a word.
        const auto first = std::find_if(given.begin(), o, [&](const auto& g) { return g.first == option; });
        if (!option->Repeats && first != o)
            throw TUsageError{std::string(option->Name) + (option->Value ? " " + value : "") + ": " + option->Name +
                              " is given once" + (option->Value ? " (it was given " + first->second + " before)" : "")};
        option->Take(line, value);
    }
    if (!line.OpenAt.empty()) throw TUsageError{line.OpenAt + ": no --set, --click or --press follows it"};
    return line;
}

// What the panels told while the project was loaded goes to the error output, as a run's messages do.
void LoadProjectTelling(TFormMain* Host, const std::string& FileName) {
    LoadProject(Host, FileName);
    for (const TQvPanelMessage& m : Host->LoadMessages()) std::fprintf(stderr, "qvhost: %s\n", m.Line().c_str());
}

void PrintSummary(const TQvRunSummary& Summary) {
    for (const std::string& line : SummaryLines(Summary)) std::printf("%s\n", line.c_str());
    for (const std::string& line : TroubleLines(Summary)) std::fprintf(stderr, "qvhost: %s\n", line.c_str());
}

int ListClasses(const TCommandLine&) {
    std::printf("class\tdescription\tdependencies\n");
    for (const std::string& line : ListPanelClasses()) std::printf("%s\n", line.c_str());
    return 0;
}

int ResaveProject(const TCommandLine& Line) {
    const std::unique_ptr<TFormMain> host(New<TFormMain>(nullptr));
    LoadProjectTelling(host.get(), Line.Operands[0]);
    SaveProject(host.get(), Line.Operands[1]);
    std::printf("resaved %s as %s\n", Line.Operands[0].c_str(), Line.Operands[1].c_str());
    return 0;
}

int RunHeadless(const TCommandLine& Line) {
    // A first SIGINT, SIGTERM or SIGHUP, from the load on, ends the run as its time running out does; a
    // second one at once.
    const TInterruptScope interrupts;
    TFormMain host(nullptr);
    LoadProjectTelling(&host, Line.Operands[0]);
    const TQvRunSummary summary = RunProject(&host, Line.Run, isatty(fileno(stdout)) ? stdout : nullptr);
    PrintSummary(summary);
    return RunExitCode(summary);
}

int ShowOnDisplay(const TCommandLine& Line) {
    std::string why;
    if (!OpenDisplay(&why)) {
        std::fprintf(stderr, "qvhost: cannot show %s: the display could not be opened: %s\n", Line.Operands[0].c_str(),
                     why.c_str());
        return 1;
    }
    // The display closes after every window has gone.
    struct TDisplayScope {
        ~TDisplayScope() { CloseDisplay(); }
    } display;
    // A signal ends the program as a close of its window does, told with the signal; the application
    // ends at once, so that a dialog waiting for the person gives up as well.
    const TInterruptScope interrupts([] { Application->Terminate(); });
    TFormMain host(nullptr);
    LoadProjectTelling(&host, Line.Operands[0]);
    TQvShow show(&host, Line.Operands[0]);
    const TQvRunSummary summary = show.Run(Line.Design, Line.Run.Sets);
    PrintSummary(summary);
    // What the person saw needs no exit code; an error or a signal does.
    return summary.Errors.empty() && !summary.Signal ? RunExitOk : RunExitCode(summary);
}

int ListProperties(const TCommandLine& Line) {
    TFormMain host(nullptr);
    LoadProjectTelling(&host, Line.Operands[0]);
    const std::vector<std::string> lines =
        Line.Operands.size() > 1 ? PanelPropertyLines(&host, Line.Operands[1]) : PanelLines(&host);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    return 0;
}

int Main(int argc, char** argv) {
    TCommandLine line;
    try {
        line = ParseCommandLine(argc, argv);
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "qvhost: %s\n%s", e.What.c_str(), UsageText().c_str());
        return 2;
    }
    if (line.Help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    try {
        LoadPlugins(line.Plugins);
        return line.Command->Do(line);
    } catch (const Exception& e) {
        std::fprintf(stderr, "qvhost: %s\n", e.Message().c_str());
        return 1;
    }
}
}  // namespace

int main(int argc, char** argv) { return RunProgram("qvhost", [&] { return Main(argc, argv); }); }
