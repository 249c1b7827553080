// A serial port whose device goes away and comes back, as a USB adapter pulled out
// and plugged in again, or a device server restarted.
#include "Pty.h"
#include "TestEnv.h"
#include "base/uComPort.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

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
