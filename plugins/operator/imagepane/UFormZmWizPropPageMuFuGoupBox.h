#pragma once
// The picture box's page: its name and pictures (a grid of copies, whose rows are reordered by dragging,
// that reaches the panel only on OK or Apply) and how the active picture is fitted, the background colour and the first picture shown.
#include <memory>
#include <vector>

#include "plugins/operator/QvOperatorPage.h"

class TButton;
class TCheckBox;
class TMyPictureItem;
class TPanel;
class TRadioButton;
class THVKSmartEdit;
class TStringGrid;
class TUpDown;

class TFormZmWizPropPageMuFuGoupBox : public TQvOperatorPropertyPage {
    QV_CLASS(TFormZmWizPropPageMuFuGoupBox, TQvOperatorPropertyPage)
public:
    explicit TFormZmWizPropPageMuFuGoupBox(TComponent* AOwner);
    ~TFormZmWizPropPageMuFuGoupBox() override;

    TTabSheet* TSGeneral = nullptr;
    TTabSheet* TSOptions = nullptr;
    THVKSmartEdit* EDTPanelDescriptionText = nullptr;
    TStringGrid* DRWGImages = nullptr;
    TButton* BTNAddPicture = nullptr;
    TButton* BTNRemovePicture = nullptr;
    TRadioButton* RBPicDisplayImageAsIs = nullptr;
    TRadioButton* RBPicDisplayCenterImage = nullptr;
    TRadioButton* RBPicDisplayFitImage = nullptr;
    TRadioButton* RBPicDisplayFitFrame = nullptr;
    TCheckBox* CHBKeepAspectRation = nullptr;
    TPanel* PNLBackgroundColor = nullptr;
    THVKSmartEdit* EImageIndex = nullptr;
    TUpDown* UDImageIndex = nullptr;

    // The picture of a grid row (1 and later); nullptr for another row.
    TMyPictureItem* RowPicture(int Row) const;
    int PictureCount() const { return static_cast<int>(FRows.size()); }

    void BTNAddPictureClick(TObject* Sender);
    void BTNRemovePictureClick(TObject* Sender);
    void PNLBackgroundColorClick(TObject* Sender);
    // Appends a row holding a picture loaded from the file; the file's error passes on.
    void AddPictureFile(const std::string& FileName);

protected:
    void ReadPanel() override;
    void WritePanel() override;
    void Resize() override;

private:
    void LayoutGrid();
    void DrawPictureCell(int ACol, int ARow, const TRect& Rect);
    // A row dragged to another place takes its picture along; the numbers stay in order.
    void PictureRowMoved(int FromRow, int ToRow);
    void AppendRow(std::unique_ptr<TMyPictureItem> Item);
    // The up-down and its edit show the same index.
    void ShowImageIndex(int Value);

    std::vector<std::unique_ptr<TMyPictureItem>> FRows;
};
