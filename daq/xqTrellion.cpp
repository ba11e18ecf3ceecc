/*
 * Turns driver statuses into exceptions and copies a subsystem's capabilities and the installed
 * boards into arrays and string lists. The enumerating functions hand the driver a callback with a
 * pointer to their lists as its context; the driver is done with both when its call returns, so a
 * pair on the stack is enough. GetBoards keeps quiet about a failed enumeration, and CheckBoards
 * enumerates again to raise it.
 */
#include "daq/xqTrellion.h"

#include <cstdlib>

#include "drivers/acqdrv/acqsim.h"

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"

const char* const rsSampleSource = "SampleSource";

std::string DriverErrorText(uint32_t Code) {
    // A buffer of its own per call: the read-out worker raises from another thread.
    char text[256] = "";
    qzDaGetErrorString(Code, text, sizeof text);
    return text;
}

void CheckError(uint32_t Code) {
    if (Code == QZNOERROR) return;
    throw EQvRkTrellion(Code, DriverErrorText(Code));
}

void GetSubSystemCapabilities(uint32_t Board, uint32_t Subsystem, TQvSubsystemCaps& Caps) {
    if (Board == 0 || Subsystem == 0) return;
    Caps.fill(1);
    // The driver refuses the indexes of the double capabilities without writing, so those entries
    // keep the preset 1.
    for (uint32_t i = 0; i < Caps.size(); ++i) qzDaGetSSCaps(Subsystem, i, Caps[i]);
}

void GetExtendedSubsystemCapabilities(uint32_t Board, uint32_t Subsystem, TQvSubsystemCapsEx& Caps) {
    if (Board == 0 || Subsystem == 0) return;
    Caps.fill(0.0);
    for (uint32_t i = 0; i < Caps.size(); ++i) qzDaGetSSCapsEx(Subsystem, QZSSCE_MAXTHROUGHPUT + i, Caps[i]);
}

namespace {

bool AddCapsLine(uint32_t List, double Value1, double Value2, void* Context) {
    auto* lines = static_cast<TStringList*>(Context);
    // The driver passes a range high end first: -10 to 10 arrives as 10 and -10 and is listed low
    // end first.
    if (List == QZENUM_RANGES)
        lines->Add(FloatToStr(Value2) + " " + FloatToStr(Value1));
    else
        lines->Add(FloatToStr(Value1));
    return true;
}

// No board installed is a list too: only "SampleSource".
bool Listed(ECODE Status) { return Status == QZNOERROR || Status == QZNOBOARDSINSTALLED; }

bool AddBoard(const std::string& BoardName, const std::string& DriverName, void* Context) {
    auto* lists = static_cast<std::pair<TStringList*, TStringList*>*>(Context);
    lists->first->Add(BoardName);
    lists->second->Add(DriverName);
    return true;
}

}  // namespace

void GetSSCaps(uint32_t Subsystem, TStringList& List, int Kind) {
    List.Clear();
    CheckError(qzDaEnumSSCaps(Subsystem, static_cast<uint32_t>(Kind), AddCapsLine, &List));
}

void GetBoards(TStringList& Names, TStringList& Drivers) {
    Names.Clear();
    Drivers.Clear();
    std::pair<TStringList*, TStringList*> lists{&Names, &Drivers};
    if (Listed(qzDaEnumBoards(AddBoard, &lists))) {
        Names.Add(rsSampleSource);
        Drivers.Add(rsSampleSource);
    }
}

void CheckBoards() {
    // Stopping at the first board loses nothing, since the driver has read the whole board file
    // before it calls back.
    const ECODE status = qzDaEnumBoards([](const std::string&, const std::string&, void*) { return false; }, nullptr);
    if (!Listed(status)) CheckError(status);
}

std::string NotInstalledReason(const std::string& Board) {
    const char* file = std::getenv(BoardFileVariable);
    if (!file || !*file) return "\"" + Board + "\": no board file is set (" + BoardFileVariable + ")";
    return "\"" + Board + "\" is not in the board file " + file;
}
