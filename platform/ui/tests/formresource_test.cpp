#include "platform/ui/formresource.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

namespace {

const TFormResource Dialog{"ui/tests/Dialog.form",
                           "object FormDialog: TForm\n"
                           "  Caption = 'Settings'\n"
                           "  BorderStyle = bsDialog\n"
                           "  object PNLTop: TPanel\n"
                           "    Height = 40\n"
                           "    Align = alTop\n"
                           "    BevelOuter = bvNone\n"
                           "    object LBLName: TLabel\n"
                           "      Left = 8\n"
                           "      Top = 12\n"
                           "      Caption = 'Name:'\n"
                           "    end\n"
                           "  end\n"
                           "  object BTNOk: TButton\n"
                           "    Left = 8\n"
                           "    Top = 60\n"
                           "    Caption = 'OK'\n"
                           "    Default = True\n"
                           "  end\n"
                           "end\n"};

}  // namespace

TEST(FormResource, TheFormTakesItsPropertiesAndOwnsTheControlsNestedInTheirParents) {
    TForm form(nullptr);
    LoadFormResource(&form, Dialog);
    EXPECT_EQ(form.Name(), "FormDialog");
    EXPECT_EQ(form.Caption(), "Settings");
    EXPECT_EQ(form.BorderStyle(), bsDialog);
    TPanel* top = FormComponent<TPanel>(&form, "PNLTop");
    TLabel* name = nullptr;
    BindFormField(&form, name, "LBLName");
    TButton* ok = FormComponent<TButton>(&form, "BTNOk");
    EXPECT_EQ(top->Parent(), &form);
    EXPECT_EQ(top->Align(), alTop);
    EXPECT_EQ(top->Width(), form.ClientWidth());
    EXPECT_EQ(name->Owner(), &form);
    EXPECT_EQ(name->Parent(), top);
    EXPECT_EQ(name->Caption(), "Name:");
    EXPECT_EQ(ok->Parent(), &form);
    EXPECT_TRUE(ok->Default());
    EXPECT_EQ(ok->Top(), 60);
}

TEST(FormResource, AFormThatBuildsOnAnotherAddsToWhatTheBaseLoaded) {
    TForm form(nullptr);
    LoadFormResource(&form, Dialog);
    const TFormResource more{"ui/tests/More.form",
                             "inherited FormMore: TForm\n"
                             "  inherited PNLTop: TPanel\n"
                             "    Height = 50\n"
                             "    object EDTName: TEdit\n"
                             "      Left = 60\n"
                             "    end\n"
                             "  end\n"
                             "end\n"};
    LoadFormResource(&form, more);
    EXPECT_EQ(form.Name(), "FormMore");
    TPanel* top = FormComponent<TPanel>(&form, "PNLTop");
    EXPECT_EQ(top->Height(), 50);
    EXPECT_EQ(FormComponent<TEdit>(&form, "EDTName")->Parent(), top);
    EXPECT_EQ(FormComponent<TLabel>(&form, "LBLName")->Parent(), top);
}

TEST(FormResource, AFaultInTheTextNamesTheFormTheFileAndTheLine) {
    const struct {
        const char* Text;
        const char* Says;
    } cases[] = {
        {"object F: TForm\n  object X: TNoSuchControl\n  end\nend\n", "Line 2: Class TNoSuchControl not found"},
        {"object F: TForm\n  object B: TButton\n    Left = 8\n    Colour = clRed\n  end\nend\n",
         "Line 4: Error reading B.Colour: Property Colour does not exist"},
        {"object F: TForm\n  object B: TButton\n    Align = alMiddle\n  end\nend\n", "Line 3: Error reading B.Align"},
        {"object F: TForm\n  Width = 'wide'\nend\n", "Line 2: Error reading F.Width"},
        {"object F: TForm\n  object B: TButton\n    Left = 8\nend\n", "Line 1: Missing end of object F"},
        {"object F: TPanel\nend\n", "Line 1: Class TPanel does not match TForm"},
    };
    for (const auto& c : cases) {
        TForm form(nullptr);
        try {
            LoadFormResource(&form, TFormResource{"ui/tests/Broken.form", c.Text});
            ADD_FAILURE() << "loaded: " << c.Text;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message().rfind("Form TForm (ui/tests/Broken.form): ", 0), 0u) << e.Message();
            EXPECT_NE(e.Message().find(c.Says), std::string::npos) << e.Message();
        }
        EXPECT_EQ(form.ComponentCount(), 0) << c.Text;
    }
}

TEST(FormResource, AControlTheCodeLooksForMustBeInTheFormWithItsClass) {
    TForm form(nullptr);
    LoadFormResource(&form, Dialog);
    const struct {
        const char* Name;
        const char* Says;
    } cases[] = {{"BTNCancel", "Form TForm has no TButton named BTNCancel"},
                 {"LBLName", "Form TForm has no TButton named LBLName"}};
    for (const auto& c : cases) {
        try {
            FormComponent<TButton>(&form, c.Name);
            ADD_FAILURE() << c.Name;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), c.Says);
        }
    }
}

// A label's size, its caption and its auto size come in the order of the published properties, so a
// label that does not size itself keeps the size the file gives, and one that does is sized to its
// caption once read, whatever size the file gives.
TEST(FormResource, ALabelIsSizedOnceItIsRead) {
    TForm form(nullptr);
    LoadFormResource(&form, TFormResource{"ui/tests/Labels.form",
                                          "object F: TForm\n"
                                          "  object Fixed: TLabel\n    Width = 20\n    Height = 21\n"
                                          "    Caption = 'A longer caption'\n    AutoSize = False\n  end\n"
                                          "  object Sized: TLabel\n    Width = 3\n    Height = 4\n"
                                          "    Caption = 'A longer caption'\n  end\n"
                                          "end\n"});
    const TLabel* fixed = FormComponent<TLabel>(&form, "Fixed");
    EXPECT_EQ(fixed->Width(), 20);
    EXPECT_EQ(fixed->Height(), 21);
    TLabel reference(nullptr);
    reference.SetCaption("A longer caption");
    const TLabel* sized = FormComponent<TLabel>(&form, "Sized");
    EXPECT_EQ(sized->Width(), reference.Width());
    EXPECT_EQ(sized->Height(), reference.Height());
    EXPECT_GT(sized->Width(), 20);
}

// The track bar turns its size with its orientation in code; from a form file, which gives its size
// before its orientation, it keeps the size the file gives.
TEST(FormResource, AVerticalTrackBarKeepsTheSizeItsFileGives) {
    TForm form(nullptr);
    LoadFormResource(&form, TFormResource{"ui/tests/Slider.form",
                                          "object F: TForm\n  object Slider: TTrackBar\n    Width = 25\n"
                                          "    Height = 265\n    Orientation = trVertical\n  end\nend\n"});
    TTrackBar* slider = FormComponent<TTrackBar>(&form, "Slider");
    EXPECT_EQ(slider->Orientation(), trVertical);
    EXPECT_EQ(slider->Width(), 25);
    EXPECT_EQ(slider->Height(), 265);
    slider->SetOrientation(trHorizontal);
    EXPECT_EQ(slider->Width(), 265);
    EXPECT_EQ(slider->Height(), 25);
}
