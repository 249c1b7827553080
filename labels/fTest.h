#pragma once
#include "base/uDialogs.h"
#include "labels/uBarcode.h"

#include <QDialog>
#include <QLineEdit>

class QPushButton;

// "PM Bin": shows a typed number as the Code 39 bar code of the bin tags.
struct TTestBarcodeRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("TestBarcode")
};
// The station shows TTestBarcodeRequest with TfrmTest.
void RegisterTestBarcodeDialog();

// An edit whose text shows as its Code 39 bar code, the text under the bars, as an
// edit set in a bar-code font does. A text Code 39 cannot carry shows as plain text.
class TBarcodeEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TBarcodeEdit(QWidget* parent, const char* name);
    const TBarcodeSymbol& Symbol() const { return m_symbol; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TBarcodeSymbol m_symbol;
};

class TfrmTest : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTest(QWidget* parent = nullptr);

    QLineEdit* txtNumber;
    QPushButton* btnBarcode;
    TBarcodeEdit* txtTest;
    TBarcodeEdit* txtBlendNo;
    TBarcodeEdit* txtDesc;
    TBarcodeEdit* txtWeight;
    TBarcodeEdit* txtGrind;
    TBarcodeEdit* txtFeedBin;

    void btnBarcodeClick();
};
