// A serial port whose device goes away and comes back, as a USB adapter pulled out
// and plugged in again, or a device server restarted.
#include "Pty.h"
#include "TestEnv.h"
#include "base/uComPort.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray readAll(TComPort& port, qsizetype want) {
    QByteArray got;
    WaitFor([&] {
        got += port.Read(port.CharsAvailable());
        return got.size() >= want;
    });
    return got;
}

} // namespace

TEST(ComPort, ADeviceThatGoesAwayIsOpenedAgainWhenItIsBack) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TComPort port;
    QSignalSpy lost(&port, &TComPort::Lost), back(&port, &TComPort::Reopened);
    ASSERT_TRUE(port.OpenDevice(pty.StationEnd(), 9600, TParity::None, 8, 1));
    ASSERT_TRUE(WriteDevice(pty.DeviceEnd(), "before"));
    EXPECT_EQ(readAll(port, 6), "before");

    pty.Stop();
    ASSERT_TRUE(WaitFor([&] { return lost.count() == 1; })) << "the loss is noticed";
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.ErrorHint().isEmpty());
    EXPECT_FALSE(port.Write("nobody")) << "nothing claims to be sent";

    ASSERT_TRUE(pty.Start());
    ASSERT_TRUE(WaitFor([&] { return back.count() == 1; }, std::chrono::seconds(5)));
    EXPECT_TRUE(port.IsOpen());
    ASSERT_TRUE(WriteDevice(pty.DeviceEnd(), "after"));
    EXPECT_EQ(readAll(port, 5), "after");
    EXPECT_EQ(lost.count(), 1);
}

TEST(ComPort, ADeviceMissingAtTheStartIsOpenedWhenItComesUntilThePortIsClosed) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    pty.Stop();
    TComPort port, closed;
    QSignalSpy back(&port, &TComPort::Reopened), closedBack(&closed, &TComPort::Reopened);
    EXPECT_FALSE(port.OpenDevice(pty.StationEnd(), 9600, TParity::None, 8, 1));
    EXPECT_FALSE(port.ErrorHint().isEmpty());
    EXPECT_FALSE(closed.OpenDevice(pty.StationEnd(), 9600, TParity::None, 8, 1));
    closed.Close();

    ASSERT_TRUE(pty.Start());
    ASSERT_TRUE(WaitFor([&] { return back.count() == 1; }, std::chrono::seconds(5)));
    ASSERT_TRUE(WriteDevice(pty.DeviceEnd(), "hello"));
    EXPECT_EQ(readAll(port, 5), "hello");
    WaitFor([] { return false; }, std::chrono::milliseconds(2 * TComPort::kRetryMs));
    EXPECT_EQ(closedBack.count(), 0);
    EXPECT_FALSE(closed.IsOpen()) << "a port the station closed stays closed";
}

// A write reaches the device at once, before the event loop turns (the labellers' poll
// writes ten times a second), and what the device cannot take at once follows in order.
TEST(ComPort, WritesReachTheDeviceAtOnceAndInOrder) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TComPort port;
    ASSERT_TRUE(port.OpenDevice(pty.StationEnd(), 9600, TParity::None, 8, 1));
    const int device =
        ::open(QFile::encodeName(pty.DeviceEnd()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(device, 0);
    const auto readDevice = [device](qsizetype want, bool turnTheLoop) {
        QByteArray got;
        WaitFor(
            [&] {
                if (turnTheLoop) QCoreApplication::processEvents();
                char buf[4096];
                for (ssize_t n; (n = ::read(device, buf, sizeof buf)) > 0;)
                    got.append(buf, n);
                return got.size() >= want;
            },
            std::chrono::seconds(10));
        return got;
    };
    ASSERT_TRUE(port.Write("\x05"));
    // Waited for without the event loop: only a write made at once arrives.
    QByteArray got;
    for (int i = 0; i < 200 && got.isEmpty(); ++i) {
        char c;
        if (::read(device, &c, 1) == 1)
            got.append(c);
        else
            ::usleep(5000);
    }
    EXPECT_EQ(got, "\x05");
    // More than the pty takes at once, then a poll behind it: all of it, in order.
    QByteArray big(256 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    ASSERT_TRUE(port.Write(big));
    ASSERT_TRUE(port.Write("\x05"));
    const QByteArray all = readDevice(big.size() + 1, true);
    EXPECT_EQ(all.size(), big.size() + 1);
    EXPECT_TRUE(all == big + "\x05") << "the bytes in the order they were written";
    ::close(device);
}
