#pragma once
// "Dio.ini" beside the program: one section per board driver, named by the driver in capitals, with
// the number of digital-input bits ("DIN") and their byte position ("Position", one of the items of
// "DIOPositionAD": 0 high and low, 1 low byte, 2 high byte, 3 unknown). The file is checked as it is
// read: a line that is neither a section, a key, a comment (";") nor blank, a DIN that is no whole
// number and a Position that is none of the items make it not valid, and the reason names the file and
// the line, so that no value of it is taken as another.
#include <cstdint>
#include <string>

struct TQvDioSection {
    int32_t Bits = -1;      // DIN, -1 when the section does not give it
    int32_t Position = -1;  // Position, -1 when the section does not give it
};

// The Dio.ini beside the program.
std::string DioIniPath();

// The section of Driver (compared without regard to letter case) of the Dio.ini at Path: true with
// its values; false without the file or the section. Raises EConvertError with the file, the line and
// the reason when the file is not valid.
bool ReadDioSection(const std::string& Path, const std::string& Driver, TQvDioSection& Section);
