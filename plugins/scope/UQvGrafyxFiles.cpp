// The oscilloscope's data files: saving the last shown buffer as an RVX file with its description
// side-car and an optional text copy, and replaying a saved file on the chart.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "chart/UHVKDataObjects.h"
#include "chart/XqXAxis.h"
#include "framework/ULineRecorderConfirmDlg.h"
#include "framework/XqMeasData.h"
#include "framework/XqMeasureLinkEx.h"
#include "platform/core/filecontent.h"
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
#include "toolkit/UQvOutputGuard.h"
#include "toolkit/UQvZmFolderNotExist.h"
#include "toolkit/UTools.h"

namespace {
const char* const rsCannotCreateFile = "Cannot create file";
const char* const rsChannelsWithoutSamples = "Channels without samples";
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

// Where the side-car of a data file saved under Name goes: beside it, or in the current folder for a
// name without a folder.
std::string SideCarPath(const std::string& Name) {
    const bool hasFolder = Name.find_first_of("\\/") != std::string::npos;
    return (hasFolder ? Name : IncludeTrailingPathDelimiter(GetCurrentDir()) + Name) + SideCarExt;
}

// A failed step of a save: the file it is about and why.
struct TSaveFailure {
    std::string File;
    std::string Reason;
};

// Writes the data file's content into the file opened aside; false with the reason in Reason.
using TWriteData = std::function<bool(TFileAside& Data, std::string& Reason)>;
// The side-car's text for the data file written into Data (a stamp of it may be taken from Data's
// handle); no value for a save without a side-car.
using TSideCarFor = std::function<std::optional<std::string>(const TFileAside& Data)>;

// Replaces the data file Name and its side-car as a pair. Neither is ever written in place: where the
// folder takes no new file, or a sticky folder keeps the saver from replacing one of them, the save is
// refused before anything is written. Both are written aside and on the disk before either is
// installed, so a failure up to there keeps the old pair whole. The side-car goes first and the data
// file right after it, one flush of the folder for both: a kill between the two leaves the new side-car
// beside the old data file, which a replay tells by the stamp, never an old side-car (which may have
// none) beside the new data file. Without a side-car the old one goes first, for the same reason. The
// failure, if any, in Failure; one after the side-car's install says what was saved and what was not.
bool ReplaceDataFile(const std::string& Name, const TWriteData& WriteData, const TSideCarFor& SideCarFor,
                     TSaveFailure& Failure) {
    TFileAside data(Name, TInPlace::Refused);
    TFileAside sideCar(SideCarPath(Name), TInPlace::Refused);
    const auto fail = [&](const TFileAside& File, const std::string& Reason) {
        Failure = {File.FileName(), Reason.empty() ? File.Error() : Reason};
        return false;
    };
    std::string reason;
    if (!data.Open()) return fail(data, "");
    if (!sideCar.Open()) return fail(sideCar, "");
    if (!WriteData(data, reason)) return fail(data, reason);
    if (!data.Prepare()) return fail(data, "");
    const std::optional<std::string> text = SideCarFor(data);
    if (text) {
        if (!(sideCar.Write(*text) && sideCar.Install())) return fail(sideCar, "");
    } else if (::unlink(sideCar.FileName().c_str()) != 0 && errno != ENOENT) {
        return fail(sideCar, std::strerror(errno));
    }
    if (!data.Install()) {
        const std::string sideCarDone = text ? " was saved, " : " was removed, ";
        return fail(data, data.Error() + "; " + sideCar.FileName() + sideCarDone + Name + " was not");
    }
    data.Commit();
    // Its folder once more: nothing is left to flush where it is the data file's, as it is unless a
    // link put the side-car elsewhere.
    if (text) sideCar.Commit();
    return true;
}

// Why FileName cannot name a data file of the project, empty when it can. A relative name stays in
// the project's folder: one that begins at the root or a drive, or whose ".." parts lead above the
// folder, would put the file wherever the user may write.
std::string FileNameFault(const std::string& FileName) {
    const std::string name = NormalizePathDelimiters(FileName);
    if (ExtractFileName(name).empty()) return "the FileName is empty; a data file needs a name";
    // Dots alone before the extension (".rvx", or "..-x" of a "../x" whose "/" became "-") would give a
    // hidden file without the user's name.
    if (ChangeFileExt(ExtractFileName(name), "").find_first_not_of('.') == std::string::npos)
        return "the FileName \"" + FileName + "\" leaves no name before its extension";
    const std::string outside = "the FileName \"" + FileName + "\" leads out of the project's folder, which " +
                                "holds the data files";
    const bool drive = name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
    if (name.front() == '/' || drive) return outside;
    int depth = 0;
    for (size_t from = 0; from <= name.size();) {
        const size_t slash = std::min(name.find('/', from), name.size());
        const std::string part = name.substr(from, slash - from);
        if (part == "..") {
            if (--depth < 0) return outside;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        from = slash + 1;
    }
    return "";
}

// Copies the file open as From into To whole; false with the reason.
bool CopyInto(int From, TFileAside& To, std::string& Reason) {
    std::vector<char> block(1 << 20);
    for (off_t at = 0;;) {
        const ssize_t n = pread(From, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Reason = std::string("Cannot read the shown file: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        if (!To.Write(block.data(), static_cast<size_t>(n))) return false;
        at += n;
    }
}
}  // namespace

std::string TQvOscilloscope::ResolvedFileName() const { return NormalizePathDelimiters(ExtendFilename(FFileName)); }

void TQvOscilloscope::ShowSaveMessage(const std::string& Caption, const std::string& Name, const std::string& Text) {
    // A panel without a description is named by its name (or kind), so the message says whose save it is.
    std::string panel = ObjectDescription().empty() ? this->Name() : ObjectDescription();
    if (panel.empty()) panel = GetDescription(ClassType());
    TransparentMessageBox(this, panel + " : " + Caption, Name, Text, "", rsOk, "", 2);
}

void TQvOscilloscope::ShowCannotCreateFile(const std::string& Name, const std::string& Reason) {
    ShowSaveMessage(rsCannotCreateFile, Name, Reason.empty() ? "" : ": " + Reason);
}

void TQvOscilloscope::ShowChannelsLeftOut(const std::string& Name, const std::string& Channels) {
    ShowSaveMessage(rsChannelsWithoutSamples, Name, ": " + Channels + " came without samples and are not in it");
}

bool TQvOscilloscope::SaveFolderReady(std::string& Name) {
    Name = ChangeFileExt(ResolvedFileName(), ".rvx");
    const std::string folder = ExtractFilePath(Name);
    std::string why;
    if (folder.empty() || DirectoryExists(folder) || ForceDirectories(folder, &why)) return true;
    EventFire(oCantWrite, xqecUserEvent, std::string(rsCannotCreateDirectory) + " \"" + folder + "\": " + why);
    return false;
}

void TQvOscilloscope::DoSaveBuffer() {
    if (FSaveMethod != hvkSaveShowDialog) {
        if (const std::string fault = FileNameFault(FFileName); !fault.empty()) {
            ShowCannotCreateFile(ChangeFileExt(ResolvedFileName(), ".rvx"), fault);
            return;
        }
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
                // A file the program runs on (the open project, the board file) is named as such.
                const std::string role = OutputFileRole(name);
                dialog->Label2->SetCaption((role.empty() ? std::string() : "It is " + role + ". ") +
                                           "Overwrite existing file?");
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
        ShowCannotCreateFile(Name, "no capture covers every curve yet");
        return;
    }
    // A chunk holds at least one sample (a file with an empty one reads as no data at all): a channel
    // that came without samples, such as a collector's missing source or an inhibited entry, is left
    // out and told; a capture of no sample is no data file.
    std::vector<size_t> written;
    std::string empty;
    for (size_t k = 0; k < FChannelObjects.size(); ++k) {
        if (!FDataCopies[k].empty()) written.push_back(k);
        else empty += (empty.empty() ? "" : ", ") + ("\"" + FChannelObjects[k]->Name + "\"");
    }
    if (written.empty() || (FUseTimeChannel && FTimeCopy.empty())) {
        ShowCannotCreateFile(Name, "the capture holds no sample");
        return;
    }
    std::vector<TColor> colors = SelectedColors();
    if (written.size() < FChannelObjects.size()) {
        std::vector<TColor> kept;
        for (size_t k : written) {
            const auto j = static_cast<size_t>(FObjectPositions[k]);
            if (j < colors.size()) kept.push_back(colors[j]);
        }
        colors = kept;
    }
    const auto writeData = [&](TFileAside& Data, std::string& Reason) {
        const std::unique_ptr<THVKFileWriter> writer(New<THVKFileWriter>());
        // A chunk holds the samples as they came, so it carries their unit, not the axis's dB.
        auto add = [&](const THVKDataObject* o, const std::string& Unit, bool isX, int xRef) {
            writer->AddChannel(5, isX, xRef, o->Scale, o->Offset, o->YMin, o->YMax, Unit, o->Name, o->XStart,
                               o->XStep);
        };
        if (FUseTimeChannel) add(FTimeDataObject, FTimeDataObject->Unit, true, -1);
        for (size_t k : written) add(FChannelObjects[k], FSampleUnits[k], false, FUseTimeChannel ? 0 : -1);
        if (!writer->OpenToWrite(ChangeFileExt(Name, ""))) {
            Reason = writer->Error();
            return false;
        }
        bool ok = true;
        int channel = 0;
        if (FUseTimeChannel) ok = writer->AddData(channel++, FTimeCopy.data(), static_cast<int>(FTimeCopy.size()));
        for (size_t i = 0; ok && i < written.size(); ++i) {
            const std::vector<double>& copy = FDataCopies[written[i]];
            ok = writer->AddData(channel++, copy.data(), static_cast<int>(copy.size()));
        }
        if (!ok) Reason = std::string("Cannot write the channel data: ") + std::strerror(errno);
        return ok && writer->CombineInto(Data);
    };
    const auto sideCarFor = [&](const TFileAside& Data) -> std::optional<std::string> {
        return SideCarText(FRVXFileDescription, colors, DataFileStamp(Data.Handle()));
    };
    TSaveFailure failure;
    if (!ReplaceDataFile(Name, writeData, sideCarFor, failure)) {
        ShowCannotCreateFile(failure.File, failure.Reason);
        return;
    }
    FLastFile = Name;
    if (!empty.empty()) ShowChannelsLeftOut(Name, empty);
    if (!FSaveAsAscii) return;
    const std::string text = ChangeFileExt(Name, ".txt");
    // A data file saved under a ".txt" name (as a dialog may answer) keeps its name for itself.
    if (text == Name) {
        ShowCannotCreateFile(text, "the text copy would replace the data file of that name");
        return;
    }
    try {
        const std::unique_ptr<THVKDataObjectsRVX> reader(New<THVKDataObjectsRVX>(Name));
        const TFormatSettingsGuard dot('.');
        reader->DumpToAscii(text, "\t");
    } catch (const std::exception& e) {
        ShowCannotCreateFile(text, e.what());
    }
}

std::vector<std::string> TQvOscilloscope::FilesOfSave(const std::string& Name) const {
    if (FPlayedFile && FPlayedReader) {
        if (SameFile(FLastFile, Name)) return {};
        return {Name, SideCarPath(Name)};
    }
    std::vector<std::string> files{Name, SideCarPath(Name)};
    const std::string text = ChangeFileExt(Name, ".txt");
    if (FSaveAsAscii && text != Name) files.push_back(text);
    return files;
}

std::vector<std::string> TQvOscilloscope::OwnSavedFiles() const {
    if ((FSaveMethod != hvkSaveUseName && FSaveMethod != hvkSaveUseNameWarning) || !FileNameFault(FFileName).empty())
        return {};
    return FilesOfSave(ChangeFileExt(ResolvedFileName(), ".rvx"));
}

void TQvOscilloscope::SaveBuffer(const std::string& FileName) {
    const std::string Name = NormalizePathDelimiters(FileName);
    // A name is checked as it is decided: a file that the program keeps from the panel's saves (one it
    // runs on, or another output of the run) is refused before anything is written.
    for (const std::string& file : FilesOfSave(Name)) {
        if (const std::string refusal = OutputRefusal(file); !refusal.empty()) {
            ShowCannotCreateFile(file, refusal);
            return;
        }
    }
    try {
        if (FPlayedFile && FPlayedReader) {
            // Copying a file onto itself would empty it. The copy is of the file shown, read where the
            // reader has it open, with its side-car only where that belongs to it. The side-car is saved
            // anew with the copy's stamp, as a fresh save's is: one saved before there were stamps must
            // not go in first without one, beside whatever data file the name still has.
            if (!SameFile(FLastFile, Name)) {
                const int shown = FPlayedReader->FileHandle();
                const auto copy = [shown](TFileAside& Data, std::string& Reason) { return CopyInto(shown, Data, Reason); };
                const auto sideCarFor = [this](const TFileAside& Data) -> std::optional<std::string> {
                    TSideCar sideCar;
                    if (!FSideCarShown ||
                        !ReadSideCar(FLastFile + SideCarExt, FPlayedReader->GetDataObjectCount(), sideCar))
                        return std::nullopt;
                    const std::string stamp = DataFileStamp(Data.Handle());
                    if (!sideCar.DataStamp.empty() && sideCar.DataStamp != stamp) return std::nullopt;
                    return SideCarText(sideCar.Description, sideCar.Colors, stamp);
                };
                TSaveFailure failure;
                if (!ReplaceDataFile(Name, copy, sideCarFor, failure)) {
                    ShowCannotCreateFile(failure.File, failure.Reason);
                    return;
                }
            }
            FLastFile = Name;
            return;
        }
        WriteDataFile(Name);
    } catch (const std::exception& e) {
        ShowCannotCreateFile(Name, e.what());
    }
}

std::vector<TColor> TQvOscilloscope::SideCarColors(const std::string& Name, const THVKDataObjectsRVX& Reader) {
    const std::string file = Name + SideCarExt;
    std::string caption, text;
    try {
        TSideCar sideCar;
        if (!ReadSideCar(file, Reader.GetDataObjectCount(), sideCar)) return {};
        if (sideCar.DataStamp.empty() || sideCar.DataStamp == DataFileStamp(Reader.FileHandle())) {
            FSideCarShown = true;
            return sideCar.Colors;
        }
        caption = "Description ignored";
        text = file + " was saved with another data file";
    } catch (const std::exception& e) {
        caption = "Can't open file";
        text = std::string(e.what());
    }
    TransparentMessageBox(this, caption, text, "; " + Name + " is shown without it.", "", rsOk, "", 2);
    return {};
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
    // Nothing of the display changes before the reader took the file: a refused one leaves it as it was.
    std::string caption;
    std::string text;
    switch (IsValidRVXFile(name)) {
        case fvValid:
            try {
                std::unique_ptr<THVKDataObjectsRVX> reader(New<THVKDataObjectsRVX>(name));
                // No writer makes a file of more: such a file is no capture, and a chart of its
                // thousands of curves would not be one to read.
                if (reader->GetDataObjectCount() > HVKMaxChannels)
                    throw EHVKFileMap("More than " + std::to_string(HVKMaxChannels) + " channels");
                // Nor is a file without chunks: an empty chart would say nothing of why.
                if (reader->GetDataObjectCount() == 0) throw EHVKFileMap(RVXHoldsNoData);
                FSideCarShown = false;
                // A cut capture is shown as far as it goes, and what it lacks is told.
                const std::string cut = RVXCutText(reader->Cut());
                if (!cut.empty())
                    TransparentMessageBox(this, "Incomplete file", name + ": " + cut, "; it is shown as far as it goes.",
                                          "", rsOk, "", 2);
                const std::vector<TColor> colors = SideCarColors(name, *reader);
                ClearChart();
                FPlayedReader = std::move(reader);
                FPlayedFile = true;
                FLastFile = name;
                // The visibilities stay the live curves' (a played file's curves have none of their own),
                // for the live display after it and for the project saved meanwhile.
                PlayRecordedDataFile(colors);
                FormatYAxis();
                InitializeCursorPanel();
                FChart->UnZoom();
                FZoomed = false;
                FRelayout = true;
                UpdateBandAxisProperties();
                return;
            } catch (const std::exception& e) {
                caption = "Invalid File Format";
                text = name + ": " + e.what();
            }
            break;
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
            text = name + ": " + MissingFileReason(name);
            break;
    }
    TransparentMessageBox(this, caption, text, "", "", rsOk, "", 2);
    FLastFile = fallback;
    // A played file shown before gives way to the live display, as after "Clear display".
    if (FPlayedFile) ClearDisplay();
}

void TQvOscilloscope::PlayRecordedDataFile(const std::vector<TColor>& Colors) {
    const TCursor savedCursor = Screen->Cursor;
    Screen->Cursor = crHourGlass;
    try {
        const int count = FPlayedReader->GetDataObjectCount();
        FdBReference.assign(static_cast<size_t>(count), 0.0);
        FdBFactor.assign(static_cast<size_t>(count), 0.0);
        size_t nextColor = 0;
        const THVKDataObject* xChannel = nullptr;
        for (int j = 0; j < count; ++j) {
            THVKDataObject* o = FPlayedReader->GetDataObject(static_cast<uint32_t>(j));
            if (nextColor < Colors.size() && !o->IsXChannel) o->LineColor = Colors[nextColor++];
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
    if (FSaveMethod != hvkSaveShowDialog && FileNameFault(FFileName).empty()) {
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
