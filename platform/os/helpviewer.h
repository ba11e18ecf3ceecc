#pragma once
// The help viewer. Help addresses ("file::/page") are handed to a hook that a host or a test sets; without
// one, a display command starts the viewer program that the setting names (directly, with the address as
// its only argument, never through a shell), and everything else goes to the debugger output.
#include <functional>
#include <string>

constexpr int HH_DISPLAY_TOPIC = 0;
constexpr int HH_SYNC = 9;
constexpr int HH_CLOSE_ALL = 18;

using THelpViewerHook = std::function<void(int Command, const std::string& Address)>;

// An empty hook restores the default behaviour.
void SetHelpViewerHook(THelpViewerHook Hook);

// The viewer program setting: the environment variable QV_HELP_VIEWER at load, until a host sets another
// (empty: none).
void SetHelpViewerProgram(const std::string& Program);
std::string HelpViewerProgram();

// The viewer's entry: one command with its help address (empty for HH_CLOSE_ALL).
void HtmlHelp(int Command, const std::string& Address);
