#pragma once
// The ICA downtime logging window: for each cause group a reason from its fixed list
// and the minutes lost, and a production count. Each Save writes one row and resets
// the form for the next entry.
#include "base/uDialogs.h"
#include "records/uDtSav.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct TDownTimeRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("DownTime")
    int Machine = 0;
    int Product = 0;
    QString OperatorInitials;
};
void RegisterDownTimeDialog();

class TfrmDownTime : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDownTime(QWidget* parent = nullptr);

    // The fixed reasons of a group, after "Select".
    static QStringList Reasons(TDownTimeSave::TGroup group);

    QComboBox* cboShift;
    QLineEdit* txtPm;
    QLineEdit* txtProduct;
    QLineEdit* txtOpInit;
    QLabel* lblDateTime;
    QComboBox* Lists[TDownTimeSave::GroupCount];  // cboStartUp ... cboPlanDt, cboProdCount
    QLineEdit* Fields[TDownTimeSave::GroupCount]; // txtStartUp ... txtPlanDt, txtProdCount
    QPushButton* btnSave;
    QPushButton* txtCancel;

    void Reset();
    void btnSaveClick();
    // The record as the last Save filled it.
    const TDownTimeSave& Record() const { return m_record; }

private:
    TDownTimeSave m_record;
};
