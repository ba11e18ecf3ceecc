#pragma once
// The PDF device: pages of a PDF file drawn with cairo, in device pixels at a resolution.
#include <string>

#include "platform/core/fileutils.h"
#include "platform/gfx/cairodevice.h"

// The file a PDF device writes through the one writer, made before the surface that writes to it.
struct TPdfFile {
    explicit TPdfFile(const std::string& fileName) : File(fileName) {}
    TFileAside File;
};

// The file takes its name only when Finish completed it, so a failed document leaves an earlier file
// of that name as it was.
class TPdfDevice : private TPdfFile, public TCairoDevice {
public:
    // Raises EFCreateError when the file cannot be created. A private file (a new one) is readable and
    // writable by its owner only.
    TPdfDevice(const std::string& fileName, int width, int height, int pixelsPerInch, const std::string& title,
               bool isPrivate = false);
    ~TPdfDevice() override;

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    int PixelsPerInch() const override { return FPixelsPerInch; }

    void NewPage();
    // Completes the file; raises EWriteError when it could not be written. Safe to call twice.
    void Finish();

private:
    int FWidth;
    int FHeight;
    int FPixelsPerInch;
    bool FFinished = false;
};
