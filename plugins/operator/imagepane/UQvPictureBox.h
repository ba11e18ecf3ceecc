#pragma once
// The picture box panel: a list of pictures of which it shows the active one, fitted into its frame,
// behind the panels placed on it. Its one-channel link is kept for the stream only; values change
// nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/XqMeasIntfEx.h"
#include "platform/stream/collection.h"
#include "plugins/operator/QvOperatorPanel.h"
#include "plugins/operator/QvSinkChannelLink.h"

class TPicture;

TResourceModule ImagepaneResources();

// One picture of the box; the "Picture" block holds its graphic's class name and stream form.
class TMyPictureItem : public TCollectionItem {
    QV_CLASS(TMyPictureItem, TCollectionItem)
public:
    explicit TMyPictureItem(TCollection* Collection);
    ~TMyPictureItem() override;

    TPicture* Picture() const { return FPicture.get(); }
    void Assign(const TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;

    // The block: only bitmaps, metafiles and JPEG images are taken; another class name gives an
    // item without a graphic. Bad graphic data raises the stream reader's error.
    void ReadPicture(const std::vector<uint8_t>& Block);
    std::vector<uint8_t> WritePicture() const;

private:
    std::unique_ptr<TPicture> FPicture;
};

// Where a picture of W x H goes in Frame by the box's fitting options.
TRect QvPictureRect(const TRect& Frame, int W, int H, bool FitImageToFrame, bool FitFrameToImage,
                    bool CenterImageOnFrame, bool KeepAspectRatio);

class TQvPictureBox : public TQvMSSink {
    QV_CLASS(TQvPictureBox, TQvMSSink)
public:
    explicit TQvPictureBox(TComponent* AOwner);
    ~TQvPictureBox() override;

    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);

    TXqMeasureSourceEx* GetMeasureSource() override { return FLink.Source(); }
    void SetMeasureSource(TXqMeasureSourceEx* Source) override { FLink.SetSource(Source); }
    void CallSetup() override;
    void DefineProperties(TFiler* Filer) override;
    void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;

    TCollection* PictureCollection() const { return FPictures.get(); }
    bool FitImageToFrame() const { return FFitImageToFrame; }
    void SetFitImageToFrame(bool Value) { FFitImageToFrame = Value; }
    bool FitFrameToImage() const { return FFitFrameToImage; }
    void SetFitFrameToImage(bool Value) { FFitFrameToImage = Value; }
    bool CenterImageOnFrame() const { return FCenterImageOnFrame; }
    void SetCenterImageOnFrame(bool Value) { FCenterImageOnFrame = Value; }
    bool KeepAspectRation() const { return FKeepAspectRation; }
    void SetKeepAspectRation(bool Value) { FKeepAspectRation = Value; }
    TColor BkgColor() const { return FBkgColor; }
    void SetBkgColor(TColor Value);
    int ActivePicture() const { return FActivePicture; }
    // The picture saved: the one given the box, not one a connection chose during the run.
    int StoredPicture() const { return FStoredPicture; }
    // Repaints only when the index differs from the one shown last.
    void SetActivePicture(int Value);
    int Channel() const { return FLink.Channel(); }
    void SetChannel(int Value) { FLink.SetChannel(Value); }
    _TQvRkLinkSingleCompressionMethod DataReduction() const { return FLink.DataReduction(); }
    void SetDataReduction(_TQvRkLinkSingleCompressionMethod Value) { FLink.SetDataReduction(Value); }
    TXqMeasureLinkSingleEx* Link() const { return FLink.Link(); }

    // The client rectangle less the caption bar above and the margins of the other sides.
    TRect FrameRect() const;
    // Where the active picture is drawn (the frame when there is none).
    TRect PictureRect() const;

protected:
    bool CanResize(int& NewWidth, int& NewHeight) override;
    void Paint() override;

private:
    // Shows picture Value without making it the picture saved.
    void ShowPicture(int Value);
    // The picture of ActivePicture, or nullptr outside 1 .. the number of pictures.
    TPicture* ActiveGraphicPicture() const;

    TQvSinkChannelLink FLink{this};
    std::unique_ptr<TCollection> FPictures;
    bool FFitImageToFrame = true;
    bool FFitFrameToImage = false;
    bool FCenterImageOnFrame = false;
    bool FKeepAspectRation = true;
    TColor FBkgColor = clBtnFace;
    int FActivePicture = 0;
    int FStoredPicture = 0;
    int32_t FLastShown = -1;
};

PUBLISHED(TQvPictureBox, TQvMSSink,
          PROPERTY("PictureCollection", &TQvPictureBox::PictureCollection, nullptr),
          PROPERTY("FitImageToFrame", &TQvPictureBox::FitImageToFrame, &TQvPictureBox::SetFitImageToFrame,
                   Default(true)),
          PROPERTY("FitFrameToImage", &TQvPictureBox::FitFrameToImage, &TQvPictureBox::SetFitFrameToImage,
                   Default(false)),
          PROPERTY("CenterImageOnFrame", &TQvPictureBox::CenterImageOnFrame, &TQvPictureBox::SetCenterImageOnFrame,
                   Default(false)),
          PROPERTY("KeepAspectRation", &TQvPictureBox::KeepAspectRation, &TQvPictureBox::SetKeepAspectRation,
                   Default(true)),
          PROPERTY("BkgColor", &TQvPictureBox::BkgColor, &TQvPictureBox::SetBkgColor, Idents("TColor")),
          PROPERTY("ActivePicture", &TQvPictureBox::StoredPicture, &TQvPictureBox::SetActivePicture),
          PROPERTY("Channel", &TQvPictureBox::Channel, &TQvPictureBox::SetChannel),
          PROPERTY("DataReduction", &TQvPictureBox::DataReduction, &TQvPictureBox::SetDataReduction));
