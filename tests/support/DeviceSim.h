#pragma once
// A device simulator (vorn-sim) on the device's end of its own pty pair, logging to a
// file and taking commands from a FIFO, both in a folder of its own. The station, or
// the test playing it, opens StationPath().
#include "Pty.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class DeviceSim {
public:
    // `device` is vorn-sim's first argument (scale, labeller, zebra).
    DeviceSim(const QString& device, const QStringList& args);
    // A device with no line of its own (the plant controller, a client of the DBF
    // server): no pty, no --port of ours.
    struct TNoLine {};
    DeviceSim(const QString& device, const QStringList& args, TNoLine);
    ~DeviceSim();
    DeviceSim(const DeviceSim&) = delete;
    DeviceSim& operator=(const DeviceSim&) = delete;

    // Running, its device open.
    bool Ok() const { return m_ok; }
    QString StationPath() const { return m_pty ? m_pty->StationEnd() : QString(); }

    QByteArray RawLog() const;
    // The log's lines of one kind (all when empty), as JSON objects.
    QList<QJsonObject> Lines(const QString& kind = {}) const;
    // Waits until the log holds `count` lines of the kind; the last of them.
    QJsonObject WaitLine(const QString& kind, qsizetype count = 1) const;
    // Writes one command line and waits until the simulator has taken it.
    void Control(const QString& line);
    // Stops it by its control command; its exit code and its standard output.
    int Quit(QByteArray* out = nullptr);
    // Stops it by SIGTERM, as a service manager does; the same results.
    int Terminate(QByteArray* out = nullptr);

private:
    QTemporaryDir m_dir;
    void start(const QString& device, const QStringList& args);

    std::unique_ptr<PtyPair> m_pty;
    QProcess m_proc;
    QString m_log, m_control;
    bool m_ok = false;
};
