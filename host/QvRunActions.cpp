#include "host/QvRunActions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/UQvMSSink.h"
#include "framework/XqControlSource.h"
#include "framework/XqMeasureSourceEx.h"
#include "host/QvAnswers.h"
#include "host/QvHost.h"
#include "platform/core/sysutils.h"
#include "platform/core/variant.h"
#include "platform/gfx/color.h"
#include "toolkit/UQvPageControl.h"

TQvMSSink* FindPanel(TFormMain* Host, const std::string& Name) {
    for (TQvMSSink* panel : PanelsOf(Host->Worksheet())) {
        if (SameText(panel->Name(), Name)) return panel;
    }
    throw EQvHostError("no panel \"" + Name + "\" in the project");
}

const char* TypeName(uint16_t VarType) {
    switch (VarType) {
        case xqvtInteger: return "integer";
        case xqvtSingle: return "single";
        case xqvtDouble: return "double";
        case xqvtBoolean: return "boolean";
        case xqvtString: return "string";
        case xqvtEnumeration: return "enumeration";
        default: return "other";
    }
}

std::vector<std::string> ItemTexts(const TXqPropertyItem& Item) {
    return VarIsArray(Item.Items) ? VarArrayTexts(Item.Items) : std::vector<std::string>{};
}

// Texts in double quotes, joined by ", ".
std::string QuotedList(const std::vector<std::string>& Texts) {
    std::string list;
    for (const std::string& t : Texts) list += (list.empty() ? "" : ", ") + ("\"" + t + "\"");
    return list;
}

// A value of the property as it is shown: an enumeration's index with its item's text.
std::string ValueText(const TXqPropertyItem& Item, const Variant& Value) {
    std::string text = VarIsArray(Value) ? "<array>" : VarToStr(Value);
    if (Item.VarType == xqvtEnumeration && VarIsInteger(Value)) {
        const std::vector<std::string> items = ItemTexts(Item);
        const int64_t n = Value.AsInt64();
        if (n >= 0 && static_cast<uint64_t>(n) < items.size()) text = "\"" + items[n] + "\" (" + text + ")";
    }
    return text;
}

namespace {

// Why Text is no UTF-8, naming its first malformed byte; empty when it is.
std::string Utf8Fault(const std::string& Text) {
    for (size_t i = 0; i < Text.size();) {
        const size_t at = i;
        if (!NextUtf8Char(Text, i).Malformed) continue;
        const int byte = static_cast<unsigned char>(Text[at]);
        return "it is not UTF-8: the byte 0x" + IntToHex(byte, 2) + " at " + std::to_string(at + 1) +
               " is no part of a character";
    }
    return "";
}

// The value text as the property's type; raises EQvHostError for one the property refuses.
Variant ConvertValue(const TXqPropertyItem& Item, const std::string& Text) {
    const auto refuse = [&](const std::string& why) -> Variant {
        throw EQvHostError("\"" + Text + "\" is no value of " + Item.Name + ": " + why);
    };
    const TFormatSettings point = [] {
        TFormatSettings s = FormatSettings;
        s.DecimalSeparator = '.';
        return s;
    }();
    // A text that is no UTF-8 would be stored as another text, whatever the property.
    if (const std::string fault = Utf8Fault(Text); !fault.empty())
        throw EQvHostError("\"" + ValidUtf8(Text) + "\" is no value of " + Item.Name + ": " + fault);
    // A number the type cannot hold is refused with the type's range, never stored as another.
    const auto beyondType = [&](const std::string& Type, const std::string& Low, const std::string& High) {
        return refuse("outside the " + Type + " range " + Low + " .. " + High);
    };
    Variant value;
    switch (Item.VarType) {
        case xqvtInteger: {
            // A colour takes its identifier, as the project file writes it ("clRed").
            TColor color = 0;
            if (Item.UnitText == "TColor" && IdentToColor(Text, color)) {
                value = static_cast<int>(color);
                break;
            }
            int n = 0;
            int64_t wide = 0;
            if (!TryStrToInt(Text, n)) {
                if (!TryStrToInt64(Text, wide)) return refuse("not an integer");
                return beyondType("integer", IntToStr(std::numeric_limits<int32_t>::min()),
                                  IntToStr(std::numeric_limits<int32_t>::max()));
            }
            value = n;
            break;
        }
        case xqvtSingle:
        case xqvtDouble: {
            double d = 0.0;
            if (!TryStrToFloat(Text, d, point) || !std::isfinite(d)) return refuse("not a number");
            const double top = std::numeric_limits<float>::max();
            if (Item.VarType == xqvtSingle && std::fabs(d) > top)
                return beyondType("single-precision", FloatToStr(-top, point), FloatToStr(top, point));
            value = Item.VarType == xqvtSingle ? Variant(static_cast<float>(d)) : Variant(d);
            break;
        }
        case xqvtBoolean:
            if (SameText(Text, "True") || Text == "1") value = true;
            else if (SameText(Text, "False") || Text == "0") value = false;
            else return refuse("not True or False");
            break;
        case xqvtEnumeration: {
            const std::vector<std::string> items = ItemTexts(Item);
            for (size_t i = 0; i < items.size(); ++i) {
                if (items[i] == Text) return Variant(static_cast<int>(i));
            }
            // Where the items are numbers (rates, ranges), a number is one of them or none: taken as an
            // index it would mean another item than it says.
            const bool numbers = !items.empty() && std::all_of(items.begin(), items.end(), [&](const std::string& t) {
                double d = 0.0;
                return TryStrToFloat(t, d, point);
            });
            int n = 0;
            if (numbers || !TryStrToInt(Text, n) || n < 0 || static_cast<size_t>(n) >= items.size())
                return refuse("not one of its items (" + QuotedList(items) + ")");
            return Variant(n);
        }
        default: return Variant(Text);
    }
    if (Item.HasRange && Item.VarType != xqvtBoolean) {
        const double d = value.AsDouble();
        if (d < Item.Min || d > Item.Max)
            return refuse("outside " + FloatToStr(Item.Min, point) + " .. " + FloatToStr(Item.Max, point));
    }
    return value;
}

// The property the assignment writes, as the panel has it now; raises for none, or one that is only read.
TXqPropertyItem& WrittenProperty(const TAssignment& a) {
    TXqPropertyItem* item = CurrentProperty(a.Panel, a.Property);
    if (!item) throw EQvHostError("panel \"" + a.Panel->Name() + "\" has no property \"" + a.Property + "\"");
    if (item->ReadOnly) throw EQvHostError("\"" + a.Text + "\" cannot be written: " + a.Property + " is read only");
    return *item;
}

}  // namespace

// The panel's property of that name as it is now, or nullptr.
TXqPropertyItem* CurrentProperty(TQvMSSink* Panel, const std::string& Name) {
    TXqPropertyHandle handle = 0;
    return Panel->GetPropertyHandle(Name, handle) ? Panel->FindProperty(handle) : nullptr;
}

TAssignment Resolve(TFormMain* Host, const std::string& Text) {
    const size_t dot = Text.find('.');
    const size_t equals = Text.find('=');
    if (dot == std::string::npos || equals == std::string::npos || dot > equals || dot == 0 || equals == dot + 1)
        throw EQvHostError("\"" + Text + "\" is not PANEL.PROPERTY=VALUE");
    TAssignment a{Text, FindPanel(Host, Text.substr(0, dot)), Text.substr(dot + 1, equals - dot - 1),
                  Text.substr(equals + 1)};
    ConvertValue(WrittenProperty(a), a.Value);
    return a;
}

// Whether a value read back is the one written; one that cannot be compared (none, an array) is.
bool ReadsAsWritten(const Variant& Written, const Variant& Read) {
    if (VarIsNull(Read) || VarIsEmpty(Read) || VarIsArray(Read)) return true;
    try {
        return VarCompareValue(Written, Read) == vrEqual;
    } catch (const Exception&) {
        return VarToStr(Written) == VarToStr(Read);
    }
}

// Writes the assignment; a refusal gives the reasons the panel told of meanwhile as errors. A value
// that the panel took without a word but does not read back is a warning naming both.
void Apply(const TAssignment& a, std::vector<std::string>& Warnings) {
    const Variant value = ConvertValue(WrittenProperty(a), a.Value);
    std::string reasons;
    TXqEventLink told(nullptr);
    told.OnEvent = [&reasons](TObject*, uint32_t, TXqEventClass eventClass, const std::string& text) {
        if (eventClass <= xqecErrorCriticalLevel && !text.empty()) reasons += (reasons.empty() ? ": " : "; ") + text;
    };
    told.SetEventSource(a.Panel);
    if (!a.Panel->SetPropertyValue(nullptr, WrittenProperty(a).Handle, value))
        throw EQvHostError("\"" + a.Text + "\" was refused" + reasons);
    // What the panel told of (a start that failed, an action a disabled panel ignores) says what became
    // of the value; a data source's watcher tells it, another panel's is told here.
    if (!reasons.empty()) {
        if (!dynamic_cast<TXqMeasureSourceEx*>(a.Panel)) Warnings.push_back("\"" + a.Text + "\" was taken" + reasons);
        return;
    }
    // The write may have registered the property anew. One that only sets something off reads the
    // same whatever was written, so its value read back is no sign of a write ignored.
    const TXqPropertyItem* item = CurrentProperty(a.Panel, a.Property);
    if (!item || item->ActionOnly) return;
    Variant read;
    try {
        if (!a.Panel->GetPropertyValue(item->Handle, read) || ReadsAsWritten(value, read)) return;
    } catch (const Exception&) {
        return;
    }
    Warnings.push_back("\"" + a.Text + "\" was taken, but " + a.Property + " reads " + ValueText(*item, read) +
                       " after " + ValueText(*item, value) + " was written");
}

void CheckMenuItem(TFormMain* Host, const std::string& Path) {
    if (!Host->FindMenuItem(Path)) throw EQvHostError("no menu item \"" + Path + "\" in the host's menu bar");
}

// A press of a panel's button, "PANEL|BUTTON": the panel and the button, or an error.
TControl* PanelButton(TFormMain* Host, const std::string& Text) {
    const size_t bar = Text.find('|');
    if (bar == std::string::npos || bar == 0 || bar + 1 == Text.size())
        throw EQvHostError("\"" + Text + "\" is not PANEL|BUTTON");
    TQvMSSink* panel = FindPanel(Host, Text.substr(0, bar));
    TControl* button = FindPanelButton(panel, Text.substr(bar + 1));
    if (!button) {
        const std::vector<std::string> names = PanelButtonNames(panel);
        throw EQvHostError("panel \"" + panel->Name() + "\" has no button \"" + Text.substr(bar + 1) + "\"" +
                           (names.empty() ? std::string(": it has none") : "; its buttons: " + QuotedList(names)));
    }
    return button;
}

TQvMSSink* PanelOfPress(TFormMain* Host, const std::string& Text) { return FindPanel(Host, Text.substr(0, Text.find('|'))); }
