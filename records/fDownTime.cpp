/*
 * Builds the downtime window from kGroups, where each row gives a cause group's caption, widget
 * names and fixed reasons, and saves one TDownTimeSave for each Save. The constructor makes a
 * reason list and a number box for each group. It places every group but the production count in a
 * grid under a Minutes heading, and the count in a box of its own. Reset returns every list to
 * Select and clears every box. btnSaveClick copies each group's reason and number into m_record
 * and resets the form only when the record's Save succeeds. The registered handler fills in
 * machine, product and operator from the request before running the window modally.
 */
#include "records/fDownTime.h"

#include "base/uClock.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uShared.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using G = TDownTimeSave;

// One group's caption, the object names of its list and box, and its reasons in list order.
struct TGroupLook {
    const char* Caption;
    const char* List;
    const char* Field;
    std::initializer_list<const char*> Reasons;
};

// clang-format off
const TGroupLook kGroups[G::GroupCount] = {
    {"Start Up:", "cboStartUp", "txtStartUp", {"Circle Check", "PM Warm Up", "Safety Check"}},
    {"Material Handling:", "cboMaterial", "txtMaterial",
     {"Wait for Film", "Wait for Shippers", "Wait for Labels", "Wait for Pallets"}},
    {"Roast/Grind:", "cboRstGrind", "txtRstGrind", {"Wait for Coffee"}},
    {"Mechanical:", "cboMech", "txtMech",
     {"Multi Axes", "Photo Eye", "Alignment", "Forming Tube", "Glue Head", "Temp. Out of Range", "Conveyor",
      "Auger", "Deflector", "Dancing Roller", "Valve Applicator", "Label Issue", "Date Coder",
      "Tin Tie Not Applying", "Wait for Mechanic", "Other"}},
    {"Quality:", "cboQuality", "txtQuality", {"Wait for Approval", "Quality Check", "Re-Work"}},
    {"Film:", "cboFilm", "txtFilm",
     {"Film Break", "Film Bottom Frilling", "Leakers", "Seams Splitting", "Bag Top Folding"}},
    {"Cleaning/Purging:", "cboCleaning", "txtCleaning",
     {"Purge", "Vacuum Shoulder", "Cleaning Non-Organic", "Cleaning Organic", "Clean Tin Tie Plate",
      "Line Clearance", "Glue Cleaning", "Clean Heaters/Seals", "Clean Folding Plate", "Clean Date Coder",
      "Clean Jaws", "Clean Printer"}},
    {"Change Over / Setup:", "cboChangeOver", "txtChangeOver",
     {"Equipment C.O.", "Set Up Adjustment", "Bag Label Set Up", "Bag Forming", "Film Change", "Label Change"}},
    {"Re-Stock:", "cboReStock", "txtReStock",
     {"Re-Stock Tin Tie", "Re-Stock Film", "Re-Stock Labels", "Re-Stock Ribbon"}},
    {"Personal:", "cboPersonal", "txtPersonal", {"Washroom Break"}},
    {"Planned Down Time:", "cboPlanDt", "txtPlanDt",
     {"Breaks", "Clean Up Start of Shift", "Clean Up End of Shift", "Meeting or Training"}},
    {"Production Count", "cboProdCount", "txtProdCount", {"Case Count Good", "Bag Count Scrap", "Bag Count Good"}},
};
// clang-format on

int numberOf(const QString& text) {
    // Blank or non-numeric text counts as 0, so an empty box saves 0.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}
} // namespace

QStringList TfrmDownTime::Reasons(TDownTimeSave::TGroup group) {
    // Index i of the result is list index i+1, since the list puts Select first.
    QStringList r;
    for (const char* reason : kGroups[group].Reasons)
        r << QString::fromUtf8(reason);
    return r;
}

TfrmDownTime::TfrmDownTime(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDownTime"));
    setWindowTitle(QStringLiteral("ICA Down Time Logging"));
    // Index 0 is Select, so a shift's number equals its list index.
    cboShift = NamedList(this, "cboShift", {QStringLiteral("Select"), "1", "2", "3"}, 14);
    txtPm = NamedEdit(this, "txtPm", 14, true);
    txtProduct = NamedEdit(this, "txtProduct", 14, true);
    txtOpInit = NamedEdit(this, "txtOpInit", 14, true);
    lblDateTime = NamedLabel(this, "lblDateTime", 12);

    auto* logging = new QGroupBox(QStringLiteral("Down Time Logging"), this);
    logging->setObjectName(QStringLiteral("gbDownTime"));
    auto* count = new QGroupBox(QStringLiteral("Production Count"), this);
    count->setObjectName(QStringLiteral("gbProdCount"));
    auto* grid = new QGridLayout(logging);
    grid->addWidget(Caption(QStringLiteral("Minutes"), 14), 0, 2);
    auto* countLay = new QHBoxLayout(count);
    for (int g = 0; g < G::GroupCount; ++g) {
        const TGroupLook& look = kGroups[g];
        // The production count gets its own box, with the list taking twice the box's share of
        // width; every other group gets a grid row.
        QWidget* owner = g == G::ProductionCount ? count : logging;
        Lists[g] =
            NamedList(owner, look.List, QStringList{QStringLiteral("Select")} + Reasons(G::TGroup(g)), 14);
        Fields[g] = NamedEdit(owner, look.Field, 14);
        if (g == G::ProductionCount) {
            countLay->addWidget(Lists[g], 2);
            countLay->addWidget(Fields[g], 1);
            continue;
        }
        // At most three digits, so a group's minutes run up to 999.
        Fields[g]->setMaxLength(3);
        Fields[g]->setMaximumWidth(ScaledPx(90));
        QLabel* l = Caption(QString::fromUtf8(look.Caption), 14);
        l->setBuddy(Lists[g]);
        // Group g sits on grid row g+1, below the Minutes heading in row 0.
        grid->addWidget(l, g + 1, 0, Qt::AlignRight);
        grid->addWidget(Lists[g], g + 1, 1);
        grid->addWidget(Fields[g], g + 1, 2);
    }

    btnSave = NamedButton(this, "btnSave", QStringLiteral("&Save"));
    txtCancel = NamedButton(this, "txtCancel", QStringLiteral("&Cancel"));
    connect(btnSave, &QPushButton::clicked, this, &TfrmDownTime::btnSaveClick);
    connect(txtCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* head = new QHBoxLayout;
    const auto headItem = [head](const QString& text, QWidget* w) {
        QLabel* l = Caption(text, 14);
        l->setBuddy(w);
        head->addWidget(l);
        head->addWidget(w);
    };
    headItem(QStringLiteral("Shift:"), cboShift);
    headItem(QStringLiteral("PM:"), txtPm);
    headItem(QStringLiteral("Product:"), txtProduct);
    head->addWidget(txtOpInit);
    head->addWidget(lblDateTime);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(head);
    lay->addWidget(logging);
    lay->addWidget(count);
    lay->addLayout(ButtonRow({btnSave, txtCancel}));
    EnterMovesToNextField(this);
    // Reset runs here so the form opens dated, with every list on Select and focus on the shift.
    Reset();
}

void TfrmDownTime::Reset() {
    // The date is refreshed on each reset, so it shows when the current entry's form was cleared.
    lblDateTime->setText(QLocale::system().toString(StationNow(), QLocale::ShortFormat));
    cboShift->setCurrentIndex(0);
    for (int g = 0; g < G::GroupCount; ++g) {
        Lists[g]->setCurrentIndex(0);
        Fields[g]->clear();
    }
    cboShift->setFocus();
}

void TfrmDownTime::btnSaveClick() {
    // The shift is saved as its list index, 0 while it is still on Select.
    m_record.Shift = cboShift->currentIndex();
    m_record.Machine = Shared().Setup.MachineNo;
    m_record.Product = txtProduct->text().toInt();
    for (int g = 0; g < G::GroupCount; ++g) {
        // A group left on Select saves an empty reason; its number is saved whatever the list
        // shows.
        m_record.Entries[g].Reason = Lists[g]->currentIndex() > 0 ? Lists[g]->currentText() : QString();
        m_record.Entries[g].Number = numberOf(Fields[g]->text());
    }
    m_record.OperatorInitials = txtOpInit->text();
    if (!m_record.Save()) {
        // Nothing was written, and the form says so rather than "Record Saved!".
        ShowMessageBox(QStringLiteral("Operator initials missing. Record NOT Saved."), TMsgKind::Warning,
                       TMsgButtons::Ok);
        return;
    }
    ShowMessage(QStringLiteral("Record Saved!"));
    // Only a saved record clears the form; after a failed save the entries stay for another try.
    Reset();
}

void RegisterDownTimeDialog() {
    RegisterDialog<TDownTimeRequest>([](TDownTimeRequest& request) {
        TfrmDownTime dlg(DialogParent());
        // The request's values fill the header boxes before exec, since the constructor leaves
        // them empty.
        dlg.txtPm->setText(QString::number(request.Machine));
        dlg.txtProduct->setText(QString::number(request.Product));
        dlg.txtOpInit->setText(request.OperatorInitials);
        dlg.exec();
        return true;
    });
}
