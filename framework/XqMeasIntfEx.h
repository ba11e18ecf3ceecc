#pragma once
// The panel base: the panel a user places on a worksheet page. It adds to the property and event
// registry a design mode (select, move, resize with grid snapping, pop-up menu, design-mode chrome
// and window shape), the host's hooks, the built-in properties "ShowPropertypage" and "PanelEnable",
// the channel-index array of a sink, class-level queries and the host's life-cycle calls.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/XqControlSource.h"
#include "platform/gfx/color.h"
#include "platform/os/resources.h"
#include "toolkit/HVKTransparentTypes.h"

class TBitmap;
class TCanvas;
class TPopupMenu;
class TTimer;
class TXqMeasureSourceEx;

using TNotifySelected = std::function<void(TObject* Sender, TShiftState Shift)>;
using TNotifyPanelMove = std::function<void(TObject* Sender, int x, int y, int deltax, int deltay)>;
using TNotifyPanelChanged = std::function<void(bool Changed)>;

enum TQvMeasureSourceNeeds { qvmsnNoChannels, qvmsnSingleChannel, qvmsnDualChannel, qvmsnChannelList };

// Whether the system draws captions with a gradient. There is no system setting here: on, as in the
// classic scheme, unless a host or a test switches it.
extern bool SysGradientCaptions;

// The framework library's resource module (it holds "TSINKDEFAULTIMAGE").
TResourceModule FramekitResources();

// The pulsing outline of a selected panel: phase and step run 1.0 -> 0.8 -> ... -> 0.2 and back.
struct TQvSelectionAnimation {
    float Phase = 1.0f;
    float Step = 0.2f;
    void Reset();
    void Advance();
    TColor PenColor() const;  // the dashes
    TColor GapColor() const;  // the brush that fills the gaps between them
    // Sets the canvas up for the outline (copy mode, dashed, width 1, the two colours).
    void PrepareCanvas(TCanvas* Canvas) const;
};

// The selection after a design-mode click: Ctrl+left toggles, a plain left click selects, anything
// else keeps it.
bool QvSelectionAfterClick(bool Selected, TShiftState Shift);

class TQvMSSink : public TXqControlSource {
    QV_CLASS(TQvMSSink, TXqControlSource)
public:
    // Registers the built-in properties through this class's ClearProperties; a descendant that
    // overrides ClearProperties calls it again in its own constructor.
    explicit TQvMSSink(TComponent* AOwner);
    ~TQvMSSink() override;

    // Published.
    bool IsPinned() const { return FIsPinned; }
    void SetIsPinned(bool Value);
    TColor ColorCaption() const { return FColorCaption; }
    void SetColorCaption(TColor Value);
    bool EnableRunTimePropPage() const { return FEnableRunTimePropPage; }
    void SetEnableRunTimePropPage(bool Value) { FEnableRunTimePropPage = Value; }
    bool PanelEnabled() const { return FPanelEnabled; }

    // Operations introduced by the panel base, in slot order.
    virtual void SetPanelEnable(bool Value) { FPanelEnabled = Value; }
    virtual void ChannelListChanged() {}
    virtual void LoadFinished();
    virtual void PanelAddCompleted();
    virtual void InitializeAfterPaste();
    virtual TXqMeasureSourceEx* GetMeasureSource() { return nullptr; }
    virtual void SetMeasureSource(TXqMeasureSourceEx* Source) {}
    virtual void CallSetup() {}
    virtual bool HTMLHelpIsCalled(std::string& Topic, const std::string& Key) { return false; }

    // Class-level queries: statics taking the class asked (Self), so a descendant hides them with its
    // own and registers them with its class (see TQvMSSinkClass).
    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);
    // Replaces Bitmap (freeing the old one) by the named bitmap resource of the module; false and
    // nullptr when it cannot be loaded.
    static bool GetBitmapFromResource(TResourceModule Instance, const std::string& Name, TBitmap*& Bitmap);

    void SetObjectDescription(const std::string& Text) override;
    // The caption of a message box the panel shows: its description (its name without one), " : ", What.
    std::string MessageCaption(const std::string& What) const;
    void ClearProperties() override;
    // Sets the property registry up again through the most-derived ClearProperties, keeping what
    // the descendants' constructors registered (see RedoPropertySetUp).
    void AfterConstruction() override;

    // Host operations.
    // The files a save of the panel writes under names it gives them itself (not a dialog's answer nor
    // a name made of the time), as the panel stands now; none by default. A run keeps its other outputs
    // apart from them.
    virtual std::vector<std::string> OwnSavedFiles() const { return {}; }
    bool DesignMode() const { return FDesignMode; }
    void SetDesignMode(bool Value);
    // The visibility the panel is saved with: the one it was given, not a mode's (run mode hides the
    // panels invisible at run time, design mode shows every panel).
    bool StoredVisible() const { return FStoredVisible; }
    // True while another panel writes one of this panel's properties through a connection at run
    // time: what it writes is the run's state, which the panel shows but does not save.
    bool WrittenByConnection() const { return FConnectionWrite; }
    bool SetPropertyValue(TXqControlSource* Sender, TXqPropertyHandle Handle, const Variant& Value) override;
    bool IsSelected() const { return FSelected; }
    void SetIsSelected(bool Value);
    int GridSpacingX() const { return FGridSpacingX; }
    int GridSpacingY() const { return FGridSpacingY; }
    void SetGridSpacingX(int Value);
    void SetGridSpacingY(int Value);
    bool SnapToGrid = false;
    void SetWindowMinSize(const TPoint& Size) { FMinSize = Size; }
    TPoint WindowMinSize() const { return FMinSize; }
    void SetPanelChanged(bool Changed);
    bool GetIsLoaded() const;
    static void EnableControlTree(TWinControl* Control, bool Enable);
    bool IsInPageActivator(const TPoint& P) const;
    bool IsInPopup(const TPoint& P) const;
    bool IsMoving() const { return FMoving; }
    THVKResizingMethod ResizeZone() const { return FResizeZone; }
    THVKResizingMethod CheckResizeArea(int X, int Y) const;
    void DoResize(int X, int Y);
    void DoResizeCursor(int X, int Y);
    // The panel's cursor is a setting of its own, which a project stores; the shapes that the mouse
    // handling shows over it (a resize zone's arrows, the hand, the default in run mode) are feedback
    // and change only what shows, never what is stored.
    TCursor StoredCursor() const { return FStoredCursor; }
    // Sets the panel's own cursor and shows it.
    void SetCursor(TCursor Value);
    // Shows Shape over the panel without changing its own cursor.
    void ShowCursorShape(TCursor Shape) { TControl::SetCursor(Shape); }
    // Resize zones of the side edges are this wide plus one (0 unless a panel changes it; at most
    // MaxControlCoord).
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);

    // The channel indexes a sink takes from its source.
    TQvMeasureSourceNeeds ChannelNeeds = qvmsnNoChannels;
    void ChannelAdd(int Index);
    void ChannelAddMultiple(const std::vector<int>& Values);
    void ChannelClear() { FChannels.clear(); }
    int GetChannelCount() const { return static_cast<int>(FChannels.size()); }
    int GetChannelArray(uint32_t Index) const;
    void SetChannelArray(uint32_t Index, int Value);

    // Menu and double-click actions.
    TPopupMenu* Menu() const { return FMenu; }
    void DoPropertyButtonItem(TObject* Sender);
    void DoToRepositoryItem(TObject* Sender);
    void DoHelpButtonItem(TObject* Sender);
    void DoDdlClickOnDesigneTime(TObject* Sender);

    // Design-mode look and window shape.
    void AdjustClientRect(TRect& Rect) override;
    void SetCutOutEnabled(bool Value);
    bool GetCutOutEnabled() const { return FCutOut; }
    void SetCutOutDownEnabled(bool Value);
    bool GetCutOutDownEnabled() const { return FCutOutDown; }
    int GetPolyFrame(std::vector<TPoint>& Points, bool RegionMode, int InsetY, int InsetX, bool Close);
    int GetPartWidth() const;
    // The outline as a 3D frame, Width lines deep, inside the client rectangle.
    void CutOutFrame3D(TCanvas* Canvas, TColor LightColor, TColor ShadowColor, int Width);
    static TColor ChangeLight(TColor Color, float Factor);
    void DoOnSelectionTimer(TObject* Sender);
    TTimer* SelectionTimer() const { return FSelectionTimer; }
    const TQvSelectionAnimation& SelectionAnimation() const { return FAnimation; }

    // Hooks for the host.
    TNotifySelected OnDesignMouseDown;
    TNotifyEvent OnSelected;
    TNotifyPanelMove OnBeforeMove;
    TNotifyEvent OnMoveEnd;
    TNotifyEvent OnAfterSetup;
    TNotifyPanelChanged OnPanelChanged;
    TNotifyEvent OnPanelShow;
    TNotifyEvent OnMoveStart;
    TNotifyEvent OnResizing;
    TNotifyEvent OnResizeStart;
    TNotifyEvent OnResizeEnd;

    // Kept for the panels; the base stores them only.
    bool SpareFlag = false;
    Variant PanelStateList;
    TNotifyEvent SavedDblClick;
    bool Resizable = true;
    bool VisibleAtRunTime = true;

protected:
    bool CanResize(int& NewWidth, int& NewHeight) override;
    void Resize() override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void TextChanged() override;
    void VisibleChanged() override;
    // A change of the showing state (the panel's own visibility, its form shown or hidden, its
    // page switched): DoShow first, then the platform's own handling, which runs even when DoShow fails.
    void ShowingChanged() override;
    virtual void DoShow();

private:
    void BuildMenu();
    void OpenSetup();
    void SetVisibleFlagged(bool Value);
    void SetRectRegion(const TRect& Rect, bool Redraw);
    void InvalidateCaptionBar();
    void PaintClassic(TCanvas* Canvas);
    bool BelowMinimumSize(int W, int H) const { return W < FMinSize.X || H < FMinSize.Y; }

    TPopupMenu* FMenu = nullptr;
    bool FDesignMode = false;
    bool FMoving = false;
    TPoint FMouseDownScreen;
    TPoint FMouseDownClient;
    int FDownLeft = 0;
    int FDownTop = 0;
    int FDownWidth = 0;
    int FDownHeight = 0;
    THVKResizingMethod FResizeZone = resiNone;
    TCursor FStoredCursor = crDefault;
    TShiftState FLastShift;
    bool FIsPinned = false;
    int FGridSpacingY = 8;
    int FGridSpacingX = 8;
    bool FSelected = false;
    TTimer* FSelectionTimer = nullptr;
    TQvSelectionAnimation FAnimation;
    std::vector<int> FChannels;
    bool FEnableRunTimePropPage = true;
    TPoint FMinSize{30, 30};
    TColor FColorCaption = clWhite;
    bool FCutOut = true;
    bool FCutOutDown = false;
    bool FPanelEnabled = true;
    bool FVisibilityChanging = false;
    bool FStoredVisible = true;
    bool FConnectionWrite = false;
    int FBorderWidth = 0;
    size_t FSetUpProperties = 0;  // the built-in properties registered by the constructor
    // The panel's own colour while a move shows clBtnShadow.
    TColor FColorBeforeMove = clBtnFace;
};

// Published, in this order (the table is in the source file): Caption, ColorCaption, Color, IsPinned,
// EnableRunTimePropPage, MeasureSource, PanelEnabled; Visible is saved as StoredVisible.

// A panel class as the host holds it: the class with its class-level queries (what a class reference
// of a panel type carries).
struct TQvMSSinkClass {
    TClass Class = nullptr;
    std::string (*GetDescriptionOf)(TClass Self) = nullptr;
    bool (*GetClassIconOf)(TClass Self, TBitmap*& Bitmap) = nullptr;
    std::string (*GetDependenciesOf)(TClass Self) = nullptr;

    template <class T>
    static TQvMSSinkClass Of() {
        static_assert(std::is_base_of_v<TQvMSSink, T>, "a panel class derives from TQvMSSink");
        return {T::StaticClass(), &T::GetDescription, &T::GetClassIcon, &T::GetDependencies};
    }
    bool Assigned() const { return Class != nullptr; }
    std::string GetDescription() const { return GetDescriptionOf(Class); }
    bool GetClassIcon(TBitmap*& Bitmap) const { return GetClassIconOf(Class, Bitmap); }
    std::string GetDependencies() const { return GetDependenciesOf(Class); }
};

// Records a panel class's queries (RegisterQvPanels does it for the host's panel types).
void RegisterQvMSSinkClass(const TQvMSSinkClass& SinkClass);
// The panel class of Class: its own queries, or those of its nearest recorded ancestor asked with
// Class as Self; not Assigned for a class that is no panel class.
TQvMSSinkClass FindQvMSSinkClass(TClass Class);
// The same by class name among the classes registered for streaming.
TQvMSSinkClass FindQvMSSinkClass(const std::string& ClassName);
