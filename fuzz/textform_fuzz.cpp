// The text form of a component stream as a tree: what the parser takes, the writer writes in a form
// the parser takes again, unchanged. The same for a single value.
#include "fuzz/fuzzing.h"
#include "platform/core/exception.h"
#include "platform/stream/textform.h"

namespace {

template <class T>
void RoundTrip(const std::string& text, T (*parse)(std::string_view), std::string (*format)(const T&),
               const std::string& what) {
    T tree;
    try {
        tree = parse(text);
    } catch (const Exception& e) {
        FuzzRefused(e);
        return;
    }
    const std::string written = format(tree);
    T again;
    try {
        again = parse(written);
    } catch (const Exception& e) {
        FuzzFail("the parser refuses the " + what + " the writer wrote: " + e.Message() + "\n" + written);
    }
    if (format(again) != written) FuzzFail("a written " + what + " reads back as another:\n" + written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = FuzzText(data, size);
    RoundTrip(text, &ParseTextObject, &FormatTextObject, "text");
    RoundTrip(text, &ParseTextValue, &FormatTextValue, "value");
    return 0;
}
