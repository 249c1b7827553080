#pragma once
#include <QDialog>

class QPushButton;

// "Production Mode Warning": bags are weighed outside a production action.
class TfrmWarning : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWarning(QWidget* parent = nullptr);
    QPushButton* btnOkay;
};

// The station shows TProductionWarningRequest with this form.
void RegisterProductionWarningDialog();
