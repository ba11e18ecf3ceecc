#include "platform/gfx/printer.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/gfx/canvas.h"
#include "platform/gfx/pdfdevice.h"

namespace {
// A4: 210 x 297 mm.
constexpr double kA4Width = 210 / 25.4, kA4Height = 297 / 25.4;

// A file name made of the title's letters, digits, "-" and "_" only, so a title can never lead
// the document outside its folder; it never begins with "-", which a command would take for an option.
std::string DocumentName(const std::string& title) {
    static std::atomic<int> counter{0};
    std::string name;
    for (unsigned char c : title) {
        if (std::isalnum(c) || c == '_' || (c == '-' && !name.empty())) name += static_cast<char>(c);
        else if (c == ' ' && !name.empty() && name.back() != '_') name += '_';
        if (name.size() >= 64) break;
    }
    if (name.empty()) name = "document";
    return name + "-" + std::to_string(++counter) + ".pdf";
}
}  // namespace

TPrinter::TPrinter() : FCanvas(std::make_unique<TCanvas>()) {}

TPrinter::~TPrinter() {
    FCanvas->SetDevice(nullptr);
}

int TPrinter::PageWidth() const {
    return static_cast<int>((FOrientation == poPortrait ? kA4Width : kA4Height) * FResolution);
}

int TPrinter::PageHeight() const {
    return static_cast<int>((FOrientation == poPortrait ? kA4Height : kA4Width) * FResolution);
}

void TPrinter::CheckPrinting(bool printing) const {
    if (Printing() != printing) throw EPrinter(printing ? "Printer is not currently printing" : "Printing in progress");
}

void TPrinter::SetResolution(int value) {
    CheckPrinting(false);
    if (value > 0 && value <= 2400) FResolution = value;
}

void TPrinter::SetOrientation(TPrinterOrientation value) {
    CheckPrinting(false);
    FOrientation = value;
}

void TPrinter::BeginDoc() {
    CheckPrinting(false);
    if (!FOutputFile.empty()) {
        FDocumentFile = FOutputFile;
    } else {
        const char* dir = std::getenv("QV_PRINTER_DIR");
        const std::filesystem::path folder = dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
        FDocumentFile = (folder / DocumentName(FTitle)).string();
    }
    // A document in the shared folder is the user's own: nobody else reads it there.
    FDevice = std::make_unique<TPdfDevice>(FDocumentFile, PageWidth(), PageHeight(), FResolution, FTitle,
                                           FOutputFile.empty());
    FCanvas->SetDevice(FDevice.get());
    FAborted = false;
    FPageNumber = 1;
}

void TPrinter::NewPage() {
    CheckPrinting(true);
    FDevice->NewPage();
    ++FPageNumber;
}

void TPrinter::EndDoc() {
    CheckPrinting(true);
    FCanvas->SetDevice(nullptr);
    std::unique_ptr<TPdfDevice> device = std::move(FDevice);
    device->Finish();
}

void TPrinter::Abort() {
    if (!Printing()) return;
    FCanvas->SetDevice(nullptr);
    FDevice.reset();
    std::remove(FDocumentFile.c_str());
    FAborted = true;
}

TPrinter* Printer() {
    static TPrinter printer;
    return &printer;
}
