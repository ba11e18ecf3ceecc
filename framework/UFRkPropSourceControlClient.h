#pragma once
// The connection page of a control panel: a framed modal dialog in which the user picks properties of
// the other panels of the worksheet, orders them and sets the values the panel writes into them.
// Every change acts on the panel's connection list at once.
#include <string>

#include "framework/UQvPropConnectionEditor.h"
#include "platform/ui/forms.h"

class TLabel;
class TPanel;
class THVKDialogBackGroundPanel;
class THVKTransparentButton;
class THVKTransparentPageControl;
class THVKTransparentTabSheet;

class TQvSourceControlPropertyPage : public TForm, public TQvPropConnectionEditor {
    QV_CLASS(TQvSourceControlPropertyPage, TForm)
public:
    explicit TQvSourceControlPropertyPage(TComponent* AOwner);
    ~TQvSourceControlPropertyPage() override;

    // Set by the caller before the page shows.
    TQvSourceControlClient* Client = nullptr;
    // Asked first by F1; empty, and emptied when the page closes with OK or Cancel.
    std::string HelpTopic;

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1 = nullptr;
    THVKTransparentPageControl* PGCMain = nullptr;
    THVKTransparentTabSheet* TSControlSource = nullptr;
    TLabel* SequenceLabel = nullptr;
    TPanel* ButtonPanel = nullptr;
    THVKTransparentButton* OkButton = nullptr;
    THVKTransparentButton* ApplyButton = nullptr;
    THVKTransparentButton* CancelButton = nullptr;

    void FormShow(TObject* Sender);
    void OkButtonClick(TObject* Sender);
    void ApplyButtonClick(TObject* Sender);
    void CancelButtonClick(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormKeyPress(TObject* Sender, char& Key);
    void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    // Shows the value labels as the client's flags say; the arguments are not used.
    void ShowSomeLabelControls(bool Actual, bool Active, bool Passive);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool FilterWithCandidates() const override { return FFirstConnection; }
    bool FirstConnectionAfterRemovingTheLast() const override;
    bool OffersEnumerationEditors(const std::string&) const override { return true; }
    bool KeepsMovedConnectionSelected() const override { return false; }
    // Lets the conversion error go on to the user.
    void ValueTextRefused(TValueRow Row, const std::string& StoredText) override;

private:
    void SetCaptionFromClient();
};
