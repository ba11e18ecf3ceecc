#include "toolkit/UTools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/debugout.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/core/tests/unprivileged.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/HVKWizardSwitcher.h"

namespace {

namespace fs = std::filesystem;

struct CompactCase {
    const char* Path;
    int MaxLen;
    bool KeepLastFolder;
    const char* Expected;
};

}  // namespace

TEST(UToolsTest, PathCompactPathZm) {
    const CompactCase cases[] = {
        // 66 characters: root, five ten-letter folders, an eight-character name.
        {"C:\\AAAAAAAAAA\\BBBBBBBBBB\\CCCCCCCCCC\\DDDDDDDDDD\\EEEEEEEEEE\\file.txt", 60, false,
         "C:\\AAAAAAAAAA\\BBBBBBBBBB\\CCCCCCCCCC\\DDDDDDDDDD\\..\\file.txt"},
        {"/AAAAAAAAAA/BBBBBBBBBB/CCCCCCCCCC/DDDDDDDDDD/EEEEEEEEEE/file.txt", 60, false,
         "/AAAAAAAAAA/BBBBBBBBBB/CCCCCCCCCC/DDDDDDDDDD/../file.txt"},
        // The last folder is kept, so the one before it goes.
        {"C:\\AAAAAAAAAA\\BBBBBBBBBB\\CCCCCCCCCC\\DDDDDDDDDD\\EEEEEEEEEE\\file.txt", 60, true,
         "C:\\AAAAAAAAAA\\BBBBBBBBBB\\CCCCCCCCCC\\..\\EEEEEEEEEE\\file.txt"},
        // Several folders must go; they go from the file name toward the root.
        {"C:\\AAAAAAAAAA\\BBBBBBBBBB\\CCCCCCCCCC\\DDDDDDDDDD\\EEEEEEEEEE\\file.txt", 40, false,
         "C:\\AAAAAAAAAA\\..\\..\\..\\..\\file.txt"},
        // One-letter folders: replacing makes it longer; the all-replaced candidate comes back.
        {"C:\\a\\b\\c\\d\\file.txt", 10, false, "C:\\..\\..\\..\\..\\file.txt"},
        // Short enough: unchanged; only root and file name: whole.
        {"C:\\AAAAAAAAAA\\file.txt", 60, false, "C:\\AAAAAAAAAA\\file.txt"},
        {"C:\\averyveryverylongfilename.txt", 10, false, "C:\\averyveryverylongfilename.txt"},
        // A share keeps "\\server\"; the share itself is replaced once the folders are gone.
        {"\\\\server\\shareshare\\folderfolder\\file.txt", 36, false, "\\\\server\\shareshare\\..\\file.txt"},
        {"\\\\server\\shareshare\\folderfolder\\file.txt", 24, false, "\\\\server\\..\\..\\file.txt"},
        // Relative POSIX path: no root, every folder may go; mixed separators keep their own.
        {"data/measurements\\run0001/file.rvx", 20, false, "data/..\\../file.rvx"},
        {"data/measurements/run0001/file.rvx", 29, false, "data/measurements/../file.rvx"},
    };
    for (const CompactCase& c : cases)
        EXPECT_EQ(PathCompactPathZm(c.Path, c.MaxLen, c.KeepLastFolder), c.Expected) << c.Path << " " << c.MaxLen;
    EXPECT_EQ(std::string(PathCompactPathZm(cases[0].Path, 60, false)).size(), 58u);
}

TEST(UToolsTest, PathCompactPathZmCountsCharactersNotBytes) {
    // 23 characters, 29 bytes: fits in 23.
    const std::string path = "/m\xC3\xA4\xC3\xA4\xC3\xA4/\xC3\xBC\xC3\xBC\xC3\xBC/abcdefghijklm";
    EXPECT_EQ(PathCompactPathZm(path, 23, false), path);
    EXPECT_EQ(PathCompactPathZm(path, 22, false), "/m\xC3\xA4\xC3\xA4\xC3\xA4/../abcdefghijklm");
}

TEST(UToolsTest, IsValidRVXFile) {
    const fs::path dir = ScratchFile("qv_utools");
    fs::create_directories(dir);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    EXPECT_EQ(IsValidRVXFile(write("good.rvx", std::string("HVKH\0\1\2", 7))), fvValid);
    EXPECT_EQ(IsValidRVXFile(dir.string() + "\\good.rvx"), fvValid);
    EXPECT_EQ(IsValidRVXFile(write("short.rvx", "HVK")), fvNoValidRVX);
    EXPECT_EQ(IsValidRVXFile(write("other.rvx", "HVKX....")), fvNoValidRVX);
    EXPECT_EQ(IsValidRVXFile(write("lower.rvx", "hvkh....")), fvNoValidRVX);
    EXPECT_EQ(IsValidRVXFile(write("empty.rvx", "")), fvNoValidRVX);
    EXPECT_EQ(IsValidRVXFile((dir / "missing.rvx").string()), fvFileNotExist);
    EXPECT_EQ(IsValidRVXFile(dir.string()), fvFileNotExist);
    ASSERT_EQ(mkfifo((dir / "pipe.rvx").c_str(), 0600), 0);
    EXPECT_EQ(IsValidRVXFile((dir / "pipe.rvx").string()), fvNoValidRVX);  // answered without waiting
    const std::string locked = write("locked.rvx", "HVKH");
    fs::permissions(locked, fs::perms::none);
    EXPECT_TRUE(AsUnprivilegedUser([&] { return IsValidRVXFile(locked) == fvCantOpen; }));
    EXPECT_TRUE(IsValidQVXFile((dir / "missing.qvx").string()));
    fs::remove_all(dir);
}

TEST(UToolsTest, Colours) {
    EXPECT_EQ(GetTextColorForBkgColor(RGB(128, 128, 128)), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColorForBkgColor(RGB(129, 129, 129)), clBlack);
    EXPECT_EQ(GetBkgColorForTextColor(RGB(128, 128, 128)), clBtnFace);
    EXPECT_EQ(GetBkgColorForTextColor(RGB(129, 129, 129)), clGray);
    EXPECT_EQ(GetGrayValueOfTColor(RGB(1, 0, 0)), 0);
    EXPECT_EQ(GetGrayValueOfTColor(RGB(2, 0, 0)), 1);
    EXPECT_EQ(GetGrayValueOfTColor(clWhite), 255);
    EXPECT_EQ(GetGrayValueOfTColor(clBtnFace), GetGrayValueOfTColor(ColorToRGB(clBtnFace)));

    EXPECT_EQ(ColorBrightnesCorrection(RGB(200, 100, 0), 50), RGB(255, 150, 0));
    EXPECT_EQ(ColorBrightnesCorrection(RGB(200, 100, 0), 101), RGB(200, 100, 0));
    EXPECT_EQ(ColorBrightnesCorrection(clBtnFace, 101), clBtnFace);
    EXPECT_EQ(ColorBrightnesCorrection(clBtnFace, 0), ColorToRGB(clBtnFace));
    EXPECT_EQ(ColorBrightnesCorrection(RGB(200, 100, 0), -100), RGB(0, 0, 0));
    // Halves go to the even neighbour: 5 * 1.1 = 5.5 -> 6, 15 * 1.1 = 16.5 -> 16, 25 * 0.9 = 22.5 -> 22.
    EXPECT_EQ(ColorBrightnesCorrection(RGB(5, 15, 0), 10), RGB(6, 16, 0));
    EXPECT_EQ(ColorBrightnesCorrection(RGB(25, 0, 0), -10), RGB(22, 0, 0));
}

namespace {

class TFormMain : public TForm {
    QV_CLASS(TFormMain, TForm)
public:
    explicit TFormMain(TComponent* AOwner) : TForm(AOwner) {}
};

// A component of that class name that is no window.
class TFormMainData : public TComponent {
public:
    explicit TFormMainData(TComponent* AOwner) : TComponent(AOwner) {}
    TClass ClassType() const override {
        static const TClassInfo info{"TFormMain", TComponent::StaticClass(), nullptr};
        return &info;
    }
};

}  // namespace

TEST(UToolsTest, FindMainWnd) {
    TFormMain main(nullptr);
    auto* frame = new TForm(&main);
    auto* edit = new TEdit(frame);
    HWND handle = nullptr;
    EXPECT_TRUE(FindMainWnd(edit, handle));
    EXPECT_EQ(handle, main.Handle());
    handle = nullptr;
    EXPECT_FALSE(FindMainWnd(&main, handle));  // the search starts at the owner
    EXPECT_FALSE(FindMainWnd(nullptr, handle));
    TFormMainData data(nullptr);
    TEdit lone(&data);
    EXPECT_FALSE(FindMainWnd(&lone, handle));
    EXPECT_EQ(handle, nullptr);
}

TEST(UToolsTest, ExceptAndTryValueInput) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    auto* pages = new TPageControl(&form);
    pages->SetParent(&form);
    auto* sheet = new TTabSheet(&form);
    sheet->SetPageControl(pages);
    sheet->SetHint("Enter the sample rate.");
    pages->SetActivePageIndex(0);
    auto* edit = new TEdit(&form);
    edit->SetParent(sheet);
    auto* switcher = new THVKWizardSwitcher(&form);
    switcher->SetParent(&form);
    form.Show();

    edit->SetText("abc");
    ExceptValueInput(edit, "1000", "", nullptr);
    EXPECT_EQ(edit->Text(), "abc");
    ExceptValueInput(nullptr, "1000", "Refused", switcher);
    EXPECT_EQ(switcher->DescriptionPanelText(), "");

    ExceptValueInput(edit, "1000", "", switcher);
    EXPECT_EQ(edit->Text(), "1000");
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelLength(), 4);
    EXPECT_EQ(switcher->DescriptionPanelText(), "");
    ExceptValueInput(edit, "1000", "The value 5 is out of range", switcher);
    EXPECT_EQ(switcher->DescriptionPanelText(), "The value 5 is out of range");
    // A disabled edit cannot take the focus, and still gets its value and the description.
    edit->SetEnabled(false);
    edit->SetText("abc");
    ExceptValueInput(edit, "1000", "Refused", switcher);
    EXPECT_EQ(edit->Text(), "1000");
    EXPECT_EQ(switcher->DescriptionPanelText(), "Refused");
    edit->SetEnabled(true);
    ExceptValueInput(edit, "1000", "The value 5 is out of range", switcher);

    TryValueInput(switcher, nullptr);
    EXPECT_EQ(switcher->DescriptionPanelText(), "The value 5 is out of range");
    TryValueInput(switcher, pages);
    EXPECT_EQ(switcher->DescriptionPanelText(), "Enter the sample rate.");
    TPageControl empty(nullptr);
    switcher->SetDescriptionPanelText("x");
    TryValueInput(switcher, &empty);
    EXPECT_EQ(switcher->DescriptionPanelText(), "x");
}

TEST(UToolsTest, QvDebugOutputStringEndsTheLine) {
    std::string received;
    SetDebugOutputListener([&](const std::string& text) { received += text; });
    QvDebugOutputString("Scope: started");
    QvDebugOutputString("");
    SetDebugOutputListener(nullptr);
    EXPECT_EQ(received, "Scope: started\r\n\r\n");
}
