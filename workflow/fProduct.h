#pragma once
// The change-over: from a "C" action chosen in the action dialog to a running product
// (the case count, the "New Product" dialog, the MSPEC check, the label
// download, the packaging materials, the bag tare and the calibration).
#include "base/uDialogs.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TdbfServ;

// The action dialog's "C" branch, with the action current when its OK was pressed, the
// chosen position and the dialog's DBF server client. True when the action dialog
// closes.
bool ChangeOver(int previousAction, int chosen, TdbfServ* dbf);

// "New Product": the product code and the F.O.N. of the next run. True after OK.
struct TNewProductRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("NewProduct")
};
void RegisterNewProductDialog();

// What "&Ok" does with the typed code and F.O.N.: false (with the message and the box
// to go back to) when the code names no product or the F.O.N. is 0; true when the
// product is loaded, shown, recorded and confirmed against its MSPEC sheet.
enum class TNewProductStep { Done, BadCode, NoFon, SpecNotConfirmed };
TNewProductStep AcceptNewProduct(const QString& code, const QString& fon);

class TfrmProduct : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProduct(QWidget* parent = nullptr);

    QLineEdit* txtProductCode;
    QLineEdit* txtFon;
    QPushButton* btnOkay;
    QPushButton* btnCancel;

    void FormShow();
    void btnOkayClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
