#pragma once
// "Machine Setup ...": the station's identity and its plant connections (machine
// number, data folder, safety page, labeller and form feed, DBF server), the SATO
// label printer with its paper, and a command sent to the labeller by hand.
#include "base/uDialogs.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the dialog's boxes hold, as text where the operator types it.
struct TMachineSetupEntry {
    QString MachineNo;
    QString DataPath;
    bool WebSafetyCheck = false;
    QString Url;
    bool AddFormFeed = false;
    QString FormFeedDelay; // seconds, one decimal
    QString DbfServer;
    QString DbfPort;
    int Labeller = 0; // 0 Intermec, 1 SATO, 2 none
};

// The boxes filled from the settings in use.
TMachineSetupEntry MachineSetupEntry();

// Stores what the boxes hold (the settings in use and the settings file). False when
// the data folder does not exist (`Path` then keeps its value; everything else is
// stored) or a setting could not be written; `why` then says which.
enum class TMachineSaved { Saved, NoFolder, NotWritten };
TMachineSaved SaveMachineSetup(const TMachineSetupEntry& entry, QString* why);

// The SATO printer's settings from a choice: `printer` empty is the system's default
// printer, whose name is not stored (message); the paper size and source positions
// (-1: the printer's own) are stored either way.
bool SaveSatoPrinter(const QString& printer, int paperSize, int paperSource, QString* why);

class TfrmMachine : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMachine(QWidget* parent = nullptr);

    QLineEdit* txtMachineNo;
    QLineEdit* txtDataPath;
    QCheckBox* chkWebSafetyCheck;
    QLineEdit* txtURL;
    QGroupBox* grpSATO;
    QLabel* lblSato;
    QPushButton* btnSatoSettings;
    QCheckBox* chkFormFeed;
    QLineEdit* txtFormFeedDelay;
    QLineEdit* txtDbfServer;
    QLineEdit* txtPort;
    QComboBox* cboLabeller;
    QLineEdit* txtCmd;
    QLineEdit* txtData;
    QPushButton* Button1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void FormShow();
    void cmdOKClick();
    void Button1Click();
    void btnSatoSettingsClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showSato();
};

// The SATO label printer: a queue of the system's printing service, its paper size
// and source.
class TfrmSatoPrinter : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSatoPrinter(QWidget* parent = nullptr);

    QComboBox* cboPrinter; // the system's default first, then every queue by name
    QComboBox* cboPaperSize;
    QComboBox* cboPaperSource; // the printer's own first
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void cmdOKClick();

private:
    void printerChanged();
};

struct TMachineSetupRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("MachineSetup")
};
void RegisterMachineSetupDialog();
