#pragma once
// The host's main form shown to a person: below the menu bar, the worksheet with its pages. The bar
// holds the host's own menu (File: Save, Save as, Quit; View: Design mode) before the branches of the
// user-menu panels. The project runs as a headless run does, until the form is closed.
#include <string>

#include "host/QvRun.h"  // TQvRunSummary

class TFormMain;
class TMenuItem;
class TPanel;
class TQvMenuBar;

class TQvShow {
public:
    // Host holds the project loaded from FileName; its worksheet moves below the bar.
    TQvShow(TFormMain* Host, const std::string& FileName);
    ~TQvShow();
    TQvShow(const TQvShow&) = delete;
    TQvShow& operator=(const TQvShow&) = delete;

    // Shows the form (in design mode with Design) and runs the project until the form closes, the Quit
    // item or the quit panel ends the application; what the run counted.
    TQvRunSummary Run(bool Design);

    // The project's file, where Save writes and which Save as changes.
    const std::string& FileName() const { return FFileName; }
    TQvMenuBar* MenuBar() const { return FBar; }

    // The menu's actions. A save that fails tells why in a message box and keeps the earlier file.
    void Save();
    void SaveAs();
    void Quit();
    void SetDesignMode(bool Design);

private:
    // Saves to FileName; false, told in a message box, when it failed.
    bool SaveTo(const std::string& FileName);

    TFormMain* FHost;
    std::string FFileName;
    TQvMenuBar* FBar = nullptr;
    TPanel* FSheetArea = nullptr;
    TMenuItem* FDesignItem = nullptr;
};
