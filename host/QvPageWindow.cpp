/*
 * Lends a window to a page form that it does not own: the constructor takes the page in as a
 * child, and the destructor hands it back unless it was freed first. Buttons and frame only pass a
 * request to the host connection; the window itself goes through PageClosed, when told of the
 * closing or when the page is freed.
 */
#include "host/QvPageWindow.h"

#include "framework/XqHostConnection.h"
#include "platform/ui/stdctrls.h"

std::string TQvPageWindow::Title(const TCustomForm& Page, const TComponent& Panel) {
    const std::string& caption = Page.Caption();
    return caption.empty() || caption == Page.Name() ? Panel.Name() : caption;
}

TQvPageWindow::TQvPageWindow(TComponent* AOwner, TCustomForm* Page, const TComponent* Panel)
    : TForm(AOwner), FPage(Page) {
    SetCaption(Panel ? Title(*Page, *Panel) : Page->Caption());
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(Page->Width());
    SetClientHeight(Page->Height() + StripHeight);
    int left = ClientWidth();
    // Each call moves left by 83: in a client width of 400, Cancel stands at 317, Apply at 234, OK
    // at 151.
    const auto button = [&](const char* Caption, void (TVentrelloConnection::*Act)()) {
        auto* b = new TButton(this);
        b->SetParent(this);
        b->SetCaption(Caption);
        left -= ButtonGap + ButtonWidth;
        b->SetBounds(left, ClientHeight() - StripHeight + (StripHeight - ButtonHeight) / 2, ButtonWidth, ButtonHeight);
        // The connection is looked up at the click, so without one the button does nothing.
        b->OnClick = [Act](TObject*) {
            if (AspectFactoryConnection) (AspectFactoryConnection->*Act)();
        };
        return b;
    };
    // Placed from the right edge leftwards.
    CancelButton = button("Cancel", &TVentrelloConnection::Cancel);
    ApplyButton = button("Apply", &TVentrelloConnection::Apply);
    OkButton = button("OK", &TVentrelloConnection::OK);
    OkButton->SetDefault(true);
    CancelButton->SetCancel(true);
    Page->FreeNotification(this);
    Page->SetParent(this);
    Page->SetBounds(0, 0, Page->Width(), Page->Height());
    Page->Show();
    // A window closed from its frame cancels the page, whose closing takes the window along.
    OnCloseQuery = [this](TObject*, bool& CanClose) {
        // Decided before Cancel runs, so this close stays refused even if the page closes during
        // the call; PageClosed then releases the window.
        CanClose = FClosed || !FPage;
        if (!CanClose && AspectFactoryConnection) AspectFactoryConnection->Cancel();
    };
}

TQvPageWindow::~TQvPageWindow() {
    // The page belongs to its panel, which frees it; it must not go with the window.
    if (FPage) {
        FPage->RemoveFreeNotification(this);
        FPage->Hide();
        FPage->SetParent(nullptr);
    }
}

void TQvPageWindow::PageClosed() {
    // A page may report its closing and later be freed; the second call does nothing.
    if (FClosed) return;
    FClosed = true;
    Hide();
    Release();
}

void TQvPageWindow::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPage) {
        // Cleared first, so that the destructor leaves the freed page alone.
        FPage = nullptr;
        PageClosed();
    }
}
