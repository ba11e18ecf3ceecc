#pragma once
// Types shared by the framed controls.
#include "platform/stream/typinfo.h"

// How the tab buttons of a framed page control are shaped: tall and narrow, or wide and low.
enum THVKButtonOrientation { boVertical, boHorizontal };
QV_ENUM_IDENTS(THVKButtonOrientation, boVertical, boHorizontal)

// The resize zone under the mouse, of a framed dialog or of a panel.
enum THVKResizingMethod {
    resiNone, resiUpperLeft, resiUpper, resiLowerLeft, resiLower, resiUpperRight, resiRight, resiLowerRight, resiLeft
};
