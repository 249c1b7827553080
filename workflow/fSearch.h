#pragma once
#include "base/uDialogs.h"

#include <QDialog>
#include <QVector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Search Machine Spec ...", modal: may replace the code list of the product screen.
struct TSearchRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("SpecSearch")
    QVector<int>* Codes = nullptr;
};
void RegisterSearchDialog();

// The product search: builds a condition field by field and finds the
// product codes that meet it.
class TfrmSearch : public QDialog {
    Q_OBJECT
public:
    // `codes` is the code list of the product screen it serves.
    TfrmSearch(QVector<int>& codes, QWidget* parent = nullptr);

    QListWidget* lbxSearchBy;
    QLineEdit* txtSearchData;
    QLabel* lblSearchBy;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    QString Condition() const { return m_condition; }

    void FormShow();
    void txtSearchDataExit();
    void cmdOKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    void setCondition(const QString& c);
    QVector<int>& m_codes;
    QString m_condition;
};
