/*
 * Implements a panel that paints a text on a coloured background, and registers it with its icon
 * when the library is loaded. The text is held twice: FText is what Paint draws, FStoredText what
 * the published property saves. SetLabelText sets both, while a write through a connection reaches
 * ShowText alone. Setters for text, colour and font end in Invalidate, so the change appears with
 * the next Paint.
 */
#include "plugins/operator/textpane/UQvPureLabel.h"

#include "framework/UQvMSSink.h"
#include "framework/XqNamedProperties.h"
#include "platform/core/variant.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "plugins/operator/QvOperatorPage.h"
#include "plugins/operator/textpane/UZmWizPropPageLabel.h"

namespace {
const char* const rsLabelDescription = "Label";
const char* const IconName = "TQVPURELABEL";

// Our own icon: a capital A on a lined card.
void DrawLabelSign(TCanvas* c, int X, int Y, int Size) {
    c->Pen()->SetColor(clNavy);
    c->Brush()->SetColor(clWhite);
    c->Rectangle(X, Y + Size / 5, X + Size, Y + Size * 4 / 5);
    c->MoveTo(X + Size / 4, Y + Size * 2 / 3);
    c->LineTo(X + Size / 2, Y + Size / 3);
    c->LineTo(X + Size * 3 / 4, Y + Size * 2 / 3);
    // The bar meets both legs halfway up. With Size 24 the feet are at X + 6 and X + 18 on Y + 16
    // and the tip at X + 12, Y + 8, so the bar runs from X + 9 to X + 15 at Y + 12.
    c->MoveTo(X + Size * 3 / 8, Y + Size / 2);
    c->LineTo(X + Size * 5 / 8, Y + Size / 2);
}

// The constant exists for its initializer, which does the registration while the library loads.
const bool registered = [] {
    QvRegisterLibraryResources(TextpaneResources(), "Standard", IconName, "", "", clNavy, DrawLabelSign);
    RegisterQvPanels<TQvPureLabel>();
    return true;
}();
}  // namespace

TResourceModule TextpaneResources() {
    // Created on the first call, so the initializer above can use it whatever the order of static
    // objects.
    static const TResourceModule module = ResourceModule("Textpane");
    return module;
}

TQvPureLabel::TQvPureLabel(TComponent* AOwner) : TQvMSSink(AOwner), FDisplayFont(std::make_unique<TFont>()) {
    SetVersion("2001.1");
    ChannelNeeds = qvmsnSingleChannel;
    SetWindowMinSize(TPoint{8, 26});
    SetBounds(Left(), Top(), 60, 40);
    SetBorderWidth(0);
    // The arriving numbers are ignored. FText is read at each call, so the caption follows later
    // changes of the text.
    FLink.Link()->OnNewSingleData = [this](TObject*, const TRkShortdefs&, double, double, double) { SetCaption(FText); };
    FDisplayFont->SetName("Arial");
    FDisplayFont->SetSize(8);
    FDisplayFont->SetColor(clWindowText);
    FText = FStoredText = GetDescription(ClassType());
    SetControlSourceCapabilities(TXqControlSourceCapabilities{xqcscSupportsProperties});
    RegisterNamedProperties(
        *this, {XqValue("Text", "Text", xqvtString, [this] { return Variant(FText); },
                        [this](const Variant& v) {
                            // With "Pump" stored, a connection writing "On" makes the label show
                            // "On", yet "Pump" is still what gets saved. Any other writer replaces
                            // both.
                            if (WrittenByConnection())
                                ShowText(v.AsString());
                            else
                                SetLabelText(v.AsString());
                        }),
                XqColor("Background color", "BkColor", [this] { return FBkgColor; }, [this](TColor c) { SetBkgColor(c); })});
}

TQvPureLabel::~TQvPureLabel() = default;

std::string TQvPureLabel::GetDescription(TClass) { return rsLabelDescription; }

bool TQvPureLabel::GetClassIcon(TClass, TBitmap*& Bitmap) { return QvOperatorClassIcon(TextpaneResources(), IconName, Bitmap); }

std::string TQvPureLabel::GetDependencies(TClass Self) { return "Textpane.bpl," + TQvMSSink::GetDependencies(Self); }

void TQvPureLabel::CallSetup() { QvOpenPropertyPage(this, New<TZmWizPropPageLabel>(this), false); }

void TQvPureLabel::DefineProperties(TFiler* Filer) {
    TQvMSSink::DefineProperties(Filer);
    // This name is part of the saved format; renaming it would cut off the links in stored
    // projects.
    FLink.DefineProperties(Filer, "FakePureLabelProperties");
}

void TQvPureLabel::SetLabelText(const std::string& Value) {
    FStoredText = Value;
    ShowText(Value);
}

void TQvPureLabel::ShowText(const std::string& Value) {
    FText = Value;
    Invalidate();
}

void TQvPureLabel::SetBkgColor(TColor Value) {
    FBkgColor = Value;
    Invalidate();
}

void TQvPureLabel::SetDisplayFont(const TFont* Value) {
    FDisplayFont->Assign(Value);
    Invalidate();
}

void TQvPureLabel::Paint() {
    TQvMSSink::Paint();
    TCanvas* c = Canvas();
    // Font and brush are set after the base class has painted, so whatever it left on the canvas
    // cannot affect the text.
    c->Font()->Assign(FDisplayFont.get());
    c->Brush()->SetColor(FBkgColor);
    // At the initial 60 x 40 the rectangle runs from 1, 11 to 60, 30 and the text starts two
    // pixels in from its left edge.
    c->TextRect(TRect{1, 11, Width(), Height() - 10}, 3, 11, FText);
}
