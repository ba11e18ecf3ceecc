#pragma once
// A receiver for the data-source panel tests: it keeps copies of the blocks a panel sends; and the
// origins of a source's channels.
#include <string>
#include <vector>

#include "daq/tests/daqtest.h"
#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"

namespace daqtest {

struct TSink {
    TXqMeasureLinkEx Link{nullptr};
    std::vector<TBlock> Blocks;
    explicit TSink(TXqMeasureSourceEx* Source) {
        Link.OnNewData = [this](TObject*, const TRkShortdefs& h, const TRkDataDoubleArray& d,
                                const TRkDataDoubleArray& t, double start) {
            Blocks.push_back(CopyBlock(h, d, t, start));
        };
        Link.SetXqMeasureSourceEx(Source);
    }
};

inline std::vector<std::string> Origins(const TXqMeasureSourceEx& Source) {
    std::vector<std::string> o;
    for (int i = 0; i < Source.GetChannelListCount(); ++i) o.push_back(Source.GetChannelList(i)->OrigName);
    return o;
}

}  // namespace daqtest
