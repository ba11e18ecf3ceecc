#pragma once
// The framed three-button message box.
#include <string>

#include "platform/ui/forms.h"

class TLabel;
class THVKDialogBackGroundPanel;
class THVKTransparentButton;

extern const char* const rsMsgButtonYES;
extern const char* const rsMsgButtonNO;
extern const char* const rsMsgButtonOK;
extern const char* const rsMsgButtonCANCEL;
extern const char* const rsMsgButtonRETRY;
extern const char* const rsMsgButtonABORT;
extern const char* const rsMsgButtonSTOP;
extern const char* const rsMsgButtonSTART;
extern const char* const rsMsgButtonContinue;

class THVKTransparentMessageBox : public TForm {
    QV_CLASS(THVKTransparentMessageBox, TForm)
public:
    explicit THVKTransparentMessageBox(TComponent* AOwner);

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1 = nullptr;
    TLabel* MessageLine1 = nullptr;
    THVKTransparentButton* FirstButton = nullptr;
    THVKTransparentButton* SecondButton = nullptr;
    THVKTransparentButton* ThirdButton = nullptr;
    // The control the box is shown over (nullptr: the desktop); it outlives the box.
    TControl* ShownOver = nullptr;

    // Shows each button whose text is not empty; DefaultButton (1 to 3) names the default one.
    void SetButtons(const std::string& First, const std::string& Second, const std::string& Third, int DefaultButton);
    // 1, 2 or 3 for the button pressed, 0 while none was.
    int Answer() const { return FAnswer; }
    int LastShownButton() const { return FLastShownButton; }
    // Answers the last shown button and closes the box.
    void DoOnClose(TObject* Sender);
    // A run that nobody answers ends without a result, and the box answers 0 as when it is closed.
    TModalResult DefaultModalResult() const override { return mrNone; }

private:
    void Press(int Number);
    int FLastShownButton = 0;
    int FAnswer = 0;
};

// Shows the box centred on Control (the screen when nullptr) and answers 1, 2 or 3 for the button
// pressed, 0 when the box was closed by the system's close command or nobody answered it (headless);
// callers take 0 as their last button.
int TransparentMessageBox(TControl* Control, const std::string& Caption, const std::string& Text1,
                          const std::string& Text2, const std::string& FirstButton, const std::string& SecondButton,
                          const std::string& ThirdButton, int DefaultButton);
