/*
 * Builds a modal dialog in code, fits it to its texts and lets the user assign a board to each
 * entry of a list. The caller sets the captions, the entries and the boards before showing it,
 * because the rows and the layout are made from them at that moment. The entries belong to the
 * caller and must outlive the showing, since closing writes the chosen boards into them. The modal
 * result then tells whether those choices are to be used.
 */
#include "plugins/exchange/UFormQvDeviceExchangeFilter.h"

#include "daq/xqTrellion.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/valedit.h"
#include "plugins/exchange/UQvDeviceExchangeFilter.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"

// The form owns the controls created here, so they are freed with it and the pointers need no
// clean-up.
TFormQvDeviceExchangeFilter::TFormQvDeviceExchangeFilter(TComponent* AOwner) : TForm(AOwner) {
    SetName("FormQvDeviceExchangeFilter");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    SetClientWidth(418);
    SetClientHeight(426);
    Font()->SetName("MS Sans Serif");
    Font()->SetSize(8);
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

    HVKDialogBackGroundPanel1 = New<THVKDialogBackGroundPanel>(this);
    HVKDialogBackGroundPanel1->SetName("HVKDialogBackGroundPanel1");
    HVKDialogBackGroundPanel1->SetParent(this);
    HVKDialogBackGroundPanel1->SetAlign(alClient);
    HVKDialogBackGroundPanel1->SetHasCaption(true);
    HVKDialogBackGroundPanel1->SetBorderIcons({gbiClose});
    HVKDialogBackGroundPanel1->SetCaption("Data source assignment");

    LTopText = New<TLabel>(this);
    LTopText->SetName("LTopText");
    LTopText->SetParent(HVKDialogBackGroundPanel1);
    LTopText->SetAutoSize(false);
    LTopText->SetAlign(alTop);
    LTopText->SetHeight(45);
    LTopText->SetWordWrap(true);
    LTopText->SetTransparent(true);
    LTopText->Font()->SetStyle(TFontStyles{fsBold});

    LDescriptionText = New<TLabel>(this);
    LDescriptionText->SetName("LDescriptionText");
    LDescriptionText->SetParent(HVKDialogBackGroundPanel1);
    LDescriptionText->SetAutoSize(false);
    LDescriptionText->SetAlign(alTop);
    // Equal to the height of the first label, so that of the two top-aligned labels this one is
    // placed below.
    LDescriptionText->SetTop(45);
    LDescriptionText->SetHeight(40);
    LDescriptionText->SetWordWrap(true);
    LDescriptionText->SetTransparent(true);

    ValueListEditor1 = New<TValueListEditor>(this);
    ValueListEditor1->SetName("ValueListEditor1");
    ValueListEditor1->SetParent(HVKDialogBackGroundPanel1);
    ValueListEditor1->SetBounds(8, 112, 401, 265);
    // Anchored on all four sides, the table also grows when the dialog does, which FormShow has to
    // make up for when it adds height for the texts.
    ValueListEditor1->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
    ValueListEditor1->SetTitleCaptions("Data source (old device)", "New device");
    ValueListEditor1->SetColWidths(0, 218);
    ValueListEditor1->SetColWidths(1, 177);

    // Both buttons hang on the bottom edge, so they move down with a growing dialog; Side says
    // which edge they keep their distance to.
    auto button = [this](const char* Name, const char* Caption, int Left, TAnchorKind Side) {
        auto* b = New<THVKTransparentButton>(this);
        b->SetName(Name);
        b->SetParent(HVKDialogBackGroundPanel1);
        b->SetCaption(Caption);
        b->SetBounds(Left, 395, 140, 25);
        b->SetAnchors(TAnchors{Side, akBottom});
        return b;
    };
    OkButton = button("OkButton", "Ok", 32, akLeft);
    OkButton->OnClick = [this](TObject* Sender) { OkButtonClick(Sender); };
    CancelButton = button("CancelButton", "Cancel", 256, akRight);
    CancelButton->OnClick = [this](TObject* Sender) { CancelButtonClick(Sender); };
}

void TFormQvDeviceExchangeFilter::FormShow(TObject*) {
    HVKDialogBackGroundPanel1->Font()->SetColor(clWindowText);
    // The texts wrap to as many lines as they take: a label grows to them, and the dialog grows as much
    // with the table keeping its height below them.
    int extra = 0;
    for (TLabel* label : {LTopText, LDescriptionText}) {
        const int needed = WrappedTextExtent(label->Font(), label->Caption(), label->Width()).cy;
        // A label only grows. If the texts need 60 and 52, the heights of 45 and 40 give extra =
        // 15 + 12 = 27.
        if (needed <= label->Height()) continue;
        extra += needed - label->Height();
        label->SetHeight(needed);
    }
    if (extra > 0) {
        SetClientHeight(ClientHeight() + extra);
        // The anchors have stretched the table by the extra height, so it is taken off again as
        // the table moves down. With an extra of 27 the top goes from 112 to 139 and the height
        // from 292 back to 265.
        ValueListEditor1->SetBounds(ValueListEditor1->Left(), ValueListEditor1->Top() + extra, ValueListEditor1->Width(),
                                    ValueListEditor1->Height() - extra);
    }
    if (!Entries) return;
    for (int e = 0; e < Entries->Count(); ++e) {
        const auto* entry = static_cast<const TDeviceListEntry*>((*Entries)[e]);
        // The board the object names when it is offered, else the first one offered; with nothing
        // offered at all the object keeps its board.
        bool offered = entry->OldDevice == rsSampleSource;
        for (int b = 0; b < Boards.Count() && !offered; ++b) offered = SameText(Boards[b], entry->OldDevice);
        // With boards A and B, an entry on C is preset to A, while an entry on B keeps B. This
        // preset is also what an untouched row hands back on closing.
        const std::string value = offered || Boards.Count() == 0 ? entry->OldDevice : Boards[0];
        const int row = ValueListEditor1->InsertRow(entry->Description + " (" + entry->OldDevice + ")", value, true);
        TItemProp* props = ValueListEditor1->ItemProps(row);
        props->EditStyle = esPickList;
        props->ReadOnly = true;
        // Each row gets its own copy of the board names.
        props->PickList()->Assign(Boards);
    }
}

// Runs after Cancel as well as after Ok, so NewDevice is filled in either way and the caller must
// look at the modal result before using it. Row 0 holds the titles, hence entry e is read from row
// e + 1; the row check stops the loop when the table has fewer rows than there are entries.
void TFormQvDeviceExchangeFilter::FormClose(TObject*, TCloseAction&) {
    if (!Entries) return;
    for (int e = 0; e < Entries->Count() && e + 1 < ValueListEditor1->RowCount(); ++e)
        static_cast<TDeviceListEntry*>((*Entries)[e])->NewDevice = ValueListEditor1->Cells(1, e + 1);
}

// Setting the modal result is what ends ShowModal; the entries are written by FormClose, not here.
void TFormQvDeviceExchangeFilter::OkButtonClick(TObject*) { SetModalResult(mrOk); }

void TFormQvDeviceExchangeFilter::CancelButtonClick(TObject*) { SetModalResult(mrCancel); }
