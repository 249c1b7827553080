#pragma once
// "Bag Tare Weight": an empty bag on the scale fixes the tare and the limits of the
// product; from then on the station weighs its bags.
#include "base/uDialogs.h"
#include "weighing/uWeighState.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

struct TBagTareRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("BagTare")
    // The change-over's tare starts a run; a re-tare (F12) goes on with the one running.
    bool ChangeOver = false;
};
void RegisterBagTareDialog();

// "&Ok" with the entry's text: true when the tare was taken (limits derived, the
// product running, QC released); false after the message that says why not.
bool AcceptBagTare(const QString& entry, bool changeOver = false);

class TfrmBagWeight : public QDialog, public TBagWeightView {
    Q_OBJECT
public:
    explicit TfrmBagWeight(QWidget* parent = nullptr);
    ~TfrmBagWeight() override;

    QLabel* lblBagCnt;
    QLabel* lblBagWeight;
    QLineEdit* txtBagActWgt;
    QPushButton* btnOkay;

    void btnOkayClick();
    void SetBagActWgt(const QString& text) override;
    // The tare of a change-over: it starts the product's run.
    bool ChangeOver = false;

protected:
    // In a change-over only the button closes it: the product starts with a good tare,
    // not with Esc. A re-tare (F12) may be left as it came, nothing taken.
    void reject() override {
        if (!ChangeOver) QDialog::reject();
    }
};
