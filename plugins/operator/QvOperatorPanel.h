#pragma once
// What the operator and display plug-ins share: each library's own resources (class icon, design
// picture, palette group), the class icon query, the design picture that picture panels paint in
// design mode, the inner control of a panel, and how an enumeration write given as text becomes its
// item index.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/gfx/color.h"
#include "platform/os/resources.h"

class TBitmap;
class TCanvas;
class TControl;
class TQvMSSink;
class Variant;

QV_EXCEPTION(EResNotFound, Exception)

// The resource type of raw data.
constexpr const char* RT_RCDATA = "RCDATA";
// The resource naming a library's palette group.
constexpr const char* PaletteGroupResource = "DESCRIPTION";

// Registers Group as the library's palette group: UTF-16 (little-endian) text with a terminating zero.
void QvRegisterPaletteGroup(TResourceModule Module, const std::string& Group);
// A picture of our own under Name: Width x Height with 8 bits per pixel, filled with Background,
// painted by Paint, then framed in grey.
void QvRegisterPicture(TResourceModule Module, const std::string& Name, int Width, int Height, TColor Background,
                       const std::function<void(TCanvas*)>& Paint);

// What a library shows of itself: Glyph draws its sign into a square of Size at (X, Y).
using TQvGlyph = std::function<void(TCanvas* Canvas, int X, int Y, int Size)>;
// Registers a library's palette group, its 32 x 32 class icon (the glyph on silver) and, when
// PictureName is not empty, its 80 x 48 design picture (the glyph and Label on white).
void QvRegisterLibraryResources(TResourceModule Module, const std::string& Group, const std::string& IconName,
                                const std::string& PictureName, const std::string& Label, TColor LabelColor,
                                const TQvGlyph& Glyph);

// The class icon query of every panel: the named bitmap of the library; false and no bitmap when it
// cannot be loaded, whatever the reason.
bool QvOperatorClassIcon(TResourceModule Module, const std::string& Name, TBitmap*& Bitmap);

// The picture a panel shows in design mode, below its caption bar.
class TQvDesignPicture {
public:
    TQvDesignPicture();
    ~TQvDesignPicture();
    TQvDesignPicture(const TQvDesignPicture&) = delete;
    TQvDesignPicture& operator=(const TQvDesignPicture&) = delete;

    // Loads the named bitmap of the library; raises EResNotFound when there is none.
    void Load(TResourceModule Module, const std::string& Name);
    bool Loaded() const { return FBitmap != nullptr; }
    TBitmap* Bitmap() const { return FBitmap.get(); }
    // The panel around the picture: one pixel each side, the caption bar above and room below.
    int PanelWidth() const;
    int PanelHeight() const;
    // Draws the picture at (1, 11) while the panel is in design mode.
    void Paint(const TQvMSSink* Panel, TCanvas* Canvas) const;

private:
    std::unique_ptr<TBitmap> FBitmap;
};

// Fills the panel with its inner control: parent, client-aligned, its own font Arial 8 in
// clWindowText.
void QvSetupInnerControl(TQvMSSink* Panel, TControl* Control);
// Control's double-click opens the panel's page in design mode; the handler it had is kept in the
// panel's SavedDblClick.
void QvBindDesignDoubleClick(TQvMSSink* Panel, TControl* Control);

// An enumeration write given as a text (string or OLE string) becomes the index of the item with
// exactly that text. False for a text that names no item (the value stays that text); true for a
// matched text and for any value that is not a text.
bool QvEnumerationIndexOf(Variant& Value, const std::vector<std::string>& Items);

