#include "platform/display/sdldisplay.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/display/testing/xdriver.h"
#include "platform/gfx/device.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/timer.h"

namespace {

// One X server for the program, started on first use; a test fails when it cannot start.
TXServer& Server() {
    static TXServer server;
    return server;
}

// Runs the message loop until Done, within a bound (no test relies on how fast that is).
bool RunUntil(const std::function<bool()>& Done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs the message loop until the program has handled whatever the server sent it before now: a motion
// of the pointer over Form, which the server sends after that, reaches the form.
bool HandledSoFar(TForm& Form, TXClient& X) {
    static int step = 0;
    const TPoint at = Form.ClientToScreen(TPoint{10 + (++step % 2) * 5, 10});  // a point the pointer is not at
    bool seen = false;
    Form.OnMouseMove = [&](TObject*, TShiftState, int MX, int MY) { seen = seen || Form.ClientToScreen(TPoint{MX, MY}) == at; };
    X.MoveTo(at.X, at.Y);
    const bool handled = RunUntil([&] { return seen; });
    Form.OnMouseMove = nullptr;
    return handled;
}

// The window image as the X server would give it: 0x00RRGGBB, row by row.
std::vector<uint32_t> ImagePixels(const TWinControl& window) {
    cairo_surface_t* surface = window.WindowImage()->CairoSurface();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < window.Height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < window.Width(); ++x) pixels.push_back(row[x] & 0xFFFFFF);
    }
    return pixels;
}

TXClient::TRect XBounds(const TControl& c) { return TXClient::TRect{c.Left(), c.Top(), c.Width(), c.Height()}; }

// A control's middle in screen coordinates, where the X server has it too.
TPoint Middle(const TControl& c) { return c.ClientToScreen(TPoint{c.Width() / 2, c.Height() / 2}); }

template <class T>
T* Child(TWinControl* parent, TRect bounds) {
    auto* c = New<T>(parent);
    c->SetParent(parent);
    c->SetBoundsRect(bounds);
    return c;
}

class SdlDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_THROW(Server());
        setenv("DISPLAY", Server().DisplayName().c_str(), 1);
        std::string why;
        ASSERT_TRUE(OpenDisplay(&why)) << why;
        FX = std::make_unique<TXClient>(Server().DisplayName());
    }
    void TearDown() override { CloseDisplay(); }

    // Shows the form and answers its X window once the first paint is on it.
    unsigned long Show(TForm& form) {
        form.Show();
        EXPECT_TRUE(RunUntil([&] { return form.WindowImage() && form.InvalidRect().IsEmpty(); }));
        return FX->WaitForWindow(form.Caption(), 10000);
    }

    std::unique_ptr<TXClient> FX;
};

}  // namespace

TEST_F(SdlDisplay, AFormIsAnXWindowAtItsBoundsWithItsCaptionShowingWhatThePlatformPainted) {
    TForm form(nullptr);
    form.SetCaption("Shown form");
    form.SetBounds(40, 30, 240, 160);
    Child<TPanel>(&form, Rect(10, 10, 120, 60))->SetColor(clRed);
    Child<TButton>(&form, Rect(20, 80, 100, 105))->SetCaption("Button");
    const unsigned long window = Show(form);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(FX->Geometry(window), XBounds(form));
    EXPECT_EQ(FX->ReadPixels(XBounds(form)), ImagePixels(form));

    form.SetBounds(100, 120, 200, 150);  // moved and smaller: the window follows, the new paint shows
    EXPECT_TRUE(RunUntil([&] {
        return FX->Geometry(window) == XBounds(form) && FX->ReadPixels(XBounds(form)) == ImagePixels(form);
    }));
    form.SetCaption("Renamed form");
    Application->ProcessMessages();
    EXPECT_EQ(FX->WaitForWindow("Renamed form", 10000), window);
    form.Hide();
    Application->ProcessMessages();
    EXPECT_TRUE(FX->WaitForWindowGone(window, 10000));
}

TEST_F(SdlDisplay, RealClicksKeysAndTheWheelGoThroughTheControlsDispatch) {
    TForm form(nullptr);
    form.SetCaption("Input form");
    form.SetBounds(50, 50, 300, 200);
    auto* button = Child<TButton>(&form, Rect(10, 10, 90, 35));
    auto* panel = Child<TPanel>(&form, Rect(10, 50, 110, 100));
    auto* edit = Child<TEdit>(&form, Rect(10, 120, 130, 141));
    int clicks = 0, doubleClicks = 0, wheel = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    panel->OnDblClick = [&](TObject*) { ++doubleClicks; };
    panel->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint, bool& handled) {
        wheel += delta;
        handled = true;
    };
    ASSERT_NE(Show(form), 0u);

    FX->Click(Middle(*button).X, Middle(*button).Y);
    EXPECT_TRUE(RunUntil([&] { return clicks == 1; }));
    EXPECT_TRUE(button->Focused());
    FX->DoubleClick(Middle(*panel).X, Middle(*panel).Y);
    EXPECT_TRUE(RunUntil([&] { return doubleClicks == 1; }));
    FX->Wheel(Middle(*panel).X, Middle(*panel).Y, 1);
    EXPECT_TRUE(RunUntil([&] { return wheel == 120; }));

    FX->Click(Middle(*edit).X, Middle(*edit).Y);  // the click gives the edit the focus, as on any desktop
    FX->Type("Ab1");
    FX->Key("BackSpace");
    FX->Key("c", true);
    EXPECT_TRUE(RunUntil([&] { return edit->Text() == "AbC"; })) << edit->Text();
    EXPECT_EQ(clicks, 1);
}

// Real Ctrl+A, Ctrl+C in one field and Ctrl+V in another copy through the window system's clipboard; a
// click between two characters puts what is typed there.
TEST_F(SdlDisplay, RealCtrlKeysCopyAndPasteThroughTheWindowSystemsClipboard) {
    TForm form(nullptr);
    form.SetCaption("Clipboard form");
    form.SetBounds(50, 50, 300, 200);
    auto* from = Child<TEdit>(&form, Rect(10, 10, 200, 31));
    auto* to = Child<TEdit>(&form, Rect(10, 50, 200, 71));
    from->SetText("copied");
    to->SetText("ab");
    ASSERT_NE(Show(form), 0u);
    FX->Click(Middle(*from).X, Middle(*from).Y);
    EXPECT_TRUE(RunUntil([&] { return from->Focused(); }));
    FX->CtrlKey("a");
    FX->CtrlKey("c");
    // Between "a" and "b": the nearest place to the pointer is after the first character.
    const int between = 4 + ScreenTextExtent(to->Font(), "a").cx;
    const TPoint onTo = to->ClientToScreen(TPoint{between, to->Height() / 2});
    FX->Click(onTo.X, onTo.Y);
    FX->CtrlKey("v");
    EXPECT_TRUE(RunUntil([&] { return to->Text() == "acopiedb"; })) << to->Text();
    EXPECT_EQ(from->Text(), "copied");
}

// Two clicks further apart in time than a double click are two clicks, however late the program
// handles them (a busy one finds both waiting); a double click is one.
TEST_F(SdlDisplay, ClicksFurtherApartThanADoubleClickAreClicksHoweverLateTheProgramLooks) {
    TForm form(nullptr);
    form.SetCaption("Busy form");
    form.SetBounds(50, 50, 300, 200);
    auto* panel = Child<TPanel>(&form, Rect(10, 50, 110, 100));
    int clicks = 0, doubleClicks = 0;
    panel->OnClick = [&](TObject*) { ++clicks; };
    panel->OnDblClick = [&](TObject*) { ++doubleClicks; };
    ASSERT_NE(Show(form), 0u);
    const TPoint at = Middle(*panel);
    FX->Click(at.X, at.Y);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    FX->Click(at.X, at.Y);
    EXPECT_TRUE(RunUntil([&] { return clicks == 2; })) << clicks;
    EXPECT_EQ(doubleClicks, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    FX->DoubleClick(at.X, at.Y);
    EXPECT_TRUE(RunUntil([&] { return doubleClicks == 1; }));
}

// A window that a press showed gets the next click, also one that comes before that press's release is
// handled: the press's pointer grab does not send it to the window below.
TEST_F(SdlDisplay, AClickOnAWindowThatADoubleClickShowedReachesThatWindow) {
    TForm owner(nullptr);
    owner.SetCaption("Owner form");
    owner.SetBounds(50, 50, 300, 200);
    auto* panel = Child<TPanel>(&owner, Rect(10, 10, 290, 190));
    TForm shown(nullptr);
    shown.SetCaption("Shown form");
    shown.SetBounds(100, 80, 200, 120);
    auto* button = Child<TButton>(&shown, Rect(10, 30, 90, 55));
    int presses = 0, clicks = 0;
    panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
    button->OnClick = [&](TObject*) { ++clicks; };
    panel->OnDblClick = [&](TObject*) {
        shown.Show();
        FX->Click(Middle(*button).X, Middle(*button).Y);
    };
    ASSERT_NE(Show(owner), 0u);

    FX->DoubleClick(Middle(*panel).X, Middle(*panel).Y);
    EXPECT_TRUE(RunUntil([&] { return clicks == 1; })) << "the click on the shown window did not reach its button";
    EXPECT_EQ(presses, 2);
}

// A click on a window right after a click on another one at nearly the same place, which the system
// counts as the second press of a double click, is a click of its own: the second window's button
// answers it.
TEST_F(SdlDisplay, AQuickClickAfterOneOnAnotherWindowIsAClickOfItsOwn) {
    TForm below(nullptr);
    below.SetCaption("Below form");
    below.SetBounds(50, 50, 300, 200);
    auto* second = Child<TButton>(&below, Rect(40, 40, 140, 65));
    TForm above(nullptr);
    above.SetCaption("Above form");
    above.SetBounds(80, 80, 200, 120);
    auto* first = Child<TButton>(&above, Rect(10, 12, 110, 37));
    int firstClicks = 0, secondClicks = 0;
    first->OnClick = [&](TObject*) {
        ++firstClicks;
        above.Hide();
    };
    second->OnClick = [&](TObject*) { ++secondClicks; };
    ASSERT_NE(Show(below), 0u);
    ASSERT_NE(Show(above), 0u);

    FX->Click(Middle(*first).X, Middle(*first).Y);
    ASSERT_TRUE(RunUntil([&] { return firstClicks == 1 && !above.Visible(); }));
    FX->Click(Middle(*second).X + 2, Middle(*second).Y + 2);
    EXPECT_TRUE(RunUntil([&] { return secondClicks == 1; })) << "the second window took the click for a double click";
}

// A press on a combo box's arrow drops its list down in a window of its own, which stays while the
// person looks (the window system's keyboard going to it leaves the focus with the combo box); the
// wheel scrolls it and a click on a row picks the item shown there.
TEST_F(SdlDisplay, AComboBoxListShowsScrollsWithTheWheelAndPicksWhatIsClicked) {
    TForm form(nullptr);
    form.SetCaption("Combo form");
    form.SetBounds(60, 60, 300, 300);
    auto* combo = Child<TComboBox>(&form, Rect(10, 10, 160, 31));
    combo->SetStyle(csDropDownList);
    for (int i = 0; i < 30; ++i) combo->Items()->Add("Item " + std::to_string(i));
    combo->SetItemIndex(12);
    ASSERT_NE(Show(form), 0u);
    const TPoint arrow = combo->ClientToScreen(TPoint{combo->Width() - 8, combo->Height() / 2});
    FX->Click(arrow.X, arrow.Y);
    ASSERT_TRUE(RunUntil([&] { return combo->DroppedDown(); }));
    TWinControl* list = combo->ListWindow();
    // Shown on the X server at its bounds, as a pop-up that no window manager frames, and still there a
    // while later.
    const auto listShown = [&] {
        for (const TXClient::TShown& w : FX->WindowsOf(getpid()))
            if (w.Area == XBounds(*list)) return w.PopUp;
        return false;
    };
    EXPECT_TRUE(RunUntil(listShown));
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    EXPECT_TRUE(RunUntil([&] { return std::chrono::steady_clock::now() > later; }));
    ASSERT_TRUE(combo->DroppedDown()) << "the list closed by itself";
    EXPECT_TRUE(listShown());
    EXPECT_TRUE(combo->Focused());

    // The list shows item 12 first; two notches up show item 6 first; its third row is item 8.
    const int rowHeight = (list->Height() - 2) / combo->DropDownCount;
    FX->Wheel(Middle(*list).X, Middle(*list).Y, 2);
    const TPoint row = list->ClientToScreen(TPoint{20, 1 + 2 * rowHeight + rowHeight / 2});
    // The wheel is handled before the click that follows it: both go through one queue.
    FX->Click(row.X, row.Y);
    EXPECT_TRUE(RunUntil([&] { return !combo->DroppedDown(); }));
    EXPECT_EQ(combo->ItemIndex(), 8);
    EXPECT_TRUE(RunUntil([&] { return !listShown(); }));
}

TEST_F(SdlDisplay, APostFromAnotherThreadWakesTheIdleLoopAtOnce) {
    TForm form(nullptr);
    form.SetCaption("Idle form");
    form.SetBounds(10, 10, 100, 80);
    ASSERT_NE(Show(form), 0u);
    std::atomic<bool> handled{false};
    std::atomic<bool> rescued{false};
    HWND wnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == WM_USER) handled = true;
    });
    const std::string display = Server().DisplayName();
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the loop is most likely waiting by now
        PostMessage(wnd, WM_USER, 0, 0);
        for (int i = 0; i < 1000 && !handled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (handled) return;
        rescued = true;  // the wait did not end: end it with real input so the test fails instead of hanging
        TXClient(display).MoveTo(50, 50);
    });
    while (!handled) Application->HandleMessage();
    poster.join();
    EXPECT_FALSE(rescued);
    DeallocateHWnd(wnd);
}

TEST_F(SdlDisplay, ShowModalWithoutResponderWaitsForARealClickOnItsOkWithTheOtherWindowsDisabled) {
    TForm main(nullptr);
    main.SetCaption("Main form");
    main.SetBounds(20, 20, 200, 120);
    auto* mainButton = Child<TButton>(&main, Rect(10, 10, 90, 35));
    int mainClicks = 0;
    mainButton->OnClick = [&](TObject*) { ++mainClicks; };
    ASSERT_NE(Show(main), 0u);

    TForm dialog(nullptr);
    dialog.SetCaption("Question");
    dialog.SetBounds(400, 300, 200, 120);
    auto* ok = Child<TButton>(&dialog, Rect(60, 40, 140, 65));
    ok->SetModalResult(mrOk);
    TTimer bound(nullptr);  // ends the run should the click never come
    bound.SetInterval(20000);
    bound.OnTimer = [&](TObject*) { dialog.SetModalResult(mrAbort); };
    const TPoint onMain = Middle(*mainButton);
    const TPoint onOk{dialog.Left() + ok->Left() + dialog.ClientOffset().X + ok->Width() / 2,
                      dialog.Top() + ok->Top() + dialog.ClientOffset().Y + ok->Height() / 2};
    const std::string display = Server().DisplayName();
    std::thread person([&] {
        TXClient x(display);
        if (!x.WaitForWindow("Question", 10000)) return;
        x.Click(onMain.X, onMain.Y);  // the main form is disabled while the question waits
        x.Click(onOk.X, onOk.Y);
    });
    const TModalResult result = dialog.ShowModal();
    person.join();
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(mainClicks, 0);
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
}

TEST_F(SdlDisplay, TheWindowManagersCloseGoesThroughTheCloseQuery) {
    TForm form(nullptr);
    form.SetCaption("Closing form");
    form.SetBounds(30, 30, 160, 100);
    int asked = 0;
    bool allow = false;
    form.OnCloseQuery = [&](TObject*, bool& canClose) {
        ++asked;
        canClose = allow;
    };
    const unsigned long window = Show(form);
    ASSERT_NE(window, 0u);
    FX->Close(window);
    EXPECT_TRUE(RunUntil([&] { return asked == 1; }));
    EXPECT_TRUE(form.Visible());
    EXPECT_FALSE(FX->WaitForWindowGone(window, 300));
    allow = true;
    FX->Close(window);
    EXPECT_TRUE(RunUntil([&] { return !form.Visible(); }));
    EXPECT_TRUE(FX->WaitForWindowGone(window, 10000));
}

// A window manager moves and sizes a window in steps (a drag, a maximise) that the program may find
// waiting all at once: the form follows them to the last, and nothing of an earlier step is put back on
// the window.
TEST_F(SdlDisplay, AFormFollowsTheWindowSystemsMovesAndSizesToTheLastOfThem) {
    TForm form(nullptr);
    form.SetCaption("Followed form");
    form.SetBounds(40, 40, 200, 120);
    const unsigned long window = Show(form);
    ASSERT_NE(window, 0u);
    // Sent before the program looks again, each changing the place and the size together.
    const std::vector<TXClient::TRect> steps{{60, 50, 220, 140}, {80, 60, 200, 100}, {100, 70, 260, 200}};
    for (const TXClient::TRect& step : steps) FX->Configure(window, step);
    EXPECT_TRUE(RunUntil([&] { return XBounds(form) == steps.back(); }));
    ASSERT_TRUE(HandledSoFar(form, *FX));
    EXPECT_EQ(XBounds(form), steps.back());
    EXPECT_EQ(FX->Geometry(window), steps.back());
}

// A window manager tells the place of each move a program asks for, and may tell one after the program
// asked for the next: the form stays where it went. A place that nobody asked for is the window
// manager's own move, which the form follows.
TEST_F(SdlDisplay, AWindowManagersLateReportOfAnEarlierPlaceLeavesTheFormWhereItWent) {
    TForm form(nullptr);
    form.SetCaption("Reported form");
    form.SetBounds(40, 40, 200, 120);
    const unsigned long window = Show(form);
    ASSERT_NE(window, 0u);
    const TXClient::TRect first{90, 70, 200, 120}, second{130, 100, 200, 120};
    for (const TXClient::TRect& to : {first, second}) {
        form.SetBounds(to.X, to.Y, to.Width, to.Height);
        ASSERT_TRUE(RunUntil([&] { return FX->Geometry(window) == to; }));
    }
    FX->ReportConfigure(window, first);
    ASSERT_TRUE(HandledSoFar(form, *FX));
    EXPECT_EQ(XBounds(form), second);
    EXPECT_EQ(FX->Geometry(window), second);

    const TXClient::TRect moved{200, 150, 200, 120};
    FX->ReportConfigure(window, moved);
    EXPECT_TRUE(RunUntil([&] { return XBounds(form) == moved; }));
}

// A form that moves itself after the pointer, as a dialog with a caption of its own does, ends where the
// pointer took it: with the whole drag waiting at the server while it moves (each motion is measured from
// where the window stood when it happened), and with every step taken before the next (each motion is
// then at the same place in the window as the one before, and still moves it).
TEST_F(SdlDisplay, AFormThatMovesItselfAfterThePointerEndsWhereThePointerTookIt) {
    TForm form(nullptr);
    form.SetCaption("Self-moving form");
    form.SetBounds(60, 60, 200, 120);
    auto* grip = Child<TPanel>(&form, Rect(0, 0, 200, 120));
    TRect start;
    TPoint down;
    bool released = false;
    grip->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
        start = form.BoundsRect();
        down = grip->ClientToScreen(TPoint{X, Y});
    };
    grip->OnMouseMove = [&](TObject*, TShiftState Shift, int X, int Y) {
        if (Shift != TShiftState{ssLeft}) return;
        const TPoint at = grip->ClientToScreen(TPoint{X, Y});
        form.SetBounds(start.Left + at.X - down.X, start.Top + at.Y - down.Y, start.Width(), start.Height());
    };
    grip->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { released = true; };
    const unsigned long window = Show(form);
    ASSERT_NE(window, 0u);
    struct TCase {
        bool Paced;
        int Dx, Dy;
    } cases[] = {{false, 70, 45}, {false, -30, 60}, {false, -50, -80}, {true, 60, 40}, {true, -40, -20}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Paced ? "step by step " : "all waiting ") + std::to_string(c.Dx) + "," +
                     std::to_string(c.Dy));
        released = false;
        const TRect before = form.BoundsRect();
        const TPoint from = Middle(*grip);
        const auto moved = [&](int Dx, int Dy) {
            return TXClient::TRect{before.Left + Dx, before.Top + Dy, before.Width(), before.Height()};
        };
        if (c.Paced) {
            FX->Press(from.X, from.Y);
            constexpr int steps = 4;
            for (int i = 1; i <= steps; ++i) {
                FX->MoveTo(from.X + c.Dx * i / steps, from.Y + c.Dy * i / steps);
                const TXClient::TRect step = moved(c.Dx * i / steps, c.Dy * i / steps);
                ASSERT_TRUE(RunUntil([&] { return XBounds(form) == step && FX->Geometry(window) == step; })) << i;
            }
            FX->Release();
        } else {
            FX->Drag(from.X, from.Y, from.X + c.Dx, from.Y + c.Dy);
        }
        ASSERT_TRUE(RunUntil([&] { return released; }));
        EXPECT_EQ(XBounds(form), moved(c.Dx, c.Dy));
        EXPECT_TRUE(RunUntil([&] { return FX->Geometry(window) == moved(c.Dx, c.Dy); }));
    }
}

TEST(SdlDisplayRefusal, WithoutADisplayOrWithADriverThatShowsNothingItSaysWhy) {
    ASSERT_NO_THROW(Server());
    struct TCase {
        bool Display;
        const char* Driver;
        const char* Why;
    } cases[] = {
        {false, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY"},
        {true, "dummy", "\"dummy\""},
        {true, "offscreen", "\"offscreen\""},
    };
    for (const TCase& c : cases) {
        unsetenv("WAYLAND_DISPLAY");
        if (c.Display) setenv("DISPLAY", Server().DisplayName().c_str(), 1);
        else unsetenv("DISPLAY");
        if (c.Driver) setenv("SDL_VIDEODRIVER", c.Driver, 1);
        std::string why;
        EXPECT_FALSE(OpenDisplay(&why));
        EXPECT_NE(why.find(c.Why), std::string::npos) << why;
        EXPECT_FALSE(DisplayOpen());
        unsetenv("SDL_VIDEODRIVER");
    }
}

namespace {

// What the X server shows for a colour of the platform: 0x00RRGGBB.
uint32_t XColour(TColor Color) { return PixelOf(ColorToRGB(Color)); }

// Waits up to TimeoutMs until every pixel of Area is Colour.
bool WaitForColour(TXClient& x, const TXClient::TRect& Area, uint32_t Colour, int TimeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        const std::vector<uint32_t> pixels = x.ReadPixels(Area);
        if (std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == Colour; })) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

// A framed dialog: the frame is shown with Show and takes the modal form in as it shows. The frame takes
// real clicks, keys and typed text during the modal loop; a press on the disabled main form does nothing
// there and brings the frame back above it.
TEST_F(SdlDisplay, AFramedModalFormTakesRealInputAndAPressOnADisabledWindowBringsItBack) {
    TForm main(nullptr);
    main.SetCaption("Main form");
    main.SetBounds(20, 20, 500, 400);
    auto* mainButton = Child<TButton>(&main, Rect(10, 10, 90, 35));
    int mainClicks = 0;
    mainButton->OnClick = [&](TObject*) { ++mainClicks; };
    const unsigned long mainWindow = Show(main);
    ASSERT_NE(mainWindow, 0u);
    TForm frame(nullptr);
    frame.SetCaption("Frame form");
    frame.SetBounds(150, 150, 300, 200);
    TForm dialog(nullptr);
    dialog.SetBorderStyle(bsNone);
    auto* edit = Child<TEdit>(&dialog, Rect(10, 10, 150, 31));
    auto* ok = Child<TButton>(&dialog, Rect(10, 50, 90, 75));
    ok->SetModalResult(mrOk);
    dialog.OnShow = [&](TObject*) {
        dialog.SetParent(&frame);
        dialog.SetBounds(0, 0, 280, 150);
    };
    const unsigned long frameWindow = Show(frame);
    ASSERT_NE(frameWindow, 0u);
    TTimer bound(nullptr);  // ends the run should the person's input never come
    bound.SetInterval(30000);
    bound.OnTimer = [&](TObject*) { dialog.SetModalResult(mrAbort); };
    const TPoint onMain = Middle(*mainButton);
    const std::string display = Server().DisplayName();
    bool broughtBack = false;
    std::thread person([&] {
        TXClient x(display);
        // In the frame once the dialog's edit shows there.
        const TPoint onEdit{frame.Left() + frame.ClientOffset().X + 20, frame.Top() + frame.ClientOffset().Y + 20};
        const TPoint onOk{frame.Left() + frame.ClientOffset().X + 50, frame.Top() + frame.ClientOffset().Y + 62};
        if (!WaitForColour(x, TXClient::TRect{onEdit.X, onEdit.Y, 4, 4}, XColour(clWindow), 20000)) return;
        x.Raise(mainWindow);  // the person brings the main form forward
        x.Click(onMain.X, onMain.Y);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(broughtBack = x.IsAbove(frameWindow, mainWindow)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        x.Click(onEdit.X, onEdit.Y);
        x.Type("ab");
        x.Key("BackSpace");
        x.Type("c");
        x.Click(onOk.X, onOk.Y);
    });
    const TModalResult result = dialog.ShowModal();
    person.join();
    dialog.SetParent(nullptr);
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(edit->Text(), "ac");
    EXPECT_TRUE(broughtBack) << "the press on the disabled main form left it above the frame";
    EXPECT_EQ(mainClicks, 0);
}

// An exception raised by what a person does is shown in a message box with its text; the program goes on.
TEST_F(SdlDisplay, AnExceptionFromARealClickShowsInAMessageBoxAndTheProgramGoesOn) {
    TForm form(nullptr);
    form.SetCaption("Raising form");
    form.SetBounds(40, 40, 200, 120);
    auto* raising = Child<TButton>(&form, Rect(10, 10, 90, 35));
    auto* other = Child<TButton>(&form, Rect(100, 10, 180, 35));
    int clicks = 0;
    raising->OnClick = [&](TObject*) { throw EConvertError("A component named PageDial already exists"); };
    other->OnClick = [&](TObject*) { ++clicks; };
    ASSERT_NE(Show(form), 0u);
    const TPoint onRaising = Middle(*raising), onOther = Middle(*other);
    const std::string display = Server().DisplayName();
    // The box's text, read while its loop runs; the person answers once it was read.
    std::string text;
    std::atomic<bool> read{false};
    TTimer watch(nullptr);
    watch.SetInterval(20);
    watch.OnTimer = [&](TObject*) {
        for (int i = 0; i < Screen->FormCount(); ++i) {
            if (auto* b = dynamic_cast<TMessageForm*>(Screen->Forms(i)); b && b->Visible()) {
                text = b->Caption() + ": " + b->Message()->Caption();
                read = true;
            }
        }
    };
    std::thread person([&] {
        TXClient x(display);
        x.Click(onRaising.X, onRaising.Y);
        const unsigned long box = x.WaitForWindow("Error", 20000);
        for (int i = 0; i < 1000 && !read; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!box) return;
        x.Key("Return");  // its OK
        if (x.WaitForWindowGone(box, 20000)) x.Click(onOther.X, onOther.Y);
    });
    EXPECT_TRUE(RunUntil([&] { return clicks == 1; }));
    person.join();
    EXPECT_EQ(text, "Error: A component named PageDial already exists.");
}

// A pop-up menu with real input: hovering an item with sub-items or clicking it opens its sub-menu
// beside it, a click there picks; the keys walk the menu, in a sub-menu the keys opened as in one the
// mouse opened. Right on an item without sub-items and Left on the menu itself end the menu with that key
// where the menu lets the arrows leave it (a menu bar's drop-down, which then opens its neighbour).
TEST_F(SdlDisplay, ASubMenuOpensOnHoverAndTheKeysWalkTheMenu) {
    TForm form(nullptr);
    form.SetCaption("Menu form");
    form.SetBounds(30, 30, 400, 300);
    ASSERT_NE(Show(form), 0u);
    TPopupMenu menu(nullptr);
    menu.SetArrowsLeave(true);
    std::vector<std::string> clicked;
    const auto add = [&](TMenuItem* parent, const char* caption) {
        auto* item = New<TMenuItem>(&menu);
        item->SetCaption(caption);
        item->OnClick = [&clicked, item](TObject*) { clicked.push_back(item->Caption()); };
        parent->Add(item);
        return item;
    };
    add(menu.Items(), "Open");
    TMenuItem* more = add(menu.Items(), "Acquisition");
    add(more, "Start");
    add(more, "Stop");
    const TFont font;
    const int row = ScreenTextExtent(&font, "Wg").cy + TPopupMenu::MenuMargin / 2;
    const TPoint at{100, 100};
    // The menu's width is its widest caption's with a margin on either side; the sub-menu stands right
    // of it at its item's row.
    const int width = ScreenTextExtent(&font, "Acquisition").cx + 2 * TPopupMenu::MenuMargin;
    const TPoint sub{at.X + width, at.Y + row};
    const TPoint onAcquisition{at.X + 20, at.Y + row + row / 2};
    const std::string display = Server().DisplayName();
    TTimer bound(nullptr);  // ends the run should the person's input never come
    bound.SetInterval(30000);
    bound.OnTimer = [&](TObject*) { menu.CloseMenu(); };
    // How the person opens the sub-menu before the keys: not at all (the keys do), the mouse resting on
    // its item, the mouse on its item and then off the menu up and to the left (the sub-menu stays), a
    // click on its item, or the mouse gone on to the sub-menu's second item.
    enum TOpening { kNone, kHover, kHoverAndAway, kClick, kIntoSubMenu };
    const struct {
        const char* Name;
        TOpening Opening;
        std::vector<const char*> Keys;
        bool ClickSecondSubItem;
        std::vector<std::string> Clicked;
        uint16_t EndKey;
    } cases[] = {
        {"hover, a click in the sub-menu", kHover, {}, true, {"Stop"}, 0},
        {"keys: Right opens on the first item", kNone, {"Down", "Down", "Right", "Return"}, false, {"Start"}, 0},
        {"keys: Enter opens, Down", kNone, {"Down", "Down", "Return", "Down", "Return"}, false, {"Stop"}, 0},
        {"keys: Left closes back to its item", kNone, {"Down", "Down", "Right", "Left", "Up", "Return"}, false, {"Open"}, 0},
        {"keys: Right on a plain item leaves", kNone, {"Down", "Right"}, false, {}, VK_RIGHT},
        {"keys: Left on the menu leaves", kNone, {"Down", "Left"}, false, {}, VK_LEFT},
        {"hover, Right", kHover, {"Right", "Return"}, false, {"Start"}, 0},
        {"hover, Enter, Down", kHover, {"Return", "Down", "Return"}, false, {"Stop"}, 0},
        {"hover, Down", kHover, {"Down", "Return"}, false, {"Start"}, 0},
        {"hover, Left closes back to its item", kHover, {"Left", "Up", "Return"}, false, {"Open"}, 0},
        {"hover, Escape closes back to its item", kHover, {"Escape", "Up", "Return"}, false, {"Open"}, 0},
        {"hover, Right, Right on its plain item leaves", kHover, {"Right", "Right"}, false, {}, VK_RIGHT},
        {"hover, off the menu, Right", kHoverAndAway, {"Right", "Return"}, false, {"Start"}, 0},
        {"click, Right, Down", kClick, {"Right", "Down", "Return"}, false, {"Stop"}, 0},
        {"into the sub-menu, Up", kIntoSubMenu, {"Up", "Return"}, false, {"Start"}, 0},
        {"into the sub-menu, Left closes back to its item", kIntoSubMenu, {"Left", "Up", "Return"}, false, {"Open"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        clicked.clear();
        std::thread person([&] {
            TXClient x(display);
            // A menu shows once a pop-up window of the program stands there and its left edge shows: a
            // menu's frame is a line of the shadow colour round its items, which the form below has
            // nowhere. The window is asked for, as the menu of the case before may still be seen there
            // until the form paints the place again.
            const auto shows = [&](TPoint p) {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                for (;;) {
                    for (const TXClient::TShown& w : x.WindowsOf(getpid())) {
                        if (w.PopUp && w.Area.X == p.X && w.Area.Y == p.Y)
                            return WaitForColour(x, TXClient::TRect{p.X, p.Y + 2, 1, 4}, XColour(clBtnShadow), 20000);
                    }
                    if (std::chrono::steady_clock::now() > end) return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            };
            x.MoveTo(at.X - 50, at.Y - 50);
            if (!shows(at)) return;
            if (c.Opening == kClick) x.Click(onAcquisition.X, onAcquisition.Y);
            else if (c.Opening != kNone) x.MoveTo(onAcquisition.X, onAcquisition.Y);
            if (c.Opening != kNone && !shows(sub)) return;
            if (c.Opening == kHoverAndAway) x.MoveTo(at.X - 50, at.Y - 50);
            if (c.Opening == kIntoSubMenu) x.MoveTo(sub.X + 20, sub.Y + row + row / 2);
            for (const char* key : c.Keys) x.Key(key);
            if (c.ClickSecondSubItem) x.Click(sub.X + 20, sub.Y + row + row / 2);
        });
        menu.Popup(at.X, at.Y);
        person.join();
        EXPECT_EQ(clicked, c.Clicked);
        EXPECT_EQ(menu.EndKey(), c.EndKey);
    }
}

// Every other form belongs to the main form: it is its transient, and a click on the main form leaves
// it above, also where no window manager keeps it there.
TEST_F(SdlDisplay, AFormBelongsToTheMainFormAndStaysAboveItWhenTheMainFormIsClicked) {
    TForm main(nullptr);
    main.SetCaption("Owning form");
    main.SetBounds(20, 20, 500, 400);
    auto* button = Child<TButton>(&main, Rect(10, 10, 90, 35));
    Application->SetMainForm(&main);
    const unsigned long mainWindow = Show(main);
    TForm page(nullptr);
    page.SetCaption("Page form");
    page.SetBounds(200, 150, 200, 150);
    const unsigned long pageWindow = Show(page);
    Application->SetMainForm(nullptr);
    ASSERT_NE(mainWindow, 0u);
    ASSERT_NE(pageWindow, 0u);
    EXPECT_EQ(FX->TransientFor(pageWindow), mainWindow);
    FX->Click(Middle(*button).X, Middle(*button).Y);
    EXPECT_TRUE(RunUntil([&] { return button->Focused(); }));
    EXPECT_TRUE(FX->IsAbove(pageWindow, mainWindow));
    // The page gets the keyboard, then the main form again: the page stays above.
    FX->Click(page.Left() + 20, page.Top() + 60);
    EXPECT_TRUE(RunUntil([&] { return page.Focused(); }));
    FX->Click(Middle(*button).X, Middle(*button).Y);
    EXPECT_TRUE(RunUntil([&] { return button->Focused(); }));
    EXPECT_TRUE(FX->IsAbove(pageWindow, mainWindow));
}

namespace {

// The runs of rows with dark text in a picture Width pixels wide: its lines of text.
int TextRows(const std::vector<uint32_t>& Pixels, int Width) {
    int runs = 0;
    bool before = false;
    for (size_t row = 0; Width > 0 && row * static_cast<size_t>(Width) < Pixels.size(); ++row) {
        bool dark = false;
        for (int x = 0; x < Width && !dark; ++x) {
            const uint32_t p = Pixels[row * static_cast<size_t>(Width) + static_cast<size_t>(x)];
            dark = ((p >> 16) & 0xff) < 90 && ((p >> 8) & 0xff) < 90 && (p & 0xff) < 90;
        }
        runs += dark && !before ? 1 : 0;
        before = dark;
    }
    return runs;
}

}  // namespace

// A message box that a modal dialog opens belongs to the dialog's window: it is its transient and stands
// above it, also where the dialog stays on top. The box shows its whole text: each of its lines, a long
// one wrapped at half the screen's width, the box sized to fit.
TEST_F(SdlDisplay, AMessageBoxOfAModalDialogStandsAboveItAndShowsEveryLineOfItsText) {
    TForm main(nullptr);
    main.SetCaption("Main of the boxes");
    main.SetBounds(20, 20, 500, 400);
    Application->SetMainForm(&main);
    const unsigned long mainWindow = Show(main);
    ASSERT_NE(mainWindow, 0u);
    std::string longText;
    for (int i = 0; i < 30; ++i) longText += "words that make a much wider line ";  // no descenders: lines stay apart
    const struct {
        const char* Title;
        std::string Text;
    } boxes[] = {{"Warning", "The first line.\r\nThe second line."}, {"Information", longText}};
    TForm dialog(nullptr);
    dialog.SetCaption("Staying dialog");
    dialog.SetFormStyle(fsStayOnTop);
    dialog.SetBounds(100, 100, 300, 200);
    // One button a box, far enough apart that the second click is no double click.
    std::vector<TPoint> onAsk;
    size_t asked = 0;
    for (size_t i = 0; i < std::size(boxes); ++i) {
        auto* ask = Child<TButton>(&dialog, Rect(10, 10 + 60 * static_cast<int>(i), 90, 35 + 60 * static_cast<int>(i)));
        ask->OnClick = [&, i](TObject*) {
            MessageDlg(boxes[i].Text, i == 0 ? mtWarning : mtInformation, TMsgDlgButtons{mbOK}, 0);
            if (++asked == std::size(boxes)) dialog.SetModalResult(mrOk);
        };
        onAsk.push_back(TPoint{dialog.Left() + dialog.ClientOffset().X + ask->Left() + 40,
                               dialog.Top() + dialog.ClientOffset().Y + ask->Top() + 12});
    }
    TTimer bound(nullptr);  // ends the run should the person's input never come
    bound.SetInterval(60000);
    bound.OnTimer = [&](TObject*) { dialog.SetModalResult(mrAbort); };
    const std::string display = Server().DisplayName();
    struct TSeen {
        bool Transient = false, Above = false;
        int Rows = 0, Width = 0;
    } seen[std::size(boxes)];
    // As many lines as the box holds: its label is as high as its lines.
    int lines[std::size(boxes)];
    for (size_t i = 0; i < std::size(boxes); ++i) {
        const TMessageForm form(boxes[i].Text, mtInformation, TMsgDlgButtons{mbOK});
        lines[i] = form.Message()->Height() / ScreenTextExtent(form.Message()->Font(), "Wg").cy;
    }
    std::thread person([&] {
        TXClient x(display);
        const unsigned long dialogWindow = x.WaitForWindow("Staying dialog", 20000);
        if (!dialogWindow) return;
        for (size_t i = 0; i < std::size(boxes); ++i) {
            x.Click(onAsk[i].X, onAsk[i].Y);
            const unsigned long box = x.WaitForWindow(boxes[i].Title, 20000);
            if (!box) return;
            const TXClient::TRect area = x.Geometry(box);
            // The text above the button row (25 pixels high, a margin of 12 below and above it).
            const TXClient::TRect text{area.X, area.Y, area.Width, area.Height - 25 - 18};
            std::vector<uint32_t> pixels;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            do {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                pixels = x.ReadPixels(text);
            } while (TextRows(pixels, text.Width) != lines[i] && std::chrono::steady_clock::now() < end);
            seen[i] = {x.TransientFor(box) == dialogWindow, x.IsAbove(box, dialogWindow), TextRows(pixels, text.Width),
                       area.Width};
            x.Key("Return");
            if (!x.WaitForWindowGone(box, 20000)) return;
        }
    });
    const TModalResult result = dialog.ShowModal();
    person.join();
    Application->SetMainForm(nullptr);
    EXPECT_EQ(result, mrOk);
    for (size_t i = 0; i < std::size(boxes); ++i) {
        SCOPED_TRACE(boxes[i].Title);
        EXPECT_TRUE(seen[i].Transient) << "the box is no transient of the dialog";
        EXPECT_TRUE(seen[i].Above) << "the box is below the dialog";
        EXPECT_EQ(seen[i].Rows, lines[i]);
        EXPECT_GE(lines[i], i == 0 ? 2 : 3);
        EXPECT_LE(seen[i].Width, Screen->Width() / 2 + 2 * 12);
    }
}
