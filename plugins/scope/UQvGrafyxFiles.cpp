// The oscilloscope's data files: saving the last shown buffer as an RVX file with its description
// side-car and an optional text copy, and replaying a saved file on the chart.
#include <filesystem>
#include <functional>
#include <memory>

#include "chart/UHVKDataObjects.h"
#include "chart/XqXAxis.h"
#include "framework/ULineRecorderConfirmDlg.h"
#include "framework/XqMeasData.h"
#include "framework/XqMeasureLinkEx.h"
#include "platform/core/fileutils.h"
#include "platform/core/registry.h"
#include "platform/core/sysutils.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "plugins/scope/UQvGrafyx.h"
#include "plugins/scope/UQvGrafyxSideCar.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/OpenDlgForm.h"
#include "toolkit/UHVKTransparentMessageBox.h"
#include "toolkit/UQvZmFolderNotExist.h"
#include "toolkit/UTools.h"

namespace {
const char* const rsCannotCreateFile = "Cannot create file";
const char* const rsCannotCreateDirectory = "Cannot create directory";
const char* const rsOk = "Ok";
const char* const rsRVXExt = "*.rvx";
const char* const rsRVXFilter = "Qv file format (*.rvx)|*.rvx";
const char* const RegistryBase = "\\Software\\Orvandis\\MeasureVentrello\\";

constexpr int ModalYes = 1;

bool SameFile(const std::string& A, const std::string& B) {
    std::error_code error;
    return std::filesystem::equivalent(A, B, error);
}

using TWriteAside = std::function<bool(const std::string& TempName)>;

// Where the side-car of a data file saved under Name goes: beside it, or in the current folder for a
// name without a folder.
std::string SideCarPath(const std::string& Name) {
    const bool hasFolder = Name.find_first_of("\\/") != std::string::npos;
    return (hasFolder ? Name : IncludeTrailingPathDelimiter(GetCurrentDir()) + Name) + SideCarExt;
}

// Replaces the data file Name and its side-car as a pair: WriteData and WriteSideCar put their content
// aside and answer whether they wrote all of it, and the old pair stays unless both did. Without a
// side-car to write (WriteSideCar empty) the old one goes with the old data file.
// The name through which a writer that opens its file by name writes the temporary of File.
std::string HandleName(const TFileAside& File) { return "/proc/self/fd/" + std::to_string(File.Handle()); }

bool ReplaceDataFile(const std::string& Name, const TWriteAside& WriteData, const TWriteAside& WriteSideCar) {
    TFileAside data(Name);
    TFileAside sideCar(SideCarPath(Name));
    if (!data.Open() || !WriteData(HandleName(data)) ||
        (WriteSideCar && (!sideCar.Open() || !WriteSideCar(HandleName(sideCar)))) || !data.Commit())
        return false;
    // The side-car goes in last: until the data file is in place, the old one stays with the old file.
    if (WriteSideCar) return sideCar.Commit();
    DeleteFile(sideCar.FileName());
    return true;
}

// The writer's per-channel files, Base + "#" + i: removed however the save ends.
class TChannelFiles {
public:
    TChannelFiles(std::string Base, int Count) : FBase(std::move(Base)), FCount(Count) {}
    ~TChannelFiles() {
        for (int i = 0; i < FCount; ++i) DeleteFile(FBase + "#" + std::to_string(i));
    }
    TChannelFiles(const TChannelFiles&) = delete;
    TChannelFiles& operator=(const TChannelFiles&) = delete;

private:
    std::string FBase;
    int FCount;
};
}  // namespace

std::string TQvOscilloscope::ResolvedFileName() const { return NormalizePathDelimiters(ExtendFilename(FFileName)); }

void TQvOscilloscope::ShowCannotCreateFile(const std::string& Name) {
    TransparentMessageBox(this, ObjectDescription() + " : " + rsCannotCreateFile, Name, "", "", rsOk, "", 2);
}

bool TQvOscilloscope::SaveFolderReady(std::string& Name) {
    Name = ChangeFileExt(ResolvedFileName(), ".rvx");
    const std::string folder = ExtractFilePath(Name);
    if (folder.empty() || DirectoryExists(folder) || ForceDirectories(folder)) return true;
    EventFire(oCantWrite, xqecUserEvent, std::string(rsCannotCreateDirectory) + " \"" + folder + "\"");
    return false;
}

void TQvOscilloscope::DoSaveBuffer() {
    if (FSaveMethod != hvkSaveShowDialog) {
        const std::string folder = ExtractFilePath(ResolvedFileName());
        if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);
    }
    std::string name;
    switch (FSaveMethod) {
        case hvkSaveCreateName: {
            std::string time = TimeToStr(Now());
            for (char& c : time) {
                if (c == ':' || c == '/') c = '-';
            }
            if (!SaveFolderReady(name)) return;
            const std::string base = ChangeFileExt(name, "") + "_" + time;
            // Two saves within one second would share the name: the later one takes an index.
            name = base + ".rvx";
            for (int i = 1; FileExists(name) || DirectoryExists(name); ++i) name = base + "_" + std::to_string(i) + ".rvx";
            SaveBuffer(name);
            break;
        }
        case hvkSaveUseName:
            if (SaveFolderReady(name)) SaveBuffer(name);
            break;
        case hvkSaveUseNameWarning:
            if (!SaveFolderReady(name)) return;
            if (FileExists(name)) {
                const std::unique_ptr<TLineRecorderConfirmDlg> dialog(New<TLineRecorderConfirmDlg>(this));
                dialog->Label1->SetCaption(Format("File '%s ' already exists!", {PathCompactPathZm(name, 60, false)}));
                dialog->Label2->SetCaption("Overwrite existing file?");
                if (dialog->ShowModal() != ModalYes) return;
            }
            SaveBuffer(name);
            break;
        case hvkSaveShowDialog: {
            name = ChangeFileExt(ResolvedFileName(), ".rvx");
            std::string description = FRVXFileDescription;
            if (TQvFileDialogs::Execute(this, FDTSaveDescription, GetDescription(ClassType()) + " save file", rsRVXExt,
                                        rsRVXFilter, "", TOpenOptions{ofOverwritePrompt, ofHideReadOnly}, name,
                                        description, nullptr)) {
                FRVXFileDescription = description;
                SaveBuffer(name);
            }
            break;
        }
    }
}

std::vector<TColor> TQvOscilloscope::SelectedColors() const {
    std::vector<TColor> colors;
    for (int i = 0; i < FLink->GetChannelListCount(); ++i) {
        const TXqMSExChannelInformation* info = FLink->GetChannelList(i);
        colors.push_back(info ? info->Color : 0);
    }
    return colors;
}

void TQvOscilloscope::WriteDataFile(const std::string& Name) {
    // Copies that do not cover every curve (nothing shown yet, or a chart rebuilt with more
    // channels) cannot be written.
    if (FChannelObjects.empty() || FDataCopies.size() < FChannelObjects.size()) {
        ShowCannotCreateFile(Name);
        return;
    }
    const std::string base = ChangeFileExt(Name, "");
    const auto writeData = [&](const std::string& Data) {
        // Made before the writer, so the channel files go after it has closed them.
        const TChannelFiles channelFiles(base, static_cast<int>(FChannelObjects.size()) + (FUseTimeChannel ? 1 : 0));
        const std::unique_ptr<THVKFileWriter> writer(New<THVKFileWriter>());
        auto add = [&](const THVKDataObject* o, bool isX, int xRef) {
            writer->AddChannel(5, isX, xRef, o->Scale, o->Offset, o->YMin, o->YMax, o->Unit, o->Name, o->XStart,
                               o->XStep);
        };
        if (FUseTimeChannel) add(FTimeDataObject, true, -1);
        for (const THVKDataObjectMemoryArray* o : FChannelObjects) add(o, false, FUseTimeChannel ? 0 : -1);
        bool ok = writer->OpenToWrite(base);
        int channel = 0;
        if (ok && FUseTimeChannel) ok = writer->AddData(channel++, FTimeCopy.data(), static_cast<int>(FTimeCopy.size()));
        for (size_t k = 0; ok && k < FChannelObjects.size(); ++k) {
            ok = writer->AddData(channel++, FDataCopies[k].data(), static_cast<int>(FDataCopies[k].size()));
        }
        return ok && writer->CombineForRead(Data);
    };
    const auto writeSideCar = [&](const std::string& SideCar) {
        WriteSideCar(SideCar, FRVXFileDescription, SelectedColors());
        return true;
    };
    if (!ReplaceDataFile(Name, writeData, writeSideCar)) {
        ShowCannotCreateFile(Name);
        return;
    }
    FLastFile = Name;
    if (!FSaveAsAscii) return;
    const std::unique_ptr<THVKDataObjectsRVX> reader(New<THVKDataObjectsRVX>(Name));
    const TFormatSettingsGuard dot('.');
    if (!WriteFileAside(ChangeFileExt(Name, ".txt"), [&](TFileAside& text) {
            reader->DumpToAscii(HandleName(text), "\t");
            return true;
        }))
        ShowCannotCreateFile(ChangeFileExt(Name, ".txt"));
}

void TQvOscilloscope::SaveBuffer(const std::string& FileName) {
    const std::string Name = NormalizePathDelimiters(FileName);
    try {
        if (FPlayedFile) {
            // Copying a file onto itself would empty it.
            if (!SameFile(FLastFile, Name)) {
                const std::string sideCar = FLastFile + SideCarExt;
                const auto copy = [](const std::string& Source) {
                    return [Source](const std::string& Target) { return CopyFile(Source, Target, false); };
                };
                if (!ReplaceDataFile(Name, copy(FLastFile), FileExists(sideCar) ? copy(sideCar) : TWriteAside())) {
                    ShowCannotCreateFile(Name);
                    return;
                }
            }
            FLastFile = Name;
            return;
        }
        WriteDataFile(Name);
    } catch (const std::exception&) {
        ShowCannotCreateFile(Name);
    }
}

void TQvOscilloscope::PlayADataFile() {
    std::string name = ChangeFileExt(NormalizePathDelimiters(ExtendFilename(FLastFile)), ".rvx");
    const std::string fallback = name;
    if (!(FSaveMethod == hvkSaveUseName && FileExists(name))) {
        std::string description;
        if (!TQvFileDialogs::Execute(this, FDTOpenDescription, GetDescription(ClassType()) + " load file", rsRVXExt,
                                     rsRVXFilter, "", TOpenOptions{}, name, description, nullptr))
            return;
    }
    FPlayedFile = false;
    FChart->ClearAll();
    FTimeDataObject = nullptr;
    FChannelObjects.clear();
    FObjectPositions.clear();
    FPlayedReader.reset();

    std::string caption;
    std::string text;
    switch (IsValidRVXFile(name)) {
        case fvValid:
            FPlayedFile = true;
            FLastFile = name;
            PlayRecordedDataFile(false);
            FVisibilities.clear();
            FormatYAxis();
            InitializeCursorPanel();
            FChart->UnZoom();
            FZoomed = false;
            FRelayout = true;
            UpdateBandAxisProperties();
            return;
        case fvCantOpen:
            caption = "Can't open file";
            text = name + " it may be opened by another application.";
            break;
        case fvNoValidRVX:
            caption = "Invalid File Format";
            text = name + " is not a valid RVX file.";
            break;
        case fvFileNotExist:
            caption = "Can't open file";
            text = name + " is not a valid RVX file.";
            break;
    }
    TransparentMessageBox(this, caption, text, "", "", rsOk, "", 2);
    FLastFile = fallback;
    FPlayedFile = false;
    InitializeGrafyxgraph();
}

void TQvOscilloscope::PlayRecordedDataFile(bool UseColors) {
    const TCursor savedCursor = Screen->Cursor;
    Screen->Cursor = crHourGlass;
    try {
        if (FileExists(FLastFile)) {
            FChart->ClearAll();
            FPlayedReader.reset();
            FPlayedReader.reset(New<THVKDataObjectsRVX>(FLastFile));
            const int count = FPlayedReader->GetDataObjectCount();
            const std::vector<TColor> colors = ReadSideCarColors(FLastFile + SideCarExt, count);
            if (!colors.empty()) UseColors = true;
            FdBReference.assign(static_cast<size_t>(count), 0.0);
            FdBFactor.assign(static_cast<size_t>(count), 0.0);
            size_t nextColor = 0;
            const THVKDataObject* xChannel = nullptr;
            for (int j = 0; j < count; ++j) {
                THVKDataObject* o = FPlayedReader->GetDataObject(static_cast<uint32_t>(j));
                if (UseColors && nextColor < colors.size() && !o->IsXChannel) o->LineColor = colors[nextColor++];
                o->OwnedByChart = false;
                FChart->DataObjectAdd(o);
                FdBFactor[static_cast<size_t>(j)] = 20.0;
                FdBReference[static_cast<size_t>(j)] = o->YMax > 0.0 ? o->YMax : 10.0;
                if (o->IsXChannel && !xChannel) xChannel = o;
            }
            FChart->SetIsStripcharting(false);
            if (FDisplayStyle == hvkOneBand || FDisplayStyle == hvkMultiBand) BandLayout();
            if (xChannel) {
                THVKXAxis* axis = FChart->XAxis();
                if (xChannel->XEnd > axis->Max) {
                    axis->SetMax(xChannel->XEnd);
                    axis->SetMin(xChannel->XStart);
                } else {
                    axis->SetMin(xChannel->XStart);
                    axis->SetMax(xChannel->XEnd);
                }
            }
        }
    } catch (...) {
        Screen->Cursor = savedCursor;
        throw;
    }
    Screen->Cursor = savedCursor;
    if (FChart->SurfaceCount() > 0) FChart->Invalidate();
}

std::string TQvOscilloscope::GetDefaultDataDir() {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    std::string key = std::string(RegistryBase) + "Description\\";
    if (registry.OpenKeyReadOnly(key)) key = RegistryBase + registry.ReadString("ActiveQvZm") + "\\";
    return registry.OpenKeyReadOnly(key) ? registry.ReadString("ApplicationDirectory") : std::string();
}

void TQvOscilloscope::CheckDataFolder() {
    if (FSaveMethod != hvkSaveShowDialog) {
        const std::string folder = ExtractFilePath(ResolvedFileName());
        if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);
    }
    const std::string stored = ExtractFilePath(FFileName);
    if (stored.empty() || DirectoryExists(stored)) return;
    const std::unique_ptr<TNotAValidPathForm> form(New<TNotAValidPathForm>(this));
    form->PanelName = Caption();
    form->PanelType = GetDescription(ClassType());
    form->ShowModal();
    if (form->SetPathInPropertyPageRadioButton->Checked()) {
        CallSetup();
    } else if (form->UseDefaultProjectPathRadioButton->Checked() && FSaveMethod != hvkSaveShowDialog &&
               !DirectoryExists(stored)) {
        FFileName = GetDefaultDataDir() + ExtractFileName(FFileName);
    }
}
