/*
 * Builds the packaging material window and saves one TFilm from it. The window has up to three
 * rows, top, middle and low, each with an item code from the current product and one or two lot
 * entry boxes. The machine's material layout picks, through three tables, where each row's code
 * comes from, the row captions, and which boxes feed each record field. FormShow runs fillCodes,
 * then applySupplierTable, which sets the captions, length limits and second-box visibility from
 * the product's matsup row, then layOutRows, which clears the boxes and hides rows the layout
 * lacks. Ok checks each shown box against its limit and only then saves and closes.
 */
#include "records/fFilm.h"

#include "base/uDisplay.h"
#include "base/uForms.h"
#include "base/uMachine.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "data/uExpress.h"
#include "records/uFilm.h"
#include "workflow/uWorkState.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cstddef>
#include <initializer_list>
#include <utility>

namespace {
using Mat = TMaterialLayout;
using TBox = QLineEdit* TfrmFilm::*;
using TSpecField = QString TMspec::*;

// Item codes of the three rows from the product's packaging numbers; nullptr: none.
struct TCodeSources {
    Mat Layout;
    TSpecField Top, Mid, Low;
};
// For FilmLeftRight both sides show the product's InnEr code; a layout missing here leaves the
// code boxes as they were.
constexpr TCodeSources kCodeSources[] = {
    {Mat::FilmLeftRight, &TMspec::InnEr, &TMspec::InnEr, nullptr},
    {Mat::FilmValve, &TMspec::InnEr, &TMspec::Pk3Num, nullptr},
    {Mat::Film, &TMspec::InnEr, nullptr, nullptr},
    {Mat::CanEndOvercap, &TMspec::Pk2Num, &TMspec::Pk3Num, &TMspec::Pk4Num},
    {Mat::FilmFilter, &TMspec::InnEr, &TMspec::Pk2Num, nullptr},
};

// Captions of the rows a machine's materials give them; an empty middle supplier
// leaves the one the supplier table set.
struct TRowCaptions {
    Mat Layout;
    const char* Top;
    const char* Mid;
    const char* MidSupplier;
};
// Film has an empty middle caption because its middle row is hidden; for FilmLeftRight,
// applySupplierTable fills the middle supplier from the top one.
constexpr TRowCaptions kRowCaptions[] = {
    {Mat::FilmLeftRight, "Enter Film (Left Side)", "Enter Film (Right Side)", ""},
    {Mat::FilmValve, "Enter Film Info.", "Enter Valve Info.", "[ Fres-co ]"},
    {Mat::Film, "Enter Film Info.", "", ""},
    {Mat::CanEndOvercap, "Enter Can Info.", "Enter Metal End Info.", "[ Can Corp. ]"},
    {Mat::FilmFilter, "Enter Film Info.", "Enter Filter Info.", "[ Glatfelter ]"},
};

// The boxes each field of the record is taken from; nullptr: left cleared.
struct TRecordSources {
    Mat Layout;
    TBox Code1, Code1Box1, Code1Box2, Code2, Code2Box1, Code2Box2, Code3, Code3Box1;
};
// CanEndOvercap takes one box per row, with the low row feeding Code3; FilmValve's middle row has
// one box, matching applySupplierTable hiding the second.
constexpr TRecordSources kRecordSources[] = {
    {Mat::FilmLeftRight, &TfrmFilm::txtTopCode, &TfrmFilm::txtTopBox1, &TfrmFilm::txtTopBox2,
     &TfrmFilm::txtMidCode, &TfrmFilm::txtMidBox1, &TfrmFilm::txtMidBox2, nullptr, nullptr},
    {Mat::FilmFilter, &TfrmFilm::txtTopCode, &TfrmFilm::txtTopBox1, &TfrmFilm::txtTopBox2,
     &TfrmFilm::txtMidCode, &TfrmFilm::txtMidBox1, &TfrmFilm::txtMidBox2, nullptr, nullptr},
    {Mat::FilmValve, &TfrmFilm::txtTopCode, &TfrmFilm::txtTopBox1, &TfrmFilm::txtTopBox2,
     &TfrmFilm::txtMidCode, &TfrmFilm::txtMidBox1, nullptr, nullptr, nullptr},
    {Mat::Film, &TfrmFilm::txtTopCode, &TfrmFilm::txtTopBox1, &TfrmFilm::txtTopBox2, nullptr, nullptr,
     nullptr, nullptr, nullptr},
    {Mat::CanEndOvercap, &TfrmFilm::txtTopCode, &TfrmFilm::txtTopBox1, nullptr, &TfrmFilm::txtMidCode,
     &TfrmFilm::txtMidBox1, nullptr, &TfrmFilm::txtLowCode, &TfrmFilm::txtLowBox1},
};

// Finds a layout's row by linear search; nullptr when the table lacks it, which each caller takes
// as nothing to do.
template <class T, size_t N> const T* rowOf(const T (&table)[N], Mat layout) {
    for (const T& r : table)
        if (r.Layout == layout) return &r;
    return nullptr;
}

// The suppliers whose materials come with one lot entry per row.
bool singleEntrySupplier(int supNo) {
    // Suppliers outside this list get a second lot box on the top and middle rows.
    for (int n : {1, 2, 4, 5, 7, 8, 9})
        if (n == supNo) return true;
    return false;
}

// QLineEdit's own maximum length, which it keeps when none is set.
constexpr int kQtNoLimit = 32767;

int codeOf(const QLineEdit* box) {
    bool ok = false;
    // Text that is not a whole number, blank included, gives 0.
    const int v = box->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

void setShown(std::initializer_list<QWidget*> widgets, bool on) {
    for (QWidget* w : widgets)
        w->setVisible(on);
}
} // namespace

TfrmFilm::TfrmFilm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFilm"));
    setWindowTitle(QStringLiteral("Packaging Mateial Information"));
    const auto label = [this](const char* name, const QString& text, int points) {
        QLabel* l = NamedLabel(this, name, points);
        l->setText(text);
        return l;
    };
    const auto entry = [this](const char* name, bool tabStop) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        // The codes come from the product; the operator's keys go to the lot entries.
        if (!tabStop) e->setFocusPolicy(Qt::ClickFocus);
        SetPointSize(e, 16);
        return e;
    };
    const QString box = QLatin1String(kBoxCaption);
    lblMach = label("lblMach", QString(), 18);
    lblTop = label("lblTop", QLatin1String(kTopCaption), 16);
    lblTopSupplier = label("lblTopSupplier", QStringLiteral("[ ]"), 14);
    txtTopCode = entry("txtTopCode", false);
    lblTopBox1 = label("lblTopBox1", box, 12);
    txtTopBox1 = entry("txtTopBox1", true);
    lblTopBox2 = label("lblTopBox2", box, 12);
    txtTopBox2 = entry("txtTopBox2", true);
    lblMid = label("lblMid", QLatin1String(kMidCaption), 16);
    lblMidSupplier = label("lblMidSupplier", QStringLiteral("[ ]"), 14);
    // Only machines whose middle row has a supplier of its own show one.
    lblMidSupplier->hide();
    txtMidCode = entry("txtMidCode", false);
    lblMidBox1 = label("lblMidBox1", box, 12);
    txtMidBox1 = entry("txtMidBox1", true);
    lblMidBox2 = label("lblMidBox2", box, 12);
    txtMidBox2 = entry("txtMidBox2", true);
    lblLow = label("lblLow", QStringLiteral("Enter Plastic Overcap"), 16);
    lblLowSupplier = label("lblLowSupplier", QStringLiteral("[ Polytainer ]"), 14);
    txtLowCode = entry("txtLowCode", false);
    lblLowBox1 = label("lblLowBox1", box, 12);
    txtLowBox1 = entry("txtLowBox1", true);
    lblMsg = label("lblMsg", QStringLiteral("Message..."), 12);
    btnOkay = new QPushButton(QStringLiteral("&Ok"), this);
    btnOkay->setObjectName(QStringLiteral("btnOkay"));
    // As the default button, Ok is pressed by Enter in a lot box.
    btnOkay->setDefault(true);

    auto* grid = new QGridLayout;
    // Each row takes three grid lines: caption and supplier, then the box captions, then the code
    // and its boxes; the low row has no second box.
    const struct {
        QLabel *Caption, *Supplier;
        QLineEdit* Code;
        QLabel* Box1Caption;
        QLineEdit* Box1;
        QLabel* Box2Caption;
        QLineEdit* Box2;
    } rows[] = {
        {lblTop, lblTopSupplier, txtTopCode, lblTopBox1, txtTopBox1, lblTopBox2, txtTopBox2},
        {lblMid, lblMidSupplier, txtMidCode, lblMidBox1, txtMidBox1, lblMidBox2, txtMidBox2},
        {lblLow, lblLowSupplier, txtLowCode, lblLowBox1, txtLowBox1, nullptr, nullptr},
    };
    int line = 0;
    for (const auto& r : rows) {
        r.Box1Caption->setBuddy(r.Box1);
        if (r.Box2) r.Box2Caption->setBuddy(r.Box2);
        grid->addWidget(r.Caption, line, 0);
        grid->addWidget(r.Supplier, line, 1, 1, 2);
        grid->addWidget(r.Box1Caption, line + 1, 1);
        grid->addWidget(r.Code, line + 2, 0);
        grid->addWidget(r.Box1, line + 2, 1);
        if (r.Box2) {
            grid->addWidget(r.Box2Caption, line + 1, 2);
            grid->addWidget(r.Box2, line + 2, 2);
        }
        line += 3;
    }
    auto* machine = new QHBoxLayout;
    machine->addWidget(label("lblPM", QStringLiteral("PM"), 18));
    machine->addWidget(lblMach);
    machine->addStretch();
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(machine);
    lay->addLayout(grid);
    lay->addWidget(lblMsg);
    lay->addWidget(btnOkay, 0, Qt::AlignCenter);
    // Tab runs through the lot boxes only, top to low, then to Ok.
    setTabOrder(txtTopBox1, txtTopBox2);
    setTabOrder(txtTopBox2, txtMidBox1);
    setTabOrder(txtMidBox1, txtMidBox2);
    setTabOrder(txtMidBox2, txtLowBox1);
    setTabOrder(txtLowBox1, btnOkay);
    connect(btnOkay, &QPushButton::clicked, this, &TfrmFilm::btnOkayClick);
}

void TfrmFilm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only a show by the program refills the form; a show from the window system, such as a
    // restore, keeps what was typed.
    if (!e->spontaneous()) FormShow();
}

void TfrmFilm::keyPressEvent(QKeyEvent* e) {
    // The materials are entered or the window is closed; Esc does not skip them.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmFilm::FormShow() {
    // The mouse pointer is blank over the window while it is open.
    setCursor(Qt::BlankCursor);
    lblMach->setText(QString::number(Shared().Setup.MachineNo));
    fillCodes();
    applySupplierTable();
    layOutRows();
    txtTopBox1->setFocus();
}

void TfrmFilm::fillCodes() {
    const TMspec& product = Workflow().CurrentSpec;
    // The codes come from the current product's spec fields named by the layout's row; a row with
    // no field keeps its text.
    const TCodeSources* c = rowOf(kCodeSources, Profile().MaterialCodes());
    if (!c) return;
    const std::pair<QLineEdit*, TSpecField> boxes[] = {
        {txtTopCode, c->Top}, {txtMidCode, c->Mid}, {txtLowCode, c->Low}};
    for (const auto& [box, field] : boxes)
        if (field) box->setText(product.*field);
}

void TfrmFilm::setLimit(QLineEdit* box, int length) {
    // Qt's own maximum stands for "no limit": only a length the table gives counts.
    if (length > 0) {
        box->setMaxLength(length);
        // The length stored is the one the box kept, so 40000 is stored as Qt's clamped 32767.
        m_limits.insert(box, box->maxLength());
    } else {
        box->setMaxLength(kQtNoLimit);
        m_limits.remove(box);
    }
}

void TfrmFilm::applySupplierTable() {
    // Limits are cleared first, so a product whose query fails keeps no limits from the previous
    // product.
    for (QLineEdit* box : {txtTopBox1, txtTopBox2, txtMidBox1, txtMidBox2, txtLowBox1})
        setLimit(box, 0);
    TSQLStatement st(Cbase());
    if (!st.Execute(QString::asprintf("SELECT * FROM matsup WHERE prod_code = %d",
                                      Workflow().CurrentSpec.ProdCode))) {
        // When Execute fails the rest is skipped: captions stay as they were and m_supplier keeps
        // its earlier value.
        lblMsg->setText(QStringLiteral("Product Code NOT found. Please see System Admin."));
        return;
    }
    m_supplier = st.FieldAsText(QStringLiteral("supp_lier"));
    lblTopSupplier->setText(QStringLiteral("[ ") + m_supplier + QStringLiteral(" ]"));

    // sup_no decides the second lot boxes: a supplier in singleEntrySupplier's list hides them on
    // both rows.
    const bool secondBoxes = !singleEntrySupplier(st.FieldAsInteger(QStringLiteral("sup_no")));
    setShown({lblTopBox2, txtTopBox2, lblMidBox2, txtMidBox2}, secondBoxes);
    // A valve has one serial number only.
    if (Profile().MaterialLayout() == Mat::FilmValve) setShown({lblMidBox2, txtMidBox2}, false);

    const struct {
        QLineEdit* Box;
        QLabel* Caption;
        const char* CaptionColumn;
        const char* LengthColumn;
    } entries[] = {
        {txtTopBox1, lblTopBox1, "top_lbl1", "top_box1"}, {txtTopBox2, lblTopBox2, "top_lbl2", "top_box2"},
        {txtMidBox1, lblMidBox1, "mid_lbl1", "mid_box1"}, {txtMidBox2, lblMidBox2, "mid_lbl2", "mid_box2"},
        {txtLowBox1, lblLowBox1, "low_lbl1", "low_box1"},
    };
    for (const auto& e : entries) {
        // Only visible boxes take a caption and a limit, each from its own caption and length
        // columns.
        if (e.Box->isHidden()) continue;
        e.Caption->setText(st.FieldAsText(QLatin1String(e.CaptionColumn)));
        setLimit(e.Box, st.FieldAsInteger(QLatin1String(e.LengthColumn)));
        // A scanned code goes where the operator can see it belongs.
        const QString expects = Expects(e.Box);
        // With a limit of 12, the placeholder is the caption followed by ": 11 or 12 characters".
        e.Box->setPlaceholderText(expects.isEmpty() ? e.Caption->text()
                                                    : e.Caption->text() + QStringLiteral(": ") + expects);
    }
    // Both sides' film comes from the same supplier.
    if (Profile().MaterialLayout() == Mat::FilmLeftRight) {
        lblMidSupplier->setText(lblTopSupplier->text());
        lblMidSupplier->show();
    }
}

void TfrmFilm::layOutRows() {
    // Every lot box is cleared, so each show starts empty.
    for (QLineEdit* box : {txtTopBox1, txtTopBox2, txtMidBox1, txtMidBox2, txtLowBox1})
        box->clear();
    const Mat layout = Profile().MaterialLayout();
    // The low row shows only for CanEndOvercap.
    setShown({lblLow, lblLowSupplier, txtLowCode, lblLowBox1, txtLowBox1}, layout == Mat::CanEndOvercap);
    const TRowCaptions* captions = rowOf(kRowCaptions, layout);
    if (!captions) return;
    lblTop->setText(QLatin1String(captions->Top));
    if (layout == Mat::Film) {
        setShown({lblMid, lblMidSupplier, txtMidCode, lblMidBox1, txtMidBox1, lblMidBox2, txtMidBox2}, false);
        return;
    }
    lblMid->setText(QLatin1String(captions->Mid));
    // An empty MidSupplier leaves the middle supplier label as it was, hidden unless
    // applySupplierTable showed it for FilmLeftRight.
    if (*captions->MidSupplier) {
        lblMidSupplier->setText(QLatin1String(captions->MidSupplier));
        lblMidSupplier->show();
    }
}

QString TfrmFilm::Expects(const QLineEdit* box) const {
    const int limit = Limit(box);
    // A limit of 12 expects 11 or 12 characters and a limit of 1 exactly one; with no limit the
    // text is empty.
    if (limit <= 0) return QString();
    if (limit == 1) return QStringLiteral("1 character");
    return QStringLiteral("%1 or %2 characters").arg(limit - 1).arg(limit);
}

QString TfrmFilm::FieldName(const QLineEdit* box) const {
    const struct {
        const QLineEdit* Box;
        const QLabel *Row, *Caption;
    } fields[] = {
        {txtTopBox1, lblTop, lblTopBox1}, {txtTopBox2, lblTop, lblTopBox2}, {txtMidBox1, lblMid, lblMidBox1},
        {txtMidBox2, lblMid, lblMidBox2}, {txtLowBox1, lblLow, lblLowBox1},
    };
    for (const auto& f : fields) {
        if (f.Box != box) continue;
        // "Enter Film Info." names the row "Film".
        QString row = f.Row->text();
        // "Enter Can Info." becomes "Can"; "Enter Film (Left Side)" has no final period and
        // becomes "Film (Left Side)".
        row.remove(QRegularExpression(QStringLiteral("^Enter ")));
        row.remove(QRegularExpression(QStringLiteral("( Info)?\\.$")));
        return row + QStringLiteral(", ") + f.Caption->text();
    }
    // A box not in the table is named by its object name.
    return box->objectName();
}

bool TfrmFilm::CheckBox(QLineEdit* box) {
    // FilmBoxAccepted judges the text against the limit; on refusal the message gives the text,
    // the field's name, the expected and actual lengths, and focus returns to the box.
    if (FilmBoxAccepted(box->text(), Limit(box))) return true;
    ShowMessage(box->text() + QStringLiteral(" value NOT Allowed...\r\n") + FieldName(box) +
                QStringLiteral(" takes %1; this has %2.").arg(Expects(box)).arg(box->text().size()));
    box->setFocus();
    return false;
}

void TfrmFilm::btnOkayClick() {
    // Boxes are checked top to low, stopping at the first refusal; hidden boxes are skipped, but
    // the top first box is always checked.
    QLineEdit* failed = CheckBox(txtTopBox1) ? nullptr : txtTopBox1;
    for (QLineEdit* box : {txtTopBox2, txtMidBox1, txtMidBox2, txtLowBox1})
        if (!failed && !box->isHidden() && !CheckBox(box)) failed = box;
    if (failed) {
        ShowMessageBox(QStringLiteral("Missing Information. Data NOT Saved.\r\n") + FieldName(failed) +
                           QStringLiteral(" needs ") + Expects(failed) + QLatin1Char('.'),
                       TMsgKind::Warning, TMsgButtons::Ok);
        return;
    }

    const int machine = Shared().Setup.MachineNo;
    TFilm film;
    film.Machine = machine;
    film.Supplier = m_supplier;
    film.Operator = StationDisplay().Text(TStationDisplay::Operator);
    film.Product = Workflow().CurrentSpec.ProdCode;
    // A layout not in kRecordSources saves the record with its codes and lots unset.
    if (const TRecordSources* from = rowOf(kRecordSources, Profile().MaterialLayout())) {
        // A nullptr table entry gives 0 for a code and empty text for a box.
        const auto code = [this](TBox b) { return b ? codeOf(this->*b) : 0; };
        const auto text = [this](TBox b) { return b ? (this->*b)->text() : QString(); };
        film.Code1 = code(from->Code1);
        film.Code1Box1 = text(from->Code1Box1);
        film.Code1Box2 = text(from->Code1Box2);
        film.Code2 = code(from->Code2);
        film.Code2Box1 = text(from->Code2Box1);
        film.Code2Box2 = text(from->Code2Box2);
        film.Code3 = code(from->Code3);
        film.Code3Box1 = text(from->Code3Box1);
    }
    film.Save(machine);
    // accept follows Save, so exec returns Accepted to ShowPackagingMaterials only after a save.
    accept();
}

bool ShowPackagingMaterials() {
    TfrmFilm dlg(DialogParent());
    // This title replaces the one the constructor set.
    dlg.setWindowTitle(QStringLiteral("Product Code = ") + QString::number(Workflow().CurrentSpec.ProdCode));
    return dlg.exec() == QDialog::Accepted;
}

void RegisterPackagingMaterialsDialog() {
    RegisterDialog<TPackagingMaterialsRequest>(
        [](TPackagingMaterialsRequest&) { return ShowPackagingMaterials(); });
}
