// The channel collector's and selector's stream properties: a project of an analog-input panel, a
// collector whose "QvSynchonizerPropertiesEx" value is the first piece of the input and a selector of
// the panel whose "SelectorProperties" value is the second.
#include <string>

#include "fuzz/fuzzing.h"
#include "fuzz/panels.h"
#include "plugins/datasource/QvADinPanel.h"
#include "plugins/datasource/UZmCollector.h"
#include "plugins/datasource/UZmSelector.h"

namespace {
const std::string Project = std::string("object Worksheet: TQvPageControl\n"
                                        "  object Page1: TQvPanelTabPage\n") +
                            FuzzSourcePanel +
                            "    object Collector1: TZmCollector\n"
                            "      QvSynchonizerPropertiesEx = @0\n"
                            "    end\n"
                            "    object Selector1: TZmSelector\n"
                            "      MeasureSource = AD1\n"
                            "      SelectorProperties = @1\n"
                            "    end\n"
                            "  end\n"
                            "end\n";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzPanelPlugin({TQvRkADPanel::StaticClass(), TZmCollector::StaticClass(), TZmSelector::StaticClass()});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzProject(FuzzPanelProject(Project, data, size));
    return 0;
}
