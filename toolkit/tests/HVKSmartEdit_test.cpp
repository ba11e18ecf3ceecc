#include "toolkit/HVKSmartEdit.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/sysutils.h"
#include "platform/core/variant.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

namespace {

class SmartEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        FForm = std::make_unique<TForm>(nullptr);
        FEdit = new THVKSmartEdit(FForm.get());
        FEdit->SetParent(FForm.get());
        FOther = new TEdit(FForm.get());
        FOther->SetParent(FForm.get());
        FOther->SetTop(40);
        FForm->Show();
    }
    // Types into a fresh edit of the kind, as a user does, and answers what the edit holds.
    std::string Typed(TSmartEditInputKind kind, const std::string& keys) {
        FEdit->SetInputKind(kind);
        FEdit->SetText("");
        FEdit->SetFocus();
        SimulateTyping(FEdit, keys);
        return FEdit->Text();
    }

    TFormatSettingsGuard FSettings{'.'};
    std::unique_ptr<TForm> FForm;
    THVKSmartEdit* FEdit = nullptr;
    TEdit* FOther = nullptr;
};

}  // namespace

TEST_F(SmartEditTest, EachKindKeepsOnlyTheCharactersItAllows) {
    const struct {
        TSmartEditInputKind kind;
        const char* keys;
        const char* text;
    } cases[] = {
        {SmartEditInt, "-12a3.4", "1234"},
        {SmartEditFloat, "1E-3", "1E-3"},
        {SmartEditFloat, "-1E-3", "-1E3"},        // a second minus anywhere is refused
        {SmartEditFloat, "1.5.", "1.5"},          // a second point is refused
        {SmartEditFloat, "1..5", "1.5"},          // nor right after another separator
        {SmartEditFloat, "1,5", "1.5"},           // the other separator becomes the process's
        {SmartEditFloat, "2e5x", "2e5"},          // e counts as E, and stays as typed
        {SmartEditFloat, "3e5E", "3e5E"},         // a lower-case e in the text is no E
        {SmartEditAll, "any thing: <>?*", "any thing: <>?*"},
        {SmartPhone, "+49 (0)30/12-3\\4x", "+49(0)30/12-3\\4"},
        {SmartEmail, "a@b@c", "a@bc"},
        {SmartName, "Tank 1_a+b-c!#,.:@[]~", "Tank 1_a+b-c"},
        {SmartName, "M\xC3\xBC\xC2\xA7r", "M\xC3\xBCr"},  // the section sign goes, a u-umlaut stays
        {SmartFolder, "/data/run:1<2>\"*?x", "datarun12x"},
        {SmartFolder, "C\\runs\\2024 march", "C\\runs\\2024 march"},
    };
    for (const auto& c : cases) EXPECT_EQ(Typed(c.kind, c.keys), c.text) << c.kind << " " << c.keys;
}

TEST_F(SmartEditTest, SelectingAllLetsTheSeparatorBeTypedAgain) {
    Typed(SmartEditFloat, "1.5");
    SimulateTyping(FEdit, "3.");
    EXPECT_EQ(FEdit->Text(), "1.53");
    FEdit->SelectAll();
    SimulateTyping(FEdit, ".");
    EXPECT_EQ(FEdit->Text(), ".");
}

TEST_F(SmartEditTest, CopyPasteAndCutAreNeverRefused) {
    for (TSmartEditInputKind kind : {SmartEditInt, SmartEditFloat, SmartPhone, SmartName, SmartFolder}) {
        FEdit->SetInputKind(kind);
        for (uint32_t key : {3u, 22u, 24u}) {
            uint32_t k = key;
            EXPECT_FALSE(FEdit->DoKeyPress(k)) << kind << " " << key;
        }
        uint32_t quote = '"';
        if (kind != SmartEditAll) { EXPECT_TRUE(FEdit->DoKeyPress(quote)) << kind; }
    }
}

TEST_F(SmartEditTest, ACommaLocaleTurnsATypedPointIntoAComma) {
    FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(Typed(SmartEditFloat, "1.5"), "1,5");
    Variant v;
    for (const char* text : {"1,5", "1.5"}) {
        FEdit->SetText(text);
        ASSERT_TRUE(FEdit->GetValue(v)) << text;
        EXPECT_DOUBLE_EQ(v.AsDouble(), 1.5) << text;
    }
    FEdit->SetCheckSeperator(false);
    EXPECT_EQ(Typed(SmartEditFloat, "2.5"), "2.5");
}

TEST_F(SmartEditTest, GetValueGivesTypedValuesAndRefusesPartialNumbers) {
    const struct {
        TSmartEditInputKind kind;
        const char* text;
        bool ok;
        TVarType type;
    } cases[] = {
        {SmartEditInt, "42", true, varInteger},   {SmartEditInt, "", false, varEmpty},
        {SmartEditInt, "12abc", false, varEmpty}, {SmartEditInt, "1.5", false, varEmpty},
        {SmartEditFloat, "2.5", true, varDouble}, {SmartEditFloat, "1E-3", true, varDouble},
        {SmartEditFloat, "1.5x", false, varEmpty}, {SmartEditFloat, "", false, varEmpty},
        {SmartEditFloat, "-", false, varEmpty},   {SmartName, "", true, varString},
        {SmartEmail, "a@b", true, varString},
    };
    for (const auto& c : cases) {
        FEdit->SetInputKind(c.kind);
        FEdit->SetText(c.text);
        Variant v;
        EXPECT_EQ(FEdit->GetValue(v), c.ok) << c.text;
        if (c.ok) { EXPECT_EQ(v.VarType(), c.type) << c.text; }
    }
    FEdit->SetInputKind(SmartEditInt);
    FEdit->SetText("42");
    Variant v;
    FEdit->GetValue(v);
    EXPECT_EQ(v.AsInteger(), 42);
}

TEST_F(SmartEditTest, LeavingWithAnInvalidValuePutsBackTheTextFromEntry) {
    FEdit->SetInputKind(SmartEditInt);
    FEdit->SetText("17");
    int exits = 0;
    FEdit->OnExit = [&](TObject*) {
        EXPECT_EQ(FEdit->Text(), "17");  // restored before the exit event runs
        ++exits;
    };
    FEdit->SetFocus();
    FEdit->SetText("");
    FOther->SetFocus();
    EXPECT_EQ(FEdit->Text(), "17");
    EXPECT_EQ(exits, 1);

    // A folder edit keeps what was typed.
    FEdit->OnExit = nullptr;
    Typed(SmartFolder, "runs/2024");
    FOther->SetFocus();
    EXPECT_EQ(FEdit->Text(), "runs2024");
}

TEST_F(SmartEditTest, VersionAndCopyrightIgnoreWrites) {
    EXPECT_EQ(FEdit->Version(), "1.2");
    EXPECT_EQ(FEdit->InputType(), SmartEditAll);
    EXPECT_TRUE(FEdit->CheckSeperator());
    const std::string copyright = FEdit->Copyright();
    FEdit->SetNothing("2.0");
    EXPECT_EQ(FEdit->Version(), "1.2");
    EXPECT_EQ(FEdit->Copyright(), copyright);
}

TEST(SmartEditReplaceDeciSep, ChangesTheFirstForeignSeparator) {
    const struct {
        char separator;
        const char* in;
        const char* out;
    } cases[] = {{'.', "1,5,6", "1.5,6"}, {',', "1.5.6", "1,5.6"}, {';', "1.5,6", "1.5,6"}, {'.', "1.5", "1.5"}};
    for (const auto& c : cases) {
        TFormatSettingsGuard guard(c.separator);
        std::string text = c.in;
        THVKSmartEdit::ReplaceDeciSep(text);
        EXPECT_EQ(text, c.out) << c.separator << " " << c.in;
    }
}
