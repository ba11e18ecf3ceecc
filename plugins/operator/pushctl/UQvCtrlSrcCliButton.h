#pragma once
// The button panel: pushed, it writes fixed values into properties of other panels. A push button
// writes each connection's active value; a switch button toggles between writing the active and the
// passive values and shows its state with a coloured marker. A transparent button shows nothing of
// itself at run time and is clicked anywhere inside its frame.
#include <cstdint>
#include <string>

#include "framework/UQvSourceControlClient.h"
#include "platform/gfx/graphics.h"  // the published font property needs the whole class
#include "plugins/operator/QvOperatorPanel.h"

class TButton;
class TPanel;

// The library's resources.
TResourceModule PushctlResources();

class TQvCtrlSrcCliButton : public TQvSourceControlClient {
    QV_CLASS(TQvCtrlSrcCliButton, TQvSourceControlClient)
public:
    explicit TQvCtrlSrcCliButton(TComponent* AOwner);
    ~TQvCtrlSrcCliButton() override;

    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);

    void CallSetup() override;
    // Any property of any panel.
    bool CanClientHandle(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units) override;
    bool CanClientAdd(TQvControlSourcePropListItem* Item, uint32_t VarType, const std::string& Units) override;
    // The switch state follows the target: pressed exactly while it holds the connection's active value.
    void DoOnEventlinkValueUpdated(TObject* Sender, uint32_t Handle) override;
    void InitializeAfterPaste() override;

    // Published.
    bool IsClientVisible() const { return FIsClientVisible; }
    void SetIsClientVisible(bool Value);
    TFont* ButtonFont() const;
    // Copies the font.
    void SetButtonFont(const TFont* Value);
    TColor ButtonColor() const;
    void SetButtonColor(TColor Value);
    std::string ButtonCaption() const;
    void SetButtonCaption(const std::string& Value);
    bool IsSwitchButton() const { return FIsSwitchButton; }
    void SetIsSwitchButton(bool Value);
    bool IsPressed() const { return FIsPressed; }
    void SetIsPressed(bool Value);
    // The switch state saved: the one the button was given, not one its clicks, actions or target
    // set during the run.
    bool StoredIsPressed() const { return FStoredIsPressed; }
    void SetStoredIsPressed(bool Value);
    TColor ColorSwitchPressed() const { return FColorSwitchPressed; }
    void SetColorSwitchPressed(TColor Value);
    TColor ColorSwitchUnPressed() const { return FColorSwitchUnPressed; }
    void SetColorSwitchUnPressed(TColor Value);

    TButton* Button() const { return FButton; }
    TPanel* Marker() const { return FMarker; }
    int32_t LastActionValue() const { return FActionValue; }

    // A click: a switch button toggles first, then the button acts.
    void DoButtonClick(TObject* Sender);
    // Writes every connection that resolves (the panel's own "Actions" never), then fires "Clicked",
    // "SwitchDown" or "SwitchUp".
    void HandleButtonAction();

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;

private:
    void SetAction(Variant value);
    void DoPanelShow(TObject* Sender);
    void ShowMarkerColor();
    void RepaintButton();

    TButton* FButton = nullptr;
    TPanel* FMarker = nullptr;
    TColor FButtonColor = clRed;
    int32_t FActionValue = 0;
    bool FIsSwitchButton = false;
    bool FIsPressed = false;
    bool FStoredIsPressed = false;
    bool FIsClientVisible = true;
    TColor FColorSwitchPressed = clLime;
    TColor FColorSwitchUnPressed = clBtnShadow;
    // Set while the button writes its connections: a connection that leads back to this button's
    // "Actions" (through another button, say) does not click it again.
    bool FActing = false;
};

PUBLISHED(TQvCtrlSrcCliButton, TQvSourceControlClient,
          PROPERTY("IsClientVisible", &TQvCtrlSrcCliButton::IsClientVisible, &TQvCtrlSrcCliButton::SetIsClientVisible,
                   Default(true)),
          PROPERTY("ButtonFont", &TQvCtrlSrcCliButton::ButtonFont, &TQvCtrlSrcCliButton::SetButtonFont),
          PROPERTY("ButtonColor", &TQvCtrlSrcCliButton::ButtonColor, &TQvCtrlSrcCliButton::SetButtonColor,
                   Idents("TColor")),
          PROPERTY("ButtonCaption", &TQvCtrlSrcCliButton::ButtonCaption, &TQvCtrlSrcCliButton::SetButtonCaption),
          PROPERTY("IsSwitchButton", &TQvCtrlSrcCliButton::IsSwitchButton, &TQvCtrlSrcCliButton::SetIsSwitchButton,
                   Default(false)),
          PROPERTY("IsPressed", &TQvCtrlSrcCliButton::StoredIsPressed, &TQvCtrlSrcCliButton::SetStoredIsPressed),
          PROPERTY("ColorSwitchPressed", &TQvCtrlSrcCliButton::ColorSwitchPressed,
                   &TQvCtrlSrcCliButton::SetColorSwitchPressed, Idents("TColor"), Default(clLime)),
          PROPERTY("ColorSwitchUnPressed", &TQvCtrlSrcCliButton::ColorSwitchUnPressed,
                   &TQvCtrlSrcCliButton::SetColorSwitchUnPressed, Idents("TColor"), Default(clBtnShadow)));
