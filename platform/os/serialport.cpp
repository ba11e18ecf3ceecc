#include "platform/os/serialport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

namespace {

using TClock = std::chrono::steady_clock;

struct TDeviceSettings {
    std::mutex Lock;
    std::map<int, std::string> Paths;
};

TDeviceSettings& DeviceSettings() {
    static TDeviceSettings settings;
    return settings;
}

bool BaudConstant(int BaudRate, speed_t& Speed) {
    static const std::map<int, speed_t> speeds = {
        {1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
        {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    const auto it = speeds.find(BaudRate);
    if (it == speeds.end()) return false;
    Speed = it->second;
    return true;
}

// Milliseconds left until Deadline, rounded up so that a wait never ends before it; 0 once it passed.
int MillisecondsLeft(TClock::time_point Deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::string ErrnoText(int Error) { return std::strerror(Error); }

}  // namespace

std::string SerialPortDevice(int Number) {
    {
        std::lock_guard<std::mutex> guard(DeviceSettings().Lock);
        const auto it = DeviceSettings().Paths.find(Number);
        if (it != DeviceSettings().Paths.end()) return it->second;
    }
    if (Number < 1) return "";
    return "/dev/ttyS" + std::to_string(Number - 1);
}

void SetSerialPortDevice(int Number, const std::string& Path) {
    std::lock_guard<std::mutex> guard(DeviceSettings().Lock);
    if (Path.empty())
        DeviceSettings().Paths.erase(Number);
    else
        DeviceSettings().Paths[Number] = Path;
}

TSerialPort::~TSerialPort() { Close(); }

bool TSerialPort::Open(const std::string& Device, int BaudRate, const TSerialTimeouts& Timeouts) {
    Close();
    FDevice = Device;
    FLastError.clear();
    FTimeouts = Timeouts;
    speed_t speed;
    if (!BaudConstant(BaudRate, speed)) {
        FLastError = Device + ": unsupported baud rate " + std::to_string(BaudRate);
        return false;
    }
    if (Device.empty()) {
        FLastError = "no device";
        return false;
    }
    // Non-blocking, so that neither the open nor a read waits for carrier; the time-outs are ours.
    const int handle = ::open(Device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        FLastError = Device + ": " + ErrnoText(errno);
        return false;
    }
    if (flock(handle, LOCK_EX | LOCK_NB) != 0) {
        FLastError = Device + ": " + (errno == EWOULDBLOCK ? std::string("in use by another port") : ErrnoText(errno));
        ::close(handle);
        return false;
    }
    termios tio{};
    if (tcgetattr(handle, &tio) != 0) {
        FLastError = Device + ": not a serial line (" + ErrnoText(errno) + ")";
        ::close(handle);
        return false;
    }
    tio.c_iflag = IGNBRK;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag = CS8 | CREAD | CLOCAL;
    // With at least one byte asked for, a non-blocking read without data answers EAGAIN, so that 0
    // bytes means a hang-up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(handle, TCSANOW, &tio) != 0) {
        FLastError = Device + ": " + ErrnoText(errno);
        ::close(handle);
        return false;
    }
    // A line without modem controls (a pseudo-terminal) has no such lines to hold off.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(handle, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
        FLastError = Device + ": " + ErrnoText(errno);
        ::close(handle);
        return false;
    }
    tcflush(handle, TCIOFLUSH);
    FHandle = handle;
    return true;
}

void TSerialPort::Close() {
    if (FHandle < 0) return;
    ::close(FHandle);
    FHandle = -1;
}

void TSerialPort::Fail(const std::string& Reason) {
    FLastError = FDevice + ": " + Reason;
    Close();
}

bool TSerialPort::Write(std::string_view Data) {
    if (!IsOpen()) return false;
    const auto deadline = TClock::now() + std::chrono::milliseconds(FTimeouts.WriteTotal);
    size_t done = 0;
    while (done < Data.size()) {
        const ssize_t n = ::write(FHandle, Data.data() + done, Data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            Fail(ErrnoText(errno));
            return false;
        }
        const int left = MillisecondsLeft(deadline);
        if (left == 0) return false;
        pollfd pfd{FHandle, POLLOUT, 0};
        if (poll(&pfd, 1, left) < 0 && errno != EINTR) {
            Fail(ErrnoText(errno));
            return false;
        }
    }
    return true;
}

bool TSerialPort::Drain() {
    if (!IsOpen()) return false;
    while (tcdrain(FHandle) != 0) {
        if (errno == EINTR) continue;
        Fail(ErrnoText(errno));
        return false;
    }
    return true;
}

bool TSerialPort::Read(size_t Count, std::string& Data) {
    return ReadBy(Count, Data, TClock::now() + std::chrono::milliseconds(FTimeouts.ReadTotal));
}

bool TSerialPort::ReadPending(size_t Count, std::string& Data) { return ReadBy(Count, Data, TClock::now()); }

bool TSerialPort::ReadBy(size_t Count, std::string& Data, std::chrono::steady_clock::time_point Deadline) {
    Data.clear();
    if (!IsOpen()) return false;
    char buffer[256];
    while (Data.size() < Count) {
        const ssize_t n = ::read(FHandle, buffer, std::min(sizeof buffer, Count - Data.size()));
        if (n > 0) {
            Data.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {
            Fail("the line was hung up");
            return false;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) {
            Fail(ErrnoText(errno));
            return false;
        }
        const int left = MillisecondsLeft(Deadline);
        if (left == 0) break;
        pollfd pfd{FHandle, POLLIN, 0};
        if (poll(&pfd, 1, left) < 0 && errno != EINTR) {
            Fail(ErrnoText(errno));
            return false;
        }
    }
    return true;
}
