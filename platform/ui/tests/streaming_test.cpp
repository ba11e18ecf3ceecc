#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/stream/filer.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/timer.h"
#include "platform/ui/treeview.h"

TEST(Streaming, AFormWithNestedControlsRoundTripsThroughTheTextForm) {
    TForm form(nullptr);
    form.SetName("FormTest");
    form.SetCaption("Saved");
    form.SetBorderStyle(bsDialog);
    auto* panel = new TPanel(&form);
    panel->SetName("PNLMain");
    panel->SetParent(&form);
    panel->SetBounds(5, 6, 100, 50);
    panel->SetAlign(alTop);
    panel->SetBevelOuter(bvLowered);
    auto* label = new TLabel(&form);
    label->SetName("LBLName");
    label->SetParent(panel);
    label->SetCaption("Name:");
    auto* timer = new TTimer(&form);
    timer->SetName("TMRPoll");
    timer->SetInterval(250);
    const std::string text = ComponentToText(&form);
    EXPECT_NE(text.find("object PNLMain: TPanel"), std::string::npos) << text;
    EXPECT_NE(text.find("BevelOuter = bvLowered"), std::string::npos) << text;
    EXPECT_NE(text.find("Align = alTop"), std::string::npos) << text;

    TForm copy(nullptr);
    ReadComponentTextInto(text, &copy);
    EXPECT_EQ(copy.Caption(), "Saved");
    EXPECT_EQ(copy.BorderStyle(), bsDialog);
    auto* p = dynamic_cast<TPanel*>(copy.FindComponent("PNLMain"));
    auto* l = dynamic_cast<TLabel*>(copy.FindComponent("LBLName"));
    auto* t = dynamic_cast<TTimer*>(copy.FindComponent("TMRPoll"));
    ASSERT_TRUE(p && l && t);
    EXPECT_EQ(p->Parent(), &copy);
    EXPECT_EQ(l->Parent(), p);
    EXPECT_EQ(l->Caption(), "Name:");
    EXPECT_EQ(p->Align(), alTop);
    EXPECT_EQ(t->Interval(), 250u);
    EXPECT_EQ(GetPropText(p, "Font.Color"), "clWindowText");
}

TEST(Streaming, APictureClaimingAHugeImageIsRefusedWithAClearError) {
    std::ifstream in(std::string(QV_TEST_DATA) + "/form_image_jpeg_huge.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find("TImage"), std::string::npos);
    TForm owner(nullptr);
    try {
        ReadComponentFromText(text, &owner);
        ADD_FAILURE() << "read";
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message().find("32767 x 32767 pixels is larger than allowed"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(Streaming, AControlsOwnPartsAreNotWrittenAndReadBackOnce) {
    TTreeView tree(nullptr);
    tree.SetName("Tree");
    const std::string text = ComponentToText(&tree);
    EXPECT_EQ(text.find("TScrollBar"), std::string::npos) << text;
    TTreeView copy(nullptr);
    ReadComponentTextInto(text, &copy);
    EXPECT_EQ(ComponentToText(&copy), text);
    EXPECT_EQ(copy.ControlCount(), tree.ControlCount());
}
