#pragma once
// The canline 401/603 view (machines 14 and 18): five roaster or tote bins in a grid
// and the six grinder bins of system 7, whose dumps it tells apart. Only Tab acts.
#include "bins/fBinScreen.h"

class QTableWidget;

class TfrmCanline : public TfrmBinScreen {
    Q_OBJECT
public:
    explicit TfrmCanline(QWidget* parent = nullptr);

    QTableWidget* sgBins;

protected:
    void FormShow() override;
    bool OwnKey(QChar key) override;
    void RefreshMore(const TStringListDbf& pkgstat) override;
};
