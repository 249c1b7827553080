#pragma once
#include "base/uDialogs.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;
class QTimer;
class TLabeller;

// "Batch Label Print ...": a number of labels for any product and machine number,
// outside the one-label-per-bag cycle (menu Print, "Batch").
struct TBatchRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("Batch")
    TLabeller* Engine = nullptr;
    // The station's printer timer: stopped while the labels are commanded, so that no
    // poll comes between.
    QTimer* PrinterTimer = nullptr;
};
// The station shows TBatchRequest with TfrmBatch on the request's engine.
void RegisterBatchDialog();

// What the dialog asks of the labeller engine (the station's TLabeller, a test's fake).
struct TBatchLabeller {
    std::function<bool(const QString& path, int port)> DownloadFormat;
    std::function<void(const QString& machine, const QString& quantity, int port)> PrintLabel;
};

// The format file of a product code as typed in the batch dialog: `Path`, "labels",
// the code when it is over 999999, else the code without its last digit in five digits
// at least, and ".dwn" (the engine takes the ".swn" beside it for SATO labellers).
QString BatchFormatFile(const QString& typedCode);

class TfrmBatch : public QDialog {
    Q_OBJECT
public:
    // `printerTimer` may be null (no labeller timer to hold).
    TfrmBatch(TBatchLabeller labeller, QTimer* printerTimer, QWidget* parent = nullptr);

    QLineEdit* txtProductCode;
    QLineEdit* txtMachineNo;
    QLineEdit* txtQuantity;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void cmdOKClick();
    void cmdCancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TBatchLabeller m_labeller;
    QTimer* m_printerTimer;
};
