#pragma once
// The widths of a table's text columns as the server holds them: entry boxes are
// bounded by them (BoundToColumns), so that what the operator typed is what lands,
// never a text the server cuts or refuses.
#include <QHash>
#include <QString>

// Widths (characters) of the table's character columns, by lower-case name. A column
// the server does not tell (no connection, no such table) keeps the width of
// `fallback`, which is what db/schema.sql makes.
QHash<QString, int> TextColumnWidths(const QString& table, QHash<QString, int> fallback);
