/*
 * Draws the bitmaps of the plug-in's panels in code, registers them under names in one resource
 * module, and sizes a panel to the face found there. RegisterLanekitPictures has to run before
 * LoadFaceAndSize asks for the same name; otherwise the panel falls back to a fixed size and has
 * no face. Resizing goes through SetOwnSize, which raises the caller's Sizing flag around
 * SetBounds.
 */
#include "plugins/datasource/LanekitResources.h"

#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/controls.h"
#include "framework/XqMeasIntfEx.h"

TResourceModule LanekitResources() {
    static const TResourceModule module = ResourceModule("lanekit");
    return module;
}

namespace {
// Three lines on a dark ground: joined into one on the right (a collector) or one of them picked
// out (a selector).
std::vector<uint8_t> DrawPicture(int Width, int Height, bool Joining) {
    TBitmap image;
    image.SetPixelFormat(pf24bit);
    image.SetSize(Width, Height);
    TCanvas* c = image.Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(Rect(0, 0, Width, Height));
    c->Brush()->SetColor(clNavy);
    c->FillRect(Rect(2, 2, Width - 2, Height - 2));
    const int mid = Height / 2;
    const int split = Width / 2;
    const TColor colors[] = {clLime, clYellow, clAqua};
    for (int i = 0; i < 3; ++i) {
        // The lines lie at quarters of the height: for 46 they are at 11, 23 and 34.
        const int y = Height * (i + 1) / 4;
        c->Pen()->SetColor(colors[i]);
        c->MoveTo(4, y);
        c->LineTo(split, y);
        if (Joining) {
            c->LineTo(Width - 4, mid);
        } else if (i == 1) {
            c->LineTo(Width - 4, y);
        }
    }
    return image.SaveToBytes();
}
}  // namespace

void RegisterLanekitPictures(const char* FaceName, const char* IconName, bool Joining) {
    RegisterResource(LanekitResources(), RT_BITMAP, FaceName, DrawPicture(80, 46, Joining));
    RegisterResource(LanekitResources(), RT_BITMAP, IconName, DrawPicture(32, 32, Joining));
}

void SetOwnSize(TControl* Panel, bool& Sizing, int Width, int Height) {
    Sizing = true;
    try {
        Panel->SetBounds(Panel->Left(), Panel->Top(), Width, Height);
    } catch (...) {
        // The flag drops on an exception too; left set, it would go on permitting size changes.
        Sizing = false;
        throw;
    }
    Sizing = false;
}

std::unique_ptr<TBitmap> LoadFaceAndSize(TControl* Panel, bool& Sizing, const char* FaceName) {
    TBitmap* bitmap = nullptr;
    if (!TQvMSSink::GetBitmapFromResource(LanekitResources(), FaceName, bitmap)) {
        SetOwnSize(Panel, Sizing, 82, 70);
        return nullptr;
    }
    // The bitmap is held here from now on and passes to the caller.
    std::unique_ptr<TBitmap> face(bitmap);
    SetOwnSize(Panel, Sizing, face->Width() + 2, face->Height() + 22);
    return face;
}

