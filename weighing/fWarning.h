#pragma once
#include <QDialog>

class QPushButton;

// "Production Mode Warning": bags are weighed outside a production action.
class TfrmWarning : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWarning(QWidget* parent = nullptr);
    QPushButton* btnOkay;
    // A key other than the warning's own (Enter, Space, Esc, Alt+O) closes it and is
    // kept here: the operator pressed it for the station (F2 for the action it asks for).
    QKeyCombination PassedKey;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // The button would take the arrows for itself (moving the focus): the warning sees
    // every key first.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // True when the key was the station's: the warning closed and keeps it.
    bool passOn(QKeyEvent* e);
};

// The station shows TProductionWarningRequest with this form.
void RegisterProductionWarningDialog();
