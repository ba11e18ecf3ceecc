#pragma once
// The colour chooser: 48 basic colours, 16 custom colours, a 256 x 256 colour field with a slider, a
// preview, and red, green and blue edits, in an RGB or a hue-saturation-value model. One form serves
// the whole process and keeps its custom colours, model, cross and size between uses.
#include <array>
#include <memory>
#include <string>

#include "platform/stream/typinfo.h"
#include "platform/ui/forms.h"

class TBitmap;
class TComboBox;
class TEdit;
class TImage;
class TLabel;
class TPanel;
class TTrackBar;
class THVKDialogBackGroundPanel;
class THVKTransparentButton;
class THVKTransparentControl;

enum TColorModel { cmRGB, cmHSL };
QV_ENUM_IDENTS(TColorModel, cmRGB, cmHSL)

// Hue in degrees (0 to 360), saturation and value from 0 to 1, of a colour with channels 0 to 255.
void RGB_to_HSL(int R, int G, int B, double& H, double& S, double& V);
// The colour of value, saturation and hue (hexcone model).
TColor HSL_to_RGB(double V, double S, double H);

using TCustomColors = std::array<TColor, 16>;

class TColorDialogForm : public TForm {
    QV_CLASS(TColorDialogForm, TForm)
public:
    explicit TColorDialogForm(TComponent* AOwner);
    ~TColorDialogForm() override;

    // The one form of the process.
    static TColorDialogForm* Instance();
    // Shows the form modally, preset with Color; on OK Color becomes the chosen colour. CustomColors,
    // when given, replace the form's custom colours before and receive them after. Answers the modal
    // result. Owner is not used.
    static TModalResult Execute(TComponent* Owner, TCustomColors* CustomColors, TColor& Color);
    static void GetCustomColors(TCustomColors& Colors);
    static void SetCustomColors(const TCustomColors& Colors);

    int CrossSize() const { return FCrossSize; }
    void SetCrossSize(int Value);
    TColorModel ColorModel() const { return FColorModel; }
    void SetColorModel(TColorModel Value) { FColorModel = Value; }
    const std::string& LastSelectedCustomColorPanelName() const { return FLastSelectedCustom; }
    void SetLastSelectedCustomColorPanelName(const std::string& Value) { FLastSelectedCustom = Value; }
    TPoint CrossPosition() const { return FCross; }
    // The colour shown in the preview.
    TColor PreviewColor() const;
    // The button of a basic (0 to 47) or custom (48 to 63) colour.
    THVKTransparentControl* ColorButton(int Index) const { return FButtons[static_cast<size_t>(Index)]; }
    THVKTransparentControl* PressedButton() const { return FPressed; }

    THVKDialogBackGroundPanel* HVKDialogBackGroundPanel1 = nullptr;
    THVKTransparentButton* DialogExpandButton = nullptr;
    THVKTransparentButton* OkButton = nullptr;
    THVKTransparentButton* CancelButton = nullptr;
    THVKTransparentButton* HelpButton = nullptr;
    THVKTransparentButton* AddToCustomColorButton = nullptr;
    TImage* BigColorGradientImage = nullptr;
    TTrackBar* BlueSlider = nullptr;
    TPanel* ColorPreviewPanel = nullptr;
    TEdit* RedValueEdit = nullptr;
    TEdit* GreenValueEdit = nullptr;
    TEdit* BlueValueEdit = nullptr;
    TComboBox* ColorModelSelect = nullptr;

private:
    void FormShow(TObject* Sender);
    // The colour field for the model (and, in the RGB model, the slider's blue) into the cache.
    void ComputeField();
    // The cached field with the cross on top into the image.
    void DrawField();
    TColor ColorAtCross() const;
    void ShowInPreviewAndEdits(TColor Color);
    void ShowInEdits(TColor Color);
    void SetSliderQuietly(int Position);
    // Cross, slider and field for a colour, and the preview.
    void PlaceColor(TColor Color);
    void SetCross(int X, int Y);
    void Press(THVKTransparentControl* Button);
    void BasicColorClick(TObject* Sender);
    void CustomColorClick(TObject* Sender);
    void EditExit(TObject* Sender);
    void SliderChange(TObject* Sender);
    void ModelChange(TObject* Sender);
    void ExpandClick(TObject* Sender);
    void AddToCustomClick(TObject* Sender);
    void FieldMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FieldMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);

    std::array<THVKTransparentControl*, 64> FButtons{};
    TCustomColors FCustomColors;
    TColorModel FColorModel = cmHSL;
    TPoint FCross;
    int FCrossSize = 6;
    std::string FLastSelectedCustom = "HVKTransparentControl49";
    THVKTransparentControl* FPressed = nullptr;
    std::unique_ptr<TBitmap> FField;
    bool FQuietSlider = false;
};
