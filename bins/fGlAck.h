#pragma once
// The GL bin acknowledgement: when the plant flags a GL bin empty, the operator
// confirms it (the bin is zeroed) or disregards it. The window and its DBF client are
// made on first use and kept for the rest of the run.
#include "base/uDialogs.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TdbfServ;

struct TGlBinAckRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("GlBinAck")
    int Bin = 0; // the bin asked about
};
void RegisterGlBinAckDialog();

// Looks for an empty GL bin (records 1..8 of `gl18`) and asks about it; with `force`
// asks about the last bin found even when none is flagged now. The bin asked about.
int GlBinAck(bool force);

class TfrmGlBinAck : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGlBinAck(QWidget* parent = nullptr);
    ~TfrmGlBinAck() override;

    QLabel* lblBinMessage;
    QPushButton* cmdYes;
    QPushButton* cmdNo;

    // The check: the first flagged bin, or 0 and the bin of the last check kept.
    bool Check();
    int Bin() const { return m_bin; }
    TdbfServ& Server() { return *m_server; }
    void cmdYesClick();
    void cmdNoClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void save(bool zeroed);

    std::unique_ptr<TdbfServ> m_server;
    int m_bin = 0;
};
