#pragma once
// "Scale Calibration Required": the operator calibrates the scale; how long it took and
// the scale's last reading are recorded with the "Calibrate" pseudo-action.
#include "base/uDialogs.h"
#include "weighing/uWeighState.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPlainTextEdit;
class QPushButton;

struct TCalibrationRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("Calibration")
};
void RegisterCalibrationDialog();

// Records the calibration: action 97 with "milliseconds,reading" as its description;
// the current action and description are put back afterwards.
void RecordCalibration(qint64 elapsedMs, const QString& reading);

class TfrmCalibrate : public QDialog, public TCalibrateView {
    Q_OBJECT
public:
    explicit TfrmCalibrate(QWidget* parent = nullptr);
    ~TfrmCalibrate() override;

    QPlainTextEdit* memo;
    QLabel* lblScaleWeight;
    QPushButton* btnDone;

    void btnDoneClick();
    void SetScaleWeight(const QString& text) override;

protected:
    // Only the button closes it: a step of the change-over is not skipped by Esc.
    void reject() override {}
    void showEvent(QShowEvent* e) override;

private:
    QElapsedTimer m_shown;
};
