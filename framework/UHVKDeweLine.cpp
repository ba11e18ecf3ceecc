#include "framework/UHVKDeweLine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/core/debugout.h"
#include "platform/core/sysutils.h"
#include "platform/os/serialport.h"

namespace {

// ">", the seven characters of the value and the carriage return.
constexpr size_t ReadingBytes = 9;
// More than any reply of a module.
constexpr size_t MaxReplyBytes = 64;
// A configuration reply: "!", the address, six hexadecimal digits and the carriage return.
constexpr size_t ConfigurationBytes = 10;
// What a byte takes on the line: ten bits at 9600 baud, rounded up.
constexpr std::chrono::microseconds ByteTime(1042);
// More than a line's driver queue holds.
constexpr size_t PendingBytes = 4096;
// How many reads of a whole read time-out a line gets to keep quiet after a reply that did not come
// as it should, before the next command.
constexpr int DrainReads = 4;

// The value of a whole reading reply, with either decimal separator. A value that is no finite number
// ("NAN", "+INF") is no reading.
bool ReadingOf(const std::string& Reply, double& Value) {
    if (Reply.size() != ReadingBytes || Reply[0] != '>' || Reply.back() != '\r') return false;
    std::string text = Reply.substr(1, 7);
    const char separator = FormatSettings.DecimalSeparator;
    for (char& c : text)
        if (separator == ',' && c == '.')
            c = ',';
        else if (separator == '.' && c == ',')
            c = '.';
    return TryStrToFloat(text, Value) && std::isfinite(Value);
}

bool HexDigits(const std::string& Text, size_t From, size_t Count) {
    for (size_t i = From; i < From + Count; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(Text[i]))) return false;
    return true;
}

// The two queries whose replies name their module: its configuration ("$AA2") and its name ("$AAM").
constexpr char ConfigurationKind = '2';
constexpr char NameKind = 'M';

// The module and kind of query a whole reply answers: "!", the address, six hexadecimal digits and
// the carriage return for the configuration; "!", the address, the start of a PAD module's name and a
// carriage return for the name. Address -1 for any other reply.
std::pair<int, char> QueryAnsweredBy(const std::string& Reply) {
    if (Reply.size() < 8 || Reply.size() > 16 || Reply[0] != '!' || Reply.back() != '\r' || !HexDigits(Reply, 1, 2))
        return {-1, 0};
    const int address = StrToInt(std::string("$").append(Reply, 1, 2));
    if (Reply.size() == 10 && HexDigits(Reply, 3, 6)) return {address, ConfigurationKind};
    if (Reply.compare(3, 4, "PAD-") == 0 || Reply.compare(3, 4, "6013") == 0) return {address, NameKind};
    return {-1, 0};
}

// The module and kind a query command ("$", the address, "2" or "M", the carriage return) asks;
// address -1 for any other command.
std::pair<int, char> QueryOf(const std::string& Command) {
    if (Command.size() != 5 || Command[0] != '$' || (Command[3] != ConfigurationKind && Command[3] != NameKind) ||
        Command[4] != '\r' || !HexDigits(Command, 1, 2))
        return {-1, 0};
    return {StrToInt(std::string("$").append(Command, 1, 2)), Command[3]};
}

std::string Query(int Address, char Kind) { return std::string("$").append(IntToHex(Address, 2)).append(1, Kind).append("\r"); }

class TSerialWire final : public THVKDeweWire {
public:
    bool Open(const std::string& Device, int ReadTimeout, int WriteTimeout) override {
        return FPort.Open(Device, 9600, {ReadTimeout, WriteTimeout});
    }
    void Close() override { FPort.Close(); }
    bool IsOpen() const override { return FPort.IsOpen(); }
    std::string LastError() const override { return FPort.LastError(); }
    bool Write(std::string_view Data) override { return FPort.Write(Data); }
    bool Drain() override { return FPort.Drain(); }
    bool Read(size_t Count, std::string& Data) override { return FPort.Read(Count, Data); }
    bool ReadPending(size_t Count, std::string& Data) override { return FPort.ReadPending(Count, Data); }
    std::chrono::steady_clock::time_point Now() const override { return std::chrono::steady_clock::now(); }
    void Pause(int Milliseconds) override {
        if (Milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
    }

private:
    TSerialPort FPort;
};

}  // namespace

std::unique_ptr<THVKDeweWire> NewDeweSerialWire() { return std::make_unique<TSerialWire>(); }

THVKDeweLine::THVKDeweLine(std::unique_ptr<THVKDeweWire> Wire, std::string Device, int ReadTimeout,
                           std::string Port)
    : FWire(std::move(Wire)),
      FDevice(std::move(Device)),
      FPortName(std::move(Port)),
      FReadTimeout(std::chrono::milliseconds(ReadTimeout)),
      FLateBound(std::chrono::milliseconds(ReadTimeout) * DeweLateReadingReads) {}

bool THVKDeweLine::Send(const std::string& Command) { return Settle() && Write(Command); }

bool THVKDeweLine::Read(size_t Count, std::string& Data) {
    if (!FWire->Read(Count, Data)) return false;
    if (Data.empty()) {
        // A whole read without a byte: the line is quiet, and what came of a reply is all of it.
        FUnsettled = false;
        EndReply(false);
    }
    Received(Data);
    return true;
}

void THVKDeweLine::Flush(size_t Count) {
    std::string discarded;
    Read(Count, discarded);
}

void THVKDeweLine::GiveUp(size_t Count) {
    std::string discarded;
    if (Read(Count, discarded) && !discarded.empty()) FUnsettled = true;
}

bool THVKDeweLine::ReadChannel(int Address, int Channel, double& Value) {
    const std::string command = std::string("#").append(IntToHex(Address, 2)).append(IntToHex(Channel, 1)).append("\r");
    // What is owed for another command is settled first: that may find this channel's module silent.
    if (!Settle(command) || (!Owes() && !AskLeftAlone())) return false;
    if (FSilences.count(Address)) return false;
    TChannelState& channel = FChannels[{Address, Channel}];
    if (FWire->Now() < channel.AskAgain) return false;
    for (int attempt = 0; attempt < 2 && !FOwed.Stray; ++attempt) {
        std::string reply;
        // A first attempt that got no byte is retried without the discarding read, so that a reply
        // late for its read answers the retry.
        if (!SendReading(command, Address) || !Read(ReadingBytes, reply) || reply.empty()) continue;
        // A reading cut by the end of the read: its rest is on its way.
        if (!FTaken && !FReply.empty() && FReply[0] == '>' && FReply.size() < ReadingBytes &&
            !Read(ReadingBytes - FReply.size(), reply))
            continue;
        if (FTaken) {
            const double value = *FTaken;
            if (!LookPastReading()) return false;
            if (FOwed.Stray) break;
            // Its module answers in time: readings of the command still owed are no sign of lateness.
            FOwed.ReadQuiet = FOwed.CameLate = false;
            FLateReads.erase(Address);
            channel = TChannelState();
            FSilences.erase(Address);
            Value = value;
            return true;
        }
        // The rest of a reply that is no reading is read to its end; the retry may go out at once, as
        // whatever comes after is owed to this command.
        if (!ReadReplyEnd()) return false;
    }
    // A reply that none owed spoilt the read: the channel answered, so its own back-off is not touched.
    if (FOwed.Stray) return false;
    if (Owes() && FOwed.Command == command && !FOwed.Failed) {
        FOwed.Failed.emplace(TChannelKey{Address, Channel}, channel);
        FOwed.ReadQuiet = !FOwed.Heard;
    }
    ++channel.Unanswered;
    channel.AskAgain = FWire->Now() + ChannelQuietTime(channel.Unanswered);
    return false;
}

void THVKDeweLine::TakeOver(const THVKDeweLine& Earlier) {
    FOwed = Earlier.FOwed;
    FChannels = Earlier.FChannels;
    FSilences = Earlier.FSilences;
    FQueries = Earlier.FQueries;
    FLeft = Earlier.FLeft;
    FLastAsked = Earlier.FLastAsked;
    FLateReads = Earlier.FLateReads;
    FTold = Earlier.FTold;
}

bool THVKDeweLine::NeedsFence(const std::string& Reading) const {
    return !Reading.empty() && Owes() && (FOwed.Command != Reading || FOwed.Stray);
}

// Takes in what is pending, which belongs to an earlier exchange, and gives up what can no longer
// come; before the reading command Reading, runs the fence where readings of another command are owed
// (or a reply that none owed came); then, after an exchange gave up, reads on until a whole read has
// passed without a byte, for DrainReads reads at most. False when the line failed or did not get
// quiet.
bool THVKDeweLine::Settle(const std::string& Reading) {
    FSettling = true;
    const auto settled = [this](bool Result) {
        FSettling = false;
        return Result;
    };
    // The pending bytes are read before what is owed is given up, so that a reading that came in time
    // counts as the one owed even when this thread was held up past the bound.
    std::string late;
    if (!FWire->ReadPending(PendingBytes, late)) return settled(false);
    Received(late);
    if (!Expire()) return settled(false);
    if (!Owes()) AllCame();
    if (NeedsFence(Reading) && !Fence()) return settled(false);
    for (int drained = 0; FUnsettled && drained < DrainReads; ++drained)
        if (!Read(255, late)) return settled(false);
    if (FUnsettled) return settled(false);
    // Nothing is owed: what came of a reply so far belongs to none that is still to come.
    if (!Owes()) {
        FReply.clear();
        FReplyTooLong = false;
    }
    return settled(true);
}

bool THVKDeweLine::SendReading(const std::string& Command, int Module) {
    if (!Settle(Command)) return false;
    if (!Owes()) {
        FOwed = TOwed();
        FOwed.Command = Command;
        FOwed.Module = Module;
    }
    // A command cut short may still have reached its module.
    const bool written = Write(Command);
    FOwed.LastSent = FLeft;
    ++FOwed.Readings;
    return written;
}

// Waits a read for the owed readings; where they did not all come whole, asks the module that owes
// them its configuration (and its name, where that reply went wrong) and reads, a byte at a time, until
// that ends the fence (the model at the top of the header). False when the line failed.
bool THVKDeweLine::Fence() {
    const int module = FOwed.Module;
    const TClock::time_point giveUp = FOwed.LastSent + FLateBound;
    std::string byte;
    while (!FOwed.Unknown && FOwed.Readings > 0 && FWire->Now() < giveUp) {
        if (!Read(1, byte)) return false;
        if (byte.empty()) break;
    }
    if (!Owes()) {
        // A second answer right behind the last of them shows before the next command goes out.
        if (!LookPastReading()) return false;
        AllCame();
        return true;
    }
    FFencing = true;
    FFenceAnswered = false;
    FFenceKinds.clear();
    // A query whose earlier reply may still come cannot tell which of them came.
    char kind = QueryOwed({module, ConfigurationKind}) && !QueryOwed({module, NameKind}) ? NameKind : ConfigurationKind;
    // Whether the module is heard from now on: one that answered before but not the fence has gone
    // quiet, and is asked as one that answers nothing.
    FOwed.Heard = false;
    bool working = Write(Query(module, kind));
    FFenceKinds += kind;
    FFenceJunk = false;
    // Its reply is waited for even once every owed reading came: it would spoil the next exchange.
    while (working && !FFenceAnswered && FWire->Now() < giveUp) {
        working = Read(1, byte);
        // A reply that went wrong, then quiet: it may have been the query's. The other kind of query,
        // none of whose replies may still come, tells what the first cannot.
        const char other = kind == ConfigurationKind ? NameKind : ConfigurationKind;
        if (working && byte.empty() && FFenceJunk && FFenceKinds.size() == 1 && !QueryOwed({module, other})) {
            kind = other;
            working = Write(Query(module, kind));
            FFenceKinds += kind;
        }
    }
    working = working && ReadReplyEnd();
    FFencing = false;
    if (!working) return false;
    if (FFenceAnswered) {
        // Nothing of the module is on its way: the rest of a reply that went wrong came before. A
        // module whose readings came only now is too late for its reads.
        if (FOwed.CameLate)
            CameLate(module);
        else
            FSilences.erase(module);
        FUnsettled = FOwed.Stray;
    } else if (FOwed.CameLate) {
        CameLate(module);
    } else if (!FOwed.Heard) {
        LeaveAlone(module, false);
    }
    FOwed = TOwed();
    return true;
}

// Sends Command and waits until it has left the line: the port has sent it, and the time its bytes
// take at 9600 baud has passed. False when the command could not be sent whole.
bool THVKDeweLine::Write(const std::string& Command) {
    const TClock::time_point start = FWire->Now();
    const bool written = FWire->Write(Command) && FWire->Drain();
    const TClock::time_point left = start + ByteTime * static_cast<int>(Command.size());
    if (const TClock::time_point now = FWire->Now(); now < left)
        FWire->Pause(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left - now).count()));
    FLeft = FWire->Now();
    if (const TQueryKey asked = QueryOf(Command); asked.first >= 0) {
        TQueries& queries = FQueries[asked];
        queries.Owed = QueryOwed(asked) ? queries.Owed + 1 : 1;
        queries.LastSent = FLeft;
    }
    if (Command.size() >= 3 && (Command[0] == '#' || Command[0] == '$'))
        FLastAsked = StrToIntDef(std::string("$").append(Command, 1, 2), -1);
    return written;
}

// Gives up the owed readings once DeweLateReadingReads read time-outs passed since their command last
// left the line: nothing of them can come any more, past the end of a reply begun by then. False when
// the line failed.
bool THVKDeweLine::Expire() {
    if (!Owes() || FWire->Now() - FOwed.LastSent < FLateBound) return true;
    if (!ReadReplyEnd()) return false;
    FOwed = TOwed();
    return true;
}

// Every owed reading came: where they came only after their read had given up, their module is late.
void THVKDeweLine::AllCame() {
    if (FOwed.CameLate) CameLate(FOwed.Module);
    FOwed = TOwed();
}

// The readings of the module at Address came only after their read had given up: it is left alone as
// a late module. The first time in a row it is asked at once whether it answers in time again, as one
// that answered nothing is, in case it was late just once.
void THVKDeweLine::CameLate(int Address) {
    if (++FLateReads[Address] > 1) {
        LeaveAlone(Address, true);
        return;
    }
    LeaveAlone(Address, false);
    FSilences[Address].AskAgain = FWire->Now();
}

// Reads the reply being received to its end: its bytes follow each other without a pause of T.
bool THVKDeweLine::ReadReplyEnd() {
    std::string byte;
    for (size_t read = 0; !FReply.empty() && read <= MaxReplyBytes; ++read)
        if (!Read(1, byte)) return false;
    return true;
}

// After the last owed reading came: looks a little past it, where a second answer to the same command
// begins, and reads what began to its end. False when the line failed.
bool THVKDeweLine::LookPastReading() {
    if (FOwed.Readings > 0) return true;
    FWire->Pause(DeweSecondAnswerMilliseconds);
    std::string more;
    if (!FWire->ReadPending(PendingBytes, more)) return false;
    Received(more);
    size_t came = more.size();
    std::string byte;
    for (; !FReply.empty() && came <= MaxReplyBytes; came += byte.size())
        if (!Read(1, byte)) return false;
    // Something of a reply's length right behind the reading, garbled or not, is a second answer.
    if (came >= DeweReplyBytes && !FOwed.Stray) StrayReply();
    return true;
}

// Asks each module left alone whose time has come whether it answers again. False when the line
// failed.
bool THVKDeweLine::AskLeftAlone() {
    std::vector<int> due;
    for (const auto& [address, silence] : FSilences)
        if (FWire->Now() >= silence.AskAgain) due.push_back(address);
    for (const int address : due)
        if (!Ask(address)) return false;
    return true;
}

// Asks a module left alone its configuration, whose reply names it, so that it is waited for only as
// long as the module may answer: DeweAnsweringReads T for one that answered nothing, the bound for
// one that answers late. A reply within DeweAnsweringReads T ends its back-off. False when the line
// failed.
bool THVKDeweLine::Ask(int Address) {
    const TQueryKey key{Address, ConfigurationKind};
    const bool late = FSilences[Address].Late;
    if (!Write(Query(Address, ConfigurationKind)) && !FWire->IsOpen()) return false;
    const TClock::duration replyTime = ByteTime * static_cast<int>(ConfigurationBytes);
    const TClock::time_point inTime = FLeft + FReadTimeout * DeweAnsweringReads + replyTime;
    const TClock::time_point until = late ? FLeft + FLateBound + replyTime : inTime;
    std::string byte;
    while (FQueries[key].Owed > 0 && FWire->Now() < until)
        if (!Read(1, byte)) return false;
    if (!ReadReplyEnd()) return false;
    const bool answered = FQueries[key].Owed == 0;
    if (answered && FWire->Now() <= inTime) {
        FSilences.erase(Address);
        return true;
    }
    TSilence& silence = FSilences[Address];
    if (answered) {
        silence.Late = true;
        silence.Times = late ? silence.Times + 1 : 1;
        silence.AskAgain = FWire->Now() + LateQuietTime(silence.Times);
    } else {
        silence = TSilence();
        silence.AskAgain = FWire->Now() + FLateBound;
    }
    return true;
}

void THVKDeweLine::Received(const std::string& Data) {
    for (const char c : Data) {
        FTaken.reset();
        if (FReply.size() < MaxReplyBytes)
            FReply += c;
        else
            FReplyTooLong = true;
        if (c == '\r') EndReply(true);
    }
}

// The reply received so far ends, with its carriage return (Whole) or without.
void THVKDeweLine::EndReply(bool Whole) {
    if (FReply.empty()) return;
    const bool whole = Whole && !FReplyTooLong;
    if (Owes() && FReply.size() >= DeweReplyBytes) FOwed.Heard = true;
    double value;
    const TQueryKey answered = whole ? QueryAnsweredBy(FReply) : TQueryKey{-1, 0};
    if (whole && ReadingOf(FReply, value)) {
        if (FOwed.Readings > 0) {
            --FOwed.Readings;
            if (!FOwed.Stray) FTaken = value;
            FOwed.CameLate = FOwed.CameLate || FOwed.ReadQuiet;
        } else {
            StrayReply();
        }
    } else if (answered.first >= 0) {
        if (!AnswersQuery(answered)) StrayReply();
    } else {
        FOwed.Unknown = FOwed.Unknown || Owes();
        FFenceJunk = FFencing;
    }
    FReply.clear();
    FReplyTooLong = false;
}

// A whole reply came that no command owes: the module asked last does not keep to the protocol, or
// shares its address. What is owed is unknown and nothing is given until the fence has run, unless the
// line is settling already; the line waits for a quiet read either way.
void THVKDeweLine::StrayReply() {
    if (FLastAsked >= 0 && FTold.insert(FLastAsked).second)
        OutputDebugString(FPortName + ": the replies of module " + IntToHex(FLastAsked, 2) +
                          " do not follow the protocol\n");
    FUnsettled = true;
    FTaken.reset();
    if (FSettling) return;
    if (FOwed.Module < 0) {
        FOwed.Module = FLastAsked;
        FOwed.LastSent = FLeft;
    }
    FOwed.Unknown = true;
    FOwed.Stray = true;
}

// Whether a reply to a query of Key may still come, or still be coming: it begins within the bound.
bool THVKDeweLine::QueryOwed(const TQueryKey& Key) const {
    const auto it = FQueries.find(Key);
    return it != FQueries.end() && it->second.Owed > 0 &&
           FWire->Now() - it->second.LastSent < FLateBound + ByteTime * static_cast<int>(MaxReplyBytes);
}

// Whether the reply to a query of Key was owed; it ends the fence when it is the reply to the last
// query of that kind, of a kind the fence asked. A module left alone that answers after its question
// was given up answers late.
bool THVKDeweLine::AnswersQuery(const TQueryKey& Key) {
    if (Key.first < 0 || !QueryOwed(Key)) return false;
    if (--FQueries[Key].Owed == 0 && FFencing && Key.first == FOwed.Module &&
        FFenceKinds.find(Key.second) != std::string::npos)
        FFenceAnswered = true;
    if (const auto silence = FSilences.find(Key.first); silence != FSilences.end() && !silence->second.Late) {
        silence->second.Late = true;
        silence->second.Times = 1;
        silence->second.AskAgain = FWire->Now() + LateQuietTime(1);
    }
    return true;
}

// The owing module sent nothing (or its readings only too late for its reads): it is left alone as a
// whole, and its silence is its own, not the channel's whose read failed on it.
void THVKDeweLine::LeaveAlone(int Address, bool Late) {
    TSilence& silence = FSilences[Address];
    if (Late) {
        silence.Late = true;
        ++silence.Times;
        silence.AskAgain = FWire->Now() + LateQuietTime(silence.Times);
    } else {
        silence = TSilence();
        silence.AskAgain = FWire->Now() + FLateBound;
    }
    if (FOwed.Failed && FOwed.Failed->first.first == Address) FChannels[FOwed.Failed->first] = FOwed.Failed->second;
}

// How long a channel whose last Unanswered reads failed is left alone.
THVKDeweLine::TClock::duration THVKDeweLine::ChannelQuietTime(int Unanswered) const {
    if (Unanswered <= 1) return TClock::duration::zero();
    return ModuleQuietTime(Unanswered - 1);
}

// How long a module late Times times in a row is left alone: from twice the bound, so that a round
// reads every other channel between two of its questions, each of which may wait the bound.
THVKDeweLine::TClock::duration THVKDeweLine::LateQuietTime(int Times) const { return ModuleQuietTime(Times + 1); }

// How long a channel, or a module late Times - 1 times in a row, is left alone.
THVKDeweLine::TClock::duration THVKDeweLine::ModuleQuietTime(int Times) const {
    const int doublings = std::clamp(Times - 1, 0, 8);
    return std::min(FLateBound * (1 << doublings), FReadTimeout * DeweQuietReads);
}
