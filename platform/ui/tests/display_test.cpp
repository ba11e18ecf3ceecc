#include "platform/ui/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/debugout.h"
#include "platform/core/exception.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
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
    void WindowRaised(TWinControl& W) override { Log.push_back("raised " + W.Name()); }
    void WindowDestroyed(TWinControl& W) override { Log.push_back("destroyed " + W.Name()); }
    void WindowPainted(TWinControl& W, const TRect& Part) override {
        Log.push_back("painted " + W.Name() + " " + RectText(Part));
    }
    void CursorChanged(TCursor Cursor) override { Log.push_back("cursor " + std::to_string(Cursor)); }
    void CaptureChanged(TControl* Capture) override { Log.push_back(std::string("capture ") + (Capture ? Capture->Name() : "none")); }
    std::string Clipboard;
    std::string ClipboardText() override { return Clipboard; }
    void SetClipboardText(const std::string& Text) override { Clipboard = Text; }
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
    form->BringToFront();
    form->SetParent(other);
    form->SetParent(nullptr);
    form->Hide();
    delete form;
    EXPECT_EQ(FDisplay.Log, (std::vector<std::string>{
                                "shown F", "painted F 0,0,320,240", "moved F 5,6,205,106", "painted F 0,0,200,100",
                                // the panel's rectangle in window coordinates: frame 3, caption 20
                                "painted F 13,33,53,63", "caption F Hello", "raised F", "hidden F", "shown F", "hidden F", "destroyed F"}));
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

// An observer sees each modal form once it shows and leaves the answer to whoever gives it without the
// observer: the person on the display, or the responder.
TEST_F(DisplaySeam, AnObserverSeesEachModalFormAndThePersonOrTheResponderAnswersIt) {
    TForm dialog(nullptr);
    dialog.SetCaption("Asked");
    auto* ok = Child<TButton>(&dialog, "OK", Rect(10, 10, 80, 35));
    ok->SetModalResult(mrOk);
    std::vector<std::string> seen;
    const TModalObserverScope observer([&](const TCustomForm& f) {
        seen.push_back(f.Caption() + (f.Visible() ? " shown" : " hidden"));
    });
    FDisplay.Person = [&] { SimulateClick(ok, mbLeft, TShiftState{}, 5, 5); };
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(FDisplay.Waits, 1);
    {
        TModalResponderScope scope([](TCustomForm& f) { f.SetModalResult(mrYes); });
        EXPECT_EQ(dialog.ShowModal(), mrYes);
    }
    EXPECT_EQ(FDisplay.Waits, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"Asked shown", "Asked shown"}));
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

// Ctrl with a letter types its control character: Ctrl+A, Ctrl+C and Ctrl+V in a field select, copy to
// the display's clipboard and paste from it. Ctrl+M types no Enter.
TEST_F(DisplaySeam, CtrlWithALetterTypesItsControlCharacterAndTheFieldsUseTheDisplaysClipboard) {
    TForm form(nullptr);
    auto* edit = Child<TEdit>(&form, "E", Rect(0, 0, 100, 21));
    auto* other = Child<TEdit>(&form, "O", Rect(0, 30, 100, 21));
    form.Show();
    edit->SetText("copied");
    edit->SetFocus();
    std::string typed;
    other->OnKeyPress = [&](TObject*, char& Key) { typed += Key; };
    DisplayKeyDown('A', TShiftState{ssCtrl});
    DisplayKeyDown('C', TShiftState{ssCtrl});
    EXPECT_EQ(FDisplay.Clipboard, "copied");
    other->SetFocus();
    FDisplay.Clipboard = "pasted";
    DisplayKeyDown('V', TShiftState{ssCtrl});
    DisplayKeyDown('M', TShiftState{ssCtrl});
    EXPECT_EQ(other->Text(), "pasted");
    EXPECT_EQ(typed, "\x16");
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

// A press whose handler opens a menu or a modal form leaves the mouse to it, as the window system's own
// menus and modal forms take it: the control the press captured the mouse for lets go of it (the window
// system would otherwise hold every click for that control until the press's release is handled), and
// the release that follows is no click of that control.
TEST_F(DisplaySeam, AMenuOrAModalFormThatAPressOpensTakesTheMouseFromThePressedControl) {
    TForm form(nullptr);
    form.SetName("F");
    auto* pressed = Child<TPanel>(&form, "P", Rect(0, 0, 100, 50));
    form.Show();
    for (const bool menuCase : {true, false}) {
        SCOPED_TRACE(menuCase ? "a menu" : "a modal form");
        TPopupMenu menu(nullptr);
        menu.Items()->Add(New<TMenuItem>(&menu));
        menu.Items()->Items(0)->SetCaption("Pick");
        TForm modal(nullptr);
        int clicks = 0;
        pressed->OnClick = [&](TObject*) { ++clicks; };
        pressed->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
            if (menuCase)
                menu.Popup(10, 60);
            else
                modal.ShowModal();
        };
        TControl* captureInLoop = pressed;
        std::vector<std::string> told;
        FDisplay.Person = [&] {
            captureInLoop = GetCaptureControl();
            told = FDisplay.Log;
            if (menuCase)
                menu.CloseMenu();
            else
                modal.SetModalResult(mrCancel);
        };
        FDisplay.Log.clear();
        SimulateClick(pressed, mbLeft, TShiftState{}, 5, 5);
        EXPECT_EQ(captureInLoop, nullptr);
        const auto at = std::find(told.begin(), told.end(), "capture P");
        EXPECT_TRUE(at != told.end() && std::find(at, told.end(), "capture none") != told.end())
            << "the window system was not told that the pressed control let go of the mouse";
        EXPECT_EQ(clicks, 0);
        FDisplay.Person = nullptr;
        pressed->OnMouseDown = nullptr;
    }
}

// A framed dialog: a frame shown with Show takes the modal form in as it shows. The frame, and the windows
// the modal form or a control on it owns, take input during its loop; every other window is disabled.
TEST_F(DisplaySeam, AModalLoopLeavesEnabledTheFrameThatHoldsTheFormAndWhatTheFormOwns) {
    TForm main(nullptr);
    main.Show();
    TForm frame(nullptr);
    frame.Show();
    TForm dialog(nullptr);
    auto* ok = Child<TButton>(&dialog, "OK", Rect(10, 10, 80, 35));
    ok->SetModalResult(mrOk);
    auto* panel = Child<TPanel>(&dialog, "P", Rect(10, 50, 80, 80));
    auto* owned = New<TForm>(&dialog);
    owned->Show();
    auto* ownedByControl = New<TForm>(panel);
    ownedByControl->Show();
    dialog.OnShow = [&](TObject*) { dialog.SetParent(&frame); };
    const struct {
        const char* Window;
        TWinControl* Control;
        bool TakesInput;
    } cases[] = {{"main", &main, false}, {"frame", &frame, true}, {"owned", owned, true},
                 {"owned by a control on it", ownedByControl, true}};
    std::vector<bool> enabled;
    TCustomForm* innermost = nullptr;
    FDisplay.Person = [&] {
        for (const auto& c : cases) enabled.push_back(IsWindowEnabled(c.Control->Handle()));
        innermost = InnermostModalForm();
        SimulateClick(ok, mbLeft, TShiftState{}, 5, 5);  // through the frame, the window it is on
    };
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    dialog.SetParent(nullptr);
    ASSERT_EQ(enabled.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(enabled[i], cases[i].TakesInput) << cases[i].Window;
        EXPECT_TRUE(IsWindowEnabled(cases[i].Control->Handle())) << cases[i].Window << " after the loop";
    }
    EXPECT_EQ(innermost, &dialog);
    EXPECT_EQ(InnermostModalForm(), nullptr);
}

// With a display and no OnException, an exception from a handler shows in a message box titled with the
// application's title, with a full stop added as the platform adds it, and the loop goes on. One raised
// while that box shows goes to the debugger output.
TEST_F(DisplaySeam, AnExceptionFromAHandlerShowsInAMessageBoxAndTheLoopGoesOn) {
    const struct {
        const char* Raised;
        const char* Shown;
    } cases[] = {{"A component named PageDial already exists", "A component named PageDial already exists."},
                 {"Cannot open a.rvx", "Cannot open a.rvx."},
                 {"Cannot open 'a.rvx'", "Cannot open 'a.rvx'"},
                 {"Done.", "Done."},
                 {"Stop!", "Stop!"}};
    const std::string title = Application->Title;
    Application->Title = "Host";
    std::vector<std::string> debug;
    SetDebugOutputListener([&](const std::string& text) { debug.push_back(text); });
    std::string raise;
    int after = 0;
    HWND wnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == WM_USER) throw EConvertError(raise);
        if (m.Msg == WM_USER + 1) ++after;
    });
    for (const auto& c : cases) {
        raise = c.Raised;
        std::vector<std::string> boxes;
        int waits = 0;
        FDisplay.Person = [&] {
            TMessageForm* box = nullptr;
            for (int i = 0; i < Screen->FormCount(); ++i) {
                if (auto* b = dynamic_cast<TMessageForm*>(Screen->Forms(i)); b && b->Visible()) box = b;
            }
            if (!box) return;
            if (++waits == 1) {
                boxes.push_back(box->Caption() + ": " + box->Message()->Caption());
                raise = "again";
                PostMessage(wnd, WM_USER, 0, 0);  // while the box shows
                return;
            }
            SimulateClick(box->ButtonOf(mbOK), mbLeft, TShiftState{}, 5, 5);
        };
        debug.clear();
        PostMessage(wnd, WM_USER, 0, 0);
        PostMessage(wnd, WM_USER + 1, 0, 0);
        Application->ProcessMessage();  // the first: the box's own loop handles the rest
        EXPECT_EQ(boxes, std::vector<std::string>{std::string("Host: ") + c.Shown});
        EXPECT_EQ(debug, std::vector<std::string>{"again"});
    }
    EXPECT_EQ(after, static_cast<int>(std::size(cases)));
    SetDebugOutputListener(nullptr);
    Application->Title = title;
    DeallocateHWnd(wnd);
}

namespace {

// The windows of the menu that shows, the menu first, then each sub-menu open.
std::vector<TWinControl*> MenuWindows() {
    std::vector<TWinControl*> windows;
    for (HWND wnd : TopLevelWindows()) {
        TWinControl* w = FindControl(wnd);
        if (w && w->ClassName() == "TPopupMenuWindow" && w->Showing()) windows.push_back(w);
    }
    return windows;
}

// The screen point inside a row of the level's window; rows are a line of text plus 8 pixels, a
// separator 8 pixels (the menu's margin of 16, halved).
TPoint RowPoint(size_t Level, int Row) {
    const std::vector<TWinControl*> windows = MenuWindows();
    if (Level >= windows.size()) return TPoint{-100, -100};
    const TFont font;
    const int text = ScreenTextExtent(&font, "Wg").cy + TPopupMenu::MenuMargin / 2;
    int top = 0;
    // The rows of each level of the test's menu.
    static const std::vector<std::vector<const char*>> rows = {{"File", "More", "Last"}, {"Alpha", "-", "Beta"}, {"Deep"}};
    for (int i = 0; i < Row; ++i) top += std::string(rows[Level][static_cast<size_t>(i)]) == "-" ? TPopupMenu::MenuMargin / 2 : text;
    return windows[Level]->ClientToScreen(TPoint{20, top + 3});
}

void Press(size_t Level, int Row) {
    const TPoint at = RowPoint(Level, Row);
    TWinControl* window = MenuWindows()[Level];
    DisplayMouseDown(window, mbLeft, TShiftState{}, at, false);
    DispatchMouseUp(window, mbLeft, TShiftState{}, at);
}

void Hover(size_t Level, int Row) { DispatchMouseMove(MenuWindows()[Level], TShiftState{}, RowPoint(Level, Row)); }

// A pixel of the window's image in the colour the menu paints its background in.
bool MenuColoured(TWinControl* Window, int X, int Y) {
    Window->Update();
    return ColorToRGB(Window->WindowImage()->GetPixel(X, Y)) == ColorToRGB(clMenu);
}

}  // namespace

// Sub-menus open on hover, on a click and on Right or Enter; the keys walk the menus; the pick is clicked
// once every window of the menu has gone.
TEST_F(DisplaySeam, APopupMenuOpensItsSubMenusAndWalksWithTheKeys) {
    TForm form(nullptr);
    form.Show();
    TPopupMenu menu(nullptr);
    std::vector<std::string> clicked;
    bool windowsGone = true;
    const auto add = [&](TMenuItem* parent, const char* caption) {
        auto* item = New<TMenuItem>(&menu);
        item->SetCaption(caption);
        item->OnClick = [&, item](TObject*) {
            clicked.push_back(item->Caption());
            windowsGone = windowsGone && MenuWindows().empty();
        };
        parent->Add(item);
        return item;
    };
    add(menu.Items(), "File");
    TMenuItem* more = add(menu.Items(), "More");
    add(menu.Items(), "Last");
    add(more, "Alpha");
    add(more, "-");
    add(add(more, "Beta"), "Deep");
    const auto key = [](uint16_t k) { return [k] { DisplayKeyDown(k, TShiftState{}); }; };
    const auto levels = [](size_t n) { return [n] { EXPECT_EQ(MenuWindows().size(), n); }; };
    using TSteps = std::vector<std::function<void()>>;
    const struct {
        const char* Name;
        bool ArrowsLeave;
        TSteps Steps;  // one each time the loop waits, the last of which ends the menu
        std::vector<std::string> Clicked;
        uint16_t EndKey;
    } cases[] = {
        {"hover", false, {[] { Hover(0, 1); }, levels(2), [] { Hover(1, 2); }, levels(3), [] { Press(2, 0); }}, {"Deep"}, 0},
        {"hover away", false, {[] { Hover(0, 1); }, levels(2), [] { Hover(0, 2); }, levels(1), [] { Press(0, 0); }}, {"File"}, 0},
        {"click", false, {[] { Press(0, 1); }, levels(2), [] { Press(1, 0); }}, {"Alpha"}, 0},
        {"keys", false,
         {key(VK_DOWN), key(VK_DOWN), key(VK_RIGHT), levels(2), key(VK_DOWN), key(VK_RIGHT), levels(3), key(VK_LEFT),
          levels(2), key(VK_RETURN), levels(3), key(VK_RETURN)},
         {"Deep"}, 0},
        {"up round the end", false, {key(VK_UP), key(VK_RETURN)}, {"Last"}, 0},
        {"escape", false, {[] { Press(0, 1); }, key(VK_ESCAPE), levels(1), key(VK_ESCAPE)}, {}, 0},
        {"a press outside", false,
         {[] { Hover(0, 1); }, [&form] {
              const TPoint outside = form.ClientToScreen(TPoint{5, 5});
              DisplayMouseDown(&form, mbLeft, TShiftState{}, outside, false);
              DispatchMouseUp(&form, mbLeft, TShiftState{}, outside);
          }},
         {}, 0},
        {"close", false, {[] { Hover(0, 1); }, [&menu] { menu.CloseMenu(); }}, {}, 0},
        {"left at the top", true, {[] { Hover(0, 1); }, key(VK_LEFT), levels(1), key(VK_LEFT)}, {}, VK_LEFT},
        {"right without sub-items", true, {key(VK_DOWN), key(VK_RIGHT)}, {}, VK_RIGHT},
        {"right without leaving", false, {key(VK_DOWN), key(VK_RIGHT), key(VK_ESCAPE)}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        clicked.clear();
        size_t step = 0;
        int overrun = 0;
        FDisplay.Person = [&] {
            if (step < c.Steps.size()) {
                c.Steps[step++]();
                return;
            }
            ++overrun;  // the steps did not end the menu: the test ends it
            menu.CloseMenu();
        };
        menu.SetArrowsLeave(c.ArrowsLeave);
        menu.Popup(100, 120);
        EXPECT_EQ(step, c.Steps.size());
        EXPECT_EQ(overrun, 0);
        EXPECT_EQ(clicked, c.Clicked);
        EXPECT_EQ(menu.EndKey(), c.EndKey);
        EXPECT_TRUE(windowsGone);
        EXPECT_TRUE(MenuWindows().empty());
    }
    FDisplay.Person = nullptr;
}

// An item with sub-items shows an arrow in the menu's right margin; the others show none.
TEST_F(DisplaySeam, AnItemWithSubItemsShowsAnArrow) {
    TForm form(nullptr);
    form.Show();
    TPopupMenu menu(nullptr);
    for (const char* caption : {"File", "More", "Last"}) {
        auto* item = New<TMenuItem>(&menu);
        item->SetCaption(caption);
        menu.Items()->Add(item);
    }
    auto* sub = New<TMenuItem>(&menu);
    sub->SetCaption("Alpha");
    menu.Items()->Items(1)->Add(sub);
    std::vector<bool> blank;
    FDisplay.Person = [&] {
        TWinControl* window = MenuWindows()[0];
        for (int row = 0; row < 3; ++row) {
            const TPoint at = window->ScreenToClient(RowPoint(0, row));
            bool plain = true;
            for (int x = window->Width() - TPopupMenu::MenuMargin; x < window->Width() - 1; ++x) {
                for (int y = at.Y - 2; y < at.Y + 8; ++y) plain = plain && MenuColoured(window, x, y);
            }
            blank.push_back(plain);
        }
        menu.CloseMenu();
    };
    menu.Popup(100, 120);
    EXPECT_EQ(blank, (std::vector<bool>{true, false, true}));
}
