#pragma once
// The action dialog ("Action", F2): the operator chooses the next action from the
// action list, and the station records it.
#include "base/uDialogs.h"

#include <QDialog>

#include <memory>

class QListWidget;
class QPushButton;
class TdbfServ;

struct TActionRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("Action")
};
// The station shows TActionRequest with TfrmAction.
void RegisterActionDialog();

// What OK does with the chosen position of the action list (-1: nothing chosen): the
// net weight dialog for the production entry, then the branch of the chosen action's
// type ("R" packaging change, "C" change-over, "E" end of shift, any other). `dbf` is
// the dialog's DBF server client (machine 18 tells the plant its action through it).
// True when the dialog closes.
bool ChooseAction(int chosen, TdbfServ* dbf);

class TfrmAction : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAction(QWidget* parent = nullptr);
    ~TfrmAction() override;

    QListWidget* lbxAction;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void FormShow();
    void cmdOKClick();
    TdbfServ* DbfClient() const { return m_dbf.get(); }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<TdbfServ> m_dbf;
};
