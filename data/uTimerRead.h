#pragma once
// The reads the station's timers make (a notification's flag, the QC release) go over a
// connection of their own that the event loop drives, as the record writer's does: a
// server that is slow, frozen or gone never holds the window. Reads go one after the
// other; a tick that finds its own read still waiting skips it, and the answer it
// would have had comes a tick later.
#include "data/uExpress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <functional>

class TAsyncMySql;

class TTimerReader : public QObject {
    Q_OBJECT
public:
    explicit TTimerReader(const TMySqlSettings& settings, QObject* parent = nullptr);
    ~TTimerReader() override;

    // The first row of the query's result, by column name in upper case (empty: no
    // row). `done` is not called when the read fails; a failed server is tried again
    // a few seconds later.
    using TRow = QHash<QString, QString>;
    // False when the read was not taken (the same one still waits, or the server
    // failed just now).
    bool Read(const QString& sql, std::function<void(const TRow& row)> done);
    bool IsBusy() const { return m_busy; }
    const TMySqlSettings& Settings() const { return m_settings; }

private:
    void connectThen(std::function<void()> next);
    void failed(const char* what);
    void runNext();

    struct TRead {
        QString Sql;
        std::function<void(const TRow& row)> Done;
    };
    QList<TRead> m_reads; // the first is under way while m_busy

    TMySqlSettings m_settings;
    TAsyncMySql* m_my;
    bool m_busy = false;
    QElapsedTimer m_sinceFailure;
};
