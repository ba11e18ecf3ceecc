#pragma once
// TPrinter: each document becomes a PDF file. The file is OutputFile when set, otherwise a file
// named after the title (its letters, digits, "_" and "-", never "-" first, then a number) in the folder
// of the environment variable QV_PRINTER_DIR (the system's temporary folder when unset), readable by its
// owner only.
#include <memory>
#include <string>

#include "platform/core/exception.h"
#include "platform/core/object.h"

class TCanvas;
class TPdfDevice;

QV_EXCEPTION(EPrinter, Exception)

enum TPrinterOrientation { poPortrait, poLandscape };

class TPrinter : public TObject {
    QV_CLASS(TPrinter, TObject)
public:
    TPrinter();
    ~TPrinter() override;

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }
    const std::string& OutputFile() const { return FOutputFile; }
    void SetOutputFile(const std::string& value) { FOutputFile = value; }
    // The file of the document being printed, or of the last one.
    const std::string& DocumentFile() const { return FDocumentFile; }

    // A4 in pixels at Resolution.
    int PageWidth() const;
    int PageHeight() const;
    int Resolution() const { return FResolution; }
    void SetResolution(int value);  // dots per inch; refused while printing (EPrinter)
    TPrinterOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation value);  // refused while printing (EPrinter)

    bool Printing() const { return FDevice != nullptr; }
    bool Aborted() const { return FAborted; }
    int PageNumber() const { return FPageNumber; }
    // The same canvas throughout; it draws on the current page while printing and nothing otherwise.
    TCanvas* Canvas() const { return FCanvas.get(); }

    void BeginDoc();  // EPrinter when already printing
    void NewPage();   // EPrinter when not printing
    void EndDoc();    // completes the file; EPrinter when not printing
    void Abort();     // ends the document and removes its file

private:
    void CheckPrinting(bool printing) const;

    std::string FTitle;
    std::string FOutputFile;
    std::string FDocumentFile;
    int FResolution = 300;
    TPrinterOrientation FOrientation = poPortrait;
    bool FAborted = false;
    int FPageNumber = 0;
    std::unique_ptr<TPdfDevice> FDevice;
    std::unique_ptr<TCanvas> FCanvas;
};

// The process's printer.
TPrinter* Printer();
