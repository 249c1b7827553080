#pragma once
// "WHOLE BEAN TOTES": a view of the whole-bean totes 61 to 64 (key W of the Bin 10
// screen). Only Tab acts.
#include "bins/fBinScreen.h"

class TfrmGlWb : public TfrmBinScreen {
    Q_OBJECT
public:
    explicit TfrmGlWb(QWidget* parent = nullptr);

protected:
    void FormShow() override;
    bool OwnKey(QChar key) override;
};
