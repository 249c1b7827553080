#pragma once
// Machine 8's bin screen: the right-hand bins 5 to 8 of system 4.
#include "bins/fBinScreen.h"

class TfrmBin8 : public TfrmBinScreen {
    Q_OBJECT
public:
    explicit TfrmBin8(QWidget* parent = nullptr);

protected:
    void FormShow() override;
};
