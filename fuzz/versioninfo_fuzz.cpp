// Version records: the ELF reader takes any file, and what it finds reads through the toolkit's
// version object.
#include "fuzz/fuzzing.h"
#include "platform/os/versioninfo.h"
#include "toolkit/UHVKVersionInfo.h"

// Writes the input as a library file and reads it by two routes: as a version record, whose
// strings are each looked up again by name, and through the toolkit's object, which is given the
// file rather than that record. The getters' results are dropped; only the lookup is checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = FuzzWriteFile("library.so", FuzzText(data, size));
    TVersionResource record;
    if (GetFileVersionInfo(file, record)) {
        for (const auto& [name, value] : record.Strings) {
            std::string found;
            FuzzCheck(VerQueryString(record, name, found), "a string of the record is not found");
        }
    }
    const THVKVersionInfo info(file);
    // The object is built even when no record was found above, so this answer is exercised for
    // such files too.
    if (!info.Valid()) return 0;
    for (const std::string& s :
         {info.GetFileVersion(), info.GetCompany(), info.GetProductVersion(), info.GetComment(), info.GetCopyRight(),
          info.GetDescription(), info.GetInternalName(), info.GetOriginalFileName(), info.GetProductName(),
          info.GetTradeMark()})
        (void)s;
    const int parts[] = {info.GetMajor(), info.GetMinor(), info.GetRelease(), info.GetBuild()};
    const bool flags[] = {info.GetIs_Debug(), info.GetIs_PreRelease(), info.GetIs_Patched(), info.GetIs_PrivateBuild(),
                          info.GetIs_SpecialBuild()};
    (void)parts;
    (void)flags;
    return 0;
}
