/*
 * Drives the station's real forms by keyboard to answer each dialog of a change-over. Each helper
 * opens one form, types the road's values, presses a key and reports whether the form ended
 * accepted. `OperatorAtTheStation` becomes the dialog host and prompter while it lives: it routes
 * each request by name to a helper and answers every message with Yes or Ok. When it is destroyed,
 * it puts the previous host and prompter back. `ChooseActionByKeys` and `ChangeOverRoad::Expect`
 * give the same helpers to scripted dialogs in the road's order, and `LogIn` and `StartProduction`
 * run the station's Action command under an operator.
 */
#include "ChangeOverRoad.h"

#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "app/uStation.h"
#include "base/uDisplay.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "records/fFilm.h"
#include "records/fSafety.h"
#include "records/fWebSft.h"
#include "weighing/fBagWgt.h"
#include "weighing/fCalibr.h"
#include "weighing/fNetWgt.h"
#include "weighing/uWeighState.h"
#include "workflow/fAction.h"
#include "workflow/fCaseEnt.h"
#include "workflow/fLogin.h"
#include "workflow/fProduct.h"
#include "workflow/fVorn.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {
// Each form of the road, worked by keys as the operator would.
bool caseEntry(const ChangeOverRoad& road) {
    TfrmCaseEntry dlg;
    dlg.show();
    QTest::keyClicks(dlg.txtCasesProduced, road.Cases);
    // Return is pressed in the field and then on OK, and the result is read only after both keys.
    QTest::keyClick(dlg.txtCasesProduced, Qt::Key_Return);
    QTest::keyClick(dlg.cmdOK, Qt::Key_Return);
    return dlg.result() == QDialog::Accepted;
}

bool newProduct(const ChangeOverRoad& road) {
    TfrmProduct dlg;
    dlg.show();
    QTest::keyClicks(dlg.txtProductCode, QString::number(road.Product));
    QTest::keyClick(dlg.txtProductCode, Qt::Key_Return);
    // Selecting first makes the typed FON replace any value already in the box.
    dlg.txtFon->selectAll();
    QTest::keyClicks(dlg.txtFon, QString::number(road.Fon));
    QTest::keyClick(dlg.txtFon, Qt::Key_Return); // the MSPEC check opens from here
    return dlg.result() == QDialog::Accepted;
}

bool specCheck() {
    TfrmVorn dlg;
    dlg.show();
    QTest::keyClick(dlg.btnOkay, Qt::Key_Return); // the line clearance, the download and the rest
    return dlg.result() == QDialog::Accepted;
}

bool materials(const ChangeOverRoad& road) {
    TfrmFilm dlg;
    dlg.show();
    for (QLineEdit* box : {dlg.txtTopBox1, dlg.txtTopBox2, dlg.txtMidBox1, dlg.txtMidBox2, dlg.txtLowBox1}) {
        // Boxes hidden for this product are skipped.
        if (!box->isVisibleTo(&dlg)) continue;
        const int limit = dlg.Limit(box);
        QString text = road.MaterialText;
        // The text is repeated to the box's length and then cut: with a 10-character text and a
        // limit of 12, 20 characters are built and 12 are typed; with a limit of 0 or less, the
        // text is typed once as it is.
        while (limit > 0 && text.size() < limit)
            text += road.MaterialText;
        // The focus is moved first, so the box being typed into is also the focused widget.
        box->setFocus();
        QTest::keyClicks(box, limit > 0 ? text.left(limit) : text);
    }
    QTest::keyClick(dlg.btnOkay, Qt::Key_Return);
    return dlg.result() == QDialog::Accepted;
}

bool bagTare(const ChangeOverRoad& road, bool changeOver) {
    TfrmBagWeight dlg;
    dlg.ChangeOver = changeOver;
    dlg.show();
    // With no scale, the reading is put in directly; otherwise the box must be filled by the scale
    // within 10 s, or false is returned with the dialog still unanswered.
    if (!road.WaitForScale)
        dlg.SetBagActWgt(road.TareReading);
    else if (!WaitFor([&] { return !dlg.txtBagActWgt->text().isEmpty(); }, std::chrono::seconds(10)))
        return false; // no reading from the scale
    QTest::keyClick(dlg.txtBagActWgt, Qt::Key_Return);
    return dlg.result() == QDialog::Accepted;
}

bool calibration() {
    TfrmCalibrate dlg;
    dlg.show();
    QTest::keyClick(dlg.btnDone, Qt::Key_Return);
    return dlg.result() == QDialog::Accepted;
}

bool chooseAction(int position) {
    TfrmAction dlg;
    dlg.show();
    for (int i = 0; i <= position; ++i) // the first arrow chooses the first action
        QTest::keyClick(dlg.lbxAction, Qt::Key_Down);
    // With fewer rows than `position + 1`, the arrows stop short of the wanted row, and false is
    // returned before Enter is pressed.
    if (dlg.lbxAction->currentRow() != position) return false;
    QTest::keyClick(dlg.lbxAction, Qt::Key_Return);
    return dlg.result() == QDialog::Accepted;
}

// The text safety check: accepted by keys.
bool safety() {
    TfrmSafety dlg;
    dlg.show();
    QTest::keyClick(dlg.cmdAccept, Qt::Key_Return);
    // Success needs both: not declined and an accepted result.
    return !dlg.Declined() && dlg.result() == QDialog::Accepted;
}

bool login(const QString& password) {
    TfrmLogin dlg;
    dlg.show();
    QTest::keyClicks(dlg.txtPassword, password);
    QTest::keyClick(dlg.txtPassword, Qt::Key_Return);
    return dlg.result() == QDialog::Accepted;
}

// Bags a little above declared from each head, as the scale would put them there.
bool netWeights() {
    TfrmNetWgt dlg;
    dlg.show();
    const double declared = Workflow().CurrentSpec.DeclWt;
    // The left head reads half a unit above the declared weight and the right head one unit above,
    // each with one decimal: declared 25 gives "25.5" and "26.0".
    Weighing().NetWeightDialog->SetLeftWeight(QString::number(declared + 0.5, 'f', 1));
    Weighing().NetWeightDialog->SetRightWeight(QString::number(declared + 1.0, 'f', 1));
    dlg.cboShift->setCurrentIndex(1);
    // Space presses the OK button that has the focus.
    QTest::keyClick(dlg.btnOkay, Qt::Key_Space);
    return dlg.result() == QDialog::Accepted;
}

class OperatorAtTheStation final : public TDialogHost, public TPrompter {
public:
    OperatorAtTheStation(const ChangeOverRoad& road, const QString& password)
        : m_road(road), m_password(password), m_host(SetDialogHost(this)), m_prompter(SetPrompter(this)) {}
    // An operator must be destroyed before another one is made, or the wrong host would be put
    // back.
    ~OperatorAtTheStation() override {
        SetDialogHost(m_host);
        SetPrompter(m_prompter);
    }
    // The list row `chooseAction` moves to; `StartProduction` changes it between commands.
    int NextAction = 0;
    QStringList Messages;
    // The name of every request in the order it came, including the requests passed on to the
    // previous host.
    QStringList Dialogs;

    // Requests are matched by their name and sent to the helper that works that form.
    bool Run(TDialogRequest& r) override {
        const QString name = QLatin1String(r.Name());
        Dialogs << name;
        if (name == QLatin1String(TLoginRequest::kName)) return login(m_password);
        if (name == QLatin1String(TActionRequest::kName)) return chooseAction(NextAction);
        if (name == QLatin1String(TCaseEntryRequest::kName)) return caseEntry(m_road);
        if (name == QLatin1String(TNewProductRequest::kName)) return newProduct(m_road);
        if (name == QLatin1String(TSpecCheckRequest::kName)) return specCheck();
        if (name == QLatin1String(TPackagingMaterialsRequest::kName)) return materials(m_road);
        if (name == QLatin1String(TBagTareRequest::kName))
            return bagTare(m_road, static_cast<TBagTareRequest&>(r).ChangeOver);
        if (name == QLatin1String(TCalibrationRequest::kName)) return calibration();
        if (name == QLatin1String(TNetWeightRequest::kName)) return netWeights();
        if (name == QLatin1String(TSafetyRequest::kName)) return safety();
        // A bench or test has no plant web server: the operator accepts the page unseen.
        if (name == QLatin1String(TWebSafetyRequest::kName)) return true;
        return m_host->Run(r); // the station's own forms for anything else
    }
    // The message kind is ignored: Yes answers Yes/No and Yes buttons, and Ok answers any other
    // buttons.
    TMsgResult Ask(const QString& text, TMsgKind, TMsgButtons buttons) override {
        Messages << text;
        return buttons == TMsgButtons::YesNo || buttons == TMsgButtons::Yes ? TMsgResult::Yes
                                                                            : TMsgResult::Ok;
    }
    void Plain(const QString& text) override { Messages << text; }

private:
    ChangeOverRoad m_road;
    QString m_password;
    TDialogHost* m_host;
    TPrompter* m_prompter;
};
} // namespace

std::function<bool(TActionRequest&)> ChooseActionByKeys(int position) {
    return [position](TActionRequest&) { return chooseAction(position); };
}

void ChangeOverRoad::Expect(ScriptedDialogs& dialogs, ScriptedPrompter& prompts) const {
    // A copy of the road, captured by value so the lambdas still hold it after this object is
    // gone.
    const ChangeOverRoad road = *this;
    // The case count is expected only when the road has cases to type, matching `caseEntry`.
    if (!road.Cases.isEmpty())
        dialogs.Expect<TCaseEntryRequest>([road](TCaseEntryRequest&) { return caseEntry(road); });
    dialogs.Expect<TNewProductRequest>([road](TNewProductRequest&) { return newProduct(road); });
    // The prompts are expected in this order, between the dialogs they follow.
    prompts.Expect("Please use MSPEC PDF to check Product Specification. Press OK button to continue.");
    dialogs.Expect<TSpecCheckRequest>([](TSpecCheckRequest&) { return specCheck(); });
    prompts.Expect("Have you conducted your line clearance?", TMsgResult::Yes);
    dialogs.Expect<TPackagingMaterialsRequest>(
        [road](TPackagingMaterialsRequest&) { return materials(road); });
    dialogs.Expect<TBagTareRequest>([road](TBagTareRequest& r) { return bagTare(road, r.ChangeOver); });
    dialogs.Expect<TCalibrationRequest>([](TCalibrationRequest&) { return calibration(); });
}

bool LogIn(TStation& station, const QString& password, QStringList* messages) {
    // An empty road is enough here, because only the login form is worked.
    OperatorAtTheStation op(ChangeOverRoad{}, password);
    station.Execute(TCommand::Action);
    // The messages are copied out before the operator, and its list, are destroyed.
    if (messages) *messages = op.Messages;
    return !Workflow().OperatorInitials.isEmpty();
}

bool StartProduction(TStation& station, const ChangeOverRoad& road, const QString& password,
                     QStringList* messages) {
    OperatorAtTheStation op(road, password);
    // The login runs only when no initials are set, so a station that is already logged in goes
    // straight to the change-over.
    if (Workflow().OperatorInitials.isEmpty()) station.Execute(TCommand::Action); // F2: the login
    // The position of the action of type 'C', to be reached by the arrows.
    op.NextAction = FindActionByType('C');
    station.Execute(TCommand::Action);
    // The station is told its window is active again before the next command.
    station.Activated(); // back at the window after the dialogs: the chart starts again
    // Row 1 is chosen next; success needs a product running with action 1 as the current action.
    op.NextAction = 1;
    station.Execute(TCommand::Action);
    if (messages) *messages = op.Messages;
    return StationDisplay().ProductRunning() && Workflow().CurrentAction == 1;
}
