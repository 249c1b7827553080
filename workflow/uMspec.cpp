/*
 * Moves one mspec row into and out of a TMspec. kColumns pairs each column name with a member
 * pointer of one of four types. LoadSpec and SaveSpec both walk it with std::visit, so a column
 * added there is both read and written. The per-machine sigma and fill-adjust values are read by a
 * loop of their own. SaveSpec cuts text to the column widths before building an update keyed on
 * ProdCode, and LoadSpecCodes turns any query with a PROD_CODE column into a list of codes.
 */
#include "workflow/uMspec.h"

#include "data/uColumns.h"
#include "data/uExpress.h"
#include "data/uSql.h"

#include <variant>

namespace {
// The columns the record mirrors, in the order they are written back. The key
// (PROD_CODE) is read but never written; the per-machine arrays are read below.
using TMember = std::variant<QString TMspec::*, int TMspec::*, double TMspec::*, bool TMspec::*>;
struct TColumn {
    const char* Name; // lower case; read back in upper case
    TMember Member;
};
const TColumn kColumns[] = {
    {"crd_code", &TMspec::CrdCode},   {"prod_desc", &TMspec::ProdDesc}, {"pack_size", &TMspec::PackSize},
    {"target", &TMspec::Target},      {"pack_wt", &TMspec::PackWt},     {"decl_wt", &TMspec::DeclWt},
    {"lo_limit", &TMspec::LoLimit},   {"hi_limit", &TMspec::HiLimit},   {"bag_wt", &TMspec::BagWt},
    {"mach_no", &TMspec::MachNo},     {"bld_no", &TMspec::BldNo},       {"bld_name", &TMspec::BldName},
    {"rst_wgt", &TMspec::RstWgt},     {"col_our", &TMspec::ColOur},     {"gri_nd", &TMspec::GriNd},
    {"flv_int", &TMspec::FlvInt},     {"inn_er", &TMspec::InnEr},       {"pack_desc", &TMspec::PackDesc},
    {"pk2_num", &TMspec::Pk2Num},     {"pk2_desc", &TMspec::Pk2Desc},   {"pk3_num", &TMspec::Pk3Num},
    {"pk3_desc", &TMspec::Pk3Desc},   {"pk4_num", &TMspec::Pk4Num},     {"pk4_desc", &TMspec::Pk4Desc},
    {"pk5_num", &TMspec::Pk5Num},     {"pk5_desc", &TMspec::Pk5Desc},   {"ship_no", &TMspec::ShipNo},
    {"ship_desc", &TMspec::ShipDesc}, {"spec_inst", &TMspec::SpecInst}, {"case_wgt", &TMspec::CaseWgt},
    {"u_s_case", &TMspec::USCase},    {"gross_wgt", &TMspec::GrossWgt}, {"tolerance", &TMspec::Tolerance},
    {"flv_code", &TMspec::FlvCode},   {"scan", &TMspec::Scan},          {"mach_rate", &TMspec::MachRate},
};

// Merges the four lambdas into one callable, so std::visit picks the one that matches the member
// pointer's type.
template <class... F> struct TOverload : F... { using F::operator()...; };
template <class... F> TOverload(F...) -> TOverload<F...>;
} // namespace

void TMspec::LoadSpec(int productCode) {
    TSQLStatement st(Cbase());
    // A failed query clears the whole spec rather than leaving an older product's values in place.
    if (!st.Execute(QString::asprintf("select * from mspec where prod_code=%d", productCode))) {
        ClearSpec();
        return;
    }
    ProdCode = st.FieldAsInteger(QStringLiteral("PROD_CODE"));
    for (const TColumn& c : kColumns) {
        // Example: bld_no is read from the field BLD_NO.
        const QString name = QString::fromLatin1(c.Name).toUpper();
        std::visit(TOverload{[&](QString TMspec::*m) { this->*m = st.FieldAsText(name); },
                             [&](int TMspec::*m) { this->*m = st.FieldAsInteger(name); },
                             [&](double TMspec::*m) { this->*m = st.FieldAsFloat(name); },
                             [&](bool TMspec::*m) { this->*m = st.FieldAsBoolean(name); }},
                   c.Member);
    }
    for (int i = 1; i <= kMachineSlots; ++i) {
        // Slot i reads SIGMAiL and SIGMAiR; slot 2, for example, reads SIGMA2L and SIGMA2R.
        SetSigmaLeft(i, st.FieldAsFloat(QString::asprintf("SIGMA%dL", i)));
        SetSigmaRight(i, st.FieldAsFloat(QString::asprintf("SIGMA%dR", i)));
        // Only machine 1 has fill-adjust columns; the other slots keep their values.
        if (i == 1) {
            SetFillAdjustLeft(i, st.FieldAsFloat(QString::asprintf("FILADJ%dL", i)));
            SetFillAdjustRight(i, st.FieldAsFloat(QString::asprintf("FILADJ%dR", i)));
        }
    }
}

QHash<QString, int> TMspec::TextWidths() {
    // As db/schema.sql makes them.
    QHash<QString, int> widths{{"crd_code", 20},  {"prod_desc", 80}, {"pack_size", 30}, {"bld_name", 60},
                               {"inn_er", 30},    {"pack_desc", 80}, {"pk2_num", 30},   {"pk2_desc", 80},
                               {"pk3_num", 30},   {"pk3_desc", 80},  {"pk4_num", 30},   {"pk4_desc", 80},
                               {"pk5_num", 30},   {"pk5_desc", 80},  {"ship_no", 30},   {"ship_desc", 80},
                               {"spec_inst", 255}};
    // The table's name and these widths go to TextColumnWidths, and SaveSpec uses its result to
    // cut text.
    return TextColumnWidths(QStringLiteral("mspec"), widths);
}

bool TMspec::SaveSpec(QString* error) const {
    const QHash<QString, int> widths = TextWidths();
    TSql s;
    for (const TColumn& c : kColumns) {
        const QString name = QLatin1String(c.Name);
        const auto fitted = [&](const QString& v) {
            // A column missing from the widths gets -1, and its text is written whole.
            const int width = widths.value(name, -1);
            if (width < 0 || v.size() <= width) return v;
            qCWarning(lcDb) << "product" << ProdCode << name << "cut to its column's" << width
                            << "characters:" << v;
            // Example: an 85-character prod_desc with width 80 keeps its first 80 characters, and
            // the cut is logged.
            return v.left(width);
        };
        std::visit(TOverload{[&](QString TMspec::*m) { s.Add(name, fitted(this->*m), true); },
                             [&](int TMspec::*m) { s.AddInt(name, this->*m); },
                             [&](double TMspec::*m) { s.AddFloat(name, this->*m); },
                             [&](bool TMspec::*m) { s.AddBool(name, this->*m); }},
                   c.Member);
    }
    TSQLStatement st(Cbase());
    if (st.Execute(
            s.UpdateText(QStringLiteral("update mspec"), QString::asprintf("where prod_code=%d", ProdCode))))
        return true;
    // The error text is whatever follows the first CR-LF of the statement's last error, trimmed:
    // A, then CR-LF, then B gives B. When nothing follows, the fixed text below takes its place.
    if (error) *error = st.LastError().section(QStringLiteral("\r\n"), 1).trimmed();
    if (error && error->isEmpty()) *error = QStringLiteral("the database did not take it");
    return false;
}

bool TMspec::SpecExists(int productCode) {
    // Gives whatever RunSql reports for the lookup of that one code.
    return RunSql(QString::asprintf("select prod_code from mspec where prod_code=%d", productCode));
}

QVector<int> TMspec::LoadSpecCodes(const QString& sql) {
    QVector<int> codes;
    // A blank query returns an empty list without touching the database.
    if (sql.trimmed().isEmpty()) return codes;
    TSQLStatement st(Cbase());
    bool more = st.Execute(sql);
    while (more) {
        // Each row's PROD_CODE is read, so the query must select that column; the codes come in
        // the order the query returns them.
        codes.append(st.FieldAsInteger(QStringLiteral("PROD_CODE")));
        more = st.MoveCursor(TSQLStatement::Next, 1);
    }
    return codes;
}
