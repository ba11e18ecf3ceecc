/*
 * Builds and runs the setup page of the picture box panel. ReadPanel copies the panel's pictures
 * into FRows, adding, removing and dragging change only those copies, and WritePanel replaces the
 * panel's collection with them. Grid row r shows FRows[r - 1], row 0 being the header, so a change
 * to the number of rows has to be followed by LayoutGrid. The up-down's limit follows the number
 * of pictures, and ShowImageIndex keeps its edit in step.
 */
#include "plugins/operator/imagepane/UFormZmWizPropPageMuFuGoupBox.h"

#include "platform/core/exception.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/picture.h"
#include "platform/core/classes.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/grids.h"
#include "platform/ui/stdctrls.h"
#include "plugins/operator/imagepane/UQvPictureBox.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/OpenDlgForm.h"
#include "toolkit/UTDColorDialog.h"

namespace {
const char* const rsHint =
    "The Picture Box panel allows you to combine a group of panels together on the desktop. You can place pictures "
    "in the background of the Picture Box panel.";
const char* const rsIndex = "Index";
const char* const rsPicture = "Picture";
// Upper limit for a scaled side, 16777216, so that a very flat picture cannot overflow the int
// arithmetic: 1000000 by 1 in a row 80 high asks for a width of 80000000 and gets the limit.
constexpr int MaxCellSide = 1 << 24;
}  // namespace

TFormZmWizPropPageMuFuGoupBox::TFormZmWizPropPageMuFuGoupBox(TComponent* AOwner) : TQvOperatorPropertyPage(AOwner) {
    SetDesignedName("FormZmWizPropPageMuFuGoupBox");
    TSGeneral = AddSheet("TSGeneral", "General", rsHint);
    TSOptions = AddSheet("TSOptions", "Options", rsHint);
    EDTPanelDescriptionText = AddNameEdit(TSGeneral, "EDTPanelDescriptionText", "Enter the name of the Picture Box panel.", 8);
    DRWGImages = New<TStringGrid>(this);
    DRWGImages->SetName("DRWGImages");
    DRWGImages->SetParent(TSGeneral);
    DRWGImages->SetBounds(20, 60, 300, 200);
    DRWGImages->SetColCount(2);
    DRWGImages->OnDrawCell = [this](TObject*, int c, int r, TRect rect, TGridDrawState) { DrawPictureCell(c, r, rect); };
    DRWGImages->SetOptions(TGridOptions{goRowMoving});
    DRWGImages->OnRowMoved = [this](TObject*, int From, int To) { PictureRowMoved(From, To); };
    auto button = [this](const char* Name, const char* Caption, int Top) {
        auto* b = New<TButton>(this);
        b->SetName(Name);
        b->SetParent(TSGeneral);
        b->SetCaption(Caption);
        b->SetBounds(330, Top, 100, 25);
        return b;
    };
    BTNAddPicture = button("BTNAddPicture", "Add picture", 60);
    BTNAddPicture->OnClick = [this](TObject* Sender) { BTNAddPictureClick(Sender); };
    BTNRemovePicture = button("BTNRemovePicture", "Remove picture", 92);
    BTNRemovePicture->OnClick = [this](TObject* Sender) { BTNRemovePictureClick(Sender); };

    auto radio = [this](const char* Name, const char* Caption, int Top) {
        auto* r = New<THVKTransparentRadioButton>(this);
        r->SetName(Name);
        r->SetParent(TSOptions);
        r->SetCaption(Caption);
        r->SetBounds(20, Top, 300, 17);
        return r;
    };
    RBPicDisplayImageAsIs = radio("RBPicDisplayImageAsIs", "Display picture as is", 8);
    RBPicDisplayCenterImage = radio("RBPicDisplayCenterImage", "Center picture in display", 30);
    RBPicDisplayFitImage = radio("RBPicDisplayFitImage", "Fit picture to the size of the frame", 52);
    RBPicDisplayFitFrame = radio("RBPicDisplayFitFrame", "Fit the frame to the size of the picture", 74);
    CHBKeepAspectRation = New<THVKTransparentCheckBox>(this);
    CHBKeepAspectRation->SetName("CHBKeepAspectRation");
    CHBKeepAspectRation->SetParent(TSOptions);
    CHBKeepAspectRation->SetCaption("Keep aspect ratio");
    CHBKeepAspectRation->SetBounds(20, 104, 300, 17);
    PNLBackgroundColor = New<TPanel>(this);
    PNLBackgroundColor->SetName("PNLBackgroundColor");
    PNLBackgroundColor->SetParent(TSOptions);
    PNLBackgroundColor->SetCaption("Background color");
    PNLBackgroundColor->SetBevelOuter(bvLowered);
    PNLBackgroundColor->SetBounds(20, 134, 250, 25);
    PNLBackgroundColor->OnClick = [this](TObject* Sender) { PNLBackgroundColorClick(Sender); };
    EImageIndex = New<THVKSmartEdit>(this);
    EImageIndex->SetName("EImageIndex");
    EImageIndex->SetParent(TSOptions);
    EImageIndex->SetInputKind(SmartEditInt);
    EImageIndex->SetBounds(20, 172, 60, 21);
    UDImageIndex = New<TUpDown>(this);
    UDImageIndex->SetName("UDImageIndex");
    UDImageIndex->SetParent(TSOptions);
    UDImageIndex->SetBounds(80, 172, 16, 21);
    UDImageIndex->OnClick = [this](TObject*, TUDBtnType) { ShowImageIndex(UDImageIndex->Position()); };
}

// Defined here because destroying FRows needs the full TMyPictureItem type, which the header only
// declares.
TFormZmWizPropPageMuFuGoupBox::~TFormZmWizPropPageMuFuGoupBox() = default;

TMyPictureItem* TFormZmWizPropPageMuFuGoupBox::RowPicture(int Row) const {
    return Row >= 1 && Row <= PictureCount() ? FRows[static_cast<size_t>(Row - 1)].get() : nullptr;
}

void TFormZmWizPropPageMuFuGoupBox::LayoutGrid() {
    TCanvas* c = DRWGImages->Canvas();
    DRWGImages->SetRowCount(PictureCount() + 1);
    // A grid must have more rows than fixed rows. With no pictures there is one row, so it cannot
    // be fixed; the row count is set first for the same reason.
    DRWGImages->SetFixedRows(PictureCount() > 0 ? 1 : 0);
    DRWGImages->SetFixedCols(0);
    DRWGImages->SetDefaultRowHeight(80);
    const int indexWidth = c->TextWidth(std::string(" ") + rsIndex + " ");
    DRWGImages->SetColWidths(0, indexWidth);
    // The picture column takes what the index column leaves, and no less than 0 on a narrow page:
    // 300 wide with an index width of 40 gives 259.
    DRWGImages->SetColWidths(1, std::max(0, DRWGImages->ClientWidth() - indexWidth - 1));
    DRWGImages->SetRowHeights(0, c->TextHeight(rsIndex) + 4);
    DRWGImages->SetCells(0, 0, rsIndex);
    DRWGImages->SetCells(1, 0, rsPicture);
    // The number is drawn by DrawPictureCell from the row's place, so it needs no stored text and
    // stays right after a drag.
    for (int r = 1; r <= PictureCount(); ++r) DRWGImages->SetCells(0, r, "");
    BTNRemovePicture->SetEnabled(PictureCount() > 0);
}

void TFormZmWizPropPageMuFuGoupBox::DrawPictureCell(int ACol, int ARow, const TRect& Rect) {
    const TMyPictureItem* item = RowPicture(ARow);
    if (!item) return;
    TCanvas* c = DRWGImages->Canvas();
    if (ACol == 0) {
        c->TextOut(Rect.Left + 2, Rect.Top + Rect.Height() / 2 - c->TextHeight("0"), IntToStr(ARow));
        return;
    }
    TPicture* picture = item->Picture();
    const int w = picture->Width(), h = picture->Height();
    // A row without a graphic keeps only its number.
    if (!picture->Graphic() || w <= 0 || h <= 0) return;
    int height = Rect.Height();
    // The picture first fills the row height, keeping its proportions. If that is too wide, it is
    // fitted to the cell width instead: 400 by 100 in a cell of 200 by 80 would be 320 wide, so
    // the height becomes 200 / 400 * 100 = 50 and the width 50 / 100 * 400 = 200.
    int width = RoundClamp(static_cast<double>(height) / h * w, 0, MaxCellSide, 0);
    if (width > Rect.Width()) {
        height = RoundClamp(static_cast<double>(Rect.Width()) / w * h, 0, MaxCellSide, 0);
        width = RoundClamp(static_cast<double>(height) / h * w, 0, MaxCellSide, 0);
    }
    const int left = Rect.Left + (Rect.Width() - width) / 2;
    c->StretchDraw(TRect{left, Rect.Top, left + width, Rect.Top + height}, picture->Graphic());
}

void TFormZmWizPropPageMuFuGoupBox::Resize() {
    TQvOperatorPropertyPage::Resize();
    // The pointer is null until the constructor has made the grid, and LayoutGrid uses it
    // unchecked.
    if (DRWGImages) LayoutGrid();
}

void TFormZmWizPropPageMuFuGoupBox::AppendRow(std::unique_ptr<TMyPictureItem> Item) {
    FRows.push_back(std::move(Item));
    LayoutGrid();
}

void TFormZmWizPropPageMuFuGoupBox::PictureRowMoved(int FromRow, int ToRow) {
    if (!RowPicture(FromRow) || !RowPicture(ToRow)) return;
    MoveItem(FRows, static_cast<size_t>(FromRow - 1), static_cast<size_t>(ToRow - 1));
}

void TFormZmWizPropPageMuFuGoupBox::ReadPanel() {
    auto* box = static_cast<TQvPictureBox*>(Panel());
    EDTPanelDescriptionText->SetText(box->ObjectDescription());
    // The limit comes before the position, so that ShowImageIndex works within the new range.
    UDImageIndex->SetMax(box->PictureCollection()->Count());
    ShowImageIndex(box->ActivePicture());
    FRows.clear();
    for (int i = 0; i < box->PictureCollection()->Count(); ++i) {
        auto copy = std::make_unique<TMyPictureItem>(nullptr);
        try {
            copy->Assign(box->PictureCollection()->Items(i));
        } catch (const Exception&) {
            // A picture that cannot be copied still takes a row, an empty one, so the pictures
            // after it keep their numbers.
            copy->Picture()->SetGraphic(nullptr);
        }
        FRows.push_back(std::move(copy));
    }
    LayoutGrid();
    RBPicDisplayFitImage->SetChecked(box->FitImageToFrame());
    RBPicDisplayFitFrame->SetChecked(box->FitFrameToImage());
    RBPicDisplayCenterImage->SetChecked(box->CenterImageOnFrame());
    // Display as is has no flag of its own: it is the state with all three flags off, and
    // WritePanel stores it that way.
    if (!box->FitImageToFrame() && !box->FitFrameToImage() && !box->CenterImageOnFrame())
        RBPicDisplayImageAsIs->SetChecked(true);
    CHBKeepAspectRation->SetChecked(box->KeepAspectRation());
    QvShowColorPanel(PNLBackgroundColor, box->BkgColor());
}

void TFormZmWizPropPageMuFuGoupBox::WritePanel() {
    auto* box = static_cast<TQvPictureBox*>(Panel());
    box->SetObjectDescription(EDTPanelDescriptionText->Text());
    TCollection* pictures = box->PictureCollection();
    // The rows own their copies, so the collection can be emptied before it is refilled from them
    // in grid order.
    pictures->Clear();
    for (const auto& row : FRows) pictures->AddItem<TMyPictureItem>()->Assign(row.get());
    box->SetFitImageToFrame(RBPicDisplayFitImage->Checked());
    box->SetFitFrameToImage(RBPicDisplayFitFrame->Checked());
    box->SetCenterImageOnFrame(RBPicDisplayCenterImage->Checked());
    box->SetKeepAspectRation(CHBKeepAspectRation->Checked());
    box->SetBkgColor(PNLBackgroundColor->Color());
    // A number typed into the edit moves the up-down as its arrows do.
    UDImageIndex->SetPosition(StrToIntDef(EImageIndex->Text(), UDImageIndex->Position()));
    box->SetActivePicture(UDImageIndex->Position());
    // SetActivePicture repaints only when the index changes, but the pictures or the fitting may
    // have changed under the same index.
    box->Invalidate();
    box->EventFireAllPropertiesUpdated();
}

void TFormZmWizPropPageMuFuGoupBox::AddPictureFile(const std::string& FileName) {
    auto item = std::make_unique<TMyPictureItem>(nullptr);
    // A file that fails to load throws here, before AppendRow, so no empty row is left.
    item->Picture()->LoadFromFile(FileName);
    AppendRow(std::move(item));
}

void TFormZmWizPropPageMuFuGoupBox::BTNAddPictureClick(TObject*) {
    const std::unique_ptr<TQvFileDialogs> form(New<TQvFileDialogs>(this));
    QvFileDialogs = form.get();
    form->DialogKind = FDTOpenPicture;
    form->SetTitle("Add picture");
    form->SetDefaultExt("*.bmp;*.jpg");
    form->SetFilter("Bitmap (*.bmp)|*.bmp|JPeg (*.jpg)|*.jpg|All Images|*.bmp;*.jpg");
    form->SetInitialDir("");
    form->SetFilterIndex(3);
    form->SetOptions(TOpenOptions{ofAllowMultiSelect, ofPathMustExist, ofFileMustExist, ofEnableSizing});
    form->Show();
    const bool chosen = form->Dialog()->Execute();
    // The names are copied out while the dialog form is still open. The global pointer is then
    // cleared, because the form it points to is destroyed when this method ends.
    std::vector<std::string> files;
    if (chosen)
        for (int i = 0; i < form->FileDialog()->Files()->Count(); ++i) files.push_back(form->FileDialog()->Files()->Get(i));
    form->Close();
    QvFileDialogs = nullptr;
    if (!chosen) return;
    const int before = PictureCount();
    try {
        // The first failure ends the loop, so the files after it are not tried.
        for (const std::string& file : files) AddPictureFile(file);
    } catch (const Exception& e) {
        // The pictures before the one that failed stay.
        ShowMessage(e.Message());
    }
    LayoutGrid();
    UDImageIndex->SetMax(PictureCount());
    // The first picture added becomes the one to show; pictures added to a longer list leave the
    // chosen index alone.
    if (before == 0 || PictureCount() == 1) ShowImageIndex(1);
}

void TFormZmWizPropPageMuFuGoupBox::ShowImageIndex(int Value) {
    // The position is read back, so the edit shows what the up-down accepted and not the raw
    // Value.
    UDImageIndex->SetPosition(Value);
    EImageIndex->SetText(IntToStr(UDImageIndex->Position()));
}

void TFormZmWizPropPageMuFuGoupBox::BTNRemovePictureClick(TObject*) {
    const int row = DRWGImages->Row();
    if (row < 1 || row > PictureCount()) return;
    FRows.erase(FRows.begin() + (row - 1));
    LayoutGrid();
    // Lowering the limit can pull the position down, so it is read again: with 3 pictures and
    // index 3, removing one leaves a limit of 2 and both controls show 2.
    UDImageIndex->SetMax(PictureCount());
    ShowImageIndex(UDImageIndex->Position());
}

void TFormZmWizPropPageMuFuGoupBox::PNLBackgroundColorClick(TObject*) {
    TColor color = PNLBackgroundColor->Color();
    // The colour of this control is the page's only copy of the choice; WritePanel reads it from
    // there. Any result but mrOk leaves it unchanged.
    if (TColorDialogForm::Execute(this, nullptr, color) == mrOk) QvShowColorPanel(PNLBackgroundColor, color);
}
