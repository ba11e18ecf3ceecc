// The analog-input panel's stream properties: a project of one panel on the simulated board whose
// "QvDataSourcePropertiesEx" value is the input.
#include "fuzz/fuzzing.h"
#include "fuzz/panels.h"
#include "plugins/datasource/QvADinPanel.h"

namespace {
const char* const Project =
    "object Worksheet: TQvPageControl\n"
    "  object Page1: TQvPanelTabPage\n"
    "    object AD1: TQvRkADPanel\n"
    "      QvDataSourcePropertiesEx = @0\n"
    "    end\n"
    "  end\n"
    "end\n";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzPanelPlugin({TQvRkADPanel::StaticClass()});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzProject(FuzzPanelProject(Project, data, size));
    return 0;
}
