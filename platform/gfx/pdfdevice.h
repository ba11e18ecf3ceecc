#pragma once
// The PDF device: pages of a PDF file drawn with cairo, in device pixels at a resolution.
#include <string>

#include "platform/gfx/cairodevice.h"

class TPdfDevice : public TCairoDevice {
public:
    // Raises EFCreateError when the file cannot be created.
    TPdfDevice(const std::string& fileName, int width, int height, int pixelsPerInch, const std::string& title);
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
