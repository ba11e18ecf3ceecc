#include "platform/display/xerrors.h"

#include <string>

#include "platform/core/debugout.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace {

int TellXError(Display* Dpy, XErrorEvent* Error) {
    char text[256] = {};
    XGetErrorText(Dpy, Error->error_code, text, sizeof text);
    OutputDebugString("X error " + std::string(text) + " of request " + std::to_string(Error->request_code) +
                      " on resource " + std::to_string(Error->resourceid) + "\n");
    return 0;
}

}  // namespace

void TellXErrorsInsteadOfEnding() { XSetErrorHandler(TellXError); }
