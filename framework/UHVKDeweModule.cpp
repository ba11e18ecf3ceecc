#include "framework/UHVKDeweModule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <map>
#include <thread>

#include "platform/core/sysutils.h"
#include "platform/os/serialport.h"

THVKDeweModules* FDeweModules = nullptr;

namespace {

struct TInputRangeRow {
    const char* Text;
    double Value;
    uint16_t Code;
};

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
static_assert(std::size(InputRangeRows) == DeweInputRangeCount);

struct TFilterRangeRow {
    const char* Text;
    uint16_t Code;
};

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

template <class TRow, size_t N, class TField>
constexpr std::array<TField, N> Column(const TRow (&Rows)[N], TField TRow::*Field) {
    std::array<TField, N> column{};
    for (size_t i = 0; i < N; ++i) column[i] = Rows[i].*Field;
    return column;
}

template <class TRange>
bool InSpan(const THVKDeweRangeSpan<TRange>& Span, TRange Range) {
    return Span.First != 0 && Range >= Span.First && Range <= Span.Last;
}

// The range of the span whose code is Code, searched from the first listed; 0 (None) when none has it.
template <class TRange, size_t N>
TRange FindRange(const THVKDeweRangeSpan<TRange>& Span, const std::array<uint16_t, N>& Codes, int Code) {
    if (Span.First == 0) return static_cast<TRange>(0);
    for (int r = Span.First; r <= Span.Last; ++r)
        if (Codes[r] == Code) return static_cast<TRange>(r);
    return static_cast<TRange>(0);
}

// The neighbour of Current (Step -1 or +1) when both lie in the span.
template <class TRange>
bool Neighbour(const THVKDeweRangeSpan<TRange>& Span, TRange Current, int Step, TRange& Result) {
    if (!InSpan(Span, Current)) return false;
    const int next = Current + Step;
    if (next < Span.First || next > Span.Last) return false;
    Result = static_cast<TRange>(next);
    return true;
}

bool ValidAddress(int Address) { return Address >= 0 && Address <= 32; }

std::string Hex2(int Value) { return IntToHex(Value, 2); }

// Characters Index to Index + Count - 1 (1-based) of Text as a hexadecimal number; false when they are
// not all hexadecimal digits (a noisy line).
bool HexField(const std::string& Text, int Index, int Count, int& Value) {
    const std::string field = Copy(Text, Index, Count);
    return static_cast<int>(field.size()) == Count && TryStrToInt("$" + field, Value);
}

void Pause(int Milliseconds) {
    if (Milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

// How many reads of a whole read time-out a line gets to keep quiet before a command, and to receive
// the readings it still owes before a reading of another command.
constexpr int DrainReads = 4;
// How many read time-outs after its command a reading still comes. A module answers a reading within a
// read, a slow or busy one a few reads late; one that did not answer in five times as long as a reading
// of another channel waits for it never will (the reply was lost, or the module is unplugged or dead).
constexpr int LostReadingReads = 20;
// How many reads a reading of another command waits at most for the readings the line owes: until
// they are given up, and a few more for reads that ended early, with bytes.
constexpr int WaitReads = LostReadingReads + DrainReads;
// How many read time-outs a module that answered none of the readings given up is left alone: ten
// times as long as the other channels wait when it is asked again, so that a module that does not
// answer keeps them waiting only for a small part of the time, and is read again within that time once
// it answers.
constexpr int SilentModuleReads = 10 * LostReadingReads;

// A reply that starts with "!" and the address of the module asked. A reply naming another address is
// a late answer of another module, not this one's.
bool RepliesFrom(const std::string& Reply, int Address) {
    return Reply.size() >= 3 && Reply[0] == '!' && SameText(Reply.substr(1, 2), Hex2(Address));
}

// The value of a channel reply: ">" and the seven characters of the value field, with either decimal
// separator. A reply cut short, any other reply (an error, a late status) and a value that is no finite
// number ("NAN", "+INF") are no readings.
bool ReadingOf(const std::string& Reply, double& Value) {
    if (Reply.size() < 8 || Reply[0] != '>') return false;
    std::string text = Reply.substr(1, 7);
    const char separator = FormatSettings.DecimalSeparator;
    for (char& c : text)
        if (separator == ',' && c == '.')
            c = ',';
        else if (separator == '.' && c == ',')
            c = '.';
    return TryStrToFloat(text, Value) && std::isfinite(Value);
}

}  // namespace

// The line and what may still come on it. Every byte read from the port goes through it.
//
// A channel reading names neither its module nor its channel, so a reading that comes after its
// exchange gave up, however late, would answer whatever reading is asked next. So the line counts the
// readings it owes: a reading command adds one, a reading reply received by any exchange takes one. A
// reading is asked only while every owed one is of the same command, whose replies all answer it
// alike; a reading of another command first waits for them, until they come or are given up. A lost
// reply cannot be told from a late one, so the owed readings are given up once LostReadingReads read
// time-outs passed since their command last went out, later than any module that still answers.
//
// So a lost reply costs the readings of its own channel only, whatever the caller asks meanwhile: the
// other channels wait for it, for a bounded time, and are read then. The owing command goes out again
// only until the line has waited LostReadingReads whole reads while it owes (the other channels' waits
// among them), and its owed readings are given up LostReadingReads read time-outs after it last went
// out. A module that answered none of the readings given up is left alone for SilentModuleReads read
// time-outs: its readings are refused at once. Then it is asked again; until it answers a reading, its
// command goes out only while none is owed, so that asking it keeps the others waiting once at most.
//
// Acknowledgements and the other replies name their module. One that comes after its exchange gave up
// is dropped: the exchange waits one more read for it and the next command waits for the line to keep
// quiet.
class THVKDeweLine {
public:
    explicit THVKDeweLine(int ReadTimeout)
        : FLostAfter(std::chrono::milliseconds(ReadTimeout) * LostReadingReads),
          FSilentFor(std::chrono::milliseconds(ReadTimeout) * SilentModuleReads) {}

    TSerialPort Port;

    // Drops what is pending, which belongs to an earlier exchange, and reads on while the line is not
    // ready (what comes in the meantime is dropped): after an exchange gave up, until a whole read has
    // passed without a byte, for DrainReads reads at most; before the reading command Reading of the
    // module at address Module, until no owed reading keeps it from being asked, for WaitReads reads
    // at most. False when the line failed, did not get ready, or the reading may not be asked (at once
    // while the module is left alone).
    bool Settle(const std::string& Reading = "", int Module = -1) {
        if (!Reading.empty() && LeftAlone(Module)) return false;
        std::string late;
        if (!Port.ReadPending(PendingBytes, late)) return false;
        Received(late);
        // The reads of the wait and those of the quiet after it are counted apart: the owed replies that
        // end a wait leave the line to keep quiet after them.
        int waited = 0, drained = 0;
        for (;;) {
            const bool withheld = Withheld(Reading, Module);
            if (withheld ? waited >= WaitReads : !FUnsettled || drained >= DrainReads) break;
            if (!Read(255, late)) return false;
            FUnsettled = !late.empty();
            ++(withheld ? waited : drained);
        }
        return !FUnsettled && !Withheld(Reading, Module);
    }
    // Sends a command whose reply names its module, once the line settled.
    bool Send(const std::string& Command) { return Settle() && Port.Write(Command); }
    // Sends the reading command Command of the module at address Module, once the line settled.
    bool SendReading(const std::string& Command, int Module) {
        if (!Settle(Command, Module)) return false;
        if (FOwed.Readings == 0) {
            FOwed.Waited = 0;
            FOwed.Answered = false;
        }
        // A command cut short may still have reached its module.
        FOwed.Command = Command;
        FOwed.Module = Module;
        FOwed.LastSent = TClock::now();
        ++FOwed.Readings;
        return Port.Write(Command);
    }
    // As the port's Read.
    bool Read(size_t Count, std::string& Data) {
        if (!Port.Read(Count, Data)) return false;
        Received(Data);
        // Short of Count, the read waited its whole time-out.
        if (FOwed.Readings > 0 && Data.size() < Count) ++FOwed.Waited;
        return true;
    }
    // Reads up to Count bytes and throws them away.
    void Flush(size_t Count = 255) {
        std::string discarded;
        Read(Count, discarded);
    }
    // The reply to the last command did not come as it should: up to Count more bytes of it are read and
    // dropped, and the line counts as unsettled until it keeps quiet.
    void GiveUp(size_t Count) {
        Flush(Count);
        FUnsettled = true;
    }
    // A line opened anew on the same wire still owes what this one owed, as long, and leaves the same
    // modules alone.
    void TakeOwedReadings(const THVKDeweLine& Earlier) {
        FOwed = Earlier.FOwed;
        FSilent = Earlier.FSilent;
    }

private:
    using TClock = std::chrono::steady_clock;

    // Whether the module at Module is left alone: it answered none of the readings last given up, and
    // the time to ask it again has not come.
    bool LeftAlone(int Module) {
        GiveUpLost();
        const auto it = FSilent.find(Module);
        return it != FSilent.end() && TClock::now() < it->second;
    }
    // Whether an owed reading that may still come keeps the reading command Reading of Module from
    // going out: one of another command, or of this one once the line waited long enough for it or
    // its module answered none of the readings last given up.
    bool Withheld(const std::string& Reading, int Module) {
        GiveUpLost();
        if (Reading.empty() || FOwed.Readings == 0) return false;
        return FOwed.Command != Reading || FSilent.count(Module) > 0 || FOwed.Waited >= LostReadingReads;
    }
    // The owed readings whose command went out longer ago than any module answers are given up; when
    // none of them came, their module is left alone for a while.
    void GiveUpLost() {
        if (FOwed.Readings == 0 || TClock::now() - FOwed.LastSent < FLostAfter) return;
        if (!FOwed.Answered) FSilent[FOwed.Module] = FOwed.LastSent + FLostAfter + FSilentFor;
        FOwed.Readings = 0;
    }
    // Each reading reply starts with '>', which no other reply and no value holds; it is one of the
    // owing command's, so its module answers.
    void Received(const std::string& Data) {
        const auto replies = std::count(Data.begin(), Data.end(), '>');
        if (replies == 0 || FOwed.Readings == 0) return;
        FOwed.Answered = true;
        FSilent.erase(FOwed.Module);
        FOwed.Readings -= static_cast<int>(std::min<std::ptrdiff_t>(replies, FOwed.Readings));
    }

    // The readings the line owes, all of one command.
    struct TOwedReadings {
        int Readings = 0;
        std::string Command;
        int Module = -1;  // the address the command asks
        TClock::time_point LastSent;
        // Since the command went out owing none: the reads that waited their whole time-out, and
        // whether a reading came.
        int Waited = 0;
        bool Answered = false;
    };

    // More than a line's driver queue holds.
    static constexpr size_t PendingBytes = 4096;
    const std::chrono::milliseconds FLostAfter;
    const std::chrono::milliseconds FSilentFor;
    bool FUnsettled = false;
    TOwedReadings FOwed;
    // The modules that answered none of the readings last given up, with the time they are asked again.
    std::map<int, TClock::time_point> FSilent;
};

const std::array<const char*, DeweModuleTypeCount> DeweModuleTypeString = {
    "Unassigned", "DAQP-DMM",  "DAQP-V",  "DAQP-µV",  "DAQP-Bridge", "DAQP-Charge",
    "DAQP-TRG",   "DAQP-Freq", "PAD-V8",  "PAD-VTH8", "PAD-TH8",     "PAD-RTD3"};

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
    if (!FPort || !ValidAddress(FAddress) || InputRange >= DeweInputRangeCount || FilterRange >= DeweFilterRangeCount)
        return;
    std::string command = "##" + Hex2(FAddress) + Hex2(DeweModuleInputRangeCode[InputRange]) +
                          Hex2(DeweModuleFilterRangeCode[FilterRange]);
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

void THVKDeweModule::SetInputRange(THVKDeweModuleInputRange Range) { UpdateConfiguration(Range, FFilterRange, FRemote); }
void THVKDeweModule::SetFilterRange(THVKDeweModuleFilterRange Range) { UpdateConfiguration(FInputRange, Range, FRemote); }
void THVKDeweModule::SetRemote(bool Remote) { UpdateConfiguration(FInputRange, FFilterRange, Remote); }

void THVKDeweModule::SetNextInputRange() {
    THVKDeweModuleInputRange range;
    if (Neighbour(DeweInputRangeSpan[FModuleType], FInputRange, -1, range)) SetInputRange(range);
}

void THVKDeweModule::SetPreviousInputRange() {
    THVKDeweModuleInputRange range;
    if (Neighbour(DeweInputRangeSpan[FModuleType], FInputRange, +1, range)) SetInputRange(range);
}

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
    if (Channel < 0 || Channel >= FChannelCount || !FPort || !ValidAddress(FAddress)) return false;
    const std::string command = "#" + Hex2(FAddress) + IntToHex(Channel, 1) + "\r";
    if (!FPort->Settle(command, FAddress)) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string reply;
        if (!FPort->SendReading(command, FAddress) || !FPort->Read(9, reply)) continue;
        double value;
        if (ReadingOf(reply, value)) {
            Value = value;
            return true;
        }
        FPort->GiveUp(9);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// THVKDeweModules

THVKDeweModules::THVKDeweModules(const THVKDeweTimings& Timings) : FTimings(Timings) {}

THVKDeweModules::~THVKDeweModules() {
    Clear();
    if (FPort) FPort->Port.Close();
}

bool THVKDeweModules::OpenComm(int Port) {
    const THVKDewePort earlier = FPort;
    if (earlier) earlier->Port.Close();
    FPortOpen = false;
    FPortNumber = Port;
    FPort = std::make_shared<THVKDeweLine>(FTimings.ReadTimeout);
    const std::string device = SerialPortDevice(Port);
    if (earlier && earlier->Port.Device() == device) FPort->TakeOwedReadings(*earlier);
    TSerialPort& line = FPort->Port;
    if (!line.Open(device, 9600, {FTimings.ReadTimeout, FTimings.WriteTimeout})) return false;
    FPortOpen = true;
    line.Write("\r\r");
    Pause(FTimings.SettlePause);
    FPort->Flush();
    return true;
}

bool THVKDeweModules::PortOpen() const { return FPortOpen && FPort && FPort->Port.IsOpen(); }

std::string THVKDeweModules::PortError() const {
    if (!FPort || FPort->Port.LastError().empty()) return "";
    return "COM" + IntToStr(FPortNumber) + ": " + FPort->Port.LastError();
}

std::unique_ptr<THVKDeweModule> THVKDeweModules::QueryDAQP(int Address, bool LeadingReturn) {
    std::string reply;
    THVKDeweLine& line = *FPort;
    if (!line.Send(std::string(LeadingReturn ? "\r" : "") + "??" + Hex2(Address) + "\r") || !line.Read(11, reply))
        return nullptr;
    if (reply.size() < 11 || !RepliesFrom(reply, Address)) {
        if (!reply.empty()) line.Flush();
        return nullptr;
    }
    const std::string kind = reply.substr(3, 2);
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
    module->FModuleType = type;
    module->FInputRange = input;
    module->FFilterRange = filter;
    module->FRemote = remote;
    return module;
}

bool THVKDeweModules::SearchAll(TModuleList& List, const TQuery& Query) {
    if (!PortOpen()) return false;
    List.clear();
    FPort->Flush();
    for (int address = 0; address <= 32 && PortOpen(); ++address)
        if (auto module = Query(address)) List.push_back(std::move(module));
    return PortOpen();
}

bool THVKDeweModules::AddOne(TModuleList& List, int Address, bool FlushEachAttempt, const TQuery& Query) {
    if (!PortOpen() || !ValidAddress(Address)) return false;
    for (int attempt = 0; attempt < 3 && PortOpen(); ++attempt) {
        if (attempt > 0) Pause(FTimings.RetryPause);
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

std::unique_ptr<THVKDeweModule> THVKDeweModules::IdentifyPAD(int Address, int PauseAfterCommand) {
    std::string config;
    THVKDeweLine& line = *FPort;
    if (!line.Send("$" + Hex2(Address) + "2\r")) return nullptr;
    Pause(PauseAfterCommand);
    if (!line.Read(11, config) || config.size() != 10) return nullptr;
    if (!RepliesFrom(config, Address)) {
        line.Flush();
        return nullptr;
    }
    std::string name;
    if (!line.Send("$" + Hex2(Address) + "M\r")) return nullptr;
    Pause(PauseAfterCommand);
    if (!line.Read(11, name)) return nullptr;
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
    module->FIsPAD = true;
    return module;
}

bool THVKDeweModules::FindPADModules() {
    return SearchAll(FModulesPAD, [this](int address) { return IdentifyPAD(address, FTimings.PADPause); });
}

bool THVKDeweModules::AddModulePAD(int Address) {
    return AddOne(FModulesPAD, Address, false, [this](int address) { return IdentifyPAD(address, 0); });
}

bool THVKDeweModules::DecodeState(const std::string& Reply, TIntModuleType, THVKDeweModuleType& Type,
                                  THVKDeweModuleInputRange& InputRange, THVKDeweModuleFilterRange& FilterRange,
                                  bool& Remote) {
    Type = dmtNone;
    InputRange = dirNone;
    FilterRange = firNone;
    Remote = false;
    // A field that is not hexadecimal is a noisy reply, no status.
    int kind, input, filter, remote = 0;
    if (Reply.size() < 11 || Reply[0] != '!' || !HexField(Reply, 4, 2, kind) || !HexField(Reply, 6, 2, input) ||
        !HexField(Reply, 8, 2, filter))
        return false;
    THVKDeweModuleType type;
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
    const std::string name = end == std::string::npos || end < 3 ? "" : NameReply.substr(3, end - 3);
    if (name == "PAD-V8") {
        Type = padV8;
        ChannelCount = 8;
    } else if (name == "PAD-VTH") {
        Type = padVTH8;
        ChannelCount = 8;
    } else if (name == "6013") {
        Type = padRTD3;
        ChannelCount = 3;
    } else if (name == "PAD-TH8") {
        Type = padTH8;
        ChannelCount = 8;
    } else {
        return false;
    }
    int code;
    if (HexField(ConfigReply, 4, 2, code)) InputRange = FindRange(DeweInputRangeSpan[Type], DeweModuleInputRangeCode, code);
    return true;
}

THVKDeweModule* THVKDeweModules::GetModule(int Index) const {
    return Index >= 0 && Index < GetModuleCount() ? FModules[Index].get() : nullptr;
}

THVKDeweModule* THVKDeweModules::GetModulePAD(int Index) const {
    return Index >= 0 && Index < GetModuleCountPAD() ? FModulesPAD[Index].get() : nullptr;
}

void THVKDeweModules::Clear() {
    FModules.clear();
    FModulesPAD.clear();
}
