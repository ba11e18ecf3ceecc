#pragma once
// A worksheet for the collector and selector tests: sources that send blocks of known values, and a
// receiver that keeps copies of the blocks a panel sends.
#include <string>
#include <vector>

#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "framework/tests/ConnectionTestPanels.h"
#include "platform/ui/forms.h"

// A source whose channel c carries the values Base + 1000 * c + i.
class TTestSource : public TXqMeasureSourceEx {
    QV_CLASS(TTestSource, TXqMeasureSourceEx)
public:
    explicit TTestSource(TComponent* AOwner) : TXqMeasureSourceEx(AOwner) {
        SetControlSourceCapabilities({xqcscSupportsProperties});
    }
    void AddChannels(int Count, const std::string& Prefix = "Dev.A/D0.Ch ") {
        for (int c = GetChannelListCount(), end = c + Count; c < end; ++c) {
            const std::string n = Prefix + std::to_string(c);
            ChannelListAdd(n, n, "V", -10, 10, {msexArrayData, msexADChannel}, static_cast<TColor>(0x0000FF + c),
                           static_cast<uint32_t>(c), false);
        }
        ChannelChangeUpdate();
    }
    // As a board that is taken away leaves its panel.
    void ClearChannels() {
        ChannelListClear();
        ChannelChangeUpdate();
    }
    // Published, so a project can say how many channels the source has.
    int ChannelCount() const { return GetChannelListCount(); }
    void SetChannelCount(int Value) { AddChannels(Value - GetChannelListCount()); }
    // One block of Samples values per channel, with XEnd = Samples / 1000 and one time channel unless
    // asked otherwise.
    void Send(int Samples, double Base = 0.0, int TimeChannels = 1) {
        TRkShortdefs headers;
        TRkDataDoubleArray data, time;
        for (int c = 0; c < GetChannelListCount(); ++c) {
            TRkShortdef h;
            h.Channel = c;
            h.XEnd = Samples / 1000.0;
            headers.push_back(h);
            TRkDataDouble d = AllocDataDouble(Samples);
            for (int i = 0; i < Samples; ++i) d.Data[i] = Base + 1000.0 * c + i;
            data.push_back(d);
        }
        for (int t = 0; t < TimeChannels; ++t) {
            TRkDataDouble d = AllocDataDouble(Samples);
            for (int i = 0; i < Samples; ++i) d.Data[i] = (i + 1) / 1000.0;
            time.push_back(d);
        }
        SendData(headers, data, time, 45000.0);
    }
};

PUBLISHED(TTestSource, TXqMeasureSourceEx,
          PROPERTY("ChannelCount", &TTestSource::ChannelCount, &TTestSource::SetChannelCount,
                   Default(0)));

namespace lanetest {

// The test source and the worksheet form can be read back from a stream.
inline const bool TestClassesRegistered = [] {
    RegisterClass(TTestSource::StaticClass());
    RegisterClass(TForm::StaticClass());
    return true;
}();

struct TReceivedBlock {
    std::vector<TRkShortdef> Headers;
    std::vector<std::vector<double>> Data;
    std::vector<std::vector<double>> Time;
    double StartTime = 0.0;
};

inline std::vector<double> Values(const TRkDataDouble& d) {
    return d.Data ? std::vector<double>(d.Data, d.Data + d.Count) : std::vector<double>{};
}

// Keeps a copy of every block of the source it is attached to.
struct TReceiver {
    TXqMeasureLinkEx Link{nullptr};
    std::vector<TReceivedBlock> Blocks;
    explicit TReceiver(TXqMeasureSourceEx* Source) {
        Link.OnNewData = [this](TObject*, const TRkShortdefs& h, const TRkDataDoubleArray& d,
                                const TRkDataDoubleArray& t, double start) {
            TReceivedBlock b{std::vector<TRkShortdef>(h.begin(), h.end()), {}, {}, start};
            for (const TRkDataDouble& e : d) b.Data.push_back(Values(e));
            for (const TRkDataDouble& e : t) b.Time.push_back(Values(e));
            Blocks.push_back(b);
        };
        Link.SetXqMeasureSourceEx(Source);
    }
};

// The names of a source's channels, in list order.
inline std::vector<std::string> ChannelNames(const TXqMeasureSourceEx& Source) {
    std::vector<std::string> names;
    for (int i = 0; i < Source.GetChannelListCount(); ++i) names.push_back(Source.GetChannelList(i)->Name);
    return names;
}

// The names of a panel's user events, which it registers with the handles 0, 1, 2 ...
inline std::vector<std::string> UserEventNames(const TXqControlSource& Source) {
    TXqDynArrayString names, descriptions;
    TXqDynArrayEventClass classes;
    Source.EventGetEvents(names, descriptions, classes);
    std::vector<std::string> user;
    for (size_t i = 0; i < names.size(); ++i)
        if (classes[i] == xqecUserEvent) user.push_back(names[i]);
    return user;
}

// Records the user events a panel fires, by name.
struct TEventLog {
    TXqEventLink Link{nullptr};
    std::vector<std::string> Names;
    explicit TEventLog(TXqControlSource* Source) {
        Link.OnEvent = [this, Source](TObject*, uint32_t handle, TXqEventClass c, const std::string&) {
            const std::vector<std::string> user = UserEventNames(*Source);
            if (c == xqecUserEvent && handle < user.size()) Names.push_back(user[handle]);
        };
        Link.SetEventSource(Source);
    }
};

}  // namespace lanetest

#include <filesystem>

#include "framework/XqHostConnection.h"

namespace lanetest {

// Stands in for the host: accepts every property page it is offered and shows it, as the reference
// host does, and counts the pages that closed.
struct THostPages {
    TObject* Page = nullptr;
    int Closed = 0;
    THostPages() {
        AspectFactoryConnection->OnConnectPropertyPage =
            [this](TQvMSSink*, TObject* page, bool& CanConnect, TNotifyEvent onApply, TNotifyEvent onCancel,
                   TNotifyEvent onOK, TVentrelloGetGroup, TVentrelloGetGroups, TXqProjectChanged projectChanged) {
                CanConnect = true;
                AspectFactoryConnection->OnApply = std::move(onApply);
                AspectFactoryConnection->OnCancel = std::move(onCancel);
                AspectFactoryConnection->OnOK = std::move(onOK);
                AspectFactoryConnection->OnProjectChanged = std::move(projectChanged);
                Page = page;
                if (auto* form = dynamic_cast<TCustomForm*>(page)) form->Show();
            };
        AspectFactoryConnection->OnPropertyPageHasClosed = [this](TObject*) {
            ++Closed;
            Page = nullptr;
        };
    }
    ~THostPages() {
        AspectFactoryConnection->OnConnectPropertyPage = nullptr;
        AspectFactoryConnection->OnPropertyPageHasClosed = nullptr;
    }
    template <class T>
    T* Shown() const {
        return dynamic_cast<T*>(Page);
    }
};

inline std::string PicturePath(const std::string& Name) {
    std::filesystem::create_directories(QV_TEST_PICTURES);
    return std::string(QV_TEST_PICTURES) + "/" + Name;
}

}  // namespace lanetest
