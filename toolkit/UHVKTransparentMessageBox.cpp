#include "toolkit/UHVKTransparentMessageBox.h"

#include <memory>

#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"

QV_FORM_RESOURCE(UHVKTransparentMessageBox);

const char* const rsMsgButtonYES = "Yes";
const char* const rsMsgButtonNO = "No";
const char* const rsMsgButtonOK = "Ok";
const char* const rsMsgButtonCANCEL = "Cancel";
const char* const rsMsgButtonRETRY = "Retry";
const char* const rsMsgButtonABORT = "Abort";
const char* const rsMsgButtonSTOP = "Stop";
const char* const rsMsgButtonSTART = "Start";
const char* const rsMsgButtonContinue = "Continue";

THVKTransparentMessageBox::THVKTransparentMessageBox(TComponent* AOwner) : TForm(AOwner) {
    LoadFormResource(this, UHVKTransparentMessageBoxForm);
    BindFormField(this, HVKDialogBackGroundPanel1, "HVKDialogBackGroundPanel1");
    BindFormField(this, MessageLine1, "MessageLine1");
    BindFormField(this, FirstButton, "FirstButton");
    BindFormField(this, SecondButton, "SecondButton");
    BindFormField(this, ThirdButton, "ThirdButton");
    THVKTransparentButton* buttons[] = {FirstButton, SecondButton, ThirdButton};
    for (int i = 0; i < 3; ++i) buttons[i]->OnClick = [this, i](TObject*) { Press(i + 1); };
}

void THVKTransparentMessageBox::SetButtons(const std::string& First, const std::string& Second,
                                           const std::string& Third, int DefaultButton) {
    const std::string* texts[] = {&First, &Second, &Third};
    THVKTransparentButton* buttons[] = {FirstButton, SecondButton, ThirdButton};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->Hide();
        buttons[i]->SetDefault(false);
    }
    for (int i = 0; i < 3; ++i) {
        if (texts[i]->empty()) continue;
        buttons[i]->SetCaption(*texts[i]);
        buttons[i]->Show();
        FLastShownButton = i + 1;
        if (i + 1 == DefaultButton) buttons[i]->SetDefault(true);
    }
}

void THVKTransparentMessageBox::Press(int Number) {
    FAnswer = Number;
    SetModalResult(mrOk);
}

void THVKTransparentMessageBox::DoOnClose(TObject*) {
    FAnswer = FLastShownButton;
    Close();
}

int TransparentMessageBox(TControl* Control, const std::string& Caption, const std::string& Text1,
                          const std::string& Text2, const std::string& FirstButton, const std::string& SecondButton,
                          const std::string& ThirdButton, int DefaultButton) {
    const std::unique_ptr<THVKTransparentMessageBox> box(New<THVKTransparentMessageBox>(nullptr));
    box->ShownOver = Control;
    // Over the control while it shows on a form (a panel loaded before its form shows stands nowhere
    // yet), else the screen's middle; on the screen either way.
    const TControl* root = Control;
    while (root && root->Parent()) root = root->Parent();
    TRect area = Screen->DesktopRect();
    if (Control && Control->Showing() && dynamic_cast<const TCustomForm*>(root)) {
        const TPoint origin = Control->Parent() ? Control->Parent()->ClientToScreen(TPoint{Control->Left(), Control->Top()})
                                                : TPoint{Control->Left(), Control->Top()};
        area = Bounds(origin.X, origin.Y, Control->Width(), Control->Height());
    }
    const TPoint at = CentredOnScreen(area, box->Width(), box->Height());
    box->SetBounds(at.X, at.Y, box->Width(), box->Height());
    box->MessageLine1->SetCaption(Text1 + Text2);
    box->HVKDialogBackGroundPanel1->SetCaption(Caption);
    box->SetButtons(FirstButton, SecondButton, ThirdButton, DefaultButton);
    box->ShowModal();
    return box->Answer();
}
