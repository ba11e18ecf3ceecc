#include "platform/ui/display.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"

namespace {

std::string RectText(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

// A display that writes down what the platform tells it and, while the loop waits, lets the test act as
// the person in front of it.
class TRecordingDisplay : public TDisplay {
public:
    std::vector<std::string> Log;
    std::function<void()> Person;
    int Waits = 0;
    int Wakes = 0;

    void WindowShown(TWinControl& W) override { Log.push_back("shown " + W.Name()); }
    void WindowHidden(TWinControl& W) override { Log.push_back("hidden " + W.Name()); }
    void WindowMoved(TWinControl& W) override { Log.push_back("moved " + W.Name() + " " + RectText(W.BoundsRect())); }
    void WindowCaptionChanged(TWinControl& W) override { Log.push_back("caption " + W.Name() + " " + W.Caption()); }
    void WindowDestroyed(TWinControl& W) override { Log.push_back("destroyed " + W.Name()); }
    void WindowPainted(TWinControl& W, const TRect& Part) override {
        Log.push_back("painted " + W.Name() + " " + RectText(Part));
    }
    void CursorChanged(TCursor Cursor) override { Log.push_back("cursor " + std::to_string(Cursor)); }
    void CaptureChanged(TControl* Capture) override { Log.push_back(std::string("capture ") + (Capture ? Capture->Name() : "none")); }
    bool WaitEvents(int) override {
        ++Waits;
        if (!Person) return false;
        Person();
        return true;
    }
    void Wake() override { ++Wakes; }
};

class DisplaySeam : public ::testing::Test {
protected:
    void SetUp() override { SetDisplay(&FDisplay); }
    void TearDown() override { SetDisplay(nullptr); }
    TRecordingDisplay FDisplay;
};

template <class T>
T* Child(TWinControl* parent, const std::string& name, TRect bounds) {
    auto* c = New<T>(parent);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBoundsRect(bounds);
    return c;
}

}  // namespace

TEST_F(DisplaySeam, HearsOfEveryChangeOfATopLevelWindowAndOfNoChildWindow) {
    auto* form = New<TForm>(nullptr);
    form->SetName("F");
    auto* panel = Child<TPanel>(form, "P", Rect(10, 10, 50, 40));
    auto* other = New<TForm>(nullptr);
    other->SetName("O");
    FDisplay.Log.clear();
    form->Show();
    Application->ProcessMessages();
    form->SetBounds(5, 6, 200, 100);
    Application->ProcessMessages();
    panel->Invalidate();
    panel->SetCaption("changed");
    Application->ProcessMessages();
    form->SetCaption("Hello");
    form->SetParent(other);
    form->SetParent(nullptr);
    form->Hide();
    delete form;
    EXPECT_EQ(FDisplay.Log, (std::vector<std::string>{
                                "shown F", "painted F 0,0,320,240", "moved F 5,6,205,106", "painted F 0,0,200,100",
                                // the panel's rectangle in window coordinates: frame 3, caption 20
                                "painted F 13,33,53,63", "caption F Hello", "hidden F", "shown F", "hidden F", "destroyed F"}));
    delete other;
}

TEST_F(DisplaySeam, DrawingOnACanvasOutsideAPaintReachesItWithTheNextPaint) {
    TForm form(nullptr);
    form.SetName("F");
    auto* control = Child<TCustomControl>(&form, "C", Rect(10, 10, 50, 40));
    form.Show();
    Application->ProcessMessages();
    FDisplay.Log.clear();
    control->Canvas()->FillRect(Rect(0, 0, 5, 5));
    Application->ProcessMessages();
    EXPECT_EQ(FDisplay.Log, (std::vector<std::string>{"painted F 13,33,53,63"}));
}

TEST_F(DisplaySeam, APostWakesItsWait) {
    HWND wnd = AllocateHWnd([](TMessage&) {});
    const int before = FDisplay.Wakes;
    PostMessage(wnd, WM_USER, 0, 0);
    EXPECT_GT(FDisplay.Wakes, before);
    Application->ProcessMessages();
    DeallocateHWnd(wnd);
}

TEST_F(DisplaySeam, ShowModalWithoutResponderWaitsForThePersonWithTheOtherWindowsDisabled) {
    TForm main(nullptr);
    main.Show();
    TForm dialog(nullptr);
    auto* ok = Child<TButton>(&dialog, "OK", Rect(10, 10, 80, 35));
    ok->SetModalResult(mrOk);
    bool mainDisabled = false;
    bool dialogEnabled = false;
    int asked = 0;
    dialog.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
    FDisplay.Person = [&] {
        mainDisabled = !IsWindowEnabled(main.Handle());
        dialogEnabled = IsWindowEnabled(dialog.Handle());
        SimulateClick(ok, mbLeft, TShiftState{}, 5, 5);
    };
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(FDisplay.Waits, 2);  // the first answer met a refusing close query: the loop went on
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(dialogEnabled);
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
    EXPECT_FALSE(dialog.Visible());
}

TEST_F(DisplaySeam, AResponderStillAnswersEveryModalRun) {
    TForm dialog(nullptr);
    TModalResponderScope scope([](TCustomForm& f) { f.SetModalResult(mrYes); });
    EXPECT_EQ(dialog.ShowModal(), mrYes);
    EXPECT_EQ(FDisplay.Waits, 0);
}

TEST_F(DisplaySeam, APressOutsideADropDownListOrEscapeClosesItAndAPressOnTheComboBoxTogglesItOnce) {
    TForm form(nullptr);
    auto* combo = Child<TComboBox>(&form, "C", Rect(10, 10, 110, 31));
    combo->SetStyle(csDropDownList);
    combo->Items()->Add("one");
    auto* edit = Child<TEdit>(&form, "E", Rect(10, 60, 110, 81));
    form.Show();
    const TPoint onCombo = combo->ClientToScreen(TPoint{5, 5});
    const TPoint onEdit = edit->ClientToScreen(TPoint{5, 5});
    auto click = [&form](TPoint at) {
        DisplayMouseDown(&form, mbLeft, TShiftState{}, at, false);
        DispatchMouseUp(&form, mbLeft, TShiftState{}, at);
    };
    combo->SetDroppedDown(true);
    click(onCombo);
    EXPECT_FALSE(combo->DroppedDown());
    click(onCombo);
    EXPECT_TRUE(combo->DroppedDown());
    click(onEdit);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_TRUE(edit->Focused());  // a pressed control that takes the tab takes the focus
    SimulateClick(combo, mbLeft, TShiftState{}, 5, 5);
    EXPECT_FALSE(combo->Focused());  // simulated input stays as it was: the press alone
    EXPECT_TRUE(combo->DroppedDown());
    auto* cancel = Child<TButton>(&form, "Cancel", Rect(10, 100, 80, 125));
    cancel->SetCancel(true);
    int cancelled = 0;
    cancel->OnClick = [&](TObject*) { ++cancelled; };
    DisplayKeyDown(VK_ESCAPE, TShiftState{});  // closes the list, and only that
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(cancelled, 0);
    DisplayKeyDown(VK_ESCAPE, TShiftState{});
    EXPECT_EQ(cancelled, 1);
}

// The window system may give a drop-down list the keyboard when it shows: the combo box keeps the
// focus, so its list stays open.
TEST_F(DisplaySeam, ADropDownListThatGetsTheKeyboardLeavesTheFocusWithItsComboBox) {
    TForm form(nullptr);
    auto* combo = Child<TComboBox>(&form, "C", Rect(10, 10, 110, 31));
    combo->SetStyle(csDropDownList);
    combo->Items()->Add("one");
    form.Show();
    combo->SetFocus();
    combo->SetDroppedDown(true);
    DisplayWindowFocused(combo->ListWindow());
    EXPECT_TRUE(combo->Focused());
    EXPECT_TRUE(combo->DroppedDown());
}

TEST_F(DisplaySeam, AWindowThatGetsTheKeyboardFocusesItsActiveControlOrItsFirstOrItself) {
    TForm first(nullptr);
    auto* edit = Child<TEdit>(&first, "E", Rect(0, 0, 50, 21));
    TForm second(nullptr);
    Child<TEdit>(&second, "A", Rect(0, 0, 50, 21));
    auto* b = Child<TEdit>(&second, "B", Rect(0, 30, 50, 51));
    second.SetActiveControl(b);
    TForm bare(nullptr);
    Child<TLabel>(&bare, "L", Rect(0, 0, 50, 21));
    first.Show();
    second.Show();
    bare.Show();
    edit->SetFocus();
    DisplayWindowFocused(&second);
    EXPECT_TRUE(b->Focused());
    second.SelectNext(b, true, true);
    DisplayWindowFocused(&second);  // already there: it stays where it is
    EXPECT_FALSE(b->Focused());
    DisplayWindowFocused(&first);
    EXPECT_TRUE(edit->Focused());
    DisplayWindowFocused(&bare);
    EXPECT_TRUE(bare.Focused());
}

TEST_F(DisplaySeam, AKeyTypesTheCharacterTextInputLeavesOut) {
    TForm form(nullptr);
    auto* edit = Child<TEdit>(&form, "E", Rect(0, 0, 50, 21));
    form.Show();
    edit->SetFocus();
    edit->SetText("ab");
    edit->SetSelStart(2);
    DisplayKeyDown(VK_BACK, TShiftState{});
    EXPECT_EQ(edit->Text(), "a");
    DisplayKeyDown(VK_LEFT, TShiftState{});
    DisplayKeyDown(VK_BACK, TShiftState{});  // nothing before the caret
    EXPECT_EQ(edit->Text(), "a");
}

TEST_F(DisplaySeam, TheCursorFollowsTheControlUnderTheMouseAndCaptureIsReported) {
    TForm form(nullptr);
    form.SetName("F");
    auto* panel = Child<TPanel>(&form, "P", Rect(0, 0, 100, 50));
    panel->SetCursor(crHandPoint);
    auto* inner = Child<TPanel>(panel, "I", Rect(10, 10, 30, 30));
    form.Show();
    FDisplay.Log.clear();
    SimulateMouseMove(inner, TShiftState{}, 2, 2);
    Screen->Cursor = crHourGlass;
    SimulateMouseMove(inner, TShiftState{}, 3, 3);
    Screen->Cursor = crDefault;
    SimulateMouseDown(inner, mbLeft, TShiftState{}, 3, 3);
    SimulateMouseUp(inner, mbLeft, TShiftState{}, 3, 3);
    EXPECT_EQ(FDisplay.Log, (std::vector<std::string>{"cursor " + std::to_string(crHandPoint),
                                                      "cursor " + std::to_string(crHourGlass), "capture I",
                                                      "capture none"}));
}

TEST_F(DisplaySeam, APopupMenuWithoutResponderShowsUntilThePersonPicksAnItemOrPressesOutside) {
    TForm form(nullptr);
    form.Show();
    TPopupMenu menu(nullptr);
    std::vector<std::string> clicked;
    for (const char* caption : {"First", "-", "Second"}) {
        auto* item = New<TMenuItem>(&menu);
        item->SetCaption(caption);
        item->OnClick = [&clicked, item](TObject*) { clicked.push_back(item->Caption()); };
        menu.Items()->Add(item);
    }
    bool shownAtItsBounds = false;
    FDisplay.Person = [&] {
        TWinControl* window = FindControl(FindWindow("TPopupMenuWindow", ""));
        ASSERT_NE(window, nullptr);
        shownAtItsBounds = window->Showing() && window->BoundsRect() == menu.PopupBounds();
        SimulateClick(window, mbLeft, TShiftState{}, 20, window->Height() - 3);  // the last row
    };
    menu.Popup(100, 120);
    EXPECT_TRUE(shownAtItsBounds);
    EXPECT_EQ(clicked, std::vector<std::string>{"Second"});
    FDisplay.Person = [&] {
        const TPoint outside = form.ClientToScreen(TPoint{5, 5});
        DisplayMouseDown(&form, mbLeft, TShiftState{}, outside, false);
        DispatchMouseUp(&form, mbLeft, TShiftState{}, outside);
    };
    menu.Popup(100, 120);
    EXPECT_EQ(clicked, std::vector<std::string>{"Second"});
    EXPECT_EQ(FindWindow("TPopupMenuWindow", ""), nullptr);
}
