#include "platform/gfx/picture.h"

#include <algorithm>
#include <cctype>

#include "platform/gfx/jpegimage.h"
#include "platform/gfx/pngimage.h"
#include "platform/stream/filer.h"
#include "platform/stream/streams.h"

namespace {
constexpr size_t kMaxClassName = 63;

// The graphic classes a picture's data may name; the comparison is exact, and no other class can
// be created from outside data.
std::unique_ptr<TGraphic> CreateGraphic(const std::string& className) {
    if (className == "TBitmap") return std::make_unique<TBitmap>();
    if (className == "TJPEGImage") return std::make_unique<TJPEGImage>();
    if (className == "TPngImage") return std::make_unique<TPngImage>();
    if (className == "TMetafile") return std::make_unique<TMetafile>();
    if (className == "TIcon") return std::make_unique<TIcon>();
    return nullptr;
}

std::string Extension(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = fileName.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}
}  // namespace

// ---- TOpaqueGraphic, TIcon

void TOpaqueGraphic::Assign(const TPersistent* Source) {
    if (const auto* g = dynamic_cast<const TOpaqueGraphic*>(Source); g && g->ClassType() == ClassType()) {
        FData = g->FData;
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TOpaqueGraphic::LoadFromBytes(const uint8_t* data, size_t size) {
    FData.assign(data, data + size);
    Changed();
}

size_t TOpaqueGraphic::ReadData(const uint8_t* data, size_t size) {
    LoadFromBytes(data, size);
    return size;
}

void TOpaqueGraphic::WriteData(std::vector<uint8_t>& out) const { out.insert(out.end(), FData.begin(), FData.end()); }

// The directory: reserved 0, type 1, count, then 16-byte entries whose first two bytes are the
// width and height (0 for 256).
int TIcon::Width() const {
    const std::vector<uint8_t>& d = Data();
    if (d.size() < 22 || d[2] != 1 || (d[4] | d[5]) == 0) return 0;
    return d[6] ? d[6] : 256;
}

int TIcon::Height() const {
    const std::vector<uint8_t>& d = Data();
    if (d.size() < 22 || d[2] != 1 || (d[4] | d[5]) == 0) return 0;
    return d[7] ? d[7] : 256;
}

// ---- TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

void TPicture::TakeGraphic(std::unique_ptr<TGraphic> graphic) {
    FGraphic = std::move(graphic);
    if (FGraphic) FGraphic->OnChange = [this](TObject*) { Changed(); };
    Changed();
}

void TPicture::SetGraphic(const TGraphic* value) {
    if (!value) {
        TakeGraphic(nullptr);
        return;
    }
    std::unique_ptr<TGraphic> copy = CreateGraphic(value->ClassName());
    if (!copy) throw EInvalidGraphic("Unsupported graphic class " + value->ClassName());
    copy->Assign(value);
    copy->SetTransparent(value->Transparent());
    TakeGraphic(std::move(copy));
}

TBitmap* TPicture::Bitmap() {
    auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get());
    if (!bitmap || FGraphic->ClassType() != TBitmap::StaticClass()) {
        auto fresh = std::make_unique<TBitmap>();
        bitmap = fresh.get();
        TakeGraphic(std::move(fresh));
    }
    return bitmap;
}

void TPicture::LoadFromFile(const std::string& fileName) {
    const std::string ext = Extension(fileName);
    std::unique_ptr<TGraphic> graphic;
    if (ext == "bmp") graphic = std::make_unique<TBitmap>();
    if (ext == "png") graphic = std::make_unique<TPngImage>();
    if (ext == "jpg" || ext == "jpeg") graphic = std::make_unique<TJPEGImage>();
    if (ext == "emf" || ext == "wmf") graphic = std::make_unique<TMetafile>();
    if (ext == "ico") graphic = std::make_unique<TIcon>();
    if (!graphic) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    graphic->LoadFromFile(fileName);
    TakeGraphic(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& fileName) const {
    if (FGraphic) FGraphic->SaveToFile(fileName);
}

void TPicture::LoadFromData(const uint8_t* data, size_t size) {
    if (size == 0) throw EInvalidGraphic("Picture data is truncated");
    const size_t n = data[0];
    if (n > size - 1) throw EInvalidGraphic("Picture data is truncated");
    if (n == 0) {
        TakeGraphic(nullptr);
        return;
    }
    const std::string className(reinterpret_cast<const char*>(data + 1), n);
    std::unique_ptr<TGraphic> graphic = CreateGraphic(className);
    if (graphic) graphic->ReadData(data + 1 + n, size - 1 - n);
    TakeGraphic(std::move(graphic));
}

std::vector<uint8_t> TPicture::SaveToData() const {
    std::vector<uint8_t> out;
    if (!FGraphic) {
        out.push_back(0);
        return out;
    }
    const std::string name = FGraphic->ClassName().substr(0, kMaxClassName);
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    FGraphic->WriteData(out);
    return out;
}

void TPicture::LoadFromStream(TStream& stream) {
    const std::vector<uint8_t> data = ReadToEnd(stream);
    LoadFromData(data.data(), data.size());
}

void TPicture::SaveToStream(TStream& stream) const {
    const std::vector<uint8_t> data = SaveToData();
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
}

void TPicture::DefineProperties(TFiler* Filer) {
    Filer->DefineBinaryProperty(
        "Data", [this](TStream& s) { LoadFromStream(s); }, [this](TStream& s) { SaveToStream(s); },
        FGraphic != nullptr && !FGraphic->Empty());
}

void TPicture::Assign(const TPersistent* Source) {
    if (!Source) {
        SetGraphic(nullptr);
        return;
    }
    if (const auto* picture = dynamic_cast<const TPicture*>(Source)) {
        SetGraphic(picture->Graphic());
        return;
    }
    if (const auto* graphic = dynamic_cast<const TGraphic*>(Source)) {
        SetGraphic(graphic);
        return;
    }
    TPersistent::Assign(Source);
}
