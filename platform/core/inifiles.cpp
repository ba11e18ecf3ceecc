#include "platform/core/inifiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"

namespace {

// The entry of a section's entries whose key is `key`, letter case ignored; end() when none.
template <class TEntries>
auto FindKey(TEntries& entries, const std::string& key) {
    return std::find_if(entries.begin(), entries.end(), [&key](const auto& e) { return AnsiSameText(e.Key, key); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TCustomIniFile

int TCustomIniFile::ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const {
    return StrToIntDef(ReadString(section, ident, ""), defaultValue);
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const std::string& section, const std::string& ident, double defaultValue) const {
    const std::string text = ReadString(section, ident, "");
    double value;
    if (text.empty() || !TryStrToFloat(text, value, InvariantFormatSettings()))
        return defaultValue;
    return value;
}

void TCustomIniFile::WriteFloat(const std::string& section, const std::string& ident, double value) {
    WriteString(section, ident, FloatToStr(value, InvariantFormatSettings()));
}

TDateTime TCustomIniFile::ReadDateText(const std::string& section, const std::string& ident,
                                       TDateTime defaultValue) const {
    const std::string text = ReadString(section, ident, "");
    TDateTime value;
    if (text.empty() || !TryStrToDateTime(text, value))
        return defaultValue;
    return value;
}

TDateTime TCustomIniFile::ReadDate(const std::string& section, const std::string& ident,
                                   TDateTime defaultValue) const {
    return ReadDateText(section, ident, defaultValue);
}

void TCustomIniFile::WriteDate(const std::string& section, const std::string& ident, TDateTime value) {
    WriteString(section, ident, DateToStr(value));
}

TDateTime TCustomIniFile::ReadDateTime(const std::string& section, const std::string& ident,
                                       TDateTime defaultValue) const {
    return ReadDateText(section, ident, defaultValue);
}

void TCustomIniFile::WriteDateTime(const std::string& section, const std::string& ident, TDateTime value) {
    WriteString(section, ident, DateTimeToStr(value));
}

TDateTime TCustomIniFile::ReadTime(const std::string& section, const std::string& ident,
                                   TDateTime defaultValue) const {
    return ReadDateText(section, ident, defaultValue);
}

void TCustomIniFile::WriteTime(const std::string& section, const std::string& ident, TDateTime value) {
    WriteString(section, ident, TimeToStr(value));
}

bool TCustomIniFile::SectionExists(const std::string& section) const {
    TStringList keys;
    ReadSection(section, keys);
    return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& ident) const {
    TStringList keys;
    ReadSection(section, keys);
    return keys.IndexOf(ident) >= 0;
}

// ---------------------------------------------------------------------------------------------------
// TIniFile

TIniFile::TIniFile(const std::string& fileName) : TCustomIniFile(NormalizePathDelimiters(fileName)) { Load(); }

void TIniFile::Load() {
    std::ifstream file(FileName(), std::ios::binary);
    if (!file)
        return;  // a file that is not there yet reads as empty
    TStringList lines;
    lines.SetText(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    TSection* current = nullptr;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            const std::string name = Trim(line.substr(1, line.size() - 2));
            current = FindSection(name);
            if (!current) {
                FSections.push_back({name, {}});
                current = &FSections.back();
            }
            continue;
        }
        if (!current)
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        if (FindKey(current->Entries, key) == current->Entries.end())
            current->Entries.push_back({key, Trim(line.substr(eq + 1))});
    }
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& name) const {
    for (const TSection& s : FSections)
        if (AnsiSameText(s.Name, name))
            return &s;
    return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(const std::string& name) {
    return const_cast<TSection*>(static_cast<const TIniFile*>(this)->FindSection(name));
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
    if (const TSection* s = FindSection(section)) {
        auto it = FindKey(s->Entries, ident);
        if (it != s->Entries.end())
            return it->Value;
    }
    return defaultValue;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
    // A line break would split the line, and a "=" in the key would move it into the value: such
    // text cannot be stored faithfully, so it is refused. Blanks around names and values are
    // trimmed, as reading trims them.
    if (section.find_first_of("\r\n") != std::string::npos || ident.find_first_of("=\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos)
        throw EIniFileException("Unable to write to " + FileName());
    const std::string name = Trim(section);
    const std::string key = Trim(ident);
    TSection* s = FindSection(name);
    if (!s) {
        FSections.push_back({name, {}});
        s = &FSections.back();
    }
    auto it = FindKey(s->Entries, key);
    if (it != s->Entries.end())
        it->Value = Trim(value);
    else
        s->Entries.push_back({key, Trim(value)});
    UpdateFile();
}

void TIniFile::ReadSection(const std::string& section, TStrings& strings) const {
    strings.BeginUpdate();
    strings.Clear();
    if (const TSection* s = FindSection(section))
        for (const TEntry& e : s->Entries)
            strings.Add(e.Key);
    strings.EndUpdate();
}

void TIniFile::ReadSections(TStrings& strings) const {
    strings.BeginUpdate();
    strings.Clear();
    for (const TSection& s : FSections)
        strings.Add(s.Name);
    strings.EndUpdate();
}

void TIniFile::ReadSectionValues(const std::string& section, TStrings& strings) const {
    strings.BeginUpdate();
    strings.Clear();
    if (const TSection* s = FindSection(section))
        for (const TEntry& e : s->Entries)
            strings.Add(e.Key + "=" + e.Value);
    strings.EndUpdate();
}

void TIniFile::EraseSection(const std::string& section) {
    auto it = std::find_if(FSections.begin(), FSections.end(),
                           [&section](const TSection& s) { return AnsiSameText(s.Name, section); });
    if (it == FSections.end())
        return;
    FSections.erase(it);
    UpdateFile();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    TSection* s = FindSection(section);
    if (!s)
        return;
    auto it = FindKey(s->Entries, Trim(ident));
    if (it == s->Entries.end())
        return;
    s->Entries.erase(it);
    UpdateFile();
}

void TIniFile::UpdateFile() {
    TStringList lines;
    for (const TSection& s : FSections) {
        lines.Add("[" + s.Name + "]");
        for (const TEntry& e : s.Entries)
            lines.Add(e.Key + "=" + e.Value);
        lines.Add("");
    }
    // Written beside the file and renamed over it, so a failed write never leaves half a file.
    const std::string temp = FileName() + ".tmp";
    try {
        lines.SaveToFile(temp);
    } catch (const Exception&) {
        std::remove(temp.c_str());
        throw EIniFileException("Unable to write to " + FileName());
    }
    if (std::rename(temp.c_str(), FileName().c_str()) != 0) {
        std::remove(temp.c_str());
        throw EIniFileException("Unable to write to " + FileName());
    }
}
