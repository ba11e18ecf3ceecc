#pragma once
// Small tools: the debugger-output line, path compaction for display, the data-file magic check, colours
// for readable text and backgrounds, refused-input reporting on wizard pages and the main-window lookup.
#include <string>

#include "platform/gfx/color.h"

enum TFileValidation { fvValid, fvCantOpen, fvNoValidRVX, fvFileNotExist };

// Sends Text followed by CR LF to the debugger output.
void QvDebugOutputString(const std::string& Text);

// Shortens a path for display by replacing folders next to the file name with "..\" ("../" for folders
// that a "/" ended) until it fits MaxLen characters; the drive or share root and the file name stay.
std::string PathCompactPathZm(const std::string& Path, int MaxLen, bool KeepLastFolder);

TFileValidation IsValidRVXFile(const std::string& FileName);
bool IsValidQVXFile(const std::string& FileName);

TColor ColorBrightnesCorrection(TColor Color, int Percent);
int GetGrayValueOfTColor(TColor Color);
TColor GetBkgColorForTextColor(TColor Color);
TColor GetTextColorForBkgColor(TColor Color);

extern const char* const rsErrorValueOutOfRange;
