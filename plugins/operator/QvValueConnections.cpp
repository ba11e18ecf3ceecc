/*
 * Carries numbers between a gauge and its connected properties in both directions, and orders the
 * two steps of a range change. Outgoing values go through the client's connection list; incoming
 * ones arrive through a connection's event link and are shown under a flag owned by the caller,
 * whose change handler has to test it to avoid writing the value out again.
 */
#include "plugins/operator/QvValueConnections.h"

#include "framework/UQvSourceControlClient.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "plugins/operator/QvOperatorPanel.h"

namespace {
// The type codes of the numbers a gauge can drive.
constexpr uint32_t CodeSmallint = 2, CodeInteger = 3, CodeSingle = 4, CodeDouble = 5;
}  // namespace

bool QvIsNumberProperty(uint32_t VarType, const std::string& Units) {
    const bool number =
        VarType == CodeSmallint || VarType == CodeInteger || VarType == CodeSingle || VarType == CodeDouble;
    return number && Units != "TColor";
}

void QvWriteToConnections(TQvSourceControlClient* Client, double Value, bool ResolveMissing) {
    for (int i = 0; i < Client->ConnectionCount(); ++i) {
        TQvControlSourcePropListItem* c = Client->Connection(i);
        try {
            if (ResolveMissing && !c->Target) Client->CheckPropertyConnnection(c);
            // Stored before the target is tested, so a connection that stays unresolved still
            // holds the latest value.
            c->FActiveValue = Value;
            if (c->Target) c->Target->SetPropertyValue(Client, c->PropertyHandle, c->FActiveValue);
        } catch (...) {
            // One failing target must not keep the value from the others.
        }
    }
}

bool QvShowIncomingValue(TQvSourceControlClient* Client, TObject* Sender, uint32_t Handle, bool& Guard,
                         const std::function<void(double)>& Show) {
    auto* link = dynamic_cast<TXqEventLink*>(Sender);
    if (!link) return false;
    auto* item = dynamic_cast<TQvControlSourcePropListItem*>(link->Owner());
    if (!item || Client->ConnectionList()->IndexOf(item) < 0) return false;
    if (Handle == 0 || Handle != item->PropertyHandle) return false;
    // Bound to the scope, so the flag covers the whole of Show, even when it raises.
    const TQvFlagScope guard(Guard);
    try {
        Show(item->CurrentValue.AsDouble());
    } catch (const Exception&) {
        // A value that is no number leaves the gauge where it is.
    }
    return true;
}

void QvSetRange(double Low, double High, double CurrentHigh, const std::function<void(double)>& SetLow,
                const std::function<void(double)>& SetHigh) {
    // Moving 0..10 to 20..30 sets 30 first, since 20 would be refused above the old end 10. Moving
    // it to -20..-10 sets -20 first, since -10 lies below the old lower end 0. Low must be below
    // High.
    if (Low >= CurrentHigh) {
        SetHigh(High);
        SetLow(Low);
    } else {
        SetLow(Low);
        SetHigh(High);
    }
}
