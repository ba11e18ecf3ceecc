// "Dio.ini" beside the program, the digital-input settings per board driver: the analog-input module
// reads them when its digital input is switched on, and the analog-input panel when it loads a project
// that reads the digital input of the simulated board "Sim" (driver SIMDRV, whose section the input
// may hold).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "daq/UQvRkSubsysAD.h"
#include "fuzz/fuzzing.h"
#include "fuzz/panels.h"
#include "platform/core/exception.h"
#include "platform/core/fileutils.h"
#include "platform/core/variant.h"
#include "plugins/datasource/QvADinPanel.h"

namespace {

const char* const Project =
    "object Worksheet: TQvPageControl\n"
    "  object Page1: TQvPanelTabPage\n"
    "    object AD1: TQvRkADPanel\n"
    "      QvDataSourcePropertiesEx = (\n"
    "        '[QVDEVICESECTION]'\n"
    "        'QvDeviceName=Sim'\n"
    "        'ReadDigitalInput=1'\n"
    "        'CGL.Count=2'\n"
    "        'CGL.0=0 1 false'\n"
    "        'CGL.1=16 1 false'\n"
    "        '[Channel.0]'\n"
    "        'ChannelPos=0'\n"
    "        '[Channel.1]'\n"
    "        'ChannelPos=16'\n"
    "        '[DigtalInputChannels]'\n"
    "        'ChannelCount=1'\n"
    "        '[BitChannel.0]'\n"
    "        'ChannelPos=2')\n"
    "    end\n"
    "  end\n"
    "end\n";

std::string DioIni() { return ExecutableDir() + "Dio.ini"; }

void RemoveDioIni() { std::remove(DioIni().c_str()); }

Variant Property(TQvRkModule& Module, const std::string& Key, Variant Value, bool Read) {
    for (const auto& item : Module.GetProperties())
        if (item->Name == Key) item->GetSet(item.get(), Read, false, Value);
    return Value;
}

// The module on the simulated board with its digital input on: the settings as it read them, and a
// channel list with the digital-input entry.
void SwitchModuleDigitalInputOn() {
    HDEV board = 0;
    FuzzCheck(qzDaInitialize("Sim", board) == QZNOERROR, "the simulated board does not open");
    try {
        std::unique_ptr<TQvRkSubsysAD> module(New<TQvRkSubsysAD>("Sim", board, 0, 0));
        Property(*module, "ReadDigitalIn", 1, false);
        Property(*module, "NrOfDigitalInputAD", Variant(), true);
        Property(*module, "DIOPositionAD", Variant(), true);
        Variant list = VarArrayOfTexts({"0 1 false", "3 2 false"});
        module->CSRCGL(nullptr, false, false, list);
        uint32_t first = 0;
        module->CreateItemDefinitions(first);
    } catch (const Exception& e) {
        FuzzRefused(e);
    }
    FuzzCheck(qzDaTerminate(board) == QZNOERROR, "the simulated board does not close");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzPanelPlugin({TQvRkADPanel::StaticClass()});
    std::atexit(RemoveDioIni);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(DioIni(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.flush()) FuzzFail("cannot write " + DioIni());
    }
    SwitchModuleDigitalInputOn();
    FuzzProject(Project);
    return 0;
}
