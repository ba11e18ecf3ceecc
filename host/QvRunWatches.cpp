#include "host/QvRunWatches.h"

#include <utility>

#include "framework/UQvRkModule.h"
#include "framework/XqMeasureSourceEx.h"
#include "host/QvHost.h"
#include "platform/core/sysutils.h"

namespace {

// The event by which an oscilloscope tells of a block it did not show, its channels of unequal lengths.
const char* const RefusedBlockEventName = "ChannelDataInconsistent";
// The events by which a data source tells of a stop, with the reason named for each; an error event
// names its own text.
const std::pair<const char*, const char*> StopEvents[] = {{"ADBufferOverrun", "buffer overrun"},
                                                          {"ADQueueDone", "queue done"}};

}  // namespace

std::string SecondsText(double At) { return FormatFloat("0.00", At) + " s"; }

TSourceWatch::TSourceWatch(TXqMeasureSourceEx* Source, std::vector<TQvSourceStop>& Stops,
                           std::vector<std::string>& Warnings, std::vector<std::string>& Lost, const TRunClock& Time,
                           const bool& Acting)
    : FData(nullptr), FEvents(nullptr) {
    FCount.Panel = Source->Name();
    FData.OnNewData = [this, &Time](TObject*, const TRkShortdefs&, const TRkDataDoubleArray& data,
                                    const TRkDataDoubleArray&, double) {
        FCount.LastBlock = Time.Seconds();
        if (FCount.Blocks == 0) FCount.FirstBlock = FCount.LastBlock;
        ++FCount.Blocks;
        for (const TRkDataDouble& d : data) FCount.Samples += d.Count > 0 ? static_cast<uint64_t>(d.Count) : 0;
        FStopped = false;
    };
    FData.SetXqMeasureSourceEx(Source);
    std::vector<std::pair<uint32_t, std::string>> stopEvents;
    for (const auto& [name, reason] : StopEvents) {
        uint32_t handle = 0;
        TXqEventClass eventClass = xqecUserEvent;
        if (Source->EventNameToHandle(name, handle, eventClass) && eventClass == xqecUserEvent)
            stopEvents.emplace_back(handle, reason);
    }
    FEvents.OnEvent = [this, Source, stopEvents, &Stops, &Warnings, &Lost, &Time, &Acting](
                          TObject*, uint32_t handle, TXqEventClass eventClass, const std::string& text) {
        // A warning tells of something the source did not take (a refused setting, which the
        // assignment that asked for it tells) or did not deliver (blocks skipped after a stall, data
        // lost whoever acts), and stops nothing.
        if (eventClass == xqecErrorWarningLevel) {
            if (text.empty()) return;
            const std::string line = FCount.Panel + ": at " + SecondsText(Time.Seconds()) + ": " + text;
            (QvIsSkippedBlocksWarning(text) ? Lost : Acting ? FPending : Warnings).push_back(line);
            return;
        }
        if (FStopped) return;
        const bool error = eventClass == xqecErrorSeriousLevel || eventClass == xqecErrorCriticalLevel;
        std::string reason;
        if (error) reason = text.empty() ? "error" : text;
        // A stop event's text, where the source gives one, says why (the buffering an overrun had).
        for (const auto& [h, r] : stopEvents)
            if (eventClass == xqecUserEvent && handle == h) reason = r + (text.empty() ? "" : ": " + text);
        if (reason.empty()) return;
        FStopped = true;
        // A stop the run asked for is none, and what follows belongs to it; so is one that a write of
        // the source's properties did (a person's button or menu item, another panel's action). An
        // error is never asked for.
        if ((Acting || Source->BeingWritten()) && !error) return;
        Stops.push_back({FCount.Panel, Time.Seconds(), reason});
    };
    FEvents.SetEventSource(Source);
}

TScopeWatch::TScopeWatch(TXqControlSource* Scope, uint32_t Event) : FLink(nullptr) {
    FCount.Panel = Scope->Name();
    uint32_t refused = 0;
    TXqEventClass refusedClass = xqecUserEvent;
    const bool refuses = Scope->EventNameToHandle(RefusedBlockEventName, refused, refusedClass) &&
                         refusedClass == xqecUserEvent;
    FLink.OnEvent = [this, Event, refuses, refused](TObject*, uint32_t handle, TXqEventClass eventClass,
                                                    const std::string&) {
        if (eventClass != xqecUserEvent) return;
        if (handle == Event) ++FCount.Captures;
        else if (refuses && handle == refused) ++FCount.Refused;
    };
    FLink.SetEventSource(Scope);
}

TFailureWatch::TFailureWatch(TXqControlSource* Panel, uint32_t Event, std::vector<TQvRunMessage>& Messages)
    : FLink(nullptr) {
    FLink.OnEvent = [Event, panel = Panel->Name(), &Messages](TObject*, uint32_t handle, TXqEventClass eventClass,
                                                              const std::string& text) {
        if (eventClass == xqecUserEvent && handle == Event) Messages.push_back({panel, text});
    };
    FLink.SetEventSource(Panel);
}

bool UserEvent(TXqControlSource* Panel, const char* Name, uint32_t& Handle) {
    TXqEventClass eventClass = xqecUserEvent;
    return Panel->EventNameToHandle(Name, Handle, eventClass) && eventClass == xqecUserEvent;
}
