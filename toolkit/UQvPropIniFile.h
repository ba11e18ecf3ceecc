#pragma once
// TQvPropIniFile: an ini object that keeps its sections and lines in memory and never touches a file.
// Panels persist their extra settings as its text, one string per ini line, so the parse and render
// rules here are a stored format.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
    // Appends a new empty section (even when one of that name exists) and returns its lines, to
    // which the caller may append; other changes of them go through this object.
    TStringList* AddSection(const std::string& name);
    // Appends the lines to the named section, creating it at the end when missing.
    void WriteSectionStrings(const std::string& section, const TStrings& strings);

    // Keys and section names compare without regard to letter case; the first match counts. A look-up
    // takes the same time however many sections and lines there are.
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) const override;
    void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
    void ReadSection(const std::string& section, TStrings& strings) const override;
    void ReadSections(TStrings& strings) const override;
    void ReadSectionValues(const std::string& section, TStrings& strings) const override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    void UpdateFile() override;  // nothing to write
    bool ValueExists(const std::string& section, const std::string& ident) const override;

private:
    // A section's raw lines, with the first line of each key.
    class TSection {
    public:
        explicit TSection(std::string name) : Name(std::move(name)) {}
        int IndexOfKey(const std::string& ident) const;
        // A key of ReadSection: "" also for a line without "=".
        bool HasKey(const std::string& ident) const;
        void LinesTakenAway() const;  // after lines were deleted

        std::string Name;
        std::unique_ptr<TStringList> Lines = std::make_unique<TStringList>();

    private:
        // Lines appended since the last look-up are taken in by the next one.
        mutable int FIndexed = 0;
        mutable std::unordered_map<std::string, int> FFirstLine;  // folded key -> line
        mutable bool FKeyless = false;
    };

    const TSection* FindSection(const std::string& name) const;
    TSection* FindSection(const std::string& name);
    // The section a write goes to: the first of that name, else a new one at the end.
    TSection& SectionToWrite(const std::string& name);
    void IndexSections();

    // In creation order; each name's first section is the one found.
    std::vector<TSection> FSections;
    std::unordered_map<std::string, size_t> FFirstSection;  // folded name -> index in FSections
};

class TReader;
class TWriter;

// A panel's stream property that holds an ini text: one string per line, written as a list.
void WriteIniLines(TWriter& Writer, const TQvPropIniFile& Ini);
// The lines of such a list, appended to Lines.
void ReadIniLines(TReader& Reader, TStringList& Lines);
