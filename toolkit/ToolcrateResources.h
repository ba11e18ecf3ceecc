#pragma once
// The toolkit's own bitmap resources, looked up by name: "BACKWARDGLYPH" and "FORWARDGLYPH" (16 x 16
// arrows on a fuchsia background, the colour of their bottom-left pixel), "WIZARDTOPICDOT" (an 8 x 8
// bullet on white, the colour of its top-left pixel), and "CHANNEL_ON" and "CHANNEL_OFF" (12 x 12 marks
// of a channel that is on, green, or off, grey, on white, the colour of their top-left pixel).
#include <string>

class TBitmap;

// Draws the named image into Bitmap; false, with Bitmap unchanged, for a name that is not ours.
bool LoadBitmapResource(TBitmap& Bitmap, const std::string& Name);
