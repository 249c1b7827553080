/*
 * Lets the operator build a product search condition one field at a time and turns it into the
 * list of matching product codes. The list box offers the entries of kFields in order, so a list
 * row is also the index into kFields. Leaving the data box appends that field's test to the
 * condition, and the label under the box shows the condition so far. OK runs the condition against
 * mspec and writes the codes straight into the vector the caller passed in, which the dialog holds
 * by reference.
 */
#include "workflow/fSearch.h"

#include "base/uForms.h"
#include "base/uPrompts.h"
#include "data/uSql.h"
#include "workflow/uMspec.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {
// One searchable column: the text shown in the list, the mspec column it tests, and whether the
// typed data must be a whole number (tested with =) or is text (tested as a prefix with LIKE).
struct TSearchField {
    const char* Entry;
    const char* Column;
    bool Numeric;
};
const TSearchField kFields[] = {
    {"1. Product Code", "PROD_CODE", true}, {"2. Description", "PROD_DESC", false},
    {"3. Pack Size", "PACK_SIZE", false},   {"4. Grind", "GRI_ND", true},
    {"5. Blend", "BLD_NO", true},           {"6. Pack Code", "PACK_WT", true},
    {"7. Machine No.", "MACH_NO", true},
};
// Every product code, used to refill the caller's list when a search finds nothing.
const QString kAllCodes = QStringLiteral("select prod_code from mspec");
} // namespace

TfrmSearch::TfrmSearch(QVector<int>& codes, QWidget* parent) : QDialog(parent), m_codes(codes) {
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("Search Machine Spec ..."));
    lbxSearchBy = new QListWidget(this);
    lbxSearchBy->setObjectName(QStringLiteral("lbxSearchBy"));
    txtSearchData = new QLineEdit(this);
    txtSearchData->setObjectName(QStringLiteral("txtSearchData"));
    lblSearchBy = new QLabel(this);
    lblSearchBy->setObjectName(QStringLiteral("lblSearchBy"));
    lblSearchBy->setWordWrap(true);
    cmdOK = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(lbxSearchBy, 0, 0, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Search Data :"), this), 0, 1);
    grid->addWidget(txtSearchData, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Search Criteria "), this), 1, 1);
    grid->addWidget(lblSearchBy, 1, 2);
    grid->addWidget(cmdOK, 3, 1);
    grid->addWidget(cmdCancel, 3, 2);
    // Both filters send Enter from the list to the data box and from the data box to OK, and they
    // watch the data box's focus; see eventFilter.
    lbxSearchBy->installEventFilter(this);
    txtSearchData->installEventFilter(this);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmSearch::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The field list is filled here, once, when the dialog is built.
    FormShow();
}

void TfrmSearch::showEvent(QShowEvent* e) {
    unsetCursor();
    QDialog::showEvent(e);
}

// The stored condition and the label always change together, so what the operator sees is what OK
// will run.
void TfrmSearch::setCondition(const QString& c) {
    m_condition = c;
    lblSearchBy->setText(c);
}

void TfrmSearch::FormShow() {
    setCondition(QString());
    lbxSearchBy->clear();
    for (const TSearchField& f : kFields)
        lbxSearchBy->addItem(QLatin1String(f.Entry));
    FitListToItems(lbxSearchBy);
}

bool TfrmSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter moves from the list to the data box and then to OK instead of pressing the default
        // button at once; the event is eaten so OK is not triggered from the list or the box.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == lbxSearchBy) {
                txtSearchData->setFocus();
                return true;
            }
            if (watched == txtSearchData) {
                cmdOK->setFocus();
                return true;
            }
        }
    } else if (watched == txtSearchData &&
               (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Only entering and leaving the box count: not a message box or another
        // window taking the focus and giving it back (a bag's tolerance message),
        // nor the dialog closing.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        const bool moved = isVisible() && why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason;
        // Gaining the focus empties the box for new data; losing it adds the box's text to the
        // condition.
        if (moved && event->type() == QEvent::FocusIn)
            txtSearchData->clear();
        else if (moved)
            txtSearchDataExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSearch::txtSearchDataExit() {
    const int row = lbxSearchBy->currentRow();
    // Nothing is added unless a field is both current and selected, since a current row can exist
    // with no selection.
    if (row < 0 || lbxSearchBy->selectedItems().isEmpty()) return;
    const TSearchField& f = kFields[row];
    const QString data = txtSearchData->text().trimmed();
    if (f.Numeric) {
        bool ok = false;
        const int v = data.toInt(&ok);
        // Text that is not a whole number is refused, and so is the value -999. The box is emptied
        // and gets the focus back, and the condition is left as it was.
        if (!ok || v == -999) {
            ShowMessageBox(QStringLiteral("Data entered MUST BE numeric"), TMsgKind::Warning,
                           TMsgButtons::Ok);
            txtSearchData->clear();
            txtSearchData->setFocus();
            return;
        }
    }
    // Example: with "PROD_DESC LIKE 'Dark%'" already held and field 5 given 12, the condition
    // becomes "PROD_DESC LIKE 'Dark%' AND BLD_NO=12".
    QString c = m_condition;
    if (!c.isEmpty()) c += QStringLiteral(" AND ");
    if (!data.isEmpty()) {
        // Typed text is searched for, never run: quotes are doubled (the sessions
        // take no backslash escapes).
        if (f.Numeric)
            c += QLatin1String(f.Column) + QLatin1Char('=') + data;
        else
            c += QLatin1String(f.Column) + QStringLiteral(" LIKE '") + TSql::EscapeQuotes(data) +
                 QStringLiteral("%'");
    }
    setCondition(c);
}

void TfrmSearch::cmdOKClick() {
    if (m_condition.isEmpty()) {
        ShowMessageBox(QStringLiteral("Search Criteria String can not be blank"), TMsgKind::Warning,
                       TMsgButtons::Ok);
        return;
    }
    // m_codes is the caller's vector, so this assignment replaces the product screen's list
    // whether or not a match is found.
    m_codes = TMspec::LoadSpecCodes(QStringLiteral("SELECT prod_code FROM mspec WHERE ") + m_condition);
    if (!m_codes.isEmpty()) {
        accept();
        return;
    }
    ShowMessageBox(QStringLiteral("No matching records found"), TMsgKind::Warning, TMsgButtons::Ok);
    // With no match, the caller's list is refilled with every product code and the condition
    // starts again. The dialog stays open for a new search.
    m_codes = TMspec::LoadSpecCodes(kAllCodes);
    setCondition(QString());
}

void RegisterSearchDialog() {
    RegisterDialog<TSearchRequest>([](TSearchRequest& r) {
        // Codes must point at the vector to fill; the request reports true only when the search
        // was accepted.
        TfrmSearch search(*r.Codes, DialogParent());
        return search.exec() == QDialog::Accepted;
    });
}
