/*
 * Lets an operator browse, search and correct the mspec product table one product at a time. The
 * constructor builds every entry box from the name tables, registers each by name in m_boxes and
 * in tab order in m_order, and gives the number boxes validators. FormShow limits text boxes to
 * their column widths, loads all product codes and shows the first one. Next, Previous and Select
 * move m_position inside m_codes, and showCurrent reloads m_spec and refills the boxes. Update
 * checks the required boxes, copies every box back into m_spec, saves it, then reloads the codes
 * and shows the saved product again.
 */
#include "workflow/fMspec.h"

#include "base/uPrompts.h"
#include "workflow/fSearch.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// A box's object name and the caption of its label; kRequired reuses Caption for its error line.
struct TBox {
    const char* Name;
    const char* Caption;
};
// Top part, in the order an operator tabs through them.
const TBox kBoxes[] = {
    {"txtCordaNumber", "Corda No."},
    {"txtProductCode", "Product Code"},
    {"txtProductDescription", "Description"},
    {"txtPackSize", "Pack Size"},
    {"txtTarget", "Target"},
    {"txtGrind", "Grind"},
    {"txtBlend", "Blend "},
    {"txtBlendName", "Name"},
    {"txtShipperNo", "Shipper No."},
    {"txtShipDescription", "Description"},
    {"txtRoastWeight1", "Roast Weight "},
    {"txtColour", "Colour"},
    {"txtPackWeight", "Pack Weight"},
    {"txtBagWeight", "Bag Weight"},
    {"txtLowLimit", "Low Limit"},
    {"txtHiLimit", "High Limit"},
    {"txtRoastWeight2", "Roast Weight"},
    {"txtCaseWgt", "Case Weight"},
    {"txtUSCase", "U_S_CASE"},
    {"txtGrossWgt", "Gross Weight"},
    {"txtMachineNo", "Machine No."},
    {"txtFlvInt", "FLV_INT"},
    {"txtTolerance", "Tolerance"},
};
// Each row holds a number box and its description box, laid out in one row of the Packaging group.
const char* const kPackaging[][2] = {{"txtInner", "txtPack_Desc"},
                                     {"txtPK2_Num", "txtPK2_Desc"},
                                     {"txtPK3_Num", "txtPK3_Desc"},
                                     {"txtPK4_Num", "txtPK4_Desc"},
                                     {"txtPK5_Num", "txtPK5_Desc"}};
// Boxes that may not be empty, with their message, in the order they are checked.
const TBox kRequired[] = {
    {"txtProductCode", "\tProduct Code is blank."},
    {"txtTarget", "\tTarget is blank."},
    {"txtBlend", "\tBlend is blank."},
    {"txtRoastWeight1", "\tRoast Weight is blank."},
    {"txtPackWeight", "\tPack Size is blank."},
    {"txtLowLimit", "\tLow Limit is blank."},
    {"txtRoastWeight2", "\tRoast Weight is blank."},
    {"txtUSCase", "\tUS Case is blank."},
    {"txtMachineNo", "\tMachine No is blank."},
    {"txtTolerance", "\tTolerance is blank."},
    {"txtGrind", "\tGrind is blank."},
    {"txtColour", "\tColour is blank."},
    {"txtBagWeight", "\tBag Weight is blank."},
    {"txtHiLimit", "\tHi Limit is blank."},
    {"txtCaseWgt", "\tCase Weight is blank."},
    {"txtGrossWgt", "\tGross Weight is blank."},
    {"txtFlvInt", "\tFlv INT is blank."},
};
// Every product code in the table, used both on show and after a save.
const QString kAllCodes = QStringLiteral("select prod_code from mspec");

// The text boxes and the column each one is saved to: a box takes no more than its
// column holds, so what the operator typed is what is saved.
const char* const kTextColumns[][2] = {{"txtCordaNumber", "crd_code"}, {"txtProductDescription", "prod_desc"},
                                       {"txtPackSize", "pack_size"},   {"txtBlendName", "bld_name"},
                                       {"txtShipperNo", "ship_no"},    {"txtShipDescription", "ship_desc"},
                                       {"txtInner", "inn_er"},         {"txtPack_Desc", "pack_desc"},
                                       {"txtPK2_Num", "pk2_num"},      {"txtPK2_Desc", "pk2_desc"},
                                       {"txtPK3_Num", "pk3_num"},      {"txtPK3_Desc", "pk3_desc"},
                                       {"txtPK4_Num", "pk4_num"},      {"txtPK4_Desc", "pk4_desc"},
                                       {"txtPK5_Num", "pk5_num"},      {"txtPK5_Desc", "pk5_desc"},
                                       {"txtSpec_Inst", "spec_inst"}};
// Number boxes take only what is a number: nothing like "nan" or "1e999" that would
// not be one in the database.
const char* const kIntegerBoxes[] = {"txtProductCode",  "txtBlend",  "txtRoastWeight1",
                                     "txtRoastWeight2", "txtUSCase", "txtMachineNo",
                                     "txtGrind",        "txtColour", "txtFlvInt"};
// Up to nine whole digits and six decimals, matching the decimal validator built in the
// constructor.
const char* const kDecimalBoxes[] = {"txtPackWeight", "txtLowLimit", "txtTolerance", "txtTarget",
                                     "txtBagWeight",  "txtHiLimit",  "txtCaseWgt",   "txtGrossWgt"};

// Two decimals for every decimal field, so 12.5 shows as "12.50" and a cleared spec shows "0.00".
QString fixed2(double v) {
    return QString::asprintf("%.2f", v);
}
} // namespace

TfrmMspec::TfrmMspec(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMspec"));
    setWindowTitle(QStringLiteral("Product Specification"));
    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(QStringLiteral("&File"));
    mnuFileExit = file->addAction(QStringLiteral("E&xit"));
    mnuFileExit->setObjectName(QStringLiteral("mnuFileExit"));
    QMenu* edit = menu->addMenu(QStringLiteral("&Edit"));
    mnuNext = edit->addAction(QStringLiteral("&Next"));
    mnuNext->setObjectName(QStringLiteral("mnuNext"));
    mnuSelect = edit->addAction(QStringLiteral("&Select"));
    mnuSelect->setObjectName(QStringLiteral("mnuSelect"));
    mnuPrevious = edit->addAction(QStringLiteral("&Previous"));
    mnuPrevious->setObjectName(QStringLiteral("mnuPrevious"));
    mnuUpdate = edit->addAction(QStringLiteral("&Update"));
    mnuUpdate->setObjectName(QStringLiteral("mnuUpdate"));

    auto* grid = new QGridLayout;
    int i = 0;
    // Creates a box, filters its keys, and records it by name and in tab order. A null caption
    // adds no label, so a box always sits at col + 1.
    const auto addBox = [&](const char* name, const QString& caption, QGridLayout* into, int row, int col) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QLatin1String(name));
        box->installEventFilter(this);
        m_boxes.insert(QLatin1String(name), box);
        m_order.append(box);
        if (!caption.isNull()) into->addWidget(new QLabel(caption, this), row, col);
        into->addWidget(box, row, col + 1);
    };
    for (const TBox& b : kBoxes) {
        // Three caption and box pairs per row: i = 4 gives row 1, label in column 2, box in column
        // 3, and the last box (i = 22) lands in row 7.
        addBox(b.Name, QLatin1String(b.Caption), grid, i / 3, (i % 3) * 2);
        ++i;
    }
    auto* packaging = new QGroupBox(QStringLiteral("Packaging"), this);
    auto* pgrid = new QGridLayout(packaging);
    for (int r = 0; r < 5; ++r) {
        // Column -1 with no caption puts the number box in column 0 and its description in column
        // 1; row 2, for example, holds txtPK3_Num and txtPK3_Desc.
        addBox(kPackaging[r][0], QString(), pgrid, r, -1);
        addBox(kPackaging[r][1], QString(), pgrid, r, 0);
    }
    auto* instructions = new QGridLayout;
    addBox("txtSpec_Inst", QStringLiteral("Instructions"), instructions, 0, 0);

    cmdSelect = new QPushButton(QStringLiteral("&Select"), this);
    cmdSelect->setObjectName(QStringLiteral("cmdSelect"));
    cmdPrevious = new QPushButton(QStringLiteral("&Previous"), this);
    cmdPrevious->setObjectName(QStringLiteral("cmdPrevious"));
    cmdNext = new QPushButton(QStringLiteral("&Next"), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setDefault(true);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdSelect, cmdPrevious, cmdNext, cmdExit})
        buttons->addWidget(b);

    auto* lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addLayout(grid);
    lay->addWidget(packaging);
    lay->addLayout(instructions);
    lay->addLayout(buttons);

    // The validator must match the whole text. Nine digits at most keep the value inside an int,
    // and an empty box or a lone "-" is still accepted, so validate and the parse in
    // mnuUpdateClick must handle them.
    auto* integer =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(" *-?[0-9]{0,9} *")), this);
    auto* decimal = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(" *-?[0-9]{0,9}([.][0-9]{0,6})? *")), this);
    for (const char* name : kIntegerBoxes)
        m_boxes.value(QLatin1String(name))->setValidator(integer);
    for (const char* name : kDecimalBoxes)
        m_boxes.value(QLatin1String(name))->setValidator(decimal);

    connect(cmdNext, &QPushButton::clicked, this, &TfrmMspec::cmdNextClick);
    connect(mnuNext, &QAction::triggered, this, &TfrmMspec::cmdNextClick);
    connect(cmdPrevious, &QPushButton::clicked, this, &TfrmMspec::cmdPreviousClick);
    connect(mnuPrevious, &QAction::triggered, this, &TfrmMspec::cmdPreviousClick);
    connect(cmdSelect, &QPushButton::clicked, this, &TfrmMspec::cmdSelectClick);
    connect(mnuSelect, &QAction::triggered, this, &TfrmMspec::cmdSelectClick);
    connect(mnuUpdate, &QAction::triggered, this, &TfrmMspec::mnuUpdateClick);
    // Exit closes without saving; only the Update menu entry writes the product.
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::close);
    connect(mnuFileExit, &QAction::triggered, this, &QDialog::close);
}

void TfrmMspec::showEvent(QShowEvent* e) {
    if (!e->spontaneous()) FormShow();
    QDialog::showEvent(e);
}

bool TfrmMspec::eventFilter(QObject* watched, QEvent* event) {
    // Enter moves to the next box, as on the station's other screens.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Boxes not in m_order give -1 and keep the Enter key.
        const auto at = m_order.indexOf(qobject_cast<QLineEdit*>(watched));
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && at >= 0) {
            // The modulo wraps the last box back to the first: with the 34 boxes built here, Enter
            // in txtSpec_Inst at index 33 moves to index 0.
            m_order[(at + 1) % m_order.size()]->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Empties every box without touching m_spec or the position.
void TfrmMspec::clearBoxes() {
    for (QLineEdit* b : std::as_const(m_order))
        b->clear();
}

void TfrmMspec::FormShow() {
    unsetCursor();
    const QHash<QString, int> widths = TMspec::TextWidths();
    for (const auto& tc : kTextColumns)
        m_boxes.value(QLatin1String(tc[0]))->setMaxLength(widths.value(QLatin1String(tc[1]), 32767));
    clearBoxes();
    // The codes come in the order the query returns them, and the first one is shown.
    m_codes = TMspec::LoadSpecCodes(kAllCodes);
    m_position = 0;
    showCurrent();
}

void TfrmMspec::showCurrent() {
    m_spec.ClearSpec();
    // An empty list or an out-of-range position shows the cleared spec, so the number boxes read
    // "0" or "0.00".
    if (m_position >= 0 && m_position < m_codes.size()) m_spec.LoadSpec(m_codes[m_position]);
    fillBoxes();
}

void TfrmMspec::fillBoxes() {
    const TMspec& s = m_spec;
    const auto set = [this](const char* name, const QString& v) {
        m_boxes.value(QLatin1String(name))->setText(v);
    };
    set("txtCordaNumber", s.CrdCode);
    set("txtTarget", fixed2(s.Target));
    set("txtProductCode", QString::number(s.ProdCode));
    set("txtProductDescription", s.ProdDesc);
    set("txtPackSize", s.PackSize);
    set("txtGrind", QString::number(s.GriNd));
    set("txtBlend", QString::number(s.BldNo));
    set("txtBlendName", s.BldName);
    set("txtShipperNo", s.ShipNo);
    set("txtShipDescription", s.ShipDesc);
    set("txtRoastWeight1", QString::number(s.RstWgt));
    set("txtColour", QString::number(s.ColOur));
    set("txtPackWeight", fixed2(s.PackWt));
    set("txtBagWeight", fixed2(s.BagWt));
    set("txtLowLimit", fixed2(s.LoLimit));
    set("txtHiLimit", fixed2(s.HiLimit));
    set("txtRoastWeight2", QString::number(s.RstWgt));
    set("txtCaseWgt", fixed2(s.CaseWgt));
    set("txtUSCase", QString::number(s.USCase));
    set("txtGrossWgt", fixed2(s.GrossWgt));
    set("txtMachineNo", QString::number(s.MachNo));
    set("txtFlvInt", QString::number(s.FlvInt));
    set("txtTolerance", fixed2(s.Tolerance));
    set("txtInner", s.InnEr);
    set("txtPack_Desc", s.PackDesc);
    set("txtPK2_Num", s.Pk2Num);
    set("txtPK2_Desc", s.Pk2Desc);
    set("txtPK3_Num", s.Pk3Num);
    set("txtPK3_Desc", s.Pk3Desc);
    set("txtPK4_Num", s.Pk4Num);
    set("txtPK4_Desc", s.Pk4Desc);
    set("txtPK5_Num", s.Pk5Num);
    set("txtPK5_Desc", s.Pk5Desc);
    set("txtSpec_Inst", s.SpecInst);
}

// Stops at the last code rather than wrapping: with five codes, Next at position 4 stays at 4.
void TfrmMspec::cmdNextClick() {
    if (m_codes.isEmpty()) return;
    m_position = std::min<int>(m_position + 1, int(m_codes.size()) - 1);
    showCurrent();
}

void TfrmMspec::cmdPreviousClick() {
    if (m_codes.isEmpty()) return;
    m_position = std::max(m_position - 1, 0);
    showCurrent();
}

// The search dialog replaces m_codes through the pointer. An empty result empties the boxes and
// loads nothing, and any other result shows its first code.
void TfrmMspec::cmdSelectClick() {
    TSearchRequest search;
    search.Codes = &m_codes;
    RunDialog(search);
    if (m_codes.isEmpty()) {
        clearBoxes();
        return;
    }
    m_position = 0;
    showCurrent();
}

// Collects one tab-indented line for every blank required box, in kRequired order, and shows them
// all in a single message; spaces alone count as blank.
bool TfrmMspec::validate() {
    QString messages;
    for (const TBox& r : kRequired)
        if (m_boxes.value(QLatin1String(r.Name))->text().trimmed().isEmpty())
            messages += QLatin1String(r.Caption) + QStringLiteral("\r\n");
    if (messages.isEmpty()) return true;
    ShowMessageBox(
        QStringLiteral("Some errors were found on this Screen :\r\n\r\n%1\r\nPlease correct the situation "
                       "before saving.")
            .arg(messages),
        TMsgKind::Error, TMsgButtons::Ok);
    return false;
}

void TfrmMspec::mnuUpdateClick() {
    if (!validate()) return;
    const auto text = [this](const char* name) {
        return m_boxes.value(QLatin1String(name))->text().trimmed();
    };
    // Text that does not parse, such as a lone "-", is saved as 0; the same holds for decimal
    // boxes in number.
    const auto integer = [&](const char* name) {
        bool ok = false;
        const int v = text(name).toInt(&ok);
        return ok ? v : 0;
    };
    const auto number = [&](const char* name) {
        bool ok = false;
        const double v = text(name).toDouble(&ok);
        return ok ? v : 0.0;
    };
    TMspec& s = m_spec;
    s.ProdCode = integer("txtProductCode");
    s.PackSize = text("txtPackSize");
    s.BldNo = integer("txtBlend");
    s.ShipNo = text("txtShipperNo");
    s.RstWgt = integer("txtRoastWeight1");
    s.PackWt = number("txtPackWeight");
    s.LoLimit = number("txtLowLimit");
    s.RstWgt = integer("txtRoastWeight2"); // the second roast weight box wins
    s.USCase = integer("txtUSCase");
    s.MachNo = integer("txtMachineNo");
    s.Tolerance = number("txtTolerance");
    s.InnEr = text("txtInner");
    s.Pk2Num = text("txtPK2_Num");
    s.Pk3Num = text("txtPK3_Num");
    s.Pk4Num = text("txtPK4_Num");
    s.Pk5Num = text("txtPK5_Num");
    s.PackDesc = text("txtPack_Desc");
    s.Pk2Desc = text("txtPK2_Desc");
    s.Pk3Desc = text("txtPK3_Desc");
    s.Pk4Desc = text("txtPK4_Desc");
    s.Pk5Desc = text("txtPK5_Desc");
    s.SpecInst = text("txtSpec_Inst");
    s.Target = number("txtTarget");
    s.ProdDesc = text("txtProductDescription");
    s.GriNd = integer("txtGrind");
    s.BldName = text("txtBlendName");
    s.ShipDesc = text("txtShipDescription");
    s.ColOur = integer("txtColour");
    s.BagWt = number("txtBagWeight");
    s.HiLimit = number("txtHiLimit");
    s.CaseWgt = number("txtCaseWgt");
    s.GrossWgt = number("txtGrossWgt");
    s.FlvInt = integer("txtFlvInt");
    QString why;
    if (!s.SaveSpec(&why)) {
        // The boxes keep what was typed: nothing is lost, and the operator can try again.
        ShowMessageBox(QStringLiteral("The product specification was not saved.\r\n\r\n") + why,
                       TMsgKind::Error, TMsgButtons::Ok);
        return;
    }
    // After a save, the list is reloaded and the saved code shown again. A code missing from the
    // new list gives indexOf -1, which max turns into position 0.
    const int saved = s.ProdCode;
    clearBoxes();
    m_codes = TMspec::LoadSpecCodes(kAllCodes);
    m_position = std::max<int>(0, int(m_codes.indexOf(saved)));
    showCurrent();
}

// The request always answers true, whether or not anything was saved.
void RegisterProductScreenDialog() {
    RegisterDialog<TProductScreenRequest>([](TProductScreenRequest&) {
        TfrmMspec screen(DialogParent());
        screen.exec();
        return true;
    });
}
