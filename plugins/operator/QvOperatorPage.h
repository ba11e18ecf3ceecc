#pragma once
// The property page of an operator or display panel: a form owned by its panel, with sheets whose
// tabs are hidden and a wizard switcher below them. The host drives it through the host connection:
// OK, Cancel and Apply set the modal result 1, 2 or 6 and close; OK and Apply write the page into the
// panel, Apply keeps the page open, and a closing page tells the host and goes.
#include <functional>
#include <string>

#include "platform/ui/forms.h"

class TControl;
class TCtrlClientPropSelector;
class THVKWizardSwitcher;
class TPageControl;
class TPanel;
class TQvMSSink;
class TTabSheet;
class THVKSmartEdit;
class TWinControl;
class TWizardTopicDotLabel;

class TQvOperatorPropertyPage : public TForm {
    QV_CLASS(TQvOperatorPropertyPage, TForm)
public:
    explicit TQvOperatorPropertyPage(TComponent* AOwner);
    ~TQvOperatorPropertyPage() override;

    TPageControl* PGCMain = nullptr;
    THVKWizardSwitcher* Switcher = nullptr;

    // The panel the page edits; it owns the page.
    TQvMSSink* Panel() const { return FPanel; }
    void SetPanel(TQvMSSink* Value) { FPanel = Value; }

    // The host's callbacks.
    virtual void OkClick(TObject* Sender);
    virtual void CancelClick(TObject* Sender);
    virtual void ApplyClick(TObject* Sender);
    // Called with false, the embedded connection editor binds its panel again.
    virtual void ProjectChanged(bool Moved);

    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);

protected:
    // A sheet of the page control with its tab hidden; its hint is what the switcher shows.
    TTabSheet* AddSheet(const std::string& Name, const std::string& Caption, const std::string& Hint);
    // A topic line across the sheet at Top.
    TWizardTopicDotLabel* AddTopic(TWinControl* Sheet, const std::string& Name, const std::string& Caption, int Top);
    // The panel's name: a topic line and below it an edit for names.
    THVKSmartEdit* AddNameEdit(TWinControl* Sheet, const std::string& Name, const std::string& Topic, int Top);
    // Control, named Name, on the sheet at Top with Caption on its left.
    void AddLabelled(TControl* Control, TWinControl* Sheet, const std::string& Name, const std::string& Caption, int Top,
                     int Width = 100);
    // A labelled edit for values of Kind (a TSmartEditInputKind).
    THVKSmartEdit* AddValueEdit(TWinControl* Sheet, const std::string& Name, const std::string& Caption, int Top,
                                int Kind);
    // Takes a range from two edits (a text that is no number counts as the current end) and sets it
    // with SetLow and SetHigh in an order the gauge accepts; a lower limit that is not below the upper
    // one sets nothing, shows why and keeps the page open.
    void WriteLimits(const std::string& LowText, const std::string& HighText, double CurrentLow, double CurrentHigh,
                     const std::function<void(double)>& SetLow, const std::function<void(double)>& SetHigh);
    // The embedded connection editor filling Sheet; it is bound to the panel on show.
    TCtrlClientPropSelector* AddConnectionSelector(TTabSheet* Sheet);
    // Copies the panel's settings into the controls (on show).
    virtual void ReadPanel() = 0;
    // Writes the controls into the panel (on a close with OK or Apply).
    virtual void WritePanel() = 0;

    // The embedded connection editor, bound to the panel on show; nullptr when the page has none.
    TCtrlClientPropSelector* ConnectionSelector = nullptr;
    // OK, Cancel and Apply set the modal result once more after closing, so that a modally shown
    // page ends with it (closing a modal form makes its result Cancel).
    bool ResultAfterClose = false;
    // Set by WritePanel to keep the page open although it was closed with OK.
    bool CloseRefused = false;

private:
    friend void QvOpenPropertyPage(TQvMSSink*, TQvOperatorPropertyPage*, bool);
    friend void QvOpenPropertyPageReleasing(TQvMSSink*, TQvOperatorPropertyPage*, bool);
    void Answer(TModalResult Result);
    // Tells the host once that the page it was given has gone.
    void HasClosed();
    TQvMSSink* FPanel = nullptr;
    bool FConnected = false;
};

// A colour panel on a page shows Color with a caption that stays readable on it.
void QvShowColorPanel(TPanel* Panel, TColor Color);
// A lowered panel on a page that shows a colour or a font and opens its dialog when clicked.
TPanel* QvAddChoicePanel(TComponent* Owner, TWinControl* Parent, const std::string& Name, const std::string& Caption,
                         const TRect& Bounds);
// Opens the framed colour dialog preset with the panel's colour; on OK the panel shows the chosen
// colour (with a readable caption when ReadableCaption). Answers whether a colour was chosen.
bool QvChooseColor(TComponent* Owner, TPanel* Panel, bool ReadableCaption);
// Opens the font dialog preset with the panel's font; on OK the panel takes the font and shows its
// name. Answers whether a font was chosen.
bool QvChooseFont(TComponent* Owner, TPanel* Panel);

// Hands the page, made with Panel as its owner, to the host with the page's callbacks (and its
// project-changed callback when WithProjectChanged). A refusing host or a failing call frees the page.
void QvOpenPropertyPage(TQvMSSink* Panel, TQvOperatorPropertyPage* Page, bool WithProjectChanged);
// The same, except that a page whose hand-over raised is released (freed once the messages queued
// now have been handled) rather than freed at once.
void QvOpenPropertyPageReleasing(TQvMSSink* Panel, TQvOperatorPropertyPage* Page, bool WithProjectChanged);
