/*
 * Builds the property page of an oscilloscope panel as a wizard of sheets, loads the panel's
 * settings into the controls when the page is shown, and writes them back on OK or Apply. The
 * controls themselves hold the pending settings: nothing is written to the panel between FormShow
 * and WritePanel. OK, Cancel and Apply all go through Close, and FormCloseQuery tells them apart
 * by the modal result and decides whether to write and whether the page may go. Oscilloscope must
 * be set before the page is shown, and it is cleared again if the panel is removed while the page
 * is open. FShown records that the host still has to hear of the closing, which HasClosed reports
 * from FormCloseQuery or, failing that, from the destructor.
 */
#include "plugins/scope/UZmWizPropPageOscilloscope.h"

#include <algorithm>

#include "framework/UGrafyxCommon.h"
#include "framework/UPropertyPageHandler.h"
#include "framework/XqHostConnection.h"
#include "framework/XqMeasureLinkEx.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/graphics.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/stdctrls.h"
#include "plugins/scope/UQvGrafyx.h"
#include "toolkit/HVKSmartEdit.h"
#include "toolkit/HVKTansparentTreeView.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKWizardSwitcher.h"
#include "toolkit/UTDColorDialog.h"
#include "toolkit/UTools.h"
#include "toolkit/WizardTopicDot.h"

namespace {
// FormCloseQuery reads these back from ModalResult: OK and Apply write the panel, and Apply alone
// keeps the page open. Any other result closes without writing.
constexpr TModalResult PageOk = 1, PageCancel = 2, PageApply = 6;
const char* const rsInvalidArgument = "Error: Invalid argument.";
const char* const rsTriggerHint = "This page allows you to set up the trigger system of the Oscilloscope.";
const char* const rsAdditionalHint = "This page allows you to set additional properties.";
// The order is part of the meaning: FormShow casts a panel position to an item index, and
// WritePanel casts the index back to THVKLegendAlignment. An item that is moved or inserted here
// without the same change in that enumeration would select a different position.
const char* const PanelPositionItems[] = {"Hide", "Top", "Bottom", "Left", "Right"};

// Sheet geometry: topics across the sheet, controls indented below them.
constexpr int TopicLeft = 8, TopicWidth = 440, ControlLeft = 24, ControlWidth = 420, LineStep = 20;

// Owner and Parent are separate on purpose: the form owns every control made here, while the
// parent is the sheet or panel that it lies on. Left and Top therefore count from that parent, so
// a button inside a group panel starts at 0 and not at ControlLeft. An empty Caption is not set at
// all.
template <class T>
T* Put(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height,
       const std::string& Caption = "") {
    T* c = New<T>(Owner);
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetBounds(Left, Top, Width, Height);
    if (!Caption.empty()) c->SetCaption(Caption);
    return c;
}

// The up-down shows its position in the edit beside it, and follows what is typed there.
void Associate(TUpDown* UpDown, TCustomEdit* Edit) {
    // Both handlers hold bare pointers to the two controls, so the pair must live equally long,
    // which it does as the form owns both.
    UpDown->OnClick = [UpDown, Edit](TObject*, TUDBtnType) { Edit->SetText(IntToStr(UpDown->Position())); };
    // Text that is no whole number leaves the position as it was. After typing "abc" over 3 the
    // edit shows "abc" and the position is still 3, so edit and up-down can differ, which is why
    // WritePanel compares them for the cursor decimals.
    Edit->OnChange = [UpDown, Edit](TObject*) {
        int value = 0;
        if (TryStrToInt(Edit->Text(), value)) UpDown->SetPosition(value);
    };
}

// The edit gets the position read back from the up-down and not the argument, so that the two
// start out equal even where the up-down limits what it is given.
void ShowPosition(TUpDown* UpDown, TCustomEdit* Edit, int Position) {
    UpDown->SetPosition(Position);
    Edit->SetText(IntToStr(UpDown->Position()));
}

// The drop-down list style allows no typed text, so the item index is either one of the listed
// positions or -1 for no choice, the only two cases WritePanel has to tell apart.
void FillPositions(TComboBox* Combo) {
    Combo->SetStyle(csDropDownList);
    for (const char* item : PanelPositionItems) Combo->Items()->Add(item);
}

// The memo's text as typed: its line list ends the last line with a line break of its own.
std::string MemoText(const TMemo* Memo) {
    // Exactly one line break is taken off: "abc\r\n" has five characters and becomes "abc", while
    // "abc\r\n\r\n" keeps the first break, which the user typed. Without this step, showing and
    // saving a description would add a break to it each time.
    std::string text = Memo->Text();
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    return text;
}

// The panel's colour is the setting itself, which WritePanel reads back. The font colour only
// follows it, so that the caption stays readable on the chosen colour.
void ShowColor(TPanel* Panel, TColor Color) {
    Panel->SetColor(Color);
    Panel->Font()->SetColor(GetTextColorForBkgColor(Color));
}

// The reverse of ShowColor: here the panel's font is the setting, and the background is only
// derived from the font's colour for contrast. WritePanel takes the font of this panel and leaves
// its background alone.
void ShowFont(TPanel* Panel, const TFont* Font) {
    Panel->Font()->Assign(Font);
    Panel->SetCaption(Font->Name());
    Panel->SetColor(GetBkgColorForTextColor(Font->Color()));
}
}  // namespace

// Only creates the controls and connects their events. No setting of the oscilloscope is read
// here, as that waits for FormShow.
TFormZmWizPropPageOscilloscope::TFormZmWizPropPageOscilloscope(TComponent* AOwner) : TForm(AOwner) {
    SetDesignedName("FormZmWizPropPageOscilloscope");
    SetCaption("FormZmWizPropPageOscilloscope");
    SetBorderStyle(bsNone);
    SetClientWidth(465);
    SetClientHeight(512);
    Font()->SetName("MS Sans Serif");
    Font()->SetSize(8);

    WizardSwitcher = New<THVKWizardSwitcher>(this);
    WizardSwitcher->SetName("WizardSwitcher");
    WizardSwitcher->SetParent(this);
    // The switcher takes the bottom edge and the page control, aligned to the client area, fills
    // whatever height is left above it.
    WizardSwitcher->SetAlign(alBottom);
    WizardSwitcher->SetDescriptionPanelText(rsAdditionalHint);
    PGCMain = New<TPageControl>(this);
    PGCMain->SetName("PGCMain");
    PGCMain->SetParent(this);
    PGCMain->SetAlign(alClient);

    // General
    TSGeneral = AddSheet("TSGeneral",
                         "The Oscilloscope panel allows you to display input data from one or more channels and save  "
                         "the data to either an ASCII data file or a .RVX file.");
    AddTopic(TSGeneral, "Enter the name of the Oscilloscope panel.", 8);
    EDTPanelDescriptionText = Put<THVKSmartEdit>(this, TSGeneral, "EDTPanelDescriptionText", ControlLeft, 30, 300, 21);
    EDTPanelDescriptionText->SetInputKind(SmartEditAll);
    AddTopic(TSGeneral, "Select whether you want to display the selected channels in a single band or in multiple bands.",
             62, 2);
    // Radio buttons exclude one another within one parent, so each group gets a panel of its own.
    // Placed directly on the sheet, choosing an x-axis type would clear the choice of bands. The
    // height fits the group: buttons at 0 and 20, each 17 high, end at 37 in a panel of 40.
    auto* bands = Put<TPanel>(this, TSGeneral, "PNLBands", ControlLeft, 98, ControlWidth, 2 * LineStep);
    bands->SetBevelOuter(bvNone);
    RBBandsSingle = Put<TRadioButton>(this, bands, "RBBandsSingle", 0, 0, 300, 17, "One band for all channels");
    RBBandsMultiple = Put<TRadioButton>(this, bands, "RBBandsMultiple", 0, LineStep, 300, 17, "Multiple bands");
    AddTopic(TSGeneral, "Select the type of coordinates you want to use to display the x-axis.", 146, 2);
    auto* xAxis = Put<TPanel>(this, TSGeneral, "PNLXAxis", ControlLeft, 182, ControlWidth, 2 * LineStep);
    xAxis->SetBevelOuter(bvNone);
    RBXAxisLinear = Put<TRadioButton>(this, xAxis, "RBXAxisLinear", 0, 0, 300, 17, "Linear x-axis");
    RBXAxisLogarithmic = Put<TRadioButton>(this, xAxis, "RBXAxisLogarithmic", 0, LineStep, 300, 17, "Logarithmic x-axis");
    AddTopic(TSGeneral, "Select the type of coordinates you want to use to display the y-axis.", 230, 2);
    auto* yAxis = Put<TPanel>(this, TSGeneral, "PNLYAxis", ControlLeft, 266, ControlWidth, 3 * LineStep);
    yAxis->SetBevelOuter(bvNone);
    RBAxisLinear = Put<TRadioButton>(this, yAxis, "RBAxisLinear", 0, 0, 300, 17, "Linear y-axis");
    RBAxisLogarithmic = Put<TRadioButton>(this, yAxis, "RBAxisLogarithmic", 0, LineStep, 300, 17, "Logarithmic y-axis");
    RBAxisdB = Put<TRadioButton>(this, yAxis, "RBAxisdB", 0, 2 * LineStep, 300, 17, "dB y-axis");
    AddTopic(TSGeneral, "Select this checkbox if you want to use the time channel information for the display.", 334, 2);
    CHBUseTimeChannel = Put<TCheckBox>(this, TSGeneral, "CHBUseTimeChannel", ControlLeft, 370, 300, 17, "Use time channel");

    // Data source: the handler lays its source list and headings over the tree's parent.
    TSDataSource = AddSheet("TSDataSource", "Select the data source you want to use, then select the channel(s) whose "
                                            "data you want to store.");
    auto* buttons = Put<TPanel>(this, TSDataSource, "PNLChannelButtons", 0, 0, 100, 37);
    buttons->SetAlign(alBottom);
    buttons->SetBevelOuter(bvNone);
    BTNSelectAllChannels =
        Put<THVKTransparentButton>(this, buttons, "BTNSelectAllChannels", 8, 6, 140, 25, "Select all channels");
    Button1 = Put<THVKTransparentButton>(this, buttons, "Button1", 156, 6, 140, 25, "Unselect all channels");
    // The tree sits in a panel apart from the buttons because the handler uses the tree's parent
    // for its own controls. With the sheet as parent these would share the space with the button
    // row.
    auto* tree = Put<TPanel>(this, TSDataSource, "PNLChannelTree", 0, 0, 100, 100);
    tree->SetAlign(alClient);
    tree->SetBevelOuter(bvNone);
    TVChannelTree = Put<THVKTansparentTreeView>(this, tree, "TVChannelTree", 0, 0, 100, 100);
    TVChannelTree->SetAlign(alClient);
    TVChannelTree->SetAutoExpand(true);
    BTNSelectAllChannels->OnClick = [this](TObject* s) { BTNSelectAllChannelsClick(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };

    // Trigger
    TSTrigger = AddSheet("TSTrigger", rsTriggerHint);
    AddTopic(TSTrigger, "Enter the trigger channel.", 8);
    CBTriggerChannel = Put<TComboBox>(this, TSTrigger, "CBTriggerChannel", ControlLeft, 30, 300, 21);
    CBTriggerChannel->SetStyle(csDropDownList);
    CBTriggerChannel->OnDropDown = [this](TObject* s) { CBTriggerChannelDropDown(s); };
    AddTopic(TSTrigger, "Select one of the following trigger types.", 62);
    // Three buttons, the last one with two lines of text: it starts at 40 and is 34 high, so it
    // ends at 74 within the 76 of the panel.
    auto* types = Put<TPanel>(this, TSTrigger, "PNLTriggerTypes", ControlLeft, 84, ControlWidth, 76);
    types->SetBevelOuter(bvNone);
    RBTriggerPositive = Put<TRadioButton>(this, types, "RBTriggerPositive", 0, 0, ControlWidth, 17,
                                          "The trigger occurs on the positive slope of the signal.");
    RBTriggerNegative = Put<TRadioButton>(this, types, "RBTriggerNegative", 0, LineStep, ControlWidth, 17,
                                          "The trigger occurs on the negative slope of the signal.");
    RBTriggerNoTrigger = Put<TRadioButton>(
        this, types, "RBTriggerNoTrigger", 0, 2 * LineStep, ControlWidth, 34,
        "No trigger is active. Note that even if you select this option, the trigger is used to fill a buffer of the "
        "length specified below.");
    // One handler serves all three buttons, since it looks at which button is checked and not at
    // which one was clicked.
    for (TRadioButton* r : {RBTriggerPositive, RBTriggerNegative, RBTriggerNoTrigger})
        r->OnClick = [this](TObject* s) { RBTriggerClick(s); };
    AddTopic(TSTrigger,
             "Enter the size of the trigger buffer, in number of entries. The trigger buffer size determines the "
             "number of samples you want to display.",
             168, 3);
    EDTTriggerBufferSize = Put<THVKSmartEdit>(this, TSTrigger, "EDTTriggerBufferSize", ControlLeft, 224, 120, 21);
    EDTTriggerBufferSize->SetInputKind(SmartEditInt);
    AddTopic(TSTrigger, "Enter the trigger level, in volts.", 258);
    EDTTriggerLevel = Put<THVKSmartEdit>(this, TSTrigger, "EDTTriggerLevel", ControlLeft, 280, 120, 21);
    EDTTriggerLevel->SetInputKind(SmartEditFloat);

    // Trigger, continued
    TSTrigger2 = AddSheet("TSTrigger2", rsTriggerHint);
    AddTopic(TSTrigger2, "Enter the pre-trigger amount, in percent.", 8);
    EDTPreTriggerAmount = Put<THVKSmartEdit>(this, TSTrigger2, "EDTPreTriggerAmount", ControlLeft, 30, 60, 21);
    EDTPreTriggerAmount->SetInputKind(SmartEditInt);
    // Text and position are both set to 1 before Associate connects them, so they agree from the
    // start.
    EDTPreTriggerAmount->SetText("1");
    SPBTNPreTriggerAmount = Put<TUpDown>(this, TSTrigger2, "SPBTNPreTriggerAmount", ControlLeft + 60, 30, 16, 21);
    SPBTNPreTriggerAmount->SetPosition(1);
    Associate(SPBTNPreTriggerAmount, EDTPreTriggerAmount);
    Put<TLabel>(this, TSTrigger2, "LBLPreTriggerUnit", ControlLeft + 82, 34, 30, 15, "[%]");
    AddTopic(TSTrigger2,
             "Select this checkbox if you want to display the status of the Oscilloscope trigger on the top of the "
             "Oscilloscope panel display.",
             64, 2);
    CHBShowTriggerState =
        Put<TCheckBox>(this, TSTrigger2, "CHBShowTriggerState", ControlLeft, 100, 300, 17, "Show trigger state");
    AddTopic(TSTrigger2,
             "Select this checkbox if you want to display only a single trigger event. To display a new trigger "
             "event, you must rearm the trigger.",
             130, 2);
    CHBSingleShot = Put<TCheckBox>(this, TSTrigger2, "CHBSingleShot", ControlLeft, 166, 300, 17, "Single shot");
    AddTopic(TSTrigger2,
             "Select this checkbox if you want to pass data values directly to the display without directing them "
             "through the trigger mechanism.",
             196, 2);
    CHBDirectDisplay = Put<TCheckBox>(this, TSTrigger2, "CHBDirectDisplay", ControlLeft, 232, 300, 17, "Direct display");
    AddTopic(TSTrigger2,
             "Select this checkbox if you want to correct the timeskew between the data channels of multiplexed data "
             "sources.",
             262, 2);
    CHBChannelTimeSkewCorrection = Put<TCheckBox>(this, TSTrigger2, "CHBChannelTimeSkewCorrection", ControlLeft, 298,
                                                  300, 17, "Correct channel timeskew");

    // File save
    TSFileSave = AddSheet("TSFileSave", "This page allows you to set up file saving of the Oscilloscope.");
    AddTopic(TSFileSave, "Enter the name of the data file.", 8);
    EDTFileName = Put<TEdit>(this, TSFileSave, "EDTFileName", ControlLeft, 30, 360, 21);
    BTNBrowseForFilename = Put<TButton>(this, TSFileSave, "BTNBrowseForFilename", ControlLeft + 366, 30, 24, 21, "...");
    BTNBrowseForFilename->OnClick = [this](TObject* s) { BTNBrowseForFilenameClick(s); };
    AddTopic(TSFileSave, "Select one of the following ways to save the data.", 64);
    auto* methods = Put<TPanel>(this, TSFileSave, "PNLSaveMethods", ControlLeft, 86, ControlWidth, 200);
    methods->SetBevelOuter(bvNone);
    RBShowDialog = Put<TRadioButton>(this, methods, "RBShowDialog", 0, 0, ControlWidth, 48,
                                     "Show dialog: A Oscilloscope save file dialog box opens so that the end-user must "
                                     "specify a directory and file name in which to save the data.");
    RBCreateName = Put<TRadioButton>(this, methods, "RBCreateName", 0, 50, ControlWidth, 34,
                                     "Create Name: The software saves the data in a file with the name specified below, "
                                     "extended by an index value.");
    RBUseName = Put<TRadioButton>(this, methods, "RBUseName", 0, 86, ControlWidth, 34,
                                  "Use Name: The software saves the data in a file with the name specified below.");
    RBOverwriteWarning = Put<TRadioButton>(
        this, methods, "RBOverwriteWarning", 0, 122, ControlWidth, 62,
        "Use name with overwrite warning: The software saves the data in a file with the name specified below. For "
        "each new recording session, the software asks the end-user whether the data in the file should be "
        "overwritten.");
    // These are the buttons whose captions are too long for one line and which were given the
    // height for more. RBTriggerNoTrigger belongs to the trigger sheet and is only included here
    // for the wrapping.
    for (TRadioButton* r : {RBTriggerNoTrigger, RBShowDialog, RBCreateName, RBUseName, RBOverwriteWarning})
        r->SetWordWrap(true);
    RBShowDialog->SetChecked(true);
    AddTopic(TSFileSave, "How would you like to save the data?", 294);
    auto* ascii = Put<TPanel>(this, TSFileSave, "PNLSaveAs", ControlLeft, 316, ControlWidth, 2 * LineStep);
    ascii->SetBevelOuter(bvNone);
    RBSaveDataOnlyRVX = Put<TRadioButton>(this, ascii, "RBSaveDataOnlyRVX", 0, 0, 300, 17, "Only as RVX file");
    RBSaveDataRVXAndASCII =
        Put<TRadioButton>(this, ascii, "RBSaveDataRVXAndASCII", 0, LineStep, 300, 17, "As RVX file and ASCII file");

    // Colours and fonts
    TSColorsAndFonts = AddSheet("TSColorsAndFonts", "This page allows you to colors and fonts.");
    AddTopic(TSColorsAndFonts, "Enter a description of the .RVX file in which the data is stored.", 8);
    MEMRVXDescription = Put<TMemo>(this, TSColorsAndFonts, "MEMRVXDescription", ControlLeft, 30, 400, 80);
    // Makes one topic with a clickable panel below it. The panel doubles as a preview and as the
    // store of the chosen colour or font until WritePanel reads it.
    const auto colourPanel = [this](const char* Name, const char* Caption, const char* Topic, int Top) {
        AddTopic(TSColorsAndFonts, Topic, Top, 2);
        auto* p = Put<TPanel>(this, TSColorsAndFonts, Name, ControlLeft, Top + 36, 160, 25, Caption);
        // ShowColor and ShowFont change the panel's own font, and for PNLFont that font is the
        // setting. If it still followed the parent's font, a change there could replace the user's
        // choice.
        p->SetParentFont(false);
        return p;
    };
    PNLBandColor = colourPanel("PNLBandColor", "Band color",
                               "Click the button to open the color box, select the background color of the band(s), "
                               "then click OK.",
                               122);
    PNLBackGroundColor = colourPanel("PNLBackGroundColor", "Background color",
                                     "Click the button to open the color box, select the background color of the "
                                     "Oscilloscope panel, then click OK.",
                                     196);
    PNLFont = colourPanel("PNLFont", "Font",
                          "Click the button to open the font box, select the font style to use on the Oscilloscope "
                          "panel, then click OK.",
                          270);
    // Both colour panels share one handler, which finds the panel to change from the sender.
    PNLBandColor->OnClick = [this](TObject* s) { PNLBandColorClick(s); };
    PNLBackGroundColor->OnClick = [this](TObject* s) { PNLBandColorClick(s); };
    PNLFont->OnClick = [this](TObject* s) { PNLFontClick(s); };
    FontDialog1 = New<TFontDialog>(this);
    FontDialog1->SetName("FontDialog1");

    // Legend and cursor read-out
    TSCursorInformation = AddSheet("TSCursorInformation", "This page allows you to set up the legend and cursor "
                                                          "information panels of the Oscilloscope.");
    AddTopic(TSCursorInformation, "Select how you want to display the legend.", 8);
    CBLegendPosition = Put<TComboBox>(this, TSCursorInformation, "CBLegendPosition", ControlLeft, 30, 160, 21);
    FillPositions(CBLegendPosition);
    AddTopic(TSCursorInformation, "Select where you want to position the reference cursor panel.", 64);
    CBPanelPosition = Put<TComboBox>(this, TSCursorInformation, "CBPanelPosition", ControlLeft, 86, 160, 21);
    FillPositions(CBPanelPosition);
    AddTopic(TSCursorInformation,
             "Select the number of places after the decimal point in the reference cursor value.", 120, 2);
    EDTCursorDecimal = Put<THVKSmartEdit>(this, TSCursorInformation, "EDTCursorDecimal", ControlLeft, 156, 60, 21);
    EDTCursorDecimal->SetInputKind(SmartEditInt);
    EDTCursorDecimal->SetText("1");
    SPBTNEDTCursorDecimal =
        Put<TUpDown>(this, TSCursorInformation, "SPBTNEDTCursorDecimal", ControlLeft + 60, 156, 16, 21);
    // The lower limit is set before the position and before any value of the oscilloscope arrives,
    // so at least one decimal place is offered.
    SPBTNEDTCursorDecimal->SetMin(1);
    SPBTNEDTCursorDecimal->SetPosition(1);
    Associate(SPBTNEDTCursorDecimal, EDTCursorDecimal);
    AddTopic(TSCursorInformation,
             "Select this checkbox if you want to display the entire channel branch in the legend of the "
             "Oscilloscope panel.",
             190, 2);
    CBDisplayFullChannelPath = Put<TCheckBox>(this, TSCursorInformation, "CBDisplayFullChannelPath", ControlLeft, 226,
                                              300, 17, "Display full channel path");

    // Additional properties
    TSAdditionalProps = AddSheet("TSAdditionalProps", rsAdditionalHint);
    AddTopic(TSAdditionalProps,
             "Select this checkbox if you want to display a formatted date/time axis (such as 04:15, 08/22/2002 13:24) "
             "instead of an unformatted seconds axis.",
             8, 3);
    CHBUseDateTimeXAxis =
        Put<TCheckBox>(this, TSAdditionalProps, "CHBUseDateTimeXAxis", ControlLeft, 62, 300, 17, "Use Date/Time x-axis");
    AddTopic(TSAdditionalProps, "Enter the formatted date/time.", 88);
    EDTDateTimeString = Put<THVKSmartEdit>(this, TSAdditionalProps, "EDTDateTimeString", ControlLeft, 110, 200, 21);
    EDTDateTimeString->SetInputKind(SmartEditAll);
    // Makes a topic of two lines with a check box 34 below its top and returns the box for its
    // field. The topics follow one another at steps of 52, which leaves room for both.
    const auto check = [this](const char* Name, const char* Caption, const char* Topic, int Top) {
        AddTopic(TSAdditionalProps, Topic, Top, 2);
        return Put<TCheckBox>(this, TSAdditionalProps, Name, ControlLeft, Top + 34, 300, 17, Caption);
    };
    CHBAutoscale = check("CHBAutoscale", "Autoscale",
                         "Select this checkbox if you want the software to adjust the scale of the y-axis to the peak "
                         "value of the input signal(s).",
                         140);
    CHBFixedYminForAutoscale = check("CHBFixedYminForAutoscale", "Fixed ymin for autoscale",
                                     "Select this checkbox if you want to fix the minimum y-axis value and let the "
                                     "software autoscale the maximum y-axis value.",
                                     192);
    CHBShowCursor = check("CHBShowCursor", "Show cursor",
                          "Select this checkbox if you want to display the reference cursors.", 244);
    CHBUseEngineeringUnits = check("CHBUseEngineeringUnits", "Use engineering units",
                                   "Select this checkbox if you want to use engineering units.", 296);
    CHBShowToolbar =
        check("CHBShowToolbar", "Display toolbar", "Select this checkbox if you want to display a toolbar.", 348);
    CHBUseDateTimeXAxis->OnClick = [this](TObject* s) { CHBUseDateTimeXAxisClick(s); };
    CHBUseTimeChannel->OnClick = [this](TObject* s) { CHBUseDateTimeXAxisClick(s); };

    WizardSwitcher->SetPageControl(PGCMain);
    // Next and Back are the only ways to SheetShown. A page set in code by SetActivePage does not
    // pass through these two events.
    WizardSwitcher->OnNextButtonClick = [this](TObject* s) { SheetShown(s); };
    WizardSwitcher->OnBackButtonClick = [this](TObject* s) { SheetShown(s); };
    PGCMain->SetActivePage(TSGeneral);

    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& CanClose) { FormCloseQuery(s, CanClose); };
    OnClose = [this](TObject* s, TCloseAction& Action) { FormClose(s, Action); };
}

TFormZmWizPropPageOscilloscope::~TFormZmWizPropPageOscilloscope() {
    // The handler was built on the channel tree, so it is released while the tree still exists and
    // before the host hears that the page has gone.
    FHandler.reset();
    // A page that goes with its panel while the host still holds its handlers.
    if (FShown) HasClosed();
}

// FShown is cleared before the host is called, so that if the call leads to the page being
// destroyed, the destructor does not report the closing a second time. A page without a connection
// just clears the flag.
void TFormZmWizPropPageOscilloscope::HasClosed() {
    FShown = false;
    if (AspectFactoryConnection) AspectFactoryConnection->PropertyPageHasClosed();
}

TTabSheet* TFormZmWizPropPageOscilloscope::AddSheet(const char* Name, const char* Hint) {
    return AddWizardSheet(PGCMain, Name, "", Hint);
}

TWizardTopicDotLabel* TFormZmWizPropPageOscilloscope::AddTopic(TWinControl* Sheet, const char* Caption, int Top,
                                                               int Lines) {
    auto* label = New<TWizardTopicDotLabel>(this);
    label->SetParent(Sheet);
    label->SetCaption(Caption);
    // The height follows the font but is at least 16 a line. A topic of two lines at 62 ends at
    // 94, just above its control at 98. The controls stand at fixed places, so a longer text needs
    // a higher line count here and a lower position for what follows.
    label->SetBounds(TopicLeft, Top, TopicWidth, Lines * std::max(16, label->LineHeight()));
    return label;
}

// Reached because FormShow asked the oscilloscope for a free notification. Once the pointer is
// cleared, FormCloseQuery lets the page close without writing, and the filling of the channel list
// does nothing.
void TFormZmWizPropPageOscilloscope::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == static_cast<TComponent*>(Oscilloscope)) Oscilloscope = nullptr;
}

// Relies on the switcher having changed the active page before it raises the event, since the
// sheet to refresh is read from the page control. Only the two trigger sheets depend on choices
// made on other sheets.
void TFormZmWizPropPageOscilloscope::SheetShown(TObject*) {
    if (PGCMain->ActivePage() == TSTrigger) TSTriggerShow(TSTrigger);
    if (PGCMain->ActivePage() == TSTrigger2) TSTrigger2Show(TSTrigger2);
}

// The result has to be set before Close, because FormCloseQuery runs inside Close and decides by
// it.
void TFormZmWizPropPageOscilloscope::CloseWith(TModalResult Result) {
    SetModalResult(Result);
    Close();
}

void TFormZmWizPropPageOscilloscope::DoOnOkEvent(TObject*) { CloseWith(PageOk); }
void TFormZmWizPropPageOscilloscope::DoOnCancelEvent(TObject*) { CloseWith(PageCancel); }
// Apply also takes the way through Close, so that it uses the same writing and the same refusal as
// OK. FormCloseQuery then stops the closing.
void TFormZmWizPropPageOscilloscope::DoOnApplyEvent(TObject*) { CloseWith(PageApply); }

void TFormZmWizPropPageOscilloscope::FormShow(TObject*) {
    TQvOscilloscope* scope = Oscilloscope;
    if (!scope) return;
    // From here on the oscilloscope announces its removal to Notification. Without it the pointer
    // would outlive a panel that is deleted while the page is open.
    scope->FreeNotification(this);
    // From now on the host is owed a report of the closing, whichever way the page goes.
    FShown = true;
    // Must come before the trigger channels are filled in below, as FillTriggerChannelComboBox
    // returns at once without a handler that has a source.
    FHandler.reset(New<TQvPropertyPageHandler>(scope, TVChannelTree));
    PGCMain->SetActivePage(TSGeneral);
    WizardSwitcher->Update();

    // A panel without a description is named by its caption.
    FShownName = scope->ObjectDescription().empty() ? scope->Caption() : scope->ObjectDescription();
    // The shown name is kept in FShownName so that WritePanel can tell an edited name from one
    // that was merely displayed.
    EDTPanelDescriptionText->SetText(FShownName);
    switch (scope->TriggerType()) {
        case trtPos: RBTriggerPositive->SetChecked(true); break;
        case trtNeg: RBTriggerNegative->SetChecked(true); break;
        default: RBTriggerNoTrigger->SetChecked(true); break;
    }
    EDTTriggerBufferSize->SetText(IntToStr(scope->TriggerBufferSize()));
    EDTTriggerLevel->SetText(FloatToStr(scope->TriggerLevel()));
    FillTriggerChannelComboBox(CBTriggerChannel);
    // Set after the list is filled, because filling picks an entry of its own: the one with the
    // former text or else the first. The stored channel has to win over that.
    CBTriggerChannel->SetItemIndex(scope->TriggerChannel());
    // The up-down counts in whole numbers, so a pre-trigger of 12.4 percent appears as 12.
    ShowPosition(SPBTNPreTriggerAmount, EDTPreTriggerAmount, static_cast<int>(Round(scope->PreTrigger())));
    (scope->DisplayStyle() == hvkMultiBand ? RBBandsMultiple : RBBandsSingle)->SetChecked(true);
    switch (scope->YAxisScale()) {
        case axsLog: RBAxisLogarithmic->SetChecked(true); break;
        case axsdB: RBAxisdB->SetChecked(true); break;
        default: RBAxisLinear->SetChecked(true); break;
    }
    (scope->XAxisScale() == axsLog ? RBXAxisLogarithmic : RBXAxisLinear)->SetChecked(true);
    switch (scope->SaveMethod()) {
        case hvkSaveCreateName: RBCreateName->SetChecked(true); break;
        case hvkSaveUseName: RBUseName->SetChecked(true); break;
        case hvkSaveUseNameWarning: RBOverwriteWarning->SetChecked(true); break;
        // Any save method without a case of its own appears as the dialog, and WritePanel uses the
        // same fallback when none of the other three buttons is checked.
        default: RBShowDialog->SetChecked(true); break;
    }
    (scope->SaveAsAscii() ? RBSaveDataRVXAndASCII : RBSaveDataOnlyRVX)->SetChecked(true);
    ShowColor(PNLBandColor, scope->BandColor());
    ShowColor(PNLBackGroundColor, scope->BackgroundColor());
    ShowFont(PNLFont, scope->GetFont());
    ShowPosition(SPBTNEDTCursorDecimal, EDTCursorDecimal, scope->CursorDecimals());
    MEMRVXDescription->SetText(scope->RVXFileDescription());
    CHBUseTimeChannel->SetChecked(scope->UseTimeChannel());
    CHBShowTriggerState->SetChecked(scope->DisplayTriggerState());
    CHBSingleShot->SetChecked(scope->TriggerSingleShot());
    CHBDirectDisplay->SetChecked(scope->BypassTrigger());
    CHBChannelTimeSkewCorrection->SetChecked(scope->TimeSkewEnabled());
    EDTFileName->SetText(scope->FileName());
    // The item index is the numeric value of the enumeration, which holds only as long as
    // PanelPositionItems keeps the same order.
    CBLegendPosition->SetItemIndex(static_cast<int>(scope->LegendPosition()));
    CBPanelPosition->SetItemIndex(static_cast<int>(scope->CursorPanelPosition()));
    CBDisplayFullChannelPath->SetChecked(scope->FullChannelPath());
    CHBUseDateTimeXAxis->SetChecked(scope->UseDateTimeXAxis());
    EDTDateTimeString->SetText(scope->DateTimeFormatString());
    CHBAutoscale->SetChecked(scope->Autoscale());
    CHBFixedYminForAutoscale->SetChecked(scope->YMinFixed());
    CHBShowCursor->SetChecked(scope->ShowCursor());
    CHBUseEngineeringUnits->SetChecked(scope->UseEngUnits());
    CHBShowToolbar->SetChecked(scope->ShowToolbar());

    // Called directly so that the enabled states fit the loaded values without depending on
    // whether setting a check mark raises a click. This handler reads its sender and needs the
    // check box; the next one ignores it and can be given null.
    CHBUseDateTimeXAxisClick(CHBUseDateTimeXAxis);
    RBTriggerClick(nullptr);
}

// Writes control by control and returns false at the first number it cannot take. The settings
// before that one have then already reached the panel, and those after it have not. The caller
// must have made sure that Oscilloscope is set.
bool TFormZmWizPropPageOscilloscope::WritePanel() {
    TQvOscilloscope* scope = Oscilloscope;
    const auto refuse = [this](TCustomEdit* Edit, const std::string& Current) {
        // The user sees the sheet of the refused edit.
        if (auto* sheet = dynamic_cast<TTabSheet*>(Edit->Parent())) PGCMain->SetActivePage(sheet);
        // Current is the value the panel still holds for this setting. The lambda returns false so
        // that a refusal and the return from WritePanel fit in one statement.
        ExceptValueInput(Edit, Current, rsInvalidArgument, WizardSwitcher);
        return false;
    };
    // Writes the name only when it was edited. With an empty description and the caption "Scope 1"
    // the edit shows "Scope 1"; if that is left alone, the description stays empty and the name
    // goes on following the caption.
    if (EDTPanelDescriptionText->Text() != FShownName) {
        FShownName = EDTPanelDescriptionText->Text();
        scope->SetObjectDescription(FShownName);
    }
    scope->SetTimeSkewEnabled(CHBChannelTimeSkewCorrection->Checked());
    scope->SetUseTimeChannel(CHBUseTimeChannel->Checked());
    scope->SetShowToolbar(CHBShowToolbar->Checked());
    scope->SetTriggerType(RBTriggerPositive->Checked()   ? trtPos
                          : RBTriggerNegative->Checked() ? trtNeg
                                                         : trtOff);
    int bufferSize = 0;
    if (!TryStrToInt(EDTTriggerBufferSize->Text(), bufferSize))
        return refuse(EDTTriggerBufferSize, IntToStr(scope->TriggerBufferSize()));
    scope->SetTriggerBufferSize(bufferSize);
    double level = 0.0;
    if (!TryStrToFloat(EDTTriggerLevel->Text(), level)) return refuse(EDTTriggerLevel, FloatToStr(scope->TriggerLevel()));
    scope->SetTriggerLevel(static_cast<float>(level));
    // Without a selection the index is -1, and the panel keeps the channel it has. The two
    // position lists further down are treated the same way.
    if (CBTriggerChannel->ItemIndex() >= 0) scope->SetTriggerChannel(CBTriggerChannel->ItemIndex());
    double preTrigger = 0.0;
    if (!TryStrToFloat(EDTPreTriggerAmount->Text(), preTrigger))
        return refuse(EDTPreTriggerAmount, FloatToStr(scope->PreTrigger()));
    scope->SetPreTrigger(static_cast<float>(preTrigger));
    scope->SetFileName(EDTFileName->Text());
    scope->SetTriggerSingleShot(CHBSingleShot->Checked());
    scope->SetBypassTrigger(CHBDirectDisplay->Checked());
    scope->SetUseDateTimeXAxis(CHBUseDateTimeXAxis->Checked());
    scope->SetYMinFixed(CHBFixedYminForAutoscale->Checked());
    scope->SetDateTimeFormatString(EDTDateTimeString->Text());
    if (CBLegendPosition->ItemIndex() >= 0)
        scope->SetLegendPosition(static_cast<THVKLegendAlignment>(CBLegendPosition->ItemIndex()));
    scope->SetDisplayStyle(RBBandsMultiple->Checked() ? hvkMultiBand : hvkOneBand);
    scope->SetYAxisScale(RBAxisLogarithmic->Checked() ? axsLog : RBAxisdB->Checked() ? axsdB : axsLin);
    scope->SetXAxisScale(RBXAxisLogarithmic->Checked() ? axsLog : axsLin);
    if (CBPanelPosition->ItemIndex() >= 0)
        scope->SetCursorPanelPosition(static_cast<THVKLegendAlignment>(CBPanelPosition->ItemIndex()));
    scope->SetSaveMethod(RBCreateName->Checked()         ? hvkSaveCreateName
                         : RBUseName->Checked()          ? hvkSaveUseName
                         : RBOverwriteWarning->Checked() ? hvkSaveUseNameWarning
                                                         : hvkSaveShowDialog);
    scope->SetAutoscale(CHBAutoscale->Checked());
    scope->SetShowCursor(CHBShowCursor->Checked());
    scope->SetDisplayTriggerState(CHBShowTriggerState->Checked());
    // The preview panels are the only place where the chosen colours and the font are kept, so
    // they are read straight from there.
    scope->SetBandColor(PNLBandColor->Color());
    scope->SetBackgroundColor(PNLBackGroundColor->Color());
    scope->SetFont(PNLFont->Font());
    scope->SetUseEngUnits(CHBUseEngineeringUnits->Checked());
    scope->SetSaveAsAscii(RBSaveDataRVXAndASCII->Checked());
    scope->SetFullChannelPath(CBDisplayFullChannelPath->Checked());
    // The up-down follows its edit; a text it could not take is refused like the other numbers.
    int decimals = 0;
    // Comparing with the position catches numbers outside the range of the up-down: it starts at
    // 1, so a typed 0 parses well but cannot equal the position and is refused.
    if (!TryStrToInt(EDTCursorDecimal->Text(), decimals) || decimals != SPBTNEDTCursorDecimal->Position())
        return refuse(EDTCursorDecimal, IntToStr(scope->CursorDecimals()));
    scope->SetCursorDecimals(SPBTNEDTCursorDecimal->Position());
    scope->SetRVXFileDescription(MemoText(MEMRVXDescription));
    // Comes last, when every setting has been accepted and written. A refusal returns earlier and
    // so does not reach this call.
    scope->InitializeGrafyxgraph();
    return true;
}

void TFormZmWizPropPageOscilloscope::FormCloseQuery(TObject*, bool& CanClose) {
    // With the panel gone there is nothing to write, and the page may close. HasClosed is not
    // called here, so FShown stays set and the destructor makes the report.
    if (!Oscilloscope) return;
    const TModalResult result = ModalResult();
    if (result == PageOk || result == PageApply) {
        // A refused value keeps the page open for OK as well as for Apply, with the sheet of that
        // value in front.
        if (!WritePanel()) {
            CanClose = false;
            return;
        }
    }
    // Apply has written everything by now and only has to keep the page. The host is not told,
    // since the page is still in use.
    if (result == PageApply) {
        CanClose = false;
        return;
    }
    // Reached by OK after a successful write, and by Cancel and any other way of closing without
    // one. It clears FShown, so the destructor stays silent later.
    HasClosed();
}

void TFormZmWizPropPageOscilloscope::FormClose(TObject*, TCloseAction& Action) {
    // The handler is dropped before the form frees itself through caFree. After this the form must
    // not be used by whoever closed it.
    FHandler.reset();
    Action = caFree;
}

void TFormZmWizPropPageOscilloscope::CBTriggerChannelDropDown(TObject* Sender) { FillTriggerChannelComboBox(Sender); }

void TFormZmWizPropPageOscilloscope::TSTriggerShow(TObject*) { FillTriggerChannelComboBox(CBTriggerChannel); }

void TFormZmWizPropPageOscilloscope::TSTrigger2Show(TObject*) {
    // The trigger type is chosen on another sheet, so it is enough to bring this box up to date
    // whenever Next or Back leads here. RBTriggerClick does not touch it.
    CHBShowTriggerState->SetEnabled(!RBTriggerNoTrigger->Checked());
}

// Rebuilds the list from the channels the oscilloscope has at the moment and keeps the selection
// by name, since a channel's index can change when others are added or removed. It runs when the
// page is shown, when the trigger sheet is reached and each time the list drops down.
void TFormZmWizPropPageOscilloscope::FillTriggerChannelComboBox(TObject* Sender) {
    auto* combo = dynamic_cast<TComboBox*>(Sender);
    // Without a panel, a handler or a source the list and its selection are left as they are, not
    // emptied.
    if (!combo || !Oscilloscope || !FHandler || !FHandler->Source()) return;
    // Has to be read before Clear, which takes the selected entry away with the items.
    const std::string text = combo->Text();
    combo->Items()->Clear();
    const TXqMeasureLinkSelectEx* link = Oscilloscope->Link();
    for (int i = 0; i < Oscilloscope->GetChannelCount(); ++i) {
        if (const TXqMSExChannelInformation* channel = link->GetChannelList(i)) combo->Items()->Add(channel->Name);
    }
    const int remembered = combo->Items()->IndexOf(text);
    // With "B" selected and the channels now "A", "B", "C", the result is 1. If "B" is gone, the
    // first channel is taken, and with no channels at all the selection is -1, which WritePanel
    // passes over.
    combo->SetItemIndex(remembered >= 0 ? remembered : Oscilloscope->GetChannelCount() > 0 ? 0 : -1);
}

// The buffer size stays enabled without a trigger, because the buffer is filled even then, as the
// text of that choice says.
void TFormZmWizPropPageOscilloscope::RBTriggerClick(TObject*) {
    const bool triggered = RBTriggerPositive->Checked() || RBTriggerNegative->Checked();
    // The list type is spelled out because the controls are of different classes, and a bare list
    // in braces needs elements of one type.
    for (TControl* c : std::initializer_list<TControl*>{CBTriggerChannel, EDTTriggerLevel, SPBTNPreTriggerAmount,
                                                         EDTPreTriggerAmount})
        c->SetEnabled(triggered);
}

void TFormZmWizPropPageOscilloscope::CHBUseDateTimeXAxisClick(TObject* Sender) {
    if (auto* check = dynamic_cast<TCheckBox*>(Sender)) EDTDateTimeString->SetEnabled(check->Checked());
}

void TFormZmWizPropPageOscilloscope::PNLBandColorClick(TObject* Sender) {
    auto* panel = dynamic_cast<TPanel*>(Sender);
    if (!panel) return;
    TColor color = panel->Color();
    // The colour starts as the panel's own, so if the dialog leaves it unchanged, the steps below
    // just show the same colour again. The oscilloscope itself is not changed until WritePanel.
    TColorDialogForm::Execute(panel, nullptr, color);
    ShowColor(panel, color);
    panel->Invalidate();
}

void TFormZmWizPropPageOscilloscope::PNLFontClick(TObject* Sender) {
    auto* panel = dynamic_cast<TPanel*>(Sender);
    if (!panel) return;
    // The dialog opens with the font now shown on the panel, including a choice that has not been
    // applied yet. If the dialog is not confirmed, the panel keeps that font.
    FontDialog1->SetFont(panel->Font());
    if (FontDialog1->Execute()) ShowFont(panel, FontDialog1->Font());
}

void TFormZmWizPropPageOscilloscope::BTNBrowseForFilenameClick(TObject*) {
    // The present text goes in as the name to start from, and the result only replaces the text of
    // the edit. The oscilloscope gets the file name with the other settings in WritePanel.
    EDTFileName->SetText(SelectRVXSaveFileName(this, "", EDTFileName->Text()));
}

void TFormZmWizPropPageOscilloscope::BTNSelectAllChannelsClick(TObject*) { TVChannelTree->SetSelectAllNodes(); }

void TFormZmWizPropPageOscilloscope::Button1Click(TObject*) { TVChannelTree->UnSelectAllNodes(); }
