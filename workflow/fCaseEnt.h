#pragma once
// "Enter Case Count": the cases packed since the last count, added to the run's total.
#include "base/uDialogs.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

struct TCaseEntryRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("CaseEntry")
};
void RegisterCaseEntryDialog();

// The total shown for cases typed on top of the previous total: none when the entry is
// 10000 or more (refused), else the sum, 0 when it is negative.
std::optional<int> CaseTotal(int previousTotal, const QString& typed);

class TfrmCaseEntry : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCaseEntry(QWidget* parent = nullptr);

    QLineEdit* txtCasesProduced;
    QLabel* stxTotalCases;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void FormShow();
    void txtCasesProducedExit();
    void cmdOKClick();
    void cmdCancelClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { cmdCancelClick(); }

private:
    int m_previous = 0;
    bool m_closing = false;
};
