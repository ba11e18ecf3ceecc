#pragma once
// The edit box of property pages and dialogs: it filters keystrokes by an input kind, gives its content
// as a typed value, and puts back the text it had on entry when it is left with an invalid value.
#include <cstdint>
#include <string>

#include "platform/stream/typinfo.h"
#include "platform/ui/stdctrls.h"

class Variant;

enum TSmartEditInputKind { SmartEditInt, SmartEditFloat, SmartEditAll, SmartPhone, SmartEmail, SmartName, SmartFolder };
QV_ENUM_IDENTS(TSmartEditInputKind, SmartEditInt, SmartEditFloat, SmartEditAll, SmartPhone, SmartEmail, SmartName,
               SmartFolder)

class THVKSmartEdit : public TEdit {
    QV_CLASS(THVKSmartEdit, TEdit)
public:
    explicit THVKSmartEdit(TComponent* AOwner);

    TSmartEditInputKind InputType() const { return FInputType; }
    void SetInputKind(TSmartEditInputKind Value) { FInputType = Value; }
    bool CheckSeperator() const { return FCheckSeperator; }
    void SetCheckSeperator(bool Value) { FCheckSeperator = Value; }
    // Informational and read-only: writes are ignored.
    std::string Copyright() const;
    std::string Version() const;
    void SetNothing(const std::string&) {}

    // The text as a value of the input kind: an integer, a floating-point number (after the decimal
    // separator was adapted) or the text. False for an empty or invalid number, never an exception.
    bool GetValue(Variant& Value) const;
    // Turns the first "," into "." when the process decimal separator is ".", and the first "." into ","
    // when it is ",".
    static void ReplaceDeciSep(std::string& Text);
    // True when the character (a code point) is refused; may change Key (the float kind puts the decimal
    // separator in place of the other one).
    bool DoKeyPress(uint32_t& Key);

protected:
    // Character messages pass the filter; a character of several UTF-8 bytes is judged once it is whole.
    void WndProc(TMessage& Message) override;
    void DoEnter() override;
    void DoExit() override;

private:
    bool WholeTextSelected() const;
    bool TextContains(uint32_t Key) const;

    TSmartEditInputKind FInputType = SmartEditAll;
    bool FCheckSeperator = true;
    std::string FEntryText;
    uint32_t FLastKey = 0;
    std::string FPendingBytes;
};
