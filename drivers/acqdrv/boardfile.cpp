#include "drivers/acqdrv/boardfile.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <numbers>

#include "drivers/acqdrv/acqsim.h"
#include "platform/core/classes.h"
#include "platform/core/fileutils.h"
#include "platform/core/inifiles.h"
#include "platform/core/sysutils.h"

const char* const BoardFileVariable = "QV_BOARD_FILE";

namespace acqsim {

double TSignal::Value(double Seconds) const {
    switch (Kind) {
        case Sine:
            return Offset + Amplitude * std::sin(2.0 * std::numbers::pi * Frequency * Seconds);
        case Square: {
            const double cycles = Frequency * Seconds;
            return Offset + (cycles - std::floor(cycles) < 0.5 ? Amplitude : -Amplitude);
        }
        case Dc:
            return Offset;
    }
    return 0.0;
}

TSignal TSubsystemSpec::SignalOf(uint32_t Channel) const {
    auto it = Signals.find(Channel);
    if (it != Signals.end()) return it->second;
    TSignal s;
    s.Frequency = Channel + 1.0;
    return s;
}

const TSubsystemSpec* TBoardSpec::Find(TQzSS Type, uint32_t Element) const {
    for (const auto& s : Subsystems)
        if (s.Type == Type && s.Element == Element) return &s;
    return nullptr;
}

namespace {

struct EFormat {};  // a value of the file is not valid

const char* const TypeNames[QZSS_COUNT] = {"AD", "DA", "DIN", "DOUT", "SRL", "CT"};

double Number(const std::string& text) {
    double v = 0.0;
    if (!TryStrToFloat(Trim(text), v, InvariantFormatSettings()) || !std::isfinite(v)) throw EFormat{};
    return v;
}

uint32_t Count(const std::string& text) {
    const double v = Number(text);
    if (v < 0.0 || v > std::numeric_limits<uint32_t>::max() || v != std::floor(v)) throw EFormat{};
    return static_cast<uint32_t>(v);
}

std::vector<std::string> Words(const std::string& text, const std::string& separators) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text + separators.substr(0, 1)) {
        if (separators.find(c) != std::string::npos) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

std::vector<double> Numbers(const std::string& text) {
    std::vector<double> values;
    for (const auto& w : Words(text, " \t,")) values.push_back(Number(w));
    return values;
}

// "AD0" -> (QZSS_AD, 0).
bool ParseSubsystemName(const std::string& text, TQzSS& Type, uint32_t& Element) {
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

int CapabilityIndex(const std::string& name) {
    for (uint32_t i = 0; i < QZSSC_COUNT; ++i)
        if (SameText(name, qzCapabilityName(i))) return static_cast<int>(i);
    return -1;
}

TSignal ParseSignal(const std::string& text) {
    const auto w = Words(text, " \t");
    if (w.empty()) throw EFormat{};
    TSignal s;
    const std::string kind = LowerCase(w[0]);
    if (kind == "dc" && w.size() == 2) {
        s.Kind = TSignal::Dc;
        s.Offset = Number(w[1]);
    } else if ((kind == "sine" || kind == "square") && (w.size() == 3 || w.size() == 4)) {
        s.Kind = kind == "sine" ? TSignal::Sine : TSignal::Square;
        s.Frequency = Number(w[1]);
        s.Amplitude = Number(w[2]);
        s.Offset = w.size() == 4 ? Number(w[3]) : 0.0;
    } else {
        throw EFormat{};
    }
    return s;
}

void ReadSubsystem(const TIniFile& ini, const std::string& section, TSubsystemSpec& s) {
    TStringList keys;
    ini.ReadSection(section, keys);
    bool numChannels = false;
    std::array<bool, QZSSC_COUNT> given{};
    for (int k = 0; k < keys.Count(); ++k) {
        const std::string key = keys[k];
        const std::string value = ini.ReadString(section, key, "");
        const int index = CapabilityIndex(key);
        if (index >= 0) {
            const uint32_t cap = static_cast<uint32_t>(index);
            const bool extended = cap >= QZSSCE_MAXTHROUGHPUT && cap <= QZSSCE_RESOLUTION;
            s.Caps[cap] = extended ? Number(value) : Count(value);
            given[cap] = true;
            numChannels = numChannels || cap == QZSSC_NUMCHANNELS;
        } else if (SameText(key, "Ranges")) {
            s.Ranges.clear();
            for (const auto& pair : Words(value, ";")) {
                const auto ends = Numbers(pair);
                if (ends.size() != 2) throw EFormat{};
                s.Ranges.emplace_back(ends[0], ends[1]);
            }
        } else if (SameText(key, "Gains")) {
            s.Gains = Numbers(value);
        } else if (SameText(key, "Filters")) {
            s.Filters = Numbers(value);
        } else if (SameText(key, "Resolutions")) {
            s.Resolutions.clear();
            for (const auto& w : Words(value, " \t,")) {
                const uint32_t bits = Count(w);
                if (bits < 1 || bits > 32) throw EFormat{};
                s.Resolutions.push_back(bits);
            }
        } else if (SameText(key.substr(0, 7), "Signal.")) {
            s.Signals[Count(key.substr(7))] = ParseSignal(value);
        } else {
            throw EFormat{};
        }
    }
    if (!numChannels) s.Caps[QZSSC_NUMCHANNELS] = s.Caps[QZSSC_MAXSECHANS];
    const std::pair<uint32_t, size_t> counts[] = {{QZSSC_NUMGAINS, s.Gains.size()},
                                                  {QZSSC_NUMRANGES, s.Ranges.size()},
                                                  {QZSSC_NUMFILTERS, s.Filters.size()},
                                                  {QZSSC_NUMRESOLUTIONS, s.Resolutions.size()}};
    for (const auto& [cap, size] : counts)
        if (!given[cap]) s.Caps[cap] = static_cast<double>(size);
}

ECODE Parse(const TIniFile& ini, std::vector<TBoardSpec>& Boards) {
    TStringList sections;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        const std::string name = sections[i];
        if (!SameText(name.substr(0, 6), "Board:")) continue;
        TBoardSpec b;
        b.Name = name.substr(6);
        if (b.Name.empty()) throw EFormat{};
        for (const auto& other : Boards)
            if (other.Name == b.Name) throw EFormat{};
        std::array<bool, QZSS_COUNT> counted{};
        TStringList keys;
        ini.ReadSection(name, keys);
        for (int k = 0; k < keys.Count(); ++k) {
            const std::string key = keys[k];
            if (SameText(key, "Driver")) {
                b.Driver = ini.ReadString(name, key, "");
                continue;
            }
            bool found = false;
            for (uint32_t t = 0; t < QZSS_COUNT; ++t) {
                if (SameText(key, TypeNames[t])) {
                    b.Elements[t] = Count(ini.ReadString(name, key, ""));
                    counted[t] = found = true;
                }
            }
            if (!found) throw EFormat{};
        }
        if (b.Driver.empty()) throw EFormat{};
        // The subsystem sections of this board; an element count that is not given follows them.
        for (int j = 0; j < sections.Count(); ++j) {
            const std::string section = sections[j];
            const size_t colon = section.rfind(':');
            if (colon == std::string::npos || section.substr(0, colon) != b.Name) continue;
            TQzSS type;
            uint32_t element;
            if (!ParseSubsystemName(section.substr(colon + 1), type, element)) throw EFormat{};
            if (b.Find(type, element)) throw EFormat{};
            if (counted[type] && element >= b.Elements[type]) throw EFormat{};
            if (!counted[type] && element >= b.Elements[type]) b.Elements[type] = element + 1;
            TSubsystemSpec s = DefaultSpec(type, element);
            ReadSubsystem(ini, section, s);
            b.Subsystems.push_back(std::move(s));
        }
        for (uint32_t t = 0; t < QZSS_COUNT; ++t)
            for (uint32_t e = 0; e < b.Elements[t]; ++e)
                if (!b.Find(static_cast<TQzSS>(t), e)) b.Subsystems.push_back(DefaultSpec(static_cast<TQzSS>(t), e));
        Boards.push_back(std::move(b));
    }
    // Every other section belongs to a board.
    for (int i = 0; i < sections.Count(); ++i) {
        const std::string name = sections[i];
        if (SameText(name.substr(0, 6), "Board:")) continue;
        const size_t colon = name.rfind(':');
        bool known = false;
        for (const auto& b : Boards) known = known || (colon != std::string::npos && name.substr(0, colon) == b.Name);
        if (!known) throw EFormat{};
    }
    return Boards.empty() ? QZNOBOARDSINSTALLED : QZNOERROR;
}

}  // namespace

ECODE ReadBoardFile(std::vector<TBoardSpec>& Boards) {
    Boards.clear();
    const char* fileName = std::getenv(BoardFileVariable);
    if (!fileName || !*fileName) return QZNOBOARDSINSTALLED;
    if (!FileExists(fileName) || !std::ifstream(fileName, std::ios::binary)) return QZBOARDFILE;
    try {
        TIniFile ini(fileName);
        return Parse(ini, Boards);
    } catch (const EFormat&) {
    } catch (const Exception&) {
    }
    Boards.clear();
    return QZBOARDFILEFORMAT;
}

}  // namespace acqsim
