#pragma once
// The numeric entry of the bin screens: a canline 401 bin, an order number, a super
// sack number or a batch weight, each with its range. Cancel gives 0.
#include "base/uDialogs.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

enum class TSingleBinMode { Bin, Order, Sack, Weight };

struct TSingleBinRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("SingleBin")
    TSingleBinMode Mode = TSingleBinMode::Bin;
    int Result = 0; // as the mode gives it: a bin is 0..2 for bins 1..3
};
void RegisterSingleBinDialog();

// One call per mode; 0 when cancelled.
int AskBin();
int AskOrderNo();
int AskSackNo();
int AskBatchWeight();

class TfSingleBin : public QDialog {
    Q_OBJECT
public:
    explicit TfSingleBin(TSingleBinMode mode, QWidget* parent = nullptr);

    QLabel* lblBin;
    QLineEdit* txtBin;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void btnOkClick();
    // The value as the mode gives it back; 0 after Cancel.
    int Result() const { return m_result; }

    // Whether `value` is in the mode's range.
    static bool Accepted(TSingleBinMode mode, int value);

private:
    TSingleBinMode m_mode;
    int m_result = 0;
};
