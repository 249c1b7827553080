#pragma once
// "Product Specification - MSPEC": the operator checks the product against its printed
// MSPEC sheet; at a change-over the line clearance, the label download, the
// packaging materials, the bag tare and the calibration follow.
#include "base/uDialogs.h"

#include <QDialog>
#include <QMap>

class QLabel;
class QPushButton;

// True unless the dialog was left with "&Previous".
struct TSpecCheckRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("SpecCheck")
};
void RegisterSpecCheckDialog();

// "&Ok" at a change-over: the line clearance until Yes (a record after each answer),
// the blend number, the label format to each labeller, then the materials, the bag tare
// and the calibration.
void ConfirmChangeOverSpec(const QString& blendShown);
// The line clearance record of the answer given, for the product the main window shows.
void SaveLineClearanceAnswer(bool done);

class TfrmVorn : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVorn(QWidget* parent = nullptr);

    // stxCordaNumber, stxProd_Code, stxProd_Desc, ...
    QLabel* Text(const char* name) const { return m_texts.value(QLatin1String(name)); }
    QPushButton* btnOkay;
    QPushButton* btnPrevious;

    void FormShow();
    void btnOkayClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QMap<QString, QLabel*> m_texts;
    bool m_shown = false;
};
