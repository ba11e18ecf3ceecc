// qvhost: the reference host on the command line.
//   qvhost classes [--plugins DIR]            the registered panel classes
//   qvhost resave PROJECT OUT [--plugins DIR] load a project, then save it
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/QvHost.h"
#include "platform/core/fileutils.h"

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: qvhost classes [--plugins DIR]\n"
                 "       qvhost resave PROJECT OUT [--plugins DIR]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string plugins = ExecutableDir() + "../lib";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--plugins") {
            if (i + 1 >= argc) return Usage();
            plugins = argv[++i];
        } else {
            args.push_back(a);
        }
    }
    if (args.empty()) return Usage();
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
        return Usage();
    } catch (const Exception& e) {
        std::fprintf(stderr, "qvhost: %s\n", e.Message().c_str());
        return 1;
    }
}
