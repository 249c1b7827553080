#pragma once
// The PM21 filler screen: the ICA filler line of system 14 (the three canline 401 bins
// that feed it, filler bins A and B, the ICA hopper), the plant's whole-bean super
// sacks and totes, where the PM21 line sends its product, and the commands to fill,
// dump, cancel and end. The PM22 screen (fPM22.h) is the same with its own texts.
#include "bins/fBinScreen.h"

#include <QStringList>

class QComboBox;
class QLineEdit;
class QStatusBar;
class QTabWidget;
class QTableWidget;

class TfrmPm21 : public TfrmBinScreen {
    Q_OBJECT
public:
    explicit TfrmPm21(QWidget* parent = nullptr) : TfrmPm21(false, parent) {}

    QTabWidget* PageControl1;
    QTableWidget* sgBins;
    // Filler bin A (1), B (2), the ICA hopper (3).
    struct TFillerLabels {
        QLabel *Description, *BlendNo, *Weight, *TimeStat, *GrindNo, *LastDump, *Level;
        QFrame* Shape;
        QFrame* Top; // the bin's top: topA, topB (none on the hopper)
    };
    TFillerLabels Filler[3];
    QComboBox* cboDest;
    QLabel* lblSysNo;
    QLabel* lblMachNo;
    QTableWidget* sgSacks;
    QLineEdit* txtSsNo;
    QPushButton* btnSsTransfer;
    QTableWidget* sgTote;
    QComboBox* cboTote;
    QLineEdit* txtSacks;
    QPushButton* btnTransfer;
    QStatusBar* StatusBar1;

    void RefreshBins() override;
    void KeyCommand(QChar key) override;
    void TabKey() override;
    void SetDestination(int k);
    void cboDestChange(int index);
    void btnSsTransferClick();
    void btnTransferClick();

    int FillerSelected() const { return m_fillerSelected; } // 1 = A, 2 = B
    int Destination() const { return m_destination; }
    bool HopperReady() const { return m_hopperReady; }
    bool SackMatched() const { return m_sackMatched; }

protected:
    TfrmPm21(bool pm22, QWidget* parent);
    void FormShow() override;

private:
    QString pm() const { return m_pm22 ? QStringLiteral("Pm22") : QStringLiteral("PM21"); }
    QString binLetter() const { return m_fillerSelected == 1 ? QStringLiteral("A") : QStringLiteral("B"); }
    void selectFiller(int n);
    void gateLog(bool open, int selected);
    // A write the plant's server did not take is said; true when it took it.
    bool written(bool ok, const QString& what);
    void clearFillerBin(int bin);
    void clear401Bin();
    void setGrid(QTableWidget* grid, int row, const QStringList& cells);

    bool m_pm22;
    int m_fillerSelected = 1;
    bool m_hopperReady = true;
    bool m_sackMatched = false;
    bool m_destinationSet = false;
    int m_destination = -1;
};
