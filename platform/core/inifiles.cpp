/*
 * Turns typed values into text and back on top of two string operations, and keeps an ini file in
 * memory as ordered vectors of sections and entries. Beside each vector stands a hash table from
 * folded name to index, so the two must change together. Loading fills both once in the
 * constructor; reads are then answered from memory, while a change edits memory first and then
 * rewrites the whole file through UpdateFile. Pointers into the vectors hold only until the next
 * addition or erasure.
 */
#include "platform/core/inifiles.h"

#include <cstddef>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/filecontent.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"

// ---------------------------------------------------------------------------------------------------
// TCustomIniFile

int TCustomIniFile::ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const {
    // An empty value reads like a missing key, since both arrive here as empty text and give the
    // default.
    return StrToIntDef(ReadString(section, ident, ""), defaultValue);
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const {
    // The default travels as 1 or 0, so text that is no integer, such as "yes", gives the default
    // back unchanged.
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

// Serves ReadDate, ReadDateTime and ReadTime alike, and none of them strips a part it was not
// asked for: ReadDate passes on whatever TryStrToDateTime makes of the text.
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

namespace {

// Two names are the same for AnsiSameText exactly when their AnsiUpperCase forms are equal, so these
// forms serve as the keys of the look-up tables.
std::string Folded(const std::string& name) { return AnsiUpperCase(name); }

}  // namespace

const TIniFile::TEntry* TIniFile::TSection::Find(const std::string& key) const {
    auto it = Keys.find(Folded(key));
    return it == Keys.end() ? nullptr : &Entries[it->second];
}

TIniFile::TEntry& TIniFile::TSection::Add(const std::string& key, const std::string& value, int line) {
    // The size before the push is the index the new entry will get. emplace leaves an existing key
    // alone, so callers look the key up with Find first; otherwise the new entry would be stored
    // but never found.
    Keys.emplace(Folded(key), Entries.size());
    Entries.push_back({key, value, line});
    return Entries.back();
}

void TIniFile::TSection::Reindex() {
    // Erasing an entry moves those behind it down by one, so the stored indexes are rebuilt from
    // scratch.
    Keys.clear();
    for (size_t i = 0; i < Entries.size(); ++i)
        Keys.emplace(Folded(Entries[i].Key), i);
}

TIniFile::TIniFile(const std::string& fileName) : TCustomIniFile(NormalizePathDelimiters(fileName)) { Load(); }

void TIniFile::Load() {
    std::string text;
    if (!ReadFileContent(FileName(), text))
        return;  // a file that is not there yet reads as empty
    TStringList lines;
    lines.SetText(text);
    TSection* current = nullptr;
    const auto stray = [this](int line, const char* reason) {
        if (FStray.Line == 0)
            FStray = {line, reason};
    };
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            // Cuts off both brackets: "[ Main ]" has 8 characters, so substr(1, 6) gives " Main ",
            // trimmed to "Main".
            const std::string name = Trim(line.substr(1, line.size() - 2));
            // A second header of the same name continues the earlier section, whose spelling and
            // line number stay.
            current = FindSection(name);
            if (!current)
                current = &AddSection(name, i + 1);
            continue;
        }
        const size_t eq = line.find('=');
        // Tested before the missing "=" and before a key is split off, so "[a=b" is reported as an
        // unclosed header instead of becoming the key "[a".
        if (line.front() == '[') {
            stray(i + 1, "a section header without \"]\"");
            continue;
        }
        if (eq == std::string::npos) {
            stray(i + 1, "neither a section header, a key with \"=\" nor a comment");
            continue;
        }
        if (!current) {
            stray(i + 1, "a key before the first section");
            continue;
        }
        // Splits at the first "=", so "a=b=c" gives key "a" and value "b=c".
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (const TEntry* first = current->Find(key)) {
            if (first->Value != value && FRepeat.Line == 0)
                FRepeat = {i + 1, current->Name, key, first->Line};
        } else {
            current->Add(key, value, i + 1);
        }
    }
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& name) const {
    auto it = FSectionIndex.find(Folded(name));
    return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

TIniFile::TSection* TIniFile::FindSection(const std::string& name) {
    return const_cast<TSection*>(static_cast<const TIniFile*>(this)->FindSection(name));
}

// May move the sections already in FSections, so pointers to them from before are stale; Load and
// WriteString go on with the returned section.
TIniFile::TSection& TIniFile::AddSection(const std::string& name, int line) {
    FSectionIndex.emplace(Folded(name), FSections.size());
    FSections.push_back({name, line, {}, {}});
    return FSections.back();
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
    // The default is for an absent section or key only; a key with nothing after its "=" gives an
    // empty string.
    if (const TSection* s = FindSection(section))
        if (const TEntry* e = s->Find(ident))
            return e->Value;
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
    if (!s)
        s = &AddSection(name, 0);
    if (const TEntry* found = s->Find(key)) {
        // Find gives a const entry; its distance from the start of Entries is the index used to
        // reach the changeable one. The key keeps its stored spelling, so Keys stays valid.
        TEntry& e = s->Entries[static_cast<size_t>(found - s->Entries.data())];
        e.Value = Trim(value);
        e.Line = 0;
    } else {
        s->Add(key, Trim(value), 0);
    }
    // The change is already in memory here, so a failed write raises but does not undo it.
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
    auto it = FSectionIndex.find(Folded(section));
    if (it == FSectionIndex.end())
        return;
    FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(it->second));
    FSectionIndex.clear();
    // Sections behind the erased one move down: with A, B, C at 0, 1, 2, erasing A puts B at 0 and
    // C at 1, so the indexes are all taken anew.
    for (size_t i = 0; i < FSections.size(); ++i)
        FSectionIndex.emplace(Folded(FSections[i].Name), i);
    UpdateFile();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    TSection* s = FindSection(section);
    if (!s)
        return;
    const TEntry* e = s->Find(Trim(ident));
    if (!e)
        return;
    // After the erase e is no longer usable, and Keys holds outdated indexes until Reindex has
    // run, so nothing may call Find in between.
    s->Entries.erase(s->Entries.begin() + (e - s->Entries.data()));
    s->Reindex();
    UpdateFile();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
    const TSection* s = FindSection(section);
    return s && s->Find(ident);
}

int TIniFile::LineOf(const std::string& section) const {
    const TSection* s = FindSection(section);
    return s ? s->Line : 0;
}

int TIniFile::LineOf(const std::string& section, const std::string& ident) const {
    const TSection* s = FindSection(section);
    const TEntry* e = s ? s->Find(ident) : nullptr;
    return e ? e->Line : 0;
}

// Rebuilds the whole text from memory, so comments, stray lines and repeated keys of the old file
// disappear with the first write. Each section ends with a blank line, which Load skips when
// reading back.
void TIniFile::UpdateFile() {
    TStringList lines;
    for (const TSection& s : FSections) {
        lines.Add("[" + s.Name + "]");
        for (const TEntry& e : s.Entries)
            lines.Add(e.Key + "=" + e.Value);
        lines.Add("");
    }
    std::string reason;
    if (!WriteFileAside(FileName(), [&](TFileAside& file) { return file.Write(lines.Text()); }, &reason))
        throw EIniFileException("Unable to write to " + FileName() + ": " + reason);
}
