#pragma once
// Reads single property values of the root object from a project saved in the text form of a
// component stream, without loading the project: the file dialogs show a project's description
// before it is opened. Only string values are read; a value of another kind reads as empty.
#include <memory>
#include <string>

#include "platform/core/object.h"

class TStringList;

enum TObjectLevel { olRoot, olChild };

class TQVXReader : public TObject {
    QV_CLASS(TQVXReader, TObject)
public:
    // Loads the lines of the file; a missing or unreadable file raises EFOpenError.
    explicit TQVXReader(const std::string& FileName);
    ~TQVXReader() override;

    // Value becomes the root property's value, or empty. Only olRoot is read; the object and class
    // names are not used.
    void GetValueByName(const std::string& Name, TObjectLevel Level, std::string& Value,
                        const std::string& ObjectName = "", const std::string& ClassName = "") const;

    // The steps. GetValueLine: the value of the last line at the root's level that sets Name.
    void GetValueLine(const std::string& Name, std::string& Value) const;
    // A value on the lines after Index, each ending in "+" but the last; answers the last line read.
    int FillValueString(int Index, std::string& Value) const;
    // Appends the string pieces of Text ('quoted' runs and #code characters) to Value; everything
    // else is skipped. A Value of exactly "+" is emptied first. A "#" without a digit raises
    // EConvertError, as does a code that is no character.
    static void AddSingleChars(const std::string& Text, std::string& Value);

private:
    std::unique_ptr<TStringList> FLines;
};
