#include "workflow/uNotify.h"

#include "data/uExpress.h"
#include "data/uRecWriter.h"
#include "data/uSql.h"

#include <QRegularExpression>

void TNotifyMsg::Clear() {
    Machine = -1;
    Text.clear();
    Lines.clear();
    Pending = false;
}

void TNotifyMsg::LoadNotification() {
    TSQLStatement st(Cbase());
    if (!st.Execute(QStringLiteral("SELECT * FROM notifmsg WHERE machine=%1").arg(Machine))) {
        Clear();
        return;
    }
    // Written by hand or by a Windows tool: CR LF, LF or CR alone.
    Text = st.FieldAsText(QStringLiteral("MSGTEXT"));
    Lines = Text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    Machine = st.FieldAsInteger(QStringLiteral("MACHINE"));
    Pending = st.FieldAsInteger(QStringLiteral("NOTIF_FLAG")) != 0;
}

bool TNotifyMsg::NotificationPending() const {
    TSQLStatement st(Cbase());
    return st.Execute(PendingQuery(Machine)) && st.FieldAsInteger(QStringLiteral("NOTIF_FLAG")) != 0;
}

QString TNotifyMsg::PendingQuery(int machine) {
    return QStringLiteral("SELECT notif_flag FROM notifmsg WHERE machine=%1").arg(machine);
}

bool TNotifyMsg::PendingIn(const QHash<QString, QString>& row) {
    return row.value(QStringLiteral("NOTIF_FLAG")).toInt() != 0;
}

void TNotifyMsg::ClearNotification() const {
    if (Machine < 0) return; // no row was found: nothing to clear
    // Kept and delivered like every record of the operator's, so a confirmation made
    // while the database is away is not lost.
    // Byte for byte: a message changed only in its case is another message.
    RunRecordSql(QStringLiteral("UPDATE notifmsg SET notif_flag=0 WHERE machine=%1 AND BINARY msgtext='%2'")
                     .arg(QString::number(Machine), TSql::EscapeQuotes(Text)));
}
