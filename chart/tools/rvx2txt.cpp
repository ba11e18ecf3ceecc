// rvx2txt FILE.rvx                  the chunks of the file, one line each after a line of column names
// rvx2txt FILE.rvx OUT.txt [--sep S] the text export of the file into OUT.txt ("-": the standard
//                                   output), separator S (default: a tab; "\t" stands for one)
// rvx2txt --help                    this usage
// Exit codes: 0 done, 1 a file that cannot be read or written, is cut, or an output that is the input,
// 2 a wrong usage, which names the wrong word first (a file whose name starts with "--" is given as
// ./--NAME).
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "chart/UHVKDataObjects.h"
#include "platform/core/fileidentity.h"
#include "platform/core/program.h"
#include "platform/core/sysutils.h"

namespace {

const char* const UsageText =
    "usage: rvx2txt FILE.rvx\n"
    "       rvx2txt FILE.rvx OUT.txt|- [--sep S]\n"
    "       rvx2txt --help\n";

// Wrong usage: what was wrong, then the usage.
int Usage(const std::string& What) {
    std::fprintf(stderr, "rvx2txt: %s\n%s", What.c_str(), UsageText);
    return 2;
}

// The separator as given, with each "\t" a tab.
std::string Separator(const std::string& given) {
    std::string s;
    for (size_t i = 0; i < given.size(); ++i) {
        if (given.compare(i, 2, "\\t") == 0) {
            s += '\t';
            ++i;
        } else {
            s += given[i];
        }
    }
    return s;
}

void ListChunks(THVKDataObjectsRVX& file) {
    if (file.GetDataObjectCount() == 0) return;
    std::puts("chunk\tname\tunit\ttype\txchannel\txindex\tsamples\txstart\txstep\tscale\toffset\tymin\tymax");
    const TFormatSettings& fs = InvariantFormatSettings();
    for (int i = 0; i < file.GetDataObjectCount(); ++i) {
        THVKDataObject* c = file.GetDataObject(static_cast<uint32_t>(i));
        std::string line = std::to_string(i) + '\t' + c->Name + '\t' + c->Unit + '\t' + std::to_string(c->DataType) +
                           '\t' + (c->IsXChannel ? "1" : "0") + '\t' + std::to_string(c->XChannelIndex) + '\t' +
                           std::to_string(c->SampleCount);
        for (double v : {c->XStart, c->XStep, c->Scale, c->Offset, c->YMin, c->YMax}) line += '\t' + FloatToStr(v, fs);
        std::puts(line.c_str());
    }
}

// Whether output ("-": the standard output) is the open data file: the same name, or a link of either
// kind to it.
bool IsInput(const THVKDataObjectsRVX& file, const std::string& output) {
    const std::optional<TFileIdentity> in = FileIdentity(file.FileHandle());
    return in && in == (output == "-" ? FileIdentity(STDOUT_FILENO) : FileIdentity(output));
}

int Main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    std::string separator = "\t";
    bool separated = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--sep") {
            if (i + 1 >= argc) return Usage("--sep: S missing after it");
            separator = Separator(argv[++i]);
            if (separator.empty()) return Usage("the separator is empty");
            separated = true;
        } else if (word.rfind("--", 0) == 0) {
            return Usage(word + ": no such option");
        } else {
            files.push_back(word);
        }
    }
    if (files.empty()) return Usage("FILE.rvx missing");
    if (files.size() > 2) return Usage(files[2] + ": one word too many");
    if (separated && files.size() < 2) return Usage("--sep: only with OUT.txt");
    const std::string input = files[0];
    try {
        THVKDataObjectsRVX file(input);
        // A file cut inside its first chunk header is a file without chunks, as one of a header alone.
        if (file.GetDataObjectCount() == 0) std::fprintf(stderr, "rvx2txt: %s: %s\n", input.c_str(), RVXHoldsNoData);
        const bool exporting = files.size() > 1;
        const std::string output = exporting ? files[1] : "";
        if (exporting && IsInput(file, output)) {
            std::fprintf(stderr, "rvx2txt: %s: the output is the input file; nothing written\n",
                         output == "-" ? "the standard output" : output.c_str());
            return 1;
        }
        const std::string cut = RVXCutText(file.Cut());
        if (!cut.empty())
            std::fprintf(stderr, "rvx2txt: %s: %s%s\n", input.c_str(), cut.c_str(),
                         exporting ? "; the text export is incomplete" : "");
        if (!exporting)
            ListChunks(file);
        else if (output == "-")
            file.DumpToAscii(STDOUT_FILENO, separator);
        else
            file.DumpToAscii(output, separator);
        if (!cut.empty()) return 1;
    } catch (const Exception& e) {
        std::fprintf(stderr, "rvx2txt: %s: %s\n", input.c_str(), e.Message().c_str());
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) { return RunProgram("rvx2txt", [&] { return Main(argc, argv); }); }
