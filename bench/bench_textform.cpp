// The text form of a worksheet whose one string property holds 4 to 64 MB: the text written and read
// back, timed per size, in nanoseconds a byte of the text. Both must be linear in the text, so the
// last line, the ratio of the largest size's cost a byte to the smallest's, stays near 1.
#include <cstdio>
#include <string>

#include "bench/bench_timing.h"
#include "platform/core/program.h"
#include "platform/stream/textform.h"

namespace {

constexpr int CRuns = 3;

// A property text of Bytes characters: printable runs, an apostrophe and a character outside ASCII now
// and then, as a description holds them.
std::string Description(size_t Bytes) {
    std::string text;
    text.reserve(Bytes);
    for (size_t i = 0; text.size() < Bytes; ++i) {
        if (i % 97 == 0) {
            text += "\xC3\xA9";
        } else if (i % 61 == 0) {
            text += '\'';
        } else {
            text += static_cast<char>('a' + i % 26);
        }
    }
    return text;
}

int Main() {
    double first = 0;
    double last = 0;
    std::printf("%6s %12s %12s %14s %14s\n", "MB", "write s", "read s", "write ns/B", "read ns/B");
    for (const size_t mb : {4u, 8u, 16u, 32u, 64u}) {
        TTextObject worksheet;
        worksheet.Name = "Worksheet";
        worksheet.ClassName = "TQvPageControl";
        worksheet.Properties.push_back({"ProjectDescription", TextString(Description(mb << 20)), 0});
        std::string text;
        const double write = BestOf(CRuns, [&] { text = FormatTextObject(worksheet); });
        size_t length = 0;
        const double read = BestOf(CRuns, [&] { length = ParseTextObject(text).Properties[0].Value.Text.size(); });
        if (length != worksheet.Properties[0].Value.Text.size()) {
            std::printf("the text read back differs\n");
            return 1;
        }
        const double perByte = (write + read) * 1e9 / static_cast<double>(text.size());
        if (first == 0) first = perByte;
        last = perByte;
        std::printf("%6zu %12.3f %12.3f %14.2f %14.2f\n", mb, write, read, write * 1e9 / static_cast<double>(text.size()),
                    read * 1e9 / static_cast<double>(text.size()));
    }
    std::printf("cost a byte, 64 MB against 4 MB: %.2f\n", last / first);
    return 0;
}
}  // namespace

int main() { return RunProgram("bench_textform", Main); }
