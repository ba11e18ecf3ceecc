#pragma once
// X protocol errors on the display's connection are told on the debug output and the program goes on.
// They come late, about a request made earlier, mostly about a window that went away meanwhile (a
// pop-up closed while the window manager or a wake-up still addressed it); Xlib's own handler would end
// the program with the person's work for such a message.
void TellXErrorsInsteadOfEnding();
