/*
 * Registers and implements a panel that asks its host to end the application when its "Actions"
 * property is written with "Quit". A write reaches SetAction, which turns the text into an index
 * and hands index 1 to RequestQuit; there design mode and the quit method decide whether a message
 * goes to the host. The value is remembered whether or not the quit went ahead. A static
 * initialiser registers the drawn pictures at load time, and the constructor takes the panel's
 * size from one of them.
 */
#include "plugins/operator/haltmark/UHaltmark.h"

#include "framework/XqHostConnection.h"
#include "framework/XqNamedProperties.h"
#include "platform/core/variant.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/dialogs.h"
#include "plugins/operator/QvOperatorPage.h"
#include "plugins/operator/haltmark/UFormHaltmarkProperty.h"

namespace {
const char* const rsQuitDescription = "Quit";
const char* const rsActions = "Actions";
const char* const rsNone = "None";
const char* const rsQuit = "Quit";
const char* const rsQuitDisabledInDesignMode = "The Quit panel is disabled in design mode.";
const char* const rsReallyQuit1 = "Would you really like to quit the application? ";
const char* const rsReallyQuit2 = "Note that all unsaved data gets lost and the measurement ";
const char* const rsReallyQuit3 = "stops.";
const char* const IconName = "THaltmark";
const char* const PictureName = "THaltmark_Client";

// Our own pictures: a red stop octagon.
void DrawStopSign(TCanvas* c, int X, int Y, int Size) {
    // Corner cut of the octagon: Size 40 gives e = 12, so the straight edges are 40 - 24 = 16 long
    // and the slanted ones about 17, close to regular.
    const int e = Size * 3 / 10;
    const TPoint sign[] = {{X + e, Y},           {X + Size - e, Y},     {X + Size, Y + e}, {X + Size, Y + Size - e},
                           {X + Size - e, Y + Size}, {X + e, Y + Size}, {X, Y + Size - e}, {X, Y + e}};
    c->Pen()->SetColor(clMaroon);
    c->Brush()->SetColor(clRed);
    c->Polygon(sign, 8);
    c->Pen()->SetColor(clWhite);
    c->Pen()->SetWidth(2);
    c->MoveTo(X + Size / 2, Y + Size / 4);
    c->LineTo(X + Size / 2, Y + Size * 3 / 4);
    c->Pen()->SetWidth(1);
}

const bool registered = [] {
    QvRegisterLibraryResources(HaltmarkResources(), "Quit", IconName, PictureName, "Quit", clMaroon, DrawStopSign);
    RegisterQvPanels<THaltmark>();
    return true;
}();
}  // namespace

TResourceModule HaltmarkResources() {
    static const TResourceModule module = ResourceModule("Haltmark");
    return module;
}

THaltmark::THaltmark(TComponent* AOwner) : TQvMSSink(AOwner) {
    SetControlSourceCapabilities(TXqControlSourceCapabilities{xqcscSupportsProperties});
    VisibleAtRunTime = false;
    Resizable = false;
    try {
        // Without a loadable picture the panel still comes up, at a fixed 82 by 70.
        FPicture.Load(HaltmarkResources(), PictureName);
        SetBounds(Left(), Top(), FPicture.PanelWidth(), FPicture.PanelHeight());
    } catch (const Exception&) {
        SetBounds(Left(), Top(), 82, 70);
    }
    SetWindowMinSize(TPoint{82, 68});
    // The position in the list is the value of the entry: None is 0, Quit is 1. SetAction repeats
    // the list and tests for 1, so both must keep this order.
    RegisterNamedProperties(*this, {XqEnum(rsActions, "Actions", {rsNone, rsQuit}, this, &THaltmark::LastActionValue,
                                           &THaltmark::SetAction)});
}

THaltmark::~THaltmark() = default;

std::string THaltmark::GetDescription(TClass) { return rsQuitDescription; }

bool THaltmark::GetClassIcon(TClass, TBitmap*& Bitmap) { return QvOperatorClassIcon(HaltmarkResources(), IconName, Bitmap); }

std::string THaltmark::GetDependencies(TClass Self) { return TQvMSSink::GetDependencies(Self) + ",Haltmark.bpl"; }

void THaltmark::CallSetup() { QvOpenPropertyPage(this, New<TFormHaltmarkProperty>(this), false); }

void THaltmark::Paint() {
    TQvMSSink::Paint();
    FPicture.Paint(this, Canvas());
}

void THaltmark::SetAction(Variant value) {
    // Any text but "Quit" means no action.
    if (!QvEnumerationIndexOf(value, {rsNone, rsQuit})) value = 0;
    const int32_t action = value.AsInteger();
    // Each write of 1 asks again, even if the last value was already 1. The value is stored after
    // the request, also when the user declined.
    if (action == 1) RequestQuit();
    FActionValue = action;
}

void THaltmark::RequestQuit() {
    // Checked before the quit method, so even qumAlways cannot quit in design mode.
    if (DesignMode()) {
        MessageDlg(rsQuitDisabledInDesignMode, mtInformation, TMsgDlgButtons{mbOK}, 0);
        return;
    }
    if (FQuitMethod == qumAsk &&
        MessageDlg(std::string(rsReallyQuit1) + "\r\n" + rsReallyQuit2 + "\r\n" + rsReallyQuit3, mtConfirmation,
                   mbYesNo, 0) != mrYes)
        return;
    SendQvMIMessage(this, QvMICodeQuit, 0);
}
