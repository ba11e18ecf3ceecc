#pragma once
// TGraphic, the base of pictures that draw themselves on a canvas, and TBitmap, an image in
// memory with its own canvas (BMP files). Image files come from outside: a corrupt or truncated
// file raises EInvalidGraphic and is never read out of bounds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/types.h"
#include "platform/gfx/color.h"
#include "platform/stream/component.h"

class TCanvas;
class TRasterDevice;
class TStream;
struct TPixelBuffer;

// A stream reader's error, so code reading a component stream catches bad picture data as such.
QV_EXCEPTION(EInvalidGraphic, EReadError)

class TGraphic : public TPersistent {
    QV_CLASS(TGraphic, TPersistent)
public:
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool value);
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    TNotifyEvent OnChange;

    // The file format of the class (BMP, PNG, JPEG).
    virtual void LoadFromBytes(const uint8_t* data, size_t size) = 0;
    virtual std::vector<uint8_t> SaveToBytes() const = 0;
    // Only a regular file of at most MaxPictureFileSize bytes; EFOpenError naming it and why otherwise.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;  // EFCreateError when it cannot be written
    // The file format from the stream's position to its end, and to the stream.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

    // The stream form inside a picture's data: a 32-bit little-endian size, then the file's bytes.
    // ReadData reads from data[0 .. size) and answers how many bytes it took.
    virtual size_t ReadData(const uint8_t* data, size_t size);
    virtual void WriteData(std::vector<uint8_t>& out) const;
    // A graphic published by itself streams its stream form as the binary property "Data".
    void DefineProperties(TFiler* Filer) override;

protected:
    friend class TCanvas;
    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
    void Changed();

private:
    bool FTransparent = false;
    bool FModified = false;
};

// The bytes from a stream's position to its end.
std::vector<uint8_t> ReadToEnd(TStream& stream);
// Writes an image file's bytes; EFCreateError when the file cannot be written.
void WriteImageFile(const std::string& fileName, const std::vector<uint8_t>& data);

// Image files come from outside, and a header of a few bytes may claim any size: a reader checks
// the dimensions it finds with CheckImageSize before it allocates anything. A side is at most
// MaxImageSide pixels, an image at most MaxImagePixels (far beyond an 8K screen's 33 million).
constexpr int MaxImageSide = 32767;
constexpr int64_t MaxImagePixels = int64_t{64} * 1024 * 1024;
bool ImageSizeAllowed(int64_t width, int64_t height);
// A picture file is at most the largest image at four bytes a pixel, with room for its headers,
// palette and side chunks; LoadFromFile refuses a bigger one before reading it.
constexpr size_t MaxPictureFileSize = static_cast<size_t>(MaxImagePixels) * 4 + 16u * 1024u * 1024u;
// Raises EInvalidGraphic: "<Kind> image is not valid" for a side of 0 or less, and a text that
// names the dimensions and the limit for an image too large.
void CheckImageSize(const char* kind, int64_t width, int64_t height);

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

// Pixels of a decoded image: 0xAARRGGBB, row after row.
struct TImagePixels {
    int Width = 0;
    int Height = 0;
    bool Alpha = false;
    std::vector<uint32_t> Data;
};

class TBitmap : public TGraphic {
    QV_CLASS(TBitmap, TGraphic)
public:
    TBitmap();
    ~TBitmap() override;

    bool Empty() const override { return Width() == 0 || Height() == 0; }
    int Width() const override;
    int Height() const override;
    void SetWidth(int value) { SetSize(value, Height()); }
    void SetHeight(int value) { SetSize(Width(), value); }
    // Keeps the pixels both sizes share; new pixels are white.
    void SetSize(int width, int height);
    // pf32bit keeps an alpha channel; every other format is held as 24-bit colour.
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat value);
    TCanvas* Canvas() const { return FCanvas.get(); }
    // Row y as 32-bit pixels 0xAARRGGBB (alpha only for pf32bit); raises EInvalidGraphic outside the image
    // (and for an empty one).
    uint32_t* ScanLine(int y);
    TPixelBuffer Pixels() const;

    // With tmAuto the transparent colour is that of the bottom-left pixel.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor value);  // sets the mode to tmFixed
    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode value);

    void Assign(const TPersistent* Source) override;
    void AssignPixels(const TImagePixels& image);
    TImagePixels ToPixels() const;

    // BMP: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with bit fields; saved as 24 bits
    // (32 for pf32bit).
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    std::vector<uint8_t> SaveToBytes() const override;

protected:
    void Draw(TCanvas* canvas, const TRect& rect) override;

private:
    std::unique_ptr<TRasterDevice> FDevice;
    std::unique_ptr<TCanvas> FCanvas;
    TPixelFormat FPixelFormat = pfDevice;
    TTransparentMode FTransparentMode = tmAuto;
    TColor FTransparentColor = clDefault;
};
