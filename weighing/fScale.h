/*
 * Declares the Scale Setup dialog and the TScaleSetupRequest that RegisterScaleSetupDialog answers
 * with it. The dialog implements TScaleSetupView, so readings arrive through SetScaleWgt. FormShow
 * loads the stored settings into the public controls, lbxScaleTypeClick enables the check-weigher
 * fields, and cmdOKClick writes the controls back.
 */
#pragma once
#include "weighing/uWeighState.h"

#include "base/uDialogs.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// "Scale Setup": scale type and port settings, with the live reading.
class TfrmScaleSettings : public QDialog, public TScaleSetupView {
    Q_OBJECT
public:
    explicit TfrmScaleSettings(QWidget* parent = nullptr);
    ~TfrmScaleSettings() override;

    void SetScaleWgt(const QString& text) override;

    QListWidget* lbxScaleType;
    QComboBox* txtBaudRate;
    QLineEdit* ebxNoAvgs;
    QLabel* lblNoAvg;
    QLabel* lblValChar;
    QLineEdit* ebxValCh;
    QCheckBox* cbxManualRej;
    // Index i stands for port i + 1; optComPortNone stands for port 0.
    QRadioButton* optCom[5];
    QRadioButton* optComPortNone;
    QRadioButton* optParityNone;
    QRadioButton* optEven;
    QRadioButton* optOdd;
    QRadioButton* opt1Stop;
    QRadioButton* opt2Stop;
    QRadioButton* opt7Bits;
    QRadioButton* opt8Bits;
    QLabel* txtScaleWgt;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // Clears and refills the type list and baud rates before loading, so running it on each
    // program-driven show adds no duplicates.
    void FormShow();
    void lbxScaleTypeClick();
    void cmdOKClick();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // Row of the type marked CheckWeigher, found by FormShow; -1 until one is found.
    int m_checkWeigherRow = -1;
};

// "Scale Setup", modal; ScaleSetupDialog refers to it while it is open.
struct TScaleSetupRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("ScaleSetup")
};
void RegisterScaleSetupDialog();
