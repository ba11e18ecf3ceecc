#pragma once
// What the host needs to know which panel types exist and what the worksheet pages look like: the
// registration of panel and source classes with the global name lists, the worksheet tab page, the
// windowless panel base, the drag object that carries a bitmap, and two conversions between string
// lists and variant arrays.
#include <initializer_list>
#include <memory>
#include <string>

#include "framework/XqMeasIntfEx.h"
#include "platform/gfx/picture.h"  // the published BackgroundImage needs the whole class
#include "platform/ui/comctrls.h"

class TStringList;
class TStrings;

// The class names of the registered panel and source types, in registration order (duplicates kept).
// Made when the library loads, freed when it unloads.
extern TStringList* ClassNames;
extern TStringList* SourceClassNames;

// Registers the classes for streaming (and their class-level queries), then appends their names to
// ClassNames in order. A plug-in calls RegisterQvPanels<TItsPanel>() when it loads.
void RegisterQvPanels(std::initializer_list<TQvMSSinkClass> Classes);
template <class... TPanels>
void RegisterQvPanels() {
    RegisterQvPanels({TQvMSSinkClass::Of<TPanels>()...});
}
// The same with SourceClassNames.
void RegisterQvSources(std::initializer_list<TQvMSSinkClass> Classes);
template <class... TSources>
void RegisterQvSources() {
    RegisterQvSources({TQvMSSinkClass::Of<TSources>()...});
}

// The integer 0 for no or an empty list, else a string array 0 .. Count - 1.
void StringlistToOleVariant(const TStrings* Strings, Variant& Value);
// Clears Strings and adds the elements of an array value's first dimension as text.
void OleVariantToStringList(const Variant& Value, TStrings* Strings);

enum TBackgroundImagePaintStyle { bipsCenter, bipsStretch, bipsTile };
QV_ENUM_IDENTS(TBackgroundImagePaintStyle, bipsCenter, bipsStretch, bipsTile)

// A worksheet page: the design grid in design mode, the run-time colour and background image in run
// mode. It paints its whole area itself.
class TQvPanelTabPage : public TTabSheet {
    QV_CLASS(TQvPanelTabPage, TTabSheet)
public:
    explicit TQvPanelTabPage(TComponent* AOwner);
    ~TQvPanelTabPage() override;

    int GridYSize() const { return FGridYSize; }
    void SetGridYSize(int Value);
    int GridXSize() const { return FGridXSize; }
    void SetGridXSize(int Value);
    TColor DesignGridColor() const { return FDesignGridColor; }
    void SetDesignGridColor(TColor Value);
    TColor RuntimeColor() const { return FRuntimeColor; }
    void SetRuntimeColor(TColor Value);
    TColor DesignBKColor() const { return FDesignBKColor; }
    void SetDesignBKColor(TColor Value);
    bool IsDesigning() const { return FIsDesigning; }
    void SetIsDesigning(bool Value);
    bool EmbededVisible() const { return FEmbededVisible; }
    void SetEmbededVisible(bool Value) { FEmbededVisible = Value; }
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool Value);
    // The writer and reader of SortOder.
    std::string GetForced() const { return FSortOder; }
    void SetForced(const std::string& Value) { FSortOder = Value; }
    TPicture* BackgroundImage() const { return FBackgroundImage.get(); }
    // Copies the picture into the page's own.
    void SetBackgroundImage(const TPicture* Value);
    TBackgroundImagePaintStyle BackgroundPaintStyle() const { return FBackgroundPaintStyle; }
    void SetBackgroundPaintStyle(TBackgroundImagePaintStyle Value);

    // The grid goes out in poly-line calls of at most this many lines.
    static constexpr int GridBatchLines = 500;

protected:
    void Paint() override;
    // The page's painting on a canvas whose clip is the part to paint.
    void PaintPage(TCanvas* Canvas);

private:
    void DrawGrid(TCanvas* Canvas, const TRect& Clip);
    void DrawBackgroundImage(TCanvas* Canvas);

    int FGridYSize = 10;
    int FGridXSize = 10;
    TColor FDesignGridColor = clBtnHighlight;
    TColor FRuntimeColor = clWindow;
    TColor FDesignBKColor = clBtnFace;
    bool FIsDesigning = true;
    bool FEmbededVisible = false;
    bool FShowGrid = true;
    std::string FSortOder;
    std::unique_ptr<TPicture> FBackgroundImage;
    TBackgroundImagePaintStyle FBackgroundPaintStyle = bipsCenter;
};

PUBLISHED(TQvPanelTabPage, TTabSheet,
          PROPERTY("ShowGrid", &TQvPanelTabPage::ShowGrid, &TQvPanelTabPage::SetShowGrid),
          PROPERTY("RuntimeColor", &TQvPanelTabPage::RuntimeColor, &TQvPanelTabPage::SetRuntimeColor,
                   Idents("TColor")),
          PROPERTY("EmbededVisible", &TQvPanelTabPage::EmbededVisible, &TQvPanelTabPage::SetEmbededVisible),
          PROPERTY("SortOder", &TQvPanelTabPage::GetForced, &TQvPanelTabPage::SetForced),
          PROPERTY("BackgroundImage", &TQvPanelTabPage::BackgroundImage, &TQvPanelTabPage::SetBackgroundImage),
          PROPERTY("BackgroundPaintStyle", &TQvPanelTabPage::BackgroundPaintStyle,
                   &TQvPanelTabPage::SetBackgroundPaintStyle));

// A lighter panel base for controls without a window of their own: selected, moved, resized through
// its size grip and pinned in design mode.
class TQvControlerPanelBase : public TGraphicControl {
    QV_CLASS(TQvControlerPanelBase, TGraphicControl)
public:
    explicit TQvControlerPanelBase(TComponent* AOwner);
    ~TQvControlerPanelBase() override;

    virtual void CallSetup() {}
    static std::string GetDescription(TClass Self);

    bool DesignMode() const { return FDesignMode; }
    void SetDesignMode(bool Value);
    bool IsPinned() const { return FIsPinned; }
    void SetIsPinned(bool Value);
    bool IsSelected() const { return FSelected; }
    void SetIsSelected(bool Value);
    void SetGridSpacingX(int Value);
    void SetGridSpacingY(int Value);
    bool EnableRunTimePropPage() const { return FEnableRunTimePropPage; }
    void SetEnableRunTimePropPage(bool Value) { FEnableRunTimePropPage = Value; }
    const std::string& Version() const { return FVersion; }
    void SetVersion(const std::string& Value) { FVersion = Value; }
    bool IsInGrabber(const TPoint& P) const;
    bool IsInPinner(const TPoint& P) const;
    bool IsMoving() const { return FMoving; }
    void DoOnSelectionTimer(TObject* Sender);
    TTimer* SelectionTimer() const { return FSelectionTimer; }

    bool SnapToGrid = false;
    TNotifySelected OnDesignMouseDown;
    TNotifyPanelMove OnBeforeMove;
    TNotifyEvent OnMoveEnd;
    TNotifyEvent OnMoveStart;
    TNotifyEvent OnSelected;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    bool FDesignMode = false;
    bool FMoving = false;
    TPoint FMouseDown;
    TPoint FReference;
    bool FGripResize = false;
    TShiftState FLastShift;
    bool FIsPinned = false;
    int FGridSpacingY = 8;
    int FGridSpacingX = 8;
    bool FSelected = false;
    TTimer* FSelectionTimer = nullptr;
    TQvSelectionAnimation FAnimation;
    bool FEnableRunTimePropPage = true;
    std::string FVersion;
    TColor FColorBeforeMove = clBtnFace;
};

PUBLISHED(TQvControlerPanelBase, TGraphicControl,
          PROPERTY("Caption", &TQvControlerPanelBase::Caption, &TQvControlerPanelBase::SetCaption),
          PROPERTY("Color", &TQvControlerPanelBase::Color, &TQvControlerPanelBase::SetColor, Idents("TColor")),
          PROPERTY("IsPinned", &TQvControlerPanelBase::IsPinned, &TQvControlerPanelBase::SetIsPinned),
          PROPERTY("EnableRunTimePropPage", &TQvControlerPanelBase::EnableRunTimePropPage,
                   &TQvControlerPanelBase::SetEnableRunTimePropPage, Default(true)),
          PROPERTY("Version", &TQvControlerPanelBase::Version, &TQvControlerPanelBase::SetVersion));

// What a drag carries: the dragged control and one bitmap as its drag image, held at its centre.
// The platform has no drag-and-drop of its own, so this is the whole object.
class THVKDragObject : public TObject {
    QV_CLASS(THVKDragObject, TObject)
public:
    // Raises Exception "Unassigned image" for no bitmap.
    THVKDragObject(TControl* Control, const TBitmap* Bitmap);
    ~THVKDragObject() override;

    TControl* Control() const { return FControl; }
    TBitmap* GetDragImages() const { return FDragImage.get(); }
    TPoint HotSpot() const { return FHotSpot; }
    TCursor DragCursor = crArrow;

private:
    TControl* FControl;
    std::unique_ptr<TBitmap> FDragImage;
    TPoint FHotSpot;
};
