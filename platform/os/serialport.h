#pragma once
// Serial lines on termios. A port is named by its number; each number maps to a device path through a
// setting, so that a pseudo-terminal can stand in for a real line.
#include <chrono>
#include <string>
#include <string_view>

// The device of port Number: the path set for it, otherwise "/dev/ttyS<Number - 1>" (port 1 is the
// first line); empty for a number below 1 that has no path set.
std::string SerialPortDevice(int Number);
// An empty path removes the setting of that number.
void SetSerialPortDevice(int Number, const std::string& Path);

// How long one call may take in all, in milliseconds (0: only what can be done at once).
struct TSerialTimeouts {
    int ReadTotal = 0;   // a read returns earlier as soon as every byte asked for has come
    int WriteTotal = 0;
};

// One open line: raw bytes both ways, 8 data bits, no parity, one stop bit, no flow control of any
// kind, data-terminal-ready and request-to-send held off. Used by one thread at a time. When the
// device fails (it went away, or reports an I/O error) the port closes itself, and every later call
// fails at once; LastError tells why.
class TSerialPort {
public:
    TSerialPort() = default;
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Opens an existing terminal device for reading and writing (a port already open is closed
    // first). As a serial port is on the platform, it is one program's at a time: the device is locked
    // (flock) while open, so that a second port on it, of this program or another, is refused. False,
    // with LastError set, when the device cannot be opened, is in use, is no terminal, or does not take
    // the settings.
    bool Open(const std::string& Device, int BaudRate, const TSerialTimeouts& Timeouts);
    void Close();
    bool IsOpen() const { return FHandle >= 0; }
    const std::string& Device() const { return FDevice; }
    const std::string& LastError() const { return FLastError; }

    // Sends every byte of Data within the write time-out; false when that could not be done.
    bool Write(std::string_view Data);
    // Returns once every byte written has been sent; false when the device failed.
    bool Drain();
    // Replaces Data with up to Count bytes received within the read time-out. True with what came
    // (possibly nothing); false only when the port is not open or failed.
    bool Read(size_t Count, std::string& Data);
    // As Read, without waiting: up to Count of the bytes received so far.
    bool ReadPending(size_t Count, std::string& Data);

private:
    bool ReadBy(size_t Count, std::string& Data, std::chrono::steady_clock::time_point Deadline);
    void Fail(const std::string& Reason);

    int FHandle = -1;
    std::string FDevice;
    std::string FLastError;
    TSerialTimeouts FTimeouts;
};
