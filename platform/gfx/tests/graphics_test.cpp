#include "platform/gfx/graphics.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/stream/filer.h"
#include "platform/stream/typinfo.h"

TEST(Graphics, SettersNotifyOnlyOnChange) {
    TPen pen;
    int changes = 0;
    pen.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &pen);
        ++changes;
    };
    pen.SetColor(clRed);
    pen.SetColor(clRed);
    pen.SetWidth(0);  // counts as 1: no change
    pen.SetWidth(3);
    pen.SetMode(pmXor);
    pen.SetStyle(psDot);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(pen.Width(), 3);
}

TEST(Graphics, FontSizeAndHeight) {
    TFont font;
    EXPECT_EQ(font.Height(), -11);
    EXPECT_EQ(font.Size(), 8);
    font.SetSize(10);
    EXPECT_EQ(font.Height(), -13);
    font.SetHeight(16);  // a cell height gives a negative size
    EXPECT_EQ(font.Size(), -12);
    TFont printerFont;
    printerFont.SetPixelsPerInch(300);
    font.SetSize(12);
    printerFont.Assign(&font);
    EXPECT_EQ(printerFont.Height(), -50);
    EXPECT_EQ(printerFont.Size(), 12);
}

TEST(Graphics, AssignCopiesEverything) {
    TFont a, b;
    a.SetName("Arial");
    a.SetStyle({fsBold, fsItalic});
    a.SetColor(clRed);
    a.SetOrientation(900);
    a.SetPitch(fpFixed);
    a.SetCharset(SYMBOL_CHARSET);
    b.Assign(&a);
    EXPECT_EQ(b.Data(), a.Data());
    TBrush brush;
    TPen pen;
    EXPECT_THROW(brush.Assign(&pen), EConvertError);
}

TEST(Graphics, PublishedPropertiesStreamAsIdentifiers) {
    TFont font;
    EXPECT_EQ(GetPropText(&font, "Color"), "clWindowText");
    SetPropText(&font, "Color", "clBtnFace");
    EXPECT_EQ(font.Color(), clBtnFace);
    SetPropText(&font, "Style", "[fsBold, fsUnderline]");
    EXPECT_TRUE(font.Style().Contains(fsUnderline));
    EXPECT_EQ(GetPropText(&font, "Style"), "[fsBold, fsUnderline]");
    EXPECT_EQ(GetPropText(&font, "Charset"), "DEFAULT_CHARSET");
    const TPropInfo* height = GetPropInfo(TFont::StaticClass(), "Height");
    ASSERT_NE(height, nullptr);
    EXPECT_TRUE(height->IsDefaultValue(&font));
    EXPECT_FALSE(GetPropInfo(TFont::StaticClass(), "Size")->IsStored(&font));
    TPen pen;
    SetPropText(&pen, "Mode", "pmNotXor");
    EXPECT_EQ(pen.Mode(), pmNotXor);
    TBrush brush;
    SetPropText(&brush, "Style", "bsClear");
    EXPECT_EQ(brush.Style(), bsClear);
}

TEST(Graphics, PenModesOnRgb) {
    EXPECT_EQ(ApplyPenMode(pmXor, 0x00FF00, 0x0F0F0F), 0x0FF00Fu);
    EXPECT_EQ(ApplyPenMode(pmNotXor, 0x00FF00, 0x0F0F0F), 0xF00FF0u);
    EXPECT_EQ(ApplyPenMode(pmMaskPenNot, 0xFFFFFF, 0x0F0F0F), 0xF0F0F0u);
    EXPECT_EQ(ApplyPenMode(pmNot, 0, 0xFF000000 | 0x0F0F0F), 0xF0F0F0u);  // alpha is not touched
}

namespace {
// A component with a font and a picture, as controls publish them.
class TFontHolder : public TComponent {
    QV_CLASS(TFontHolder, TComponent)
public:
    using TComponent::TComponent;
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* value) { FFont->Assign(value); }

private:
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
};
}  // namespace

PUBLISHED(TFontHolder, TComponent, PROPERTY("Font", &TFontHolder::Font, &TFontHolder::SetFont));

TEST(Graphics, FontInTheTextFormOfAComponent) {
    TFontHolder holder(nullptr);
    holder.SetName("Holder");
    holder.Font()->SetColor(clRed);
    holder.Font()->SetStyle({fsBold});
    const std::string text = ComponentToText(&holder);
    EXPECT_NE(text.find("Font.Color = clRed"), std::string::npos) << text;
    EXPECT_NE(text.find("Font.Style = [fsBold]"), std::string::npos) << text;
    EXPECT_EQ(text.find("Font.Height"), std::string::npos) << text;  // the default is not written
    TFontHolder copy(nullptr);
    ReadComponentTextInto(text, &copy);
    EXPECT_EQ(copy.Font()->Color(), clRed);
    EXPECT_EQ(copy.Font()->Style(), TFontStyles{fsBold});
}
