#pragma once
// The version information of a file: the fixed block's version numbers and flags and the named strings
// of its first translation.
#include <memory>
#include <string>

#include "platform/core/object.h"

struct TVersionResource;

class THVKVersionInfo : public TObject {
    QV_CLASS(THVKVersionInfo, TObject)
public:
    explicit THVKVersionInfo(const std::string& FileName);
    ~THVKVersionInfo() override;

    bool Valid() const { return FValid; }

    std::string GetFileVersion() const;
    int GetMajor() const;
    int GetMinor() const;
    int GetRelease() const;
    int GetBuild() const;

    bool GetIs_Debug() const;
    bool GetIs_PreRelease() const;
    bool GetIs_Patched() const;
    bool GetIs_PrivateBuild() const;
    bool GetIs_SpecialBuild() const;

    std::string GetCompany() const;
    std::string GetProductVersion() const;
    std::string GetComment() const;
    std::string GetCopyRight() const;
    std::string GetDescription() const;
    std::string GetInternalName() const;
    std::string GetOriginalFileName() const;
    std::string GetProductName() const;
    std::string GetTradeMark() const;

private:
    void Init(const std::string& FileName);
    bool Flag(uint32_t bit) const;
    std::string StringEntry(const std::string& Name) const;

    std::unique_ptr<TVersionResource> FResource;
    std::string FStringPrefix;
    bool FValid = false;
};
