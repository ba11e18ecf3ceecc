// The oscilloscope's stream properties: a project of an analog-input panel and an oscilloscope on it
// whose "FakeQvOscilloscopeProperties" value is the first piece of the input and "ChannelOverrides" the
// second.
#include <string>

#include "fuzz/fuzzing.h"
#include "fuzz/panels.h"
#include "plugins/datasource/QvADinPanel.h"
#include "plugins/scope/UQvGrafyx.h"

namespace {
const std::string Project = std::string("object Worksheet: TQvPageControl\n"
                                        "  object Page1: TQvPanelTabPage\n") +
                            FuzzSourcePanel +
                            "    object Scope1: TQvOscilloscope\n"
                            "      MeasureSource = AD1\n"
                            "      FakeQvOscilloscopeProperties = @0\n"
                            "      ChannelOverrides = @1\n"
                            "    end\n"
                            "  end\n"
                            "end\n";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzPanelPlugin({TQvRkADPanel::StaticClass(), TQvOscilloscope::StaticClass()});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzProject(FuzzPanelProject(Project, data, size));
    return 0;
}
