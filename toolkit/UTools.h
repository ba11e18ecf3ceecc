#pragma once
// Small tools: the debugger-output line, path compaction for display, the data-file magic check, colours
// for readable text and backgrounds, refused-input reporting on wizard pages and the main-window lookup.
#include <string>

#include "platform/gfx/color.h"
#include "platform/ui/messages.h"

class TComponent;
class TCustomEdit;
class TPageControl;
class THVKWizardSwitcher;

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

// After a refused entry: the edit gets Value back, focused (when it can take the focus) and all
// selected, and the switcher shows Description when it is not empty. Nothing unless both Edit and
// Switcher are given.
void ExceptValueInput(TCustomEdit* Edit, const std::string& Value, const std::string& Description,
                      THVKWizardSwitcher* Switcher);
// The normal text again: the hint of the page control's active page in the switcher's description.
void TryValueInput(THVKWizardSwitcher* Switcher, TPageControl* PageControl);

// "The value %s is out of range, the valid range is %s to %s."
extern const char* const rsErrorValueOutOfRange;

// The window of the first owner above Component that is a windowed control of class "TFormMain".
bool FindMainWnd(TComponent* Component, HWND& Handle);
