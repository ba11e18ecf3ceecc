#include "daq/UQvRkDioIni.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/core/exception.h"
#include "platform/core/tests/scratchfile.h"

namespace {

struct TCase {
    const char* Text;  // nullptr: no file
    bool Found;
    int32_t Bits, Position;
    const char* Fault;  // the refusal after the file's name; empty: none
};

}  // namespace

// A Dio.ini is read for one driver's section; any line that is not valid refuses the whole file with its
// line, and a value of the section that is no number or no item is refused, never read as another.
TEST(DioIni, TheSectionOfADriverAndWhatMakesTheFileNotValid) {
    const TCase cases[] = {
        {nullptr, false, -1, -1, ""},
        {"", false, -1, -1, ""},
        {"[OTHER]\nDIN=4\n", false, -1, -1, ""},
        {"[simdrv]\n", true, -1, -1, ""},
        {"; inputs\r\n[SIMDRV]\r\n DIN = 8 \r\nPosition=2\r\n", true, 8, 2, ""},
        {"[SIMDRV]\nDIN=-3\nPosition=0\n", true, -3, 0, ""},
        {"[SIMDRV]\nDIN=eight\n", false, 0, 0, ", line 2: DIN: \"eight\" is no whole number of bits"},
        {"[SIMDRV]\nPosition=7\n", false, 0, 0, ", line 2: Position: \"7\" is none of the positions 0 (high and low), "
                                                "1 (low byte), 2 (high byte), 3 (unknown)"},
        {"[SIMDRV]\nPosition=-1\n", false, 0, 0, ", line 2: Position: \"-1\" is none of the positions"},
        {"[SIMDRV]\nDIN=8\njunk\n", false, 0, 0, ", line 3: \"junk\" is neither a section, a key, a comment nor blank"},
        {"junk\n[OTHER]\n", false, 0, 0, ", line 1: \"junk\" is neither"},
        {"[OTHER]\nDIN=x\n[SIMDRV]\nDIN=1\n", true, 1, -1, ""},
    };
    for (const TCase& c : cases) {
        TScratchFolder dir;
        const std::string path = dir / "Dio.ini";
        if (c.Text) std::ofstream(path, std::ios::binary) << c.Text;
        TQvDioSection section;
        const std::string what = c.Text ? c.Text : "no file";
        if (*c.Fault) {
            try {
                ReadDioSection(path, "SimDrv", section);
                ADD_FAILURE() << what << " was taken";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message().rfind(path + c.Fault, 0), 0u) << e.Message();
            }
            continue;
        }
        EXPECT_EQ(ReadDioSection(path, "SimDrv", section), c.Found) << what;
        EXPECT_EQ(section.Bits, c.Bits) << what;
        EXPECT_EQ(section.Position, c.Position) << what;
    }
}
