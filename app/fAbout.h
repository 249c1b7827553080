#pragma once
#include <QDialog>

class QLabel;

// "About Vorn": product name and version; also the splash window at start-up.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    QLabel* lblVersion;
};

void ShowAbout(QWidget* parent);
