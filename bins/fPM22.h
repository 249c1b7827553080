#pragma once
// The PM22 filler screen: the PM21 screen with PM22's texts, whose dumps go to PM22.
#include "bins/fPm21.h"

class TfrmPm22 : public TfrmPm21 {
    Q_OBJECT
public:
    explicit TfrmPm22(QWidget* parent = nullptr) : TfrmPm21(true, parent) {}
};
