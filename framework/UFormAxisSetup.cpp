#include "framework/UFormAxisSetup.h"

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/WizardTopicDot.h"

namespace {

template <class T>
T* Place(TComponent* Owner, TWinControl* Parent, int Left, int Top, int Width, int Height,
         const std::string& Caption) {
    T* c = New<T>(Owner);
    c->SetParent(Parent);
    c->SetBounds(Left, Top, Width, Height);
    c->SetCaption(Caption);
    return c;
}

}  // namespace

TFormAxisSetup::TFormAxisSetup(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsNone);
    SetPosition(poOwnerFormCenter);
    SetBounds(0, 0, 360, 214);
    HVKDialogBackGroundPanel1 = New<THVKDialogBackGroundPanel>(this);
    HVKDialogBackGroundPanel1->SetParent(this);
    HVKDialogBackGroundPanel1->SetAlign(alClient);
    HVKDialogBackGroundPanel1->SetHasCaption(true);
    HVKDialogBackGroundPanel1->SetCaption("Axis setup");
    TWinControl* p = HVKDialogBackGroundPanel1;

    TopicChannel = Place<TWizardTopicDotLabel>(this, p, 12, 36, 336, 17, "Select the channel that you want to configure.");
    CBNames = Place<TComboBox>(this, p, 24, 58, 312, 21, "");
    CBNames->SetStyle(csDropDownList);
    TopicParameters = Place<TWizardTopicDotLabel>(this, p, 12, 92, 336, 17, "Enter the new channel parameters.");
    LMin = Place<TLabel>(this, p, 24, 118, 40, 17, "Min:");
    EMin = Place<THVKSmartEdit>(this, p, 64, 114, 110, 21, "");
    LMax = Place<TLabel>(this, p, 186, 118, 40, 17, "Max:");
    EMax = Place<THVKSmartEdit>(this, p, 226, 114, 110, 21, "");
    for (THVKSmartEdit* e : {EMin, EMax}) e->SetInputKind(SmartEditFloat);

    BottomStrip = Place<TPanel>(this, p, 0, 0, 0, 40, "");
    BottomStrip->SetAlign(alBottom);
    BottomStrip->SetBevelOuter(bvNone);
    BottomStrip->SetParentColor(true);
    BDefaults = Place<THVKTransparentButton>(this, BottomStrip, 8, 8, 90, 25, "Set defaults");
    BDefaults->SetModalResult(mrIgnore);
    BCancel = Place<THVKTransparentButton>(this, BottomStrip, 180, 8, 75, 25, "Cancel");
    BCancel->SetModalResult(mrCancel);
    BCancel->SetCancel(true);
    BOK = Place<THVKTransparentButton>(this, BottomStrip, 265, 8, 75, 25, "OK");
    BOK->SetModalResult(mrOk);
    BOK->SetDefault(true);

    CBNames->OnChange = [this](TObject*) { SelectionChanged(); };
    OnShow = [this](TObject*) { FormShow(); };
    OnClose = [this](TObject*, TCloseAction&) { StoreEdits(); };
}

bool TFormAxisSetup::HasEntry(int Index) const {
    return Index >= 0 && static_cast<size_t>(Index) < MinValues.size() && static_cast<size_t>(Index) < MaxValues.size();
}

void TFormAxisSetup::FormShow() {
    CBNames->Clear();
    for (size_t i = 0; i < Names.size(); ++i) CBNames->Items()->Add(std::to_string(i) + ": " + Names[i]);
    CBNames->SetItemIndex(CBNames->Items()->Count() >= 2 ? 1 : 0);
    CurrentIndex = CBNames->ItemIndex();
    ShowEntry(CurrentIndex);
}

void TFormAxisSetup::ShowEntry(int Index) {
    if (!HasEntry(Index)) return;
    EMin->SetText(FloatToStr(MinValues[Index]));
    EMax->SetText(FloatToStr(MaxValues[Index]));
}

void TFormAxisSetup::StoreEdits() {
    if (!HasEntry(CurrentIndex)) return;
    double value = 0.0;
    if (TryStrToFloat(EMin->Text(), value)) MinValues[CurrentIndex] = value;
    if (TryStrToFloat(EMax->Text(), value)) MaxValues[CurrentIndex] = value;
}

void TFormAxisSetup::SelectionChanged() {
    StoreEdits();
    ShowEntry(CBNames->ItemIndex());
    CurrentIndex = CBNames->ItemIndex();
}
