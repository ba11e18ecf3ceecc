#pragma once
// Which file a name leads to, links followed, or an open file is: its device and inode, so that two
// names (a hard link, a symbolic link, another spelling) of one file are told as one.
#include <optional>
#include <string>
#include <string_view>

struct TFileIdentity {
    unsigned long long Device = 0;
    unsigned long long Inode = 0;
    std::string Name;  // only for a file not there yet
    bool operator==(const TFileIdentity&) const = default;
};

// A name that is not there yet is its folder's device and inode with the name in it, so that two names
// of one file to be made are one too. No value where neither the file nor its folder is there.
std::optional<TFileIdentity> FileIdentity(std::string_view fileName);
std::optional<TFileIdentity> FileIdentity(int handle);
