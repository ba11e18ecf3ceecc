/*
 * Compares each picture's time with that of the last one shown, and either lets it through or
 * marks it as waiting for FrameEnd.
 */
#include "plugins/scope/UQvFramePacer.h"

bool TQvFramePacer::Ready(uint32_t Now, uint32_t& Wait) {
    const uint32_t since = Now - FShownAt;  // the clock may wrap
    if (!FShown || since >= FrameMilliseconds) {
        FShown = true;
        FShownAt = Now;
        FWaiting = false;
        Wait = 0;
        return true;
    }
    FWaiting = true;
    // After a picture at 100, one at 110 waits 7.
    Wait = FrameMilliseconds - since;
    return false;
}

bool TQvFramePacer::FrameEnd(uint32_t Now) {
    if (!FWaiting) return false;
    FWaiting = false;
    FShownAt = Now;
    return true;
}
