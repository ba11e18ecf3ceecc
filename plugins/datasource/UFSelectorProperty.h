/*
 * Declares the form that edits a channel selector. The selector pointer is borrowed and is cleared
 * through Notification when the selector goes, while the handler is owned and lives from FormShow
 * to FormClose. The three host handlers end in CloseWith, whose result steers FormCloseQuery.
 */
#pragma once
// The selector's property page: its name, and the source and channels it takes, chosen through the
// framework's property-page handler.
#include <memory>

#include "platform/ui/forms.h"

class TButton;
class TEdit;
class TLabel;
class TPageControl;
class TPanel;
class TQvPropertyPageHandler;
class TTabSheet;
class THVKDialogBackGroundPanel;
class THVKTansparentTreeView;
class THVKTransparentButton;
class THVKWizardSwitcher;
class TWizardTopicDotLabel;
class TZmSelector;

class TFormSelectorProperty : public TForm {
    QV_CLASS(TFormSelectorProperty, TForm)
public:
    explicit TFormSelectorProperty(TComponent* AOwner);
    ~TFormSelectorProperty() override;

    // Set by the selector before the page is offered.
    TZmSelector* Selector = nullptr;

    THVKDialogBackGroundPanel* BackGroundPanel = nullptr;
    THVKWizardSwitcher* WizardSwitcher = nullptr;
    TPageControl* PageControl = nullptr;
    TTabSheet* TSGeneral = nullptr;
    TTabSheet* TSDataSource = nullptr;
    TWizardTopicDotLabel* NameLabel = nullptr;
    TEdit* EName = nullptr;
    TPanel* TreePanel = nullptr;
    THVKTansparentTreeView* ChannelTree = nullptr;
    TPanel* BottomPanel = nullptr;
    TLabel* SelectAllLabel = nullptr;
    THVKTransparentButton* BSelectAllChannels = nullptr;

    // Host handlers.
    void DoOnOkEvent(TObject* Sender);
    void DoOnCancelEvent(TObject* Sender);
    void DoOnApplyEvent(TObject* Sender);

    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void BSelectAllChannelsClick(TObject* Sender);
    // Null until the page has been shown, and null again once FormClose has run.
    TQvPropertyPageHandler* Handler() const { return FHandler.get(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Sets the result, then closes; the close query needs the result in that order.
    void CloseWith(TModalResult Result);

    // Made anew by each FormShow for the selector and the tree of that moment.
    std::unique_ptr<TQvPropertyPageHandler> FHandler;
};
