#pragma once
// "Flavour Ground Bins": the four-bin screen of system 8 (machines 15 and 16), whose
// bins carry an empty flag and a vibrator.
#include "bins/fBinScreen.h"

class TfrmFlGrdBins : public TfrmBinScreen {
    Q_OBJECT
public:
    explicit TfrmFlGrdBins(QWidget* parent = nullptr);

protected:
    void FormShow() override;
};
