#pragma once
// The serial line of the signal-conditioning modules: what goes out, what comes back, and what the
// line still owes. Every byte read goes through it.
//
// The model. A channel reading (">", a value of seven characters, a carriage return) names neither
// its module nor its channel, so a reading that may still come for one channel keeps every other
// channel from being asked: it would be taken for theirs. The line reads replies whole: a reply is
// the bytes up to its carriage return, or up to a read time-out (T, the line's read time-out) without
// a byte. It relies on three things a module does: it answers a command within DeweLateReadingReads T
// of it or never, it answers its commands in the order they came, and the bytes of a reply follow
// each other without a pause of T. Within that:
// - A reading is counted only from a whole reply of reading shape, read at a reply boundary; a reading
//   command makes one more owed, and a reading cut by the end of its read is read to its end. All
//   readings owed are of one command: another is asked only once none is owed. Any bytes that form no
//   such reply (a garbled, cut or error reply, a stray byte), received while readings are owed, make
//   what is owed unknown; they never count as a reading.
// - Before another channel is asked while readings are owed or unknown, the fence. Where only
//   readings are owed, the line waits a read for them; where they did not all come whole, the module
//   that owes them is asked its configuration ("$AA2"), whose reply names it. Once the reply to its
//   last such query came, none of that module's readings is on its way any more. Where a reply that
//   went wrong came instead and the line went quiet, the module is asked its name ("$AAM") as well,
//   whose reply tells the two queries apart; the queries of each kind whose replies may still come are
//   counted per module. The fence ends with the reply to the last query of a kind it asked, or
//   DeweLateReadingReads T after the owing command last went out, when nothing more of it can come.
// - A module that sent not a byte from its owed command to the fence's end answers nothing: it is
//   asked again once per back-off (DeweLateReadingReads T, doubling up to DeweQuietReads T), by one
//   of its channels: the one read longest ago of those refused meanwhile (any, where that one is not
//   asked within DeweLateReadingReads T after the back-off), so that where the module answered for a
//   while too short to reach all its channels, others come first the next time. Its channels are
//   refused at once meanwhile. A channel whose read failed while its module answers has a back-off of
//   its own: asked again at once, then after DeweLateReadingReads T, doubling up to DeweQuietReads T.
// - A reading that comes when none is owed is dropped, and so is whatever came of a reply before a
//   command that owes nothing.
//
// What each fault costs, in T: Read, what the read that meets it takes at most, besides its own
// exchanges; Others, what it costs the next read of another channel at most, besides its exchanges.
//
// | fault                                      | Read | Others | how the line recovers                  |
// |--------------------------------------------|------|--------|----------------------------------------|
// | dfLateReading: a reading late for its read |  2   |   20   | the retry may take it; the fence waits |
// |   (within DeweLateReadingReads T)          |      |        | for the rest (its reply comes after)   |
// | dfLostReading: a reading that never comes  |  2   |   2    | the retry; the fence answers at once   |
// | dfGarbledReply: a garbled, cut, error or   |  6   |   1    | the rest is read and dropped, the line |
// |   stray reply, '>' and CR among the bytes  |      |        | waits for a quiet read; the fence      |
// | dfLostFence: the fence's reply lost or     |  0   |   20   | garbled: the name query, once; else    |
// |   garbled as well                          |      |        | the fence ends when nothing more of    |
// |                                            |      |        | the readings can come                  |
// | dfSilentChannel: a channel that never      |  6   |   2    | its own back-off; the fence answers    |
// |   answers, or with an error                |      |        |                                        |
// | dfSilentModule: a module that answers      |  2   |   20   | once per back-off, by one channel;     |
// |   nothing, not the fence either            |      |        | read again within DeweRevivedReads T   |
//
// So while one module answers nothing, every other channel is read again within
// DeweLongestGapReads T and the reads of a round; a module that answers again is read again within
// DeweRevivedReads T and a round. Outside the model: a reading later than DeweLateReadingReads T may
// be taken for the channel asked next, and a character of a value garbled into one that still reads
// as a number is a wrong value of the right channel (a reply carries no check).
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

// How late a module's reply may come, in read time-outs; later than that it never comes.
constexpr int DeweLateReadingReads = 20;
// The longest a module or a channel that does not answer is left alone, in read time-outs.
constexpr int DeweQuietReads = 200;

enum THVKDeweFault { dfLateReading, dfLostReading, dfGarbledReply, dfLostFence, dfSilentChannel, dfSilentModule };
struct THVKDeweFaultCost {
    int Read;
    int Others;
};
// The table above, by fault.
constexpr std::array<THVKDeweFaultCost, dfSilentModule + 1> DeweFaultCosts = {{
    {2, DeweLateReadingReads},
    {2, 2},
    {6, 1},
    {0, DeweLateReadingReads},
    {6, 2},
    {2, DeweLateReadingReads},
}};
// The longest a channel that answers waits while one module answers nothing, besides a round.
constexpr int DeweLongestGapReads = DeweFaultCosts[dfSilentModule].Read + DeweFaultCosts[dfSilentModule].Others;
// The longest a module that answers again waits to be read, besides a round.
constexpr int DeweRevivedReads = DeweQuietReads + DeweLongestGapReads;

// What the line talks through: a serial port on the steady clock, or a stand-in with a clock of its
// own. Reads and writes as the serial port's (platform/os/serialport.h).
class THVKDeweWire {
public:
    virtual ~THVKDeweWire() = default;
    virtual bool Open(const std::string& Device, int ReadTimeout, int WriteTimeout) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual std::string LastError() const = 0;
    virtual bool Write(std::string_view Data) = 0;
    virtual bool Read(size_t Count, std::string& Data) = 0;
    virtual bool ReadPending(size_t Count, std::string& Data) = 0;
    virtual std::chrono::steady_clock::time_point Now() const = 0;
    virtual void Pause(int Milliseconds) = 0;
};

// A serial port at 9600 baud, on the steady clock.
std::unique_ptr<THVKDeweWire> NewDeweSerialWire();

class THVKDeweLine {
public:
    THVKDeweLine(std::unique_ptr<THVKDeweWire> Wire, std::string Device, int ReadTimeout);

    THVKDeweWire& Wire() { return *FWire; }
    const std::string& Device() const { return FDevice; }

    // Sends a command whose reply names its module, once the line settled.
    bool Send(const std::string& Command);
    // As the wire's Read.
    bool Read(size_t Count, std::string& Data);
    // Reads up to Count bytes and throws them away.
    void Flush(size_t Count = 255);
    // The reply to the last command did not come as it should: up to Count more bytes of it are read
    // and dropped; where some came, the next command waits for a quiet read.
    void GiveUp(size_t Count);

    // The reading exchange of channel Channel of the PAD module at Address: two attempts, each the
    // command and up to 9 bytes of reply. True with the value when a reading came.
    bool ReadChannel(int Address, int Channel, double& Value);

    // A line opened anew on the same wire still owes what this one owed, and knows its modules.
    void TakeOver(const THVKDeweLine& Earlier);

private:
    using TClock = std::chrono::steady_clock;
    using TChannelKey = std::pair<int, int>;  // address, channel

    // A channel whose reads failed while its module answered: how many in a row, and when it is asked
    // again.
    struct TChannelState {
        int Unanswered = 0;
        TClock::time_point AskAgain;
        TClock::time_point LastRead;  // its last reading
    };
    // A module that answered nothing: how many times in a row, when it is asked again, and which of its
    // channels were refused meanwhile.
    struct TSilence {
        int Times = 0;
        TClock::time_point AskAgain;
        std::set<int> Refused;
    };
    // The queries of one kind to a module whose replies may still come.
    using TQueryKey = std::pair<int, char>;  // address, kind
    struct TQueries {
        int Owed = 0;
        TClock::time_point LastSent;
    };
    // The readings the line owes, all of one command.
    struct TOwed {
        int Readings = 0;
        bool Unknown = false;  // bytes that were no reading came while some were owed
        bool Heard = false;    // a byte came since the first of them was asked
        std::string Command;
        int Module = -1;
        TClock::time_point LastSent;
        // The channel whose read failed on them, and what the line knew of it before.
        std::optional<std::pair<TChannelKey, TChannelState>> Failed;
    };

    bool Owes() const { return FOwed.Readings > 0 || FOwed.Unknown; }
    bool NeedsFence(const std::string& Reading) const;
    bool Settle(const std::string& Reading = "");
    bool SendReading(const std::string& Command, int Module);
    bool Fence();
    bool Write(const std::string& Command);
    void Expire();
    void Received(const std::string& Data);
    void EndReply(bool Whole);
    bool QueryOwed(const TQueryKey& Key) const;
    bool AnswersQuery(const TQueryKey& Key);
    void Silent(int Address);
    bool AsksForSilentModule(int Address, int Channel, TSilence& Silence);
    TClock::duration ChannelQuietTime(int Unanswered) const;
    TClock::duration ModuleQuietTime(int Times) const;

    const std::unique_ptr<THVKDeweWire> FWire;
    const std::string FDevice;
    const TClock::duration FReadTimeout;
    const TClock::duration FLateBound;
    bool FUnsettled = false;
    TOwed FOwed;
    std::map<TChannelKey, TChannelState> FChannels;
    std::map<int, TSilence> FSilences;
    std::map<TQueryKey, TQueries> FQueries;
    // The reply being received, and whether it grew longer than any reply.
    std::string FReply;
    bool FReplyTooLong = false;
    // The reading that the last byte received completed, when it did.
    std::optional<double> FTaken;
    // While the fence waits: the kinds of query it asked, whether the reply to the last query of one of
    // them came, and whether a reply that went wrong came since.
    bool FFencing = false;
    std::string FFenceKinds;
    bool FFenceAnswered = false;
    bool FFenceJunk = false;
};
