#pragma once
// External signal-conditioning modules on one serial line: DAQP modules, whose input range, filter and
// remote mode are read and set, and PAD modules, whose type and input range are identified and whose
// channels are read as single values. Every call blocks its thread for the exchanges on the line.
//
// What a reply that does not come as it should costs, and how the line recovers: the model at the top
// of framework/UHVKDeweLine.h.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/UHVKDeweLine.h"
#include "platform/core/object.h"

enum THVKDeweModuleType : uint8_t {
    dmtNone, daqpDMM, daqpV, daqpUV, daqpBRIDGE, daqpCHARGE, daqpTRG, daqpFreq, padV8, padVTH8, padTH8, padRTD3
};
constexpr int DeweModuleTypeCount = padRTD3 + 1;

enum THVKDeweModuleInputRange : uint8_t {
    dirNone,
    dirDMM1000V, dirDMM400V, dirDMM200V, dirDMM100V, dirDMM40V, dirDMM10V,
    dirV50V, dirV10V, dirV5V, dirV1V, dirV0_1V, dirV0_01V,
    dirUV25mV, dirUV10mV, dirUV5mV, dirUV2_5mV, dirUV1mV, dirUV500UV,
    dirBRIDGE5mV, dirBRIDGE2mV, dirBRIDGE1mV, dirBRIDGE0_5mV, dirBRIDGE0_2mV, dirBRIDGE0_1mV,
    dirCHARGE0dB, dirCHARGE20dB, dirCHARGE40dB, dirCHARGE60dB,
    dirTRGF, dirTRGE, dirTRGD, dirTRGC, dirTRGB, dirTRGA,
    dirFREQ200kHz, dirFREQ100kHz, dirFREQ10kHz, dirFREQ5kHz, dirFREQ1kHz, dirFREQ100Hz,
    dirPDV8_10V, dirPDV8_5V, dirPDV8_1V, dirPDV8_500mV, dirPDV8_150mV, dirPDV8_20mA,
    dirPDVTH8_2_5V, dirPDVTH8_1V, dirPDVTH8_500mV, dirPDVTH8_100mV, dirPDVTH8_50mV, dirPDVTH8_15mV,
    dirPDVTH8_20mA, dirPDVTH8_J, dirPDVTH8_K, dirPDVTH8_T, dirPDVTH8_E, dirPDVTH8_R, dirPDVTH8_S,
    dirPDVTH8_B, dirPDVTH8_N, dirPDVTH8_C,
    dirPDTH8_K,
    dirPDRTD3_m100_100_a1, dirPDRTD3_0_100_a1, dirPDRTD3_0_200_a1, dirPDRTD3_0_600_a1,
    dirPDRTD3_m100_100_a2, dirPDRTD3_0_100_a2, dirPDRTD3_0_200_a2, dirPDRTD3_0_600_a2,
    dirPDRTD3_Ni100, dirPDRTD3_Ni120
};
constexpr int DeweInputRangeCount = dirPDRTD3_Ni120 + 1;

enum THVKDeweModuleFilterRange : uint8_t {
    firNone,
    firDMM20kHz, firDMM3kHz, firDMM1kHz, firDMM100Hz, firDMM10Hz,
    firV50kHz, firV10kHz, firV1kHz, firV100Hz, firV10Hz,
    firUV20kHz, firUV5kHz, firUV1kHz, firUV100Hz, firUV10Hz,
    firBRIDGE20kHz, firBRIDGE5kHz, firBRIDGE1kHz, firBRIDGE100Hz, firBRIDGE10Hz,
    firCHARGE20kHz, firCHARGE10kHz, firCHARGE5kHz, firCHARGE1kHz,
    firTRG1kHz, firTRG300Hz, firTRG100Hz, firTRG30Hz, firTRG10Hz,
    firFREQ200kHz, firFREQ100kHz, firFREQ10kHz, firFREQ5kHz, firFREQ1kHz, firFREQ100Hz
};
constexpr int DeweFilterRangeCount = firFREQ100Hz + 1;

// The kind of a DAQP status reply.
enum TIntModuleType { imtStandard, imtCharge, imtFreq };

// The ranges that belong to a type: from its first listed range to its last listed one, in enumeration
// order; both None for a type without such ranges.
template <class TRange>
struct THVKDeweRangeSpan {
    TRange First;
    TRange Last;
};

extern const std::array<const char*, DeweModuleTypeCount> DeweModuleTypeString;
extern const std::array<THVKDeweRangeSpan<THVKDeweModuleInputRange>, DeweModuleTypeCount> DeweInputRangeSpan;
extern const std::array<THVKDeweRangeSpan<THVKDeweModuleFilterRange>, DeweModuleTypeCount> DeweFilterRangeSpan;
extern const std::array<const char*, DeweInputRangeCount> DeweModuleInputRangeString;
extern const std::array<double, DeweInputRangeCount> DeweModuleInputRangeValue;  // full scale; 1 for no voltage
extern const std::array<uint16_t, DeweInputRangeCount> DeweModuleInputRangeCode;
extern const std::array<const char*, DeweFilterRangeCount> DeweModuleFilterRangeString;
extern const std::array<uint16_t, DeweFilterRangeCount> DeweModuleFilterRangeCode;

// Makes the wire of each line the bus opens.
using THVKDeweWireMaker = std::function<std::unique_ptr<THVKDeweWire>()>;

// The line, shared by the bus and its modules. The bus opens and closes it; a module on a closed line
// fails its exchanges.
using THVKDewePort = std::shared_ptr<THVKDeweLine>;

// One module at one bus address.
class THVKDeweModule : public TObject {
    QV_CLASS(THVKDeweModule, TObject)
public:
    THVKDeweModule(int Address, THVKDewePort Port);

    bool Remote() const { return FRemote; }
    int Address() const { return FAddress; }
    THVKDeweModuleFilterRange FilterRange() const { return FFilterRange; }
    THVKDeweModuleInputRange InputRange() const { return FInputRange; }
    THVKDeweModuleType ModuleType() const { return FModuleType; }
    int ChannelCount() const { return FChannelCount; }
    bool IsPAD() const { return FIsPAD; }

    std::string GetModuleTypeString() const;
    std::string GetInputRangeString() const;
    std::string GetFilterRangeString() const;
    double GetInputRangeValue() const;

    // Sends the DAQP configuration; the module keeps the three values only when it acknowledged them
    // with its own address.
    void UpdateConfiguration(THVKDeweModuleInputRange InputRange, THVKDeweModuleFilterRange FilterRange,
                             bool Remote);
    void SetInputRange(THVKDeweModuleInputRange Range);
    void SetFilterRange(THVKDeweModuleFilterRange Range);
    void SetRemote(bool Remote);
    // Step to the preceding (Next) or following (Previous) range while that stays in the type's span.
    void SetNextInputRange();
    void SetPreviousInputRange();
    void SetNextFilterRange();
    void SetPreviousFilterRange();
    void UpdateConfigurationPAD(THVKDeweModuleInputRange InputRange);
    // True with the channel's value when one was read; Value is left alone otherwise.
    bool ReadPADChannel(int Channel, double& Value);

private:
    friend class THVKDeweModules;

    THVKDewePort FPort;
    bool FRemote = false;
    int FAddress = 0;
    THVKDeweModuleFilterRange FFilterRange = firNone;
    THVKDeweModuleInputRange FInputRange = dirNone;
    THVKDeweModuleType FModuleType = dmtNone;
    int FChannelCount = 0;
    bool FIsPAD = false;
};

// Pauses and time-outs of the line in milliseconds.
struct THVKDeweTimings {
    int ReadTimeout = 100;  // a whole read
    int WriteTimeout = 30;  // a whole write
    int SettlePause = 50;   // after the carriage returns that wake the bus when the line opens
    int RetryPause = 50;    // between the attempts of adding one module
    int PADPause = 20;      // after each command of a PAD search
};

// The bus: the line, and the DAQP and PAD modules found on addresses 0 to 32.
class THVKDeweModules : public TObject {
    QV_CLASS(THVKDeweModules, TObject)
public:
    // Wire makes the wire of every line opened; by default a serial port.
    explicit THVKDeweModules(const THVKDeweTimings& Timings = THVKDeweTimings(), THVKDeweWireMaker Wire = {});
    ~THVKDeweModules() override;

    // Opens the line of port number Port (closing one already open); true when it could be opened. A
    // line opened on the device of the one it replaces still owes the readings that one owed, and
    // keeps what it knew of each channel.
    bool OpenComm(int Port);
    // Without an open line the searches and additions do nothing and answer false. A search answers
    // false as well when the line failed during it; PortError then says why.
    bool FindModules();
    bool AddModule(int Address);
    bool FindPADModules();
    bool AddModulePAD(int Address);

    // True when Reply is a DAQP status; a field that is not hexadecimal makes it none.
    static bool DecodeState(const std::string& Reply, TIntModuleType Kind, THVKDeweModuleType& Type,
                            THVKDeweModuleInputRange& InputRange, THVKDeweModuleFilterRange& FilterRange,
                            bool& Remote);
    // True when the configuration and name replies identify a PAD module.
    static bool DecodeStatePAD(const std::string& ConfigReply, const std::string& NameReply,
                               THVKDeweModuleType& Type, THVKDeweModuleInputRange& InputRange, int& ChannelCount);

    THVKDeweModule* GetModule(int Index) const;     // nullptr out of range
    THVKDeweModule* GetModulePAD(int Index) const;  // nullptr out of range
    int GetModuleCount() const { return static_cast<int>(FModules.size()); }
    int GetModuleCountPAD() const { return static_cast<int>(FModulesPAD.size()); }
    void Clear();

    bool PortOpen() const;
    // Why the line could not be opened or stopped working; empty while all is well.
    std::string PortError() const;

private:
    using TModuleList = std::vector<std::unique_ptr<THVKDeweModule>>;
    // One exchange with the module at an address: the module, or nullptr when it did not answer properly.
    using TQuery = std::function<std::unique_ptr<THVKDeweModule>(int Address)>;

    std::unique_ptr<THVKDeweModule> QueryDAQP(int Address, bool LeadingReturn);
    std::unique_ptr<THVKDeweModule> IdentifyPAD(int Address, int Pause);
    // Empties List and asks every address once.
    bool SearchAll(TModuleList& List, const TQuery& Query);
    // Up to three attempts, the line flushed before the first (and, when asked, before every) attempt.
    bool AddOne(TModuleList& List, int Address, bool FlushEachAttempt, const TQuery& Query);

    THVKDewePort FPort;
    TModuleList FModules;
    TModuleList FModulesPAD;
    bool FPortOpen = false;
    int FPortNumber = 0;
    THVKDeweTimings FTimings;
    THVKDeweWireMaker FWire;
};

// Exported for a host program that searches the modules itself: nothing in these libraries (the
// reference host included) creates, uses or frees it.
extern THVKDeweModules* FDeweModules;
