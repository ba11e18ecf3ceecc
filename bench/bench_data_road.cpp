// A data source of 16 channels sends blocks of 1024 samples (and one time channel) through SendData
// to three measure links: one taking the whole block, one selecting 4 channels (its receiver copies
// them, as a display does), one single-value link with its default reduction. A block costs the
// producer's allocation of its buffers plus SendData, which frees them. Against it: a plain copy of
// the same bytes into buffers that already exist. Last line: the ratio of the two times per block.
// Both run on the default heap.
// Then the whole road: the simulated board's module on 16 channels at 50 kHz, the analog-input panel
// and an oscilloscope showing all 16 channels, loaded from a project as the host loads it; the
// board's generator makes its blocks as fast as the road takes them (its timer stopped). Last line:
// the samples per second that reach the oscilloscope's data objects.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chart/UHVKDataObjects.h"
#include "daq/UQvRkSubsysSample.h"
#include "framework/UZmBaseTools.h"
#include "framework/XqControlSource.h"
#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "host/QvHost.h"
#include "platform/core/program.h"
#include "plugins/datasource/QvADinPanel.h"
#include "plugins/scope/UQvGrafyx.h"
#include "toolkit/UQvPageControl.h"

namespace {

constexpr int CChannels = 16;
constexpr int CSamples = 1024;
constexpr int CBlocks = 20000;
constexpr int CRuns = 5;

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct TReceivers {
    long long WholeSamples = 0;
    std::vector<std::vector<double>> Kept;  // the selecting receiver's copies
    double LastValue = 0.0;
};

// Seconds per block through SendData, including the producer's allocation of the buffers.
double RoadPerBlock(TXqMeasureSourceEx& Source) {
    TRkShortdefs headers(CChannels);
    for (int c = 0; c < CChannels; ++c) headers[static_cast<size_t>(c)].Channel = c;
    TRkDataDoubleArray data(CChannels), time(1);
    double best = 1e30;
    for (int run = 0; run < CRuns; ++run) {
        const double t0 = Seconds();
        for (int b = 0; b < CBlocks; ++b) {
            for (TRkDataDouble& e : data) e = AllocDataDouble(CSamples);
            time[0] = AllocDataDouble(CSamples);
            data[0].Data[0] = b;
            Source.SendData(headers, data, time, 0.0);
        }
        best = std::min(best, (Seconds() - t0) / CBlocks);
    }
    return best;
}

// Seconds per block for copying the block's bytes into existing buffers.
double CopyPerBlock() {
    std::vector<std::vector<double>> from(CChannels + 1, std::vector<double>(CSamples, 1.0));
    std::vector<std::vector<double>> to(CChannels + 1, std::vector<double>(CSamples));
    double best = 1e30;
    double sink = 0.0;
    for (int run = 0; run < CRuns; ++run) {
        const double t0 = Seconds();
        for (int b = 0; b < CBlocks; ++b) {
            from[0][0] = b;
            for (size_t c = 0; c < from.size(); ++c) std::memcpy(to[c].data(), from[c].data(), CSamples * sizeof(double));
            sink += to[0][0];
        }
        best = std::min(best, (Seconds() - t0) / CBlocks);
    }
    if (sink < 0) std::printf("%g\n", sink);
    return best;
}

constexpr int CRoadChannels = 16;
constexpr int CRoadBlocks = 4000;

// A worksheet with the analog-input panel on "SampleSource" and an oscilloscope selecting every channel.
std::string RoadProject() {
    std::vector<std::string> ini{"[QVDEVICESECTION]", "QvDeviceName=SampleSource",
                                 "CGL.Count=" + std::to_string(CRoadChannels)};
    for (int i = 0; i < CRoadChannels; ++i)
        ini.push_back("CGL." + std::to_string(i) + "=" + std::to_string(i) + " 1 false");
    for (int i = 0; i < CRoadChannels; ++i) {
        ini.push_back("[Channel." + std::to_string(i) + "]");
        ini.push_back("ChannelPos=" + std::to_string(i));
    }
    std::string lines;
    for (const std::string& l : ini) lines += "\n        '" + l + "'";
    std::string selection = "\n        " + std::to_string(CRoadChannels);
    for (int i = 0; i < CRoadChannels; ++i) selection += "\n        " + std::to_string(i);
    return "object Worksheet: TQvPageControl\n"
           "  object Page1: TQvPanelTabPage\n"
           "    object AnalogIn: TQvRkADPanel\n"
           "      QvDataSourcePropertiesEx = (" + lines + ")\n"
           "    end\n"
           "    object Scope: TQvOscilloscope\n"
           "      Width = 780\n"
           "      Height = 460\n"
           "      MeasureSource = AnalogIn\n"
           "      FileName = 'Road'\n"
           "      FakeQvOscilloscopeProperties = (" + selection + ")\n"
           "    end\n"
           "  end\n"
           "end\n";
}

template <class T>
T* Find(TFormMain& Host) {
    for (TQvMSSink* p : PanelsOf(Host.Worksheet())) {
        if (auto* t = dynamic_cast<T*>(p)) return t;
    }
    return nullptr;
}

void Write(TXqControlSource& Panel, const std::string& Name, const Variant& Value) {
    TXqPropertyHandle h = 0;
    if (!Panel.GetPropertyHandle(Name, h) || !Panel.SetPropertyValue(nullptr, h, Value))
        std::fprintf(stderr, "road: cannot write %s\n", Name.c_str());
}

// Samples per second from the board's generator into the oscilloscope's data objects; 0 when the
// road could not be built.
double WholeRoad(long long& Samples) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("bench_data_road_" + std::to_string(::getpid()) + ".qvx");
    std::ofstream(file, std::ios::binary) << RoadProject();
    TFormMain host(nullptr);
    LoadProject(&host, file.string());
    std::filesystem::remove(file);
    auto* in = Find<TQvRkADPanel>(host);
    auto* scope = Find<TQvOscilloscope>(host);
    auto* module = in ? dynamic_cast<TQvRkSubsysSample*>(in->Module()) : nullptr;
    if (!scope || !module) return 0.0;
    Write(*in, "ClockFrequency", Variant(0));  // 50 kHz
    long long shown = 0;
    TXqEventLink captures(nullptr);
    // event 0 of the oscilloscope: a buffer was shown
    captures.OnEvent = [&](TObject*, uint32_t handle, TXqEventClass eventClass, const std::string&) {
        if (eventClass == xqecUserEvent && handle == 0) shown += static_cast<long long>(scope->ChannelDataObject(0)->SampleCount);
    };
    captures.SetEventSource(scope);
    Write(*in, "Actions", Variant(1));
    module->Generator()->Stop();
    double best = 0.0;
    for (int run = 0; run < CRuns; ++run) {
        shown = 0;
        const double t0 = Seconds();
        for (int b = 0; b < CRoadBlocks; ++b) module->Generator()->TimerEvent(nullptr);
        best = std::max(best, static_cast<double>(shown) * scope->ChannelDataObjectCount() / (Seconds() - t0));
        Samples = shown * scope->ChannelDataObjectCount();
    }
    Write(*in, "Actions", Variant(2));
    return best;
}

int Main() {
    const std::unique_ptr<TXqMeasureSourceEx> owned(New<TXqMeasureSourceEx>(nullptr));
    TXqMeasureSourceEx& source = *owned;
    for (int c = 0; c < CChannels; ++c) {
        const std::string name = "AD" + std::to_string(c);
        source.ChannelListAdd(name, name, "Volt", -10, 10, {msexArrayData, msexADChannel}, 0, source.GetNewChannelHandle(),
                              true);
    }
    TReceivers r;
    r.Kept.assign(4, std::vector<double>(CSamples));

    TXqMeasureLinkEx whole(nullptr);
    whole.OnNewData = [&](TObject*, const TRkShortdefs&, const TRkDataDoubleArray& d, const TRkDataDoubleArray&,
                          double) {
        for (const TRkDataDouble& e : d) r.WholeSamples += e.Count;
    };
    TXqMeasureLinkSelectEx select(nullptr);
    select.OnNewSelectedData = [&](TObject*, const TRkShortdefs&, const TRkDataDoubleArray& d,
                                   const TRkDataDoubleArray&, double) {
        for (size_t i = 0; i < d.size(); ++i) {
            std::memcpy(r.Kept[i].data(), d[i].Data, static_cast<size_t>(d[i].Count) * sizeof(double));
        }
    };
    TXqMeasureLinkSingleEx single(nullptr);
    single.OnNewSingleData = [&](TObject*, const TRkShortdefs&, double v, double, double) { r.LastValue = v; };

    whole.SetXqMeasureSourceEx(&source);
    select.SetXqMeasureSourceEx(&source);
    select.SetChannels(VarArrayOf({Variant(1), Variant(5), Variant(9), Variant(13)}));
    single.SetXqMeasureSourceEx(&source);
    single.SetChannel(3);

    const double road = RoadPerBlock(source);
    const double copy = CopyPerBlock();
    const double samples = static_cast<double>(CChannels) * CSamples;
    std::printf("block: %d channels x %d samples\n", CChannels, CSamples);
    std::printf("senddata_block_time: %.3f us\n", road * 1e6);
    std::printf("senddata_throughput: %.0f samples/s\n", samples / road);
    std::printf("plain_copy_block_time: %.3f us\n", copy * 1e6);
    std::printf("plain_copy_throughput: %.0f samples/s\n", samples / copy);
    std::printf("ratio: %.3f\n", road / copy);
    long long shown = 0;
    const double wholeRoad = WholeRoad(shown);
    std::printf("road: %.0f samples/s\n", wholeRoad);
    return r.WholeSamples > 0 && shown > 0 ? 0 : 1;
}
}  // namespace

int main() { return RunProgram("bench_data_road", Main); }
