#include "toolkit/UHTMLHelp.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/core/classes.h"
#include "platform/core/inifiles.h"
#include "platform/core/sysutils.h"
#include "platform/os/helpviewer.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<THTMLHelp> HTMLHelp;

std::string ExecutableFolder() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

// The index files of a folder in name order, letter case ignored, and with "*.qvh" matched in any case,
// so which file comes first does not depend on the file system's listing order.
std::vector<std::string> IndexFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (SameText(it->path().extension().string(), ".qvh") && it->is_regular_file(error)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int order = CompareText(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

std::string TopicAddress(const std::string& helpFile, const std::string& topic) { return helpFile + "::/" + topic; }

}  // namespace

const THelpTopicEntry* THTMLHelp::Find(const std::string& Key) const {
    for (const auto& entry : Entries)
        if (entry->Key == Key) return entry.get();
    return nullptr;
}

void InitHelpTopicList() { InitHelpTopicList(ExecutableFolder()); }

void InitHelpTopicList(const std::string& Folder) {
    if (!HTMLHelp) HTMLHelp = std::make_unique<THTMLHelp>();
    HTMLHelp->Entries.clear();
    const std::string folder = Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
    for (const std::string& name : IndexFiles(Folder)) {
        TIniFile index(folder + name);
        TStringList sections;
        index.ReadSections(sections);
        for (int i = 0; i < sections.Count(); ++i) {
            auto entry = std::make_unique<THelpTopicEntry>();
            entry->Key = sections[i];
            entry->HelpFile = folder + index.ReadString(entry->Key, "helpfile", "");
            entry->Topic = index.ReadString(entry->Key, "topic", "");
            HTMLHelp->Entries.push_back(std::move(entry));
        }
    }
}

void ExitHelpTopicList() {
    if (!HTMLHelp) return;
    HtmlHelp(HH_CLOSE_ALL, "");
    HTMLHelp.reset();
}

bool CallHTMLHelp(const std::string& Key) {
    if (!HTMLHelp) return false;
    if (const THelpTopicEntry* entry = HTMLHelp->Find(Key)) {
        const std::string address = TopicAddress(entry->HelpFile, entry->Topic);
        HtmlHelp(HH_DISPLAY_TOPIC, TopicAddress(entry->HelpFile, "Introduction.htm"));
        HtmlHelp(HH_DISPLAY_TOPIC, address);
        HtmlHelp(HH_SYNC, address);
        return true;
    }
    if (HTMLHelp->Entries.empty()) return false;
    const std::string& helpFile = HTMLHelp->Entries.front()->HelpFile;
    HtmlHelp(HH_DISPLAY_TOPIC, TopicAddress(helpFile, "Introduction.htm"));
    HtmlHelp(HH_DISPLAY_TOPIC, Key.find("::") != std::string::npos ? Key : TopicAddress(helpFile, Key));
    return false;
}

bool GetHTMLTopicPath(std::string& Key) {
    const THelpTopicEntry* entry = HTMLHelp ? HTMLHelp->Find(Key) : nullptr;
    if (!entry) return false;
    Key = TopicAddress(entry->HelpFile, entry->Topic);
    return true;
}
