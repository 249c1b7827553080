/*
 * Asks information_schema for each character column's maximum length in the current schema and
 * lays those widths over the fallback map. A column the server reports replaces its fallback
 * entry, and the others keep theirs.
 */
#include "data/uColumns.h"

#include "data/uExpress.h"

QHash<QString, int> TextColumnWidths(const QString& table, QHash<QString, int> fallback) {
    TSQLStatement st(Cbase());
    // The table name is the caller's constant, never typed text; quoted all the same.
    bool more =
        st.Execute(QStringLiteral("SELECT LOWER(COLUMN_NAME) AS NAME, CHARACTER_MAXIMUM_LENGTH AS WIDTH "
                                  "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                  "AND TABLE_NAME = '%1' AND CHARACTER_MAXIMUM_LENGTH IS NOT NULL")
                       .arg(QString(table).replace(u'\'', QLatin1String("''"))));
    // Execute gives false on no rows or on failure, and the fallback then comes back unchanged.
    while (more) {
        fallback.insert(st.FieldAsText(QStringLiteral("NAME")), st.FieldAsInteger(QStringLiteral("WIDTH")));
        more = st.MoveCursor(TSQLStatement::Next, 1);
    }
    return fallback;
}
