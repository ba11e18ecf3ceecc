#pragma once
// The window in which the host shows a panel's property page: the page form inside, titled by the
// page's caption (the panel's name where the page has none of its own), above a strip of the buttons by which the host drives the open page through the host
// connection (OK, Apply, Cancel). The page closes itself (OK, Cancel) or stays (Apply, a refused
// value); once it has told the host that it closed, the window goes too. Closing the window is Cancel.
#include <string>

#include "platform/ui/forms.h"

class TButton;

class TQvPageWindow : public TForm {
    QV_CLASS(TQvPageWindow, TForm)
public:
    // The strip below the page and its buttons, right-aligned in the order OK, Apply, Cancel.
    static constexpr int StripHeight = 41;
    static constexpr int ButtonWidth = 75;
    static constexpr int ButtonHeight = 25;
    static constexpr int ButtonGap = 8;

    TQvPageWindow(TComponent* AOwner, TCustomForm* Page, const TComponent* Panel);

    // The title of the window of Panel's Page: the page's caption, unless it has none or only its
    // form's name (the caption a form is designed with); then the panel's name.
    static std::string Title(const TCustomForm& Page, const TComponent& Panel);
    ~TQvPageWindow() override;

    // The page while it is in the window, else nullptr.
    TCustomForm* Page() const { return FPage; }
    // The page told the host that it closed: the window goes once the messages queued now are handled.
    void PageClosed();

    TButton* OkButton = nullptr;
    TButton* ApplyButton = nullptr;
    TButton* CancelButton = nullptr;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TCustomForm* FPage = nullptr;
    bool FClosed = false;
};
