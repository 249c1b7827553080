#include "records/uPage.h"

#include "base/uClock.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "base/uWait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QWidget>

#include <optional>

Q_LOGGING_CATEGORY(lcPage, "vorn.page", QtWarningMsg)

namespace {

struct TPageState final : TStatePart {
    QString Program; // empty: beside the executable
    void reset() override { Program.clear(); }
};

TPageState& pageState() {
    return StatePart<TPageState>();
}

// While the page is up the station's own windows take no keys or clicks: a key that
// reached the main window behind the page would open its commands under the check.
// A message box the station opens meanwhile (a timer's) still takes its answer.
class TInputHold final : public QObject {
public:
    TInputHold() : m_modal(QApplication::activeModalWidget()) { qApp->installEventFilter(this); }
    ~TInputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: {
            QWidget* modal = QApplication::activeModalWidget();
            return !(modal && modal != m_modal);
        }
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_modal;
};

// Once the page has gone the keyboard comes back to the station's own window (the
// dialog open under the page, or the main window): without a window manager nobody
// else gives it back, and the closing window was not the station's.
class TKeyboardBack final {
public:
    ~TKeyboardBack() {
        if (QWidget* w = DialogParent()) {
            w->raise();
            w->activateWindow();
        }
    }
};

// How long a page program that has answered may take to close before it is ended.
constexpr int kCloseWaitMs = 5000;

} // namespace

QString PageProgram() {
    const QString& set = pageState().Program;
    if (!set.isEmpty()) return set;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vorn-page"));
}

void SetPageProgram(const QString& path) {
    pageState().Program = path;
}

namespace {
TPageOutcome runPage(const QStringList& modeArgs, const QString& address, bool help,
                     const std::function<void(const TPageOutcome&)>& onAnswer) {
    TPageOutcome out;
    const QString program = PageProgram();
    if (!QFileInfo(program).isExecutable()) {
        out.Failure = QStringLiteral("the page program %1 is missing").arg(QDir::toNativeSeparators(program));
        return out;
    }
    QProcess proc;
    proc.setProgram(program);
    proc.setArguments(modeArgs + QStringList{QStringLiteral("--"), address});
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    proc.setStandardInputFile(QProcess::nullDevice());
    bool answered = false;
    QByteArray pending;
    auto readLines = [&] {
        pending += proc.readAllStandardOutput();
        for (int nl; !answered && (nl = pending.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            qCDebug(lcPage) << "page program:" << line;
            if (line == QLatin1String("shown")) {
                out.Shown = StationNow();
                continue;
            }
            std::optional<TPageAnswer> answer;
            if (help && line == QLatin1String("left"))
                answer = TPageAnswer::Left;
            else if (!help && line == QLatin1String("accept"))
                answer = TPageAnswer::Accepted;
            else if (!help && line == QLatin1String("decline"))
                answer = TPageAnswer::Declined;
            if (!answer) continue;
            out.Answered = StationNow();
            if (!out.Shown.isValid()) out.Shown = out.Answered;
            out.Answer = *answer;
            answered = true;
            if (onAnswer) onAnswer(out);
        }
    };
    QObject::connect(&proc, &QProcess::readyReadStandardOutput, &proc, readLines);
    QObject::connect(&proc, &QProcess::readyReadStandardError, &proc, [&proc] {
        // The browser engine talks a lot; it is kept for the log only.
        qCDebug(lcPage).noquote() << QString::fromLocal8Bit(proc.readAllStandardError()).trimmed();
    });

    TKeyboardBack keyboardBack;
    TInputHold hold;
    proc.start();
    TWaitLoop started(&proc);
    started.WakeOn(&proc, &QProcess::started);
    started.WakeOn(&proc, &QProcess::errorOccurred);
    started.Run(-1, [&proc] { return proc.state() != QProcess::Starting; });
    if (proc.state() == QProcess::NotRunning && proc.error() == QProcess::FailedToStart) {
        out.Failure = QStringLiteral("the page program %1 did not start: %2")
                          .arg(QDir::toNativeSeparators(program), proc.errorString());
        return out;
    }
    // No time limit: the operator reads as long as it takes.
    TWaitLoop running(&proc);
    running.WakeOn(&proc, &QProcess::finished);
    running.WakeOn(&proc, &QProcess::readyReadStandardOutput);
    running.Run(-1, [&] { return answered || proc.state() == QProcess::NotRunning; });
    if (answered) {
        if (WaitUntil(&proc, &proc, &QProcess::finished, kCloseWaitMs,
                      [&proc] { return proc.state() == QProcess::NotRunning; }) != TWait::Done) {
            qCWarning(lcPage) << "the page program did not close after its answer; ended";
            proc.kill();
            WaitUntil(&proc, &proc, &QProcess::finished, kCloseWaitMs,
                      [&proc] { return proc.state() == QProcess::NotRunning; });
        }
        return out;
    }
    readLines();
    if (answered) return out;
    out.Failure = proc.exitStatus() == QProcess::CrashExit
                      ? QStringLiteral("the page program %1 stopped: %2")
                            .arg(QDir::toNativeSeparators(program), proc.errorString())
                      : QStringLiteral("the page program %1 ended without an answer (exit code %2)")
                            .arg(QDir::toNativeSeparators(program))
                            .arg(proc.exitCode());
    qCWarning(lcPage).noquote() << out.Failure;
    return out;
}
} // namespace

TPageOutcome RunPageProgram(const QString& address, bool help,
                            const std::function<void(const TPageOutcome&)>& onAnswer) {
    return runPage({QStringLiteral("--mode"), help ? QStringLiteral("help") : QStringLiteral("check")},
                   address, help, onAnswer);
}

TPageOutcome RunPageViewer(const QString& address, const QString& title) {
    // Like the help page, it is left rather than answered.
    return runPage({QStringLiteral("--mode"), QStringLiteral("view"), QStringLiteral("--title=") + title},
                   address, true, {});
}
