#pragma once
// A CUPS scheduler of a test's own: its configuration, spool, cache, logs and socket
// in a folder of its own, started in the foreground as a child process and stopped by
// its process id. While it runs, this process and its children print to it alone
// (CUPS_SERVER and libcups' server point at its socket), never to the system's
// scheduler or queues. It runs as root and as an ordinary user alike.
//
// Queues are made with held jobs: a job waits in the spool with its document and the
// options it was sent with, and nothing is ever rendered or sent to a device.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// One paper size of a test PPD, in points; the printable area keeps `Margin` clear on
// every side.
struct TPpdSize {
    QString Name; // the PPD's keyword ("w288h432")
    QString Text; // what a dialog shows ("4x6in")
    double Width = 0;
    double Height = 0;
    double Margin = 0;
};

// A label printer's PPD: those sizes (the first is the default), those input slots
// (the first is the default; none: no InputSlot option), and the default resolution
// in dots an inch (0: no Resolution option). It takes PDF as it is, without filters.
QByteArray LabelPrinterPpd(const QList<TPpdSize>& sizes, const QStringList& inputSlots, int dpi);

class PrivateCups {
public:
    PrivateCups();
    // Stops the scheduler and points the process back where it was.
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts the scheduler and waits until it answers; false with the reason (its
    // output and error log) when it does not.
    bool Start(QString* why);
    bool Running() const { return m_cupsd.state() == QProcess::Running; }
    QString Socket() const;

    // A queue named `name` with that PPD, accepting and holding jobs.
    bool AddQueue(const QString& name, const QByteArray& ppd, QString* why);
    bool SetDefault(const QString& name, QString* why);

    struct TJob {
        int Id = 0;
        QString Printer;
        // Every attribute of the job as the scheduler holds it, in its text form
        // ("copies" = "9999", "orientation-requested" = "landscape").
        QHash<QString, QString> Attributes;
    };
    // Every job the scheduler holds, oldest first.
    QList<TJob> Jobs() const;
    // The document of a job as it was sent (its spool file).
    QByteArray Document(int jobId) const;

    QString ErrorLog() const;

private:
    QString path(const QString& name) const;
    bool run(const QString& tool, const QStringList& args, QString* why) const;

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QByteArray m_previousServer;
    bool m_hadServer = false;
};
