/*
 * Runs the modal procedure catalogue editor. On its first show from code, the dialog loads the
 * whole catalogue into m_list, keeps m_pos as the index of the entry on screen, keeps m_current as
 * that entry's loaded record, and moves between entries with the four navigation buttons. Add
 * clears the fields and enters add mode, in which Delete becomes Cancel. Save checks the three
 * trimmed fields, writes m_current, then reloads the list and reselects the saved entry by its id
 * through reloadAndShow. Delete and Cancel also end in reloadAndShow, so m_list is read again
 * after every change rather than patched in place.
 */
#include "records/fProcd.h"

#include "base/uColours.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "data/uColumns.h"
#include "records/fWebProc.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include <initializer_list>

namespace {} // namespace

// Widgets and layouts are built before any signal is connected, so every pointer a slot uses is
// set before a click can arrive; the catalogue itself is not read here but in FormShow.
TfrmProcedure::TfrmProcedure(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmProcedure"));
    setWindowTitle(QStringLiteral("Administration - Procedure  ..."));
    stxProcID = NamedLabel(this, "stxProcID", 14);
    txtShortName = NamedEdit(this, "txtShortName", 14);
    txtDescription = NamedEdit(this, "txtDescription", 14);
    txtURLPath = NamedEdit(this, "txtURLPath", 14);
    txtURLPath->setMinimumWidth(ScaledPx(560));
    cmdFirst = NamedButton(this, "cmdFirst", QStringLiteral("|<<"));
    cmdPrior = NamedButton(this, "cmdPrior", QStringLiteral("<<"));
    cmdNext = NamedButton(this, "cmdNext", QStringLiteral(">>"));
    cmdLast = NamedButton(this, "cmdLast", QStringLiteral(">>|"));
    cmdView = NamedButton(this, "cmdView", QStringLiteral("&View"));
    cmdAdd = NamedButton(this, "cmdAdd", QStringLiteral("&Add"));
    cmdSave = NamedButton(this, "cmdSave", QStringLiteral("&Save"));
    cmdDelete = NamedButton(this, "cmdDelete", QStringLiteral("&Delete"));
    cmdClose = NamedButton(this, "cmdClose", QStringLiteral("&Close"));
    statBarMain = new QStatusBar(this);
    statBarMain->setObjectName(QStringLiteral("statBarMain"));
    statBarMain->setSizeGripEnabled(false);

    auto* fields = new QFormLayout;
    const auto row = [fields](const QString& caption, QWidget* w) {
        QLabel* l = Caption(caption, 14);
        l->setBuddy(w);
        fields->addRow(l, w);
    };
    row(QStringLiteral("Procedure ID:"), stxProcID);
    row(QStringLiteral("Short Name"), txtShortName);
    row(QStringLiteral("Description"), txtDescription);
    row(QStringLiteral("URL Path"), txtURLPath);
    auto* moves = new QHBoxLayout;
    for (QPushButton* b : {cmdFirst, cmdPrior, cmdNext, cmdLast})
        moves->addWidget(b);
    moves->addStretch();
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(fields);
    lay->addLayout(moves);
    lay->addLayout(ButtonRow({cmdView, cmdAdd, cmdSave, cmdDelete, cmdClose}));
    lay->addWidget(statBarMain);

    EnterMovesToNextField(this);
    // The four navigation buttons share Move and differ only in the TMove value they pass.
    connect(cmdFirst, &QPushButton::clicked, this, [this] { Move(First); });
    connect(cmdPrior, &QPushButton::clicked, this, [this] { Move(Prior); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { Move(Next); });
    connect(cmdLast, &QPushButton::clicked, this, [this] { Move(Last); });
    connect(cmdAdd, &QPushButton::clicked, this, &TfrmProcedure::cmdAddClick);
    connect(cmdSave, &QPushButton::clicked, this, &TfrmProcedure::cmdSaveClick);
    connect(cmdDelete, &QPushButton::clicked, this, &TfrmProcedure::cmdDeleteClick);
    connect(cmdView, &QPushButton::clicked, this, &TfrmProcedure::cmdViewClick);
    // Close only accepts the dialog; nothing is saved on the way out, so text typed but not saved
    // is dropped.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmProcedure::~TfrmProcedure() = default;

void TfrmProcedure::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only shows that are not spontaneous run FormShow. A show the program asks for reloads the
    // catalogue, while one caused by the window system, such as a restore, leaves the current
    // entry and any typing alone.
    if (!e->spontaneous()) FormShow();
}

void TfrmProcedure::FormShow() {
    // Hides the mouse pointer while it is over the dialog.
    setCursor(Qt::BlankCursor);
    BoundToColumns(TextColumnWidths(QStringLiteral("procedures"),
                                    {{"shrtname", 40}, {"description", 255}, {"urlpath", 255}}),
                   {{txtShortName, "shrtname"}, {txtDescription, "description"}, {txtURLPath, "urlpath"}});
    QString error;
    // A failed read and an empty catalogue both leave the fields disabled and navigation off. Only
    // the failure puts the error in the status; an empty but readable catalogue still says Ready.
    if (!LoadProcedureList(m_list, &error)) {
        DisableEditing();
        setStatus(QStringLiteral("The procedures could not be read: %1").arg(error));
    } else {
        if (m_list.empty()) {
            DisableEditing();
        } else {
            EnableEditing();
            // Every show starts at the first entry, whatever was on screen before.
            m_pos = 0;
            Show(m_list.front().Id);
        }
        setStatus(QStringLiteral("Ready"));
    }
    // Each show starts outside add mode.
    m_addMode = false;
    raise();
    activateWindow();
}

// Loads the record by id into m_current and copies its fields to the screen; m_pos is not touched,
// so callers keep it in step with the id they pass.
void TfrmProcedure::Show(int id) {
    m_current.Load(id);
    stxProcID->setText(QString::number(m_current.Id));
    txtShortName->setText(m_current.ShortName);
    txtDescription->setText(m_current.Description);
    txtURLPath->setText(m_current.UrlPath);
}

void TfrmProcedure::setEditing(bool on) {
    // Disabled edits get a fixed grey base colour and enabled ones the dialog's own base colour.
    // Add, View and Close are never switched here, so they stay usable with an empty or unreadable
    // catalogue.
    for (QLineEdit* e : {txtShortName, txtDescription, txtURLPath}) {
        e->setEnabled(on);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : QColor(0xC0, 0xC0, 0xC0));
        e->setPalette(p);
    }
    for (QPushButton* b : {cmdSave, cmdDelete, cmdFirst, cmdPrior, cmdNext, cmdLast})
        b->setEnabled(on);
}

void TfrmProcedure::DisableEditing() {
    setEditing(false);
}

void TfrmProcedure::EnableEditing() {
    setEditing(true);
}

void TfrmProcedure::setStatus(const QString& text) {
    statBarMain->showMessage(text);
}

QString TfrmProcedure::Status() const {
    return statBarMain->currentMessage();
}

void TfrmProcedure::clearFields() {
    stxProcID->clear();
    for (QLineEdit* e : {txtShortName, txtDescription, txtURLPath})
        e->clear();
}

// With an empty list only editing is turned off; otherwise the new index is kept within 0..last.
// With three entries at position 2, Next gives qMin(2, 3) = 2 and stays on the last one; Prior
// from 0 gives qMax(0, -1) = 0.
void TfrmProcedure::Move(TMove move) {
    if (m_list.empty()) {
        DisableEditing();
    } else {
        const int last = int(m_list.size()) - 1;
        switch (move) {
        case First:
            m_pos = 0;
            break;
        case Prior:
            m_pos = qMax(0, m_pos - 1);
            break;
        case Next:
            m_pos = qMin(last, m_pos + 1);
            break;
        case Last:
            m_pos = last;
            break;
        }
        // The second clamp covers an m_pos left out of range by a shorter reload: m_pos 5 with
        // three entries goes to 4 on Prior, then qBound makes it 2.
        m_pos = qBound(0, m_pos, last);
        Show(m_list[size_t(m_pos)].Id);
    }
    // Moving during an add abandons it without saving. In a non-empty list the shown entry has
    // already replaced the cleared fields.
    if (m_addMode) leaveAddMode();
    // The status is cleared on every move, so an earlier save or error message does not linger
    // against another entry.
    setStatus(QString());
}

// In add mode m_current is cleared so Save writes a new record, and Add is disabled so a second
// click cannot start the add over.
void TfrmProcedure::cmdAddClick() {
    m_addMode = true;
    cmdAdd->setEnabled(false);
    clearFields();
    EnableEditing();
    m_current.Clear();
    // The button keeps one slot; cmdDeleteClick checks m_addMode to tell Cancel from Delete.
    cmdDelete->setText(QStringLiteral("Cance&l"));
    txtShortName->setFocus();
}

// Restores the Add and Delete buttons. With an empty catalogue there is no entry to show, so the
// fields are wiped and the form goes read-only again.
void TfrmProcedure::leaveAddMode() {
    m_addMode = false;
    cmdAdd->setEnabled(true);
    cmdDelete->setText(QStringLiteral("&Delete"));
    if (m_list.empty()) {
        clearFields();
        DisableEditing();
    }
}

bool TfrmProcedure::reloadAndShow(int id) {
    QString error;
    const bool read = LoadProcedureList(m_list, &error);
    if (!read) setStatus(QStringLiteral("The procedures could not be read: %1").arg(error));
    if (m_list.empty()) {
        DisableEditing();
        return read;
    }
    // qMax turns any negative index into 0, so an id that is not found, such as the -1 passed
    // after a delete or cancel, shows the first entry.
    m_pos = qMax(0, IndexOfProcedure(m_list, id));
    Show(m_list[size_t(m_pos)].Id);
    return read;
}

void TfrmProcedure::cmdSaveClick() {
    // m_errors collects one tab-indented line per blank field. Any error stops the save before
    // m_current is touched, so the stored record is unchanged.
    m_errors.clear();
    const QString name = txtShortName->text().trimmed();
    const QString description = txtDescription->text().trimmed();
    const QString url = txtURLPath->text().trimmed();
    // The plant's own words, which its administrators know.
    if (name.isEmpty()) m_errors << QStringLiteral("\tName is blank.");
    if (description.isEmpty()) m_errors << QStringLiteral("\tStreet Number is blank.");
    if (url.isEmpty()) m_errors << QStringLiteral("\tStreet Name is blank.");
    if (!m_errors.isEmpty()) {
        QString lines;
        // The lines are joined with CRLF into one message box that lists every problem at once.
        for (const QString& e : m_errors)
            lines += e + QStringLiteral("\r\n");
        ShowMessageBox(
            QStringLiteral("Some errors were found on this Procedure:\r\n\r\n%1\r\nPlease correct the "
                           "situation before saving.")
                .arg(lines),
            TMsgKind::Warning, TMsgButtons::Ok);
        return;
    }
    // Only after the check passes do the trimmed values go into m_current; if Save fails, add mode
    // stays on so Save can be pressed again.
    m_current.ShortName = name;
    m_current.Description = description;
    m_current.UrlPath = url;
    QString error;
    // Save is told whether this is a new record; m_current.Id is read just below as the id to
    // reselect.
    if (!m_current.Save(m_addMode, &error)) {
        // What was typed stays, to be saved again once the server takes it.
        ShowMessageBox(QStringLiteral("The procedure was NOT saved: %1").arg(error), TMsgKind::Warning,
                       TMsgButtons::Ok);
        setStatus(QStringLiteral("Record NOT saved"));
        return;
    }
    if (m_addMode) {
        const int id = m_current.Id;
        // The fields are cleared before the reload so nothing typed remains if the list comes back
        // empty; leaveAddMode then restores the buttons.
        clearFields();
        if (reloadAndShow(id)) setStatus(QStringLiteral("Record added"));
        leaveAddMode();
    } else {
        // The id comes from the list position when it is in range, else from m_current, so the
        // reload reselects the edited entry by id rather than by position.
        const int id = m_pos < int(m_list.size()) ? m_list[size_t(m_pos)].Id : m_current.Id;
        if (reloadAndShow(id)) setStatus(QStringLiteral("Record updated"));
    }
}

void TfrmProcedure::cmdDeleteClick() {
    if (m_addMode) {
        // In add mode this is Cancel: the reload with -1 drops the cleared form and shows the
        // first entry, and focus moves to Close.
        reloadAndShow(-1);
        leaveAddMode();
        cmdClose->setFocus();
        return;
    }
    // Any answer but Yes leaves the record alone.
    if (ShowMessageBox(QStringLiteral("Are you sure you would like to delete this procedure?"),
                       TMsgKind::Confirmation, TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    // A refused delete keeps the entry on screen and the list as it was, without a reload.
    if (!m_current.Delete()) {
        ShowMessageBox(QStringLiteral("This procedure can not be deleted."), TMsgKind::Warning,
                       TMsgButtons::Ok);
        return;
    }
    clearFields();
    // The deleted id can no longer be found, so the first entry is shown.
    if (reloadAndShow(-1)) setStatus(QStringLiteral("Record deleted"));
}

// Views what is typed, not what is saved: the title and address come from the edits, so an unsaved
// address can be previewed.
void TfrmProcedure::cmdViewClick() {
    SetCurrentProcedure(txtDescription->text().trimmed(), txtURLPath->text().trimmed());
    ShowProcedurePage();
}

void ShowProcedureEditor() {
    TProcedureEditorRequest request;
    RunDialog(request);
}

void RegisterProcedureEditorDialog() {
    // The handler builds the editor on the dialog parent and always reports success, whichever
    // button closed it.
    RegisterDialog<TProcedureEditorRequest>([](TProcedureEditorRequest&) {
        TfrmProcedure dlg(DialogParent());
        dlg.exec();
        return true;
    });
}
