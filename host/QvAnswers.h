#pragma once
// The dialogs of a headless run, answered as a person at the screen would answer them: a file dialog
// gets a path typed into it, a print dialog a PDF file, a question has one of its buttons pressed, each
// kind from its own list in order. A dialog that nothing answers ends as cancelled, and the run is told
// so; so are the panels' message boxes. And the panels' own buttons, pressed as with the mouse.
#include <string>
#include <vector>

#include "host/QvHost.h"  // TQvPanelMessage
#include "platform/ui/forms.h"

class TButton;
class TControl;
class TEdit;
class TQvMSSink;

// The answers, each kind in the order its dialogs come.
struct TQvDialogAnswers {
    std::vector<std::string> Files;    // absolute paths, typed into a file dialog and confirmed
    std::vector<std::string> Prints;   // PDF files a print dialog prints to
    std::vector<std::string> Buttons;  // the caption of the button a question gets pressed
};

// While it lives, every modal form is answered from Answers. What a panel tells in a message box, and
// each dialog that ends unanswered or that does not take its answer, is kept in Trouble, named by the
// dialog's panel (its owner, else the panel the run acts on) and the dialog's title; each answer that
// was taken in Answered. The modal responder before it answers again after it.
class TQvDialogAnswerer {
public:
    TQvDialogAnswerer(const TQvDialogAnswers& Answers, std::vector<TQvPanelMessage>& Trouble,
                      std::vector<std::string>& Answered);
    TQvDialogAnswerer(const TQvDialogAnswerer&) = delete;
    TQvDialogAnswerer& operator=(const TQvDialogAnswerer&) = delete;
    ~TQvDialogAnswerer();

    // The panel the run acts on, or nullptr: it names a dialog that no panel owns.
    void SetActing(TQvMSSink* Panel) { FActing = Panel; }
    // Each answer that no dialog asked for, by its option and value ("--file /data/run1.rvx"), with why.
    std::vector<TQvPanelMessage> Unused() const;

private:
    // A dialog that is answered by typing a text into its edit and confirming it.
    struct TTypedAnswer {
        TCustomForm* Form;
        std::string Title;
        std::string Panel;
        TEdit* Edit;
        TButton* Ok;
        TButton* Cancel;
    };
    void Answer(TCustomForm& Form);
    // Types the next of Answers and presses Ok; without one, presses Cancel.
    void AnswerByTyping(const TTypedAnswer& Dialog, const std::vector<std::string>& Answers, size_t& Next,
                        const char* Option);
    void AnswerQuestion(TCustomForm& Form, const std::string& Title, const std::string& Panel);
    // Dialog: as it is told, its title in quotes (and what a question asks); Answer: what answers it.
    void Unanswered(const std::string& Panel, const std::string& Dialog, const std::string& Answer);
    std::string PanelName(const TCustomForm& Form) const;

    TQvDialogAnswers FAnswers;
    size_t FFile = 0, FPrint = 0, FButton = 0;
    std::vector<TQvPanelMessage>& FTrouble;
    std::vector<std::string>& FAnswered;
    TQvMSSink* FActing = nullptr;
    // While a dialog is being answered, what its own warnings and questions said of the answer.
    int FDepth = 0;
    std::string FRefusal;
    TModalResponderScope FScope;
};

// A panel's button named by its caption or its hint (the tip a toolbar button shows), "&" not counting,
// among the panel's controls; nullptr when there is none.
TControl* FindPanelButton(TQvMSSink* Panel, const std::string& Name);
// The names that find the panel's buttons: each one's caption ("&" not counting), or its hint where it
// has no caption, in the order of its controls.
std::vector<std::string> PanelButtonNames(TQvMSSink* Panel);
// Presses the button with the mouse, as a person does: only when it shows, it and the controls around
// it are enabled, and nothing covers its middle; else raises EQvHostError naming it ("Scope|Print").
void PressButton(TControl* Button, const std::string& Name);
