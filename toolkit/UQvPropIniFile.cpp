/*
 * Holds ini text as a vector of sections, each a list of raw lines, and finds names through maps
 * of upper-cased names. A look-up goes from FindSection to the section's IndexOfKey, which indexes
 * lines added since the last call. Appending keeps the indexes usable, whereas deleting a line or
 * a section forces a rebuild. SetStrings parses text in, GetStrings renders it out, and the two
 * functions at the end carry that text through a component stream.
 */
#include "toolkit/UQvPropIniFile.h"

#include <cstddef>

#include "platform/core/sysutils.h"
#include "platform/stream/filer.h"

namespace {

// The key of a line is the text before its first "="; a line without "=" has none.
bool KeyOf(const std::string& line, std::string& key) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    // Nothing is trimmed: "a = 1" has the key "a " with its space, and "=1" has the empty key.
    key = line.substr(0, eq);
    return true;
}

// Two names are the same for AnsiSameText exactly when their AnsiUpperCase forms are equal.
std::string Folded(const std::string& name) { return AnsiUpperCase(name); }

}  // namespace

int TQvPropIniFile::TSection::IndexOfKey(const std::string& ident) const {
    // Fewer lines than were indexed means some were removed, so the index starts over.
    if (FIndexed > Lines->Count())
        LinesTakenAway();
    std::string key;
    for (; FIndexed < Lines->Count(); ++FIndexed) {
        if (KeyOf((*Lines)[FIndexed], key))
            FFirstLine.emplace(Folded(key), FIndexed);
        else
            FKeyless = true;
    }
    // When a key occurs twice, emplace above kept the earlier line, and that is the one found.
    auto it = FFirstLine.find(Folded(ident));
    return it == FFirstLine.end() ? -1 : it->second;
}

bool TQvPropIniFile::TSection::HasKey(const std::string& ident) const {
    // IndexOfKey must run first, as it brings FKeyless up to date.
    return IndexOfKey(ident) >= 0 || (ident.empty() && FKeyless);
}

void TQvPropIniFile::TSection::LinesTakenAway() const {
    FFirstLine.clear();
    FKeyless = false;
    FIndexed = 0;
}

TQvPropIniFile::TQvPropIniFile(const TStrings* strings) : TCustomIniFile("") { LoadValues(strings); }

TQvPropIniFile::~TQvPropIniFile() { Clear(); }

void TQvPropIniFile::LoadValues(const TStrings* list) {
    if (list)
        SetStrings(*list);
    else
        Clear();
}

void TQvPropIniFile::SetStrings(const TStrings& strings) {
    Clear();
    TStringList* current = nullptr;
    for (int i = 0; i < strings.Count(); ++i) {
        const std::string line = strings[i];
        // Blank lines and ";" comments are dropped, so they do not survive a parse and render.
        if (line.empty() || line.front() == ';')
            continue;
        // A header must fill the whole line; " [A]" with a leading space is ordinary text.
        if (line.front() == '[' && line.back() == ']') {
            current = AddSection(line.substr(1, line.size() - 2));
            continue;
        }
        // Lines before the first header belong to no section and are discarded.
        if (current)
            current->Add(line);
    }
}

void TQvPropIniFile::GetStrings(TStrings& strings) const {
    strings.BeginUpdate();
    for (const TSection& s : FSections) {
        strings.Add("[" + s.Name + "]");
        strings.AddStrings(*s.Lines);
        // The blank line separates sections and is skipped again by SetStrings.
        strings.Add("");
    }
    strings.EndUpdate();
}

void TQvPropIniFile::WriteToStringlist(TStrings* list) const {
    if (list)
        GetStrings(*list);
}

void TQvPropIniFile::Clear() {
    FSections.clear();
    FFirstSection.clear();
}

TStringList* TQvPropIniFile::AddSection(const std::string& name) {
    // Runs before the section is appended, so size() is its future index. For a repeated name
    // emplace changes nothing and the first section stays the one found.
    FFirstSection.emplace(Folded(name), FSections.size());
    FSections.emplace_back(name);
    // The list is on the heap, so this pointer survives growth of FSections, unlike a reference to
    // the section.
    return FSections.back().Lines.get();
}

void TQvPropIniFile::WriteSectionStrings(const std::string& section, const TStrings& strings) {
    // Existing keys are not replaced: an added duplicate is kept, but reads still find the earlier
    // line.
    SectionToWrite(section).Lines->AddStrings(strings);
}

TQvPropIniFile::TSection& TQvPropIniFile::SectionToWrite(const std::string& name) {
    if (TSection* s = FindSection(name))
        return *s;
    AddSection(name);
    return FSections.back();
}

const TQvPropIniFile::TSection* TQvPropIniFile::FindSection(const std::string& name) const {
    auto it = FFirstSection.find(Folded(name));
    return it == FFirstSection.end() ? nullptr : &FSections[it->second];
}

TQvPropIniFile::TSection* TQvPropIniFile::FindSection(const std::string& name) {
    return const_cast<TSection*>(static_cast<const TQvPropIniFile*>(this)->FindSection(name));
}

void TQvPropIniFile::IndexSections() {
    FFirstSection.clear();
    for (size_t i = 0; i < FSections.size(); ++i)
        FFirstSection.emplace(Folded(FSections[i].Name), i);
}

std::string TQvPropIniFile::ReadString(const std::string& section, const std::string& ident,
                                       const std::string& defaultValue) const {
    const TSection* s = FindSection(section);
    if (!s)
        return defaultValue;
    const int index = s->IndexOfKey(ident);
    if (index < 0)
        return defaultValue;
    const std::string line = (*s->Lines)[index];
    // Splits at the first "=" only: "a=b=c" gives "b=c", and "a=" gives an empty string rather
    // than the default.
    return line.substr(line.find('=') + 1);
}

void TQvPropIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
    TSection& s = SectionToWrite(section);
    // The whole line is rewritten, so the key takes on the spelling given here.
    const std::string line = ident + "=" + value;
    const int index = s.IndexOfKey(ident);
    if (index >= 0)
        s.Lines->SetStrings(index, line);  // the same key: its first line stays where it is
    else
        s.Lines->Add(line);
}

void TQvPropIniFile::ReadSection(const std::string& section, TStrings& strings) const {
    strings.BeginUpdate();
    strings.Clear();
    if (const TSection* s = FindSection(section)) {
        std::string key;
        // One entry per line, so duplicate keys are listed repeatedly.
        for (int i = 0; i < s->Lines->Count(); ++i)
            strings.Add(KeyOf((*s->Lines)[i], key) ? key : std::string());
    }
    strings.EndUpdate();
}

void TQvPropIniFile::ReadSections(TStrings& strings) const {
    strings.BeginUpdate();
    strings.Clear();
    for (const TSection& s : FSections)
        strings.Add(s.Name);
    strings.EndUpdate();
}

void TQvPropIniFile::ReadSectionValues(const std::string& section, TStrings& strings) const {
    strings.BeginUpdate();
    strings.Clear();
    if (const TSection* s = FindSection(section))
        strings.AddStrings(*s->Lines);
    strings.EndUpdate();
}

void TQvPropIniFile::EraseSection(const std::string& section) {
    auto it = FFirstSection.find(Folded(section));
    if (it == FFirstSection.end())
        return;
    FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Later sections have moved down. Erasing "a" from A, B, A leaves B, A, and the second A is
    // now found at index 1.
    IndexSections();
}

bool TQvPropIniFile::ValueExists(const std::string& section, const std::string& ident) const {
    const TSection* s = FindSection(section);
    return s && s->HasKey(ident);
}

void TQvPropIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    TSection* s = FindSection(section);
    if (!s)
        return;
    const int index = s->IndexOfKey(ident);
    if (index < 0)
        return;
    s->Lines->Delete(index);
    // The count check alone is not enough: with three indexed lines, one deletion and one append
    // give three again, and the old positions would be used.
    s->LinesTakenAway();
}

void TQvPropIniFile::UpdateFile() {}

void WriteIniLines(TWriter& Writer, const TQvPropIniFile& Ini) {
    TStringList lines;
    Ini.GetStrings(lines);
    Writer.WriteListBegin();
    for (int i = 0; i < lines.Count(); ++i) Writer.WriteString(lines[i]);
    Writer.WriteListEnd();
}

// Adds the strings unparsed; LoadValues or SetStrings turns them into sections.
void ReadIniLines(TReader& Reader, TStringList& Lines) {
    Reader.ReadListBegin();
    while (!Reader.EndOfList()) Lines.Add(Reader.ReadString());
    Reader.ReadListEnd();
}
