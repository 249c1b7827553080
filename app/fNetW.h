#pragma once
// The station's main window: full screen, worked from the keyboard. It owns the
// serial ports and shows the station display.
#include "app/uDisplay.h"

#include <QHash>
#include <QMainWindow>

#include <memory>

class QLabel;
class TComPort;
class TCbase;
class TScaleLink;
class TfrmAbout;

class TfrmNetW : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmNetW(QWidget* parent = nullptr);
    ~TfrmNetW() override;

    TComPort* Comm1; // scale
    TScaleLink* ScaleLink;

    // The label bound to a display field.
    QLabel* FieldLabel(TStationDisplay::Field f) const { return m_labels.value(f); }

    void InitStation();
    void ClosePorts();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void closeSplash();
    void bindDisplay();

    std::unique_ptr<TCbase> m_cbase;
    TfrmAbout* m_splash = nullptr;
    bool m_shown = false;
    QHash<int, QLabel*> m_labels;
};
