#include "platform/gfx/pdfdevice.h"

#include <cairo-pdf.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/core/exception.h"
#include "platform/gfx/fontmap.h"

namespace {
cairo_surface_t* CreatePdf(TFileAside& file, int width, int height, int ppi, bool isPrivate) {
    if (!file.Open()) throw EFCreateError("Cannot create file \"" + file.FileName() + "\". " + file.Error());
    if (isPrivate && ::fchmod(file.Handle(), 0600) != 0)
        throw EFCreateError("Cannot create file \"" + file.FileName() + "\". " + std::strerror(errno));
    const double scale = 72.0 / ppi;
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(WriteToFileAside, &file, width * scale, height * scale);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        throw EFCreateError("Cannot create file \"" + file.FileName() + "\"");
    }
    return s;
}
}  // namespace

TPdfDevice::TPdfDevice(const std::string& fileName, int width, int height, int pixelsPerInch, const std::string& title,
                       bool isPrivate)
    : TPdfFile(fileName),
      TCairoDevice(CreatePdf(File, width, height, pixelsPerInch > 0 ? pixelsPerInch : 300, isPrivate)),
      FWidth(width),
      FHeight(height),
      FPixelsPerInch(pixelsPerInch > 0 ? pixelsPerInch : 300) {
    cairo_pdf_surface_set_metadata(Surface(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_scale(Cr(), 72.0 / FPixelsPerInch, 72.0 / FPixelsPerInch);
}

TPdfDevice::~TPdfDevice() {
    try {
        Finish();
    } catch (const Exception&) {
        // A destructor cannot report; EndDoc calls Finish itself and reports.
    }
}

void TPdfDevice::NewPage() { cairo_show_page(Cr()); }

void TPdfDevice::Finish() {
    if (FFinished) return;
    FFinished = true;
    {
        const TFontCacheScope scope;  // font subsetting touches the font caches
        cairo_surface_finish(Surface());
    }
    // The surface does not always take in a failed write of its stream: Commit refuses a file whose
    // write failed, and the file's own error tells why.
    if (cairo_surface_status(Surface()) != CAIRO_STATUS_SUCCESS || !File.Commit())
        throw EWriteError("Cannot write the document " + File.FileName() + ": " +
                          (File.Error().empty() ? std::string(cairo_status_to_string(cairo_surface_status(Surface())))
                                                : File.Error()));
}
