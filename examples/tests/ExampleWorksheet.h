#pragma once
// What the example worksheets' tests share beside their files: the text of an analog-input panel on
// the simulated board, and the panels and properties of a loaded project.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "examples/tests/ExampleFiles.h"
#include "framework/UZmBaseTools.h"
#include "host/QvHost.h"
#include "host/QvRun.h"
#include "toolkit/UQvPageControl.h"

namespace examples {

// The stream lines of an analog-input panel on "SampleSource" acquiring channels 0 to Count - 1
// with the range -Range .. Range V and these colours.
inline std::string SampleSourceDevice(int Count, const char* const* Colours, int Range = 2) {
    std::string device = "\n        '[QVDEVICESECTION]'\n        'QvDeviceName=SampleSource'\n        'CGL.Count=" +
                         std::to_string(Count) + "'";
    for (int i = 0; i < Count; ++i) device += "\n        'CGL." + std::to_string(i) + "=" + std::to_string(i) + " 1 false'";
    for (int i = 0; i < Count; ++i) {
        device += "\n        '[Channel." + std::to_string(i) + "]'";
        device += "\n        'ChannelPos=" + std::to_string(i) + "'";
        device += "\n        'Unit=V'";
        device += "\n        'Min=" + std::to_string(-Range) + "'";
        device += "\n        'Max=" + std::to_string(Range) + "'";
        device += std::string("\n        'Color=") + Colours[i] + "'";
    }
    return device;
}

// The first panel of that class in the host's project.
template <class T>
T* Panel(TFormMain& Host) {
    for (TQvMSSink* p : PanelsOf(Host.Worksheet())) {
        if (auto* t = dynamic_cast<T*>(p)) return t;
    }
    return nullptr;
}

// A panel's registered property as listed by the host ("name<TAB>type<TAB>unit<TAB>value"), or an
// empty text when the panel has no such property.
inline std::string PropertyLine(TFormMain& Host, const std::string& Panel, const std::string& Property) {
    for (const std::string& line : PanelPropertyLines(&Host, Panel)) {
        if (line.rfind(Property + "\t", 0) == 0) return line;
    }
    return "";
}

// The example is what the host writes of the project that Description describes; the host's text is
// left beside the pictures as Name for a changed example.
inline void ExpectHostWrites(const std::string& Description, const std::string& Example, const std::string& Name) {
    const std::string description = ScratchFile("description_" + Name);
    std::ofstream(description, std::ios::binary) << Description;
    TFormMain host(nullptr);
    LoadProject(&host, description);
    const std::string text = ProjectText(&host);
    const std::string fresh = TempFile(Name);
    std::ofstream(fresh, std::ios::binary) << text;
    EXPECT_EQ(ReadFile(Example), text) << "the example has changed: the host now writes " << fresh << "; copy it to "
                                       << Example;
}

// Saving the loaded example gives its text again, and the saved project loads to the same State;
// answers the State of the example.
template <class StateOf>
std::string ExpectResaveKeeps(const std::string& Example, StateOf State) {
    TFormMain first(nullptr);
    LoadProject(&first, Example);
    const std::string state = State(first);
    const std::string resaved = ScratchFile("resaved_" + std::filesystem::path(Example).filename().string());
    SaveProject(&first, resaved);
    EXPECT_EQ(ReadFile(resaved), ReadFile(Example));
    TFormMain second(nullptr);
    LoadProject(&second, resaved);
    EXPECT_EQ(State(second), state);
    return state;
}

}  // namespace examples
