#include "platform/ui/stdctrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/gfx/color.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/application.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/input.h"

namespace {
template <class T>
T* Put(TWinControl* parent) {
    auto* c = new T(parent);
    c->SetParent(parent);
    return c;
}
}  // namespace

TEST(StdCtrls, EditTypingHonoursSelectionMaxLengthAndReadOnly) {
    TForm form(nullptr);
    auto* e = Put<TEdit>(&form);
    int changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    e->SetText("hello");
    EXPECT_EQ(changes, 1);
    e->SetSelStart(1);
    e->SetSelLength(3);
    EXPECT_EQ(e->SelText(), "ell");
    SimulateTyping(e, "ipp");
    EXPECT_EQ(e->Text(), "hippo");
    EXPECT_EQ(e->SelStart(), 4);
    SimulateKeyPress(e, '\b');
    EXPECT_EQ(e->Text(), "hipo");
    SimulateKeyDown(e, VK_HOME, TShiftState{});
    SimulateKeyDown(e, VK_DELETE, TShiftState{});
    EXPECT_EQ(e->Text(), "ipo");
    e->SetMaxLength(4);
    SimulateKeyDown(e, VK_END, TShiftState{});
    SimulateTyping(e, "xyz");
    EXPECT_EQ(e->Text(), "ipox");
    e->SetReadOnly(true);
    SimulateTyping(e, "q");
    EXPECT_EQ(e->Text(), "ipox");
    e->SetText("far too long");
    EXPECT_EQ(e->Text(), "far ");
}

TEST(StdCtrls, MemoTextFollowsItsLines) {
    TForm form(nullptr);
    auto* m = Put<TMemo>(&form);
    m->Lines()->Add("one");
    m->Lines()->Add("two");
    EXPECT_EQ(m->Text(), "one\r\ntwo\r\n");
    m->SetText("a\r\nb");
    EXPECT_EQ(m->Lines()->Count(), 2);
    EXPECT_EQ(m->Lines()->Strings(1), "b");
}

TEST(StdCtrls, CheckBoxCyclesAndFiresOnClick) {
    TForm form(nullptr);
    auto* c = Put<TCheckBox>(&form);
    int clicks = 0;
    c->OnClick = [&](TObject*) { ++clicks; };
    c->Click();
    EXPECT_TRUE(c->Checked());
    c->SetAllowGrayed(true);
    c->Click();
    EXPECT_EQ(c->State(), cbGrayed);
    c->Click();
    EXPECT_EQ(c->State(), cbUnchecked);
    EXPECT_EQ(clicks, 3);
    c->SetChecked(true);  // as in code: OnClick too
    EXPECT_EQ(clicks, 4);
    c->SetChecked(true);
    EXPECT_EQ(clicks, 4);
}

TEST(StdCtrls, RadioButtonsOfOneParentExcludeEachOther) {
    TForm form(nullptr);
    auto* a = Put<TRadioButton>(&form);
    auto* b = Put<TRadioButton>(&form);
    auto* group = Put<TGroupBox>(&form);
    auto* other = Put<TRadioButton>(group);
    other->SetChecked(true);
    a->SetChecked(true);
    b->Click();
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_TRUE(other->Checked());
}

TEST(StdCtrls, ComboBoxItemsWithObjectsAndSelection) {
    TForm form(nullptr);
    auto* c = Put<TComboBox>(&form);
    TObject tag1, tag2;
    c->Items()->AddObject("Milli [m]", &tag1);
    c->Items()->AddObject("Micro [u]", &tag2);
    std::vector<std::string> log;
    c->OnChange = [&](TObject*) { log.push_back("change " + c->Text()); };
    c->SetItemIndex(1);
    EXPECT_EQ(c->Text(), "Micro [u]");
    EXPECT_EQ(c->Items()->Objects(c->ItemIndex()), &tag2);
    EXPECT_TRUE(log.empty());  // set in code: no event
    c->SetItemIndex(5);
    EXPECT_EQ(c->ItemIndex(), -1);
    c->SelectByUser(0);
    EXPECT_EQ(log, (std::vector<std::string>{"change Milli [m]"}));
    c->OnSelect = [&](TObject*) { log.push_back("select"); };
    SimulateKeyDown(c, VK_DOWN, TShiftState{});
    EXPECT_EQ(c->ItemIndex(), 1);
    EXPECT_EQ(log.back(), "select");
    // Editable: typing changes the text; a matching text selects its item.
    c->SetText("Mil");
    EXPECT_EQ(c->ItemIndex(), -1);
    c->SetText("Micro [u]");
    EXPECT_EQ(c->ItemIndex(), 1);
    c->SetStyle(csDropDownList);
    c->SetText("free text");
    EXPECT_EQ(c->ItemIndex(), -1);
    EXPECT_EQ(c->Text(), "");
}

TEST(StdCtrls, ListBoxSelectsTheClickedItem) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    auto* l = Put<TListBox>(&form);
    l->SetBounds(0, 0, 100, 100);
    for (const char* s : {"a", "b", "c"}) l->Items()->Add(s);
    form.Show();
    int clicks = 0;
    l->OnClick = [&](TObject*) { ++clicks; };
    SimulateClick(l, mbLeft, TShiftState{}, 10, 2 + l->ItemHeight() + 1);
    EXPECT_EQ(l->ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(l->ItemAtPos(TPoint{10, 99}), -1);
    l->Items()->Delete(2);
    l->Items()->Delete(1);
    EXPECT_EQ(l->ItemIndex(), -1);
}

TEST(StdCtrls, CheckListBoxTogglesByBoxClickAndSpaceOnly) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    auto* l = Put<TCheckListBox>(&form);
    l->SetBounds(0, 0, 120, 100);
    for (const char* s : {"a", "b", "c"}) l->Items()->Add(s);
    form.Show();
    int checks = 0;
    l->OnClickCheck = [&](TObject*) { ++checks; };
    const int row1 = 2 + l->ItemHeight() + l->ItemHeight() / 2;
    SimulateClick(l, mbLeft, TShiftState{}, 6, row1);  // on the box
    EXPECT_TRUE(l->Checked(1));
    SimulateClick(l, mbLeft, TShiftState{}, 60, row1);  // on the text: selects only
    EXPECT_TRUE(l->Checked(1));
    EXPECT_EQ(l->ItemIndex(), 1);
    SimulateKeyDown(l, VK_SPACE, TShiftState{});
    EXPECT_FALSE(l->Checked(1));
    EXPECT_EQ(checks, 2);
    l->SetChecked(2, true);
    EXPECT_EQ(checks, 2);
    EXPECT_FALSE(l->Checked(3));
    EXPECT_THROW(l->SetChecked(3, true), EListError);
    // A tick does not outlive its item.
    l->Items()->Delete(2);
    l->Items()->Add("d");
    EXPECT_FALSE(l->Checked(2));
}

TEST(StdCtrls, ScrollBarLimitsItsPosition) {
    TForm form(nullptr);
    auto* s = Put<TScrollBar>(&form);
    int changes = 0;
    s->OnChange = [&](TObject*) { ++changes; };
    s->SetParams(50, 0, 200);
    EXPECT_EQ(s->Position(), 50);
    s->SetPosition(500);
    EXPECT_EQ(s->Position(), 200);
    EXPECT_EQ(changes, 2);
    s->OnScroll = [](TObject*, TScrollCode, int& pos) { pos = 7; };
    SimulateKeyDown(s, VK_HOME, TShiftState{});
    EXPECT_EQ(s->Position(), 7);
    EXPECT_THROW(s->SetParams(0, 10, 5), EInvalidOperation);
}

TEST(StdCtrls, ScrollBarOverTheWholeIntegerRange) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    form.Show();
    auto* s = Put<TScrollBar>(&form);
    s->SetBounds(0, 0, 150, 17);
    s->SetParams(2147483647, -2147483647 - 1, 2147483647);
    s->SmallChange = 2147483647;
    s->LargeChange = -2147483647 - 1;
    Application->ProcessMessages();  // paints the thumb
    for (uint16_t key : {VK_DOWN, VK_NEXT, VK_UP, VK_PRIOR}) SimulateKeyDown(s, key, TShiftState{});
    SimulateClick(s, mbLeft, TShiftState{}, 2, 8);    // line up
    SimulateClick(s, mbLeft, TShiftState{}, 148, 8);  // line down
    SimulateClick(s, mbLeft, TShiftState{}, 60, 8);   // page
    EXPECT_GE(s->Position(), s->Min());
    EXPECT_LE(s->Position(), s->Max());
}

TEST(StdCtrls, ButtonSetsTheModalResultAndLabelSizesItself) {
    TForm form(nullptr);
    auto* b = Put<TButton>(&form);
    b->SetModalResult(mrAbort);
    b->Click();
    EXPECT_EQ(form.ModalResult(), mrAbort);
    auto* l = Put<TLabel>(&form);
    l->SetCaption("A longer caption");
    const int wide = l->Width();
    l->SetCaption("A");
    EXPECT_LT(l->Width(), wide);
    EXPECT_GT(l->Height(), 0);
}

TEST(StdCtrls, ComboBoxDropsItsListBelowItself) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(50, 60, 300, 200);
    auto* c = Put<TComboBox>(&form);
    c->SetBounds(10, 20, 120, 300);
    EXPECT_EQ(c->Height(), c->FieldHeight());  // the drop-down styles keep their field's height
    for (int i = 0; i < 3; ++i) c->Items()->Add("Item " + std::to_string(i));
    form.Show();
    bool shownAtDropDown = true;
    c->OnDropDown = [&](TObject*) { shownAtDropDown = c->DroppedDown(); };
    EXPECT_EQ(c->Perform(CB_SETDROPPEDWIDTH, 200, 0), 200);
    SimulateClick(c, mbLeft, {}, c->Width() - 5, 5);
    ASSERT_TRUE(c->DroppedDown());
    EXPECT_FALSE(shownAtDropDown);
    TWinControl* list = c->ListWindow();
    EXPECT_EQ(list->Left(), 60);
    EXPECT_EQ(list->Top(), 80 + c->Height());
    EXPECT_EQ(list->Width(), 200);
    EXPECT_EQ(list->Width() - list->ClientWidth(), 0);  // no scroll bar for three items
    c->DropDownCount = 2;
    EXPECT_EQ(list->Width() - list->ClientWidth(), 17);
    std::vector<std::string> log;
    c->OnChange = [&](TObject*) { log.push_back(c->Text()); };
    c->OnCloseUp = [&](TObject*) { log.push_back(c->DroppedDown() ? "closing" : "closed"); };
    const int itemHeight = (list->Height() - 2) / 3;
    SimulateClick(list, mbLeft, {}, 20, 1 + itemHeight + itemHeight / 2);
    EXPECT_FALSE(c->DroppedDown());
    EXPECT_EQ(log, (std::vector<std::string>{"closed", "Item 1"}));
    // Closing a list that is not open tells nobody; a second click on the button closes it again.
    c->SetDroppedDown(false);
    SimulateClick(c, mbLeft, {}, c->Width() - 5, 5);
    SimulateClick(c, mbLeft, {}, c->Width() - 5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"closed", "Item 1", "closed"}));
}

// A list longer than DropDownCount shows the chosen item at its top (as far as the items reach),
// scrolls by the wheel, by its scroll bar's arrows and track, and by Up and Down; a press on its scroll
// bar picks nothing and leaves it open; a click on a row picks the item shown there.
TEST(StdCtrls, ALongDropDownListScrollsAndPicksTheItemShownWhereItIsClicked) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 300, 400);
    auto* c = Put<TComboBox>(&form);
    c->SetStyle(csDropDownList);
    c->SetBounds(10, 10, 150, 21);
    for (int i = 0; i < 20; ++i) c->Items()->Add("Item " + std::to_string(i));
    form.Show();
    TWinControl* list = c->ListWindow();
    const auto pickRow = [&](int Row) {
        const int itemHeight = (list->Height() - 2) / c->DropDownCount;
        SimulateClick(list, mbLeft, {}, 20, 1 + Row * itemHeight + itemHeight / 2);
        return c->ItemIndex();
    };
    const int bar = list->Width() - 9;
    const struct {
        const char* What;
        int Chosen;
        std::function<void()> Scroll;
        int Row, Picked;
    } cases[] = {
        {"chosen item on top", 5, [] {}, 0, 5},
        {"near the end: the last page", 15, [] {}, 7, 19},
        {"a notch of the wheel down", 0, [&] { SimulateMouseWheel(list, {}, -120, 20, 20); }, 0, 3},
        {"a notch up at the top", 0, [&] { SimulateMouseWheel(list, {}, 120, 20, 20); }, 0, 0},
        {"the lower arrow", 0, [&] { SimulateClick(list, mbLeft, {}, bar, list->Height() - 5); }, 0, 1},
        {"the upper arrow", 4, [&] { SimulateClick(list, mbLeft, {}, bar, 5); }, 0, 3},
        {"the track below the thumb", 0, [&] { SimulateClick(list, mbLeft, {}, bar, list->Height() - 25); }, 0, 8},
        {"Up above the first row", 5, [&] { SimulateKeyDown(c, VK_UP, {}); }, 0, 4},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.What);
        c->SetItemIndex(k.Chosen);
        c->SetDroppedDown(true);
        k.Scroll();
        ASSERT_TRUE(c->DroppedDown());
        EXPECT_EQ(pickRow(k.Row), k.Picked);
        EXPECT_FALSE(c->DroppedDown());
    }
}

TEST(StdCtrls, AWordWrappedRadioCaptionTakesSeveralLines) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 140, 120);
    const std::string caption = "a caption far too long for one line of the button";
    auto* plain = Put<TRadioButton>(&form);
    plain->SetBounds(0, 0, 140, 54);
    plain->SetCaption(caption);
    auto* wrapped = Put<TRadioButton>(&form);
    wrapped->SetBounds(0, 60, 140, 54);
    wrapped->SetCaption(caption);
    wrapped->SetWordWrap(true);
    form.Show();
    Application->ProcessMessages();
    // The rows of the captions' pixels: one line for the plain button, several for the wrapped one.
    const auto textRows = [&](int top) {
        TRasterDevice* image = form.WindowImage();
        int rows = 0;
        for (int y = top; y < top + 54; ++y) {
            bool dark = false;
            for (int x = 20; x < 140 && !dark; ++x) dark = ColorToRGB(image->GetPixel(x, y)) == clBlack;
            rows += dark;
        }
        return rows;
    };
    EXPECT_GT(textRows(0), 0);
    EXPECT_GT(textRows(60), 2 * textRows(0));
}

TEST(StdCtrls, PasswordEditShowsOneMarkPerCharacter) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    auto* plain = Put<TEdit>(&form);
    plain->SetBounds(0, 0, 100, 21);
    plain->SetText("**");
    auto* secret = Put<TEdit>(&form);
    secret->SetBounds(0, 30, 100, 21);
    secret->SetText("a\xC3\xA9");  // two characters, three bytes
    secret->SetPasswordChar('*');
    form.Show();
    Application->ProcessMessages();
    TRasterDevice* image = form.WindowImage();
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(image->GetPixel(x, y), image->GetPixel(x, y + 30)) << x << "," << y;
    EXPECT_EQ(secret->Text(), "a\xC3\xA9");
}

// The focused control shows the platform's focus mark: a button a dotted frame 4 pixels inside its edge,
// whose dots invert the face and stand on every other pixel; a check box, a radio button and a combo
// box one around their text. Leaving the focus takes the mark away again.
TEST(StdCtrls, TheFocusedControlShowsTheFocusMark) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 300, 200);
    auto* button = Put<TButton>(&form);
    button->SetBounds(10, 10, 80, 25);
    button->SetCaption("OK");
    auto* check = Put<TCheckBox>(&form);
    check->SetBounds(10, 50, 120, 17);
    check->SetCaption("Check");
    check->SetTabStop(true);
    auto* radio = Put<TRadioButton>(&form);
    radio->SetBounds(10, 80, 120, 17);
    radio->SetCaption("Radio");
    radio->SetTabStop(true);
    auto* combo = Put<TComboBox>(&form);
    combo->SetBounds(10, 110, 120, 21);
    combo->Items()->Add("Item");
    combo->SetItemIndex(0);
    auto* other = Put<TEdit>(&form);
    other->SetBounds(150, 10, 100, 21);
    form.Show();
    other->SetFocus();
    Application->ProcessMessages();
    const auto pixels = [&](TControl* c) {
        std::vector<TColor> p;
        for (int y = c->Top(); y < c->Top() + c->Height(); ++y)
            for (int x = c->Left(); x < c->Left() + c->Width(); ++x) p.push_back(form.WindowImage()->GetPixel(x, y));
        return p;
    };
    const TColor face = form.WindowImage()->GetPixel(button->Left() + 4, button->Top() + 4);
    for (TWinControl* c : std::vector<TWinControl*>{button, check, radio, combo}) {
        const std::vector<TColor> unfocused = pixels(c);
        c->SetFocus();
        Application->ProcessMessages();
        EXPECT_NE(pixels(c), unfocused) << c->ClassName() << " shows no focus mark";
        other->SetFocus();
        Application->ProcessMessages();
        EXPECT_EQ(pixels(c), unfocused) << c->ClassName() << " keeps its focus mark";
    }
    button->SetFocus();
    Application->ProcessMessages();
    TRasterDevice* image = form.WindowImage();
    const int left = button->Left() + 4, top = button->Top() + 4;
    EXPECT_EQ(ColorToRGB(image->GetPixel(left, top)), ColorToRGB(face) ^ 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(image->GetPixel(left + 1, top)), ColorToRGB(face));
    EXPECT_EQ(ColorToRGB(image->GetPixel(left + 2, top)), ColorToRGB(face) ^ 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(image->GetPixel(left, top + 2)), ColorToRGB(face) ^ 0xFFFFFF);
}

// A button's caption shows its accelerator underlined and no "&": "&Yes" draws as "Yes" with the Y
// underlined, which a caption without the accelerator does not have; "A&&B" draws one "&".
TEST(StdCtrls, AButtonDrawsItsAcceleratorUnderlinedWithoutTheAmpersand) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 300, 120);
    const char* const captions[] = {"&Yes", "Yes", "A&&B", "A&B"};
    std::vector<TButton*> buttons;
    for (int i = 0; i < 4; ++i) {
        auto* b = Put<TButton>(&form);
        b->SetBounds(10 + (i % 2) * 140, 10 + (i / 2) * 50, 120, 30);
        b->SetCaption(captions[i]);
        buttons.push_back(b);
    }
    form.Show();
    Application->ProcessMessages();
    const auto pixels = [&](TControl* c) {
        std::vector<TColor> p;
        for (int y = c->Top(); y < c->Top() + c->Height(); ++y)
            for (int x = c->Left(); x < c->Left() + c->Width(); ++x) p.push_back(form.WindowImage()->GetPixel(x, y));
        return p;
    };
    // The dark pixels of a button's face, counted.
    const auto dark = [&](TControl* c) {
        int n = 0;
        for (TColor p : pixels(c)) n += ColorToRGB(p) == clBlack;
        return n;
    };
    // "&Yes" is "Yes" and its underline: more dark pixels than "Yes", but far fewer than with an "&".
    EXPECT_GT(dark(buttons[0]), dark(buttons[1]));
    EXPECT_LT(dark(buttons[0]) - dark(buttons[1]), 20);
    // "A&&B" shows "A&B" as it stands, not underlined.
    EXPECT_NE(pixels(buttons[2]), pixels(buttons[3]));
}

namespace {

// A shown form with one edit field that has the focus: the field as a person finds it.
struct TFocusedEdit {
    TForm Form{nullptr};
    TEdit* Edit = nullptr;
    explicit TFocusedEdit(const std::string& Text, int Width = 200) {
        Form.SetBorderStyle(bsNone);
        Form.SetBounds(0, 0, Width + 20, 60);
        Edit = Put<TEdit>(&Form);
        Edit->SetBounds(10, 10, Width, 21);
        Edit->SetText(Text);
        Form.Show();
        Edit->SetFocus();
        Application->ProcessMessages();
    }
    // The client x where the character at byte Pos starts: inside the frame, two pixels in.
    int XOf(int Pos) const { return 4 + ScreenTextExtent(Edit->Font(), Edit->Text().substr(0, static_cast<size_t>(Pos))).cx; }
    void Keys(std::initializer_list<std::pair<uint16_t, TShiftState>> Keys) {
        for (const auto& [key, shift] : Keys) SimulateKeyDown(Edit, key, shift);
    }
};

const TShiftState kNone{}, kShift{ssShift}, kCtrl{ssCtrl}, kCtrlShift{ssCtrl, ssShift};

}  // namespace

// The keys move the caret by characters (a character of several bytes as one) or, with Ctrl, by words;
// with Shift they select from where the caret was; without it an arrow ends a selection at its side.
// What is typed then replaces the selection.
TEST(StdCtrls, EditKeysMoveTheCaretAndSelectWithShift) {
    const struct {
        const char* What;
        std::vector<std::pair<uint16_t, TShiftState>> Keys;
        const char* Selected;
        const char* AfterTyping;  // "X" typed
    } cases[] = {
        {"Shift+Home from the end", {{VK_END, kNone}, {VK_HOME, kShift}}, "alpha b\xC3\xA9ta", "X"},
        {"Shift+Right twice from Home", {{VK_HOME, kNone}, {VK_RIGHT, kShift}, {VK_RIGHT, kShift}}, "al", "Xpha b\xC3\xA9ta"},
        {"Shift+End from a character in", {{VK_HOME, kNone}, {VK_RIGHT, kNone}, {VK_END, kShift}}, "lpha b\xC3\xA9ta", "aX"},
        {"Ctrl+Shift+Left from the end", {{VK_END, kNone}, {VK_LEFT, kCtrlShift}}, "b\xC3\xA9ta", "alpha X"},
        {"Ctrl+Right to the next word", {{VK_HOME, kNone}, {VK_RIGHT, kCtrl}}, "", "alpha Xb\xC3\xA9ta"},
        {"a two-byte character as one", {{VK_END, kNone}, {VK_LEFT, kNone}, {VK_LEFT, kNone}, {VK_LEFT, kShift}}, "\xC3\xA9",
         "alpha bXta"},
        {"Left ends a selection at its start", {{VK_END, kNone}, {VK_LEFT, kShift}, {VK_LEFT, kShift}, {VK_LEFT, kNone}}, "",
         "alpha b\xC3\xA9Xta"},
        {"Right ends it at its end", {{VK_HOME, kNone}, {VK_RIGHT, kShift}, {VK_RIGHT, kNone}}, "", "aXlpha b\xC3\xA9ta"},
        {"Shift+Left back over the anchor", {{VK_HOME, kNone}, {VK_RIGHT, kNone}, {VK_RIGHT, kShift}, {VK_LEFT, kShift}, {VK_LEFT, kShift}},
         "a", "Xlpha b\xC3\xA9ta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TFocusedEdit field("alpha b\xC3\xA9ta");
        for (const auto& [key, shift] : c.Keys) SimulateKeyDown(field.Edit, key, shift);
        EXPECT_EQ(field.Edit->SelText(), c.Selected);
        SimulateTyping(field.Edit, "X");
        EXPECT_EQ(field.Edit->Text(), c.AfterTyping);
    }
}

// Backspace and Delete take the selection, else the whole character before or after the caret.
TEST(StdCtrls, EditBackspaceAndDeleteTakeTheSelectionOrOneCharacter) {
    TFocusedEdit field("a\xC3\xA9z");
    field.Keys({{VK_END, kNone}, {VK_LEFT, kNone}});
    SimulateKeyPress(field.Edit, '\b');
    EXPECT_EQ(field.Edit->Text(), "az");
    field.Keys({{VK_HOME, kNone}, {VK_DELETE, kNone}});
    EXPECT_EQ(field.Edit->Text(), "z");
    field.Edit->SetText("one two");
    field.Keys({{VK_END, kNone}, {VK_LEFT, kCtrlShift}});
    SimulateKeyPress(field.Edit, '\b');
    EXPECT_EQ(field.Edit->Text(), "one ");
    field.Keys({{VK_HOME, kShift}, {VK_DELETE, kNone}});
    EXPECT_EQ(field.Edit->Text(), "");
}

// A click places the caret at the character boundary nearest to it, a drag selects from the press to
// where the pointer is, Shift with a click selects up to it, a double click selects the word.
TEST(StdCtrls, EditMouseClickPlacesTheCaretADragSelectsADoubleClickSelectsTheWord) {
    TFocusedEdit field("alpha beta gamma");
    TEdit* e = field.Edit;
    const int y = e->Height() / 2;
    SimulateClick(e, mbLeft, kNone, field.XOf(8) + 1, y);
    EXPECT_EQ(e->SelLength(), 0);
    EXPECT_EQ(e->CaretPos(), 8);
    SimulateTyping(e, "X");
    EXPECT_EQ(e->Text(), "alpha beXta gamma");

    SimulateMouseDown(e, mbLeft, kNone, field.XOf(6), y);
    SimulateMouseMove(e, TShiftState{ssLeft}, field.XOf(9), y);
    SimulateMouseMove(e, TShiftState{ssLeft}, field.XOf(11), y);
    SimulateMouseUp(e, mbLeft, kNone, field.XOf(11), y);
    EXPECT_EQ(e->SelText(), "beXta");
    SimulateMouseMove(e, kNone, field.XOf(2), y);  // no button held: no selection
    EXPECT_EQ(e->SelText(), "beXta");

    SimulateClick(e, mbLeft, kNone, field.XOf(1), y);
    SimulateClick(e, mbLeft, kShift, field.XOf(5), y);
    EXPECT_EQ(e->SelText(), "lpha");

    SimulateDoubleClick(e, mbLeft, kNone, field.XOf(14), y);
    EXPECT_EQ(e->SelText(), "gamma");
    SimulateTyping(e, "delta");
    EXPECT_EQ(e->Text(), "alpha beXta delta");
}

// Ctrl+A selects all, Ctrl+C copies the selection, Ctrl+X cuts it and Ctrl+V puts the clipboard's text in
// its place (its first line in a one-line field), as the characters those keys type. A read-only field
// copies only; a password is not copied.
TEST(StdCtrls, EditCopiesCutsAndPastesThroughTheClipboard) {
    TFocusedEdit field("first");
    TEdit* e = field.Edit;
    SimulateKeyPress(e, '\x01');
    EXPECT_EQ(e->SelText(), "first");
    SimulateKeyPress(e, '\x03');
    EXPECT_EQ(Clipboard()->AsText(), "first");
    SimulateKeyDown(e, VK_END, kNone);
    SimulateKeyPress(e, '\x16');
    EXPECT_EQ(e->Text(), "firstfirst");
    field.Keys({{VK_HOME, kNone}, {VK_RIGHT, kShift}, {VK_RIGHT, kShift}});
    SimulateKeyPress(e, '\x18');
    EXPECT_EQ(e->Text(), "rstfirst");
    EXPECT_EQ(Clipboard()->AsText(), "fi");
    Clipboard()->SetAsText("one\r\ntwo");
    SimulateKeyPress(e, '\x01');
    SimulateKeyPress(e, '\x16');
    EXPECT_EQ(e->Text(), "one");

    e->SetReadOnly(true);
    SimulateKeyPress(e, '\x01');
    SimulateKeyPress(e, '\x18');
    EXPECT_EQ(e->Text(), "one");
    EXPECT_EQ(Clipboard()->AsText(), "one\r\ntwo");
    SimulateKeyPress(e, '\x03');
    EXPECT_EQ(Clipboard()->AsText(), "one");
    SimulateKeyPress(e, '\x16');
    EXPECT_EQ(e->Text(), "one");

    e->SetReadOnly(false);
    e->SetPasswordChar('*');
    e->SetText("secret");
    SimulateKeyPress(e, '\x01');
    SimulateKeyPress(e, '\x03');
    SimulateKeyPress(e, '\x18');
    EXPECT_EQ(Clipboard()->AsText(), "one");
    EXPECT_EQ(e->Text(), "secret");
}

// With AutoSelect (the default) a field's text is selected when the field gets the focus by Tab or as
// its form shows; without it, or in a memo, the caret stays where it was.
TEST(StdCtrls, EditAutoSelectSelectsTheTextWhenTheFieldGetsTheFocus) {
    TForm form(nullptr);
    auto* first = Put<TEdit>(&form);
    first->SetText("offered.qvx");
    auto* second = Put<TEdit>(&form);
    second->SetText("second");
    auto* plain = Put<TEdit>(&form);
    plain->SetText("plain");
    plain->SetAutoSelect(false);
    auto* memo = Put<TMemo>(&form);
    memo->SetText("memo");
    form.SetActiveControl(first);
    form.Show();
    EXPECT_TRUE(first->Focused());
    EXPECT_EQ(first->SelText(), "offered.qvx");
    uint16_t tab = VK_TAB;
    form.DialogKey(first, tab, kNone);
    EXPECT_TRUE(second->Focused());
    EXPECT_EQ(second->SelText(), "second");
    SimulateTyping(second, "typed");
    EXPECT_EQ(second->Text(), "typed");
    for (TCustomEdit* unselected : std::vector<TCustomEdit*>{plain, memo}) {
        tab = VK_TAB;
        form.DialogKey(FocusedControl(), tab, kNone);
        EXPECT_TRUE(unselected->Focused());
        EXPECT_EQ(unselected->SelLength(), 0) << unselected->ClassName();
    }
    EXPECT_NE(GetPropInfo(TEdit::StaticClass(), "AutoSelect"), nullptr);
}

// A focused field shows its caret, a line as high as the text where typing goes, and its selection in
// the highlight colour; without the focus it shows neither. A text wider than the field scrolls so that
// the caret stays in view.
TEST(StdCtrls, EditShowsItsCaretAndSelectionWhileFocused) {
    TFocusedEdit field("wide", 80);
    TEdit* e = field.Edit;
    TRasterDevice* image = field.Form.WindowImage();
    const auto column = [&](int X) {
        int dark = 0;
        for (int y = 2; y < e->Height() - 2; ++y)
            dark += ColorToRGB(image->GetPixel(e->Left() + X, e->Top() + y)) == ColorToRGB(clWindowText) ? 1 : 0;
        return dark;
    };
    const auto highlighted = [&] {
        int n = 0;
        for (int y = 0; y < e->Height(); ++y)
            for (int x = 0; x < e->Width(); ++x)
                n += ColorToRGB(image->GetPixel(e->Left() + x, e->Top() + y)) == ColorToRGB(clHighlight) ? 1 : 0;
        return n;
    };
    EXPECT_GT(highlighted(), 50) << "the text is selected as the field got the focus";
    SimulateKeyDown(e, VK_END, kNone);
    Application->ProcessMessages();
    EXPECT_EQ(highlighted(), 0);
    const int caret = field.XOf(4);
    EXPECT_GE(column(caret), 10) << "no caret after the text";
    SimulateKeyDown(e, VK_HOME, kNone);
    Application->ProcessMessages();
    EXPECT_LT(column(caret), 10) << "the caret stayed after the text";
    EXPECT_GE(column(field.XOf(0)), 10) << "no caret before the text";

    SimulateTyping(e, "a text far wider than the field");
    Application->ProcessMessages();
    EXPECT_GE(column(e->ClientWidth() - 6) + column(e->ClientWidth() - 5) + column(e->ClientWidth() - 4), 10)
        << "the caret at the end of a long text is not in view";
    EXPECT_EQ(e->CaretPos(), static_cast<int>(std::string("a text far wider than the field").size()));

    auto* other = Put<TEdit>(&field.Form);
    other->SetBounds(10, 35, 80, 21);
    SimulateKeyPress(e, '\x01');
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(highlighted(), 0) << "a field without the focus shows its selection";
}
