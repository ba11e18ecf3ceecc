#pragma once
// Driver statuses as exceptions, the capability queries of a subsystem and the list of installed
// boards. The driver's constants, types and functions come with the driver headers.
#include <array>
#include <cstdint>
#include <string>

#include "drivers/acqdrv/acqdrv32.h"
#include "drivers/acqdrv/bufmem32.h"
#include "platform/core/exception.h"

class TStringList;

// The pseudo-board of the simulated module: it opens nothing.
extern const char* const rsSampleSource;

// A driver failure: the status and the driver's text for it as the message.
class EQvRkTrellion : public Exception {
    QV_CLASS(EQvRkTrellion, Exception)
public:
    EQvRkTrellion(uint32_t Code, std::string Message) : Exception(std::move(Message)), ErrorCode(Code) {}
    uint32_t ErrorCode = 0;
};

using TQvSubsystemCaps = std::array<uint32_t, 100>;
// The double capabilities QZSSCE_MAXTHROUGHPUT (61) to QZSSCE_BASECLOCK (67), from index 0.
using TQvSubsystemCapsEx = std::array<double, 7>;

// The driver's text of a status, as far as 255 characters hold it.
std::string DriverErrorText(uint32_t Code);
// Nothing for QZNOERROR; otherwise raises EQvRkTrellion with the code and the driver's text.
void CheckError(uint32_t Code);

// Every entry preset to 1, then read from the driver; statuses are ignored. Nothing when Board or
// Subsystem is 0.
void GetSubSystemCapabilities(uint32_t Board, uint32_t Subsystem, TQvSubsystemCaps& Caps);
// The same for the seven doubles, preset to 0.0.
void GetExtendedSubsystemCapabilities(uint32_t Board, uint32_t Subsystem, TQvSubsystemCapsEx& Caps);

// One line per entry of the driver's list Kind (QZENUM_...): for ranges "low high", else the value,
// in the number form of FormatSettings. Raises EQvRkTrellion when the driver refuses.
void GetSSCaps(uint32_t Subsystem, TStringList& List, int Kind);

// The installed boards and their drivers, then "SampleSource" in both lists when the enumeration
// succeeded or found no board. Any other failure leaves the lists as far as they were filled.
void GetBoards(TStringList& Names, TStringList& Drivers);
// What GetBoards leaves unsaid: raises EQvRkTrellion with the driver's status and text when the boards
// cannot be listed (a board file that cannot be read or is not valid, with its name and line).
void CheckBoards();
// Why a board is not installed: that the board file does not list it, with the file's name, or that
// no board file is set.
std::string NotInstalledReason(const std::string& Board);
