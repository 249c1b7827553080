/*
 * Builds the bar code and bag appearance check window and saves one TBarCode record for each Save.
 * Each time the program shows the window, FormShow fills in the product, machine, operator and
 * expected UPC from station state and decides from the machine number whether the scan fields
 * appear. Save copies the window into m_check, marks the record confirmed when the scanned code
 * equals the UPC, and writes it only when BarCodeCheckComplete accepts the entry. The window stays
 * open after a save and closes on Alt+F4.
 */
#include "records/fBarCode.h"

#include "base/uClock.h"
#include "base/uColours.h"
#include "base/uDisplay.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "data/uColumns.h"
#include "workflow/uWorkState.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmBarCode::TfrmBarCode(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBarCode"));
    setWindowTitle(QStringLiteral("Verify Bar Code and Bag Physical Apperance"));
    txtProdCode = NamedEdit(this, "txtProdCode", 16, true);
    txtProdDesc = NamedEdit(this, "txtProdDesc", 16, true);
    txtPackSize = NamedEdit(this, "txtPackSize", 16, true);
    txtUpcCode = NamedEdit(this, "txtUpcCode", 16, true);
    txtBarCode = NamedEdit(this, "txtBarCode", 16);
    txtComment = NamedEdit(this, "txtComment", 16);
    chkBarCode = NamedCheck(this, "chkBarCode", QStringLiteral("Bar Code"), 16);
    chkBag = NamedCheck(this, "chkBag", QStringLiteral("Bag Physical Appearance"), 16);
    lblDate = NamedLabel(this, "lblDate", 12);
    lblMachNo = NamedLabel(this, "lblMachNo", 16);
    lblOpInit = NamedLabel(this, "lblOpInit", 16);
    lblMsg = NamedLabel(this, "lblMsg", 14);
    // The message is red and wraps, since a list of missing items can run long.
    QPalette red = lblMsg->palette();
    red.setColor(QPalette::WindowText, PlantColour::RedText);
    lblMsg->setPalette(red);
    lblMsg->setWordWrap(true);
    btnSave = NamedButton(this, "btnSave", QStringLiteral("&Save"));
    // A scanner ends its code with Enter: that must not save a check half made.
    btnSave->setAutoDefault(false);

    // caption makes an unnamed label; line puts a caption and its widget on one grid row, with the
    // widget as the caption's buddy.
    const auto caption = [this](const QString& text) {
        QLabel* l = NamedLabel(this, "", 14);
        l->setText(text);
        return l;
    };
    auto* grid = new QGridLayout;
    int row = 0;
    const auto line = [&](const QString& text, QWidget* w) {
        QLabel* l = caption(text);
        l->setBuddy(w);
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row++, 1);
    };
    line(QStringLiteral("Product Code"), txtProdCode);
    line(QStringLiteral("Description"), txtProdDesc);
    line(QStringLiteral("Pack Size"), txtPackSize);
    line(QStringLiteral("UPC Code"), txtUpcCode);
    line(QStringLiteral("Scan Bar Code"), txtBarCode);
    // The two check boxes share one row, between the scan box and the comment.
    grid->addWidget(chkBarCode, row, 0);
    grid->addWidget(chkBag, row++, 1);
    line(QStringLiteral("Comment"), txtComment);

    auto* head = new QHBoxLayout;
    head->addWidget(caption(QStringLiteral("PM")));
    head->addWidget(lblMachNo);
    head->addStretch();
    head->addWidget(lblOpInit);
    head->addStretch();
    head->addWidget(lblDate);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(head);
    lay->addLayout(grid);
    lay->addWidget(lblMsg);
    lay->addLayout(ButtonRow({btnSave}));
    // Tab runs from scan to the bar code check, the bag check, the comment and Save.
    setTabOrder(txtBarCode, chkBarCode);
    setTabOrder(chkBarCode, chkBag);
    setTabOrder(chkBag, txtComment);
    setTabOrder(txtComment, btnSave);

    // Ticking Bar Code shows the UPC and scan boxes and focuses the scan box; unticking hides them
    // and focuses the check box.
    connect(chkBarCode, &QCheckBox::clicked, this, [this] { ShowBarCodeFields(chkBarCode->isChecked()); });
    connect(chkBag, &QCheckBox::clicked, this, &TfrmBarCode::chkBagClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBarCode::btnSaveClick);
    // A scanner's Enter moves on to the comment rather than saving; Enter in the comment saves.
    connect(txtBarCode, &QLineEdit::returnPressed, this, [this] { txtComment->setFocus(); });
    connect(txtComment, &QLineEdit::returnPressed, this, &TfrmBarCode::btnSaveClick);
}

void TfrmBarCode::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore; only a show by the
    // program refills the form, so a restore does not reset it.
    if (!e->spontaneous()) FormShow();
}

void TfrmBarCode::keyPressEvent(QKeyEvent* e) {
    // The window is closed with Alt+F4, as its message says; a station has no window
    // manager to do it.
    if (e->key() == Qt::Key_F4 && e->modifiers() == Qt::AltModifier) {
        e->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmBarCode::FormShow() {
    const TStationDisplay& d = StationDisplay();
    lblDate->setText(QLocale::system().toString(StationNow(), QLocale::ShortFormat));
    txtProdCode->setText(d.Text(TStationDisplay::ProductCode));
    txtProdDesc->setText(d.Text(TStationDisplay::ProductDescription));
    txtPackSize->setText(d.Text(TStationDisplay::PackSize));
    const int machine = Shared().Setup.MachineNo;
    lblMachNo->setText(QString::number(machine));
    // The expected UPC is looked up for the product code shown, so the product text must be set
    // first.
    m_check.LoadUpc(txtProdCode->text());
    txtUpcCode->setText(m_check.UpcCode);
    lblOpInit->setText(Workflow().OperatorInitials);
    // The scan and comment boxes are bounded by the barcode table's bar_code and com_ment columns,
    // with 40 and 255 given alongside.
    BoundToColumns(TextColumnWidths(QStringLiteral("barcode"), {{"bar_code", 40}, {"com_ment", 255}}),
                   {{txtBarCode, "bar_code"}, {txtComment, "com_ment"}});
    // Machines 10 and 21 scan every bag; machine 11 only bags that carry a code.
    const bool scans = machine == 10 || machine == 21;
    ShowBarCodeFields(scans);
    lblMsg->setText(scans ? QStringLiteral("Message")
                          : QStringLiteral("Message: Check Bar Code if Present."));
    raise();
    activateWindow();
}

void TfrmBarCode::ShowBarCodeFields(bool on) {
    // Focus goes to the scan box when it is shown, otherwise to the Bar Code check so the operator
    // can tick it.
    txtUpcCode->setVisible(on);
    txtBarCode->setVisible(on);
    (on ? static_cast<QWidget*>(txtBarCode) : chkBarCode)->setFocus();
}

void TfrmBarCode::chkBagClick() {
    // The message depends on the Bar Code check: verify the code when it is ticked, otherwise
    // enter a comment.
    lblMsg->setText(chkBarCode->isChecked() ? QStringLiteral("Message: Please verify bar code.")
                                            : QStringLiteral("Message: Enter Comment."));
}

void TfrmBarCode::btnSaveClick() {
    // The fields go into m_check before the completeness check, so Check() shows the latest values
    // even when the save is ignored.
    m_check.Machine = lblMachNo->text().toInt();
    m_check.Product = txtProdCode->text().trimmed().toInt();
    m_check.Description = txtProdDesc->text();
    m_check.BarCode = txtBarCode->text();
    m_check.OperatorInitials = lblOpInit->text();
    m_check.BagCheck = chkBag->isChecked() ? 1 : 0;
    m_check.Date = StationNow();

    const TBarCodeEntry entry{.Machine = m_check.Machine,
                              .BarCodeChecked = chkBarCode->isChecked(),
                              .Comment = txtComment->text(),
                              .UpcCode = txtUpcCode->text(),
                              .BarCode = txtBarCode->text(),
                              .ProductCode = txtProdCode->text()};
    const bool complete = BarCodeCheckComplete(entry);
    // Confirmed is 1 only when the UPC and scanned text are equal; a mismatch is still saved, and
    // focus moves to the comment.
    if (txtUpcCode->text() != txtBarCode->text()) {
        m_check.Confirmed = 0;
        txtComment->setFocus();
        lblMsg->setText(QStringLiteral("Bar Code NOT Matched! Record Saved."));
    } else {
        m_check.Confirmed = 1;
        lblMsg->setText(QStringLiteral("Record Saved. Press ALT and F4 keys to close."));
    }
    // An incomplete entry is not written, and its message replaces the one set just above.
    if (complete) {
        // A comment of one character or none is not copied into m_check.
        if (txtComment->text().size() > 1) m_check.Comment = txtComment->text();
        m_check.Save();
    } else {
        // What is missing, so the second try is the last.
        lblMsg->setText(QStringLiteral("Missing Information. Save Ignored.\nMissing: ") +
                        BarCodeCheckMissing(entry).join(QStringLiteral("; ")) + QLatin1Char('.'));
    }
    // The comment is cleared after every Save, complete or not, ready for the next bag.
    txtComment->clear();
}

void ShowBarCodeCheck() {
    // Runs through the dialog registry by request rather than building the window here.
    TBarCodeCheckRequest request;
    RunDialog(request);
}

void RegisterBarCodeCheckDialog() {
    // The handler builds the window on the stack, runs it modally and returns true whatever the
    // operator did.
    RegisterDialog<TBarCodeCheckRequest>([](TBarCodeCheckRequest&) {
        TfrmBarCode dlg(DialogParent());
        dlg.exec();
        return true;
    });
}
