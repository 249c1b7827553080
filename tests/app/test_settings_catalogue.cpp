// The README's settings table lists exactly the sections and keys the station reads.
#include "TestEnv.h"

#include "app/uSettingsCatalogue.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(SettingsCatalogue, TheReadmeListsEveryKeyTheStationReads) {
    QFile readme(SourceDir() + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype from = text.indexOf("| Section | Keys |");
    ASSERT_GE(from, 0) << "the settings table";
    // Rows "| `Section` | `Key`, `Key` (default), ... |" up to the table's end.
    QMap<QString, QStringList> documented;
    const QRegularExpression row(QStringLiteral("^\\| `([^`]+)` \\| (.*) \\|$"));
    const QRegularExpression key(QStringLiteral("`([^`]+)`"));
    for (const QString& line : text.mid(from).split('\n').mid(2)) {
        if (!line.startsWith('|')) break;
        const auto m = row.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        QStringList keys;
        auto k = key.globalMatch(m.captured(2));
        while (k.hasNext()) {
            const QString name = k.next().captured(1);
            // Examples and defaults in the Keys column are not keys.
            if (!name.contains('=') && !name.contains('/') && !name.contains("http")) keys << name;
        }
        documented.insert(m.captured(1), keys);
    }
    QMap<QString, QStringList> read;
    for (const auto& [section, keys] : SettingsCatalogue())
        read[section] += keys;
    EXPECT_EQ(documented.keys(), read.keys());
    for (auto it = read.constBegin(); it != read.constEnd(); ++it) {
        QStringList want = it.value(), have = documented.value(it.key());
        want.sort();
        have.sort();
        EXPECT_EQ(have, want) << "section " << it.key().toStdString();
    }
}
