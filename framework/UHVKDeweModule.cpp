/*
 * Talks to DAQP and PAD modules through short text commands on one serial line. The bus opens the
 * line, queries addresses, decodes the replies with the range tables and lists an object for each
 * proper answer. Those objects share the line with the bus and send later changes and channel
 * reads themselves. The tables are indexed by the enumerations; codes repeat between module types,
 * so a code has a meaning only within the span of its type. Open the line before searching, and
 * search again after reopening it, because modules found earlier stay tied to the line that was
 * closed.
 */
#include "framework/UHVKDeweModule.h"

#include <algorithm>
#include <iterator>

#include "platform/core/sysutils.h"
#include "platform/os/serialport.h"

THVKDeweModules* FDeweModules = nullptr;

namespace {

struct TInputRangeRow {
    const char* Text;
    double Value;
    // Sent as two hexadecimal digits in a configuration command and compared with the same field
    // of a status reply.
    uint16_t Code;
};

// Row i describes the enumerator with value i, so the rows must keep the order of
// THVKDeweModuleInputRange. Texts and codes repeat: 0x01 is 400V for a DAQP-DMM, 10V for a DAQP-V
// and 10mV for a DAQP-µV.
constexpr TInputRangeRow InputRangeRows[] = {
    {"Unassigned", 0, 0xFF},
    // DAQP-DMM
    {"1000V", 1000, 0x00}, {"400V", 400, 0x01}, {"200V", 200, 0x02}, {"100V", 100, 0x03}, {"40V", 40, 0x04},
    {"10V", 10, 0x05},
    // DAQP-V
    {"50V", 50, 0x00}, {"10V", 10, 0x01}, {"5V", 5, 0x02}, {"1V", 1, 0x03}, {"0.1V", 0.1, 0x04},
    {"0.01V", 0.01, 0x05},
    // DAQP-µV
    {"25mV", 0.025, 0x00}, {"10mV", 0.01, 0x01}, {"5mV", 0.005, 0x02}, {"2.5mV", 0.0025, 0x03},
    {"1mV", 0.001, 0x04}, {"500µV", 0.0005, 0x05},
    // DAQP-Bridge
    {"5mV", 0.005, 0x00}, {"2mV", 0.002, 0x01}, {"1mV", 0.001, 0x02}, {"0.5mV", 0.0005, 0x03},
    {"0.2mV", 0.0002, 0x04}, {"0.1mV", 0.0001, 0x05},
    // DAQP-Charge
    {"0dB", 1, 0x00}, {"20dB", 10, 0x01}, {"40dB", 100, 0x02}, {"60dB", 1000, 0x03},
    // DAQP-TRG
    {"Range F", 1, 0x05}, {"Range E", 1, 0x04}, {"Range D", 1, 0x03}, {"Range C", 1, 0x02}, {"Range B", 1, 0x01},
    {"Range A", 1, 0x00},
    // DAQP-Freq
    {"200 kHz", 1, 0x00}, {"100 kHz", 1, 0x01}, {"10 kHz", 1, 0x02}, {"5 kHz", 1, 0x03}, {"1 kHz", 1, 0x04},
    {"100 Hz", 1, 0x05},
    // PAD-V8
    {"10V", 10, 0x08}, {"5V", 5, 0x09}, {"1V", 1, 0x0A}, {"500mV", 0.5, 0x0B}, {"150mV", 0.15, 0x0C},
    {"20mA", 0.02, 0x0D},
    // PAD-VTH8
    {"2.5V", 2.5, 0x00}, {"1V", 1, 0x01}, {"500mV", 0.5, 0x02}, {"100mV", 0.1, 0x03}, {"50mV", 0.05, 0x04},
    {"15mV", 0.015, 0x05}, {"20mA", 0.02, 0x06}, {"CJC J", 1, 0x0E}, {"CJC K", 1, 0x0F}, {"CJC T", 1, 0x10},
    {"CJC E", 1, 0x11}, {"CJC R", 1, 0x12}, {"CJC S", 1, 0x13}, {"CJC B", 1, 0x14}, {"CJC N", 1, 0x15},
    {"CJC C", 1, 0x16},
    // PAD-TH8
    {"CJC K", 1, 0x0F},
    // PAD-RTD3
    {"Pt100 -100..100°C a=0.00385", 1, 0x20}, {"Pt100 0..100°C a=0.00385", 1, 0x21},
    {"Pt100 0..200°C a=0.00385", 1, 0x22}, {"Pt100 0..600°C a=0.00385", 1, 0x23},
    {"Pt100 -100..100°C a=0.003916", 1, 0x24}, {"Pt100 0..100°C a=0.003916", 1, 0x25},
    {"Pt100 0..200°C a=0.003916", 1, 0x26}, {"Pt100 0..600°C a=0.003916", 1, 0x27},
    {"Ni100 0..100°C", 1, 0x28}, {"Ni120 0..100°C", 1, 0x29},
};
// Catches a missing or extra row, but not two rows in the wrong order.
static_assert(std::size(InputRangeRows) == DeweInputRangeCount);

struct TFilterRangeRow {
    const char* Text;
    uint16_t Code;
};

// Same rule as the input table: the row number is the value in THVKDeweModuleFilterRange. The
// codes need not be consecutive, as the charge rows show, so a code cannot be computed from a
// position in the span.
constexpr TFilterRangeRow FilterRangeRows[] = {
    {"Unassigned", 0xFF},
    // DAQP-DMM
    {"20kHz", 0x00}, {"3kHz", 0x01}, {"1kHz", 0x02}, {"100Hz", 0x03}, {"10Hz", 0x04},
    // DAQP-V
    {"50kHz", 0x00}, {"10kHz", 0x01}, {"1kHz", 0x02}, {"100Hz", 0x03}, {"10Hz", 0x04},
    // DAQP-µV
    {"20kHz", 0x00}, {"5kHz", 0x01}, {"1kHz", 0x02}, {"100Hz", 0x03}, {"10Hz", 0x04},
    // DAQP-Bridge
    {"20kHz", 0x00}, {"5kHz", 0x01}, {"1kHz", 0x02}, {"100Hz", 0x03}, {"10Hz", 0x04},
    // DAQP-Charge
    {"20kHz", 0x7F}, {"10kHz", 0x74}, {"5kHz", 0x63}, {"1kHz", 0x0F},
    // DAQP-TRG
    {"1kHz", 0x00}, {"300Hz", 0x01}, {"100Hz", 0x02}, {"30Hz", 0x03}, {"10Hz", 0x04},
    // DAQP-Freq
    {"200 kHz", 0x00}, {"100 kHz", 0x01}, {"10 kHz", 0x02}, {"5 kHz", 0x03}, {"1 kHz", 0x04}, {"100 Hz", 0x05},
};
static_assert(std::size(FilterRangeRows) == DeweFilterRangeCount);

// Copies one field of every row into an array of its own, indexed like the rows; N comes from the
// table, so the sizes cannot drift apart.
template <class TRow, size_t N, class TField>
constexpr std::array<TField, N> Column(const TRow (&Rows)[N], TField TRow::*Field) {
    std::array<TField, N> column{};
    for (size_t i = 0; i < N; ++i) column[i] = Rows[i].*Field;
    return column;
}

template <class TRange>
bool InSpan(const THVKDeweRangeSpan<TRange>& Span, TRange Range) {
    // A First of 0 marks a type without ranges. Without that test the None range would count as
    // lying in the span None to None.
    return Span.First != 0 && Range >= Span.First && Range <= Span.Last;
}

// The range of the span whose code is Code, searched from the first listed; 0 (None) when none has it.
template <class TRange, size_t N>
TRange FindRange(const THVKDeweRangeSpan<TRange>& Span, const std::array<uint16_t, N>& Codes, int Code) {
    if (Span.First == 0) return static_cast<TRange>(0);
    // Both ends belong to the span. With the DAQP-V span (7 to 12), code 0x01 gives 8, dirV10V; a
    // search of the whole table would stop at 2, dirDMM400V.
    for (int r = Span.First; r <= Span.Last; ++r)
        if (Codes[r] == Code) return static_cast<TRange>(r);
    return static_cast<TRange>(0);
}

// The neighbour of Current (Step -1 or +1) when both lie in the span.
template <class TRange>
bool Neighbour(const THVKDeweRangeSpan<TRange>& Span, TRange Current, int Step, TRange& Result) {
    if (!InSpan(Span, Current)) return false;
    // Computed as int, so a step below zero or past the last enumerator is still a plain number to
    // compare. Result stays untouched when the answer is false, and callers must not read it then.
    const int next = Current + Step;
    if (next < Span.First || next > Span.Last) return false;
    Result = static_cast<TRange>(next);
    return true;
}

// 32 itself is included, which makes 33 addresses, the same ones SearchAll asks.
bool ValidAddress(int Address) { return Address >= 0 && Address <= 32; }

std::string Hex2(int Value) { return IntToHex(Value, 2); }

// Characters Index to Index + Count - 1 (1-based) of Text as a hexadecimal number; false when they are
// not all hexadecimal digits (a noisy line).
bool HexField(const std::string& Text, int Index, int Count, int& Value) {
    const std::string field = Copy(Text, Index, Count);
    // The length test rejects a field cut off by the end of the text, which could otherwise pass
    // as a shorter number. The "$" prefix makes the conversion read hexadecimal.
    return static_cast<int>(field.size()) == Count && TryStrToInt("$" + field, Value);
}

// A reply that starts with "!" and the address of the module asked. A reply naming another address is
// a late answer of another module, not this one's.
bool RepliesFrom(const std::string& Reply, int Address) {
    // The length is tested first because the address takes characters 2 and 3. Letter case is
    // ignored, so address 10 matches both "0A" and "0a".
    return Reply.size() >= 3 && Reply[0] == '!' && SameText(Reply.substr(1, 2), Hex2(Address));
}

}  // namespace

const std::array<const char*, DeweModuleTypeCount> DeweModuleTypeString = {
    "Unassigned", "DAQP-DMM",  "DAQP-V",  "DAQP-µV",  "DAQP-Bridge", "DAQP-Charge",
    "DAQP-TRG",   "DAQP-Freq", "PAD-V8",  "PAD-VTH8", "PAD-TH8",     "PAD-RTD3"};

// Indexed by THVKDeweModuleType, so the rows follow that enumeration. Each span relies on the
// ranges of one type being consecutive enumerators; a new range must go inside its type's block.
const std::array<THVKDeweRangeSpan<THVKDeweModuleInputRange>, DeweModuleTypeCount> DeweInputRangeSpan = {{
    {dirNone, dirNone},
    {dirDMM1000V, dirDMM10V},
    {dirV50V, dirV0_01V},
    {dirUV25mV, dirUV500UV},
    {dirBRIDGE5mV, dirBRIDGE0_1mV},
    {dirCHARGE0dB, dirCHARGE60dB},
    {dirTRGF, dirTRGA},
    {dirFREQ200kHz, dirFREQ100Hz},
    {dirPDV8_10V, dirPDV8_20mA},
    {dirPDVTH8_2_5V, dirPDVTH8_C},
    {dirPDTH8_K, dirPDTH8_K},
    {dirPDRTD3_m100_100_a1, dirPDRTD3_Ni120},
}};

// The PAD types have no filter ranges, so decoding and stepping find nothing for them.
const std::array<THVKDeweRangeSpan<THVKDeweModuleFilterRange>, DeweModuleTypeCount> DeweFilterRangeSpan = {{
    {firNone, firNone},
    {firDMM20kHz, firDMM10Hz},
    {firV50kHz, firV10Hz},
    {firUV20kHz, firUV10Hz},
    {firBRIDGE20kHz, firBRIDGE10Hz},
    {firCHARGE20kHz, firCHARGE1kHz},
    {firTRG1kHz, firTRG10Hz},
    {firFREQ200kHz, firFREQ100Hz},
    {firNone, firNone},
    {firNone, firNone},
    {firNone, firNone},
    {firNone, firNone},
}};

// Column is constexpr and the tables are constants, so these arrays are filled before the
// constructor of any global object runs.
const std::array<const char*, DeweInputRangeCount> DeweModuleInputRangeString =
    Column(InputRangeRows, &TInputRangeRow::Text);
const std::array<double, DeweInputRangeCount> DeweModuleInputRangeValue =
    Column(InputRangeRows, &TInputRangeRow::Value);
const std::array<uint16_t, DeweInputRangeCount> DeweModuleInputRangeCode =
    Column(InputRangeRows, &TInputRangeRow::Code);
const std::array<const char*, DeweFilterRangeCount> DeweModuleFilterRangeString =
    Column(FilterRangeRows, &TFilterRangeRow::Text);
const std::array<uint16_t, DeweFilterRangeCount> DeweModuleFilterRangeCode =
    Column(FilterRangeRows, &TFilterRangeRow::Code);

// ---------------------------------------------------------------------------------------------
// THVKDeweModule

THVKDeweModule::THVKDeweModule(int Address, THVKDewePort Port) : FPort(std::move(Port)), FAddress(Address) {}

std::string THVKDeweModule::GetModuleTypeString() const { return DeweModuleTypeString[FModuleType]; }
std::string THVKDeweModule::GetInputRangeString() const { return DeweModuleInputRangeString[FInputRange]; }
std::string THVKDeweModule::GetFilterRangeString() const { return DeweModuleFilterRangeString[FFilterRange]; }
double THVKDeweModule::GetInputRangeValue() const { return DeweModuleInputRangeValue[FInputRange]; }

void THVKDeweModule::UpdateConfiguration(THVKDeweModuleInputRange InputRange, THVKDeweModuleFilterRange FilterRange,
                                         bool Remote) {
    // These tests come before the table lookups because they keep the indexes inside the arrays.
    // They do not compare the ranges with the module's type; that is up to the caller.
    if (!FPort || !ValidAddress(FAddress) || InputRange >= DeweInputRangeCount || FilterRange >= DeweFilterRangeCount)
        return;
    // Address 5 with dirV10V (0x01), firV1kHz (0x02) and remote on gives "##0501021" and a
    // carriage return.
    std::string command = "##" + Hex2(FAddress) + Hex2(DeweModuleInputRangeCode[InputRange]) +
                          Hex2(DeweModuleFilterRangeCode[FilterRange]);
    // These two types take extra characters between the filter code and the remote flag. A charge
    // module at address 5 with dirCHARGE0dB, firCHARGE20kHz and remote off gets "##05007F01990"
    // and a carriage return.
    if (FModuleType == daqpCHARGE)
        command += "0199";
    else if (FModuleType == daqpFreq)
        command += "1";
    command += Remote ? "1\r" : "0\r";
    std::string reply;
    // Another module's late acknowledgement confirms nothing here.
    if (!FPort->Send(command) || !FPort->Read(3, reply) || reply.size() != 3 || !RepliesFrom(reply, FAddress)) {
        FPort->GiveUp(3);
        return;
    }
    FInputRange = InputRange;
    FFilterRange = FilterRange;
    FRemote = Remote;
}

// One command carries both ranges and the remote flag, so each of these setters sends the two
// stored values along with the new one.
void THVKDeweModule::SetInputRange(THVKDeweModuleInputRange Range) { UpdateConfiguration(Range, FFilterRange, FRemote); }
void THVKDeweModule::SetFilterRange(THVKDeweModuleFilterRange Range) { UpdateConfiguration(FInputRange, Range, FRemote); }
void THVKDeweModule::SetRemote(bool Remote) { UpdateConfiguration(FInputRange, FFilterRange, Remote); }

// On a DAQP-V, dirV10V steps to dirV50V; from dirV50V nothing is sent. The same holds when the
// current range is None.
void THVKDeweModule::SetNextInputRange() {
    THVKDeweModuleInputRange range;
    if (Neighbour(DeweInputRangeSpan[FModuleType], FInputRange, -1, range)) SetInputRange(range);
}

// The span stops the step at the type's last range: after dirV0_01V the enumeration goes on with
// dirUV25mV, which belongs to another type.
void THVKDeweModule::SetPreviousInputRange() {
    THVKDeweModuleInputRange range;
    if (Neighbour(DeweInputRangeSpan[FModuleType], FInputRange, +1, range)) SetInputRange(range);
}

// Sends nothing on a PAD module, whose filter span is None.
void THVKDeweModule::SetNextFilterRange() {
    THVKDeweModuleFilterRange range;
    if (Neighbour(DeweFilterRangeSpan[FModuleType], FFilterRange, -1, range)) SetFilterRange(range);
}

void THVKDeweModule::SetPreviousFilterRange() {
    THVKDeweModuleFilterRange range;
    if (Neighbour(DeweFilterRangeSpan[FModuleType], FFilterRange, +1, range)) SetFilterRange(range);
}

void THVKDeweModule::UpdateConfigurationPAD(THVKDeweModuleInputRange) {}

bool THVKDeweModule::ReadPADChannel(int Channel, double& Value) {
    // Channels count from 0, so a PAD-RTD3 has 0 to 2. A DAQP module has a channel count of 0 and
    // is refused here before the line is used.
    if (Channel < 0 || Channel >= FChannelCount || !FPort || !ValidAddress(FAddress)) return false;
    return FPort->ReadChannel(FAddress, Channel, Value);
}

// ---------------------------------------------------------------------------------------------
// THVKDeweModules

THVKDeweModules::THVKDeweModules(const THVKDeweTimings& Timings, THVKDeweWireMaker Wire)
    : FTimings(Timings),
      FWire(Wire ? std::move(Wire) : NewDeweSerialWire) {}

THVKDeweModules::~THVKDeweModules() {
    Clear();
    // Closed explicitly because the line is shared, and giving up this pointer need not destroy
    // it.
    if (FPort) FPort->Wire().Close();
}

bool THVKDeweModules::OpenComm(int Port) {
    // Keeps the former line alive after FPort is replaced, so that TakeOver can still read it. Its
    // wire is closed first because the new one may open the same device.
    const THVKDewePort earlier = FPort;
    if (earlier) earlier->Wire().Close();
    FPortOpen = false;
    FPortNumber = Port;
    const std::string device = SerialPortDevice(Port);
    FPort = std::make_shared<THVKDeweLine>(FWire(), device, FTimings.ReadTimeout, "COM" + IntToStr(Port));
    if (earlier && earlier->Device() == device) FPort->TakeOver(*earlier);
    THVKDeweWire& wire = FPort->Wire();
    // On failure FPort already holds the new line, so PortError reports the error of this attempt.
    if (!wire.Open(device, FTimings.ReadTimeout, FTimings.WriteTimeout)) return false;
    FPortOpen = true;
    wire.Write("\r\r");
    // The pause comes before the flush so that anything the carriage returns provoke has arrived
    // by then and is not taken for the reply to the first query.
    wire.Pause(FTimings.SettlePause);
    FPort->Flush();
    return true;
}

// FPortOpen records that opening succeeded; the wire is asked as well because it may have closed
// since.
bool THVKDeweModules::PortOpen() const { return FPortOpen && FPort && FPort->Wire().IsOpen(); }

std::string THVKDeweModules::PortError() const {
    if (!FPort || FPort->Wire().LastError().empty()) return "";
    return "COM" + IntToStr(FPortNumber) + ": " + FPort->Wire().LastError();
}

std::unique_ptr<THVKDeweModule> THVKDeweModules::QueryDAQP(int Address, bool LeadingReturn) {
    std::string reply;
    THVKDeweLine& line = *FPort;
    if (!line.Send(std::string(LeadingReturn ? "\r" : "") + "??" + Hex2(Address) + "\r") || !line.Read(11, reply))
        return nullptr;
    if (reply.size() < 11 || !RepliesFrom(reply, Address)) {
        // What arrived is no use, and its remainder could be mistaken for the next module's reply.
        // When nothing arrived there is nothing to drop.
        if (!reply.empty()) line.Flush();
        return nullptr;
    }
    const std::string kind = reply.substr(3, 2);
    // Charge replies (05) are 16 characters long and frequency replies (08) 12. The characters
    // after the eleventh are read to get them off the line; their content is not used, and their
    // absence does not reject the module.
    const size_t extra = kind == "05" ? 5 : kind == "08" ? 1 : 0;
    if (extra > 0) {
        std::string more;
        if (line.Read(extra, more) && !more.empty() && more.size() < extra) line.Flush();
    }
    THVKDeweModuleType type;
    THVKDeweModuleInputRange input;
    THVKDeweModuleFilterRange filter;
    bool remote;
    const TIntModuleType replyKind = extra == 5 ? imtCharge : extra == 1 ? imtFreq : imtStandard;
    if (!DecodeState(reply, replyKind, type, input, filter, remote)) return nullptr;
    std::unique_ptr<THVKDeweModule> module(New<THVKDeweModule>(Address, FPort));
    // The fields are set directly because the setters would send a command to the module.
    module->FModuleType = type;
    module->FInputRange = input;
    module->FFilterRange = filter;
    module->FRemote = remote;
    return module;
}

bool THVKDeweModules::SearchAll(TModuleList& List, const TQuery& Query) {
    if (!PortOpen()) return false;
    // Destroys the modules of the former search, so pointers obtained from GetModule or
    // GetModulePAD for this list end here. When the line is not open, the list is left as it was.
    List.clear();
    FPort->Flush();
    // Testing the line at each address ends the search once it fails, instead of trying the
    // remaining ones. Modules found up to then stay in the list although the answer is false.
    for (int address = 0; address <= 32 && PortOpen(); ++address)
        if (auto module = Query(address)) List.push_back(std::move(module));
    return PortOpen();
}

bool THVKDeweModules::AddOne(TModuleList& List, int Address, bool FlushEachAttempt, const TQuery& Query) {
    if (!PortOpen() || !ValidAddress(Address)) return false;
    for (int attempt = 0; attempt < 3 && PortOpen(); ++attempt) {
        // Only the second and third attempts wait. The module found goes to the end of the list,
        // with no comparison against those already there.
        if (attempt > 0) FPort->Wire().Pause(FTimings.RetryPause);
        if (attempt == 0 || FlushEachAttempt) FPort->Flush();
        if (auto module = Query(Address)) {
            List.push_back(std::move(module));
            return true;
        }
    }
    return false;
}

bool THVKDeweModules::FindModules() {
    return SearchAll(FModules, [this](int address) { return QueryDAQP(address, false); });
}

bool THVKDeweModules::AddModule(int Address) {
    return AddOne(FModules, Address, true, [this](int address) { return QueryDAQP(address, true); });
}

// Takes two exchanges: "$052" asks address 5 for its configuration, which holds the input range,
// and "$05M" for its name, which decides the type. As with QueryDAQP, the caller must have checked
// that the line is open.
std::unique_ptr<THVKDeweModule> THVKDeweModules::IdentifyPAD(int Address, int PauseAfterCommand) {
    std::string config;
    THVKDeweLine& line = *FPort;
    if (!line.Send(std::string("$").append(Hex2(Address)).append("2\r"))) return nullptr;
    line.Wire().Pause(PauseAfterCommand);
    // Asks for one character more than a proper reply has, so that a longer reply shows itself
    // instead of being cut to the right length.
    if (!line.Read(11, config) || config.size() != 10) return nullptr;
    if (!RepliesFrom(config, Address)) {
        line.Flush();
        return nullptr;
    }
    std::string name;
    if (!line.Send(std::string("$").append(Hex2(Address)).append("M\r"))) return nullptr;
    line.Wire().Pause(PauseAfterCommand);
    if (!line.Read(11, name)) return nullptr;
    // "!", the address and the carriage return make four characters, so a name needs at least
    // five. "!05PAD-TH8" with its carriage return fills the eleven that are read.
    if (name.size() <= 4 || !RepliesFrom(name, Address)) {
        if (!name.empty()) line.Flush();
        return nullptr;
    }
    THVKDeweModuleType type;
    THVKDeweModuleInputRange input;
    int channels;
    if (!DecodeStatePAD(config, name, type, input, channels)) return nullptr;
    std::unique_ptr<THVKDeweModule> module(New<THVKDeweModule>(Address, FPort));
    module->FModuleType = type;
    module->FInputRange = input;
    module->FChannelCount = channels;
    // Together with the channel count set above, this is what sets a PAD module apart from a DAQP
    // one in the same class.
    module->FIsPAD = true;
    return module;
}

bool THVKDeweModules::FindPADModules() {
    return SearchAll(FModulesPAD, [this](int address) { return IdentifyPAD(address, FTimings.PADPause); });
}

bool THVKDeweModules::AddModulePAD(int Address) {
    // Adds no pause after the commands, unlike the search, and flushes before the first attempt
    // only.
    return AddOne(FModulesPAD, Address, false, [this](int address) { return IdentifyPAD(address, 0); });
}

bool THVKDeweModules::DecodeState(const std::string& Reply, TIntModuleType, THVKDeweModuleType& Type,
                                  THVKDeweModuleInputRange& InputRange, THVKDeweModuleFilterRange& FilterRange,
                                  bool& Remote) {
    // Set first so that a false answer leaves None and false in the results.
    Type = dmtNone;
    InputRange = dirNone;
    FilterRange = firNone;
    Remote = false;
    // A field that is not hexadecimal is a noisy reply, no status.
    int kind, input, filter, remote = 0;
    // Positions count from 1: address at 2, kind at 4, input range at 6, filter at 8, remote flag
    // at 10. "!050001021" and a carriage return reads as a DAQP-V with dirV10V, firV1kHz and
    // remote on.
    if (Reply.size() < 11 || Reply[0] != '!' || !HexField(Reply, 4, 2, kind) || !HexField(Reply, 6, 2, input) ||
        !HexField(Reply, 8, 2, filter))
        return false;
    THVKDeweModuleType type;
    // The kind codes do not follow the enumeration, so each is mapped by hand. The type goes into
    // a local variable first, because the remote flag can still reject the reply.
    switch (kind) {
        case 0x00: type = daqpV; break;
        case 0x02: type = daqpBRIDGE; break;
        case 0x04: type = daqpDMM; break;
        case 0x05: type = daqpCHARGE; break;
        case 0x06: type = daqpUV; break;
        case 0x07: type = daqpTRG; break;
        case 0x08: type = daqpFreq; break;
        default: return false;
    }
    // Charge and frequency modules carry no remote flag.
    if (type != daqpCHARGE && type != daqpFreq && !HexField(Reply, 10, 1, remote)) return false;
    Type = type;
    // A code that the type does not list gives None and does not reject the reply.
    InputRange = FindRange(DeweInputRangeSpan[type], DeweModuleInputRangeCode, input);
    FilterRange = FindRange(DeweFilterRangeSpan[type], DeweModuleFilterRangeCode, filter);
    Remote = remote == 1;
    return true;
}

bool THVKDeweModules::DecodeStatePAD(const std::string& ConfigReply, const std::string& NameReply,
                                     THVKDeweModuleType& Type, THVKDeweModuleInputRange& InputRange,
                                     int& ChannelCount) {
    Type = dmtNone;
    InputRange = dirNone;
    ChannelCount = 0;
    if (ConfigReply.size() != 10 || ConfigReply[0] != '!' || ConfigReply[9] != '\r' || NameReply.size() < 4)
        return false;
    const size_t end = NameReply.find('\r');
    // The name lies between the three leading characters and the carriage return. A reply without
    // a carriage return identifies no module.
    const std::string name = end == std::string::npos || end < 3 ? "" : NameReply.substr(3, end - 3);
    if (name == "PAD-V8") {
        Type = padV8;
        ChannelCount = 8;
    } else if (name == "PAD-VTH") {
        Type = padVTH8;
        ChannelCount = 8;
    } else if (name == "6013") {
        // The PAD-RTD3 answers with this number instead of a name like the others.
        Type = padRTD3;
        ChannelCount = 3;
    } else if (name == "PAD-TH8") {
        Type = padTH8;
        ChannelCount = 8;
    } else {
        return false;
    }
    int code;
    // Comes after the name because the span depends on the type: 0x0F is dirPDVTH8_K on a PAD-VTH8
    // but dirPDTH8_K on a PAD-TH8. An unreadable or unlisted code leaves dirNone, and the module
    // still counts as identified.
    if (HexField(ConfigReply, 4, 2, code)) InputRange = FindRange(DeweInputRangeSpan[Type], DeweModuleInputRangeCode, code);
    return true;
}

// Index is the position in the list, not the bus address. The list keeps ownership, so the pointer
// is valid until Clear or the next search that empties the list.
THVKDeweModule* THVKDeweModules::GetModule(int Index) const {
    return Index >= 0 && Index < GetModuleCount() ? FModules[Index].get() : nullptr;
}

THVKDeweModule* THVKDeweModules::GetModulePAD(int Index) const {
    return Index >= 0 && Index < GetModuleCountPAD() ? FModulesPAD[Index].get() : nullptr;
}

// Destroys both kinds of modules but leaves the line open, so a new search can follow directly.
void THVKDeweModules::Clear() {
    FModules.clear();
    FModulesPAD.clear();
}
