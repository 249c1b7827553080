#pragma once
// "Flavour System Screen": whole-bean flavour batching on machine 15. The operator
// assembles one batch order (products of one blend, flavour and grind, the recipe,
// the lot, the batches and the destination), authorises it with a password, and Batch
// hands it to the plant controller and records it in `flavbatch`. The screen also
// shows whole-bean bins 30 and 31, the batching step and the batches completed.
//
// It is made by the first F11 and then only shown and hidden, so the order being
// assembled survives; it lives until the station closes. While it exists every
// statement of the station goes to the flavour station's central database
// (flavourconn.ini): its connection is the shared one.
#include "bins/uPlantTalk.h"
#include "bins/uWBFlav.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QVector>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class TCbase;
class TdbfServ;

class TfrmWBFlavour : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWBFlavour(QWidget* parent = nullptr);
    ~TfrmWBFlavour() override;

    QLabel *lblBinName0, *lblBinName1, *lblBinBlendCode0, *lblBinBlendCode1, *lblBinBlendDesc0,
        *lblBinBlendDesc1, *lblBinWeight0, *lblBinWeight1;
    QLineEdit *txtProductCode, *txtRecipeCode, *txtLotNo, *txtBatches, *txtOpInit;
    QComboBox *cboDest, *cboFlavTote;
    QLabel *txtProductDesc, *txtBlendNo, *txtBlendDesc, *lblGrind, *txtFlavourCode, *txtFlavourDesc;
    QTreeWidget* flvlstView;
    QLabel *lblBatchReq, *lblBatchCompleted, *lblGStep, *lblOpInit, *lblDestination, *lblTote, *lblErrorMsg;
    QPushButton *btnAdd, *btnClearEntries, *btnBatch, *btnCancel, *btnSuperSack;
    QTimer* timerWBBins;

    const TWBOrder& Order() const { return m_order; }
    TdbfServ* Server() const { return m_server.get(); }
    // The screen's own database connection (the shared one while it is connected).
    TCbase* Holder() const { return m_holder.get(); }
    bool Changed() const { return m_changed; }

    void btnAddClick();
    void btnBatchClick();
    void btnCancelClick();
    void btnClearEntriesClick();
    void btnSuperSackClick();
    void timerWBBinsTimer();
    void cboFlavToteChange();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormShow();
    // The checks when the focus leaves a field; false when they moved the focus.
    bool txtProductCodeExit();
    bool txtRecipeCodeExit();
    bool txtLotNoExit();
    bool txtBatchesExit();
    bool txtOpInitExit();
    bool cboDestExit();
    bool fieldExit(QWidget* field);
    void fieldEnter(QWidget* field);
    void focusChanged(QWidget* old, QWidget* now);
    // Puts the focus on `to` as the checks do: its Enter runs unless it is the field
    // being left (the focus then never left it).
    void moveFocus(QWidget* to);

    bool productLookup(int prodCode);
    bool operatorCheck();
    bool superSack();
    void sendBatch(int bin);
    void clearOrder(bool keepAddAndFocus);
    void clearEntryFields();
    void hideFlavour();
    void refresh();
    void askBinEmpty(int bin, int levelBit, const TStringListDbf& pkgstat);
    // The flavour database, opened now when it was not: false, with the reason on
    // the error line, when it cannot be reached.
    bool database();

    // The screen talks to the plant one request at a time (bins/uPlantTalk.h): what
    // the operator does meanwhile runs right after, in order. A TTalk holds the refresh
    // and marks the screen busy.
    TPlantTalker* m_talker;
    class TTalk : public TPlantTalker::TTalk {
    public:
        explicit TTalk(TfrmWBFlavour* screen) : TPlantTalker::TTalk(screen->m_talker) {}
    };
    bool defer(std::function<void()> later) { return m_talker->Defer(std::move(later)); }
    // Keys typed while the screen waits (on the plant, or on a field's check) are held
    // and then given, in order, to whichever field has the focus by then: typing ahead
    // goes through every field's check as if typed after the wait.
    bool busy() const { return m_talker->Talking() || m_leaving; }
    void replayKeys();

    TWBOrder m_order;
    bool m_changed = false;
    int m_lastErrRef = 0;
    bool m_shownOnce = false;
    QWidget* m_leaving = nullptr; // the field whose checks run
    bool m_redirected = false;    // they moved the focus
    bool m_moving = false;        // the checks move the focus: no field is left or entered
    struct THeldKey {
        QEvent::Type Type;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        QString Text;
    };
    QVector<THeldKey> m_heldKeys;
    bool m_replaying = false;
    QMetaObject::Connection m_focusWatch;

    std::unique_ptr<TCbase> m_holder;
    TCbase* m_stationHolder = nullptr; // the shared connection before this screen
    QString m_databaseProblem;
    std::unique_ptr<TdbfServ> m_server;
};

// F11 on machine 15: makes the screen the first time and shows it; shows it again when
// hidden. The screen once made (nullptr before).
TfrmWBFlavour* ShowWBFlavour();
TfrmWBFlavour* WBFlavourScreen();
// At the station's end: the screen and its connections go, and the shared connection
// is the station's own again.
void CloseWBFlavour();
