/*
 * Tells whether two file names lead to the same file, and uses that to keep what a run writes off
 * what it runs on. Before the run, one check looks at a single output's folder and name, and
 * another compares a whole list of outputs with the kept files and with each other; both raise
 * EQvHostError. For names decided later, a pair of callbacks gives a file's role or a reason to
 * refuse it. The callbacks build the list of kept files anew on each call, so they follow the
 * project path as it stands then.
 */
#include "host/QvRunOutputs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "drivers/acqdrv/acqsim.h"
#include "framework/UZmBaseTools.h"
#include "framework/XqHostConnection.h"
#include "framework/XqMeasIntfEx.h"
#include "host/QvHost.h"
#include "platform/core/fileidentity.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "toolkit/UQvPageControl.h"

namespace {

// The first of Files that is the file FileName names (links followed, or the same new name in the same
// folder), or nullptr.
const TRunFile* SameAs(const std::string& FileName, const std::vector<TRunFile>& Files) {
    const std::optional<TFileIdentity> id = FileIdentity(FileName);
    if (!id) return nullptr;
    for (const TRunFile& f : Files) {
        // An entry without an identity never matches, because id is known to hold one here. The
        // result points into Files, so the caller's list must outlive it.
        if (FileIdentity(f.Name) == id) return &f;
    }
    return nullptr;
}

}  // namespace

void CheckWritable(const std::string& FileName, const std::string& What) {
    const std::string path = ExpandFileName(FileName);
    const std::string folder = ExtractFilePath(path);
    std::string reason;
    if (!DirectoryExists(folder)) reason = "its folder " + folder + " does not exist";
    else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        // Saved at once, since the calls in the next condition may change errno before the message
        // is built.
        const int error = errno;
        if (!FileExists(path) || ::access(path.c_str(), W_OK) != 0)
            reason = "its folder " + folder + " takes no new file: " + std::strerror(error);
    } else if (DirectoryExists(path)) reason = "it is a folder";
    if (!reason.empty()) throw EQvHostError(What + FileName + ": " + reason);
}

void CheckOutputsApart(const std::vector<TRunFile>& Outputs, const std::vector<TRunFile>& Kept) {
    std::vector<std::pair<const TRunFile*, TFileIdentity>> taken;
    for (const TRunFile& k : Kept) {
        const std::optional<TFileIdentity> id = FileIdentity(k.Name);
        // An empty Name marks a file that exists; a kept file not there yet has nothing to lose
        // and is left out.
        if (id && id->Name.empty()) taken.emplace_back(&k, *id);
    }
    for (const TRunFile& o : Outputs) {
        const std::optional<TFileIdentity> id = FileIdentity(o.Name);
        if (!id) continue;
        for (const auto& [file, other] : taken) {
            if (other == *id)
                throw EQvHostError(o.What + " " + o.Name + " would overwrite " + file->What + " " + file->Name);
        }
        // Added only after its own check, so an output never meets itself; of two equal outputs
        // the later one is reported as overwriting the earlier.
        taken.emplace_back(&o, *id);
    }
}

std::vector<TRunFile> KeptRunFiles() {
    std::vector<TRunFile> kept{{"the open project", FCurrentProjectPath}};
    for (const std::string& plugin : LoadedPluginFiles()) kept.push_back({"the plug-in", plugin});
    if (const char* boards = std::getenv(BoardFileVariable)) kept.push_back({"the board file", boards});
    return kept;
}

std::vector<TRunFile> PanelSavedFiles(TFormMain* Host) {
    std::vector<TRunFile> files;
    for (TQvMSSink* panel : PanelsOf(Host->Worksheet())) {
        for (const std::string& file : panel->OwnSavedFiles()) files.push_back({panel->Name() + "'s save", file});
    }
    return files;
}

TQvOutputRules RunOutputRules(std::vector<TRunFile> Outputs, std::function<std::vector<std::string>()> Written,
                              bool Refuse) {
    TQvOutputRules rules;
    rules.Role = [](const std::string& FileName) {
        const std::vector<TRunFile> kept = KeptRunFiles();
        const TRunFile* file = SameAs(FileName, kept);
        return file ? file->What : std::string();
    };
    // Without Refuse the Refusal callback stays unset, while Role still works.
    if (!Refuse) return rules;
    rules.Refusal = [Outputs = std::move(Outputs), Written = std::move(Written)](const std::string& FileName) {
        // Kept in a local because other may point into it until the message is built.
        const std::vector<TRunFile> kept = KeptRunFiles();
        const TRunFile* other = SameAs(FileName, kept);
        if (!other) other = SameAs(FileName, Outputs);
        if (other) return "it would overwrite " + other->What + " " + other->Name;
        std::vector<TRunFile> written;
        // Written() is asked at each decision, so files finished since the last one count too;
        // What stays empty as the message below uses only the name.
        for (const std::string& file : Written()) written.push_back({"", file});
        if (const TRunFile* done = SameAs(FileName, written))
            return "it would overwrite " + done->Name + ", which this run wrote";
        return std::string();
    };
    return rules;
}
