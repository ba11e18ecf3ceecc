/*
 * Draws and registers the pictures and palette text a plug-in library shows of itself, loads such
 * pictures back, and prepares the control inside a panel. A picture goes from a paint callback
 * through a temporary bitmap into bytes stored under a module and name; the icon query and the
 * design picture look bitmaps up by the same pair, so registration has to come first. The other
 * functions keep no state here and only change the panel, control or value they are given.
 */
#include "plugins/operator/QvOperatorPanel.h"

#include "framework/UQvMSSink.h"
#include "platform/core/exception.h"
#include "platform/core/variant.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"

namespace {
// The design picture sits below the caption bar, one pixel in from the left.
constexpr int PictureLeft = 1;
constexpr int PictureTop = 11;

void AppendUtf16(std::vector<uint8_t>& Out, uint32_t CodePoint) {
    auto unit = [&Out](uint32_t u) {
        Out.push_back(static_cast<uint8_t>(u & 0xFF));
        Out.push_back(static_cast<uint8_t>(u >> 8));
    };
    if (CodePoint < 0x10000) {
        unit(CodePoint);
    } else {
        // Above 0xFFFF a code point takes two units: U+1F600 less 0x10000 is 0xF600, whose upper
        // ten bits give 0xD83D and lower ten 0xDE00.
        CodePoint -= 0x10000;
        unit(0xD800 + (CodePoint >> 10));
        unit(0xDC00 + (CodePoint & 0x3FF));
    }
}

// UTF-8 to UTF-16LE; a byte that starts no valid sequence is taken as U+FFFD.
std::vector<uint8_t> Utf16Of(const std::string& Text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < Text.size();) {
        const auto b = static_cast<unsigned char>(Text[i]);
        // The top bits of the lead byte give the sequence length; a continuation byte (0x80 to
        // 0xBF) cannot lead and gets 0. C3 A9 has length 2 and becomes (3 << 6) | 0x29 = 0xE9.
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        uint32_t cp = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        // Checked before the loop, so a sequence cut off by the end of the text never reads past
        // it.
        bool valid = length > 0 && i + length <= Text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto c = static_cast<unsigned char>(Text[i + k]);
            valid = (c >> 6) == 2;
            cp = (cp << 6) | (c & 0x3F);
        }
        AppendUtf16(out, valid ? cp : 0xFFFD);
        // A bad sequence skips just one byte, so the text after it survives: C3 41 gives U+FFFD
        // and then "A".
        i += valid ? length : 1;
    }
    return out;
}
}  // namespace

void QvRegisterPaletteGroup(TResourceModule Module, const std::string& Group) {
    std::vector<uint8_t> data = Utf16Of(Group);
    // Two zero bytes make one UTF-16 terminator.
    data.push_back(0);
    data.push_back(0);
    RegisterResource(Module, RT_RCDATA, PaletteGroupResource, std::move(data));
}

void QvRegisterPicture(TResourceModule Module, const std::string& Name, int Width, int Height, TColor Background,
                       const std::function<void(TCanvas*)>& Paint) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetSize(Width, Height);
    TCanvas* c = bitmap.Canvas();
    c->Brush()->SetColor(Background);
    c->FillRect(Rect(0, 0, Width, Height));
    Paint(c);
    // The frame comes last so that Paint cannot cover it, and the clear brush keeps Rectangle from
    // filling over the picture.
    c->Pen()->SetColor(clGray);
    c->Pen()->SetWidth(1);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(Rect(0, 0, Width, Height));
    RegisterResource(Module, RT_BITMAP, Name, bitmap.SaveToBytes());
}

void QvRegisterLibraryResources(TResourceModule Module, const std::string& Group, const std::string& IconName,
                                const std::string& PictureName, const std::string& Label, TColor LabelColor,
                                const TQvGlyph& Glyph) {
    QvRegisterPaletteGroup(Module, Group);
    QvRegisterPicture(Module, IconName, 32, 32, clSilver, [&Glyph](TCanvas* c) { Glyph(c, 4, 4, 24); });
    if (PictureName.empty()) return;
    QvRegisterPicture(Module, PictureName, 80, 48, clWhite, [&](TCanvas* c) {
        Glyph(c, 6, 8, 32);
        // The glyph may leave a solid brush behind, which would put a filled box behind the label.
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetName("Arial");
        c->Font()->SetSize(8);
        c->Font()->SetColor(LabelColor);
        c->TextOut(44, 16, Label);
    });
}

bool QvOperatorClassIcon(TResourceModule Module, const std::string& Name, TBitmap*& Bitmap) {
    try {
        return TQvMSSink::GetBitmapFromResource(Module, Name, Bitmap);
    } catch (const Exception&) {
        // The loader may have set Bitmap before raising. On entry it must be null or a bitmap that
        // may be deleted here.
        delete Bitmap;
        Bitmap = nullptr;
        return false;
    }
}

TQvDesignPicture::TQvDesignPicture() = default;
TQvDesignPicture::~TQvDesignPicture() = default;

void TQvDesignPicture::Load(TResourceModule Module, const std::string& Name) {
    TBitmap* bitmap = nullptr;
    if (!TQvMSSink::GetBitmapFromResource(Module, Name, bitmap)) throw EResNotFound("Resource " + Name + " not found");
    // Reached only after a successful load, so a failed one keeps the earlier picture.
    FBitmap.reset(bitmap);
}

int TQvDesignPicture::PanelWidth() const { return FBitmap ? FBitmap->Width() + 2 : 0; }

// A 48 pixel high picture gives 70: 11 above it and 11 below. Without a picture the size is 0.
int TQvDesignPicture::PanelHeight() const { return FBitmap ? FBitmap->Height() + 22 : 0; }

void TQvDesignPicture::Paint(const TQvMSSink* Panel, TCanvas* Canvas) const {
    if (FBitmap && Panel->DesignMode()) Canvas->Draw(PictureLeft, PictureTop, FBitmap.get());
}

void QvSetupInnerControl(TQvMSSink* Panel, TControl* Control) {
    Control->SetParent(Panel);
    Control->SetAlign(alClient);
    Control->SetParentFont(false);
    Control->Font()->SetName("Arial");
    Control->Font()->SetSize(8);
    Control->Font()->SetColor(clWindowText);
}

void QvBindDesignDoubleClick(TQvMSSink* Panel, TControl* Control) {
    // Call this once per control: a second call would save the handler set below and lose the
    // original one. The handler holds Panel as a plain pointer, so the panel must outlive its use.
    Panel->SavedDblClick = Control->OnDblClick;
    Control->OnDblClick = [Panel](TObject* Sender) { Panel->DoDdlClickOnDesigneTime(Sender); };
}

bool QvEnumerationIndexOf(Variant& Value, const std::vector<std::string>& Items) {
    const TVarType type = Value.VarType();
    if (type != varString && type != varOleStr) return true;
    const std::string text = Value.AsString();
    for (size_t i = 0; i < Items.size(); ++i) {
        // The comparison is case-sensitive and the first of equal items wins. With items "Low" and
        // "High", "High" becomes 1, while "high" and the text "1" match nothing.
        if (Items[i] == text) {
            Value = static_cast<int>(i);
            return true;
        }
    }
    return false;
}
