// The platform's input dispatch: the host's main form holding the panels of the operator example, in
// run or design mode, gets the mouse, key and wheel events the input describes, as the display hands
// them on, with the messages and timers handled after each. Nothing may crash or hang, and the project
// still saves and reads back. The input: a first byte whose bit 0 chooses design mode, then events of
// four bytes: what, and which window (the byte's high bits pick among the shown windows that take input),
// then three arguments:
//   0 press, 1 release, 2 move, 3 wheel   X and Y (in 256ths of the window), then for a press or release
//                                         the button (% 3), the modifiers (bits 2-4) and, for a press,
//                                         a double click (bit 5); for a move the modifiers; for the wheel
//                                         the delta (signed, in eighths of a notch)
//   4 key down, 6 key up                  the virtual key, the modifiers (bits 0-2)
//   5 character                           the character typed
//   7 time                                the clock advanced by the first argument times 4 ms
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzzing.h"
#include "fuzz/panels.h"
#include "host/QvHost.h"
#include "platform/core/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "plugins/datasource/QvADinPanel.h"
#include "plugins/operator/glidectl/UQvCtrlSrcCliSlider.h"
#include "plugins/operator/imagepane/UQvPictureBox.h"
#include "plugins/operator/knobctl/UQvCtrlSrcCliDial.h"
#include "plugins/operator/pickctl/UQvCtrlSrcCliCombo.h"
#include "plugins/operator/pushctl/UQvCtrlSrcCliButton.h"
#include "plugins/operator/textpane/UQvPureLabel.h"
#include "plugins/scope/UQvGrafyx.h"

namespace {

std::string Project;

// The shown windows that take input, in creation order.
std::vector<TWinControl*> InputWindows() {
    std::vector<TWinControl*> windows;
    for (HWND wnd : TopLevelWindows()) {
        TWinControl* control = FindControl(wnd);
        if (control && control->Visible() && IsWindowEnabled(wnd)) windows.push_back(control);
    }
    return windows;
}

TShiftState Modifiers(uint8_t Bits) { return TShiftState::FromBits(Bits & 7); }

void Dispatch(const uint8_t* Event) {
    const std::vector<TWinControl*> windows = InputWindows();
    if (windows.empty()) return;
    TWinControl* window = windows[static_cast<size_t>(Event[0] >> 3) % windows.size()];
    const TPoint at{window->Left() + Event[1] * window->Width() / 256, window->Top() + Event[2] * window->Height() / 256};
    const uint8_t arg = Event[3];
    const auto button = static_cast<TMouseButton>(arg % 3);
    // As the display does with every event a person makes: what a handler raises is told, and the
    // program goes on.
    try {
        switch (Event[0] & 7) {
            case 0: DisplayMouseDown(window, button, Modifiers(arg >> 2), at, (arg & 0x20) != 0); break;
            case 1: DispatchMouseUp(window, button, Modifiers(arg >> 2), at); break;
            case 2: DispatchMouseMove(window, Modifiers(arg), at); break;
            case 3: DispatchMouseWheel(window, Modifiers(0), static_cast<int8_t>(arg) * 15, at); break;
            case 4: DisplayKeyDown(Event[1], Modifiers(Event[2])); break;
            case 5: DispatchKeyPress(nullptr, static_cast<char>(Event[1])); break;
            case 6: DispatchKeyUp(nullptr, Event[1], Modifiers(Event[2])); break;
            default: Application->AdvanceClock(Event[1] * 4u); break;
        }
    } catch (...) {
        Application->HandleException(nullptr);
    }
    Application->ProcessMessages();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzPanelPlugin({TQvRkADPanel::StaticClass(), TQvPictureBox::StaticClass(), TQvPureLabel::StaticClass(),
                     TQvCtrlSrcCliButton::StaticClass(), TQvCtrlSrcCliCombo::StaticClass(),
                     TQvCtrlSrcCliDial::StaticClass(), TQvCtrlSrcCliSlider::StaticClass(),
                     TQvOscilloscope::StaticClass()});
    std::ifstream in(QV_OPERATOR_PROJECT, std::ios::binary);
    Project.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    FuzzCheck(!Project.empty(), "the operator example cannot be read");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFormMain* host = FuzzHost();
    host->SetBounds(0, 0, 760, 520);
    // A copy of its own, so that what the panels write beside their project stays in the fuzz folder.
    LoadProject(host, FuzzWriteFile("operator.qvx", Project));
    host->SetDesignMode(size > 0 && (data[0] & 1) != 0);
    Application->ProcessMessages();
    for (size_t at = 1; at + 4 <= size; at += 4) Dispatch(data + at);
    // No button stays held into the next input.
    for (TMouseButton button : {mbLeft, mbRight, mbMiddle}) DispatchMouseUp(host, button, TShiftState(), TPoint{0, 0});
    FuzzRunMessages();
    FuzzSaveAndReadBack(host);
    return 0;
}
