// The user menu's stream properties: a project of an analog-input panel and a user menu whose
// "FakeUserMenu" value is the input (its items may name the panel and its properties).
#include <string>

#include "fuzz/fuzzing.h"
#include "fuzz/panels.h"
#include "plugins/datasource/QvADinPanel.h"
#include "plugins/operator/choicebar/UQvUserMenu.h"

namespace {
const std::string Project = std::string("object Worksheet: TQvPageControl\n"
                                        "  object Page1: TQvPanelTabPage\n") +
                            FuzzSourcePanel +
                            "    object Menu1: TQvUserMenu\n"
                            "      FakeUserMenu = @0\n"
                            "    end\n"
                            "  end\n"
                            "end\n";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzPanelPlugin({TQvRkADPanel::StaticClass(), TQvUserMenu::StaticClass()});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzProject(FuzzPanelProject(Project, data, size));
    return 0;
}
