#pragma once
// The writer of several files that are saved together (fileaside.h says what every save does with what
// stands at its name).
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/asideleftovers.h"

// Several files saved into one folder together, such as the files of a package: each is written in
// full into a private hidden folder beside them, and only once all are written and on the disk are
// they put in place, one after the other; should one fail, those already in place are put back, so the
// folder ends with all of the new files or with what it held before. A kill while they are put in place
// leaves each name with its earlier file or its new one, whole, and the private folder with the list of
// them; the first save into the folder in a later process completes nothing and puts nothing back: it
// removes only the files still staged as listed, and keeps each earlier file that a placed one replaced
// under a name of its own beside it (asideleftovers.h); no earlier file is ever deleted but by a set that
// completed. Whatever stands at a name (a file, a symbolic link) is itself replaced, never followed. A
// folder that takes no new file, and a name that cannot be replaced there, are refused before anything
// changes (in a sticky folder open to everyone, a name that neither the saver nor the folder's owner
// owns, as TFileAside has it: "Permission denied", root too); a folder that takes files but may not be
// listed takes them all the same. However many files it saves, it holds a few descriptors (three, and
// one for each of the few files it flushes at once, fewer where the process may open fewer), and it
// flushes its own files, never the whole disk. A file the saver may only write (mode 0200) is replaced
// as any other.
class TFileSetAside {
public:
    explicit TFileSetAside(std::string_view dir);
    ~TFileSetAside();  // what was not committed goes, with the private folder
    TFileSetAside(const TFileSetAside&) = delete;
    TFileSetAside& operator=(const TFileSetAside&) = delete;
    bool Open();  // makes the private folder; false with Error()
    // Starts the next file, name (without a folder) in the folder, after what stands there has been
    // checked; the file before it is done. False with Error() and FailedName().
    bool Add(std::string_view name);
    int Handle() const;  // the file being written, -1 when there is none
    bool Write(const void* data, size_t size);
    // Puts every file in place, in the order added; false with Error() and FailedName(), every name then
    // holding what it held before (where another program wrote a placed name meanwhile, that program's
    // file, the earlier one kept beside it as NAME.earlier). A folder that cannot be flushed once every
    // file is in place fails it too, with its reason.
    bool Commit();
    const std::string& Error() const { return FError; }
    // The file a failure is about, with the folder's name before it (the folder itself where it failed).
    const std::string& FailedName() const { return FFailedName; }

private:
    // Where the set is. Its only order is Closed -> Open -> Committed; any failure goes to Failed, which
    // ends it.
    enum class TPhase { Closed, Open, Committed, Failed };
    struct TEntry {
        std::string Name;       // in the folder
        std::string Staged;     // in the private folder: the new file, after its install the earlier one
        bool Existed = false;   // something stood at the name when it was added
        // Where a file stood there: the new one gets its mode, owner and group once it is written.
        bool KeepsAttributes = false;
        mode_t Mode = 0;
        uid_t Owner = 0;
        gid_t Group = 0;
        bool Placed = false;    // the new file is under its name
        struct stat PlacedAs {};  // the new file as it stood at its name once placed
        uint64_t Hash = 0;      // of the staged file's content, once flushed
    };
    std::string PathOf(const std::string& name) const;  // a file's name with the folder's before it
    // Records the failure about path (a file of the set, or the folder).
    bool Fail(const std::string& path, int errorNumber);
    bool Fail(const std::string& path, const std::string& reason);
    // Whether the entry's name may take its file; sets Existed, and earlier to what stands there.
    bool CheckName(TEntry& entry, struct stat& earlier);
    bool CloseCurrent();
    // Gives each file what its earlier one had and puts it on the disk; a few at once, fewer where the
    // process may not open as many files.
    bool FlushFiles();
    int FlushFile(TEntry& entry);  // an errno value, 0 when done
    // The list of the files, on the disk: it marks the placing as begun.
    bool WriteList();
    bool Place(TEntry& entry);
    bool HoldsPlaced(const TEntry& entry) const;
    bool PutBack(const TEntry& entry);
    // Puts every file not yet in place under its name, in order; should one fail, puts back those in
    // place (PutBackAll) and answers false with Error().
    bool PlaceAll();
    void PutBackAll();

    std::string FDirName;
    std::string FError;
    std::string FFailedName;
    std::string FPrivateName;  // the private folder's name in the folder
    std::vector<TEntry> FEntries;
    std::vector<aside_detail::TSetListed> FListed;  // the list on the disk once the placing began
    std::set<std::string> FNames;
    int FDir = -1;
    int FPrivate = -1;  // the private folder, locked while this object lives
    int FFd = -1;       // the file being written
    TPhase FPhase = TPhase::Closed;
};

// For tests of a kill while a set puts its files in place: called before each file is put in place, with
// its number from 0 (in a commit, how many are in place), and once more with the number of files when
// all are in place and the removal of what they replaced begins.
extern std::function<void(size_t file)> FileSetPlacingHook;
