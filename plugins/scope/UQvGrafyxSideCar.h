#pragma once
// The side-car of an oscilloscope data file: an ini file beside it with the file's description and the
// colours of its channels, which a replay gives its curves, and the stamp of the data file it was saved
// with, so that a replay knows a side-car of another save of that name.
#include <string>
#include <vector>

#include "platform/gfx/color.h"

// Follows the data file's full name.
extern const char* const SideCarExt;

// The size and CRC-32 of the data file open as Fd, as the side-car holds them ("3432 0a1b2c3d"); empty
// when the file cannot be read.
std::string DataFileStamp(int Fd);

// The text of a side-car: [Description] Text and the data file's stamp as "Data file" (a key that
// readers of the description pass over), and [Channel Colors] with the number of channels and each
// colour when there are colours. Raises for a description that one line cannot hold.
std::string SideCarText(const std::string& Description, const std::vector<TColor>& Colors,
                        const std::string& DataStamp);

struct TSideCar {
    std::string Description;
    // Never more than the data file has channels.
    std::vector<TColor> Colors;
    // Empty for a side-car saved without one.
    std::string DataStamp;
};

// The side-car FileName of a data file that holds Channels channels: false when there is none. Raises,
// naming it, for one that is no regular file or too large to be one.
bool ReadSideCar(const std::string& FileName, int Channels, TSideCar& SideCar);
