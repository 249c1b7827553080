#pragma once
#include "base/uDialogs.h"

#include <QDialog>

class QLabel;

// "About Vorn": product name and version; also the splash window at start-up.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    QLabel* lblVersion;
};

// "About Vorn", shown until closed.
struct TAboutRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("About")
};
void RegisterAboutDialog();
