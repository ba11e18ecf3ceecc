#include "platform/display/sdldisplay.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/classes.h"
#include "platform/display/testing/xdriver.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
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
    // Shown on the X server at its bounds, and still there a while later.
    const auto listShown = [&] {
        for (const TXClient::TShown& w : FX->WindowsOf(getpid()))
            if (w.Area == XBounds(*list)) return true;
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
