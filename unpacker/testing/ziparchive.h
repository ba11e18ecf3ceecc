#pragma once
// Archives made with libzip, with whatever entries a test or a harness needs: raw names, any system
// and attributes, stored or deflated contents.
#include <sys/types.h>
#include <zip.h>

#include <string>
#include <vector>

struct TArchiveEntry {
    std::string Name;  // one ending in '/' is a folder entry
    std::string Data;
    bool Deflate = false;
    mode_t UnixMode = 0;  // 0: the system and attributes below
    // With System >= 0 (and no UnixMode): the entry's system and external attributes as they stand;
    // else as libzip sets them.
    int System = -1;
    zip_uint32_t Attributes = 0;
    zip_flags_t NameEncoding = ZIP_FL_ENC_UTF_8;
};

// Writes the archive File of Entries; answers "" or why libzip refused an entry or the archive.
inline std::string MakeArchive(const std::string& File, const std::vector<TArchiveEntry>& Entries) {
    int error = 0;
    zip* archive = zip_open(File.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return "cannot create " + File;
    for (const TArchiveEntry& e : Entries) {
        zip_int64_t index;
        if (!e.Name.empty() && e.Name.back() == '/') {
            index = zip_dir_add(archive, e.Name.c_str(), e.NameEncoding);
        } else {
            zip_source_t* source = zip_source_buffer(archive, e.Data.data(), e.Data.size(), 0);
            index = source ? zip_file_add(archive, e.Name.c_str(), source, e.NameEncoding) : -1;
            if (index < 0) zip_source_free(source);
            if (index >= 0)
                zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                         e.Deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        if (index >= 0 && e.UnixMode)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(e.UnixMode) << 16);
        else if (index >= 0 && e.System >= 0)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             static_cast<zip_uint8_t>(e.System), e.Attributes);
        if (index < 0) {
            const std::string why = e.Name + ": " + zip_strerror(archive);
            zip_discard(archive);
            return why;
        }
    }
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        return why;
    }
    return "";
}
