#pragma once
// The Back / Next strip of a property page: steps through the enabled sheets of a page control and
// shows the active sheet's hint in its description field.
#include <string>

#include "platform/ui/controls.h"

class TBitmap;
class TPageControl;
class TSpeedButton;
class TTabSheet;

extern const char* const rsBack;
extern const char* const rsNext;

// The description field: a static text with a single border, filled with its colour, its caption
// word-wrapped inside.
class THVKDescriptionText : public TCustomControl {
    QV_CLASS(THVKDescriptionText, TCustomControl)
public:
    explicit THVKDescriptionText(TComponent* AOwner);

protected:
    void Paint() override;
    void TextChanged() override;
};

class THVKWizardSwitcher : public TWinControl {
    QV_CLASS(THVKWizardSwitcher, TWinControl)
public:
    explicit THVKWizardSwitcher(TComponent* AOwner);
    ~THVKWizardSwitcher() override;

    TSpeedButton* SBBack = nullptr;
    TSpeedButton* SBNext = nullptr;
    THVKDescriptionText* STDescriptionText = nullptr;

    bool ForwardEnabled() const;
    void SetForwardEnabled(bool Value);
    bool BackwardEnabled() const;
    void SetBackwardEnabled(bool Value);
    std::string ForwardCaption() const;
    void SetForwardCaption(const std::string& Value);
    std::string BackwardCaption() const;
    void SetBackwardCaption(const std::string& Value);
    // The glyphs belong to the buttons and go with the control; setting one copies the bitmap.
    TBitmap* ForwardGlyph() const;
    void SetForwardGlyph(const TBitmap* Value);
    TBitmap* BackwardGlyph() const;
    void SetBackwardGlyph(const TBitmap* Value);
    std::string DescriptionPanelText() const;
    void SetDescriptionPanelText(const std::string& Value);
    // Takes over the page control's change and changing events; nil is ignored.
    TPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);

    TNotifyEvent OnBackButtonClick;
    TNotifyEvent OnNextButtonClick;

    void UpdateNavigationButtonState();
    int NextAvailablySheet() const;
    int PreviousAvailablySheet() const;
    void Update() override;

    // The description starts right of the Next button.
    void AdjustClientRect(TRect& Rect) override;

protected:
    // The height is always four description lines plus 4.
    bool CanResize(int& NewWidth, int& NewHeight) override;
    void FontChanged() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    int FixedHeight() const;
    void BackClick(TObject* Sender);
    void NextClick(TObject* Sender);
    void ReleasePageControl();

    TPageControl* FPageControl = nullptr;
    int FBorderWidth = 0;
};

// A sheet of a wizard page: its tab hidden, its hint shown by the page's switcher. Owned by the
// page control's owner.
TTabSheet* AddWizardSheet(TPageControl* Pages, const std::string& Name, const std::string& Caption,
                          const std::string& Hint);
