#pragma once
// A measure source for the tests: settings and capabilities set directly, blocks pushed by hand, and
// a consumer that records what a link delivers.
#include <string>
#include <vector>

#include "signal/xqMeasIntf.h"

class TTestSource : public TXqMeasureSource {
public:
    explicit TTestSource(TComponent* AOwner = nullptr) : TXqMeasureSource(AOwner) {}

    void GetSettings(TXqMeasureSourceSettings& Settings) override { Settings = S; }
    void SetCaps(TXqMeasureSourceCapabilities Caps) { FCapabilities = Caps; }
    void Changed() { UpdateLinks(); }
    void Push(TXqDescArraySingle& Data) { SendData(Data); }
    void State(TXqMeasureSourceState State) { SendState(State); }

    // A continuous source of `channels` channels, `blockSize` samples per block, 1 s per block.
    void Configure(int channels, int blockSize, TXqMeasureSourceCapabilities caps) {
        S.XStart = 0;
        S.XSpan = 1.0L;
        S.ChannelCount = channels;
        S.ValueRangeMin = -10;
        S.ValueRangeMax = 10;
        S.BlockSize = blockSize;
        S.HarmonizedBlockSize = blockSize;
        FCapabilities = caps;
    }

    TXqMeasureSourceSettings S;
};

// Records the blocks, settings notices and states that reach its link.
struct TRecorder {
    explicit TRecorder(TXqMeasureLink* link) : Link(link) {
        Link->OnSettingsChanged = [this](TObject*) { ++SettingsCalls; };
        Link->OnStateChanged = [this](TObject*, TXqMeasureSourceState s) { States.push_back(s); };
        Link->OnNewData = [this](TObject*, TXqDescArraySingle& d) {
            Blocks.push_back({});
            for (int c = 0; c <= XqChannelTop; ++c) {
                const TXqChannelData& ch = d.ChannelData[static_cast<size_t>(c)];
                Blocks.back().push_back(ch.Data ? std::vector<float>(ch.Data, ch.Data + ch.Count)
                                                : std::vector<float>());
                Counts.push_back(ch.Count);
            }
        };
    }
    ~TRecorder() { delete Link; }
    std::vector<float> Channel(size_t block, int c) const { return Blocks.at(block).at(static_cast<size_t>(c)); }

    TXqMeasureLink* Link;
    int SettingsCalls = 0;
    std::vector<TXqMeasureSourceState> States;
    std::vector<std::vector<std::vector<float>>> Blocks;  // per block, per channel
    std::vector<int> Counts;                              // per block and channel, as sent
};

// A block whose channels hold the given samples (kept alive by the caller's vectors).
inline TXqDescArraySingle MakeBlock(std::vector<std::vector<float>>& channels) {
    TXqDescArraySingle d;
    d.ChannelCount = static_cast<int>(channels.size());
    for (size_t c = 0; c < channels.size(); ++c) {
        if (!channels[c].empty()) {
            d.ChannelData[c] = {channels[c].data(), static_cast<int>(channels[c].size())};
        }
    }
    return d;
}
