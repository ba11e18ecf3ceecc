#pragma once
// The resource module of the collector and selector plug-in, the pictures its panels show (the face
// drawn in design mode and the class icon) and how such a panel takes the size of its face.
#include <memory>

#include "platform/os/resources.h"

class TBitmap;
class TControl;

TResourceModule LanekitResources();

// Draws the named face and icon bitmaps of a panel class into the module.
void RegisterLanekitPictures(const char* FaceName, const char* IconName, bool Joining);

// The panels size themselves only: Sizing is set while they do (their CanResize asks it).
void SetOwnSize(TControl* Panel, bool& Sizing, int Width, int Height);
// The named face; the panel takes its size plus 2 wide and 22 high, or 82 x 70 without one.
std::unique_ptr<TBitmap> LoadFaceAndSize(TControl* Panel, bool& Sizing, const char* FaceName);
