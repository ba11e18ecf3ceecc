/*
 * Shows one picture out of a collection inside a frame on a panel, or only a background colour
 * when none is chosen. The active index counts from 1, with 0 for no picture; the named property
 * and the setup page set it, and ShowPicture repaints when it changes. Painting goes from
 * ActiveGraphicPicture through PictureRect to QvPictureRect, which works out the target rectangle
 * from the fitting flags. Each item streams its picture as a binary block, whose graphic class is
 * checked before it is loaded.
 */
#include "plugins/operator/imagepane/UQvPictureBox.h"

#include <algorithm>

#include "framework/UQvMSSink.h"
#include "framework/XqNamedProperties.h"
#include "platform/core/sysutils.h"
#include "platform/core/variant.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/picture.h"
#include "platform/stream/filer.h"
#include "platform/stream/streams.h"
#include "plugins/operator/QvOperatorPage.h"
#include "plugins/operator/imagepane/UFormZmWizPropPageMuFuGoupBox.h"

namespace {
const char* const rsPictureBoxDescription = "Picture Box";
const char* const IconName = "TQVPICTUREBOX";
// The graphic classes a "Picture" block may name.
const char* const StreamedGraphics[] = {"TBitmap", "TMetafile", "TJPEGImage"};
// Far beyond any panel, so rounding a scaled side cannot overflow.
constexpr int MaxSide = 1 << 24;

// Our own icon: a landscape in a frame.
void DrawPictureSign(TCanvas* c, int X, int Y, int Size) {
    c->Pen()->SetColor(clGreen);
    c->Brush()->SetColor(clAqua);
    c->Rectangle(X, Y + Size / 6, X + Size, Y + Size * 5 / 6);
    c->Brush()->SetColor(clLime);
    const TPoint hill[] = {{X + 1, Y + Size * 5 / 6 - 1}, {X + Size / 3, Y + Size / 2}, {X + Size * 2 / 3, Y + Size * 2 / 3},
                           {X + Size - 1, Y + Size * 5 / 6 - 1}};
    c->Polygon(hill, 4);
}

const bool registered = [] {
    QvRegisterLibraryResources(ImagepaneResources(), "Standard", IconName, "", "", clGreen, DrawPictureSign);
    RegisterClass(TBitmap::StaticClass());
    RegisterQvPanels<TQvPictureBox>();
    return true;
}();
}  // namespace

TResourceModule ImagepaneResources() {
    // Built on the first call, so it is also ready for the static initialiser above, whatever the
    // order of initialisation.
    static const TResourceModule module = ResourceModule("Imagepane");
    return module;
}

// ---------------------------------------------------------------------------------------------
// TMyPictureItem

TMyPictureItem::TMyPictureItem(TCollection* Collection)
    : TCollectionItem(Collection), FPicture(std::make_unique<TPicture>()) {}

TMyPictureItem::~TMyPictureItem() = default;

void TMyPictureItem::Assign(const TPersistent* Source) {
    if (const auto* item = dynamic_cast<const TMyPictureItem*>(Source)) {
        FPicture->Assign(item->Picture());
        return;
    }
    TCollectionItem::Assign(Source);
}

void TMyPictureItem::DefineProperties(TFiler* Filer) {
    TCollectionItem::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        "Picture", [this](TStream& s) { ReadPicture(ReadToEnd(s)); },
        [this](TStream& s) {
            const std::vector<uint8_t> block = WritePicture();
            s.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
        },
        true);
}

void TMyPictureItem::ReadPicture(const std::vector<uint8_t>& Block) {
    // The block opens with a length byte and the class name, such as 7 and then TBitmap. A length
    // that reaches past the block, or an empty block, gives an empty name, which matches no entry,
    // so the picture is cleared instead.
    const size_t n = Block.empty() ? 0 : Block[0];
    const std::string name = n < Block.size() ? std::string(Block.begin() + 1, Block.begin() + 1 + static_cast<std::ptrdiff_t>(n)) : "";
    if (std::find(std::begin(StreamedGraphics), std::end(StreamedGraphics), name) == std::end(StreamedGraphics)) {
        FPicture->SetGraphic(nullptr);
        return;
    }
    // Loaded aside first: if the data is broken and this throws, FPicture still holds its old
    // graphic. The whole block is passed, name included.
    TPicture loaded;
    loaded.LoadFromData(Block.data(), Block.size());
    FPicture->Assign(&loaded);
}

std::vector<uint8_t> TMyPictureItem::WritePicture() const { return FPicture->SaveToData(); }

// ---------------------------------------------------------------------------------------------
// Fitting

TRect QvPictureRect(const TRect& Frame, int W, int H, bool FitImageToFrame, bool FitFrameToImage,
                    bool CenterImageOnFrame, bool KeepAspectRatio) {
    // Without a size there is nothing to fit, and a zero height would be a divisor below.
    if (W == 0 || H == 0) return Frame;
    TRect r = Frame;
    // The flags are tried in this order, so fitting the picture wins over fitting the frame, and
    // that over centring; with none set the picture sits at the frame's top left in its own size.
    if (FitImageToFrame) {
        if (!KeepAspectRatio || Frame.Height() == 0) return r;
        const double frameRatio = static_cast<double>(Frame.Width()) / Frame.Height();
        const double pictureRatio = static_cast<double>(W) / H;
        // A frame wider in proportion than the picture limits it by height, otherwise by width,
        // and the spare room is shared between both sides. In a frame of 100 by 50 at 0, 0, a
        // picture of 40 by 40 gets width 50 and Left 25, and one of 400 by 100 gets height 25 and
        // Top 12.
        if (frameRatio >= pictureRatio) {
            const int width = RoundClamp(Frame.Height() * pictureRatio, 0, MaxSide, 0);
            r.Left = Frame.Left + (Frame.Width() - width) / 2;
            r.Right = r.Left + width;
        } else {
            const int height = RoundClamp(Frame.Width() / pictureRatio, 0, MaxSide, 0);
            r.Top = Frame.Top + (Frame.Height() - height) / 2;
            r.Bottom = r.Top + height;
        }
        return r;
    }
    // Frame is not used here: the picture keeps its size and starts 12 down, so 64 by 48 gives 0,
    // 12, 64, 60.
    if (FitFrameToImage) return TRect{0, 12, W, H + 12};
    if (CenterImageOnFrame) {
        // A picture larger than the frame gets a negative offset and sticks out evenly: 140 wide
        // in a frame 100 wide starts 20 left of it.
        r.Left = Frame.Left + (Frame.Width() - W) / 2;
        r.Top = Frame.Top + (Frame.Height() - H) / 2;
    }
    r.Right = r.Left + W;
    r.Bottom = r.Top + H;
    return r;
}

// ---------------------------------------------------------------------------------------------
// TQvPictureBox

TQvPictureBox::TQvPictureBox(TComponent* AOwner)
    : TQvMSSink(AOwner), FPictures(std::make_unique<TCollection>(CollectionItemFactory<TMyPictureItem>(), this)) {
    SetVersion("2001.1");
    QvBindDesignDoubleClick(this, this);
    ChannelNeeds = qvmsnSingleChannel;
    SetWindowMinSize(TPoint{8, 26});
    SetBounds(Left(), Top(), 80, 80);
    SetColor(clBtnFace);
    FBkgColor = Color();
    SetControlSourceCapabilities(TXqControlSourceCapabilities{xqcscSupportsProperties});
    RegisterNamedProperties(
        *this, {XqValue("Active picture", "ActivePicture", xqvtInteger,
                        [this] { return Variant(static_cast<int32_t>(FActivePicture)); },
                        [this](const Variant& v) {
                            // With 3 pictures, 7 becomes 3 and -2 becomes 0, which shows none.
                            const int picture = std::clamp(v.AsInteger(), 0, FPictures->Count());
                            // A connection changes only what is shown; any other writer also sets
                            // FStoredPicture.
                            if (WrittenByConnection())
                                ShowPicture(picture);
                            else
                                SetActivePicture(picture);
                        }),
                XqColor("Background color", "BkColor", [this] { return FBkgColor; }, [this](TColor c) { SetBkgColor(c); })});
}

TQvPictureBox::~TQvPictureBox() = default;

std::string TQvPictureBox::GetDescription(TClass) { return rsPictureBoxDescription; }

bool TQvPictureBox::GetClassIcon(TClass, TBitmap*& Bitmap) { return QvOperatorClassIcon(ImagepaneResources(), IconName, Bitmap); }

std::string TQvPictureBox::GetDependencies(TClass Self) { return "Imagepane.bpl," + TQvMSSink::GetDependencies(Self); }

void TQvPictureBox::CallSetup() { QvOpenPropertyPage(this, New<TFormZmWizPropPageMuFuGoupBox>(this), false); }

void TQvPictureBox::DefineProperties(TFiler* Filer) {
    TQvMSSink::DefineProperties(Filer);
    FLink.DefineProperties(Filer, "FakePictureBoxProperties");
}

void TQvPictureBox::DragOver(TObject*, int, int, TDragState, bool& Accept) { Accept = true; }

void TQvPictureBox::SetBkgColor(TColor Value) {
    FBkgColor = Value;
    Invalidate();
}

void TQvPictureBox::SetActivePicture(int Value) {
    // Value is not clamped here; an index outside the collection counts as no picture when
    // painting.
    FStoredPicture = Value;
    ShowPicture(Value);
}

void TQvPictureBox::ShowPicture(int Value) {
    FActivePicture = Value;
    // Only a new index repaints. Code that changes a picture under the same index has to call
    // Invalidate itself, as the setup page does.
    if (Value != FLastShown) {
        Invalidate();
        FLastShown = Value;
    }
}

TRect TQvPictureBox::FrameRect() const {
    const TRect client = ClientRect();
    // A client area of 80 by 80 at 0, 0 gives 1, 12, 79, 69.
    return TRect{client.Left + 1, client.Top + 12, client.Right - 1, client.Bottom - 11};
}

TPicture* TQvPictureBox::ActiveGraphicPicture() const {
    if (FActivePicture < 1 || FActivePicture > FPictures->Count()) return nullptr;
    return static_cast<TMyPictureItem*>(FPictures->Items(FActivePicture - 1))->Picture();
}

TRect TQvPictureBox::PictureRect() const {
    const TPicture* picture = ActiveGraphicPicture();
    const TRect frame = FrameRect();
    if (!picture || !picture->Graphic()) return frame;
    return QvPictureRect(frame, picture->Width(), picture->Height(), FFitImageToFrame, FFitFrameToImage,
                         FCenterImageOnFrame, FKeepAspectRation);
}

bool TQvPictureBox::CanResize(int& NewWidth, int& NewHeight) {
    // While the frame follows the picture, a resize is refused without asking the base class.
    if (FFitFrameToImage) return false;
    return TQvMSSink::CanResize(NewWidth, NewHeight);
}

// Panels placed on the box with the transparent window style stay visible without a repaint of their
// own: the window paints a control's children after it, a transparent one over what the box drew
// (a repaint asked for from here would only make the window paint again, without end).
void TQvPictureBox::Paint() {
    if (DesignMode()) TQvMSSink::Paint();
    TCanvas* c = Canvas();
    const TRect frame = FrameRect();
    TPicture* picture = ActiveGraphicPicture();
    if (!picture) {
        c->Brush()->SetColor(FBkgColor);
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(frame);
        return;
    }
    if (!picture->Graphic()) return;
    // The picture may cover only part of the frame, so the background goes down first and hides
    // what an earlier picture left there.
    c->Brush()->SetColor(FBkgColor);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(frame);
    c->StretchDraw(PictureRect(), picture->Graphic());
}
