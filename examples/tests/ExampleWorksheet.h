#pragma once
// What the example worksheets' tests share beside their files: the text of an analog-input panel on
// the simulated board, and the panels of a loaded project.
#include <string>

#include "examples/tests/ExampleFiles.h"
#include "framework/UZmBaseTools.h"
#include "host/QvHost.h"
#include "toolkit/UQvPageControl.h"

namespace examples {

// The stream lines of an analog-input panel on "SampleSource" acquiring channels 0 to Count - 1
// with the range -2 .. 2 V and these colours.
inline std::string SampleSourceDevice(int Count, const char* const* Colours) {
    std::string device = "\n        '[QVDEVICESECTION]'\n        'QvDeviceName=SampleSource'\n        'CGL.Count=" +
                         std::to_string(Count) + "'";
    for (int i = 0; i < Count; ++i) device += "\n        'CGL." + std::to_string(i) + "=" + std::to_string(i) + " 1 false'";
    for (int i = 0; i < Count; ++i) {
        device += "\n        '[Channel." + std::to_string(i) + "]'";
        device += "\n        'ChannelPos=" + std::to_string(i) + "'";
        device += "\n        'Unit=V'";
        device += "\n        'Min=-2'";
        device += "\n        'Max=2'";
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

}  // namespace examples
