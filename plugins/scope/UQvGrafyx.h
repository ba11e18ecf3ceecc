#pragma once
// The oscilloscope panel: shows channels selected from one data source on an embedded chart, through
// a software trigger or directly, with y-band scaling, time-skew correction, a fixed or following x
// range and the chart's legend; everything a worksheet sets is also a named property.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/UHVKGrafyxTypes.h"
#include "framework/UGrafyxCommon.h"
#include "framework/URkTrigger.h"
#include "framework/XqMeasIntfEx.h"
#include "plugins/scope/UQvFramePacer.h"

class TFiler;
class TReader;
class TWriter;
class TFont;
class THVKDataObject;
class THVKDataObjectMemoryArray;
class THVKDataObjectsRVX;
class TXqMeasureLinkSelectEx;
class TXqMeasureSourceEx;
class TMMTimer;

// Scale and offset of one chart band, in percent: 200 shows half the range, an offset of 50 moves
// the curves up by a quarter of the shown span.
class TZmYBandScaling : public TObject {
    QV_CLASS(TZmYBandScaling, TObject)
public:
    double Scale = 100.0;
    double Offset = 0.0;
};

enum TQvOscilloscopeEvents { osBufferDisplayed, oCantWrite, oDifferentDataTypes };

class TQvOscilloscope : public TQvMSSink {
    QV_CLASS(TQvOscilloscope, TQvMSSink)
public:
    explicit TQvOscilloscope(TComponent* AOwner);
    ~TQvOscilloscope() override;

    // Panel operations.
    void DefineProperties(TFiler* Filer) override;
    void SetPanelEnable(bool Value) override;
    void LoadFinished() override;
    void PanelAddCompleted() override;
    void InitializeAfterPaste() override;
    TXqMeasureSourceEx* GetMeasureSource() override;
    // With "Use name" and "Use name with overwrite warning": the data file FileName gives, its side-car
    // and, with SaveAsAscii, its text copy.
    std::vector<std::string> OwnSavedFiles() const override;
    void SetMeasureSource(TXqMeasureSourceEx* Source) override;
    // Offers the property page to the host.
    void CallSetup() override;
    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);

    // Published settings.
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(const TFont* Value);
    bool TriggerSingleShot() const;
    void SetTriggerSingleShot(bool Value);
    float TriggerLevel() const;
    void SetTriggerLevel(float Value);
    int TriggerBufferSize() const;
    void SetTriggerBufferSize(int Value);
    TRkTriggerType TriggerType() const;
    void SetTriggerType(TRkTriggerType Value);
    int TriggerChannel() const;
    void SetTriggerChannel(int Value);
    bool DisplayTriggerState() const { return FDisplayTriggerState; }
    void SetDisplayTriggerState(bool Value);
    float PreTrigger() const { return FPreTrigger; }
    void SetPreTrigger(float Value);
    THVKLegendStyle LegendStyle() const;
    void SetLegendStyle(THVKLegendStyle Value);
    THVKLegendAlignment LegendPosition() const;
    void SetLegendPosition(THVKLegendAlignment Value);
    THVKDisplayStyle DisplayStyle() const { return FDisplayStyle; }
    void SetDisplayStyle(THVKDisplayStyle Value) { FDisplayStyle = Value; }
    THVKAxisScale YAxisScale() const { return FYAxisScale; }
    void SetYAxisScale(THVKAxisScale Value) { FYAxisScale = Value; }
    THVKAxisScale XAxisScale() const { return FXAxisScale; }
    void SetXAxisScale(THVKAxisScale Value) { FXAxisScale = Value; }
    bool Autoscale() const { return FAutoscale; }
    void SetAutoscale(bool Value);
    TColor BandColor() const;
    void SetBandColor(TColor Value);
    TColor BackgroundColor() const;
    void SetBackgroundColor(TColor Value);
    bool ShowCursor() const { return FShowCursor; }
    // Connects the cursors to the curves, or lets go of them.
    void SetShowCursor(bool Value);
    THVKLegendAlignment CursorPanelPosition() const;
    void SetCursorPanelPosition(THVKLegendAlignment Value);
    THVKSaveMethod SaveMethod() const { return FSaveMethod; }
    void SetSaveMethod(THVKSaveMethod Value) { FSaveMethod = Value; }
    const std::string& FileName() const { return FFileName; }
    // Stored with every "/" replaced by "-".
    void SetFileName(const std::string& Value);
    bool UseEngUnits() const { return FUseEngUnits; }
    void SetUseEngUnits(bool Value);
    bool SaveAsAscii() const { return FSaveAsAscii; }
    void SetSaveAsAscii(bool Value) { FSaveAsAscii = Value; }
    bool FullChannelPath() const { return FFullChannelPath; }
    void SetFullChannelPath(bool Value) { FFullChannelPath = Value; }
    int CursorDecimals() const { return FCursorDecimals; }
    // 0 to 17; anything else is ignored.
    void SetCursorDecimals(int Value);
    const std::string& RVXFileDescription() const { return FRVXFileDescription; }
    void SetRVXFileDescription(const std::string& Value) { FRVXFileDescription = Value; }
    bool BypassTrigger() const { return FBypassTrigger; }
    void SetBypassTrigger(bool Value) { FBypassTrigger = Value; }
    bool UseDateTimeXAxis() const { return FUseDateTimeXAxis; }
    void SetUseDateTimeXAxis(bool Value);
    const std::string& DateTimeFormatString() const { return FDateTimeFormatString; }
    void SetDateTimeFormatString(const std::string& Value);
    bool YMinFixed() const { return FYMinFixed; }
    void SetYMinFixed(bool Value);
    bool TimeSkewEnabled() const { return FTimeSkewEnabled; }
    void SetTimeSkewEnabled(bool Value) { FTimeSkewEnabled = Value; }
    bool UseTimeChannel() const { return FUseTimeChannel; }
    void SetUseTimeChannel(bool Value) { FUseTimeChannel = Value; }
    bool ShowToolbar() const { return FShowToolbar; }
    void SetShowToolbar(bool Value);

    // The owned parts.
    TQvGrafyxUI* Chart() const { return FChart; }
    TQvGrafyxToolbar* Toolbar() const { return FToolbar; }
    TQvGrafyxCursorPanel* CursorPanel() const { return FCursorPanel; }
    TRkTrigger* Trigger() const { return FTrigger.get(); }
    TXqMeasureLinkSelectEx* Link() const { return FLink.get(); }
    // The time data object and the channel data objects of live data (owned by the chart).
    THVKDataObjectMemoryArray* TimeDataObject() const { return FTimeDataObject; }
    int ChannelDataObjectCount() const { return static_cast<int>(FChannelObjects.size()); }
    THVKDataObjectMemoryArray* ChannelDataObject(int Index) const;
    // The panel's copies of the last shown block, for saving.
    const std::vector<std::vector<double>>& DataCopies() const { return FDataCopies; }
    const std::vector<double>& TimeCopy() const { return FTimeCopy; }
    // Per selected-channel position: the y range and visibility overrides.
    const std::vector<std::pair<double, double>>& MinMaxOverrides() const { return FMinMax; }
    const std::vector<bool>& VisibilityOverrides() const { return FVisibilities; }
    int BandScalingCount() const { return static_cast<int>(FBandScalings.size()); }
    TZmYBandScaling* BandScaling(int Band) const;
    int ActiveBand() const { return FActiveBand; }
    bool FixedXRange() const { return FFixedXRange; }
    double StartTime() const { return FStartTime; }
    const std::string& TriggerStateText() const { return FTriggerStateText; }
    bool TriggerStatePainted() const { return FPaintTriggerState; }
    const Variant& ActionList() const { return FActionList; }
    Variant GetActionEnumList() const { return FActionList; }

    // Data path and chart.
    void UpdateSelectedChannels();
    bool CheckChannelList(int Index) const;
    void DoUpdateSettings(TObject* Sender);
    void InitializeGrafyxgraph();
    void DoNewData(TObject* Link, const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                   const TRkDataDoubleArray& timechannel, double starttime);
    void DoOnTriggerData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                         const TRkDataDoubleArray& timechannel);
    void FormatYAxis();
    void SetTriggerMarker();
    void ChangeYAxisBandScaling(int Band);
    void UpdateBandAxisProperties();
    void UpdateTriggerStateLabel();
    void DoPaintLabel(TObject* Sender);

    // Actions.
    void DoRearmTrigger();
    void DoCaptureScale();
    void DoReset();
    void DoResetTriggerBuffer();
    void ClearDisplay();
    // Frees the curves, live or played, and the played file's reader.
    void ClearChart();

    // Data files.
    void DoSaveBuffer();
    void SaveBuffer(const std::string& Name);
    void PlayADataFile();
    // Shows the data file Reader has open, FLastFile, in the colours given (none: the file's own).
    void PlayRecordedDataFile(const std::vector<TColor>& Colors);
    static std::string GetDefaultDataDir();
    bool PlayedFileShown() const { return FPlayedFile; }
    const std::string& LastFile() const { return FLastFile; }
    THVKDataObjectsRVX* PlayedFile() const { return FPlayedReader.get(); }

    // Cursors, mouse and toolbar.
    void InitializeCursorPanel();
    void DoOnCursorPos1(TObject* Sender);
    void DoOnCursorPos2(TObject* Sender);
    void DoCurveChanged(TObject* Sender, int Cursor, TUpDownDirection Direction);
    void DoOnSelectedCursorIndexCHanged(TObject* Sender);
    void HVKGrafyxMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void HVKGrafyxMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void HVKGrafyxMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // Left and Right move the active cursor while the cursors show, by its plain or its Ctrl step.
    void HVKGrafyxKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void HVKGrafyxDblClick(TObject* Sender);
    void DoOnAutoscaleClick(TObject* Sender);
    void DoOnDefaultClick(TObject* Sender);
    void DoCaptureScaleClick(TObject* Sender);
    void DoOnCrossClick(TObject* Sender);
    void DoOnAxisSetupClick(TObject* Sender);
    void DoOnVisibleClick(TObject* Sender);
    void DoOnHoldClick(TObject* Sender);
    void DoOnPrintClick(TObject* Sender);
    bool Zoomed() const { return FZoomed; }

    // The stream properties.
    void ReadChannels(TReader& Reader);
    void WriteChannels(TWriter& Writer);
    void ReadChannelOverrides(TReader& Reader);
    void WriteChannelOverrides(TWriter& Writer);

protected:
    void Resize() override;

private:
    void RegisterProperties();
    // The trigger's pre-trigger samples: PreTrigger percent of its buffer size.
    void ApplyPreTrigger();
    // InitializeGrafyxgraph after a setting changed, keeping the x range written to the panel.
    void RebuildForSetting();
    // After the channel list was read: the data folder is made, a missing one offered to change.
    void CheckDataFolder();
    // A written FileName whose extension the data file drops for ".rvx" is told as a warning, since two
    // such names ("run1.5V", "run1.2V") save to one file.
    void TellFileNameCut();
    // FileName resolved against the project folder, with "/" between folders.
    std::string ResolvedFileName() const;
    // The resolved FileName with the extension ".rvx"; false (with CantWrite) when its folder is
    // missing and cannot be made.
    bool SaveFolderReady(std::string& Name);
    void WriteDataFile(const std::string& Name);
    // The files a save under Name writes: the data file and its side-car, and the text copy where one
    // is made; none for a copy of the shown file onto itself.
    std::vector<std::string> FilesOfSave(const std::string& Name) const;
    // The colours of the channels the selection link delivers, for the side-car.
    std::vector<TColor> SelectedColors() const;
    // A message box of a save: the panel and Caption, the file Name and Text.
    void ShowSaveMessage(const std::string& Caption, const std::string& Name, const std::string& Text);
    // The message of a save that failed: what was not written, and why when known.
    void ShowCannotCreateFile(const std::string& Name, const std::string& Reason);
    // The message of a data file Name saved without the Channels (named, quoted) that had no samples.
    void ShowChannelsLeftOut(const std::string& Name, const std::string& Channels);
    // The colours the side-car of the data file Name, open in Reader, gives its channels: none when there
    // is none; none, with a message, when it cannot be read or was saved with another data file.
    std::vector<TColor> SideCarColors(const std::string& Name, const THVKDataObjectsRVX& Reader);
    // The cursor read-out and the stored cursor values from where the cursors sit.
    void UpdateCursorValues();
    // The curves of the axis setup and the visibility list: the channel data objects, or every data
    // object of a played file.
    std::vector<THVKDataObject*> Curves() const;
    void BandLayout();
    // The band layout for the current style and curves, with the y axes and cursors that go with it.
    void RelayoutBands();
    void ApplyFont();
    void RedrawChart();
    void FormatYAxisOnFlickerCanvas();
    // Sets the x axis to Min .. Max, the maximum first when Min is not below the current maximum.
    void SetXAxisRange(double Min, double Max);
    void RestoreBandScalings();
    void ClearOverrides();
    // Extends the y range overrides to every selected channel, each new one its channel's range.
    void CoverMinMaxOverrides();
    void RemoveDynamicProperties();
    // Data object of a visibility or dB property: nullptr for none.
    THVKDataObject* ShownObject(int Index) const;
    void AfterVisibilityChange();
    // The shown time arrays of a block: converted to days when both time options are set.
    const TRkDataDoubleArray& ConvertedTime(const TRkDataDoubleArray& timechannel, double starttime);
    const TRkShortdefs& PrepareTimeSkew(const TRkShortdefs& shortdefs);

    // Host-visible properties: the writes, and the reads that are not a setting's own. A curve's
    // (Index: of the shown curves) or a band's property answers Null, or refuses a write, where there
    // is no such curve or band.
    void WriteLegendPosition(THVKLegendAlignment Value);
    void WriteDisplayStyle(THVKDisplayStyle Value);
    void WriteXAxisScale(int Item);
    void WriteYAxisScale(int Item);
    void WriteAutoScale(bool On);
    // The cursor panel's position, with the toolbar's button shown down where the panel shows.
    THVKLegendAlignment ShownCursorPanelPosition();
    void WriteCursorPanelPosition(THVKLegendAlignment Value);
    void WriteShowCursor(bool On);
    void WriteTriggerType(int Item);
    void WriteTriggerChannel(int Channel);
    void WriteFileName(const std::string& Value);
    Variant CursorValue(int Index) const;
    // An action by its index or its keyword.
    void WriteAction(const Variant& Value);
    void WriteChangeXAxis(bool Value);
    void WriteResetXAxis(bool Value);
    std::string WriteActiveBand(double Value);
    Variant BandOffset(int Band) const;
    void WriteBandOffset(int Band, double Offset);
    Variant BandScale(int Band) const;
    std::string WriteBandScale(int Band, double Scale);
    Variant CurveVisible(int Index) const;
    bool WriteCurveVisible(int Index, bool Visible);
    // None (0), all (1) or only one curve (2 and on) visible.
    void WriteCurvesVisible(int Item);
    Variant CurvedBReference(int Index) const;
    bool WritedBReference(int Index, double Reference);
    Variant CurvedBType(int Index) const;
    bool WritedBType(int Index, int Item);
    // The band scaling of a band, nullptr for none.
    TZmYBandScaling* BandScalingOfBand(int Band) const;

    TQvGrafyxUI* FChart = nullptr;
    // Live pictures reach the screen at most once a display frame; the timer ends a frame that a
    // picture waits for.
    TQvFramePacer FFramePacer;
    TMMTimer* FFrameTimer = nullptr;
    TQvGrafyxToolbar* FToolbar = nullptr;
    TQvGrafyxCursorPanel* FCursorPanel = nullptr;
    std::unique_ptr<TRkTrigger> FTrigger;
    std::unique_ptr<TXqMeasureLinkSelectEx> FLink;
    std::unique_ptr<TFont> FFont;

    THVKDataObjectMemoryArray* FTimeDataObject = nullptr;
    std::vector<THVKDataObjectMemoryArray*> FChannelObjects;
    // The selected-channel position each channel data object shows.
    std::vector<int> FObjectPositions;
    // The unit of each channel data object's samples: the channel's own, also where the object's
    // unit names the axis it is shown on (dB).
    std::vector<std::string> FSampleUnits;
    std::vector<std::unique_ptr<TZmYBandScaling>> FBandScalings;
    bool FHasBandList = false;
    std::vector<std::vector<double>> FDataCopies;
    // The positions of the last block that came without samples.
    std::vector<bool> FChannelsWithoutData;
    std::vector<double> FTimeCopy;

    bool FDisplayTriggerState = false;
    float FPreTrigger = 0.0f;
    THVKDisplayStyle FDisplayStyle = hvkOneBand;
    THVKAxisScale FYAxisScale = axsLin;
    THVKAxisScale FXAxisScale = axsLin;
    bool FAutoscale = false;
    TColor FBackgroundColor = clBtnFace;
    bool FShowCursor = false;
    THVKSaveMethod FSaveMethod = hvkSaveShowDialog;
    std::string FFileName;
    bool FUseEngUnits = true;
    bool FSaveAsAscii = false;
    bool FFullChannelPath = false;
    int FCursorDecimals = 3;
    std::string FRVXFileDescription;
    bool FBypassTrigger = false;
    bool FUseDateTimeXAxis = false;
    std::string FDateTimeFormatString = "hh:nn:ss";
    bool FYMinFixed = false;
    bool FTimeSkewEnabled = false;
    bool FUseTimeChannel = false;
    bool FShowToolbar = true;

    int FLastDisplayStyle = 3;
    THVKLegendAlignment FLastCursorPanelPosition = hvklalHide;
    int FActiveBand = 0;
    double FXAxisMin = 0.0;
    double FXAxisMax = 0.0;
    bool FFixedXRange = false;
    bool FChangeXAxis = false;
    bool FResetXAxis = false;
    int FLastAction = 0;
    int FYAxisVisible = 0;
    std::array<double, 4> FCursorValues{};
    std::vector<std::pair<double, double>> FMinMax;
    std::vector<bool> FVisibilities;
    std::vector<double> FdBReference;
    std::vector<double> FdBFactor;
    double FStartTime = 0.0;
    std::string FTriggerStateText;
    bool FPaintTriggerState = false;
    bool FRelayout = false;
    bool FZoomed = false;
    Variant FActionList;
    std::string FLastFile;
    bool FPlayedFile = false;
    std::unique_ptr<THVKDataObjectsRVX> FPlayedReader;
    bool FSideCarShown = false;  // the played file's side-car belongs to it: a copy takes it along
    // Mouse gesture state.
    bool FCursorDrag = false;
    bool FGesture = false;
    bool FPanning = false;
    TPoint FPanPoint;

    // Reused per block: shifted headers and converted time arrays.
    TRkShortdefs FSkewHeaders;
    std::vector<std::vector<double>> FTimeDays;
    TRkDataDoubleArray FTimeDaysView;
};

PUBLISHED(TQvOscilloscope, TQvMSSink,
          PROPERTY("Font", &TQvOscilloscope::GetFont, &TQvOscilloscope::SetFont),
          PROPERTY("TriggerSingleShot", &TQvOscilloscope::TriggerSingleShot, &TQvOscilloscope::SetTriggerSingleShot,
                   Default(false)),
          PROPERTY("TriggerLevel", &TQvOscilloscope::TriggerLevel, &TQvOscilloscope::SetTriggerLevel),
          PROPERTY("TriggerBufferSize", &TQvOscilloscope::TriggerBufferSize, &TQvOscilloscope::SetTriggerBufferSize,
                   Default(512)),
          PROPERTY("TriggerType", &TQvOscilloscope::TriggerType, &TQvOscilloscope::SetTriggerType, Default(trtOff)),
          PROPERTY("TriggerChannel", &TQvOscilloscope::TriggerChannel, &TQvOscilloscope::SetTriggerChannel,
                   Default(0)),
          PROPERTY("DisplayTriggerState", &TQvOscilloscope::DisplayTriggerState,
                   &TQvOscilloscope::SetDisplayTriggerState, Default(false)),
          PROPERTY("PreTrigger", &TQvOscilloscope::PreTrigger, &TQvOscilloscope::SetPreTrigger),
          PROPERTY("LegendStyle", &TQvOscilloscope::LegendStyle, &TQvOscilloscope::SetLegendStyle),
          PROPERTY("LegendPosition", &TQvOscilloscope::LegendPosition, &TQvOscilloscope::SetLegendPosition),
          PROPERTY("DisplayStyle", &TQvOscilloscope::DisplayStyle, &TQvOscilloscope::SetDisplayStyle,
                   Default(hvkOneBand)),
          PROPERTY("YAxisScale", &TQvOscilloscope::YAxisScale, &TQvOscilloscope::SetYAxisScale, Default(axsLin)),
          PROPERTY("XAxisScale", &TQvOscilloscope::XAxisScale, &TQvOscilloscope::SetXAxisScale, Default(axsLin)),
          PROPERTY("Autoscale", &TQvOscilloscope::Autoscale, &TQvOscilloscope::SetAutoscale, Default(false)),
          PROPERTY("BandColor", &TQvOscilloscope::BandColor, &TQvOscilloscope::SetBandColor, Idents("TColor")),
          PROPERTY("BackgroundColor", &TQvOscilloscope::BackgroundColor, &TQvOscilloscope::SetBackgroundColor,
                   Idents("TColor"), Default(clBtnFace)),
          PROPERTY("ShowCursor", &TQvOscilloscope::ShowCursor, &TQvOscilloscope::SetShowCursor, Default(false)),
          PROPERTY("CursorPanelPosition", &TQvOscilloscope::CursorPanelPosition,
                   &TQvOscilloscope::SetCursorPanelPosition, Default(hvklalHide)),
          PROPERTY("SaveMethod", &TQvOscilloscope::SaveMethod, &TQvOscilloscope::SetSaveMethod,
                   Default(hvkSaveShowDialog)),
          PROPERTY("FileName", &TQvOscilloscope::FileName, &TQvOscilloscope::SetFileName),
          PROPERTY("UseEngUnits", &TQvOscilloscope::UseEngUnits, &TQvOscilloscope::SetUseEngUnits, Default(true)),
          PROPERTY("SaveAsAscii", &TQvOscilloscope::SaveAsAscii, &TQvOscilloscope::SetSaveAsAscii, Default(false)),
          PROPERTY("FullChannelPath", &TQvOscilloscope::FullChannelPath, &TQvOscilloscope::SetFullChannelPath,
                   Default(false)),
          PROPERTY("CursorDecimals", &TQvOscilloscope::CursorDecimals, &TQvOscilloscope::SetCursorDecimals,
                   Default(3)),
          PROPERTY("RVXFileDescription", &TQvOscilloscope::RVXFileDescription,
                   &TQvOscilloscope::SetRVXFileDescription),
          PROPERTY("BypassTrigger", &TQvOscilloscope::BypassTrigger, &TQvOscilloscope::SetBypassTrigger,
                   Default(false)),
          PROPERTY("UseDateTimeXAxis", &TQvOscilloscope::UseDateTimeXAxis, &TQvOscilloscope::SetUseDateTimeXAxis,
                   Default(false)),
          PROPERTY("DateTimeFormatString", &TQvOscilloscope::DateTimeFormatString,
                   &TQvOscilloscope::SetDateTimeFormatString),
          PROPERTY("YMinFixed", &TQvOscilloscope::YMinFixed, &TQvOscilloscope::SetYMinFixed, Default(false)),
          PROPERTY("TimeSkewEnabled", &TQvOscilloscope::TimeSkewEnabled, &TQvOscilloscope::SetTimeSkewEnabled,
                   Default(false)),
          PROPERTY("UseTimeChannel", &TQvOscilloscope::UseTimeChannel, &TQvOscilloscope::SetUseTimeChannel,
                   Default(false)),
          PROPERTY("ShowToolbar", &TQvOscilloscope::ShowToolbar, &TQvOscilloscope::SetShowToolbar, Default(true)));
