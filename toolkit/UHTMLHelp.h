#pragma once
// Help topics: topic keys (a panel's class name, a page's topic name) mapped to pages of compiled help
// files through the "*.qvh" help-index files beside the executable, and opened in the help viewer.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"

class THelpTopicEntry : public TObject {
    QV_CLASS(THelpTopicEntry, TObject)
public:
    std::string Key;       // the section name
    std::string HelpFile;  // the index file's folder + its "helpfile" value
    std::string Topic;     // the "topic" value
};

class THTMLHelp : public TObject {
    QV_CLASS(THTMLHelp, TObject)
public:
    // Owned, in index-file order and within one file in section order.
    std::vector<std::unique_ptr<THelpTopicEntry>> Entries;

    // The first entry with exactly this key, or nil.
    const THelpTopicEntry* Find(const std::string& Key) const;
};

// Builds the topic list from the index files in the executable's folder, or in Folder.
void InitHelpTopicList();
void InitHelpTopicList(const std::string& Folder);
void ExitHelpTopicList();

bool CallHTMLHelp(const std::string& Key);
bool GetHTMLTopicPath(std::string& Key);
