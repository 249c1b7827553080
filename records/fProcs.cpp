/*
 * Shows the read-only procedure list. On each show from code it reloads the catalogue into m_list
 * and fills the list widget with one description per entry, in the same order, so a row number
 * indexes m_list directly. View, or a double click, stores the selected entry's description and
 * address as the current procedure and opens its page. The destructor empties m_list through
 * ClearProcedureList.
 */
#include "records/fProcs.h"

#include "base/uColours.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "records/fWebProc.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmProcedures::TfrmProcedures(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmProcedures"));
    setWindowTitle(QStringLiteral("Procedures ..."));
    lbxProcedures = new QListWidget(this);
    lbxProcedures->setObjectName(QStringLiteral("lbxProcedures"));
    SetPointSize(lbxProcedures, 16);
    lbxProcedures->setMinimumSize(ScaledPx(640), ScaledPx(420));
    lblMsg = NamedLabel(this, "lblMsg", 12);
    lblMsg->setWordWrap(true);
    QPalette red = lblMsg->palette();
    red.setColor(QPalette::WindowText, PlantColour::RedText);
    lblMsg->setPalette(red);
    // The message label stays hidden until a read fails.
    lblMsg->hide();
    cmdView = NamedButton(this, "cmdView", QStringLiteral("&View"), true);
    cmdCancel = NamedButton(this, "cmdCancel", QStringLiteral("&Cancel"));
    connect(cmdView, &QPushButton::clicked, this, &TfrmProcedures::cmdViewClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a line reads it, as View does; Enter on it is View's own.
    connect(lbxProcedures, &QListWidget::itemDoubleClicked, this, &TfrmProcedures::cmdViewClick);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lbxProcedures, 1);
    lay->addWidget(lblMsg);
    lay->addLayout(ButtonRow({cmdView, cmdCancel}));
}

TfrmProcedures::~TfrmProcedures() {
    ClearProcedureList(m_list);
}

void TfrmProcedures::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TfrmProcedures::FormShow() {
    setCursor(Qt::BlankCursor);
    QString error;
    const bool read = LoadProcedureList(m_list, &error);
    // The widget is refilled even when the read fails, from whatever m_list holds afterwards; row
    // 0 is made current only when there is an entry to select.
    lbxProcedures->clear();
    for (const TProcedure& p : m_list)
        lbxProcedures->addItem(p.Description);
    if (!m_list.empty()) lbxProcedures->setCurrentRow(0);
    lblMsg->setVisible(!read);
    if (!read) lblMsg->setText(QStringLiteral("The procedures could not be read: %1").arg(error));
    raise();
    activateWindow();
    lbxProcedures->setFocus();
}

void TfrmProcedures::cmdViewClick() {
    QString title = CurrentProcedureTitle();
    QString address;
    const int row = lbxProcedures->currentRow();
    // The row is checked against m_list as well as the widget, since only FormShow keeps them in
    // step. Without a valid, selected row the title already current is kept and the address is
    // empty, which shows an empty page.
    if (row >= 0 && row < int(m_list.size()) && lbxProcedures->currentItem()->isSelected()) {
        title = m_list[size_t(row)].Description;
        address = m_list[size_t(row)].UrlPath;
    }
    SetCurrentProcedure(title, address);
    ShowProcedurePage();
}

void ShowProcedureList() {
    TProcedureListRequest request;
    RunDialog(request);
}

void RegisterProcedureListDialog() {
    RegisterDialog<TProcedureListRequest>([](TProcedureListRequest&) {
        TfrmProcedures dlg(DialogParent());
        dlg.exec();
        return true;
    });
}
