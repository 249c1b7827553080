#pragma once
// "Flavour Super Sacks": the 84 whole-bean super sacks of the plant, a tag printed for
// one of them (three copies on the system's printer), a sack's order number changed,
// a sack cleared. Its DBF server is the filler line's (base/uSetup.h).
#include "base/uDialogs.h"
#include "bins/uPlantTalk.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QAction;
class QTableWidget;
class QTimer;
class TdbfServ;

struct TFlavSacksRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("FlavSacks")
};
void RegisterFlavSacksDialog();

class TfrmFlavSacks : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFlavSacks(QWidget* parent = nullptr);
    ~TfrmFlavSacks() override;

    QTableWidget* sgSacks;
    QAction* actPrintTag;
    QAction* actUpdateOrderNo;
    QAction* actClearSuperSack;
    QTimer* Timer1;

    void Refresh();
    // Row r of the grid (0: the heading row) as a tag shows it.
    QStringList TagTexts(int row) const;
    void actPrintTagExecute();
    void actUpdateOrderNoExecute();
    void actClearSuperSackExecute();
    TdbfServ* Server() const { return m_server.get(); }
    // Talking to the plant: the refresh waits, and F2 to F4 are done right after.
    bool Talking() const { return m_talker->Talking(); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void timer1Timer();
    // A command key is done now, or right after the talk under way.
    void command(void (TfrmFlavSacks::*what)());
    std::unique_ptr<TdbfServ> m_server;
    TPlantTalker* m_talker;
};

// Prints the tag of these texts (SACK, ORDER NO., PRODUCT, PRODUCT DESCRIPTION, SAP
// CODE, BLEND NO., BLEND DESCRIPTION, WEIGHT, MACHINE, DATE, TIME) three times, each
// copy a job of its own, on the system's default printer. False, with the reason in
// `error`, when there is no printer or it takes no job.
bool PrintSuperSackTag(const QStringList& texts, QString* error);
