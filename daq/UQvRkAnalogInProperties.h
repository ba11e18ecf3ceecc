#pragma once
// The properties of the analog-input modules (a board's and the sample source's), in one table: their
// keys, descriptions and types in the order they are registered, for a module of single values and
// for one of blocks. Each module names its handlers once, in TAnalogInHandlers; a module without a
// handler for a row (the sample source has no multiscan count) leaves the row out, and only a module
// that has an input filter registers the cut-off filter where the table has it.
#include <cstdint>
#include <functional>
#include <span>

#include "daq/UQvRkSubsysAD.h"  // RegisterModuleProperty

template <class M>
struct TAnalogInHandlers {
    using THandler = int32_t (M::*)(TXqPropertyItem*, bool, bool, Variant&);
    THandler Actions, ChannelType, BufferCount, BufferSize, ChannelRange, ClockFrequency, ClockFrequencyReal,
        ExternalClockDivider, ClockSource, Resolution, Encoding, DMAUsage, ReadDigitalIn, NrOfDigitalInput,
        DIOPosition, TriggerMode, TriggeredScanMode, MultiscanCount, ReTriggerMode, ReTriggerFreq, NrOfCGLChannels,
        SyncMode;
};

// Registers the module's properties from the table; CutOffFilter (may be empty) registers the cut-off
// filter at its place.
template <class M>
void RegisterAnalogInProperties(M& Module, bool SingleValue, const TAnalogInHandlers<M>& Handlers,
                                const std::function<void()>& CutOffFilter) {
    using H = TAnalogInHandlers<M>;
    struct TRow {
        const char* Key;
        const char* Description;
        uint16_t Type;
        typename H::THandler H::*Handler;  // nullptr: the cut-off filter
        bool ReadOnly = false;              // it tells what the module is (a count, a position)
    };
    static const TRow singleValues[] = {
        {"A/D Actions", "A/D Actions", xqvtEnumeration, &H::Actions},
        {"ChannelType", "Channel type", xqvtEnumeration, &H::ChannelType},
        {nullptr, nullptr, 0, nullptr},
        {"ChannelRange", "Channel ranges", xqvtEnumeration, &H::ChannelRange},
        {"Resolution", "Resolution", xqvtEnumeration, &H::Resolution},
        {"Encoding", "Encoding", xqvtEnumeration, &H::Encoding},
        {"SyncMode", "Synchronize mode", xqvtEnumeration, &H::SyncMode},
        {"ClockFrequencyReal", "Clock Frequency real", xqvtDouble, &H::ClockFrequencyReal},
    };
    static const TRow blocks[] = {
        {"A/D Actions", "A/D Actions", xqvtEnumeration, &H::Actions},
        {"ChannelType", "Channel type", xqvtEnumeration, &H::ChannelType},
        {"BufferCount", "Buffer count", xqvtInteger, &H::BufferCount},
        {"BufferSize", "Buffer size", xqvtInteger, &H::BufferSize},
        {nullptr, nullptr, 0, nullptr},
        {"ChannelRange", "Channel ranges", xqvtEnumeration, &H::ChannelRange},
        {"ClockFrequency", "Clock Frequency (sum)", xqvtEnumeration, &H::ClockFrequency},
        {"ClockFrequencyReal", "Clock Frequency real", xqvtDouble, &H::ClockFrequencyReal},
        {"ExternalClockDivider", "External clock divider", xqvtInteger, &H::ExternalClockDivider},
        {"ClockSource", "Clock Source", xqvtEnumeration, &H::ClockSource},
        {"Resolution", "Resolution", xqvtEnumeration, &H::Resolution},
        {"Encoding", "Encoding", xqvtEnumeration, &H::Encoding},
        {"DMAUsage", "Use DMA", xqvtInteger, &H::DMAUsage},
        {"ReadDigitalIn", "Read digital input", xqvtEnumeration, &H::ReadDigitalIn},
        {"NrOfDigitalInputAD", "Number of digital input bits (read only)", xqvtInteger, &H::NrOfDigitalInput, true},
        {"DIOPositionAD", "DIO byte position (read only)", xqvtEnumeration, &H::DIOPosition, true},
        {"ADTriggerMode", "Trigger mode", xqvtEnumeration, &H::TriggerMode},
        {"ADTriggeredScanMode", "Triggered scan mode", xqvtEnumeration, &H::TriggeredScanMode},
        {"ADMultiscanCount", "Multiscan count", xqvtInteger, &H::MultiscanCount},
        {"ADReTriggerMode", "Re-trigger mode", xqvtEnumeration, &H::ReTriggerMode},
        {"ADReTriggerFreq", "Re-trigger frequency", xqvtDouble, &H::ReTriggerFreq},
        {"NrOfCGLChannels", "Number of CGL entries (read only)", xqvtInteger, &H::NrOfCGLChannels, true},
    };
    for (const TRow& row : SingleValue ? std::span<const TRow>(singleValues) : std::span<const TRow>(blocks)) {
        if (!row.Handler) {
            if (CutOffFilter) CutOffFilter();
            continue;
        }
        const typename H::THandler handler = Handlers.*row.Handler;
        if (!handler) continue;
        RegisterModuleProperty(Module, row.Key, row.Description, row.Type,
                               [&Module, handler](TXqPropertyItem* Item, bool get, bool enumList, Variant& value) {
                                   return (Module.*handler)(Item, get, enumList, value);
                               });
        if (row.ReadOnly) Module.MarkReadOnly(row.Key);
    }
}
