#pragma once
// Message dialogs. Each is a form with the message and one button per answer, run through ShowModal,
// so the modal responder sees it and can click a button (named "Yes", "No", "OK", "Cancel", "Abort",
// "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help", "Close"); with no answer it ends with its
// default button: OK when present, else Yes, else Retry, else the first. Escape answers with Cancel,
// else No, else the default.
#include <string>

#include "platform/stream/sets.h"
#include "platform/ui/forms.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

class TButton;
class TLabel;

// The form of a message dialog; its caption is the type's title ("Warning", "Error", "Information",
// "Confirm", the application's title for mtCustom).
class TMessageForm : public TForm {
    QV_CLASS(TMessageForm, TForm)
public:
    TMessageForm(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
    TMsgDlgType DlgType() const { return FDlgType; }
    TLabel* Message() const { return FMessage; }
    // The button of an answer, or nullptr when the dialog has none.
    TButton* ButtonOf(TMsgDlgBtn Button) const;
    TModalResult DefaultModalResult() const override;

private:
    TMsgDlgType FDlgType;
    TLabel* FMessage = nullptr;
    TButton* FButtons[mbClose + 1] = {};
    TButton* FDefault = nullptr;
};

// The answer: mrYes, mrNo, mrOk, mrCancel... (the modal result of the button).
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// At (X, Y) on the screen; -1 centres it.
int MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y);
void ShowMessage(const std::string& Msg);
