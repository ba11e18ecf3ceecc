#pragma once
// The side-car of an oscilloscope data file: an ini file beside it with the file's description and the
// colours of its channels, which a replay gives its curves.
#include <string>
#include <vector>

#include "platform/gfx/color.h"

// Follows the data file's full name.
extern const char* const SideCarExt;

// Writes the side-car FileName whole, in one go: [Description] Text, and [Channel Colors] with the
// number of channels and each colour when there are colours. Raises when it cannot be written, and for
// a description that one line cannot hold.
void WriteSideCar(const std::string& FileName, const std::string& Description, const std::vector<TColor>& Colors);

// The colours the side-car FileName gives the channels of a data file that holds Channels of them:
// none when it is missing or lists none, never more than Channels.
std::vector<TColor> ReadSideCarColors(const std::string& FileName, int Channels);
