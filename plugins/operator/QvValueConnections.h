#pragma once
// What the panels that set a number share: which properties they may drive, how a value goes out to
// every connection, how a connected property's change comes back without being written again, and
// how a range is set on a gauge that refuses a lower end that is not below its upper end.
#include <cstdint>
#include <functional>
#include <string>

class TObject;
class TQvSourceControlClient;

// A numeric property (16- or 32-bit integer, single or double) that is no colour.
bool QvIsNumberProperty(uint32_t VarType, const std::string& Units);

// Stores Value as a Double into every connection's active value and writes it into the connection's
// target, in list order. With ResolveMissing a connection without target is resolved first. A
// connection without target, or whose write raises, is skipped; the others are still written.
void QvWriteToConnections(TQvSourceControlClient* Client, double Value, bool ResolveMissing);

// For the value-updated callback of Client's connections: when Sender is the event link of one of
// Client's connections and Handle is that connection's property (an update of all properties, 0,
// does not count), Show gets the connection's current value while Guard is set, and the answer is
// true. A value that does not convert to a number is not shown.
bool QvShowIncomingValue(TQvSourceControlClient* Client, TObject* Sender, uint32_t Handle, bool& Guard,
                         const std::function<void(double)>& Show);

// Sets the range Low..High on a gauge whose ends are set by SetLow and SetHigh, where each end is
// refused unless it stays on its side of the other: the upper end first when Low is not below the
// gauge's current upper end (CurrentHigh), otherwise the lower end first.
void QvSetRange(double Low, double High, double CurrentHigh, const std::function<void(double)>& SetLow,
                const std::function<void(double)>& SetHigh);
