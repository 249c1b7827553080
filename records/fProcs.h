#pragma once
// The procedures list: the operator picks a procedure by its description and reads
// its page.
#include "base/uDialogs.h"
#include "records/uProc.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

struct TProcedureListRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("ProcedureList")
};
void RegisterProcedureListDialog();

// The list, modal.
void ShowProcedureList();

class TfrmProcedures : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProcedures(QWidget* parent = nullptr);
    ~TfrmProcedures() override;

    QListWidget* lbxProcedures;
    QLabel* lblMsg; // why the catalogue could not be read; hidden otherwise
    QPushButton* cmdView;
    QPushButton* cmdCancel;

    void FormShow();
    void cmdViewClick();
    const TProcedureList& List() const { return m_list; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    TProcedureList m_list;
};
