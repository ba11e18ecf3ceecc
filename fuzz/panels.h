#pragma once
// What the harnesses of component text and projects share: the panel bases registered as a
// plug-in's panels would be, so the text may name them, and a run-mode showing of what was read.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

class TComponent;
class TFormMain;
struct TClassInfo;
using TClass = const TClassInfo*;

void FuzzRegisterPanelBases();
// Handles the messages waiting (painting included), then those of a second later, so that timers the
// components started fire once.
void FuzzRunMessages();
// Shows a control (a form by itself, any other on a small form), runs the messages;
// anything else is left alone.
void FuzzShow(TComponent* Component);
// The host's main form, shown (small) from the first call on.
TFormMain* FuzzHost();
// What the host saves of its open project loads again and saves the same; the project is closed then.
void FuzzSaveAndReadBack(TFormMain* Host);
// The host loads the project text (into FuzzHost), runs the worksheet, and saves and reads it back.
void FuzzProject(const std::string& Text);
// A project text of panels whose stream properties hold the input: each "@N" of Template is replaced by
// piece N of the input (cut at zero bytes, as FuzzPieces), the property's value as the text form writes it.
std::string FuzzPanelProject(const std::string& Template, const uint8_t* data, size_t size);
// For the harness of a plug-in: the panel bases, the board library pointed at a file of one simulated
// board "Sim" (16 analog inputs, gains 1 2 4 8), and a check that each of Panels was registered by its
// plug-in when the plug-in loaded.
// The text of an analog-input panel "AD1" on the simulated board with two channels, a source for the
// panels of a project (the analog-input plug-in linked).
extern const char* const FuzzSourcePanel;
void FuzzPanelPlugin(std::initializer_list<TClass> Panels);
