/*
 * Offers independent helpers that keep no state between calls. The path and file functions shorten
 * a path for display and check a file's first bytes. The colour functions work in whole numbers,
 * and both readable-colour choices rest on GetGrayValueOfTColor with the same threshold. On wizard
 * pages ExceptValueInput reports a refused entry and TryValueInput later puts the page's normal
 * text back.
 */
#include "toolkit/UTools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/debugout.h"
#include "platform/core/fileutils.h"
#include "platform/core/sysutils.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKWizardSwitcher.h"

const char* const rsErrorValueOutOfRange = "The value %s is out of range, the valid range is %s to %s.";

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void QvDebugOutputString(const std::string& Text) { OutputDebugString(Text + "\r\n"); }

std::string PathCompactPathZm(const std::string& Path, int MaxLen, bool KeepLastFolder) {
    // Length is counted in characters, not bytes, so accented letters count once.
    if (static_cast<int>(Utf8CharCount(Path)) <= MaxLen) return Path;

    // The root: a drive ("X:\"), a share ("\\server\"), "/" for an absolute POSIX path, else nothing.
    std::size_t restAt = 0;
    if (const std::size_t drive = Path.find(":\\"); drive != std::string::npos) {
        restAt = drive + 2;
    } else if (const std::size_t share = Path.find("\\\\"); share != std::string::npos) {
        const std::size_t serverEnd = Path.find_first_of("\\/", share + 2);
        restAt = serverEnd == std::string::npos ? Path.size() : serverEnd + 1;
    } else if (!Path.empty() && Path[0] == '/') {
        restAt = 1;
    }
    const std::string root = Path.substr(0, restAt);

    // Folders with the separator that ends each, then the file name.
    std::vector<std::string> folders;
    // Each folder keeps its own separator, so root, folders and file name joined together give the
    // path again. A path ending in a separator has an empty file name.
    std::size_t start = restAt;
    for (std::size_t at = restAt; at < Path.size(); ++at) {
        if (IsSeparator(Path[at])) {
            folders.push_back(Path.substr(start, at + 1 - start));
            start = at + 1;
        }
    }
    const std::string fileName = Path.substr(start);

    const std::size_t elements = folders.size() + 2;
    const std::size_t replaceable = KeepLastFolder && !folders.empty() ? folders.size() - 1 : folders.size();
    std::string candidate = Path;
    // Each pass rebuilds the path and replaces one more folder, starting at the end. For
    // C:\one\two\three\f.txt elements is 5: passes 0 and 1 replace nothing, pass 2 replaces three,
    // pass 3 also two, pass 4 also one. With KeepLastFolder three stays. When the passes run out,
    // the result may still be longer than MaxLen.
    for (std::size_t i = 0; static_cast<int>(Utf8CharCount(candidate)) > MaxLen && i < elements; ++i) {
        candidate = root;
        for (std::size_t b = 1; b <= folders.size(); ++b) {
            const std::string& folder = folders[b - 1];
            if (b <= replaceable && b + i >= elements)
                candidate += std::string("..") + folder.back();
            else
                candidate += folder;
        }
        candidate += fileName;
    }
    return candidate;
}

TFileValidation IsValidRVXFile(const std::string& Name) {
    const std::string FileName = NormalizePathDelimiters(Name);
    struct stat info;
    // errno separates a missing file or path from one that exists but cannot be examined.
    if (stat(FileName.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? fvFileNotExist : fvCantOpen;
    // A directory of that name counts as a missing file.
    if (S_ISDIR(info.st_mode)) return fvFileNotExist;
    // Not blocking: a pipe's name must not hang the check (a pipe without writer reads as empty).
    const int fd = OpenFileHandle(FileName, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return fvCantOpen;
    char magic[4];
    std::size_t got = 0;
    bool failed = false;
    // A read may deliver fewer bytes than asked for or be interrupted by a signal, so it is
    // repeated until four bytes, the end of the file or an error. A shorter file ends as
    // fvNoValidRVX, not as fvCantOpen.
    while (got < sizeof(magic)) {
        const ssize_t n = read(fd, magic + got, sizeof(magic) - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (failed) return fvCantOpen;
    return got == sizeof(magic) && std::memcmp(magic, "HVKH", 4) == 0 ? fvValid : fvNoValidRVX;
}

bool IsValidQVXFile(const std::string& FileName) { return true; }

TColor ColorBrightnesCorrection(TColor Color, int Percent) {
    // A percentage outside -100 to 100 returns the colour untouched, with system colours
    // unresolved.
    if (Percent < -100 || Percent > 100) return Color;
    const TColor rgb = ColorToRGB(Color);
    // c + c * Percent / 100 in exact integers, rounded with halves to even.
    auto correct = [Percent](int c) {
        // For c = 45 and Percent = 10, scaled is 4950: value 49, rest 50, and the odd 49 goes up
        // to 50. For c = 75 it is 8250, and the even 82 stays. Results above 255 are capped.
        const int scaled = c * (100 + Percent);
        int value = scaled / 100;
        const int rest = scaled % 100;
        if (rest > 50 || (rest == 50 && value % 2 != 0)) ++value;
        return std::min(value, 255);
    };
    return RGB(correct(GetRValue(rgb)), correct(GetGValue(rgb)), correct(GetBValue(rgb)));
}

int GetGrayValueOfTColor(TColor Color) {
    const TColor rgb = ColorToRGB(Color);
    // A third of an integer sum is never exactly halfway, so rounding is (sum + 1) div 3.
    return (GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb) + 1) / 3;
}

TColor GetBkgColorForTextColor(TColor Color) { return GetGrayValueOfTColor(Color) <= 128 ? clBtnFace : clGray; }

// The threshold belongs to the dark side: grey 128 gets white text, grey 129 black.
TColor GetTextColorForBkgColor(TColor Color) {
    return GetGrayValueOfTColor(Color) <= 128 ? RGB(255, 255, 255) : clBlack;
}

void ExceptValueInput(TCustomEdit* Edit, const std::string& Value, const std::string& Description,
                      THVKWizardSwitcher* Switcher) {
    if (!Edit || !Switcher) return;
    Edit->SetText(Value);
    // A disabled edit, or one on a hidden sheet, shows the value again without the focus.
    if (Edit->CanFocus()) Edit->SetFocus();
    Edit->SelectAll();
    if (!Description.empty()) Switcher->SetDescriptionPanelText(Description);
}

void TryValueInput(THVKWizardSwitcher* Switcher, TPageControl* PageControl) {
    if (!Switcher || !PageControl || !PageControl->ActivePage()) return;
    Switcher->SetDescriptionPanelText(PageControl->ActivePage()->Hint());
}

bool FindMainWnd(TComponent* Component, HWND& Handle) {
    // The search follows owners, not parents, and begins above Component itself. A match by name
    // that is no windowed control is passed over, and Handle stays unchanged when the result is
    // false.
    for (TComponent* owner = Component ? Component->Owner() : nullptr; owner; owner = owner->Owner()) {
        if (owner->ClassName() != "TFormMain") continue;
        if (auto* window = dynamic_cast<TWinControl*>(owner)) {
            Handle = window->Handle();
            return true;
        }
    }
    return false;
}
