/*
 * Runs one shared colour chooser whose field, slider, edits and preview describe the same colour
 * from different sides. Basic colours and typed values go through PlaceColor, which turns a colour
 * into cross and slider positions; the mouse and the slider go the other way through ColorAtCross.
 * ComputeField fills the cached bitmap FField, and DrawField copies it to the image and adds the
 * cross, so moving the cross needs no new computation. The preview panel's colour is the working
 * result, which Execute hands back on OK.
 */
#include "toolkit/UTDColorDialog.h"

#include <algorithm>
#include <cmath>

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/picture.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/formresource.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKDialogBackGroundPanel.h"
#include "toolkit/HVKTransparentControl.h"

QV_FORM_RESOURCE(UTDColorDialog);

namespace {

// The two widths ExpandClick switches between; they are also the form's width limits.
constexpr int kCollapsedWidth = 205;
constexpr int kExpandedWidth = 588;

// Scales a fraction from 0 to 1 to a channel from 0 to 255, so 0.2 gives 51.
int Channel(double c) { return RoundClamp(c * 255, 0, 255, 0); }

}  // namespace

// The largest channel picks the pair of hue sectors and the smallest one decides between them.
// Pure green has g as max and b as min, so H is 1 + 1 = 2, times 60 is 120 degrees. Pure red takes
// 5 + bb = 6 and so comes out as 360, not 0.
void RGB_to_HSL(int R, int G, int B, double& H, double& S, double& V) {
    const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double d = max - min;
    V = max;
    S = max == 0 ? 0 : d / max;
    // Greys and black have no hue. They must leave here, since d is 0 and the divisions below need
    // it.
    if (S == 0) {
        H = 0;
        return;
    }
    const double rr = (max - r) / d, gg = (max - g) / d, bb = (max - b) / d;
    if (r == max) H = g == min ? 5 + bb : 1 - gg;
    else if (g == max) H = b == min ? 1 + rr : 3 - bb;
    else H = r == min ? 3 + gg : 5 - rr;
    H *= 60;
}

// The parameters run value, saturation, hue, the reverse of the results of RGB_to_HSL. The hue is
// split into a 60 degree sector i and a fraction f within it. For V = 1, S = 1, H = 210, i is 3
// and f is 0.5, so p = 0 and q = 0.5, which gives r = 0, g = 0.5, b = 1.
TColor HSL_to_RGB(double V, double S, double H) {
    const int i = TruncClamp(H / 60, 0, 6, 0);
    const double f = H / 60 - i;
    const double p = V * (1 - S), q = V * (1 - S * f), t = V * (1 - S * (1 - f));
    double r = V, g = t, b = p;
    switch (i) {
        case 1: r = q, g = V, b = p; break;
        case 2: r = p, g = V, b = t; break;
        case 3: r = p, g = q, b = V; break;
        case 4: r = t, g = p, b = V; break;
        case 5: r = V, g = p, b = q; break;
        default: break;  // 0, and 6 for 360 degrees
    }
    return RGB(Channel(r), Channel(g), Channel(b));
}

// ---- construction ----------------------------------------------------------------------------------

namespace {

// Gives a button its unpressed look, the counterpart of the sunken frame set in Press.
void Raise(THVKTransparentControl* button) { button->SetControlBorderStyle(cbsFrameOut); }

}  // namespace

TColorDialogForm::TColorDialogForm(TComponent* AOwner) : TForm(AOwner), FField(std::make_unique<TBitmap>()) {
    // The array has no initial value of its own, so without this the first Execute with null
    // CustomColors would read undefined colours.
    FCustomColors.fill(clWhite);
    LoadFormResource(this, UTDColorDialogForm);
    Constraints.MinWidth = kCollapsedWidth;
    Constraints.MaxWidth = kExpandedWidth;
    BindFormField(this, HVKDialogBackGroundPanel1, "HVKDialogBackGroundPanel1");
    // The basic colours are the first 48 buttons, the custom colours the 16 after them.
    for (size_t i = 0; i < FButtons.size(); ++i) {
        // A reference, so that binding writes into the array itself. Component names count from 1:
        // index 48 is HVKTransparentControl49, the initial value of FLastSelectedCustom.
        THVKTransparentControl*& b = FButtons[i];
        BindFormField(this, b, "HVKTransparentControl" + IntToStr(static_cast<int>(i) + 1));
        if (i < 48) {
            b->OnClick = [this](TObject* Sender) { BasicColorClick(Sender); };
            continue;
        }
        b->OnClick = [this](TObject* Sender) { CustomColorClick(Sender); };
        b->OnDragOver = [this](TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
            // Only a drag from the preview panel is accepted, which is why the drop handler below
            // takes the preview colour without looking at its source.
            Accept = Source == ColorPreviewPanel;
        };
        b->OnDragDrop = [this](TObject* Sender, TObject*, int, int) {
            static_cast<TControl*>(Sender)->SetColor(PreviewColor());
        };
    }
    BindFormField(this, DialogExpandButton, "DialogExpandButton");
    DialogExpandButton->OnClick = [this](TObject* Sender) { ExpandClick(Sender); };
    BindFormField(this, OkButton, "OkButton");
    BindFormField(this, CancelButton, "CancelButton");
    BindFormField(this, HelpButton, "HelpButton");
    BindFormField(this, BigColorGradientImage, "BigColorGradientImage");
    BigColorGradientImage->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        FieldMouseDown(s, b, sh, x, y);
    };
    BigColorGradientImage->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { FieldMouseMove(s, sh, x, y); };
    BindFormField(this, BlueSlider, "BlueSlider");
    BlueSlider->OnChange = [this](TObject* Sender) { SliderChange(Sender); };
    BindFormField(this, ColorPreviewPanel, "ColorPreviewPanel");
    ColorPreviewPanel->SetDragMode(dmAutomatic);
    BindFormField(this, RedValueEdit, "RedValueEdit");
    BindFormField(this, GreenValueEdit, "GreenValueEdit");
    BindFormField(this, BlueValueEdit, "BlueValueEdit");
    for (TEdit* edit : {RedValueEdit, GreenValueEdit, BlueValueEdit})
        edit->OnExit = [this](TObject* Sender) { EditExit(Sender); };
    BindFormField(this, ColorModelSelect, "ColorModelSelect");
    // Item 1 stands for cmHSL, the initial FColorModel. It is selected before OnChange is
    // assigned, so ModelChange does not run during construction.
    ColorModelSelect->SetItemIndex(1);
    ColorModelSelect->OnChange = [this](TObject* Sender) { ModelChange(Sender); };
    BindFormField(this, AddToCustomColorButton, "AddToCustomColorButton");
    AddToCustomColorButton->OnClick = [this](TObject* Sender) { AddToCustomClick(Sender); };

    FField->SetPixelFormat(pf24bit);
    FField->SetSize(256, 256);
    // The order counts: in the RGB model ComputeField reads the slider, and DrawField copies what
    // ComputeField wrote.
    SetSliderQuietly(255);
    ComputeField();
    DrawField();
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

TColorDialogForm::~TColorDialogForm() = default;

TColorDialogForm* TColorDialogForm::Instance() {
    // Made at its first use, when every class its form file names is registered, and freed when the
    // library unloads.
    static const std::unique_ptr<TColorDialogForm> form(New<TColorDialogForm>(nullptr));
    return form.get();
}

// ---- the class functions -----------------------------------------------------------------------------

TModalResult TColorDialogForm::Execute(TComponent*, TCustomColors* CustomColors, TColor& Color) {
    TColorDialogForm* form = Instance();
    // With null the form goes on with the custom colours of its previous use.
    if (CustomColors) form->FCustomColors = *CustomColors;
    // Must come before ShowModal, because FormShow derives the edits, cross and slider from the
    // preview.
    form->ColorPreviewPanel->SetColor(Color);
    for (int i = 0; i < 16; ++i) form->FButtons[static_cast<size_t>(48 + i)]->SetColor(form->FCustomColors[static_cast<size_t>(i)]);
    const TModalResult result = form->ShowModal();
    // Done for every modal result, so custom colours changed before a cancel are kept and also
    // reach the caller. Only Color depends on mrOk.
    for (int i = 0; i < 16; ++i) form->FCustomColors[static_cast<size_t>(i)] = form->FButtons[static_cast<size_t>(48 + i)]->Color();
    if (CustomColors) *CustomColors = form->FCustomColors;
    if (result == mrOk) Color = form->PreviewColor();
    return result;
}

// Gives the stored array. Changes made on the buttons while the form is open arrive in it when
// Execute copies them back.
void TColorDialogForm::GetCustomColors(TCustomColors& Colors) { Colors = Instance()->FCustomColors; }

void TColorDialogForm::SetCustomColors(const TCustomColors& Colors) {
    TColorDialogForm* form = Instance();
    form->FCustomColors = Colors;
    // The buttons have to follow the array, since Execute later reads the colours back from them.
    for (int i = 0; i < 16; ++i) form->FButtons[static_cast<size_t>(48 + i)]->SetColor(Colors[static_cast<size_t>(i)]);
}

void TColorDialogForm::SetCrossSize(int Value) {
    FCrossSize = std::max(Value, 0);
    DrawField();
}

TColor TColorDialogForm::PreviewColor() const { return ColorPreviewPanel->Color(); }

// ---- the colour field --------------------------------------------------------------------------------

void TColorDialogForm::ComputeField() {
    // In the RGB model red grows downwards, green to the right, and the slider gives blue for the
    // whole field. In the HSL model hue runs to the right and saturation falls downwards at full
    // value, so the slider has no influence: x = 51, y = 51 is hue 72 with saturation 0.8.
    const int blue = BlueSlider->Position();
    for (int y = 0; y < 256; ++y) {
        uint32_t* row = FField->ScanLine(y);
        for (int x = 0; x < 256; ++x) {
            const TColor c = FColorModel == cmRGB ? RGB(y, x, blue) : HSL_to_RGB(1, 1 - y / 255.0, x / 255.0 * 360);
            row[x] = 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) |
                     (static_cast<uint32_t>(GetGValue(c)) << 8) | static_cast<uint32_t>(GetBValue(c));
        }
    }
}

// The cross leaves the colour under it free: two horizontal strokes just above and below it, two
// vertical ones just left and right of it.
void TColorDialogForm::DrawField() {
    // Starting from the cached field wipes the previous cross. With FCrossSize 6 and the cross at
    // x = 100, half is 3 and the horizontal strokes run from 97 to 103.
    TBitmap* shown = BigColorGradientImage->Picture()->Bitmap();
    shown->Assign(FField.get());
    TCanvas* c = shown->Canvas();
    c->Pen()->SetColor(clAqua);
    c->Pen()->SetWidth(1);
    const int half = FCrossSize / 2;
    const int x = FCross.X, y = FCross.Y;
    auto stroke = [&](int x1, int y1, int x2, int y2) {
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    stroke(x - half, y - 1, x - half + FCrossSize, y - 1);
    stroke(x - half, y + 1, x - half + FCrossSize, y + 1);
    stroke(x - 1, y - half, x - 1, y - half + FCrossSize);
    stroke(x + 1, y - half, x + 1, y - half + FCrossSize);
    BigColorGradientImage->Invalidate();
}

// The inverse of PlaceColor. In the HSL model the slider supplies the value while the field is
// drawn at full value, so the result can be darker than the pixel under the cross. X = 85, Y = 0
// and slider 255 give hue 120, pure green.
TColor TColorDialogForm::ColorAtCross() const {
    const int slider = BlueSlider->Position();
    if (FColorModel == cmRGB) return RGB(FCross.Y, FCross.X, slider);
    return HSL_to_RGB(slider / 255.0, 1 - FCross.Y / 255.0, FCross.X / 255.0 * 360);
}

// Mouse positions can lie outside the image during a drag. Clamping keeps both coordinates valid
// as channel values: 300 becomes 255 and -5 becomes 0.
void TColorDialogForm::SetCross(int X, int Y) { FCross = TPoint{std::clamp(X, 0, 255), std::clamp(Y, 0, 255)}; }

void TColorDialogForm::SetSliderQuietly(int Position) {
    // SliderChange returns at once while this flag is set. Otherwise a position set by code could
    // make it replace the preview and edits with the colour at the cross.
    FQuietSlider = true;
    BlueSlider->SetPosition(Position);
    FQuietSlider = false;
}

void TColorDialogForm::ShowInEdits(TColor Color) {
    // Resolves system colours to real channel values before they are split.
    const TColor c = ColorToRGB(Color);
    RedValueEdit->SetText(IntToStr(GetRValue(c)));
    GreenValueEdit->SetText(IntToStr(GetGValue(c)));
    BlueValueEdit->SetText(IntToStr(GetBValue(c)));
}

void TColorDialogForm::ShowInPreviewAndEdits(TColor Color) {
    ColorPreviewPanel->SetColor(Color);
    ShowInEdits(Color);
}

// Leaves the edits alone, so callers update them where needed. In the RGB model the colour 10, 20,
// 30 puts the cross at X = 20, Y = 10 and the slider at 30; the field is then computed again
// because its blue may have changed.
void TColorDialogForm::PlaceColor(TColor Color) {
    const TColor c = ColorToRGB(Color);
    if (FColorModel == cmRGB) {
        SetCross(GetGValue(c), GetRValue(c));
        SetSliderQuietly(GetBValue(c));
        ComputeField();
    } else {
        double h = 0, s = 0, v = 0;
        RGB_to_HSL(GetRValue(c), GetGValue(c), GetBValue(c), h, s, v);
        // Pure green has hue 120 and saturation 1, which gives X = 85 and Y = 0, with the slider
        // at 255.
        SetCross(Channel(h / 360), Channel(1 - s));
        SetSliderQuietly(Channel(v));
    }
    // Takes the colour as given, not one calculated back from the cross, whose rounded position
    // could shift it slightly.
    ColorPreviewPanel->SetColor(Color);
    DrawField();
}

// ---- the user's actions -------------------------------------------------------------------------------

void TColorDialogForm::Press(THVKTransparentControl* Button) {
    // Keeps at most one button sunken: the previous one is raised first, unless it is the same
    // button.
    if (FPressed && FPressed != Button) Raise(FPressed);
    FPressed = Button;
    if (Button) Button->SetControlBorderStyle(cbsFrameIn);
}

void TColorDialogForm::BasicColorClick(TObject* Sender) {
    auto* button = static_cast<THVKTransparentControl*>(Sender);
    const TColor c = ColorToRGB(button->Color());
    PlaceColor(c);
    ShowInEdits(c);
    Press(button);
}

void TColorDialogForm::CustomColorClick(TObject* Sender) {
    auto* button = static_cast<THVKTransparentControl*>(Sender);
    // Remembered by name as the target of AddToCustomClick.
    FLastSelectedCustom = button->Name();
    const TColor c = ColorToRGB(button->Color());
    ColorPreviewPanel->SetColor(c);
    ShowInEdits(c);
    // In the HSL model the slider stands for value, which is the largest channel: 40, 200, 90 sets
    // it to 200.
    SetSliderQuietly(FColorModel == cmRGB ? GetBValue(c) : std::max({GetRValue(c), GetGValue(c), GetBValue(c)}));
    Press(button);
}

// A text that is no integer raises the platform's conversion error, and the colour stays.
void TColorDialogForm::EditExit(TObject*) {
    // An empty edit counts as 0, and of larger numbers the low eight bits remain, so 300 becomes
    // 44. All three texts are converted before PlaceColor changes anything.
    auto value = [](const TEdit* edit) { return edit->Text().empty() ? 0 : StrToInt(edit->Text()) & 0xFF; };
    const int r = value(RedValueEdit), g = value(GreenValueEdit), b = value(BlueValueEdit);
    PlaceColor(RGB(r, g, b));
}

void TColorDialogForm::SliderChange(TObject*) {
    if (FQuietSlider) return;
    // Only the RGB field depends on the slider; the HSL field stays as cached.
    if (FColorModel == cmRGB) ComputeField();
    ShowInPreviewAndEdits(ColorAtCross());
    DrawField();
}

void TColorDialogForm::ModelChange(TObject*) {
    FColorModel = ColorModelSelect->ItemIndex() == 0 ? cmRGB : cmHSL;
    // Needed here for the HSL model, because PlaceColor computes the field only in the RGB model.
    ComputeField();
    // The edits must be filled first, since EditExit reads the colour from them. This way the
    // colour survives the change of model and only the cross and slider move.
    ShowInEdits(PreviewColor());
    EditExit(nullptr);
}

void TColorDialogForm::ExpandClick(TObject*) {
    if (Width() > kCollapsedWidth) {
        SetWidth(kCollapsedWidth);
        DialogExpandButton->SetCaption("Define Custom Colors >>");
    } else {
        SetWidth(kExpandedWidth);
        DialogExpandButton->SetCaption("<< Define Custom Colors");
    }
}

void TColorDialogForm::AddToCustomClick(TObject*) {
    // If no component has the stored name, the cast gives null and nothing happens.
    if (auto* button = dynamic_cast<TControl*>(FindComponent(FLastSelectedCustom))) button->SetColor(PreviewColor());
}

// A press moves the cross and takes the colour under it; while the button is held the cross follows
// the mouse, kept inside the field.
void TColorDialogForm::FieldMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != mbLeft) return;
    // The colour no longer comes from a button, so the pressed one is released.
    if (FPressed) {
        Raise(FPressed);
        FPressed = nullptr;
    }
    // The cross has to move first, as ColorAtCross reads its position.
    SetCross(X, Y);
    ShowInPreviewAndEdits(ColorAtCross());
    DrawField();
}

void TColorDialogForm::FieldMouseMove(TObject*, TShiftState, int X, int Y) {
    if (!BigColorGradientImage->MouseCapture()) return;
    SetCross(X, Y);
    ShowInPreviewAndEdits(ColorAtCross());
    DrawField();
}

void TColorDialogForm::FormShow(TObject*) {
    // Sends the preset preview colour through the edits to the cross and slider. A button left
    // sunken by the previous use is then raised.
    ShowInEdits(PreviewColor());
    EditExit(nullptr);
    if (FPressed) {
        Raise(FPressed);
        FPressed = nullptr;
    }
}

// The declared default equals the initial value of FColorModel; change the two together.
PUBLISHED(TColorDialogForm, TForm,
    PROPERTY("ColorModel", &TColorDialogForm::ColorModel, &TColorDialogForm::SetColorModel, Default(cmHSL)));
