#pragma once
// A chart control on a borderless form for the control's tests, with memory channels to show and
// a data object that counts its pulls.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "chart/UHVKDataObjects.h"
#include "chart/UHVKDrawSurface.h"
#include "chart/UHVKGrafyxInterface.h"
#include "chart/XqXAxis.h"
#include "chart/XqYAxis.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"

// A memory channel that counts the NeedData calls it answers.
class TCountingChannel : public THVKDataObjectMemoryArray {
public:
    using THVKDataObjectMemoryArray::THVKDataObjectMemoryArray;
    int Pulls = 0;
    void NeedData(TObject* Sender, uint32_t needindexfrom, uint32_t needindexto, const void*& dataptr,
                  uint32_t& gotindexfrom, uint32_t& gotindexto, int& mydatatype, bool& havemoredata) override {
        ++Pulls;
        THVKDataObjectMemoryArray::NeedData(Sender, needindexfrom, needindexto, dataptr, gotindexfrom, gotindexto,
                                            mydatatype, havemoredata);
    }
};

struct TChartFixture {
    TForm Form{nullptr};
    THVKGrafyxUI* Chart = nullptr;

    explicit TChartFixture(int Width = 400, int Height = 300) {
        Form.SetBorderStyle(bsNone);
        Form.SetBounds(0, 0, Width, Height);
        Chart = New<THVKGrafyxUI>(&Form);
        Chart->SetParent(&Form);
        Chart->SetBounds(0, 0, Width, Height);
    }
    void Show() {
        Form.Show();
        Application->ProcessMessages();
    }
    // A channel of Samples from x 0 in steps of XStep, owned by the chart; answers its index.
    TCountingChannel* Channel(const std::vector<double>& Samples, const std::string& Unit = "V", double YMin = -10,
                              double YMax = 10, double XStep = 1.0) {
        auto* o = New<TCountingChannel>(0.0, XStep, 0.0, 1.0, 0.0, YMin, YMax, Unit, "ch" + std::to_string(Chart->DataObjectCount()),
                                        false, -1);
        if (!Samples.empty()) o->SetDataArrayDouble(Samples.data(), static_cast<uint32_t>(Samples.size()));
        Chart->DataObjectAdd(o);
        return o;
    }
    // A band of its own per channel, one axis each.
    void Bands(int Count, const std::vector<double>& Samples = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        for (int i = 0; i < Count; ++i) Channel(Samples);
        Chart->SettingCreateDefaultMultipleBands();
    }
};

inline std::vector<double> Ramp(int Count, double From, double To) {
    std::vector<double> v(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i) v[static_cast<size_t>(i)] = From + (To - From) * i / (Count > 1 ? Count - 1 : 1);
    return v;
}

// An RVX file of channels of Doubles (names, units, ranges, samples) in a folder of its own.
struct TRVXFile {
    std::string Folder = ScratchFile("grafyx");
    std::string Name = Folder + "/chart.rvx";
    TRVXFile(const std::vector<std::string>& Names, const std::vector<std::string>& Units,
             const std::vector<std::pair<double, double>>& Ranges, const std::vector<std::vector<double>>& Data,
             double XStep) {
        std::filesystem::create_directories(Folder);
        THVKFileWriter w;
        for (size_t c = 0; c < Names.size(); ++c) {
            w.AddChannel(hvkDouble, false, -1, 1.0, 0.0, Ranges[c].first, Ranges[c].second, Units[c], Names[c], 0.0,
                         XStep);
        }
        EXPECT_TRUE(w.OpenToWrite(Folder + "/chart"));
        for (size_t c = 0; c < Data.size(); ++c) EXPECT_TRUE(w.AddData(int(c), Data[c].data(), int(Data[c].size())));
        EXPECT_TRUE(w.CombineForRead(Name));
    }
    ~TRVXFile() {
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
};
