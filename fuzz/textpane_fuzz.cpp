// The label panel's stream properties: a project of an analog-input panel and a label on it whose
// "FakePureLabelProperties" value is the input.
#include <string>

#include "fuzz/fuzzing.h"
#include "fuzz/panels.h"
#include "plugins/datasource/QvADinPanel.h"
#include "plugins/operator/textpane/UQvPureLabel.h"

namespace {
const std::string Project = std::string("object Worksheet: TQvPageControl\n"
                                        "  object Page1: TQvPanelTabPage\n") +
                            FuzzSourcePanel +
                            "    object Label1: TQvPureLabel\n"
                            "      MeasureSource = AD1\n"
                            "      FakePureLabelProperties = @0\n"
                            "    end\n"
                            "  end\n"
                            "end\n";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzPanelPlugin({TQvRkADPanel::StaticClass(), TQvPureLabel::StaticClass()});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzProject(FuzzPanelProject(Project, data, size));
    return 0;
}
