/*
 * Filters typed characters by input kind and checks the finished text when focus leaves. Character
 * messages arrive byte by byte in WndProc, which assembles whole UTF-8 characters and asks
 * DoKeyPress about each one; what is accepted goes on to the base edit. The filter sees single
 * characters, so an incomplete number can still stand in the box, and DoExit therefore parses the
 * text through GetValue and goes back to the text saved by DoEnter when that fails. FLastKey and
 * FPendingBytes carry state from one message to the next.
 */
#include "toolkit/HVKSmartEdit.h"

#include <algorithm>
#include <initializer_list>

#include "platform/core/sysutils.h"
#include "platform/core/variant.h"
#include "platform/stream/textform.h"

namespace {

// Control characters that the clipboard shortcuts send as WM_CHAR. They must pass in every input
// kind, or the filter would block copy, paste and cut.
constexpr uint32_t kCopy = 3, kPaste = 22, kCut = 24;

bool OneOf(uint32_t c, std::initializer_list<uint32_t> set) { return std::find(set.begin(), set.end(), c) != set.end(); }
bool Digit(uint32_t c) { return c >= '0' && c <= '9'; }
bool InRange(uint32_t c, uint32_t lo, uint32_t hi) { return c >= lo && c <= hi; }

}  // namespace

THVKSmartEdit::THVKSmartEdit(TComponent* AOwner) : TEdit(AOwner) {}

std::string THVKSmartEdit::Copyright() const { return "Typed input edit: a key filter by input kind"; }

std::string THVKSmartEdit::Version() const { return "1.2"; }

// When the result is false, Value keeps what it held before. Only the two number kinds can fail;
// the other kinds hand over the text as it is, even when empty.
bool THVKSmartEdit::GetValue(Variant& Value) const {
    const std::string& text = Text();
    switch (FInputType) {
        case SmartEditInt: {
            int n = 0;
            if (text.empty() || !TryStrToInt(text, n)) return false;
            Value = Variant(n);
            return true;
        }
        case SmartEditFloat: {
            // The separator is adapted in a copy, so reading the value does not change what the
            // user sees.
            std::string t = text;
            ReplaceDeciSep(t);
            double d = 0;
            if (t.empty() || !TryStrToFloat(t, d)) return false;
            Value = Variant(d);
            return true;
        }
        default: Value = Variant(text); return true;
    }
}

void THVKSmartEdit::ReplaceDeciSep(std::string& Text) {
    const char sep = FormatSettings.DecimalSeparator;
    if (sep != '.' && sep != ',') return;
    const size_t at = Text.find(sep == '.' ? ',' : '.');
    if (at != std::string::npos) Text[at] = sep;
}

bool THVKSmartEdit::WholeTextSelected() const { return SelLength() == static_cast<int>(Text().size()); }

// Only ASCII keys are looked up, because any other character takes several bytes in UTF-8 and
// cannot be found as a single char.
bool THVKSmartEdit::TextContains(uint32_t Key) const {
    return Key < 0x80 && Text().find(static_cast<char>(Key)) != std::string::npos;
}

bool THVKSmartEdit::DoKeyPress(uint32_t& Key) {
    if (OneOf(Key, {kCopy, kPaste, kCut})) {
        FLastKey = Key;
        return false;
    }
    bool refused = false;
    switch (FInputType) {
        case SmartEditInt: refused = !(OneOf(Key, {8, 13, 127}) || Digit(Key)); break;
        case SmartEditFloat: {
            const char sep = FormatSettings.DecimalSeparator;
            // Key is a reference, so the replacement reaches the edit through WndProc: with "." as
            // separator, a typed "," arrives as ".".
            if (FCheckSeperator && (Key == ',' || Key == '.') && Key != static_cast<unsigned char>(sep))
                Key = static_cast<unsigned char>(sep);
            // Lower-case e is judged by the rules for E, while Key keeps the case that was typed.
            const uint32_t test = Key == 'e' ? 'E' : Key;
            if (!(OneOf(test, {8, 13, 44, 45, 46, 69, 127}) || Digit(test))) {
                refused = true;
            } else if (OneOf(test, {',', '-', '.', 'E'})) {
                // These decide without becoming the previous character.
                if (TextContains(test) && !WholeTextSelected()) return true;
                // Two of these characters may not follow each other, except a minus after E.
                // Typing 1E-5: E sets FLastKey to E, the minus is accepted and leaves FLastKey
                // alone, and 5 then replaces it.
                if (OneOf(FLastKey, {',', '-', '.', 'E'})) return !(test == '-' && FLastKey == 'E');
            }
            FLastKey = test;
            return refused;
        }
        case SmartEditAll: break;
        case SmartPhone: refused = !(OneOf(Key, {8, 13, 40, 41, 43, 45, 47, 92, 127}) || Digit(Key)); break;
        case SmartEmail:
            if (Key == '@' && TextContains('@') && !WholeTextSelected()) return true;
            break;
        case SmartName:
            refused = InRange(Key, 33, 42) || OneOf(Key, {44, 46, 47, 126, 167}) || InRange(Key, 58, 64) ||
                      InRange(Key, 91, 93);
            break;
        case SmartFolder: refused = OneOf(Key, {34, 42, 47, 58, 60, 62, 63}); break;
    }
    FLastKey = Key;
    return refused;
}

void THVKSmartEdit::WndProc(TMessage& Message) {
    if (Message.Msg != WM_CHAR) {
        TEdit::WndProc(Message);
        return;
    }
    const auto byte = static_cast<unsigned char>(Message.WParam);
    const bool continuation = (byte & 0xC0) == 0x80;
    if (!FPendingBytes.empty() && !continuation) FPendingBytes.clear();  // a broken sequence is dropped
    if (!FPendingBytes.empty() || Utf8SequenceLength(byte) > 1) {
        FPendingBytes += static_cast<char>(byte);
        // The lead byte tells how many bytes to wait for. For C3 A9 the first byte announces two,
        // so the method returns, and the character is judged when A9 arrives.
        if (FPendingBytes.size() < Utf8SequenceLength(static_cast<unsigned char>(FPendingBytes[0]))) return;
        const std::string bytes = std::move(FPendingBytes);
        FPendingBytes.clear();
        const std::vector<uint32_t> points = DecodeUtf8(bytes);
        uint32_t key = points.empty() ? 0 : points[0];
        if (DoKeyPress(key)) return;
        // The base edit gets the character as it came, one message per byte. Nothing has been
        // forwarded before this point, so a refused character leaves no partial bytes in the text.
        for (char b : bytes) {
            TMessage m{WM_CHAR, static_cast<unsigned char>(b), Message.LParam, 0};
            TEdit::WndProc(m);
        }
        return;
    }
    uint32_t key = byte;
    if (DoKeyPress(key)) return;
    Message.WParam = key;
    TEdit::WndProc(Message);
}

void THVKSmartEdit::DoEnter() {
    FEntryText = Text();
    TEdit::DoEnter();
}

void THVKSmartEdit::DoExit() {
    Variant value;
    // The old text is put back before the inherited exit code runs, so that code meets the
    // restored text.
    if (!GetValue(value)) SetText(FEntryText);
    TEdit::DoExit();
}

PUBLISHED(THVKSmartEdit, TEdit,
    PROPERTY("InputType", &THVKSmartEdit::InputType, &THVKSmartEdit::SetInputKind),
    PROPERTY("CheckSeperator", &THVKSmartEdit::CheckSeperator, &THVKSmartEdit::SetCheckSeperator),
    PROPERTY("Copyright", &THVKSmartEdit::Copyright, &THVKSmartEdit::SetNothing),
    PROPERTY("Version", &THVKSmartEdit::Version, &THVKSmartEdit::SetNothing));

namespace {
const bool HVKSmartEditRegistered = [] {
    RegisterClass(THVKSmartEdit::StaticClass());
    return true;
}();
}  // namespace
