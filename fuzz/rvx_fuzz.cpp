// RVX data files: every chunk the reader presents answers its statistics and hands out all of its
// samples (each read here, so a window shorter than it claims is caught), a clone does the same for
// its first window, and the text export ends.
#include "chart/UHVKDataObjects.h"
#include "fuzz/fuzzing.h"

namespace {

// Opens the input as a data file and takes its chunks in turn. For each one the statistics are
// asked first, then PullAll walks the samples window by window, and last a clone made from the
// chunk is asked for its first window. The text export runs after the loop on the same reader, and
// an exception at any step ends the input as refused.
void PullAll(THVKDataObject& chunk) {
    double sum = 0.0;
    uint32_t from = 0;
    while (from < chunk.SampleCount) {
        const void* data = nullptr;
        uint32_t gotFrom = 0, gotTo = 0;
        int type = 0;
        bool more = false;
        chunk.NeedData(nullptr, from, chunk.SampleCount - 1, data, gotFrom, gotTo, type, more);
        if (!data) return;
        // Besides the bounds, this ensures progress: gotTo is at least from, so the next request
        // starts further on and the loop ends.
        FuzzCheck(gotFrom <= from && from <= gotTo && gotTo < chunk.SampleCount, "a window outside the chunk");
        const int size = HVKElementSize(type);
        FuzzCheck(size > 0, "a window of samples without a size");
        // The data begins at sample gotFrom, which may lie before from. With from 10, a window of
        // 8 to 15 and 2-byte samples, sample 10 is at byte 4.
        for (uint32_t i = from; i <= gotTo; ++i)
            sum += chunk.ConvertToDouble(static_cast<const char*>(data) + static_cast<size_t>(i - gotFrom) * size,
                                         static_cast<uint16_t>(type));
        if (gotTo == chunk.SampleCount - 1) break;
        from = gotTo + 1;
    }
    (void)sum;
}

void FirstWindow(THVKDataObject& chunk) {
    // An empty chunk has no last sample, so SampleCount - 1 would not be a valid end.
    if (chunk.SampleCount == 0) return;
    const void* data = nullptr;
    uint32_t gotFrom = 0, gotTo = 0;
    int type = 0;
    bool more = false;
    chunk.NeedData(nullptr, 0, chunk.SampleCount - 1, data, gotFrom, gotTo, type, more);
    if (data) FuzzCheck(gotFrom == 0 && gotTo < chunk.SampleCount, "a clone's window outside the chunk");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = FuzzWriteFile("data.rvx", FuzzText(data, size));
    try {
        THVKDataObjectsRVX rvx(file);
        for (int i = 0; i < rvx.GetDataObjectCount(); ++i) {
            THVKDataObject* chunk = rvx.GetDataObject(static_cast<uint32_t>(i));
            FuzzCheck(chunk != nullptr, "a chunk that is not there");
            double min = 0, max = 0, mean = 0;
            chunk->GetMinMax(min, max);
            // A second range, from 1 to half the count: 10 samples give 1 and 5, while a single
            // sample gives 1 and 0, an end before the start.
            chunk->GetMinMax(min, max, 1, static_cast<int>(chunk->SampleCount / 2));
            chunk->GetMean(mean);
            PullAll(*chunk);
            // The cast is not checked at run time; it relies on this reader's chunks being
            // THVKDataObjectRVX objects.
            THVKDataObjectRVX clone(static_cast<THVKDataObjectRVX*>(chunk));
            FirstWindow(clone);
        }
        rvx.DumpToAscii(FuzzFolder() + "/data.txt", "\t");
    } catch (const Exception& e) {
        FuzzRefused(e);
    }
    return 0;
}
