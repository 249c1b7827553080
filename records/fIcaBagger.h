#pragma once
// The ICA bagger start-up and change-over checklist: six groups the operator works
// through; each is checked as the focus leaves it, and the form saves one `icabag`
// row only when all six are complete.
#include "base/uDialogs.h"

#include <QColor>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct TIcaBaggerRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("IcaBagger")
};
void RegisterIcaBaggerDialog();

// The checklist window, modal.
void ShowIcaBagger();

class TfrmIcaBagger : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIcaBagger(QWidget* parent = nullptr);
    ~TfrmIcaBagger() override;

    enum TGroup { Line, StartUp, Bagger, DateCodes, Coffee, Flavour, GroupCount };

    QLabel* lblDateTime;
    QLabel* lblPm;
    QGroupBox* gbLine;
    QCheckBox *chkPkg, *chkBags, *chkGarbage, *chkBelts, *chkTapes;
    QGroupBox* gbStartUp;
    QCheckBox *chkProduct, *chkMats, *chkWeigher, *chkMarkem, *chkPockets, *chkPusher;
    QGroupBox* gbBagger;
    QLineEdit *txtBagRecipe, *txtBagFilm, *txtShipper;
    QGroupBox* gbDateCode;
    QComboBox* cboDays;
    QCheckBox* chkValves;
    QLineEdit *txtBagDt, *txtShipperDt;
    QGroupBox* gbCoffee;
    QLineEdit *txtBlendNo, *txtBlendDesc, *txtDomino;
    QLabel* lblProduct;
    QGroupBox* gbFlavour;
    QComboBox *cboShiftNo, *cboFlav, *cboRqa;
    QCheckBox* chkCup;
    QLineEdit *txtOpInit, *txtQaInit;
    QPushButton* btnSave;
    QPushButton* btnCancel;

    void FormShow();
    // The group's exit check: its flag, its caption's colour, the Save button.
    void CheckGroup(TGroup group);
    bool GroupComplete(TGroup group) const { return m_done[group]; }
    // Blue when the group was found complete, red when not; invalid before its check.
    QColor CaptionColour(TGroup group) const { return m_colour[group]; }
    bool ChecklistComplete() const;
    void btnSaveClick();
    // The INSERT of the checklist as the form holds it; empty, with the conversion
    // error in `error`, when a number field does not hold a whole number.
    QString ChecklistSql(QString* error) const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QGroupBox* groupBox(TGroup group) const;
    void focusChanged(QWidget* old, QWidget* now);

    QMetaObject::Connection m_focusWatch;
    bool m_done[GroupCount] = {};
    QColor m_colour[GroupCount];
};
