#pragma once
// The one-channel measure link of a display panel: the panel's channel index 0 follows the link's
// channel, and the channel with its data reduction travels in the panel's stream as a list of two
// integers.
#include <memory>
#include <string>

#include "framework/XqMeasureLinkEx.h"

class TFiler;
class TQvMSSink;
class TXqMeasureSourceEx;

class TQvSinkChannelLink {
public:
    explicit TQvSinkChannelLink(TQvMSSink* Panel);
    ~TQvSinkChannelLink();
    TQvSinkChannelLink(const TQvSinkChannelLink&) = delete;
    TQvSinkChannelLink& operator=(const TQvSinkChannelLink&) = delete;

    TXqMeasureLinkSingleEx* Link() const { return FLink.get(); }

    TXqMeasureSourceEx* Source() const;
    // Attaches the link when Source is not already its source.
    void SetSource(TXqMeasureSourceEx* Source);

    int Channel() const { return FLink->Channel(); }
    // The panel's channel list becomes this channel, and the link takes the panel's channel index 0.
    void SetChannel(int Value);
    _TQvRkLinkSingleCompressionMethod DataReduction() const { return FLink->CompressionMethod; }
    void SetDataReduction(_TQvRkLinkSingleCompressionMethod Value) { FLink->CompressionMethod = Value; }

    // The always written stream property Name: the link's channel, then its compression method.
    void DefineProperties(TFiler* Filer, const std::string& Name);

private:
    TQvMSSink* FPanel;
    std::unique_ptr<TXqMeasureLinkSingleEx> FLink;
};
