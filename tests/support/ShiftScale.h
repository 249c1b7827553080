#pragma once
// The check scale of a shift worked end to end: bags of one product about one a second
// from each head in turn on a pty of its own, an empty bag now and then for the bag
// tare (held four seconds every fifth bag), and what the test asks of it on its control
// FIFO ("bag 300": one bag of that weight; "pause": the machine stops).
#include "Pty.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class ShiftScale {
public:
    // The heads' mean weights (gross, with the 12 g bag) and the spread of their bags.
    ShiftScale(double left, double right, double spread);
    ~ShiftScale();
    ShiftScale(const ShiftScale&) = delete;
    ShiftScale& operator=(const ShiftScale&) = delete;

    // Running, its control FIFO made.
    bool Ok() const { return m_ok; }
    // The port the station opens (`COM1=` of [Serial Ports]).
    QString StationEnd() const { return m_pty.StationEnd(); }
    QString ControlPath() const { return m_control; }
    // Writes one command line to the control FIFO.
    bool Control(const QByteArray& line) const;

private:
    PtyPair m_pty;
    QTemporaryDir m_work;
    QString m_control;
    QProcess m_sim;
    bool m_ok = false;
};
