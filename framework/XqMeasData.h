#pragma once
// The block format of measured data (per-channel headers, sample buffers, time channels), the channel
// description, and the small name, file-name, variant and header-text functions that sources, links
// and acquisition modules share.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/variant.h"
#include "platform/gfx/color.h"
#include "platform/stream/sets.h"

class TObject;
class TStringList;

// One channel buffer of a block. A buffer has one owner at a time: the producer allocates it with
// AllocDataDouble, the block's consumer frees it with FreeDataDouble.
struct TRkDataDouble {
    double* Data = nullptr;
    int32_t Count = 0;
};
using TRkDataDoubleArray = std::vector<TRkDataDouble>;
using TRkDataDoubleArraySingleValue = std::vector<double>;

// A buffer of Count values (zeroed); Count <= 0 gives the empty entry.
TRkDataDouble AllocDataDouble(int32_t Count);
// A new buffer of the same count holding the same values.
TRkDataDouble CopyDataDouble(const TRkDataDouble& Entry);
// Frees the buffer and leaves the entry (none, 0).
void FreeDataDouble(TRkDataDouble& Entry);
void FreeDataDoubleArray(TRkDataDoubleArray& Entries);
// Whether the entry holds at least one value.
inline bool HasValues(const TRkDataDouble& Entry) { return Entry.Data && Entry.Count > 0; }

// The header of one channel in one block.
struct TRkShortdef {
    int32_t Channel = 0;
    double XStart = 0.0;
    double XEnd = 0.0;
    int64_t TimeStamp = 0;  // 100-ns units since 1601-01-01
    int32_t BlockCounter = 0;
    double Factor = 0.0;
    double Offset = 0.0;
    int32_t Kind = 0;
    double TimeSkew = 0.0;
};
using TRkShortdefs = std::vector<TRkShortdef>;

// A block as every receiver gets it: headers, data buffers, time-channel buffers, start time (days).
using TXqNotifyDataEx = std::function<void(TObject* Link, const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                                           const TRkDataDoubleArray& timechannel, double starttime)>;

enum TXqMSChannelFlag {
    msexSingleValue,
    msexArrayData,
    msexTimeData,
    msexFrequencyData,
    msexVirtualChannel,
    msexTANDRIXChannel,
    msexADChannel,
    msexFFTArrayData,
    msexDIGINData,
    msexControlData
};
using TXqMSChannelFlags = TSet<TXqMSChannelFlag>;

enum _TXqVTOperation {
    xqvtNone,
    xqvtSum,
    xqvtSubtract,
    xqvtProduct,
    xqvtDivision,
    xqvtAverage,
    xqvtFirst,
    xqvtLast,
    xqvtMin,
    xqvtMax,
    xqvtRMS,
    xqvtDev,
    xqvtExtended,
    xqvtFFT,
    xqvtTwoPoint,
    xqvtPolyLin,
    xqvtDigitalSplit,
    xqvtInverse
};

// A digital split takes bit numbers modulo 32, so a digital input has at most this many bits to tell
// apart.
constexpr int32_t MaxDigitalInputBits = 32;
// A digital-input bit count as stored, at most MaxDigitalInputBits (one below 0 gives no bits).
constexpr int32_t DigitalInputBitCount(int32_t Count) {
    return Count < MaxDigitalInputBits ? Count : MaxDigitalInputBits;
}
// The bit of a code that a digital split tests for a bit number: any number modulo 32, -1 being bit 31.
constexpr unsigned DigitalSplitBit(int64_t BitNumber) { return static_cast<unsigned>(BitNumber & 31); }

class TXqMSExChannelInformation {
public:
    TXqMSExChannelInformation() = default;
    // Copies every field except Gain.
    explicit TXqMSExChannelInformation(const TXqMSExChannelInformation& Other);
    TXqMSExChannelInformation& operator=(const TXqMSExChannelInformation&) = delete;
    // Copies every field except Gain into this description.
    void AssignAllButGain(const TXqMSExChannelInformation& Other);

    std::string OrigName;
    std::string Name;
    std::string Unit;
    double Min = 0.0;
    double Max = 0.0;
    TXqMSChannelFlags Flags;
    TColor Color = 0;
    uint32_t Handle = 0;
    _TXqVTOperation Operation = xqvtNone;
    int32_t OperationParam = 0;
    int32_t Input1 = 0;
    std::string Input1Name;
    int32_t Input2 = 0;
    std::string Input2Name;
    double ScaleX1 = 0.0;
    double ScaleX2 = 1.0;
    double ScaleY1 = 0.0;
    double ScaleY2 = 1.0;
    double Scale = 0.0;
    double Offset = 0.0;
    std::array<double, 7> Coefficients{};
    bool AutoRange = true;
    int32_t Gain = 0;
};

// Name helpers.
int GetPostfixNumberFromName(const std::string& Name);
std::string GetPostfixStringFromName(const std::string& Name);
std::string GetChannelPartFromChannelName(const std::string& Name);
bool ExistDoubleChannelPartEntries(const TStringList& List);
bool FindChannelPartOriginIndex(const TStringList& List, const std::string& Name, int& Index, bool Exact);
// Orders by exact name comparison: -1, 0 or 1.
int theCompare(const std::string& Item1, const std::string& Item2);
int theTargetCompare(const std::string& Item1, const std::string& Item2);

// A name with a drive part or an absolute path stays; any other is taken relative to the folder of
// the current project file.
std::string ExtendFilename(const std::string& Name);

// The variant conversion, reading a float text written with "." whatever the decimal separator is.
Variant HVKVarAsType(const Variant& Value, TVarType VarType);

// A header as text: Channel XStart XEnd TimeStamp BlockCounter Factor Offset Kind, one blank apart,
// numbers with ".".
std::string CreateShortDef(uint32_t Channel, double XStart, double XEnd, uint32_t TimeLow, uint32_t TimeHigh,
                           uint32_t BlockCounter, double Factor, double Offset, int32_t Kind);
bool ParseShortItemDef(const std::string& Text, int32_t& Channel, double& XStart, double& XEnd, int32_t& TimeLow,
                       int32_t& TimeHigh, int32_t& BlockCounter, double& Factor, double& Offset, int32_t& Kind);
