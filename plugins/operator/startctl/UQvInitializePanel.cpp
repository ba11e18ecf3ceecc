/*
 * Turns a write to the panel's "Actions" property into a batch of writes to other panels'
 * properties. The constructor publishes "Actions" with SetAction as its setter; SetAction turns
 * the value into an index and passes 0 on to DoInitAction, which walks the connections and then
 * fires event 0. FActing stays set for that whole walk, so a ring of panels comes to an end.
 * FActionValue keeps the last accepted index, even one that names no action.
 */
#include "plugins/operator/startctl/UQvInitializePanel.h"

#include "framework/UQvMSSink.h"
#include "framework/XqNamedProperties.h"
#include "platform/core/sysutils.h"
#include "platform/core/variant.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "plugins/operator/QvOperatorPage.h"
#include "plugins/operator/startctl/UZmWizPropPageInitialize.h"

namespace {
const char* const rsInitializeDescription = "Initialize";
const char* const rsActions = "Actions";
const char* const rsDoInitialize = "DoInitialize";
const char* const IconName = "TQvInitializePanel";
const char* const PictureName = "TQvInitializePanel_IMAGE";

// Our own pictures: a green start arrow.
void DrawStart(TCanvas* c, int X, int Y, int Size) {
    c->Pen()->SetColor(clGreen);
    c->Brush()->SetColor(clLime);
    // Multiplying before dividing keeps the integer rounding small: Size 32 puts the tip 25 to the
    // right and 16 down.
    const TPoint arrow[] = {{X, Y}, {X + Size * 4 / 5, Y + Size / 2}, {X, Y + Size}};
    c->Polygon(arrow, 3);
}

// Runs during static initialization. The module comes from a function-local static, so it exists
// by then whatever the order of the initializers.
const bool registered = [] {
    QvRegisterLibraryResources(StartctlResources(), "Controlling", IconName, PictureName, "Init", clNavy, DrawStart);
    RegisterQvPanels<TQvInitializePanel>();
    return true;
}();
}  // namespace

TResourceModule StartctlResources() {
    static const TResourceModule module = ResourceModule("Startctl");
    return module;
}

TQvInitializePanel::TQvInitializePanel(TComponent* AOwner) : TQvSourceControlClient(AOwner) {
    SetVersion("2001.1");
    SetControlSourceCapabilities(TXqControlSourceCapabilities{xqcscSupportsProperties});
    VisibleAtRunTime = false;
    Resizable = false;
    ShowActualValue = true;
    UseActiveValue = true;
    UsePassiveValue = false;
    QvBindDesignDoubleClick(this, this);
    try {
        FPicture.Load(StartctlResources(), PictureName);
        SetBounds(Left(), Top(), FPicture.PanelWidth(), FPicture.PanelHeight());
    } catch (const Exception&) {
        SetBounds(Left(), Top(), 82, 70);
    }
    // Set only after the bounds above: from here on CanResize refuses, and SetBounds no longer
    // changes the size.
    FSizeFixed = true;
    SetWindowMinSize(TPoint{50, 40});
    RegisterNamedProperties(*this, {XqEnum(rsActions, "Actions", {rsDoInitialize}, this,
                                           &TQvInitializePanel::LastActionValue, &TQvInitializePanel::SetAction,
                                           TXqWrite::Always)});
    EventAdd(0, xqecUserEvent, "InitialAction", rsDoInitialize);
}

TQvInitializePanel::~TQvInitializePanel() = default;

std::string TQvInitializePanel::GetDescription(TClass) { return rsInitializeDescription; }

bool TQvInitializePanel::GetClassIcon(TClass, TBitmap*& Bitmap) {
    return QvOperatorClassIcon(StartctlResources(), IconName, Bitmap);
}

std::string TQvInitializePanel::GetDependencies(TClass Self) {
    return "Startctl.bpl," + TQvSourceControlClient::GetDependencies(Self);
}

void TQvInitializePanel::CallSetup() { QvOpenPropertyPage(this, New<TZmWizPropPageInitialize>(this), true); }

bool TQvInitializePanel::AcceptsTarget(const TQvControlSourcePropListItem* Item) const {
    // A null Item is accepted, since there is no panel name to compare.
    return !Item || Item->FPanelName != Name();
}

bool TQvInitializePanel::CanClientHandle(TQvControlSourcePropListItem* Item, uint32_t, const std::string&) {
    return AcceptsTarget(Item);
}

bool TQvInitializePanel::CanClientAdd(TQvControlSourcePropListItem* Item, uint32_t, const std::string&) {
    return AcceptsTarget(Item);
}

bool TQvInitializePanel::CanResize(int& NewWidth, int& NewHeight) {
    return !FSizeFixed && TQvSourceControlClient::CanResize(NewWidth, NewHeight);
}

void TQvInitializePanel::Paint() {
    TQvSourceControlClient::Paint();
    FPicture.Paint(this, Canvas());
}

void TQvInitializePanel::SetAction(Variant value) {
    // Tested before any conversion, so a disabled panel keeps its old FActionValue and raises no
    // conversion error even for an unknown text.
    if (!PanelEnabled()) {
        // Nothing happens, and whoever wrote it is told why.
        EventFire(0, xqecErrorWarningLevel, Name() + " is disabled and ignores its action");
        return;
    }
    QvEnumerationIndexOf(value, {rsDoInitialize});
    // A text that names no action does not convert: the write ends with that error.
    const int32_t action = value.AsInteger();
    // Other numbers, such as 3, are stored without acting. The store comes last: during the action
    // LastActionValue still gives the earlier index, and an exception from the action leaves it
    // unchanged.
    if (action == 0) DoInitAction();
    FActionValue = action;
}

void TQvInitializePanel::DoInitAction() {
    if (FActing) return;
    // Covers the event below as well, so a handler that writes 0 back to "Actions" starts no
    // second pass. The flag drops when the function is left, which lets the next write act.
    const TQvFlagScope acting(FActing);
    for (int i = 0; i < ConnectionCount(); ++i) {
        TQvControlSourcePropListItem* c = Connection(i);
        // Target is null for a connection whose panel was not found; it is passed over and the
        // rest are still written.
        if (c->FDataType == 0 && c->Target) c->Target->SetPropertyValue(this, c->PropertyHandle, c->FActiveValue);
    }
    EventFire(0, xqecUserEvent, "");
}
