#pragma once
// The procedure catalogue's editor, for administrators: leaf through the entries,
// add, change, delete, and view a page as it is typed.
#include "base/uDialogs.h"
#include "records/uProc.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

struct TProcedureEditorRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("ProcedureEditor")
};
void RegisterProcedureEditorDialog();

// The editor, modal.
void ShowProcedureEditor();

class TfrmProcedure : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProcedure(QWidget* parent = nullptr);
    ~TfrmProcedure() override;

    QLabel* stxProcID;
    QLineEdit* txtShortName;
    QLineEdit* txtDescription;
    QLineEdit* txtURLPath;
    QPushButton *cmdFirst, *cmdPrior, *cmdNext, *cmdLast;
    QPushButton *cmdView, *cmdAdd, *cmdSave, *cmdDelete, *cmdClose;
    QStatusBar* statBarMain;

    void FormShow();
    void Show(int id);
    void DisableEditing();
    void EnableEditing();
    enum TMove { First, Prior, Next, Last };
    void Move(TMove move);
    void cmdAddClick();
    void cmdSaveClick();
    void cmdDeleteClick();
    void cmdViewClick();

    QString Status() const;
    bool AddMode() const { return m_addMode; }
    int Position() const { return m_pos; }
    const TProcedure& Current() const { return m_current; }
    const TProcedureList& List() const { return m_list; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void setEditing(bool on);
    void setStatus(const QString& text);
    void clearFields();
    void leaveAddMode();
    // Reloads the catalogue and shows the entry of that number (position 0 when it
    // is not there), or disables editing when the catalogue is empty.
    // False when the catalogue could not be read (the status says so).
    bool reloadAndShow(int id);

    TProcedureList m_list;
    int m_pos = 0;
    TProcedure m_current;
    bool m_addMode = false;
    QStringList m_errors;
};
