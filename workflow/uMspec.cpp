#include "workflow/uMspec.h"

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

template <class... F> struct TOverload : F... { using F::operator()...; };
template <class... F> TOverload(F...) -> TOverload<F...>;
} // namespace

void TMspec::LoadSpec(int productCode) {
    TSQLStatement st(Cbase());
    if (!st.Execute(QString::asprintf("select * from mspec where prod_code=%d", productCode))) {
        ClearSpec();
        return;
    }
    ProdCode = st.FieldAsInteger(QStringLiteral("PROD_CODE"));
    for (const TColumn& c : kColumns) {
        const QString name = QString::fromLatin1(c.Name).toUpper();
        std::visit(TOverload{[&](QString TMspec::*m) { this->*m = st.FieldAsText(name); },
                             [&](int TMspec::*m) { this->*m = st.FieldAsInteger(name); },
                             [&](double TMspec::*m) { this->*m = st.FieldAsFloat(name); },
                             [&](bool TMspec::*m) { this->*m = st.FieldAsBoolean(name); }},
                   c.Member);
    }
    for (int i = 1; i <= kMachineSlots; ++i) {
        SetSigmaLeft(i, st.FieldAsFloat(QString::asprintf("SIGMA%dL", i)));
        SetSigmaRight(i, st.FieldAsFloat(QString::asprintf("SIGMA%dR", i)));
        // Only machine 1 has fill-adjust columns; the other slots keep their values.
        if (i == 1) {
            SetFillAdjustLeft(i, st.FieldAsFloat(QString::asprintf("FILADJ%dL", i)));
            SetFillAdjustRight(i, st.FieldAsFloat(QString::asprintf("FILADJ%dR", i)));
        }
    }
}

void TMspec::SaveSpec() const {
    TSql s;
    for (const TColumn& c : kColumns) {
        const QString name = QLatin1String(c.Name);
        std::visit(TOverload{[&](QString TMspec::*m) { s.Add(name, this->*m, true); },
                             [&](int TMspec::*m) { s.AddInt(name, this->*m); },
                             [&](double TMspec::*m) { s.AddFloat(name, this->*m); },
                             [&](bool TMspec::*m) { s.AddBool(name, this->*m); }},
                   c.Member);
    }
    RunSql(s.UpdateText(QStringLiteral("update mspec"), QString::asprintf("where prod_code=%d", ProdCode)));
}

bool TMspec::SpecExists(int productCode) {
    return RunSql(QString::asprintf("select prod_code from mspec where prod_code=%d", productCode));
}

QVector<int> TMspec::LoadSpecCodes(const QString& sql) {
    QVector<int> codes;
    if (sql.trimmed().isEmpty()) return codes;
    TSQLStatement st(Cbase());
    bool more = st.Execute(sql);
    while (more) {
        codes.append(st.FieldAsInteger(QStringLiteral("PROD_CODE")));
        more = st.MoveCursor(TSQLStatement::Next, 1);
    }
    return codes;
}
