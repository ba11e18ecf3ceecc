// rvx2txt FILE.rvx                  one line per chunk: index, name, unit, element type, x-channel flag,
//                                   x-channel index, sample count, x start, x step, scale, offset,
//                                   y min, y max (tab-separated)
// rvx2txt FILE.rvx OUT.txt [--sep S] the text export of the file, separator S (default: a tab)
#include <cstdio>
#include <string>

#include "chart/UHVKDataObjects.h"
#include "platform/core/program.h"
#include "platform/core/sysutils.h"

namespace {

int Usage() {
    std::fputs("usage: rvx2txt FILE.rvx [OUT.txt [--sep S]]\n", stderr);
    return 1;
}

void ListChunks(THVKDataObjectsRVX& file) {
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

int Main(int argc, char** argv) {
    std::string separator = "\t";
    if (argc == 5 && std::string(argv[3]) == "--sep")
        separator = argv[4];
    else if (argc != 2 && argc != 3)
        return Usage();
    try {
        THVKDataObjectsRVX file(argv[1]);
        // A file cut inside its first chunk header is a file without chunks, as one of a header alone.
        if (file.GetDataObjectCount() == 0) std::fprintf(stderr, "rvx2txt: %s: %s\n", argv[1], RVXHoldsNoData);
        if (argc == 2)
            ListChunks(file);
        else
            file.DumpToAscii(argv[2], separator);
    } catch (const Exception& e) {
        std::fprintf(stderr, "rvx2txt: %s: %s\n", argv[1], e.Message().c_str());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) { return RunProgram("rvx2txt", [&] { return Main(argc, argv); }); }
