#pragma once
// What a run watches while it runs: its clock, each data source (its blocks, samples, stops, errors and
// warnings), each oscilloscope (its shown and refused blocks) and the failures panels tell of by event;
// each keeps its row of the run's summary.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/XqControlSource.h"
#include "framework/XqMeasureLinkEx.h"
#include "host/QvRun.h"

class TXqMeasureSourceEx;

using Clock = std::chrono::steady_clock;

// Seconds into the run as the summary writes them ("1.25 s").
std::string SecondsText(double At);

// The moment the run's time began, and the seconds since.
class TRunClock {
public:
    void Restart() { FStart = Clock::now(); }
    double Seconds() const { return SecondsAt(Clock::now()); }
    Clock::time_point Start() const { return FStart; }
    double SecondsAt(Clock::time_point At) const { return std::chrono::duration<double>(At - FStart).count(); }

private:
    Clock::time_point FStart = Clock::now();
};

// Watches one data source through links of its own and keeps its row of the summary: counts its
// blocks and samples and when they came, and notes each stop it tells of unasked, each error it
// reports and each warning it tells (those during the run's own assignments or clicks wait in
// Pending). One stop may be told by several events: those after the first belong to it until the
// source delivers again or the run does its next assignment or click.
class TSourceWatch {
public:
    TSourceWatch(TXqMeasureSourceEx* Source, std::vector<TQvSourceStop>& Stops, std::vector<std::string>& Warnings,
                 std::vector<std::string>& Lost, const TRunClock& Time, const bool& Acting);
    // Before one of the run's own assignments or clicks: what is told from now on belongs to it.
    void BeginAct() { FStopped = false; }
    // After it: the warnings told meanwhile were no refusal's reasons, since it was taken.
    void EndAct(std::vector<std::string>& Warnings) {
        Warnings.insert(Warnings.end(), FPending.begin(), FPending.end());
        FPending.clear();
    }
    // After one that was refused: what was told meanwhile is its refusal's reason.
    void DropAct() { FPending.clear(); }
    const TQvSourceCount& Row() const { return FCount; }

private:
    TQvSourceCount FCount;
    TXqMeasureLinkEx FData;
    TXqEventLink FEvents;
    bool FStopped = false;
    std::vector<std::string> FPending;
};

// Counts the shown buffers of one oscilloscope, and the blocks it refused for channels of unequal
// lengths, through an event link: its row of the summary.
class TScopeWatch {
public:
    TScopeWatch(TXqControlSource* Scope, uint32_t Event);
    const TQvScopeCount& Row() const { return FCount; }

private:
    TQvScopeCount FCount;
    TXqEventLink FLink;
};

// Keeps what a panel tells of a failure by its event (a data folder it could not make) as its message.
class TFailureWatch {
public:
    TFailureWatch(TXqControlSource* Panel, uint32_t Event, std::vector<TQvRunMessage>& Messages);

private:
    TXqEventLink FLink;
};

// The handle of a panel's user event of that name.
bool UserEvent(TXqControlSource* Panel, const char* Name, uint32_t& Handle);
