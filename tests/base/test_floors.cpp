// The folders are the station's floors: the ground (base/) includes nothing of ours
// above it, data access stands on the ground alone, the subsystems never reach up
// into the application. A new include that breaks this fails here, not in review.
#include "TestEnv.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(Floors, NoIncludeRunsFromALowerFloorToAHigherOne) {
    const QStringList subsystems = {"weighing", "workflow", "labels", "records", "bins"};
    const struct {
        QString Folder;
        QStringList Allowed; // folders it may include from
    } floors[] = {
        {"base", {"base"}},
        {"data", {"base", "data"}},
        {"model", {"base", "data", "model"}},
        {"weighing", QStringList{"base", "data", "model"} + subsystems},
        {"workflow", QStringList{"base", "data", "model"} + subsystems},
        {"labels", QStringList{"base", "data", "model"} + subsystems},
        {"records", QStringList{"base", "data", "model"} + subsystems},
        {"bins", QStringList{"base", "data", "model"} + subsystems},
    };
    const QRegularExpression include(QStringLiteral("^#include \"([a-z]+)/[^\"]+\""),
                                     QRegularExpression::MultilineOption);
    int files = 0;
    for (const auto& floor : floors) {
        QDirIterator it(SourceDir() + "/" + floor.Folder, {"*.h", "*.cpp"}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            ++files;
            auto m = include.globalMatch(QString::fromUtf8(f.readAll()));
            while (m.hasNext()) {
                const QString folder = m.next().captured(1);
                EXPECT_TRUE(floor.Allowed.contains(folder))
                    << path.toStdString() << " includes from " << folder.toStdString() << "/";
            }
        }
    }
    EXPECT_GT(files, 20) << "the sources were found";
}
