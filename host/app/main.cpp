// qvhost: the reference host on the command line.
//   qvhost classes [--plugins DIR]            the registered panel classes
//   qvhost resave PROJECT OUT [--plugins DIR] load a project, then save it
//   qvhost run PROJECT [--plugins DIR] [--seconds N] [--set PANEL.PROPERTY=VALUE]...
//              [--finally PANEL.PROPERTY=VALUE]... [--snapshot FILE.png]
//                                             run a project headless and print what it did
//   qvhost props PROJECT PANEL [--plugins DIR] a panel's registered properties
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/QvHost.h"
#include "host/QvRun.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: qvhost classes [--plugins DIR]\n"
                 "       qvhost resave PROJECT OUT [--plugins DIR]\n"
                 "       qvhost run PROJECT [--plugins DIR] [--seconds N] [--set PANEL.PROPERTY=VALUE]...\n"
                 "                  [--finally PANEL.PROPERTY=VALUE]... [--snapshot FILE.png]\n"
                 "       qvhost props PROJECT PANEL [--plugins DIR]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string plugins = ExecutableDir() + "../lib";
    TQvRunOptions run;
    bool runOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool valued = a == "--plugins" || a == "--seconds" || a == "--set" || a == "--finally" || a == "--snapshot";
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
        if (a == "--seconds") {
            TFormatSettings point = FormatSettings;
            point.DecimalSeparator = '.';
            if (!TryStrToFloat(value, run.Seconds, point) || !std::isfinite(run.Seconds) || run.Seconds < 0) {
                std::fprintf(stderr, "qvhost: --seconds needs a number of seconds, at least 0\n");
                return 2;
            }
        } else if (a == "--set") {
            run.Sets.push_back(value);
        } else if (a == "--finally") {
            run.Finally.push_back(value);
        } else {
            run.Snapshot = value;
        }
    }
    if (args.empty()) return Usage();
    if (runOptions && args[0] != "run") return Usage();
    try {
        LoadPlugins(plugins);
        if (args[0] == "classes" && args.size() == 1) {
            for (const std::string& line : ListPanelClasses()) std::printf("%s\n", line.c_str());
            return 0;
        }
        if (args[0] == "resave" && args.size() == 3) {
            const std::unique_ptr<TFormMain> host(New<TFormMain>(nullptr));
            LoadProject(host.get(), args[1]);
            SaveProject(host.get(), args[2]);
            std::printf("resaved %s as %s\n", args[1].c_str(), args[2].c_str());
            return 0;
        }
        if (args[0] == "run" && args.size() == 2) {
            TFormMain host(nullptr);
            LoadProject(&host, args[1]);
            const TQvRunSummary summary = RunProject(&host, run, isatty(fileno(stdout)) ? stdout : nullptr);
            for (const std::string& line : SummaryLines(summary)) std::printf("%s\n", line.c_str());
            return 0;
        }
        if (args[0] == "props" && args.size() == 3) {
            TFormMain host(nullptr);
            LoadProject(&host, args[1]);
            for (const std::string& line : PanelPropertyLines(&host, args[2])) std::printf("%s\n", line.c_str());
            return 0;
        }
        return Usage();
    } catch (const Exception& e) {
        std::fprintf(stderr, "qvhost: %s\n", e.Message().c_str());
        return 1;
    }
}
