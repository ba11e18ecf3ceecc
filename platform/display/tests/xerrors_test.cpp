#include "platform/display/xerrors.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/debugout.h"
#include "platform/display/testing/xdriver.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

// A request about a window that is no more gets an error from the server: it is told on the debug output
// and the program goes on, where Xlib's own handler would have ended it.
TEST(XErrors, AnErrorAboutAWindowThatWentIsToldAndTheProgramGoesOn) {
    TXServer server;
    TXClient driver(server.DisplayName());  // the driver's own handler, which this one must replace
    TellXErrorsInsteadOfEnding();
    std::string told;
    SetDebugOutputListener([&](const std::string& Text) { told += Text; });
    Display* dpy = XOpenDisplay(server.DisplayName().c_str());
    ASSERT_NE(dpy, nullptr);
    const Window gone = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(dpy, gone);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gone;
    event.xclient.format = 32;
    XSendEvent(dpy, gone, False, NoEventMask, &event);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    SetDebugOutputListener(nullptr);
    EXPECT_NE(told.find("X error BadWindow"), std::string::npos) << told;
    EXPECT_NE(told.find("of request 25 on resource " + std::to_string(gone)), std::string::npos) << told;
}
