/*
 * Starts the scale simulator on the device end of its own pty pair and drives it through a control
 * file in a temporary folder. When the pty or the folder failed, the constructor does nothing and
 * Ok stays false. Control appends one line for each command.
 */
#include "ShiftScale.h"

#include "TestEnv.h"

#include <QFile>

ShiftScale::ShiftScale(double left, double right, double spread) {
    if (!m_pty.Ok() || !m_work.isValid()) return;
    m_control = m_work.filePath(QStringLiteral("scale-control"));
    m_sim.setProcessChannelMode(QProcess::ForwardedChannels);
    // The simulator gets a 12 g tare, 60 bags a minute, and an empty bag every fifth bag held for
    // four seconds.
    m_sim.start(SimPath(), {"scale",
                            "--port",
                            m_pty.DeviceEnd(),
                            "--type",
                            "Sartorius",
                            "--left",
                            QString::number(left),
                            "--right",
                            QString::number(right),
                            "--spread",
                            QString::number(spread),
                            "--tare",
                            "12",
                            "--bpm",
                            "60",
                            "--empty-every",
                            "5",
                            "--empty-hold",
                            "4",
                            "--control",
                            m_control});
    // The simulator creates the control file itself, so the file's existence shows it is ready.
    m_ok = m_sim.waitForStarted() && WaitFor([&] { return QFile::exists(m_control); });
}

ShiftScale::~ShiftScale() {
    // The simulator is killed outright, not terminated. The wait of up to three seconds lets it
    // exit before the pty pair and the folder go.
    m_sim.kill();
    m_sim.waitForFinished(3000);
}

bool ShiftScale::Control(const QByteArray& line) const {
    QFile control(m_control);
    // Append keeps commands in order. A failed open or a write of no bytes returns false.
    return control.open(QIODevice::WriteOnly | QIODevice::Append) && control.write(line + '\n') > 0;
}
