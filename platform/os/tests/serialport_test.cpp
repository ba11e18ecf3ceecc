#include "platform/core/tests/scratchfile.h"
#include "platform/os/serialport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

// A read time-out long enough that a call waiting for it shows as a hang: a call that must return at
// once is bounded by half of it, which only such a wait breaks, however busy the machine.
constexpr int LongReadTimeout = 60000;

long MillisecondsSince(TClock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count());
}

// The far end of a pseudo-terminal: the port under test opens its other end by path.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        FMaster = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(FMaster, 0);
        ASSERT_EQ(grantpt(FMaster), 0);
        ASSERT_EQ(unlockpt(FMaster), 0);
        FDevice = ptsname(FMaster);
    }
    void TearDown() override { CloseMaster(); }
    void CloseMaster() {
        if (FMaster >= 0) close(FMaster);
        FMaster = -1;
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(write(FMaster, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string Receive(size_t count) {
        std::string bytes(count, '\0');
        size_t got = 0;
        while (got < count) {
            const ssize_t n = read(FMaster, bytes.data() + got, count - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }

    int FMaster = -1;
    std::string FDevice;
    TSerialPort FPort;
};

}  // namespace

TEST(SerialPortDeviceTest, NumbersMapToTheirSettingOrToTheLineOfThatNumber) {
    EXPECT_EQ(SerialPortDevice(1), "/dev/ttyS0");
    EXPECT_EQ(SerialPortDevice(12), "/dev/ttyS11");
    EXPECT_EQ(SerialPortDevice(0), "");
    EXPECT_EQ(SerialPortDevice(-3), "");
    SetSerialPortDevice(3, "/dev/pts/42");
    SetSerialPortDevice(0, "/dev/ttyUSB0");
    EXPECT_EQ(SerialPortDevice(3), "/dev/pts/42");
    EXPECT_EQ(SerialPortDevice(0), "/dev/ttyUSB0");
    SetSerialPortDevice(3, "");
    SetSerialPortDevice(0, "");
    EXPECT_EQ(SerialPortDevice(3), "/dev/ttyS2");
    EXPECT_EQ(SerialPortDevice(0), "");
}

TEST_F(SerialPortTest, OpensRawAt9600EightNoneOneWithoutFlowControl) {
    ASSERT_TRUE(FPort.Open(FDevice, 9600, {100, 30})) << FPort.LastError();
    termios tio{};
    const int other = open(FDevice.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(tcgetattr(other, &tio), 0);
    close(other);
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);

    // Every byte passes unchanged both ways, carriage returns and control bytes included.
    const std::string bytes("??05\r\n\0\x11\x13\xff", 10);
    ASSERT_TRUE(FPort.Write(bytes));
    EXPECT_EQ(Receive(bytes.size()), bytes);
    Send(bytes);
    std::string got;
    ASSERT_TRUE(FPort.Read(bytes.size(), got));
    EXPECT_EQ(got, bytes);
}

TEST_F(SerialPortTest, ReadReturnsOnceAllBytesCameOrAfterItsTotalTimeOut) {
    ASSERT_TRUE(FPort.Open(FDevice, 9600, {80, 30}));
    std::string got;
    auto start = TClock::now();
    ASSERT_TRUE(FPort.Read(11, got)) << FPort.LastError();
    EXPECT_EQ(got, "");
    EXPECT_GE(MillisecondsSince(start), 80);
    // It returns at all: a bound only a wait without end breaks, however busy the machine.
    EXPECT_LT(MillisecondsSince(start), LongReadTimeout / 2);

    Send("!05");
    start = TClock::now();
    ASSERT_TRUE(FPort.Read(11, got));
    EXPECT_EQ(got, "!05");
    EXPECT_GE(MillisecondsSince(start), 80);

    // Once all bytes came the read returns without waiting for its time-out.
    FPort.Close();
    ASSERT_TRUE(FPort.Open(FDevice, 9600, {LongReadTimeout, 30}));
    Send("!0500030401\r");
    start = TClock::now();
    ASSERT_TRUE(FPort.Read(11, got));
    EXPECT_EQ(got, "!0500030401");
    EXPECT_LT(MillisecondsSince(start), LongReadTimeout / 2);
    ASSERT_TRUE(FPort.Read(1, got));
    EXPECT_EQ(got, "\r");
}

// The port is opened with a read time-out that a failure to return at once would show as a hang.
TEST_F(SerialPortTest, ReadPendingTakesWhatCameWithoutWaitingForMore) {
    ASSERT_TRUE(FPort.Open(FDevice, 9600, {600000, 30}));
    std::string got = "old";
    ASSERT_TRUE(FPort.ReadPending(11, got));
    EXPECT_EQ(got, "");
    Send("!0500030401\r>+01.000\r");
    std::string all;
    while (all.size() < 21) {
        ASSERT_TRUE(FPort.ReadPending(11, got));
        EXPECT_LE(got.size(), 11u);
        all += got;
    }
    EXPECT_EQ(all, "!0500030401\r>+01.000\r");
    ASSERT_TRUE(FPort.ReadPending(11, got));
    EXPECT_EQ(got, "");
    FPort.Close();
    EXPECT_FALSE(FPort.ReadPending(11, got));
}

TEST_F(SerialPortTest, WriteGivesUpAfterItsTotalTimeOut) {
    ASSERT_TRUE(FPort.Open(FDevice, 9600, {100, 30}));
    // Nobody reads the far end, so the line's buffers fill up.
    const std::string lots(1 << 20, 'x');
    const auto start = TClock::now();
    EXPECT_FALSE(FPort.Write(lots));
    EXPECT_GE(MillisecondsSince(start), 30);
    EXPECT_LT(MillisecondsSince(start), LongReadTimeout / 2);
    EXPECT_TRUE(FPort.IsOpen());
}

TEST_F(SerialPortTest, AVanishedDeviceFailsEveryCallAtOnceAndSaysWhy) {
    ASSERT_TRUE(FPort.Open(FDevice, 9600, {LongReadTimeout, 30}));
    CloseMaster();
    std::string got = "old";
    const auto start = TClock::now();
    EXPECT_FALSE(FPort.Read(11, got));
    EXPECT_EQ(got, "");
    EXPECT_LT(MillisecondsSince(start), LongReadTimeout / 2);
    EXPECT_FALSE(FPort.IsOpen());
    EXPECT_NE(FPort.LastError().find(FDevice), std::string::npos) << FPort.LastError();
    EXPECT_FALSE(FPort.Write("??00\r"));
    EXPECT_FALSE(FPort.Read(1, got));
}

TEST_F(SerialPortTest, OpenRefusesMissingDevicesFilesAndUnknownSpeeds) {
    EXPECT_FALSE(FPort.Open("/nonexistent/ttyQ9", 9600, {100, 30}));
    EXPECT_NE(FPort.LastError().find("/nonexistent/ttyQ9"), std::string::npos);
    EXPECT_FALSE(FPort.IsOpen());

    const std::filesystem::path file = ScratchFile("qv_serial");
    std::ofstream(file) << "not a line";
    EXPECT_FALSE(FPort.Open(file.string(), 9600, {100, 30}));
    EXPECT_NE(FPort.LastError().find("not a serial line"), std::string::npos) << FPort.LastError();
    std::filesystem::remove(file);

    EXPECT_FALSE(FPort.Open(FDevice, 9601, {100, 30}));
    EXPECT_FALSE(FPort.Open("", 9600, {100, 30}));
    EXPECT_FALSE(FPort.Write("x"));
}

// A port is one program's at a time: a second port on the device, of this program or another, is
// refused while the first is open, and says so; once the first has closed it, the second opens it.
TEST_F(SerialPortTest, ADeviceInUseIsRefusedUntilItsPortCloses) {
    ASSERT_TRUE(FPort.Open(FDevice, 9600, {100, 30}));
    TSerialPort second;
    EXPECT_FALSE(second.Open(FDevice, 9600, {100, 30}));
    EXPECT_NE(second.LastError().find(FDevice + ": in use"), std::string::npos) << second.LastError();
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(FPort.Write("??00\r"));
    FPort.Close();
    EXPECT_TRUE(second.Open(FDevice, 9600, {100, 30})) << second.LastError();
}

// Drain returns once what was written has gone out; on a port that is not open it fails.
TEST_F(SerialPortTest, DrainReturnsOnceTheBytesHaveGone) {
    EXPECT_FALSE(FPort.Drain());
    ASSERT_TRUE(FPort.Open(FDevice, 9600, {100, 30}));
    ASSERT_TRUE(FPort.Write("#052\r"));
    EXPECT_TRUE(FPort.Drain());
    EXPECT_EQ(Receive(5), "#052\r");
}
