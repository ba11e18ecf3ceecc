#pragma once
// The analog-input panel: a data source over one analog-input module of a board, or of the
// simulated board "SampleSource". It mirrors the module's keyed properties as its own, adds
// "Actions" and seven properties per channel, turns the module's notifications into events, keeps
// a channel table from which its channel list is built, persists all of it in
// "QvDataSourcePropertiesEx", and hands each block of the module on, with counter and digital-input
// channels turned back into codes and one 0/1 channel per digital-input bit when asked.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/XqMeasureSourceEx.h"
#include "framework/XqNamedProperties.h"

class TBitmap;
class TFiler;
class TQvPropIniFile;
class TQvRkModule;
class TReader;
class TStringList;
class TWriter;

// Texts of the panel.
extern const char* const rsAnalogInput;
extern const char* const rsNoDeviceSelected;
extern const char* const rsDigitalInputCombined;
extern const char* const rsDigitalInput;
extern const char* const rsBit;

// The flags of the channel table's rows: analog inputs, and the digital input, counter halves and
// bit channels.
inline const TXqMSChannelFlags AnalogChannelFlags{msexArrayData, msexADChannel};
inline const TXqMSChannelFlags DigitalChannelFlags{msexArrayData, msexDIGINData};

// One row of the channel table.
struct TQvZmChannelInfo {
    bool IsBitChannel = false;
    int32_t ChannelPos = 0;  // in the module's channel numbering; -1 for bit channels
    int32_t BitNumber = 0;   // the digital-input bit of a bit channel
    std::string Origin;
    std::string Name;
    std::string Unit;
    TColor Color = 0;
    double Min = 0.0;
    double Max = 0.0;
    // Two points: ScalFromX maps to ScalToX, ScalFromY to ScalToY.
    double ScalFromX = 0.0;
    double ScalFromY = 0.0;
    double ScalToX = 0.0;
    double ScalToY = 0.0;
    bool AutoRange = false;
    TXqMSChannelFlags Flags;
};

// One channel row as an object: the data of the wizard page's check-list entries and the holder of a
// row while stored channel sections are read.
class TQvZmDigInLBInfo : public TObject {
    QV_CLASS(TQvZmDigInLBInfo, TObject)
public:
    TQvZmDigInLBInfo() = default;
    explicit TQvZmDigInLBInfo(const TQvZmChannelInfo& Row) : Info(Row) {}
    TQvZmChannelInfo Info;
};

// The panel's event handles.
enum TQvEventADSubSystem {
    evadStarted,
    evadBufferOverrun,
    evadQueueDone,
    evadQueueStopped,
    evadStopped,
    evadBufferDone
};

class TQvRkADPanel : public TXqMeasureSourceEx {
    QV_CLASS(TQvRkADPanel, TXqMeasureSourceEx)
public:
    explicit TQvRkADPanel(TComponent* AOwner);
    ~TQvRkADPanel() override;

    // Published.
    int NrOfDigitalInputChannels() const { return FNrOfDigitalInputChannels; }
    bool ReadDigitalInput() const { return FReadDigitalInput; }
    void SetReadDigitalInput(bool Value);
    bool SplitDigitalInput() const { return FSplitDigitalInput; }
    void SetSplitDigitalInput(bool Value) { FSplitDigitalInput = Value; }
    bool SelectAll() const { return FSelectAll; }
    void SetSelectAll(bool Value) { FSelectAll = Value; }
    void IgnoreVersion(const std::string&) {}

    void DefineProperties(TFiler* Filer) override;
    void Loaded() override;
    void LoadFinished() override;
    // Offers the wizard page to the host.
    void CallSetup() override;
    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);

    // Frees the module and closes the board it had open.
    void ClearSubsystem();
    bool IsSampleSource() const;
    std::string PrefixOrigin() const;
    std::string PrefixName() const;
    // The channel position at which the module's digital input is read (the counters follow it);
    // without a module none, so every stored row counts as an analog input.
    int64_t DigitalInPosition() const;
    int OrigNameToChannel(const std::string& Origin) const;
    // A new table row for the module's channel at that position, of the kind the position has
    // (analog input, digital input or counter half), with its default name, unit and range.
    TQvZmChannelInfo NewChannelRow(int64_t Position) const;
    // Gives each entry of the module's channel-gain list that has no table row one, as the module
    // appends the digital input's entry while its own "ReadDigitalIn" is set: the table describes
    // every channel the module delivers, and what is saved reads back.
    void TakeModuleListRows();
    // Why "Actions" cannot be written without a module.
    std::string NoModuleReason() const;
    // Registers the panel's properties and events anew.
    void DoRegisterUpdate();
    // Takes a channel description's settings into its table row and its module channel, then
    // rebuilds the channel list.
    void SearchAndUpdateChannel(const TXqMSExChannelInformation& Info);
    void CopySubSysChannelListToPanelChannelList();
    // NrOfDigitalInputChannels, the DIO position and ReadDigitalInput from Dio.ini beside the program;
    // why the digital input is not read (no Dio.ini, no section for the board's driver, a file that is
    // not valid), empty when Dio.ini describes the board.
    std::string ReadDIOBoardData();
    void WritePropertiesEx(TWriter& Writer);
    // Raises EQvRkTrellion (code 1) when the board's analog-input subsystem cannot be taken.
    void ReadPropertiesEx(TReader& Reader);

    // The properties: "Actions" (none without a module, whose write is refused) and, for each
    // channel (Channel: its index), its range, scaling, unit, colour and gain (Null, or a write
    // refused, for a channel the panel lacks).
    Variant ActionValue() const;
    bool WriteAction(const Variant& Value);
    Variant ChannelMin(int Channel);
    TXqTaking WriteChannelMin(int Channel, double Value);
    Variant ChannelMax(int Channel);
    TXqTaking WriteChannelMax(int Channel, double Value);
    Variant ChannelScale(int Channel);
    bool WriteChannelScale(int Channel, double Scale);
    Variant ChannelOffset(int Channel);
    bool WriteChannelOffset(int Channel, double Offset);
    Variant ChannelUnit(int Channel);
    // A unit the capture cannot hold is told as a warning, and the channel keeps its own.
    bool WriteChannelUnit(int Channel, const std::string& Unit);
    Variant ChannelColor(int Channel);
    bool WriteChannelColor(int Channel, TColor Color);
    Variant ChannelGain(int Channel);
    bool WriteChannelGain(int Channel, int Item);
    bool ChannelInRange(int Index) const;

    // Module callbacks.
    void DoItemsChanged(TObject* Sender);
    void DoRefreshNeeded(TObject* Sender);
    void CombineAndSendData(TObject* Sender, const TRkShortdefs& shortdefs, TRkDataDoubleArray& data,
                            TRkDataDoubleArray& timechannel, double starttime);
    void SplitDigitalChannelData(const TRkShortdef& SourceHeader, const TRkDataDouble& Source,
                                 const TXqMSExChannelInformation& DigitalInput, const TXqMSExChannelInformation& Bit,
                                 TRkShortdef& OutHeader, TRkDataDouble& Out);
    void DoOnStarted(TObject* Sender);
    void DoOnStopped(TObject* Sender);
    void DoOnBufferDone(TObject* Sender);
    void DoOnBufferOverrun(TObject* Sender);
    void DoOnQueueDone(TObject* Sender);
    void DoOnQueueStopped(TObject* Sender);
    // The module's error text (a failed start, stop, abort or read) goes to the panel's event links as
    // an error, so that whoever runs the panel can tell a failure from a quiet run.
    void DoOnError(TObject* Sender, const std::string& Error);

    // State, for the wizard page and tests.
    TQvRkModule* Module() const { return FModule.get(); }
    const std::string& BoardName() const { return FBoardName; }
    int32_t SubsystemNumber() const { return FSubsystemNumber; }
    uint32_t DriverHandle() const { return FDriverHandle; }
    uint32_t SubsystemHandle() const { return FSubsystemHandle; }
    int32_t StoredAction() const { return FStoredAction; }
    const TStringList& ClockFrequencies() const { return *FClockFrequencies; }
    const std::vector<TQvZmChannelInfo>& ChannelTable() const { return FChannelTable; }
    int32_t DIOPosition() const { return FDIOPosition; }
    int32_t Resolution() const { return FResolution; }
    int32_t EncodingCopy() const { return FEncodingCopy; }
    void SetEncodingCopy(int32_t Value) { FEncodingCopy = Value; }
    double RangeMin() const { return FRangeMin; }
    double RangeMax() const { return FRangeMax; }

protected:
    // The wizard page chooses the board and sets the module and the channel table up directly.
    friend class TFormWizardPropertyPageADIn;
    // The module's window and the panel's callbacks on it.
    void BindModule();
    // The texts of the clock rates the module offers.
    void FillClockFrequencies();
    // The module of the simulated board's analog input; the panel's own settings are the module's
    // from now on.
    void TakeSampleSource(int32_t Subsystem);
    // The module of an analog-input subsystem of the board this panel has just opened, whose settings
    // are the panel's from now on. When it cannot be created the board is closed and the error passes on.
    void TakeBoardSubsystem(uint32_t Board, int32_t Subsystem);

    // The user cannot resize the panel; only the panel sets its size.
    bool CanResize(int& NewWidth, int& NewHeight) override;
    void Paint() override;

private:
    // The module's property item of that key, or nullptr.
    TXqPropertyItem* ModuleItem(const std::string& Key) const;
    // Through the module's own handler of the channel-gain list.
    int32_t ModuleCGL(bool get, Variant& value);
    // The gain texts of a board module; the one text "1" otherwise.
    Variant GainTexts();
    // The module recomputes its conversion after a scaling change, and a running one applies it at once.
    void PrepareConversion();
    void BindNotifications();
    int32_t StopValue() const { return 2; }
    // The channel description of that index, or nullptr when the index is out of range.
    TXqMSExChannelInformation* ChannelAt(int Index);
    // Applies the change to the channel of that index and rebuilds the channel list; false where the
    // panel lacks the channel.
    template <class Change>
    bool ChangeChannel(int Channel, Change Apply);
    // Value as the channel's range's minimum (else maximum); a range whose minimum would not be below
    // its maximum is refused with why.
    TXqTaking WriteRangeEnd(int Channel, double Value, bool Minimum);
    // The stored channel-gain entries, in stored order, their channels, and the number of bit-channel
    // sections.
    struct TStoredChannels {
        std::vector<std::string> Entries;
        std::set<int64_t> Channels;
        int Bits = 0;
    };
    static TStoredChannels StoredChannels(const TQvPropIniFile& Ini);
    // Refuses a channel section that describes none of the stored entries' channels, or one described
    // twice. Checked after the module took the list, which names a channel the board lacks itself.
    static void CheckChannelSections(const TQvPropIniFile& Ini, const TStoredChannels& Stored);
    // The stored list as the module's channel-gain list; refused when the module does not take it whole.
    void TakeStoredChannelGainList(const std::vector<std::string>& Texts);
    // Tells that a stored channel-gain list out of ascending channel order is scanned in ascending order.
    void TellScanOrder(const std::vector<std::string>& Stored, const std::vector<std::string>& Taken);
    // Tells that the module took another buffer size than the stored one, a multiple of its list's entries.
    void TellBufferSize(int64_t Stored);
    // Keeps the stored digital-input settings for the save, and tells so, where the load could not take
    // them (Reason: why the digital input is not read): a project moved to a board that Dio.ini does not
    // describe reads no digital input, and gets it back where Dio.ini does.
    void KeepStoredDigitalInput(const TQvPropIniFile& Ini, const std::string& Reason);
    // Tells each stored channel-gain entry (Stored as stored, Ordered as given to the module) the module
    // took otherwise (a gain it has not, an inhibit it does not do) and each inhibited entry, which
    // delivers no samples.
    void TellChannelList(const std::vector<std::string>& Stored, const std::vector<std::string>& Ordered);
    // Whether the module setting Key acts under the settings in force (a divider with an external clock).
    bool Acts(const std::string& Key) const;
    // Forgets the kept stored text of Key, of the digital input's settings when Key is one, and of the
    // settings that act under Key: set anew, they are what the project holds.
    void ForgetKept(const std::string& Key);
    // Tells a stored module setting the module does not take, with the key, the stored value, the
    // module's reason if it gave one, and the value in force.
    void TellNotTaken(const TXqPropertyItem& Item, const std::string& Stored, const std::string& Reason);
    // Tells a board's clock shared by the entries of its channel-gain list, with the rate each gets.
    void TellSharedClock();
    // A message box of the load: what the panel found, and what it does instead.
    void TellLoad(const std::string& Caption, const std::string& What, const std::string& Instead);
    // The stored buffer count and size as a pair, whatever order the module lists them in; refused
    // with the keys and the reason when they are beyond the module's bounds. Answers the stored size;
    // none when the module has no buffer queue.
    std::optional<int64_t> RestoreBufferQueue(const TQvPropIniFile& Ini);
    // The stored clock, in its place among the settings; one the module does not take gives way to
    // the nearest it takes (of the rates it offers and the ends of a board's throughput), of which a
    // message box tells with the key and both clocks. Refused with the key when it is no number.
    void RestoreClock(const TQvPropIniFile& Ini, TXqPropertyItem& Item);
    // A module property as the panel registers it: a write the module refuses is told to the panel's
    // links as a warning with the module's reason, or with what was refused when the module gave
    // none, so that whoever wrote it learns why.
    TXqNamedProperty ModuleRow(const TXqPropertyItem& Item);
    TXqTaking WriteModuleSetting(const TXqPropertyGetSet& Handler, const std::string& Key, Variant Value);
    // Why the module refused the write it refused last: its reason, taken, or that it does not take
    // Asked where it gave none.
    std::string RefusalOf(const std::string& Asked);
    // The per-channel properties of the panel's channels from First on.
    void RegisterChannelProperties(int First);
    // SearchAndUpdateChannel with the description of a table row.
    void SearchAndUpdateChannel(const TQvZmChannelInfo& Row);
    void ReadSettings(const TQvPropIniFile& Ini, int LineCount);
    void CreateModule(const TQvPropIniFile& Ini);
    void RestoreModuleProperties(const TQvPropIniFile& Ini, int LineCount);
    void ReadChannelSections(const TQvPropIniFile& Ini, int Rows);
    void ReadBitChannelSections(const TQvPropIniFile& Ini, int First, int Count);
    void WriteModuleSettings(TQvPropIniFile& Ini);
    // Codes of values in the panel's resolution, range and encoding, halves to even.
    struct TCodeScale {
        double Factor;
        double Offset;
        double Code(double Value) const { return std::nearbyint((Value - Offset) * Factor); }
    };
    TCodeScale CodeScale() const;
    void SetPanelSize(int Width, int Height);

    int32_t FNrOfDigitalInputChannels = 0;
    bool FReadDigitalInput = false;
    bool FSplitDigitalInput = false;
    bool FSelectAll = false;

    std::unique_ptr<TBitmap> FClientBitmap;
    std::string FBoardName;
    int32_t FSubsystemNumber = 0;
    uint32_t FDriverHandle = 0;
    bool FBoardOpen = false;  // the driver handle is a board this panel opened
    std::string FOpenFailure;  // the driver's reason the board could not be opened, if it could not
    bool FSizing = false;     // the panel sets its own size
    uint32_t FSubsystemHandle = 0;
    std::unique_ptr<TQvRkModule> FModule;
    // The stored settings of a panel that read them without getting a module (no board named, or one
    // not there), written back as they are until the panel takes a module.
    std::unique_ptr<TStringList> FKeptSettings;
    // The stored settings (key, text) a load could not take and keeps: the digital input's, and those
    // that do not act under the settings in force; saved as they came until set anew (or the setting
    // they act under is) or the module changes.
    std::vector<std::pair<std::string, std::string>> FKeptStored;
    Variant FActionItems;
    int32_t FStoredAction = 0;
    std::unique_ptr<TStringList> FClockFrequencies;
    std::vector<TQvZmChannelInfo> FChannelTable;
    int32_t FDIOPosition = 0;
    int32_t FResolution = 0;
    int32_t FEncodingCopy = 0;
    double FRangeMin = 0.0;
    double FRangeMax = 0.0;
};

// The design-time registration: the panel on the component palette page "Qv".
namespace QvADinPanel {
void Register();
}

PUBLISHED(TQvRkADPanel, TXqMeasureSourceEx,
          PROPERTY("NrOfDigitalInputChannels", &TQvRkADPanel::NrOfDigitalInputChannels, nullptr),
          PROPERTY("ReadDigitalInput", &TQvRkADPanel::ReadDigitalInput, &TQvRkADPanel::SetReadDigitalInput),
          PROPERTY("SplitDigitalInput", &TQvRkADPanel::SplitDigitalInput, &TQvRkADPanel::SetSplitDigitalInput),
          PROPERTY("SelectAll", &TQvRkADPanel::SelectAll, &TQvRkADPanel::SetSelectAll),
          PROPERTY("Version", &TQvRkADPanel::Version, &TQvRkADPanel::IgnoreVersion));
