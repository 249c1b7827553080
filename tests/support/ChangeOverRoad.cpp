#include "ChangeOverRoad.h"

#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "records/fFilm.h"
#include "weighing/fBagWgt.h"
#include "weighing/fCalibr.h"
#include "workflow/fAction.h"
#include "workflow/fCaseEnt.h"
#include "workflow/fProduct.h"
#include "workflow/fVorn.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

std::function<bool(TActionRequest&)> ChooseActionByKeys(int position) {
    return [position](TActionRequest&) {
        TfrmAction dlg;
        dlg.show();
        for (int i = 0; i <= position; ++i) // the first arrow chooses the first action
            QTest::keyClick(dlg.lbxAction, Qt::Key_Down);
        EXPECT_EQ(dlg.lbxAction->currentRow(), position);
        QTest::keyClick(dlg.lbxAction, Qt::Key_Return);
        return dlg.result() == QDialog::Accepted;
    };
}

void ChangeOverRoad::Expect(ScriptedDialogs& dialogs, ScriptedPrompter& prompts) const {
    const ChangeOverRoad road = *this;
    if (!road.Cases.isEmpty())
        dialogs.Expect<TCaseEntryRequest>([road](TCaseEntryRequest&) {
            TfrmCaseEntry dlg;
            dlg.show();
            QTest::keyClicks(dlg.txtCasesProduced, road.Cases);
            QTest::keyClick(dlg.txtCasesProduced, Qt::Key_Return);
            QTest::keyClick(dlg.cmdOK, Qt::Key_Return);
            return dlg.result() == QDialog::Accepted;
        });
    dialogs.Expect<TNewProductRequest>([road](TNewProductRequest&) {
        TfrmProduct dlg;
        dlg.show();
        QTest::keyClicks(dlg.txtProductCode, QString::number(road.Product));
        QTest::keyClick(dlg.txtProductCode, Qt::Key_Return);
        dlg.txtFon->selectAll();
        QTest::keyClicks(dlg.txtFon, QString::number(road.Fon));
        QTest::keyClick(dlg.txtFon, Qt::Key_Return); // the specification check opens from here
        return dlg.result() == QDialog::Accepted;
    });
    prompts.Expect("Please use MSPEC PDF to check Product Specification. Press OK button to continue.");
    dialogs.Expect<TSpecCheckRequest>([](TSpecCheckRequest&) {
        TfrmVorn dlg;
        dlg.show();
        QTest::keyClick(dlg.btnOkay, Qt::Key_Return); // the line clearance, the download and the rest
        return dlg.result() == QDialog::Accepted;
    });
    prompts.Expect("Have you conducted your line clearance?", TMsgResult::Yes);
    dialogs.Expect<TPackagingMaterialsRequest>([road](TPackagingMaterialsRequest&) {
        TfrmFilm dlg;
        dlg.show();
        for (QLineEdit* box :
             {dlg.txtTopBox1, dlg.txtTopBox2, dlg.txtMidBox1, dlg.txtMidBox2, dlg.txtLowBox1}) {
            if (!box->isVisibleTo(&dlg)) continue;
            const int limit = dlg.Limit(box);
            QString text = road.MaterialText;
            while (limit > 0 && text.size() < limit)
                text += road.MaterialText;
            box->setFocus();
            QTest::keyClicks(box, limit > 0 ? text.left(limit) : text);
        }
        QTest::keyClick(dlg.btnOkay, Qt::Key_Return);
        return dlg.result() == QDialog::Accepted;
    });
    dialogs.Expect<TBagTareRequest>([road](TBagTareRequest&) {
        TfrmBagWeight dlg;
        dlg.show();
        if (road.WaitForScale)
            EXPECT_TRUE(
                WaitFor([&] { return !dlg.txtBagActWgt->text().isEmpty(); }, std::chrono::seconds(10)))
                << "no reading from the scale in the bag tare dialog";
        else
            dlg.SetBagActWgt(road.TareReading);
        QTest::keyClick(dlg.txtBagActWgt, Qt::Key_Return);
        return dlg.result() == QDialog::Accepted;
    });
    dialogs.Expect<TCalibrationRequest>([](TCalibrationRequest&) {
        TfrmCalibrate dlg;
        dlg.show();
        QTest::keyClick(dlg.btnDone, Qt::Key_Return);
        return dlg.result() == QDialog::Accepted;
    });
}
