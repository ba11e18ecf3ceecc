#pragma once
// TQvPropIniFile: an ini object that keeps its sections and lines in memory and never touches a file.
// Panels persist their extra settings as its text, one string per ini line, so the parse and render
// rules here are a stored format.
#include <string>

#include "platform/core/classes.h"
#include "platform/core/inifiles.h"

class TQvPropIniFile : public TCustomIniFile {
    QV_CLASS(TQvPropIniFile, TCustomIniFile)
public:
    // Strings may be nil: the object starts empty.
    explicit TQvPropIniFile(const TStrings* strings = nullptr);
    ~TQvPropIniFile() override;

    void LoadValues(const TStrings* list);       // parses list, or clears for nil
    void SetStrings(const TStrings& strings);     // clears, then parses
    void GetStrings(TStrings& strings) const;     // appends the rendered text
    void WriteToStringlist(TStrings* list) const;  // GetStrings; nothing for nil
    void Clear();
    // Appends a new empty section (even when one of that name exists) and returns its lines.
    TStringList* AddSection(const std::string& name);
    // Appends the lines to the named section, creating it at the end when missing.
    void WriteSectionStrings(const std::string& section, const TStrings& strings);

    // Keys and section names compare without regard to letter case; the first match counts.
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) const override;
    void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
    void ReadSection(const std::string& section, TStrings& strings) const override;
    void ReadSections(TStrings& strings) const override;
    void ReadSectionValues(const std::string& section, TStrings& strings) const override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    void UpdateFile() override;  // nothing to write

private:
    TStringList* FindSection(const std::string& name) const;
    static int IndexOfKey(const TStringList& lines, const std::string& ident);

    // Section names in creation order, each owning its list of raw lines.
    TStringList FSections{true};
};

class TReader;
class TWriter;

// A panel's stream property that holds an ini text: one string per line, written as a list.
void WriteIniLines(TWriter& Writer, const TQvPropIniFile& Ini);
// The lines of such a list, appended to Lines.
void ReadIniLines(TReader& Reader, TStringList& Lines);
