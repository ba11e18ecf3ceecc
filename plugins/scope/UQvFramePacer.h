#pragma once
// Paces a live display to the screen's frames: a picture is shown at once when none was shown within
// the last frame, else it waits for that frame's end, where the newest of the pictures that came
// meanwhile is shown. So the display paints at most once a frame, whatever the block rate.
#include <cstdint>

class TQvFramePacer {
public:
    // A display shows 60 frames a second.
    static constexpr uint32_t FrameMilliseconds = 17;

    // A new picture, at Now on a millisecond clock: true when it is to be shown now; false when it
    // waits, with the milliseconds to the frame's end in Wait.
    bool Ready(uint32_t Now, uint32_t& Wait);
    // The frame's end: true when a picture waits, which is to be shown now.
    bool FrameEnd(uint32_t Now);

private:
    bool FShown = false;
    uint32_t FShownAt = 0;
    bool FWaiting = false;
};
