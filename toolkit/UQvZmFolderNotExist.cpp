#include "toolkit/UQvZmFolderNotExist.h"

#include "platform/gfx/graphics.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"

TNotAValidPathForm* NotAValidPathForm = nullptr;

namespace {

template <class T>
T* Place(TForm* form, TWinControl* parent, const char* name, int left, int top, int width, int height,
         const std::string& caption) {
    auto* c = new T(form);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    c->SetCaption(caption);
    return c;
}

}  // namespace

TNotAValidPathForm::TNotAValidPathForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("NotAValidPathForm");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    SetBounds(Left(), Top(), 389, 241);
    HVKDialogBackGroundPanel1 = new THVKDialogBackGroundPanel(this);
    HVKDialogBackGroundPanel1->SetName("HVKDialogBackGroundPanel1");
    HVKDialogBackGroundPanel1->SetParent(this);
    HVKDialogBackGroundPanel1->SetAlign(alClient);
    HVKDialogBackGroundPanel1->SetHasCaption(true);
    HVKDialogBackGroundPanel1->SetBorderWidth(0);
    HVKDialogBackGroundPanel1->SetBorderIcons({gbiClose});
    HVKDialogBackGroundPanel1->SetCaption("Not a valid file path!");
    TWinControl* p = HVKDialogBackGroundPanel1;

    Label1 = Place<TLabel>(this, p, "Label1", 8, 38, 300, 17, "Not a valid file path in panel:");
    Label2 = Place<TLabel>(this, p, "Label2", 32, 64, 80, 17, "Panel name:");
    PanelNameEdit = Place<TEdit>(this, p, "PanelNameEdit", 112, 60, 261, 21, "");
    PanelNameEdit->SetReadOnly(true);
    Label3 = Place<TLabel>(this, p, "Label3", 32, 92, 80, 17, "Panel type:");
    PanelTypeEdit = Place<TEdit>(this, p, "PanelTypeEdit", 112, 88, 261, 21, "");
    PanelTypeEdit->SetReadOnly(true);
    Label4 = Place<TLabel>(this, p, "Label4", 8, 120, 300, 17, "What do you want to do?");
    Label4->Font()->SetStyle({fsBold});
    UseDefaultProjectPathRadioButton =
        Place<THVKTransparentRadioButton>(this, p, "UseDefaultProjectPathRadioButton", 4, 144, 384, 17,
                                          "Put file in the default Qv Measure Ventrello project folder.");
    SetPathInPropertyPageRadioButton =
        Place<THVKTransparentRadioButton>(this, p, "SetPathInPropertyPageRadioButton", 4, 168, 384, 17,
                                          "Open the panel property page so that you can select the folder.");
    OkButton = Place<THVKTransparentButton>(this, p, "OkButton", 157, 204, 75, 25, "Ok");
    OkButton->SetModalResult(mrOk);
    OkButton->OnClick = [this](TObject*) {
        if (!Modal()) Close();
    };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

TNotAValidPathForm::~TNotAValidPathForm() {
    if (NotAValidPathForm == this) NotAValidPathForm = nullptr;
}

void TNotAValidPathForm::FormShow(TObject*) {
    UseDefaultProjectPathRadioButton->SetChecked(true);
    SetActiveControl(UseDefaultProjectPathRadioButton);
    PanelNameEdit->SetText(PanelName);
    PanelTypeEdit->SetText(PanelType);
}
