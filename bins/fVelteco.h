#pragma once
// The Velteco bin control (machine 113): seven roaster bins on top, eight grinder bins
// in a left and a right row, the dump, close and end commands; no gate log.
#include "bins/fBinScreen.h"

class TfrmVelteco : public TfrmBinScreen {
    Q_OBJECT
public:
    explicit TfrmVelteco(QWidget* parent = nullptr);

    // The roaster bins 1..7: description, blend number, weight, tempering time.
    QLabel* RoasterLabels[7][4];

protected:
    void FormShow() override;
    void RefreshMore(const TStringListDbf& pkgstat) override;
};
