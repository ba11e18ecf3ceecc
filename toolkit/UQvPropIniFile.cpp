#include "toolkit/UQvPropIniFile.h"

#include "platform/core/sysutils.h"
#include "platform/stream/filer.h"

namespace {

// The key of a line is the text before its first "="; a line without "=" has none.
bool KeyOf(const std::string& line, std::string& key) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = line.substr(0, eq);
    return true;
}

}  // namespace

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
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            current = AddSection(line.substr(1, line.size() - 2));
            continue;
        }
        if (current)
            current->Add(line);
    }
}

void TQvPropIniFile::GetStrings(TStrings& strings) const {
    strings.BeginUpdate();
    for (int i = 0; i < FSections.Count(); ++i) {
        strings.Add("[" + FSections[i] + "]");
        strings.AddStrings(*static_cast<TStringList*>(FSections.Objects(i)));
        strings.Add("");
    }
    strings.EndUpdate();
}

void TQvPropIniFile::WriteToStringlist(TStrings* list) const {
    if (list)
        GetStrings(*list);
}

void TQvPropIniFile::Clear() { FSections.Clear(); }

TStringList* TQvPropIniFile::AddSection(const std::string& name) {
    auto* lines = new TStringList();
    FSections.AddObject(name, lines);
    return lines;
}

void TQvPropIniFile::WriteSectionStrings(const std::string& section, const TStrings& strings) {
    TStringList* lines = FindSection(section);
    if (!lines)
        lines = AddSection(section);
    lines->AddStrings(strings);
}

TStringList* TQvPropIniFile::FindSection(const std::string& name) const {
    const int index = FSections.IndexOf(name);
    return index < 0 ? nullptr : static_cast<TStringList*>(FSections.Objects(index));
}

int TQvPropIniFile::IndexOfKey(const TStringList& lines, const std::string& ident) {
    std::string key;
    for (int i = 0; i < lines.Count(); ++i)
        if (KeyOf(lines[i], key) && AnsiSameText(key, ident))
            return i;
    return -1;
}

std::string TQvPropIniFile::ReadString(const std::string& section, const std::string& ident,
                                       const std::string& defaultValue) const {
    const TStringList* lines = FindSection(section);
    if (!lines)
        return defaultValue;
    const int index = IndexOfKey(*lines, ident);
    if (index < 0)
        return defaultValue;
    const std::string line = (*lines)[index];
    return line.substr(line.find('=') + 1);
}

void TQvPropIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
    TStringList* lines = FindSection(section);
    if (!lines)
        lines = AddSection(section);
    const std::string line = ident + "=" + value;
    const int index = IndexOfKey(*lines, ident);
    if (index >= 0)
        lines->SetStrings(index, line);
    else
        lines->Add(line);
}

void TQvPropIniFile::ReadSection(const std::string& section, TStrings& strings) const {
    strings.BeginUpdate();
    strings.Clear();
    if (const TStringList* lines = FindSection(section)) {
        std::string key;
        for (int i = 0; i < lines->Count(); ++i)
            strings.Add(KeyOf((*lines)[i], key) ? key : std::string());
    }
    strings.EndUpdate();
}

void TQvPropIniFile::ReadSections(TStrings& strings) const {
    strings.BeginUpdate();
    strings.Clear();
    for (int i = 0; i < FSections.Count(); ++i)
        strings.Add(FSections[i]);
    strings.EndUpdate();
}

void TQvPropIniFile::ReadSectionValues(const std::string& section, TStrings& strings) const {
    strings.BeginUpdate();
    strings.Clear();
    if (const TStringList* lines = FindSection(section))
        strings.AddStrings(*lines);
    strings.EndUpdate();
}

void TQvPropIniFile::EraseSection(const std::string& section) {
    const int index = FSections.IndexOf(section);
    if (index >= 0)
        FSections.Delete(index);  // frees its lines
}

void TQvPropIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    TStringList* lines = FindSection(section);
    if (!lines)
        return;
    const int index = IndexOfKey(*lines, ident);
    if (index >= 0)
        lines->Delete(index);
}

void TQvPropIniFile::UpdateFile() {}

void WriteIniLines(TWriter& Writer, const TQvPropIniFile& Ini) {
    TStringList lines;
    Ini.GetStrings(lines);
    Writer.WriteListBegin();
    for (int i = 0; i < lines.Count(); ++i) Writer.WriteString(lines[i]);
    Writer.WriteListEnd();
}

void ReadIniLines(TReader& Reader, TStringList& Lines) {
    Reader.ReadListBegin();
    while (!Reader.EndOfList()) Lines.Add(Reader.ReadString());
    Reader.ReadListEnd();
}
