#pragma once
// What a run's actions name, checked before anything runs and done during it: an assignment's panel,
// property and value, written and read back; a menu item of the host's menu bar; a panel's button.
// And how a property and its value are shown.
#include <cstdint>
#include <string>
#include <vector>

class TControl;
class TFormMain;
class TQvMSSink;
class Variant;
struct TXqPropertyItem;

// The panel of that name in the host's project; raises EQvHostError for none.
TQvMSSink* FindPanel(TFormMain* Host, const std::string& Name);

// The name of a property's type ("integer", "enumeration", ...).
const char* TypeName(uint16_t VarType);
// The texts of an enumeration's items; none for another property.
std::vector<std::string> ItemTexts(const TXqPropertyItem& Item);
// Texts in double quotes, joined by ", ".
std::string QuotedList(const std::vector<std::string>& Texts);
// A value of the property as it is shown: an enumeration's index with its item's text.
std::string ValueText(const TXqPropertyItem& Item, const Variant& Value);

// One assignment, checked before anything runs: its panel, the name of its property and its value's
// text. It is written through the property of that name as the panel has it when it is written: a
// panel may register its properties anew (the oscilloscope does for its curves and bands).
struct TAssignment {
    std::string Text;
    TQvMSSink* Panel = nullptr;
    std::string Property;
    std::string Value;
};

// The assignment "PANEL.PROPERTY=VALUE", its panel, property and value checked; raises EQvHostError for
// a wrong one.
TAssignment Resolve(TFormMain* Host, const std::string& Text);
// The panel's property of that name as it is now, or nullptr.
TXqPropertyItem* CurrentProperty(TQvMSSink* Panel, const std::string& Name);
// Whether a value read back is the one written; one that cannot be compared (none, an array) is.
bool ReadsAsWritten(const Variant& Written, const Variant& Read);
// Writes the assignment; a refusal gives the reasons the panel told of meanwhile as errors. A value
// that the panel took without a word but does not read back is a warning naming both.
void Apply(const TAssignment& a, std::vector<std::string>& Warnings);

// Raises EQvHostError where the host's menu bar has no item of that path.
void CheckMenuItem(TFormMain* Host, const std::string& Path);
// A press of a panel's button, "PANEL|BUTTON": the panel and the button, or an error.
TControl* PanelButton(TFormMain* Host, const std::string& Text);
// The panel a press names.
TQvMSSink* PanelOfPress(TFormMain* Host, const std::string& Text);
