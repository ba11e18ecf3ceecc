#pragma once
// The reference host: the main form of window class "TFormMain" that answers the panels' host
// message, the handlers of the host connection, plug-in loading and projects (a worksheet page
// control with the project's information and pages holding panels, stored in the text form of a
// component stream).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/UZmBaseTools.h"  // PanelsOf
#include "host/QvStartUpWrites.h"
#include "platform/ui/forms.h"

class TMainMenu;
class TMenuItem;
class TQvMSSink;
class TQvPageControl;
class TQvPageWindow;
class TStringList;

QV_EXCEPTION(EQvHostError, Exception)

// A message box a panel showed to tell of a failure or of what it did instead, such as the oscilloscope's
// "Cannot create file" of a save that failed: nobody reads it headless, so it is answered as any modal
// form is and kept.
struct TQvPanelMessage {
    std::string Caption;
    std::string Text;
    std::string Line() const { return Caption + ": " + Text; }
};

// A framed message box of a panel, and what it tells; false for any other form. A box shown over a
// panel is told by the panel's name, which the run's options use, and what its caption says after the
// panel's description ("AnalogIn: Clock changed", "Collector: Source missing").
bool PanelMessageOf(const TCustomForm& Form, TQvPanelMessage& Message);
// The panel a control is part of: the control itself, or the first panel among its parents and their
// owners; nullptr for none.
const TQvMSSink* PanelAround(const TControl* Control);

// While it lives, every panel's message box is kept in Messages; each modal form is answered as
// without it: by the responder, or on the display by the person.
class TQvPanelMessageKeeper {
public:
    explicit TQvPanelMessageKeeper(std::vector<TQvPanelMessage>& Messages);
    TQvPanelMessageKeeper(const TQvPanelMessageKeeper&) = delete;
    TQvPanelMessageKeeper& operator=(const TQvPanelMessageKeeper&) = delete;

private:
    TModalObserverScope FScope;
};

// The main form's caption, which names the host program.
inline const char* const HostCaption = "Worksheet host";

class TFormMain : public TForm {
    QV_CLASS(TFormMain, TForm)
public:
    explicit TFormMain(TComponent* AOwner);
    ~TFormMain() override;

    // The worksheet that owns the panels of the open project, or nullptr.
    TQvPageControl* Worksheet() const { return FWorksheet; }
    // Replaces the open project by Worksheet (or none); the form owns it.
    void SetWorksheet(TQvPageControl* Worksheet);

    // Menu branches that user-menu panels added, in the order they came.
    const std::vector<TMainMenu*>& MenuBranches() const { return FMenuBranches; }
    // Called when a branch comes, is built anew or goes.
    TNotifyEvent OnMenuBranchesChanged;
    // The item of the host's menu bar (the form's own menu, then the branches) with these captions from
    // the bar down, joined by "|" ("Measurement|Acquisition|Start"; an "&" in a caption does not count),
    // or nullptr. Panels rebuild their items, so an item is looked up each time it is needed.
    TMenuItem* FindMenuItem(const std::string& Path) const;
    // Clicks that item as a user can: only when it and every item above it are shown and enabled; else
    // raises EQvHostError naming it.
    void ClickMenuItem(const std::string& Path);

    // Design mode: every panel and page of the worksheet in design mode (panels on the worksheet's grid,
    // pages with their grid) or in run mode (pages in their run colour, without the grid).
    bool DesignMode() const { return FDesignMode; }
    void SetDesignMode(bool Design);
    // The quit panel's quit (host command 6) asks the form's close query first and is done only when
    // it allows the close, as a close of the form is.
    bool QuitRequested() const { return FQuitRequested; }
    // The message boxes the panels showed while the open project was loaded.
    const std::vector<TQvPanelMessage>& LoadMessages() const { return FLoadMessages; }
    // What the open project's start-up actions wrote into it, which its saves do not store.
    TQvStartUpWrites StartUpWrites;

    // Property pages: a refusing host declines every page it is offered; so does a host whose page is
    // still open, and tells OnPageRefused why. An accepted page form is shown in a window of its own with
    // the buttons that drive it.
    bool RefusePropertyPages = false;
    std::function<void(const std::string& Reason)> OnPageRefused;
    TObject* CurrentPage() const { return FCurrentPage; }
    TQvPageWindow* PageWindow() const { return FPageWindow; }

protected:
    void WndProc(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    LRESULT HostMessage(int Code, LPARAM Value);
    void InstallConnectionHandlers();

    TQvPageControl* FWorksheet = nullptr;
    std::vector<TMainMenu*> FMenuBranches;
    bool FQuitRequested = false;
    bool FDesignMode = false;
    TObject* FCurrentPage = nullptr;
    TQvPageWindow* FPageWindow = nullptr;
    std::vector<TQvPanelMessage> FLoadMessages;
    // The project file whose board names a source filter changed as it was loaded, and its text as it
    // was: the first save over the file keeps that text as the file's ".old" first, as the exchange
    // dialog promises.
    std::string FExchangedFile;
    std::string FExchangedText;
    friend void LoadProject(TFormMain* Host, const std::string& FileName);
    friend void SaveProject(TFormMain* Host, const std::string& FileName);
};

// Loads every plug-in library (*.so) of Folder; answers the number loaded. A library that does not
// load is reported on the debugger output and skipped; a Folder that is none, or of which no library
// loads, raises EQvHostError with why. Plug-ins stay loaded for the whole run.
int LoadPlugins(const std::string& Folder);
// The library files of the plug-ins loaded so far, in the order they were loaded.
const std::vector<std::string>& LoadedPluginFiles();

// The registered panel classes with their descriptions and dependencies, one line each:
// "TClass<TAB>description<TAB>dependencies".
std::vector<std::string> ListPanelClasses();

// Reads a project file into the host: the project text goes through the source filters with the
// project's DeviceExchangeMethod, then it is read as a worksheet (with FCurrentProjectPath already
// the project's, so that panels find their files beside it as they are read), made the form's
// worksheet, and every panel gets LoadFinished; the message boxes the panels show meanwhile are kept as
// the host's LoadMessages. A project that cannot be read (cut short, another root than a
// worksheet, an unknown class or property) raises EQvHostError naming the file and the line, and the
// host keeps the worksheet it had; so does a project that a filter refused (a missing board that is
// not to be exchanged, or an exchange the user cancelled), and the project path it had.
void LoadProject(TFormMain* Host, const std::string& FileName);
// The project text of the host's worksheet, as a file stores it.
std::string ProjectText(TFormMain* Host);
// Saves the project text as FileName through the one writer of files, so that it replaces the file
// only when written whole; a failure raises EQvHostError ("Cannot write project FILE: reason") and
// leaves an earlier file of that name as it was. The text is the project's without what its start-up
// actions wrote. The first save over a project file whose boards the device exchange changed keeps the
// file as it was under its name with the extension ".old" first; when that cannot be written, the
// project is not saved.
void SaveProject(TFormMain* Host, const std::string& FileName);
