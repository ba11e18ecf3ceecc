#pragma once
// The board driver library: boards, their subsystems, settings, buffer queues and acquisition.
//
// The boards are simulated. They are described by a board file, an ini file named by the
// environment variable QV_BOARD_FILE (no variable: no boards installed). Its form:
//
//   [Board:Demo-16]              ; one section per board, in the order the enumeration lists them
//   Driver=DEMO16                ; the driver name (required)
//   AD=1                         ; element counts: AD, DA, DIN, DOUT, SRL, CT (default 0)
//   [Demo-16:AD0]                ; a subsystem: board name, ":", type, element
//   QZSSC_MAXSECHANS=16          ; any capability by its name (see TQZSSC), integers and doubles
//   QZSSCE_MAXTHROUGHPUT=100000
//   Ranges=-10 10; 0 10          ; range list: low high pairs (default -10 10)
//   Gains=1 2 4 8                ; gain list (default 1)
//   Resolutions=12 16            ; resolutions in bits (default 12)
//   Filters=10 1000              ; cut-off frequencies (default none)
//   Signal.3=square 5 2.5 0.5    ; the signal at channel 3 in volts: sine|square f amplitude [offset], or dc value
//   [Demo-16:DOUT0]              ; a digital-output subsystem
//   QZSSC_NUMCHANNELS=2          ; two ports
//   Resolutions=8                ; of 8 bits each
//
// Every line is a section header, a key of a section, a comment (";") or blank; a file with any other
// line is not valid. Numbers are written with ".". A capability that is not given has the value of a
// plain 16-channel analog-input subsystem, or of a digital-output subsystem of one 8-bit port that
// supports single values (see the board file reader); the other types start without capabilities.
// Every channel without a Signal key carries a sine of (channel + 1) Hz and 1 V amplitude. A board
// has at most 64 elements of a type, 1024 channels (QZSSC_MAXSECHANS, QZSSC_MAXDICHANS,
// QZSSC_NUMCHANNELS, the channel of a Signal key), channel lists of 4096 entries (QZSSC_CGLDEPTH) and
// lists (Ranges, Gains, Resolutions, Filters) of as many; a gain is from 1E-9 to 2147483647; a
// QZSSCE_MAXTHROUGHPUT above 0 and at most 50000000 samples a second, what the simulation delivers on
// a machine of two cores; a file that claims more is not valid. So is a file that contradicts itself: QZSSCE_MINTHROUGHPUT above
// QZSSCE_MAXTHROUGHPUT, a range whose low end is not below its high end, a Signal key of a channel
// beyond QZSSC_NUMCHANNELS (which is QZSSC_MAXSECHANS unless given), a key given again in its section
// (or in a second header of it) with another value. Only a regular file of up to 16 MB is read. The error texts of
// QZBOARDFILE and QZBOARDFILEFORMAT name the file, the line and what is wrong with it, a control
// character of a name shown as \xNN.
//
// Every function answers a status; 0 is QZNOERROR, and nothing else leaves it: what is raised inside,
// a callback's exception too, answers QZNOMEMORY or QZINTERNAL. Order of use: enumerate, open board
// and subsystem, read capabilities, set and configure, queue buffers, register a window, start; per
// message fetch and requeue a buffer; stop or abort, flush and free buffers, release the
// subsystem, close the board. Handles are numbers that are never reused; 0 is none.
//
// While a subsystem runs, a driver thread fills the queued buffers at the clock rate (the sum over
// the channel list) and posts its messages to the registered window: a filled buffer moves to the
// filled side with QZMSG_BUFFERDONE; a stop fills the buffer being filled at once (the signals are
// known ahead), posts QZMSG_BUFFERDONE for it when it had begun and then QZMSG_QUEUESTOPPED, and the
// subsystem is free for a start when qzDaStop returns; when a sample is due and no buffer is queued
// the acquisition ends with QZMSG_OVERRUN while filled buffers wait to be fetched, else with
// QZMSG_QUEUEDONE. A start that gets no thread answers QZNOTHREAD.
//
// Single values (data flow QZ_DF_SINGLEVALUE, configured, on a subsystem that supports them): an
// analog input answers the code of its signal at the time since the subsystem was opened; a
// digital output takes a value of its resolution's bits and keeps it.
#include <cstdint>
#include <string>

#include "platform/ui/messages.h"

using ECODE = uint32_t;
using HDEV = uint32_t;
using HDASS = uint32_t;
using HBUF = uint32_t;

// X(code, name, text): the driver's statuses and their error texts.
#define QZ_STATUS_LIST(X)                                                               \
    X(0, QZNOERROR, "No error")                                                         \
    X(1, QZBADBOARD, "Invalid board handle")                                            \
    X(2, QZBADSUBSYSTEM, "Invalid subsystem handle")                                    \
    X(3, QZBADELEMENT, "The board has no such subsystem element")                       \
    X(4, QZBADSSTYPE, "Invalid subsystem type")                                         \
    X(5, QZSSINUSE, "Subsystem already in use")                                         \
    X(6, QZBADCAPINDEX, "Invalid capability index")                                     \
    X(7, QZBADLIST, "Invalid capability list")                                          \
    X(8, QZBADCHANNEL, "Invalid channel number")                                        \
    X(9, QZBADCHANNELTYPE, "Channel type not supported")                                \
    X(10, QZBADENCODING, "Encoding not supported")                                      \
    X(11, QZBADCLOCKSOURCE, "Clock source not supported")                               \
    X(12, QZBADDATAFLOW, "Data flow not supported")                                     \
    X(13, QZBADTRIGGER, "Trigger source not supported")                                 \
    X(14, QZBADRETRIGGER, "Retrigger source not supported")                             \
    X(15, QZBADRETRIGGERMODE, "Retrigger mode not supported")                           \
    X(16, QZBADFREQUENCY, "Clock frequency out of range")                               \
    X(17, QZBADRETRIGGERFREQ, "Retrigger frequency out of range")                       \
    X(18, QZBADDIVIDER, "Invalid clock divider")                                        \
    X(19, QZBADDMA, "Invalid number of DMA channels")                                   \
    X(20, QZBADRESOLUTION, "Resolution not supported")                                  \
    X(21, QZBADRANGE, "Range not supported")                                            \
    X(22, QZALREADYRUNNING, "Subsystem is already running")                             \
    X(23, QZNOTRUNNING, "Subsystem is not running")                                     \
    X(24, QZNOTCONFIGURED, "Subsystem is not configured")                               \
    X(25, QZBADFILTER, "Filter not supported")                                          \
    X(26, QZBADMULTISCAN, "Invalid multiscan count")                                    \
    X(27, QZNOTRIGSCAN, "Triggered scan not supported")                                 \
    X(28, QZBADLISTSIZE, "Invalid channel-list size")                                   \
    X(29, QZBADLISTENTRY, "Invalid channel-list entry")                                 \
    X(30, QZNOINHIBIT, "Channel-list inhibit not supported")                            \
    X(31, QZBADGAIN, "Gain not supported")                                              \
    X(32, QZNOPROGRAMGAIN, "Programmable gain not supported")                           \
    X(33, QZBADBUFFER, "Invalid buffer handle")                                         \
    X(34, QZBUFFERINUSE, "Buffer is already queued")                                    \
    X(35, QZBADBUFFERWIDTH, "Buffer sample width does not fit the subsystem")           \
    X(36, QZNOBUFFERS, "No buffers queued")                                             \
    X(37, QZBADWINDOW, "Invalid window handle")                                         \
    X(38, QZNOTSUPPORTED, "Function not supported by this subsystem")                   \
    X(39, QZBADPARAMETER, "Invalid parameter")                                          \
    X(40, QZNOMEMORY, "Not enough memory")                                              \
    X(41, QZTIMEOUT, "Operation timed out")                                             \
    X(42, QZNOSINGLEVALUE, "Single-value operation not supported")                      \
    X(43, QZNOCONTINUOUS, "Continuous operation not supported")                         \
    X(44, QZWRONGDATAFLOW, "Operation not allowed in this data flow")                   \
    X(45, QZBADDATAWIDTH, "Invalid data width")                                         \
    X(46, QZOVERRUN, "Data overrun")                                                    \
    X(47, QZUNDERRUN, "Data underrun")                                                  \
    X(48, QZDEVICEBUSY, "Device busy")                                                  \
    X(49, QZDEVICEREMOVED, "Device removed")                                            \
    X(50, QZINTERNAL, "Internal driver error")                                          \
    X(60, QZNODRIVER, "Board driver not found")                                         \
    X(61, QZDRIVERVERSION, "Board driver version mismatch")                             \
    X(62, QZBADBOARDNAME, "Board name not found")                                       \
    X(63, QZBOARDOPEN, "Board is already open")                                         \
    X(64, QZBOARDNOTOPEN, "Board is not open")                                          \
    X(65, QZBOARDFILE, "Board file cannot be read")                                     \
    X(66, QZBOARDFILEFORMAT, "Board file is not valid")                                 \
    X(67, QZNOHARDWARE, "Board hardware does not respond")                              \
    X(68, QZBADIOADDRESS, "Invalid I/O address")                                        \
    X(69, QZBADIRQ, "Invalid interrupt")                                                \
    X(70, QZIRQINUSE, "Interrupt already in use")                                       \
    X(71, QZBADDMACHANNEL, "Invalid DMA channel")                                       \
    X(72, QZDMAINUSE, "DMA channel already in use")                                     \
    X(73, QZDMAERROR, "DMA transfer error")                                             \
    X(74, QZEEPROMERROR, "EEPROM read error")                                           \
    X(75, QZCALIBRATION, "Calibration data not valid")                                  \
    X(76, QZFIRMWARE, "Firmware cannot be loaded")                                      \
    X(77, QZPOWER, "Board power failure")                                               \
    X(78, QZNOBOARDSINSTALLED, "No boards installed")                                   \
    X(79, QZTOOMANYBOARDS, "Too many boards")                                           \
    X(80, QZCONFIGMISSING, "Board configuration missing")                               \
    X(81, QZRESOURCE, "System resource unavailable")                                    \
    X(82, QZLOCKMEMORY, "Buffer memory cannot be locked")                               \
    X(83, QZMAPMEMORY, "Buffer memory cannot be mapped")                                \
    X(84, QZBUFFERALIGN, "Buffer memory misaligned")                                    \
    X(85, QZTOOMANYBUFFERS, "Too many buffers")                                         \
    X(86, QZBUFFERQUEUE, "Buffer queue error")                                          \
    X(87, QZFIFOOVERFLOW, "Hardware FIFO overflow")                                     \
    X(88, QZFIFOUNDERFLOW, "Hardware FIFO underflow")                                   \
    X(89, QZCLOCKERROR, "Clock error")                                                  \
    X(90, QZEXTCLOCKMISSING, "External clock missing")                                  \
    X(91, QZTRIGGERERROR, "Trigger error")                                              \
    X(92, QZTRIGGERMISSED, "Trigger missed")                                            \
    X(93, QZGATEERROR, "Gate error")                                                    \
    X(94, QZCOUNTERINUSE, "Counter already in use")                                     \
    X(95, QZBADCOUNTERMODE, "Counter mode not supported")                               \
    X(96, QZBADPULSEWIDTH, "Invalid pulse width")                                       \
    X(97, QZBADPULSETYPE, "Invalid pulse type")                                         \
    X(98, QZBADGATETYPE, "Invalid gate type")                                           \
    X(99, QZNOCASCADE, "Counter cascading not supported")                               \
    X(100, QZSYNCERROR, "Synchronous operation error")                                  \
    X(101, QZNOSIMULTANEOUS, "Simultaneous start not supported")                        \
    X(102, QZBADSSLIST, "Invalid simultaneous-start list")                              \
    X(103, QZSSLISTFULL, "Simultaneous-start list full")                                \
    X(104, QZBADTHRESHOLD, "Threshold out of range")                                    \
    X(105, QZBADOUTPUTVALUE, "Output value out of range")                               \
    X(106, QZNOWAVEFORM, "Waveform generation not supported")                           \
    X(107, QZBADDIGITALIOLIST, "Invalid digital I/O list value")                        \
    X(108, QZNOEXPANSION, "Expansion board not found")                                  \
    X(109, QZSERIALERROR, "Serial line error")                                          \
    X(110, QZBADBAUDRATE, "Invalid baud rate")                                          \
    X(111, QZBADPARITY, "Invalid parity")                                               \
    X(112, QZBADSTOPBITS, "Invalid stop bits")                                          \
    X(113, QZSERIALTIMEOUT, "Serial line timed out")                                    \
    X(114, QZTEMPERATURE, "Board temperature out of range")                             \
    X(115, QZOPENINPUT, "Open input detected")                                          \
    X(116, QZOVERVOLTAGE, "Input over-voltage")                                         \
    X(117, QZLOCKFAILED, "Driver lock failed")                                          \
    X(118, QZNOTHREAD, "Driver thread cannot be started")                               \
    X(119, QZNOMESSAGE, "Notification cannot be posted")                                \
    X(120, QZNOLICENSE, "Driver licence missing")                                       \
    X(121, QZCANCELLED, "Operation cancelled")                                          \
    X(200, QZDMBADBUFFER, "Invalid buffer")                                             \
    X(201, QZDMNOMEMORY, "Buffer memory cannot be allocated")                           \
    X(202, QZDMBADSIZE, "Invalid buffer size")                                          \
    X(203, QZDMBADWIDTH, "Invalid sample width")                                        \
    X(204, QZDMBADFLAGS, "Invalid buffer flags")                                        \
    X(205, QZDMINUSE, "Buffer is in use by a subsystem")                                \
    X(206, QZDMLOCKED, "Buffer is locked")                                              \
    X(207, QZDMNOTLOCKED, "Buffer is not locked")                                       \
    X(208, QZDMBADOFFSET, "Offset beyond the buffer")                                   \
    X(209, QZDMBADCOUNT, "Sample count beyond the buffer")                              \
    X(210, QZDMCOPY, "Buffer copy failed")                                              \
    X(211, QZDMFILE, "Buffer file error")                                               \
    X(212, QZDMFILEOPEN, "Buffer file cannot be opened")                                \
    X(213, QZDMFILEWRITE, "Buffer file cannot be written")                              \
    X(214, QZDMFILEREAD, "Buffer file cannot be read")                                  \
    X(215, QZDMBADLIST, "Invalid buffer list")                                          \
    X(216, QZDMLISTFULL, "Buffer list full")                                            \
    X(217, QZDMLISTEMPTY, "Buffer list empty")                                          \
    X(218, QZDMRESIZE, "Buffer cannot be resized")                                      \
    X(219, QZDMINTERNAL, "Internal buffer-memory error")

#define QZ_STATUS_CONSTANT(code, name, text) constexpr ECODE name = code;
QZ_STATUS_LIST(QZ_STATUS_CONSTANT)
#undef QZ_STATUS_CONSTANT

// Subsystem types, and the element counts of a board in the same order.
enum TQzSS : uint32_t { QZSS_AD, QZSS_DA, QZSS_DIN, QZSS_DOUT, QZSS_SRL, QZSS_CT };
enum TQZDC : uint32_t {
    QZDC_ADELEMENTS,
    QZDC_DAELEMENTS,
    QZDC_DINELEMENTS,
    QZDC_DOUTELEMENTS,
    QZDC_SRLELEMENTS,
    QZDC_CTELEMENTS
};
constexpr uint32_t QZSS_COUNT = 6;

// X(index, name): the subsystem capabilities. qzDaGetSSCaps reads 0 to 99 as integers,
// qzDaGetSSCapsEx reads the QZSSCE_ ones (61 to 72) as doubles.
#define QZ_CAPS_LIST(X)                                     \
    X(0, QZSSC_MAXSECHANS)                                  \
    X(1, QZSSC_MAXDICHANS)                                  \
    X(2, QZSSC_NUMCHANNELS)                                 \
    X(3, QZSSC_CGLDEPTH)                                    \
    X(4, QZSSC_NUMGAINS)                                    \
    X(5, QZSSC_NUMRANGES)                                   \
    X(6, QZSSC_NUMFILTERS)                                  \
    X(7, QZSSC_NUMRESOLUTIONS)                              \
    X(8, QZSSC_NUMDMACHANS)                                 \
    X(9, QZSSC_NUMEXTRATRIGGERS)                            \
    X(10, QZSSC_SUP_SINGLEVALUE)                            \
    X(11, QZSSC_SUP_CONTINUOUS)                             \
    X(12, QZSSC_SUP_CONTINUOUS_PRETRIG)                     \
    X(13, QZSSC_SUP_CONTINUOUS_ABOUTTRIG)                   \
    X(14, QZSSC_SUP_PROGRAMGAIN)                            \
    X(15, QZSSC_SUP_CHANNELLIST_INHIBIT)                    \
    X(16, QZSSC_SUP_RANGEPERCHANNEL)                        \
    X(17, QZSSC_SUP_SINGLEENDED)                            \
    X(18, QZSSC_SUP_DIFFERENTIAL)                           \
    X(19, QZSSC_SUP_BINARY)                                 \
    X(20, QZSSC_SUP_2SCOMP)                                 \
    X(21, QZSSC_SUP_INTCLOCK)                               \
    X(22, QZSSC_SUP_EXTCLOCK)                               \
    X(23, QZSSC_SUP_SOFTTRIG)                               \
    X(24, QZSSC_SUP_EXTERNTRIG)                             \
    X(25, QZSSC_SUP_ANALOGEVENTTRIG)                        \
    X(26, QZSSC_SUP_DIGITALEVENTTRIG)                       \
    X(27, QZSSC_SUP_TIMEREVENTTRIG)                         \
    X(28, QZSSC_SUP_THRESHTRIGPOS)                          \
    X(29, QZSSC_SUP_THRESHTRIGNEG)                          \
    X(30, QZSSC_SUP_TRIGSCAN)                               \
    X(31, QZSSC_SUP_RETRIGGER_INTERNAL)                     \
    X(32, QZSSC_SUP_RETRIGGER_SCAN_PER_TRIGGER)             \
    X(33, QZSSC_SUP_RETRIGGER_EXTRA)                        \
    X(34, QZSSC_SUP_DMA)                                    \
    X(35, QZSSC_SUP_GAPFREE_NODMA)                          \
    X(36, QZSSC_SUP_GAPFREE_SINGLEDMA)                      \
    X(37, QZSSC_SUP_GAPFREE_DUALDMA)                        \
    X(38, QZSSC_SUP_BUFFERING)                              \
    X(39, QZSSC_SUP_WRPSINGLE)                              \
    X(40, QZSSC_SUP_WRPMULTIPLE)                            \
    X(41, QZSSC_SUP_INPROCESSFLUSH)                         \
    X(42, QZSSC_SUP_SIMULTANEOUS_SH)                        \
    X(43, QZSSC_SUP_SIMULTANEOUS_START)                     \
    X(44, QZSSC_SUP_PAUSE)                                  \
    X(45, QZSSC_SUP_POSTMESSAGE)                            \
    X(46, QZSSC_SUP_CASCADING)                              \
    X(47, QZSSC_SUP_CTMODE_COUNT)                           \
    X(48, QZSSC_SUP_CTMODE_RATE)                            \
    X(49, QZSSC_SUP_CTMODE_ONESHOT)                         \
    X(50, QZSSC_SUP_CTMODE_ONESHOT_RPT)                     \
    X(51, QZSSC_SUP_PLS_HIGH2LOW)                           \
    X(52, QZSSC_SUP_PLS_LOW2HIGH)                           \
    X(53, QZSSC_SUP_GATE_NONE)                              \
    X(54, QZSSC_SUP_GATE_HIGH_LEVEL)                        \
    X(55, QZSSC_SUP_GATE_LOW_LEVEL)                         \
    X(56, QZSSC_SUP_INTERRUPT)                              \
    X(57, QZSSC_SUP_FIFO)                                   \
    X(58, QZSSC_FIFO_SIZE)                                  \
    X(59, QZSSC_SUP_SYNCHRONOUS_DIGITALIO)                  \
    X(60, QZSSC_MAX_DIGITALIOLIST_VALUE)                    \
    X(61, QZSSCE_MAXTHROUGHPUT)                             \
    X(62, QZSSCE_MINTHROUGHPUT)                             \
    X(63, QZSSCE_MAXRETRIGGER)                              \
    X(64, QZSSCE_MINRETRIGGER)                              \
    X(65, QZSSCE_MAXCLOCKDIVIDER)                           \
    X(66, QZSSCE_MINCLOCKDIVIDER)                           \
    X(67, QZSSCE_BASECLOCK)                                 \
    X(68, QZSSCE_RANGELOW)                                  \
    X(69, QZSSCE_RANGEHIGH)                                 \
    X(70, QZSSCE_FILTER)                                    \
    X(71, QZSSCE_GAIN)                                      \
    X(72, QZSSCE_RESOLUTION)                                \
    X(73, QZSSC_SUP_EXP2896)                                \
    X(74, QZSSC_SUP_EXP727)                                 \
    X(75, QZSSC_SUP_SINGLEVALUE_AUTORANGE)                  \
    X(76, QZSSC_SUP_WAVEFORM_MODE)                          \
    X(77, QZSSC_SUP_FIXED_PATTERN)                          \
    X(78, QZSSC_SUP_THRESHOLD)                              \
    X(79, QZSSC_SUP_INPUT_COUPLING_AC)                      \
    X(80, QZSSC_SUP_INPUT_COUPLING_DC)                      \
    X(81, QZSSC_SUP_CURRENT_SOURCE)                         \
    X(82, QZSSC_SUP_SERIAL)                                 \
    X(83, QZSSC_SUP_INTERRUPT_ON_CHANGE)                    \
    X(84, QZSSC_SUP_QUADRATURE)                             \
    X(85, QZSSC_SUP_MEASURE)                                \
    X(86, QZSSC_SUP_UP_DOWN)                                \
    X(87, QZSSC_SUP_CTMODE_MEASURE)                         \
    X(88, QZSSC_SUP_CTMODE_UP_DOWN)                         \
    X(89, QZSSC_SUP_GATE_RISING)                            \
    X(90, QZSSC_SUP_GATE_FALLING)                           \
    X(91, QZSSC_SUP_CLOCK_RISING)                           \
    X(92, QZSSC_SUP_CLOCK_FALLING)                          \
    X(93, QZSSC_SUP_MUTE)                                   \
    X(94, QZSSC_SUP_DATA_FLOW_CONTROL)                      \
    X(95, QZSSC_SUP_TEMPERATURE)                            \
    X(96, QZSSC_SUP_CJC)                                    \
    X(97, QZSSC_SUP_THERMOCOUPLE)                           \
    X(98, QZSSC_SUP_RTD)                                    \
    X(99, QZSSC_SUP_STRAIN)                                 \
    X(100, QZSSC_VARIABLE_PULSE_WIDTH)                      \
    X(101, QZSSC_FIXED_PULSE_WIDTH)

#define QZ_CAPS_ENUMERATOR(index, name) name = index,
enum TQZSSC : uint32_t { QZ_CAPS_LIST(QZ_CAPS_ENUMERATOR) };
#undef QZ_CAPS_ENUMERATOR
constexpr uint32_t QZSSC_COUNT = 102;

// The name of a capability ("QZSSC_MAXSECHANS"); "" for an index outside the list.
const char* qzCapabilityName(uint32_t Index);

// Capability lists of qzDaEnumSSCaps.
constexpr uint32_t QZENUM_FILTERS = 100;
constexpr uint32_t QZENUM_RANGES = 101;  // the upper end, then the lower end
constexpr uint32_t QZENUM_GAINS = 102;
constexpr uint32_t QZENUM_RESOLUTIONS = 103;

// Setting codes.
constexpr uint32_t QZ_CHANNELTYPE_SINGLEENDED = 100;
constexpr uint32_t QZ_CHANNELTYPE_DIFFERENTIAL = 101;
constexpr uint32_t QZ_ENC_BINARY = 200;
constexpr uint32_t QZ_ENC_2SCOMP = 201;
constexpr uint32_t QZ_TRG_SOFT = 300;
constexpr uint32_t QZ_TRG_EXTERN = 301;
constexpr uint32_t QZ_TRG_ANALOGEVENT = 303;
constexpr uint32_t QZ_TRG_DIGITALEVENT = 304;
constexpr uint32_t QZ_TRG_TIMEREVENT = 305;
constexpr uint32_t QZ_TRG_EXTRA = 306;  // 306 + n: extra trigger n, for n below QZSSC_NUMEXTRATRIGGERS
constexpr uint32_t QZ_TRG_THRESHPOS = 1200;
constexpr uint32_t QZ_TRG_THRESHNEG = 1201;
constexpr uint32_t QZ_CLK_INTERNAL = 400;
constexpr uint32_t QZ_CLK_EXTERNAL = 401;
constexpr uint32_t QZ_DF_CONTINUOUS = 800;
constexpr uint32_t QZ_DF_SINGLEVALUE = 801;
constexpr uint32_t QZ_RETRIGGER_INTERNAL = 1300;
constexpr uint32_t QZ_RETRIGGER_SCAN_PER_TRIGGER = 1301;
constexpr uint32_t QZ_RETRIGGER_EXTRA = 1302;

// Messages posted to the registered window: WParam the subsystem, LParam the value given to
// qzDaSetWndHandle.
constexpr UINT QZMSG_BUFFERFILLED = 1124;
constexpr UINT QZMSG_BUFFERREUSED = 1125;
constexpr UINT QZMSG_OVERRUN = 1126;
constexpr UINT QZMSG_BUFFERDONE = 1127;
constexpr UINT QZMSG_QUEUEDONE = 1128;
constexpr UINT QZMSG_TRIGGERERROR = 1129;
constexpr UINT QZMSG_QUEUESTOPPED = 1130;
constexpr UINT QZMSG_EVENTDONE = 1131;
constexpr UINT QZMSG_PRETRIGGERBUFFERDONE = 1132;
constexpr UINT QZMSG_MEASUREDONE = 1133;
constexpr UINT QZMSG_DEVICEREMOVAL = 1134;
constexpr UINT QZMSG_IOCOMPLETE = 1135;

// Enumeration callbacks; answer false to end the enumeration. What they raise ends it with a status.
using TQzBoardEnumProc = bool (*)(const std::string& BoardName, const std::string& DriverName, void* Context);
// For ranges Value1 is the upper and Value2 the lower end; for the other lists Value1 is the entry.
using TQzCapsEnumProc = bool (*)(uint32_t List, double Value1, double Value2, void* Context);

// Boards.
ECODE qzDaEnumBoards(TQzBoardEnumProc Callback, void* Context);
ECODE qzDaInitialize(const std::string& BoardName, HDEV& Board);
ECODE qzDaTerminate(HDEV Board);
ECODE qzDaGetDevCaps(HDEV Board, TQZDC Index, uint32_t& Count);

// Subsystems and their capabilities.
ECODE qzDaGetDASS(HDEV Board, TQzSS Type, uint32_t Element, HDASS& Subsystem);
ECODE qzDaReleaseDASS(HDASS Subsystem);
ECODE qzDaGetSSCaps(HDASS Subsystem, uint32_t Index, uint32_t& Value);
ECODE qzDaGetSSCapsEx(HDASS Subsystem, uint32_t Index, double& Value);
ECODE qzDaEnumSSCaps(HDASS Subsystem, uint32_t List, TQzCapsEnumProc Callback, void* Context);

// Settings: they take effect with qzDaConfig, which answers QZALREADYRUNNING while running.
ECODE qzDaSetChannelType(HDASS Subsystem, uint32_t Type);
ECODE qzDaGetChannelType(HDASS Subsystem, uint32_t& Type);
ECODE qzDaSetEncoding(HDASS Subsystem, uint32_t Encoding);
ECODE qzDaGetEncoding(HDASS Subsystem, uint32_t& Encoding);
ECODE qzDaSetClockSource(HDASS Subsystem, uint32_t Source);
ECODE qzDaGetClockSource(HDASS Subsystem, uint32_t& Source);
ECODE qzDaSetDataFlow(HDASS Subsystem, uint32_t DataFlow);
ECODE qzDaGetDataFlow(HDASS Subsystem, uint32_t& DataFlow);
ECODE qzDaSetTrigger(HDASS Subsystem, uint32_t Trigger);
ECODE qzDaGetTrigger(HDASS Subsystem, uint32_t& Trigger);
ECODE qzDaSetRetrigger(HDASS Subsystem, uint32_t Trigger);
ECODE qzDaGetRetrigger(HDASS Subsystem, uint32_t& Trigger);
ECODE qzDaSetRetriggerMode(HDASS Subsystem, uint32_t Mode);
ECODE qzDaGetRetriggerMode(HDASS Subsystem, uint32_t& Mode);
// The clock is realised by the board: limited to its throughput (QZSSCE_MINTHROUGHPUT to
// QZSSCE_MAXTHROUGHPUT) and, with a base clock, a whole divider of it within the throughput;
// qzDaGetClockFrequency answers the realised clock. A realised clock of 0 or outside the throughput
// cannot be run: setting it answers QZBADFREQUENCY, and a continuous acquisition at such a clock (a
// board whose throughput allows no other) is refused by qzDaConfig and qzDaStart with it.
ECODE qzDaSetClockFrequency(HDASS Subsystem, double Frequency);
ECODE qzDaGetClockFrequency(HDASS Subsystem, double& Frequency);
ECODE qzDaSetRetriggerFrequency(HDASS Subsystem, double Frequency);
ECODE qzDaGetRetriggerFrequency(HDASS Subsystem, double& Frequency);
ECODE qzDaSetExternalClockDivider(HDASS Subsystem, uint32_t Divider);
ECODE qzDaGetExternalClockDivider(HDASS Subsystem, uint32_t& Divider);
ECODE qzDaSetDmaUsage(HDASS Subsystem, uint32_t Channels);
ECODE qzDaGetDmaUsage(HDASS Subsystem, uint32_t& Channels);
ECODE qzDaSetResolution(HDASS Subsystem, uint32_t Bits);
ECODE qzDaGetResolution(HDASS Subsystem, uint32_t& Bits);
ECODE qzDaSetRange(HDASS Subsystem, double High, double Low);
ECODE qzDaGetRange(HDASS Subsystem, double& High, double& Low);
ECODE qzDaSetChannelRange(HDASS Subsystem, uint32_t Channel, double High, double Low);
ECODE qzDaGetChannelRange(HDASS Subsystem, uint32_t Channel, double& High, double& Low);
ECODE qzDaSetChannelFilter(HDASS Subsystem, uint32_t Channel, double CutOff);
ECODE qzDaGetChannelFilter(HDASS Subsystem, uint32_t Channel, double& CutOff);
ECODE qzDaSetMultiscanCount(HDASS Subsystem, uint32_t Count);
ECODE qzDaGetMultiscanCount(HDASS Subsystem, uint32_t& Count);
ECODE qzDaSetTriggeredScanUsage(HDASS Subsystem, bool Use);
ECODE qzDaGetTriggeredScanUsage(HDASS Subsystem, bool& Use);
ECODE qzDaSetChannelListSize(HDASS Subsystem, uint32_t Size);
ECODE qzDaGetChannelListSize(HDASS Subsystem, uint32_t& Size);
ECODE qzDaSetChannelListEntry(HDASS Subsystem, uint32_t Entry, uint32_t Channel);
ECODE qzDaGetChannelListEntry(HDASS Subsystem, uint32_t Entry, uint32_t& Channel);
ECODE qzDaSetChannelListEntryInhibit(HDASS Subsystem, uint32_t Entry, bool Inhibit);
ECODE qzDaGetChannelListEntryInhibit(HDASS Subsystem, uint32_t Entry, bool& Inhibit);
ECODE qzDaSetGainListEntry(HDASS Subsystem, uint32_t Entry, double Gain);
ECODE qzDaGetGainListEntry(HDASS Subsystem, uint32_t Entry, double& Gain);
ECODE qzDaConfig(HDASS Subsystem);

// Buffer queue. PutBuffer queues an empty buffer; GetBuffer takes the next filled one (Buffer 0:
// none); FlushBuffers moves the queued ones to the filled side (not while running).
ECODE qzDaPutBuffer(HDASS Subsystem, HBUF Buffer);
ECODE qzDaGetBuffer(HDASS Subsystem, HBUF& Buffer);
ECODE qzDaFlushBuffers(HDASS Subsystem);

// Running. Stop ends with the buffer being filled, filled at once; Abort ends at once and leaves the
// buffer being filled at the head of the queue with the samples it holds.
ECODE qzDaSetWndHandle(HDASS Subsystem, HWND Window, LPARAM Context);
ECODE qzDaStart(HDASS Subsystem);
ECODE qzDaStop(HDASS Subsystem);
ECODE qzDaAbort(HDASS Subsystem);

// One value. The gain must be one of the board's gains when it has programmable gain; 0, or a board
// without programmable gain, reads at gain 1. For two's complement the code is signed.
ECODE qzDaGetSingleValue(HDASS Subsystem, int32_t& Value, uint32_t Channel, double Gain);
// Outputs a value on a digital output (its bits as an unsigned number); the gain is not used.
ECODE qzDaPutSingleValue(HDASS Subsystem, int32_t Value, uint32_t Channel, double Gain);

// The text of a status, cut to Size - 1 characters; an unknown status gives "Unknown error".
ECODE qzDaGetErrorString(ECODE Status, char* Buffer, uint32_t Size);
