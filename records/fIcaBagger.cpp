/*
 * Runs the ICA bagger checklist as a modal dialog. The constructor builds six group boxes in a
 * two-column grid and watches application-wide focus changes. Whenever the focus leaves a group,
 * CheckGroup records whether that group is complete, colours its title and re-enables Save only
 * when every group is done. FormShow clears those results and fills the product fields on each
 * non-spontaneous show. Save builds one INSERT from the controls through TSql and runs it with the
 * station time. RegisterIcaBaggerDialog installs the handler that ShowIcaBagger's request reaches
 * through RunDialog.
 */
#include "records/fIcaBagger.h"

#include "base/uClock.h"
#include "base/uColours.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "data/uColumns.h"
#include "data/uRecWriter.h"
#include "data/uSql.h"
#include "workflow/uWorkState.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <initializer_list>
#include <optional>

namespace {

// Takes the font only after SetPointSize, so making it bold keeps the 14-point size.
QGroupBox* group(QWidget* parent, const char* name, const char* caption) {
    auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(QLatin1String(name));
    SetPointSize(g, 14);
    QFont f = g->font();
    f.setBold(true);
    g->setFont(f);
    return g;
}

// A whole number as the conversion of the form's numbers takes it; nullopt otherwise.
std::optional<int> wholeNumber(const QString& text) {
    // Trims and parses as base 10, so " 12 " gives 12, while "12a" or an empty box gives nullopt.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// False for a null widget; true when w is the container itself or any descendant of it.
bool inside(const QWidget* w, const QWidget* container) {
    return w && (w == container || container->isAncestorOf(w));
}
} // namespace

TfrmIcaBagger::TfrmIcaBagger(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmIcaBagger"));
    setWindowTitle(QStringLiteral("ICA Bagger Start Up and Changeover Checklist"));
    lblDateTime = NamedLabel(this, "lblDateTime", 12);
    lblPm = NamedLabel(this, "lblPm", 16);

    gbLine = group(this, "gbLine", "Line Clearance");
    chkPkg = NamedCheck(gbLine, "chkPkg", QStringLiteral("Previous run packaging removed"), 13);
    chkBags = NamedCheck(gbLine, "chkBags", QStringLiteral("All bags from previous run removed"), 13);
    chkGarbage = NamedCheck(gbLine, "chkGarbage", QStringLiteral("Remove garbage waste"), 13);
    chkBelts = NamedCheck(gbLine, "chkBelts", QStringLiteral("Clean conveyor belts"), 13);
    chkTapes = NamedCheck(gbLine, "chkTapes", QStringLiteral("Re-stock tapes"), 13);
    auto* lineLay = new QVBoxLayout(gbLine);
    for (QWidget* w : {chkPkg, chkBags, chkGarbage, chkBelts, chkTapes})
        lineLay->addWidget(w);

    gbStartUp = group(this, "gbStartUp", "Start Up Checks");
    chkProduct = NamedCheck(gbStartUp, "chkProduct", QStringLiteral("Verify product to be run"), 13);
    chkMats = NamedCheck(gbStartUp, "chkMats", QStringLiteral("Verify correct materials are staged"), 13);
    chkWeigher = NamedCheck(gbStartUp, "chkWeigher", QStringLiteral("Verify Checkweigher settings"), 13);
    chkMarkem = NamedCheck(gbStartUp, "chkMarkem", QStringLiteral("Turn ON Markem printer"), 13);
    chkPockets =
        NamedCheck(gbStartUp, "chkPockets", QStringLiteral("Verify correct Pockets are installed"), 13);
    chkPusher =
        NamedCheck(gbStartUp, "chkPusher", QStringLiteral("Verify correct Pusher Plate is installed"), 13);
    auto* startLay = new QVBoxLayout(gbStartUp);
    for (QWidget* w : {chkProduct, chkMats, chkWeigher, chkMarkem, chkPockets, chkPusher})
        startLay->addWidget(w);

    const auto form = [](QGroupBox* g) {
        auto* f = new QFormLayout(g);
        f->setLabelAlignment(Qt::AlignRight);
        return f;
    };
    // The caption is the buddy of its field, so a mnemonic on it moves the focus into the field.
    const auto row = [](QFormLayout* f, const char* caption, QWidget* w) {
        QLabel* l = Caption(QString::fromUtf8(caption), 13);
        l->setBuddy(w);
        f->addRow(l, w);
    };

    gbBagger = group(this, "gbBagger", "Bagger");
    txtBagRecipe = NamedEdit(gbBagger, "txtBagRecipe", 13);
    txtBagFilm = NamedEdit(gbBagger, "txtBagFilm", 13, true);
    txtShipper = NamedEdit(gbBagger, "txtShipper", 13, true);
    QFormLayout* baggerLay = form(gbBagger);
    row(baggerLay, "Recipe:", txtBagRecipe);
    row(baggerLay, "Bag Film:", txtBagFilm);
    row(baggerLay, "Shipper:", txtShipper);

    gbDateCode = group(this, "gbDateCode", "Date Codes");
    // Index 0, "Select", is a placeholder: the DateCodes check needs a later index, and
    // ChecklistSql maps indexes 0 to 3 through kShelf in this same order.
    cboDays = NamedList(gbDateCode, "cboDays", {"Select", "270", "365", "540"}, 13);
    chkValves = NamedCheck(gbDateCode, "chkValves", QStringLiteral("Check Valve/Water"), 13);
    txtBagDt = NamedEdit(gbDateCode, "txtBagDt", 13);
    txtShipperDt = NamedEdit(gbDateCode, "txtShipperDt", 13);
    QFormLayout* dateLay = form(gbDateCode);
    row(dateLay, "Shelf Life:", cboDays);
    dateLay->addRow(chkValves);
    row(dateLay, "Bag:", txtBagDt);
    row(dateLay, "Shipper:", txtShipperDt);

    gbCoffee = group(this, "gbCoffee", "Coffee Supply");
    txtBlendNo = NamedEdit(gbCoffee, "txtBlendNo", 13, true);
    txtBlendDesc = NamedEdit(gbCoffee, "txtBlendDesc", 13, true);
    txtDomino = NamedEdit(gbCoffee, "txtDomino", 13);
    lblProduct = NamedLabel(gbCoffee, "lblProduct", 13);
    QFormLayout* coffeeLay = form(gbCoffee);
    row(coffeeLay, "Blend No.:", txtBlendNo);
    row(coffeeLay, "Description:", txtBlendDesc);
    coffeeLay->addRow(Caption(QStringLiteral("Domino"), 13), lblProduct);
    row(coffeeLay, "Printer Recipe:", txtDomino);

    gbFlavour = group(this, "gbFlavour", "Flavour Control Point");
    // The chosen index is saved as the shift number, so "2" at index 2 stores 2; index 0 stops the
    // Flavour check with a message.
    cboShiftNo = NamedList(gbFlavour, "cboShiftNo", {"Select", "1", "2", "3"}, 13);
    // Index 1, "N/A", completes the Flavour group whatever else it holds; kControl in ChecklistSql
    // follows this order with shorter wording.
    cboFlav = NamedList(
        gbFlavour, "cboFlav",
        {"Select", "N/A", "Non-Flavour To Flavour", "Flavour To Flavour", "Flavour To Non-Flavour"}, 13);
    cboRqa = NamedList(gbFlavour, "cboRqa", {"Select", "N/A", "RM 2.2 A", "RM 2.2 B"}, 13);
    // The longest line of the form: a size smaller, and on two lines where the column
    // is short, so that it is read whole.
    chkCup = new TWrapCheck(
        gbFlavour, "chkCup",
        QStringLiteral("Start Up: Operator gives 1st bag (1st case) and 15th bag (3rd case) to QA to cup"),
        11);
    txtOpInit = NamedEdit(gbFlavour, "txtOpInit", 13, true);
    txtQaInit = NamedEdit(gbFlavour, "txtQaInit", 13);
    QFormLayout* flavLay = form(gbFlavour);
    row(flavLay, "Shift No.:", cboShiftNo);
    row(flavLay, "Control Point:", cboFlav);
    row(flavLay, "RQA:", cboRqa);
    flavLay->addRow(chkCup);
    row(flavLay, "Operator:", txtOpInit);
    row(flavLay, "QA Init.:", txtQaInit);

    btnSave = NamedButton(this, "btnSave", QStringLiteral("&Save"));
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("&Cancel"));
    connect(btnSave, &QPushButton::clicked, this, &TfrmIcaBagger::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* head = new QHBoxLayout;
    QLabel* pm = NamedLabel(this, "lblPmCaption", 16);
    pm->setText(QStringLiteral("PM"));
    head->addWidget(pm);
    head->addWidget(lblPm);
    head->addStretch();
    head->addWidget(lblDateTime);
    auto* grid = new QGridLayout;
    grid->addWidget(gbLine, 0, 0);
    grid->addWidget(gbStartUp, 0, 1);
    grid->addWidget(gbBagger, 1, 0);
    grid->addWidget(gbDateCode, 1, 1);
    grid->addWidget(gbCoffee, 2, 0);
    grid->addWidget(gbFlavour, 2, 1);
    // The two columns share the width: the long lines of either have half the form.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(head);
    lay->addLayout(grid);
    lay->addLayout(ButtonRow({btnSave, btnCancel}));

    // A group's check runs when the focus leaves it, as the operator moves on.
    EnterMovesToNextField(this);
    // Kept so that the destructor can cut this link to qApp, which outlives the dialog.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &TfrmIcaBagger::focusChanged);
}

TfrmIcaBagger::~TfrmIcaBagger() {
    // The controls go after this part of the window: their focus must not reach it.
    disconnect(m_focusWatch);
}

void TfrmIcaBagger::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show, such as a restore by the window system, leaves the entries alone; only a
    // show by the program resets the form.
    if (!e->spontaneous()) FormShow();
}

QGroupBox* TfrmIcaBagger::groupBox(TGroup g) const {
    // Must list the boxes in TGroup order, because the enum value is the index.
    QGroupBox* const boxes[GroupCount] = {gbLine, gbStartUp, gbBagger, gbDateCode, gbCoffee, gbFlavour};
    return boxes[g];
}

// Because a group is checked only when the focus leaves it, a group the operator never enters
// keeps its flag false and Save keeps refusing. Example: a move from chkTapes to chkProduct checks
// Line and nothing else.
void TfrmIcaBagger::focusChanged(QWidget* old, QWidget* now) {
    // Only a move within the window leaves a group: a message box over it does not.
    if (!isVisible() || !inside(now, this)) return;
    for (int g = 0; g < GroupCount; ++g) {
        QGroupBox* box = groupBox(TGroup(g));
        if (inside(old, box) && !inside(now, box)) CheckGroup(TGroup(g));
    }
}

void TfrmIcaBagger::FormShow() {
    // Product fields are filled only when a product runs (ProdCode > 0); otherwise they keep
    // whatever text they already hold.
    lblDateTime->setText(QLocale::system().toString(StationNow(), QLocale::ShortFormat));
    const TMspec& product = Workflow().CurrentSpec;
    // The header names the machine whether or not a product runs.
    lblPm->setText(QString::number(Shared().Setup.MachineNo));
    if (product.ProdCode > 0) {
        txtBagFilm->setText(product.InnEr);
        txtShipper->setText(product.ShipNo);
        txtBlendNo->setText(QString::number(product.BldNo));
        txtBlendDesc->setText(product.BldName);
        txtOpInit->setText(Workflow().OperatorInitials);
        lblProduct->setText(QString::number(product.ProdCode));
    }
    for (QComboBox* c : {cboDays, cboShiftNo, cboFlav, cboRqa})
        c->setCurrentIndex(0);
    // Every flag and colour starts over on each show, so results from an earlier round never carry
    // into this one.
    for (int g = 0; g < GroupCount; ++g) {
        m_done[g] = false;
        m_colour[g] = QColor();
        groupBox(TGroup(g))->setStyleSheet(QString());
    }
    // Ties the five free-text edits to their icabag columns by name, with the width listed for
    // each column.
    BoundToColumns(TextColumnWidths(
                       QStringLiteral("icabag"),
                       {{"bag_rec", 40}, {"bag_dc", 40}, {"ship_dc", 40}, {"dom_rec", 40}, {"qa_init", 10}}),
                   {{txtBagRecipe, "bag_rec"},
                    {txtBagDt, "bag_dc"},
                    {txtShipperDt, "ship_dc"},
                    {txtDomino, "dom_rec"},
                    {txtQaInit, "qa_init"}});
    // Save starts out enabled even though no group is done yet; btnSaveClick still refuses until
    // all six flags are set.
    btnSave->setEnabled(true);
    raise();
    activateWindow();
    chkPkg->setFocus();
}

// Group rules: Line and StartUp need every box ticked. Bagger needs only a running product,
// because its edits are not read. DateCodes needs both dates to be at least 6 characters long
// ("031525" passes, "3/15" fails), a shelf life and the valve tick. Coffee needs a blend number of
// at least 5 characters, a description of at least 6, a printer recipe of at least 3, and a
// running product.
void TfrmIcaBagger::CheckGroup(TGroup g) {
    const int product = Workflow().CurrentSpec.ProdCode;
    const auto all = [](std::initializer_list<QCheckBox*> boxes) {
        for (QCheckBox* b : boxes)
            if (!b->isChecked()) return false;
        return true;
    };
    bool complete = false;
    switch (g) {
    case Line:
        complete = all({chkPkg, chkBags, chkGarbage, chkBelts, chkTapes});
        break;
    case StartUp:
        complete = all({chkProduct, chkMats, chkWeigher, chkMarkem, chkPockets, chkPusher});
        break;
    case Bagger:
        complete = product > 0;
        break;
    case DateCodes:
        complete = txtBagDt->text().size() > 5 && txtShipperDt->text().size() > 5 &&
                   cboDays->currentIndex() > 0 && chkValves->isChecked();
        break;
    case Coffee:
        complete = txtBlendNo->text().size() >= 5 && txtBlendDesc->text().size() >= 6 &&
                   txtDomino->text().size() >= 3 && product > 0;
        break;
    case Flavour:
        // Without a shift the group is left untouched: neither its flag nor its colour changes.
        if (cboShiftNo->currentIndex() == 0) {
            ShowMessage(QStringLiteral("Select Shift No."));
            return;
        }
        // With a control point other than N/A, an RQA choice and operator initials of at least 2
        // characters are required; chkCup and the QA initials are never required.
        if (cboFlav->currentIndex() == 1)
            complete = true;
        else if (cboRqa->currentIndex() == 0)
            complete = false;
        else
            complete = txtOpInit->text().size() >= 2;
        break;
    // Not a real group, so nothing is stored for it.
    case GroupCount:
        return;
    }
    m_done[g] = complete;
    m_colour[g] = complete ? PlantColour::Blue : PlantColour::Red;
    groupBox(g)->setStyleSheet(QStringLiteral("QGroupBox::title { color: %1; }").arg(m_colour[g].name()));
    // Recomputed after every check, so one incomplete group turns Save back off.
    btnSave->setEnabled(ChecklistComplete());
}

bool TfrmIcaBagger::ChecklistComplete() const {
    for (bool done : m_done)
        if (!done) return false;
    return true;
}

// Only the first failed conversion is reported; later failures still become 0 without overwriting
// it. When error is null, failures are saved silently as 0 and the INSERT is still returned.
QString TfrmIcaBagger::ChecklistSql(QString* error) const {
    const auto number = [error](const QString& text) {
        const std::optional<int> v = wholeNumber(text);
        if (!v && error && error->isEmpty())
            *error = QStringLiteral("'%1' is not a valid integer value").arg(text);
        return v.value_or(0);
    };
    // Indexed by combo position and clamped with qBound, so the placeholder at index 0 saves "0"
    // for shelf life and an empty text for the other two.
    static const char* const kShelf[] = {"0", "270", "365", "540"};
    static const char* const kControl[] = {"", "N/A", "Non-Flav To Flav", "Flav To Flav", "Flav To Non-Flav"};
    static const char* const kRqa[] = {"", "N/A", "RM 2.2 A", "RM 2.2 B"};
    TSql s;
    // The label holds Setup.MachineNo, written there by FormShow, so it is normally a whole
    // number.
    s.AddInt(QStringLiteral("mach_no"), number(lblPm->text()));
    s.AddInt(QStringLiteral("pro_duct"), Workflow().CurrentSpec.ProdCode);
    s.AddInt(QStringLiteral("shif_t"), cboShiftNo->currentIndex());
    s.Add(QStringLiteral("dat_tim"), QStringLiteral("Now()"), false);
    // Save runs only when all flags are set, so these two columns are 1 in practice.
    s.AddInt(QStringLiteral("line_chk"), m_done[Line] ? 1 : 0);
    s.AddInt(QStringLiteral("start_chk"), m_done[StartUp] ? 1 : 0);
    s.Add(QStringLiteral("bag_rec"), txtBagRecipe->text(), true);
    s.AddInt(QStringLiteral("bag_film"), number(txtBagFilm->text()));
    s.Add(QStringLiteral("bag_ship"), txtShipper->text(), true);
    s.Add(QStringLiteral("bag_dc"), txtBagDt->text(), true);
    s.Add(QStringLiteral("ship_dc"), txtShipperDt->text(), true);
    s.Add(QStringLiteral("shel_f"), QLatin1String(kShelf[qBound(0, cboDays->currentIndex(), 3)]), false);
    s.AddInt(QStringLiteral("valv_e"), chkValves->isChecked() ? 1 : 0);
    s.AddInt(QStringLiteral("blend_no"), number(txtBlendNo->text()));
    s.Add(QStringLiteral("blend_desc"), txtBlendDesc->text(), true);
    s.Add(QStringLiteral("dom_rec"), txtDomino->text(), true);
    s.Add(QStringLiteral("cont_rol"), QLatin1String(kControl[qBound(0, cboFlav->currentIndex(), 4)]), true);
    s.AddInt(QStringLiteral("qa_cup"), chkCup->isChecked() ? 1 : 0);
    s.Add(QStringLiteral("rqa_typ"), QLatin1String(kRqa[qBound(0, cboRqa->currentIndex(), 3)]), true);
    s.Add(QStringLiteral("op_init"), txtOpInit->text(), true);
    s.Add(QStringLiteral("qa_init"), txtQaInit->text(), true);
    // An empty result signals failure to btnSaveClick, and the error text goes with it.
    if (error && !error->isEmpty()) return QString();
    return s.InsertText(QStringLiteral("insert into icabag"), QStringLiteral("Values"), QString());
}

// The completeness check is repeated here because Save is enabled after every show, before any
// group has been checked.
void TfrmIcaBagger::btnSaveClick() {
    if (!ChecklistComplete()) {
        ShowMessage(QStringLiteral("Please complete form. Record NOT Saved."));
        return;
    }
    QString error;
    const QString sql = ChecklistSql(&error);
    if (sql.isEmpty()) {
        ShowMessageBox(error, TMsgKind::Error, TMsgButtons::Ok);
        return;
    }
    // The dialog stays open with its entries after saving, so pressing Save again inserts another
    // row.
    RunRecordSql(sql, StationNow());
    ShowMessage(QStringLiteral("Record Saved."));
}

void ShowIcaBagger() {
    TIcaBaggerRequest request;
    RunDialog(request);
}

void RegisterIcaBaggerDialog() {
    // The handler runs the dialog modally and returns true whether the operator saved or
    // cancelled.
    RegisterDialog<TIcaBaggerRequest>([](TIcaBaggerRequest&) {
        TfrmIcaBagger dlg(DialogParent());
        dlg.exec();
        return true;
    });
}
