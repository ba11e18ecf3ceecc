// The toolkit library's version record (read back by THVKVersionInfo from the file on disk).
#include "platform/os/versioninfo.h"

QV_VERSION_RESOURCE(1, 0, 0, 0, 0, 0x0409, 1252,
                    QV_VERSION_STRING("CompanyName", "Morvath")
                    QV_VERSION_STRING("FileDescription", "Shared user-interface toolkit")
                    QV_VERSION_STRING("InternalName", "toolcrate")
                    QV_VERSION_STRING("LegalCopyright", "Copyright Morvath")
                    QV_VERSION_STRING("OriginalFilename", "libtoolcrate.so")
                    QV_VERSION_STRING("ProductName", "Toolcrate")
                    QV_VERSION_STRING("ProductVersion", "1.0"));
