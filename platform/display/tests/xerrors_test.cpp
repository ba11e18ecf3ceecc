#include "platform/display/xerrors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/core/debugout.h"
#include "platform/display/sdldisplay.h"
#include "platform/display/testing/xdriver.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace {

// Sends an event to a window that is no more, on a connection of its own, and answers what the debug
// output told meanwhile.
std::string ToldOfARequestAboutAWindowThatWent(const std::string& DisplayName, Window& Gone) {
    std::string told;
    SetDebugOutputListener([&](const std::string& Text) { told += Text; });
    Display* dpy = XOpenDisplay(DisplayName.c_str());
    if (!dpy) {
        SetDebugOutputListener(nullptr);
        return "no connection";
    }
    Gone = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(dpy, Gone);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Gone;
    event.xclient.format = 32;
    XSendEvent(dpy, Gone, False, NoEventMask, &event);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    SetDebugOutputListener(nullptr);
    return told;
}

}  // namespace

// A request about a window that is no more gets an error from the server: it is told on the debug output
// and the program goes on, where Xlib's own handler would have ended it.
TEST(XErrors, AnErrorAboutAWindowThatWentIsToldAndTheProgramGoesOn) {
    TXServer server;
    TXClient driver(server.DisplayName());  // the driver's own handler, which this one must replace
    TellXErrorsInsteadOfEnding();
    Window gone = 0;
    const std::string told = ToldOfARequestAboutAWindowThatWent(server.DisplayName(), gone);
    EXPECT_NE(told.find("X error BadWindow"), std::string::npos) << told;
    EXPECT_NE(told.find("of request 25 on resource " + std::to_string(gone)), std::string::npos) << told;
}

// The display's close puts back the handler that was there when it opened: an error that comes while
// it closes or after is told too, as the window system's errors that arrive at a program's end are.
TEST(XErrors, AnErrorWhenTheDisplayHasClosedIsToldToo) {
    TXServer server;
    setenv("DISPLAY", server.DisplayName().c_str(), 1);
    XSetErrorHandler(nullptr);  // Xlib's own, which ends the program
    std::string why;
    ASSERT_TRUE(OpenDisplay(&why)) << why;
    CloseDisplay();
    Window gone = 0;
    const std::string told = ToldOfARequestAboutAWindowThatWent(server.DisplayName(), gone);
    EXPECT_NE(told.find("X error BadWindow"), std::string::npos) << told;
}
