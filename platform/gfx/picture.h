#pragma once
// TPicture holds one graphic (TBitmap, TPngImage, TJPEGImage, TMetafile, TIcon). Its stream form records the graphic's class name, then the graphic's own data.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"

class TStream;

// A graphic kept as the bytes it came with and written back unchanged; it is not drawn. Its
// stream form is the rest of the data, without a size.
class TOpaqueGraphic : public TGraphic {
    QV_CLASS(TOpaqueGraphic, TGraphic)
public:
    bool Empty() const override { return FData.empty(); }
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    const std::vector<uint8_t>& Data() const { return FData; }
    void Assign(const TPersistent* Source) override;
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    std::vector<uint8_t> SaveToBytes() const override { return FData; }
    size_t ReadData(const uint8_t* data, size_t size) override;
    void WriteData(std::vector<uint8_t>& out) const override;

protected:
    void Draw(TCanvas* canvas, const TRect& rect) override {}

private:
    std::vector<uint8_t> FData;
};

class TMetafile : public TOpaqueGraphic {
    QV_CLASS(TMetafile, TOpaqueGraphic)
};

// An icon file (.ico); its size is that of the first image in the file's directory.
class TIcon : public TOpaqueGraphic {
    QV_CLASS(TIcon, TOpaqueGraphic)
public:
    int Width() const override;
    int Height() const override;
};

class TPicture : public TPersistent {
    QV_CLASS(TPicture, TPersistent)
public:
    TPicture();
    ~TPicture() override;

    TGraphic* Graphic() const { return FGraphic.get(); }
    // Takes a copy of value (nullptr empties the picture).
    void SetGraphic(const TGraphic* value);
    // The graphic as a bitmap; a picture holding none, or another kind, gets a new empty bitmap.
    TBitmap* Bitmap();
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }
    TNotifyEvent OnChange;

    // By extension: .bmp, .png, .jpg/.jpeg, .emf/.wmf, .ico; another raises EInvalidGraphic.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    // The stream form: one byte n, n single-byte characters of the class name (at most 63 are
    // written), then the graphic's data; n = 0 for an empty picture. A name not recognised leaves
    // the picture empty. Bad data raises EInvalidGraphic (a stream read error).
    void LoadFromData(const uint8_t* data, size_t size);
    std::vector<uint8_t> SaveToData() const;
    void LoadFromStream(TStream& stream);  // the rest of the stream
    void SaveToStream(TStream& stream) const;
    // The published "Data" of a picture inside a component stream.
    void DefineProperties(TFiler* Filer) override;

    void Assign(const TPersistent* Source) override;

private:
    void Changed();
    void TakeGraphic(std::unique_ptr<TGraphic> graphic);

    std::unique_ptr<TGraphic> FGraphic;
};
