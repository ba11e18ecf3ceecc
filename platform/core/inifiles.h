#pragma once
// Ini files: the abstract TCustomIniFile with typed values over ReadString/WriteString, and TIniFile
// on disk.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/types.h"

class TStrings;

class TCustomIniFile : public TObject {
    QV_CLASS(TCustomIniFile, TObject)
public:
    explicit TCustomIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    const std::string& FileName() const { return FFileName; }

    virtual std::string ReadString(const std::string& section, const std::string& ident,
                                   const std::string& defaultValue) const = 0;
    virtual void WriteString(const std::string& section, const std::string& ident, const std::string& value) = 0;

    // Typed values, stored as text through ReadString and WriteString. Integers in decimal (a
    // hexadecimal "$1F" or "0x1F" is read too); Booleans as "1" and "0", any integer other than 0
    // reading as true; floats in general form with 15 significant digits and always "." as decimal
    // separator; dates and times in the form of FormatSettings. A missing key or text that does
    // not convert gives the default.
    virtual int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const;
    virtual void WriteInteger(const std::string& section, const std::string& ident, int value);
    virtual bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;
    virtual void WriteBool(const std::string& section, const std::string& ident, bool value);
    virtual double ReadFloat(const std::string& section, const std::string& ident, double defaultValue) const;
    virtual void WriteFloat(const std::string& section, const std::string& ident, double value);
    virtual TDateTime ReadDate(const std::string& section, const std::string& ident, TDateTime defaultValue) const;
    virtual void WriteDate(const std::string& section, const std::string& ident, TDateTime value);
    virtual TDateTime ReadDateTime(const std::string& section, const std::string& ident,
                                   TDateTime defaultValue) const;
    virtual void WriteDateTime(const std::string& section, const std::string& ident, TDateTime value);
    virtual TDateTime ReadTime(const std::string& section, const std::string& ident, TDateTime defaultValue) const;
    virtual void WriteTime(const std::string& section, const std::string& ident, TDateTime value);

    virtual void ReadSection(const std::string& section, TStrings& strings) const = 0;  // the keys
    virtual void ReadSections(TStrings& strings) const = 0;
    virtual void ReadSectionValues(const std::string& section, TStrings& strings) const = 0;  // the lines
    virtual void EraseSection(const std::string& section) = 0;
    virtual void DeleteKey(const std::string& section, const std::string& ident) = 0;
    virtual void UpdateFile() = 0;

    // A section exists when it has a key; a value exists when its key is among the section's keys.
    bool SectionExists(const std::string& section) const;
    virtual bool ValueExists(const std::string& section, const std::string& ident) const;

private:
    TDateTime ReadDateText(const std::string& section, const std::string& ident, TDateTime defaultValue) const;

    std::string FFileName;
};

// An ini file on disk. The file is read when the object is created; every change is written back at
// once (through a temporary file that replaces the old one). Sections and keys compare without
// regard to letter case; names, keys and values are trimmed; lines starting with ";" are comments and
// are not kept. A missing file reads as empty; one that is there but is no regular file or is too
// large to be settings raises EFOpenError naming it (see ReadFileContent). Reading and looking up take
// time in proportion to the text, whatever its size. A failed write, and text that a line cannot hold
// (a line break, a "=" in a key), raise EIniFileException.
class TIniFile : public TCustomIniFile {
    QV_CLASS(TIniFile, TCustomIniFile)
public:
    explicit TIniFile(const std::string& fileName);

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) const override;
    void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
    void ReadSection(const std::string& section, TStrings& strings) const override;
    void ReadSections(TStrings& strings) const override;
    void ReadSectionValues(const std::string& section, TStrings& strings) const override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    void UpdateFile() override;  // writes the content (every change already did)
    bool ValueExists(const std::string& section, const std::string& ident) const override;

    // The line of the file (from 1) that opened the section, or that gave the key its value; 0 for
    // what the file did not hold when it was read.
    int LineOf(const std::string& section) const;
    int LineOf(const std::string& section, const std::string& ident) const;

    // The first line of the file as read (from 1) that is neither blank, a comment, a section header
    // nor a key of a section, and what it is instead; Line 0 when there is none. Such lines are not
    // read: a reader that needs every line to count can refuse the file with it.
    struct TStrayLine {
        int Line = 0;
        std::string Reason;
    };
    const TStrayLine& FirstStrayLine() const { return FStray; }

    // The first line of the file as read that gives a key of a section again (also under a second
    // header of that section) with another value than it had, which is not read: the first value
    // stands. Line 0 when there is none. A reader for which such a file contradicts itself can refuse it.
    struct TRepeatedKey {
        int Line = 0;
        std::string Section;
        std::string Key;
        int FirstLine = 0;  // where the value that stands was given
    };
    const TRepeatedKey& FirstRepeatedKey() const { return FRepeat; }

private:
    struct TEntry {
        std::string Key;
        std::string Value;
        int Line = 0;
    };
    struct TSection {
        std::string Name;
        int Line = 0;
        std::vector<TEntry> Entries;
        std::unordered_map<std::string, size_t> Keys;  // folded key -> index in Entries

        const TEntry* Find(const std::string& key) const;
        TEntry& Add(const std::string& key, const std::string& value, int line);
        void Reindex();
    };
    void Load();
    const TSection* FindSection(const std::string& name) const;
    TSection* FindSection(const std::string& name);
    TSection& AddSection(const std::string& name, int line);

    std::vector<TSection> FSections;
    std::unordered_map<std::string, size_t> FSectionIndex;  // folded name -> index in FSections
    TStrayLine FStray;
    TRepeatedKey FRepeat;
};
