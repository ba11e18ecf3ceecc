#include "toolkit/UHVKVersionInfo.h"

#include <cstdio>

#include "platform/os/versioninfo.h"

THVKVersionInfo::THVKVersionInfo(const std::string& FileName) { Init(FileName); }

THVKVersionInfo::~THVKVersionInfo() = default;

void THVKVersionInfo::Init(const std::string& FileName) {
    auto resource = std::make_unique<TVersionResource>();
    if (!GetFileVersionInfo(FileName, *resource)) return;
    FResource = std::move(resource);
    FValid = FResource->Fixed.Signature == VS_FIXEDFILEINFO_SIGNATURE;
    if (!FResource->Translations.empty()) {
        char prefix[32];
        std::snprintf(prefix, sizeof(prefix), "\\StringFileInfo\\%04X%04X\\", FResource->Translations[0].Language,
                      FResource->Translations[0].CodePage);
        FStringPrefix = prefix;
    }
}

std::string THVKVersionInfo::GetFileVersion() const {
    if (!FValid) return "";
    char text[32];
    std::snprintf(text, sizeof(text), "%d.%d.%d.%d", GetMajor(), GetMinor(), GetRelease(), GetBuild());
    return text;
}

int THVKVersionInfo::GetMajor() const { return FValid ? static_cast<int>(FResource->Fixed.FileVersionMS >> 16) : 0; }
int THVKVersionInfo::GetMinor() const { return FValid ? static_cast<int>(FResource->Fixed.FileVersionMS & 0xFFFF) : 0; }
int THVKVersionInfo::GetRelease() const { return FValid ? static_cast<int>(FResource->Fixed.FileVersionLS >> 16) : 0; }
int THVKVersionInfo::GetBuild() const { return FValid ? static_cast<int>(FResource->Fixed.FileVersionLS & 0xFFFF) : 0; }

bool THVKVersionInfo::Flag(uint32_t bit) const {
    return FValid && (FResource->Fixed.FileFlagsMask & bit) != 0 && (FResource->Fixed.FileFlags & bit) != 0;
}

bool THVKVersionInfo::GetIs_Debug() const { return Flag(VS_FF_DEBUG); }
bool THVKVersionInfo::GetIs_PreRelease() const { return Flag(VS_FF_PRERELEASE); }
bool THVKVersionInfo::GetIs_Patched() const { return Flag(VS_FF_PATCHED); }
bool THVKVersionInfo::GetIs_PrivateBuild() const { return Flag(VS_FF_PRIVATEBUILD); }
bool THVKVersionInfo::GetIs_SpecialBuild() const { return Flag(VS_FF_SPECIALBUILD); }

std::string THVKVersionInfo::StringEntry(const std::string& Name) const {
    std::string value;
    if (!FValid || FStringPrefix.empty() || !VerQueryString(*FResource, FStringPrefix + Name, value)) return "";
    return value;
}

std::string THVKVersionInfo::GetCompany() const { return StringEntry("CompanyName"); }
std::string THVKVersionInfo::GetProductVersion() const { return StringEntry("ProductVersion"); }
std::string THVKVersionInfo::GetComment() const { return StringEntry("Comments"); }
std::string THVKVersionInfo::GetCopyRight() const { return StringEntry("LegalCopyright"); }
std::string THVKVersionInfo::GetDescription() const { return StringEntry("FileDescription"); }
std::string THVKVersionInfo::GetInternalName() const { return StringEntry("InternalName"); }
std::string THVKVersionInfo::GetOriginalFileName() const { return StringEntry("OriginalFilename"); }
std::string THVKVersionInfo::GetProductName() const { return StringEntry("ProductName"); }
std::string THVKVersionInfo::GetTradeMark() const { return ""; }
