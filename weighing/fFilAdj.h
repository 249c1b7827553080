#pragma once
#include "weighing/uStats.h"

#include <QDialog>

class QLabel;
class QPushButton;

// "Filler Error ...": which head to raise or lower, and by how many turns.
class TfrmFillAdj : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFillAdj(QWidget* parent = nullptr);
    void Fill(const TFillAdvice& advice);

    QLabel* lblRaise;
    QLabel* lblRightSide;
    QLabel* lblDifference;
    QLabel* lblToggleAdjustmentDevice;
    QPushButton* cmdOK;

    // The advice stays until "&Ok": Esc and closing the window do nothing.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* e) override;
};

// The station shows TFillAdjustRequest with this form.
void RegisterFillAdjustDialog();
