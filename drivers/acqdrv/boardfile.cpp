/*
 * Turns the text file named by an environment variable into a list of board descriptions, and
 * computes the value a described signal has at a given time. ReadBoardFile loads the file, refuses
 * stray lines and contradictory keys, and hands the rest to Parse, which groups the subsystem
 * sections by board, then reads each board section followed by its subsystems. The parsers of
 * single values throw EValue with a bare reason; the loops that know the key turn it into an
 * EFormat with the line, and ReadBoardFile turns that into a status and a message. The message is
 * kept in Problem, behind ProblemLock, until the next reading or ForgetBoardFileProblem replaces
 * it.
 */
#include "drivers/acqdrv/boardfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "drivers/acqdrv/acqsim.h"
#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/fileutils.h"
#include "platform/core/inifiles.h"
#include "platform/core/sysutils.h"

// A const pointer at namespace level would be local to this source; the extern declaration in
// acqsim.h gives it external linkage, so that include must stay.
const char* const BoardFileVariable = "QV_BOARD_FILE";

namespace acqsim {

double TSignal::Value(double Seconds) const {
    switch (Kind) {
        case Sine:
            return Offset + Amplitude * std::sin(2.0 * std::numbers::pi * Frequency * Seconds);
        case Square: {
            // The fraction of the current cycle picks the half: at Frequency 2 and 0.3 seconds,
            // cycles is 0.6, which is not below 0.5, so the value is Offset - Amplitude. Taking
            // floor rather than truncating keeps the fraction in 0 to 1 for negative times too.
            const double cycles = Frequency * Seconds;
            return Offset + (cycles - std::floor(cycles) < 0.5 ? Amplitude : -Amplitude);
        }
        case Dc:
            return Offset;
    }
    // Reached only when Kind holds none of the three values above.
    return 0.0;
}

// A channel without a signal of its own gets the default signal at a frequency one above its
// number, 1 for channel 0 and 4 for channel 3, so that such channels can be told apart. The sum is
// made in double and cannot wrap.
TSignal TSubsystemSpec::SignalOf(uint32_t Channel) const {
    auto it = Signals.find(Channel);
    if (it != Signals.end()) return it->second;
    TSignal s;
    s.Frequency = Channel + 1.0;
    return s;
}

namespace {

// A value of the file that is not valid, with the reason; the key's line is added where it is read.
struct EValue {
    std::string Reason;
};

// The file's fault: the line (0: none) and the reason.
struct EFormat {
    int Line = 0;
    std::string Reason;
};

// The order must follow TQzSS: an index found in this table is cast to the type, and a type is
// used as an index to show its name.
const char* const TypeNames[QZSS_COUNT] = {"AD", "DA", "DIN", "DOUT", "SRL", "CT"};

// A name of the file as a message shows it: a control character (a NUL would end the text where
// the message is copied) as \xNN.
std::string Shown(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        // Where char is signed, a byte above 0x7F would become a huge unsigned value; going
        // through unsigned char keeps it in 0 to 255, and such bytes are copied unchanged.
        const unsigned u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            shown += "\\x" + IntToHex(u, 2);
        else
            shown += c;
    }
    return shown;
}

// The invariant format keeps the meaning of a file independent of the machine's regional settings.
// Infinities and NaN are refused here, so the range checks of the callers deal with finite values
// only.
double Number(const std::string& text) {
    double v = 0.0;
    if (!TryStrToFloat(Trim(text), v, InvariantFormatSettings()) || !std::isfinite(v)) throw EValue{"not a number"};
    return v;
}

uint32_t Count(const std::string& text) {
    // A double holds every uint32_t exactly, so nothing is lost on the way: "4.0" gives 4 and
    // "4.5" is refused. The range has to be checked before the cast, since converting a double
    // that does not fit is undefined.
    const double v = Number(text);
    if (v < 0.0 || v > std::numeric_limits<uint32_t>::max() || v != std::floor(v))
        throw EValue{"not a whole number of 0 or more"};
    return static_cast<uint32_t>(v);
}

// A count, channel number or list depth within what a board can have.
uint32_t Bounded(uint32_t value, uint32_t limit, const char* what) {
    if (value > limit) throw EValue{"more than " + std::to_string(limit) + " " + what + " on a board"};
    return value;
}

// The words of a text between the separators; a list holds at most as many entries as a channel list.
std::vector<std::string> Words(const std::string& text, const char* separators) {
    std::vector<std::string> words;
    size_t at = text.find_first_not_of(separators);
    while (at != std::string::npos) {
        // Tested before the word is added, so exactly MaxListDepth words are accepted and one more
        // throws. Runs of separators yield no empty words: "1,,2" split at commas gives two.
        if (words.size() == MaxListDepth)
            throw EValue{"more than " + std::to_string(MaxListDepth) + " entries in a list"};
        const size_t end = text.find_first_of(separators, at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : text.find_first_not_of(separators, end);
    }
    return words;
}

// A text without words gives an empty list and no error, so a list key with an empty value empties
// the default list.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> values;
    for (const auto& w : Words(text, " \t,")) values.push_back(Number(w));
    return values;
}

// What a channel's description keeps of a gain is a whole number of at most this; a gain above it,
// or one so small that a range divided by it overflows, is no amplifier's.
constexpr double MaxGain = std::numeric_limits<int32_t>::max();
constexpr double MinGain = 1e-9;

std::vector<double> Gains(const std::string& text) {
    std::vector<double> gains = Numbers(text);
    // The lower bound also refuses zero and negative gains, so a range is never divided by zero or
    // turned over.
    for (double g : gains)
        if (!(g >= MinGain && g <= MaxGain)) throw EValue{"a gain outside 1E-9 to 2147483647"};
    return gains;
}

// "AD0" -> (QZSS_AD, 0).
bool ParseSubsystemName(const std::string& text, TQzSS& Type, uint32_t& Element) {
    // The first digit splits the name, so a text without digits, or one that starts with a digit,
    // is no subsystem. Type and Element are written only on success.
    size_t digits = text.find_first_of("0123456789");
    if (digits == std::string::npos || digits == 0) return false;
    const std::string name = UpperCase(text.substr(0, digits));
    for (uint32_t t = 0; t < QZSS_COUNT; ++t) {
        if (name == TypeNames[t]) {
            int element = 0;
            if (!TryStrToInt(text.substr(digits), element) || element < 0) return false;
            Type = static_cast<TQzSS>(t);
            Element = static_cast<uint32_t>(element);
            return true;
        }
    }
    return false;
}

// A plain 16-channel analog-input subsystem, or a digital output of one 8-bit port; the other types
// start without capabilities.
TSubsystemSpec DefaultSpec(TQzSS Type, uint32_t Element) {
    TSubsystemSpec s;
    s.Type = Type;
    s.Element = Element;
    if (Type == QZSS_DOUT) {
        s.Caps[QZSSC_MAXSECHANS] = 1;
        s.Caps[QZSSC_NUMCHANNELS] = 1;
        s.Caps[QZSSC_SUP_SINGLEVALUE] = 1;
        s.Resolutions = {8};
        s.Caps[QZSSC_NUMRESOLUTIONS] = 1;
        return s;
    }
    // Any other type goes back with just its type and element set here; what it can do has to come
    // from its section in the file.
    if (Type != QZSS_AD) return s;
    s.Caps[QZSSC_MAXSECHANS] = 16;
    s.Caps[QZSSC_MAXDICHANS] = 8;
    s.Caps[QZSSC_CGLDEPTH] = 32;
    s.Caps[QZSSC_SUP_SINGLEVALUE] = 1;
    s.Caps[QZSSC_SUP_CONTINUOUS] = 1;
    s.Caps[QZSSC_SUP_PROGRAMGAIN] = 1;
    s.Caps[QZSSC_SUP_SINGLEENDED] = 1;
    s.Caps[QZSSC_SUP_DIFFERENTIAL] = 1;
    s.Caps[QZSSC_SUP_BINARY] = 1;
    s.Caps[QZSSC_SUP_INTCLOCK] = 1;
    s.Caps[QZSSC_SUP_SOFTTRIG] = 1;
    s.Caps[QZSSC_SUP_BUFFERING] = 1;
    s.Caps[QZSSC_SUP_POSTMESSAGE] = 1;
    s.Caps[QZSSCE_MAXTHROUGHPUT] = 100000.0;
    s.Caps[QZSSCE_MINTHROUGHPUT] = 1.0;
    s.Ranges = {{-10.0, 10.0}};
    s.Gains = {1.0};
    s.Resolutions = {12};
    return s;
}

// Compares without regard to case. The -1 is no fault yet: ReadSubsystemKey then tries the list
// and signal keys before it refuses the name.
int CapabilityIndex(const std::string& name) {
    for (uint32_t i = 0; i < QZSSC_COUNT; ++i)
        if (SameText(name, qzCapabilityName(i))) return static_cast<int>(i);
    return -1;
}

// The first word and the number of words decide together. "sine 50 2" has frequency 50, amplitude
// 2 and offset 0; "square 10 1 0.5" swings between 1.5 and -0.5; "dc 2.5" stays at 2.5. An empty
// text has an empty kind and ends in the throw.
TSignal ParseSignal(const std::string& text) {
    const auto w = Words(text, " \t");
    TSignal s;
    const std::string kind = w.empty() ? std::string() : LowerCase(w[0]);
    if (kind == "dc" && w.size() == 2) {
        s.Kind = TSignal::Dc;
        s.Offset = Number(w[1]);
    } else if ((kind == "sine" || kind == "square") && (w.size() == 3 || w.size() == 4)) {
        s.Kind = kind == "sine" ? TSignal::Sine : TSignal::Square;
        s.Frequency = Number(w[1]);
        s.Amplitude = Number(w[2]);
        s.Offset = w.size() == 4 ? Number(w[3]) : 0.0;
    } else {
        throw EValue{"not sine|square frequency amplitude [offset], or dc value"};
    }
    return s;
}

// The bound of a capability that counts what a board has (Limit 0: none).
struct TBound {
    uint32_t Limit = 0;
    const char* What = "";
};

// A capability without a bound here is still checked by Count to be a whole number that fits 32
// bits.
TBound BoundOf(uint32_t cap) {
    switch (cap) {
        case QZSSC_MAXSECHANS:
        case QZSSC_MAXDICHANS:
        case QZSSC_NUMCHANNELS:
            return {MaxChannels, "channels"};
        case QZSSC_CGLDEPTH:
            return {MaxListDepth, "channel-list entries"};
        default:
            return {};
    }
}

void ReadSubsystemKey(const std::string& key, const std::string& value, TSubsystemSpec& s,
                      std::array<bool, QZSSC_COUNT>& given) {
    const int index = CapabilityIndex(key);
    if (index >= 0) {
        const uint32_t cap = static_cast<uint32_t>(index);
        // Relies on the extended capabilities lying side by side in the enumeration. They may hold
        // fractions, while the others must be whole numbers of 0 or more.
        const bool extended = cap >= QZSSCE_MAXTHROUGHPUT && cap <= QZSSCE_RESOLUTION;
        const TBound bound = BoundOf(cap);
        s.Caps[cap] = extended ? Number(value) : bound.Limit ? Bounded(Count(value), bound.Limit, bound.What) : Count(value);
        // A board may claim no more than the simulation can give (0 claims no upper end).
        if (cap == QZSSCE_MAXTHROUGHPUT && !(s.Caps[cap] > 0.0 && s.Caps[cap] <= MaxThroughput))
            throw EValue{FloatToStr(s.Caps[cap], InvariantFormatSettings()) +
                         " samples a second, more than the simulation delivers: " +
                         FloatToStr(MaxThroughput, InvariantFormatSettings()) + " at most"};
        // Tells a value from the file from a default, which decides later what may be derived and
        // which key a fault is blamed on.
        given[cap] = true;
    } else if (SameText(key, "Ranges")) {
        // Cleared first, so the file's ranges replace the default one instead of adding to it.
        // "-10 10; 0 5" is split at the semicolon and gives the two pairs (-10, 10) and (0, 5).
        s.Ranges.clear();
        for (const auto& pair : Words(value, ";")) {
            const auto ends = Numbers(pair);
            if (ends.size() != 2) throw EValue{"not pairs of a low and a high end"};
            if (!(ends[0] < ends[1]))
                throw EValue{"a range whose low end " + FloatToStr(ends[0], InvariantFormatSettings()) +
                             " is not below its high end " + FloatToStr(ends[1], InvariantFormatSettings())};
            s.Ranges.emplace_back(ends[0], ends[1]);
        }
    } else if (SameText(key, "Gains")) {
        s.Gains = Gains(value);
    } else if (SameText(key, "Filters")) {
        s.Filters = Numbers(value);
    } else if (SameText(key, "Resolutions")) {
        s.Resolutions.clear();
        for (const auto& w : Words(value, " \t,")) {
            const uint32_t bits = Count(w);
            if (bits < 1 || bits > 32) throw EValue{"a resolution outside 1 to 32 bits"};
            s.Resolutions.push_back(bits);
        }
    } else if (SameText(key.substr(0, 7), "Signal.")) {
        // "Signal.3" is channel 3. Only the limit common to all boards is tested here, because the
        // key that sets the number of channels may come later in the section; CheckSubsystem tests
        // against that number.
        const uint32_t channel = Count(key.substr(7));
        if (channel >= MaxChannels) throw EValue{"a channel beyond the " + std::to_string(MaxChannels) + " of a board"};
        s.Signals[channel] = ParseSignal(value);
    } else {
        throw EValue{"no such key"};
    }
}

// The subsystem's keys against each other: its throughput's ends, and the channels of its signals.
void CheckSubsystem(const TIniFile& ini, const std::string& section, const TSubsystemSpec& s,
                    const std::array<bool, QZSSC_COUNT>& given) {
    const auto fault = [&](const std::string& key, const std::string& reason) {
        return EFormat{ini.LineOf(section, key), Shown(key) + ": " + reason};
    };
    const double low = s.Cap(QZSSCE_MINTHROUGHPUT);
    const double high = s.Cap(QZSSCE_MAXTHROUGHPUT);
    // An end of 0 means that none is claimed, so there is nothing to compare.
    if (low != 0.0 && high != 0.0 && low > high) {
        // The blamed key must be one that stands in the file, or there is no line to report. An
        // analog input that gives only a maximum of 0.5 conflicts with the default minimum of 1;
        // the minimum was not given, so the maximum is blamed.
        const uint32_t blamed = given[QZSSCE_MINTHROUGHPUT] ? QZSSCE_MINTHROUGHPUT : QZSSCE_MAXTHROUGHPUT;
        throw fault(qzCapabilityName(blamed), FloatToStr(low, InvariantFormatSettings()) + " " +
                                                  qzCapabilityName(QZSSCE_MINTHROUGHPUT) + " above " +
                                                  FloatToStr(high, InvariantFormatSettings()) + " " +
                                                  qzCapabilityName(QZSSCE_MAXTHROUGHPUT));
    }
    // Needs the channel count to be settled already, which is why ReadSubsystem fills it in before
    // calling this.
    const uint32_t channels = static_cast<uint32_t>(s.Cap(QZSSC_NUMCHANNELS));
    TStringList keys;
    ini.ReadSection(section, keys);
    for (int k = 0; k < keys.Count(); ++k) {
        const std::string key = keys[k];
        if (!SameText(key.substr(0, 7), "Signal.")) continue;
        // Count cannot throw here, because ReadSubsystemKey has already accepted the same key.
        // That matters, as nothing around this call turns an EValue into an EFormat. With 16
        // channels, Signal.15 is the last one accepted.
        if (Count(key.substr(7)) >= channels)
            throw fault(key, "a channel the subsystem does not have (it has " + std::to_string(channels) + ")");
    }
}

// The caller passes s with the defaults of its type, and each key of the section overrides one of
// them.
void ReadSubsystem(const TIniFile& ini, const std::string& section, TSubsystemSpec& s) {
    TStringList keys;
    ini.ReadSection(section, keys);
    std::array<bool, QZSSC_COUNT> given{};
    for (int k = 0; k < keys.Count(); ++k) {
        const std::string key = keys[k];
        try {
            ReadSubsystemKey(key, ini.ReadString(section, key, ""), s, given);
        } catch (const EValue& e) {
            throw EFormat{ini.LineOf(section, key), Shown(key) + ": " + e.Reason};
        }
    }
    // Without a count of its own, a subsystem has as many channels as single-ended ones, so a
    // section that only raises QZSSC_MAXSECHANS to 32 gets 32. Must come after all keys are read
    // and before CheckSubsystem.
    if (!given[QZSSC_NUMCHANNELS]) s.Caps[QZSSC_NUMCHANNELS] = s.Caps[QZSSC_MAXSECHANS];
    CheckSubsystem(ini, section, s, given);
    // Each count follows the final length of its list, so three gains make QZSSC_NUMGAINS 3. A
    // count written in the file stands as given.
    const std::pair<uint32_t, size_t> counts[] = {{QZSSC_NUMGAINS, s.Gains.size()},
                                                  {QZSSC_NUMRANGES, s.Ranges.size()},
                                                  {QZSSC_NUMFILTERS, s.Filters.size()},
                                                  {QZSSC_NUMRESOLUTIONS, s.Resolutions.size()}};
    for (const auto& [cap, size] : counts)
        if (!given[cap]) s.Caps[cap] = static_cast<double>(size);
}

// What is wrong with a section, at its line.
EFormat SectionFault(const TIniFile& ini, const std::string& section, const std::string& reason) {
    return EFormat{ini.LineOf(section), "[" + Shown(section) + "]: " + reason};
}

bool IsBoardSection(const std::string& name) { return SameText(name.substr(0, 6), "Board:"); }

// The board section's name, driver and element counts; which counts were given.
TBoardSpec ReadBoard(const TIniFile& ini, const std::string& section, std::array<bool, QZSS_COUNT>& counted) {
    TBoardSpec b;
    b.Name = section.substr(6);
    if (b.Name.empty()) throw SectionFault(ini, section, "a board without name");
    TStringList keys;
    ini.ReadSection(section, keys);
    for (int k = 0; k < keys.Count(); ++k) {
        const std::string key = keys[k];
        if (SameText(key, "Driver")) {
            b.Driver = ini.ReadString(section, key, "");
            continue;
        }
        auto type = std::find_if(std::begin(TypeNames), std::end(TypeNames), [&](const char* t) { return SameText(key, t); });
        // An unknown key is thrown inside the try, so that the handler below adds its line just as
        // for a bad number.
        try {
            if (type == std::end(TypeNames)) throw EValue{"no such key"};
            const auto t = static_cast<size_t>(type - std::begin(TypeNames));
            b.Elements[t] = Bounded(Count(ini.ReadString(section, key, "")), MaxElements, "elements of a type");
            // Keeps a count of 0 written in the file apart from none at all: the first forbids any
            // section of that type, the second lets the sections set the count.
            counted[t] = true;
        } catch (const EValue& e) {
            throw EFormat{ini.LineOf(section, key), Shown(key) + ": " + e.Reason};
        }
    }
    // Tested after the loop, since the driver may stand anywhere in the section.
    if (b.Driver.empty()) throw SectionFault(ini, section, "a board without Driver");
    return b;
}

// The subsystem section of a board: its type and element within the board's elements; an element
// count that is not given follows the sections.
void ReadBoardSubsystem(const TIniFile& ini, const std::string& section, const std::array<bool, QZSS_COUNT>& counted,
                        TBoardSpec& b) {
    const auto fault = [&](const std::string& reason) { return SectionFault(ini, section, reason); };
    TQzSS type = QZSS_AD;
    uint32_t element = 0;
    // The text after the last colon names the subsystem, so "Main:AD0" gives AD0. Parse has made
    // sure that there is a colon.
    if (!ParseSubsystemName(section.substr(section.rfind(':') + 1), type, element)) throw fault("no such subsystem");
    // Elements count from 0: with two AD elements given, AD1 is the last and AD2 is refused.
    if (counted[type] && element >= b.Elements[type])
        throw fault("beyond the " + std::to_string(b.Elements[type]) + " " + TypeNames[type] + " elements of the board");
    if (element >= MaxElements) throw fault("more than " + std::to_string(MaxElements) + " elements of a type on a board");
    // Differently written names can mean the same element, as AD0 and AD00 do.
    if (b.Described.count({type, element})) throw fault("the subsystem is described twice");
    // With no count given, sections for AD0 and AD3 make four elements; AD1 and AD2 then answer
    // with the default description. A given count is never raised, because the check above has
    // refused anything beyond it.
    b.Elements[type] = std::max(b.Elements[type], element + 1);
    TSubsystemSpec s = DefaultSpec(type, element);
    ReadSubsystem(ini, section, s);
    b.Described.emplace(std::make_pair(type, element), std::move(s));
}

void Parse(const TIniFile& ini, std::vector<TBoardSpec>& Boards) {
    TStringList sections;
    ini.ReadSections(sections);
    // Every section that is not a board's belongs to one: its name up to the last ":" is the board's.
    std::unordered_map<std::string, std::vector<std::string>> subsystems;
    // The subsystem sections are collected before any board is read, so they may stand before
    // their board in the file.
    for (int i = 0; i < sections.Count(); ++i) {
        const std::string name = sections[i];
        if (IsBoardSection(name)) continue;
        // Splitting at the last colon lets a board's name contain colons: "A:B:AD0" belongs to
        // board "A:B".
        const size_t colon = name.rfind(':');
        if (colon == std::string::npos) throw SectionFault(ini, name, "a section of no board");
        subsystems[name.substr(0, colon)].push_back(name);
    }
    std::unordered_set<std::string> names;
    // This pass goes through the sections in file order, which fixes the order of Boards; the map
    // has no order of its own.
    for (int i = 0; i < sections.Count(); ++i) {
        const std::string section = sections[i];
        if (!IsBoardSection(section)) continue;
        std::array<bool, QZSS_COUNT> counted{};
        TBoardSpec b = ReadBoard(ini, section, counted);
        if (!names.insert(b.Name).second) throw SectionFault(ini, section, "a second board " + Shown(b.Name));
        // The names are compared exactly, case included.
        auto own = subsystems.find(b.Name);
        if (own != subsystems.end()) {
            for (const std::string& name : own->second) ReadBoardSubsystem(ini, name, counted, b);
            // What is left in the map after the loop therefore belongs to no board and is reported
            // below.
            subsystems.erase(own);
        }
        Boards.push_back(std::move(b));
    }
    if (!subsystems.empty()) {
        // The first in the file.
        std::string first;
        // The map is walked in no particular order, so the lines are compared to report the
        // earliest section each time.
        for (const auto& [board, list] : subsystems)
            for (const std::string& name : list)
                if (first.empty() || ini.LineOf(name) < ini.LineOf(first)) first = name;
        throw SectionFault(ini, first, "no board " + Shown(first.substr(0, first.rfind(':'))));
    }
}

// Guards Problem, which is set by a reading and may be asked for from another thread.
std::mutex ProblemLock;
std::string Problem;

void SetProblem(std::string text) {
    std::lock_guard<std::mutex> g(ProblemLock);
    Problem = std::move(text);
}

}  // namespace

std::optional<TSubsystemSpec> TBoardSpec::Subsystem(TQzSS Type, uint32_t Element) const {
    // The type is tested first because it is the index into Elements. An element within the count
    // but without a section still exists and gets the default description.
    if (Type >= QZSS_COUNT || Element >= Elements[Type]) return std::nullopt;
    auto it = Described.find({Type, Element});
    return it != Described.end() ? it->second : DefaultSpec(Type, Element);
}

// Boards holds the descriptions only when the answer is QZNOERROR; on every other answer it is
// empty.
ECODE ReadBoardFile(std::vector<TBoardSpec>& Boards) {
    Boards.clear();
    const char* fileName = std::getenv(BoardFileVariable);
    // An unset or empty variable means a machine without boards, not a fault, so the message of an
    // earlier reading is cleared.
    if (!fileName || !*fileName) {
        SetProblem("");
        return QZNOBOARDSINSTALLED;
    }
    // Copied at once, since the text getenv points to may change with the environment.
    const std::string name = fileName;
    // Only a name under which nothing exists is answered here; a directory goes on to the loading.
    if (!FileExists(name) && !DirectoryExists(name)) {
        SetProblem("Cannot open file \"" + name + "\". No such file");
        return QZBOARDFILE;
    }
    // Declared outside the try so that the loaded file outlives it. Failures to load answer
    // QZBOARDFILE, while faults in the content, handled by the second try, answer
    // QZBOARDFILEFORMAT.
    std::unique_ptr<TIniFile> ini;
    try {
        ini = std::make_unique<TIniFile>(name);
    } catch (const Exception& e) {
        SetProblem(e.Message());
        return QZBOARDFILE;
    }
    try {
        // A line the reading would pass over is a fault of the file, not a board less.
        if (const TIniFile::TStrayLine& stray = ini->FirstStrayLine(); stray.Line > 0)
            throw EFormat{stray.Line, stray.Reason};
        // A key given twice (a board's section twice, with different drivers) leaves it open which holds.
        if (const TIniFile::TRepeatedKey& again = ini->FirstRepeatedKey(); again.Line > 0)
            throw EFormat{again.Line, "[" + Shown(again.Section) + "]: " + Shown(again.Key) +
                                          ": given again with another value than on line " +
                                          std::to_string(again.FirstLine)};
        Parse(*ini, Boards);
        SetProblem("");
        // A file that is in order but describes no board answers like a machine without one, and
        // leaves no message.
        return Boards.empty() ? QZNOBOARDSINSTALLED : QZNOERROR;
    } catch (const EFormat& e) {
        SetProblem(name + (e.Line > 0 ? ", line " + std::to_string(e.Line) : std::string()) + ": " + e.Reason);
    }
    // Parse adds each board as soon as it is read, so the boards before the fault have to be
    // dropped.
    Boards.clear();
    return QZBOARDFILEFORMAT;
}

// Returns a copy made under the lock, so a later reading cannot change the text in the caller's
// hands.
std::string BoardFileProblem() {
    std::lock_guard<std::mutex> g(ProblemLock);
    return Problem;
}

void ForgetBoardFileProblem() { SetProblem(""); }

}  // namespace acqsim
