#include "plugins/scope/UQvGrafyxSideCar.h"

#include <algorithm>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/fileutils.h"
#include "platform/core/inifiles.h"
#include "platform/core/sysutils.h"

const char* const SideCarExt = ".Description";

namespace {
const char* const SectionDescription = "Description";
const char* const SectionColors = "Channel Colors";
const char* const KeyChannelCount = "Number of channels";

std::string ChannelKey(size_t Channel) { return "Channel" + std::to_string(Channel); }
}  // namespace

void WriteSideCar(const std::string& FileName, const std::string& Description, const std::vector<TColor>& Colors) {
    // The text as an ini file on disk holds it: one line a value, trimmed as a reading trims it.
    if (Description.find_first_of("\r\n") != std::string::npos)
        throw EIniFileException("Unable to write to " + FileName);
    TStringList lines;
    lines.Add(std::string("[") + SectionDescription + "]");
    lines.Add("Text=" + Trim(Description));
    lines.Add("");
    if (!Colors.empty()) {
        lines.Add(std::string("[") + SectionColors + "]");
        lines.Add(std::string(KeyChannelCount) + "=" + IntToStr(static_cast<int>(Colors.size())));
        for (size_t i = 0; i < Colors.size(); ++i) lines.Add(ChannelKey(i) + "=" + IntToStr(Colors[i]));
        lines.Add("");
    }
    lines.SaveToFile(FileName);
}

std::vector<TColor> ReadSideCarColors(const std::string& FileName, int Channels) {
    std::vector<TColor> colors;
    if (!FileExists(FileName)) return colors;
    const TIniFile ini(FileName);
    // The number comes from outside: only as many as the data file has channels can be used.
    const int n = std::clamp(ini.ReadInteger(SectionColors, KeyChannelCount, 0), 0, std::max(Channels, 0));
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) colors.push_back(ini.ReadInteger(SectionColors, ChannelKey(i), 0));
    return colors;
}
