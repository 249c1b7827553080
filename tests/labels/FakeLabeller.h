#pragma once
// Stands in for the labeller engine in the labeller forms' tests: records what the
// forms ask of it, holds the status they read, and has the engine's signals.
#include "labels/fBatch.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class FakeLabeller : public QObject {
    Q_OBJECT
public:
    struct TCall {
        QString What; // "DownloadFormat" or "PrintLabel"
        int Port = -1;
        QString Path;              // DownloadFormat
        QString Machine, Quantity; // PrintLabel
        bool TimerRan = false;     // the printer timer was running at the call
    };
    std::vector<TCall> Calls;
    int Status[2] = {-1, -1};
    bool DownloadResult = true;

    // The hooks of the batch dialog; `timer` is the printer timer it holds.
    TBatchLabeller Hooks(QTimer* timer = nullptr) {
        TBatchLabeller h;
        h.DownloadFormat = [this, timer](const QString& path, int port) {
            Calls.push_back({"DownloadFormat", port, path, {}, {}, timer && timer->isActive()});
            return DownloadResult;
        };
        h.PrintLabel = [this, timer](const QString& machine, const QString& quantity, int port) {
            Calls.push_back({"PrintLabel", port, {}, machine, quantity, timer && timer->isActive()});
        };
        return h;
    }
    // A reply from the labeller of the port.
    void Reply(int port, int status) {
        Status[port] = status;
        emit statusText(port, QString::number(status));
    }

signals:
    void statusText(int port, const QString& text);
    void downloadStarted();
    void downloadFinished();
};
