#pragma once
// A message from management for one machine: its row of notifmsg, whose flag says
// that the operator has not confirmed it yet.
#include <QHash>
#include <QStringList>

class TNotifyMsg {
public:
    TNotifyMsg() { Clear(); }
    void Clear();

    // The machine's row: its lines and flag; no row clears the record (machine -1).
    void LoadNotification();
    // A row with its flag set (any value but 0) waits for the operator.
    bool NotificationPending() const;
    // The same read as a query and its answer, for a reader that does not wait.
    static QString PendingQuery(int machine);
    static bool PendingIn(const QHash<QString, QString>& row);
    // The operator confirmed it: the flag goes back to 0, for the message that was
    // read only. The confirmation may reach the database long after (an outage): a
    // new message flagged meanwhile stays flagged.
    void ClearNotification() const;

    int Machine;
    QStringList Lines;
    bool Pending;
    QString Text; // the message as it was read, before it was split into lines
};
