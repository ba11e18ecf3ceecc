// The text form of a component stream as a tree: what the parser takes, the writer writes in a form
// the parser takes again, unchanged. The same for a single value.
#include "fuzz/fuzzing.h"
#include "platform/core/exception.h"
#include "platform/stream/textform.h"

namespace {

void RoundTripObject(const std::string& text) {
    TTextObject tree;
    try {
        tree = ParseTextObject(text);
    } catch (const Exception& e) {
        FuzzRefused(e);
        return;
    }
    const std::string written = FormatTextObject(tree);
    TTextObject again;
    try {
        again = ParseTextObject(written);
    } catch (const Exception& e) {
        FuzzFail("the parser refuses what the writer wrote: " + e.Message() + "\n" + written);
    }
    if (FormatTextObject(again) != written) FuzzFail("a written text reads back as another:\n" + written);
}

void RoundTripValue(const std::string& text) {
    TTextValue value;
    try {
        value = ParseTextValue(text);
    } catch (const Exception& e) {
        FuzzRefused(e);
        return;
    }
    const std::string written = FormatTextValue(value);
    TTextValue again;
    try {
        again = ParseTextValue(written);
    } catch (const Exception& e) {
        FuzzFail("the parser refuses the value the writer wrote: " + e.Message() + "\n" + written);
    }
    if (FormatTextValue(again) != written) FuzzFail("a written value reads back as another:\n" + written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = FuzzText(data, size);
    RoundTripObject(text);
    RoundTripValue(text);
    return 0;
}
