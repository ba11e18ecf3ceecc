#include "platform/gfx/printer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/tests/scratchfile.h"
#include "platform/gfx/canvas.h"

namespace {
std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(Printer, DocumentBecomesAPdfFile) {
    const TScratchFolder dir("printer");
    TPrinter printer;
    printer.SetTitle("Scope ../print");
    printer.SetOutputFile(dir.Dir() + "/out.pdf");
    EXPECT_EQ(printer.Resolution(), 300);
    EXPECT_EQ(printer.PageWidth(), 2480);
    EXPECT_EQ(printer.PageHeight(), 3507);
    printer.Canvas()->Rectangle(0, 0, 10, 10);  // not printing: nothing happens
    EXPECT_THROW(printer.NewPage(), EPrinter);
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
    EXPECT_THROW(printer.SetOrientation(poLandscape), EPrinter);
    TCanvas* canvas = printer.Canvas();
    EXPECT_EQ(canvas->Font()->PixelsPerInch(), 300);
    EXPECT_EQ(canvas->Font()->Size(), 8);  // the default font, as large as on the screen
    canvas->Font()->SetSize(12);
    EXPECT_EQ(canvas->Font()->Height(), -50);
    canvas->TextOut(100, 100, "Page one");
    canvas->Rectangle(100, 200, 1000, 800);
    const TPoint pts[] = {{100, 900}, {2000, 1500}, {300, 2000}};
    canvas->Polyline(pts, 3);
    printer.NewPage();
    EXPECT_EQ(printer.PageNumber(), 2);
    canvas->Ellipse(100, 100, 500, 400);
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(printer.DocumentFile(), dir.Dir() + "/out.pdf");
    const std::string pdf = ReadAll(printer.DocumentFile());
    ASSERT_GT(pdf.size(), 100u);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
    EXPECT_THROW(printer.EndDoc(), EPrinter);
}

TEST(Printer, FileFromTheFolderSettingAndAbort) {
    const TScratchFolder dir("printer");
    setenv("QV_PRINTER_DIR", dir.Dir().c_str(), 1);
    TPrinter printer;
    printer.SetTitle("../../etc/Chart 1");
    printer.SetOrientation(poLandscape);
    EXPECT_GT(printer.PageWidth(), printer.PageHeight());
    printer.BeginDoc();
    const std::filesystem::path file = printer.DocumentFile();
    EXPECT_EQ(file.parent_path(), std::filesystem::path(dir.Dir()));  // the title cannot leave the folder
    EXPECT_EQ(file.extension(), ".pdf");
    printer.EndDoc();
    EXPECT_TRUE(std::filesystem::exists(file));

    printer.BeginDoc();
    const std::string second = printer.DocumentFile();
    EXPECT_NE(second, file.string());
    printer.Abort();
    EXPECT_TRUE(printer.Aborted());
    EXPECT_FALSE(printer.Printing());
    EXPECT_FALSE(std::filesystem::exists(second));
    unsetenv("QV_PRINTER_DIR");
    EXPECT_NE(Printer(), nullptr);
    EXPECT_EQ(Printer(), Printer());
}

// A document without a file of its own goes into the shared folder: under a name that no command takes
// for an option, and readable by its owner only whatever the process's mask.
TEST(Printer, ADocumentInTheFolderIsPrivateAndItsNameNeverBeginsWithADash) {
    const TScratchFolder dir("printer");
    setenv("QV_PRINTER_DIR", dir.Dir().c_str(), 1);
    const mode_t mask = umask(022);
    for (const char* title : {" - 2026_12_17_08_36_42", "--rf", "-"}) {
        TPrinter printer;
        printer.SetTitle(title);
        printer.BeginDoc();
        printer.EndDoc();
        const std::filesystem::path file = printer.DocumentFile();
        EXPECT_NE(file.filename().string()[0], '-') << file;
        EXPECT_EQ(file.parent_path(), std::filesystem::path(dir.Dir()));
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << file;
    }
    umask(mask);
    unsetenv("QV_PRINTER_DIR");
}
