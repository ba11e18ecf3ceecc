#pragma once
// What the harnesses of component text and projects share: the panel bases registered as a
// plug-in's panels would be, so the text may name them, and a run-mode showing of what was read.
class TComponent;

void FuzzRegisterPanelBases();
// Handles the messages waiting (painting included), then those of a second later, so that timers the
// components started fire once.
void FuzzRunMessages();
// Shows a control (a form by itself, any other on a small form), runs the messages;
// anything else is left alone.
void FuzzShow(TComponent* Component);
