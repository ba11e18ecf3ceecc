#include "plugins/scope/UQvGrafyxSideCar.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/fileutils.h"
#include "platform/core/inifiles.h"
#include "platform/core/sysutils.h"

const char* const SideCarExt = ".Description";

namespace {
const char* const SectionDescription = "Description";
const char* const SectionColors = "Channel Colors";
const char* const KeyText = "Text";
const char* const KeyDataFile = "Data file";
const char* const KeyChannelCount = "Number of channels";

std::string ChannelKey(size_t Channel) { return "Channel" + std::to_string(Channel); }
}  // namespace

std::string DataFileStamp(int Fd) {
    struct stat st;
    if (fstat(Fd, &st) != 0) return "";
    std::vector<unsigned char> block(1 << 20);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (off_t at = 0; at < st.st_size;) {
        const ssize_t n = pread(Fd, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "";
        crc = crc32(crc, block.data(), static_cast<uInt>(n));
        at += n;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%lld %08lx", static_cast<long long>(st.st_size), static_cast<unsigned long>(crc));
    return text;
}

std::string SideCarText(const std::string& Description, const std::vector<TColor>& Colors,
                        const std::string& DataStamp) {
    // The text as an ini file on disk holds it: one line a value, trimmed as a reading trims it.
    if (Description.find_first_of("\r\n") != std::string::npos)
        throw EIniFileException("A description of more than one line cannot be saved");
    TStringList lines;
    lines.Add(std::string("[") + SectionDescription + "]");
    lines.Add(std::string(KeyText) + "=" + Trim(Description));
    if (!DataStamp.empty()) lines.Add(std::string(KeyDataFile) + "=" + DataStamp);
    lines.Add("");
    if (!Colors.empty()) {
        lines.Add(std::string("[") + SectionColors + "]");
        lines.Add(std::string(KeyChannelCount) + "=" + IntToStr(static_cast<int>(Colors.size())));
        for (size_t i = 0; i < Colors.size(); ++i) lines.Add(ChannelKey(i) + "=" + IntToStr(Colors[i]));
        lines.Add("");
    }
    return lines.Text();
}

bool ReadSideCar(const std::string& FileName, int Channels, TSideCar& SideCar) {
    SideCar = TSideCar();
    // Whatever is there is read as a side-car, so one that is no regular file is refused, not passed over.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(NormalizePathDelimiters(FileName)), error)) return false;
    const TIniFile ini(FileName);
    // The number comes from outside: only as many as the data file has channels can be used.
    const int n = std::clamp(ini.ReadInteger(SectionColors, KeyChannelCount, 0), 0, std::max(Channels, 0));
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
        SideCar.Colors.push_back(ini.ReadInteger(SectionColors, ChannelKey(i), 0));
    SideCar.Description = ini.ReadString(SectionDescription, KeyText, "");
    SideCar.DataStamp = ini.ReadString(SectionDescription, KeyDataFile, "");
    return true;
}
