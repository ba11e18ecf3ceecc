#pragma once
// The host's main form shown to a person: below the menu bar, the worksheet with its pages. The bar
// holds the host's own menu (File: Save, Save as, Quit; View: Design mode) before the branches of the
// user-menu panels. The project runs as a headless run does, until the form is closed.
#include <string>
#include <vector>

#include "host/QvRun.h"  // TQvRunSummary

class TFormMain;
class TMenuItem;
class TQvMenuBar;
class TQvSheetArea;

class TQvShow {
public:
    // Host holds the project loaded from FileName; its worksheet moves below the bar.
    TQvShow(TFormMain* Host, const std::string& FileName);
    ~TQvShow();
    TQvShow(const TQvShow&) = delete;
    TQvShow& operator=(const TQvShow&) = delete;

    // Writes the Sets ("PANEL.PROPERTY=VALUE", checked and written as a run does) after the project's
    // own start, shows the form (in design mode with Design) and runs the project until the form
    // closes, the Quit item or the quit panel ends the application; what the run counted.
    TQvRunSummary Run(bool Design, const std::vector<std::string>& Sets = {});

    // The project's file, where Save writes and which Save as changes.
    const std::string& FileName() const { return FFileName; }
    TQvMenuBar* MenuBar() const { return FBar; }

    // The main form's caption while it shows the project of FileName: the file's name, then the host's.
    static std::string MainTitle(const std::string& FileName);

    // The menu's actions. A save that fails tells why in a message box and keeps the earlier file.
    void Save();
    void SaveAs();
    void Quit();
    void SetDesignMode(bool Design);

    // Whether the project differs from what it was when it was loaded (from the project's own start
    // on, once it runs) or last saved: what a save would write now is not what it held then.
    bool Changed() const;
    // The main form's close query (its close, Quit, the quit panel): a changed project asks whether to
    // save it first; Yes saves (and a failed save keeps the program running), No ends without saving,
    // Cancel keeps the program running.
    bool MayEnd();

private:
    void NameProject();
    // Saves to FileName; false, told in a message box, when it failed.
    bool SaveTo(const std::string& FileName);

    TFormMain* FHost;
    std::string FFileName;
    TQvMenuBar* FBar = nullptr;
    TQvSheetArea* FSheetArea = nullptr;
    TMenuItem* FDesignItem = nullptr;
    // The project text as it was loaded, started running or was last saved.
    std::string FKeptText;
};
