// The picture box's stream properties: a project of an analog-input panel and a picture box on it
// whose "FakePictureBoxProperties" value is the first piece of the input and whose one picture's
// "Picture" value is the second.
#include <string>

#include "fuzz/fuzzing.h"
#include "fuzz/panels.h"
#include "plugins/datasource/QvADinPanel.h"
#include "plugins/operator/imagepane/UQvPictureBox.h"

namespace {
const std::string Project = std::string("object Worksheet: TQvPageControl\n"
                                        "  object Page1: TQvPanelTabPage\n") +
                            FuzzSourcePanel +
                            "    object PictureBox1: TQvPictureBox\n"
                            "      MeasureSource = AD1\n"
                            "      PictureCollection = <\n"
                            "        item\n"
                            "          Picture = @1\n"
                            "        end>\n"
                            "      FakePictureBoxProperties = @0\n"
                            "    end\n"
                            "  end\n"
                            "end\n";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzPanelPlugin({TQvRkADPanel::StaticClass(), TQvPictureBox::StaticClass()});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzProject(FuzzPanelProject(Project, data, size));
    return 0;
}
