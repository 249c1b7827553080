#pragma once
// The bar code check window of the bagger lines: the operator scans a bag's code,
// confirms its appearance and saves; the window stays open for the next bag.
#include "base/uDialogs.h"
#include "records/uBarCode.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct TBarCodeCheckRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("BarCodeCheck")
};
void RegisterBarCodeCheckDialog();

// Creates the window, shows it modally, frees it.
void ShowBarCodeCheck();

class TfrmBarCode : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBarCode(QWidget* parent = nullptr);

    QLineEdit* txtProdCode;
    QLineEdit* txtProdDesc;
    QLineEdit* txtPackSize;
    QLineEdit* txtUpcCode;
    QLineEdit* txtBarCode;
    QLineEdit* txtComment;
    QCheckBox* chkBarCode;
    QCheckBox* chkBag;
    QLabel* lblDate;
    QLabel* lblMachNo;
    QLabel* lblOpInit;
    QLabel* lblMsg;
    QPushButton* btnSave;

    void FormShow();
    void ShowBarCodeFields(bool on);
    void chkBagClick();
    void btnSaveClick();

    // The check the window keeps from one Save to the next.
    const TBarCode& Check() const { return m_check; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TBarCode m_check;
};
