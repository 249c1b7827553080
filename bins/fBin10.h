#pragma once
// The Bin 10 screen (machines 1, 3, 5 and 10): the system's roaster bins in a grid
// and its eight grinder bins in a left and a right row. On machine 5 the Toggle button
// makes the screen, and the whole station, PM 7 of system 4 and back.
#include "bins/fBinScreen.h"

class QTableWidget;

class TfrmBin10 : public TfrmBinScreen {
    Q_OBJECT
public:
    explicit TfrmBin10(QWidget* parent = nullptr);

    QTableWidget* sgBins;
    QPushButton* btnToggle;

    void btnToggleClick();

protected:
    void FormShow() override;
    bool OwnKey(QChar key) override;
    void RefreshMore(const TStringListDbf& pkgstat) override;
    int GateLogMachine() const override;

    void TabMoved() override;

private:
    QLabel* m_pmCaption;
    void setUpGrid();
    void showPm();
    int pmShown() const;
};
