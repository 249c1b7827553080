#include "workflow/uMspec.h"

#include "data/uExpress.h"
#include "data/uSql.h"

void TMspec::LoadSpec(int productCode) {
    TSQLStatement st(Cbase());
    if (!st.Execute(QString::asprintf("select * from mspec where prod_code=%d", productCode))) {
        ClearSpec();
        return;
    }
    CrdCode = st.FieldAsText(QStringLiteral("CRD_CODE"));
    ProdCode = st.FieldAsInteger(QStringLiteral("PROD_CODE"));
    ProdDesc = st.FieldAsText(QStringLiteral("PROD_DESC"));
    PackSize = st.FieldAsText(QStringLiteral("PACK_SIZE"));
    Target = st.FieldAsFloat(QStringLiteral("TARGET"));
    PackWt = st.FieldAsFloat(QStringLiteral("PACK_WT"));
    DeclWt = st.FieldAsFloat(QStringLiteral("DECL_WT"));
    LoLimit = st.FieldAsFloat(QStringLiteral("LO_LIMIT"));
    HiLimit = st.FieldAsFloat(QStringLiteral("HI_LIMIT"));
    BagWt = st.FieldAsFloat(QStringLiteral("BAG_WT"));
    MachNo = st.FieldAsInteger(QStringLiteral("MACH_NO"));
    BldNo = st.FieldAsInteger(QStringLiteral("BLD_NO"));
    BldName = st.FieldAsText(QStringLiteral("BLD_NAME"));
    RstWgt = st.FieldAsInteger(QStringLiteral("RST_WGT"));
    ColOur = st.FieldAsInteger(QStringLiteral("COL_OUR"));
    GriNd = st.FieldAsInteger(QStringLiteral("GRI_ND"));
    FlvInt = st.FieldAsInteger(QStringLiteral("FLV_INT"));
    InnEr = st.FieldAsText(QStringLiteral("INN_ER"));
    PackDesc = st.FieldAsText(QStringLiteral("PACK_DESC"));
    Pk2Num = st.FieldAsText(QStringLiteral("PK2_NUM"));
    Pk2Desc = st.FieldAsText(QStringLiteral("PK2_DESC"));
    Pk3Num = st.FieldAsText(QStringLiteral("PK3_NUM"));
    Pk3Desc = st.FieldAsText(QStringLiteral("PK3_DESC"));
    Pk4Num = st.FieldAsText(QStringLiteral("PK4_NUM"));
    Pk4Desc = st.FieldAsText(QStringLiteral("PK4_DESC"));
    Pk5Num = st.FieldAsText(QStringLiteral("PK5_NUM"));
    Pk5Desc = st.FieldAsText(QStringLiteral("PK5_DESC"));
    ShipNo = st.FieldAsText(QStringLiteral("SHIP_NO"));
    ShipDesc = st.FieldAsText(QStringLiteral("SHIP_DESC"));
    SpecInst = st.FieldAsText(QStringLiteral("SPEC_INST"));
    CaseWgt = st.FieldAsFloat(QStringLiteral("CASE_WGT"));
    USCase = st.FieldAsInteger(QStringLiteral("U_S_CASE"));
    GrossWgt = st.FieldAsFloat(QStringLiteral("GROSS_WGT"));
    Tolerance = st.FieldAsFloat(QStringLiteral("TOLERANCE"));
    FlvCode = st.FieldAsInteger(QStringLiteral("FLV_CODE"));
    Scan = st.FieldAsBoolean(QStringLiteral("SCAN"));
    MachRate = st.FieldAsInteger(QStringLiteral("MACH_RATE"));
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
    s.Add(QStringLiteral("crd_code"), CrdCode, true);
    s.Add(QStringLiteral("prod_desc"), ProdDesc, true);
    s.Add(QStringLiteral("pack_size"), PackSize, true);
    s.AddFloat(QStringLiteral("target"), Target);
    s.AddFloat(QStringLiteral("pack_wt"), PackWt);
    s.AddFloat(QStringLiteral("decl_wt"), DeclWt);
    s.AddFloat(QStringLiteral("lo_limit"), LoLimit);
    s.AddFloat(QStringLiteral("hi_limit"), HiLimit);
    s.AddFloat(QStringLiteral("bag_wt"), BagWt);
    s.AddInt(QStringLiteral("mach_no"), MachNo);
    s.AddInt(QStringLiteral("bld_no"), BldNo);
    s.Add(QStringLiteral("bld_name"), BldName, true);
    s.AddInt(QStringLiteral("rst_wgt"), RstWgt);
    s.AddInt(QStringLiteral("col_our"), ColOur);
    s.AddInt(QStringLiteral("gri_nd"), GriNd);
    s.AddInt(QStringLiteral("flv_int"), FlvInt);
    s.Add(QStringLiteral("inn_er"), InnEr, true);
    s.Add(QStringLiteral("pack_desc"), PackDesc, true);
    s.Add(QStringLiteral("pk2_num"), Pk2Num, true);
    s.Add(QStringLiteral("pk2_desc"), Pk2Desc, true);
    s.Add(QStringLiteral("pk3_num"), Pk3Num, true);
    s.Add(QStringLiteral("pk3_desc"), Pk3Desc, true);
    s.Add(QStringLiteral("pk4_num"), Pk4Num, true);
    s.Add(QStringLiteral("pk4_desc"), Pk4Desc, true);
    s.Add(QStringLiteral("pk5_num"), Pk5Num, true);
    s.Add(QStringLiteral("pk5_desc"), Pk5Desc, true);
    s.Add(QStringLiteral("ship_no"), ShipNo, true);
    s.Add(QStringLiteral("ship_desc"), ShipDesc, true);
    s.Add(QStringLiteral("spec_inst"), SpecInst, true);
    s.AddFloat(QStringLiteral("case_wgt"), CaseWgt);
    s.AddInt(QStringLiteral("u_s_case"), USCase);
    s.AddFloat(QStringLiteral("gross_wgt"), GrossWgt);
    s.AddFloat(QStringLiteral("tolerance"), Tolerance);
    s.AddInt(QStringLiteral("flv_code"), FlvCode);
    s.AddBool(QStringLiteral("scan"), Scan);
    s.AddInt(QStringLiteral("mach_rate"), MachRate);
    RunSql(s.UpdateText(QStringLiteral("update mspec"), QString::asprintf("where prod_code=%d", ProdCode)));
}

bool TMspec::SpecExists(int productCode) {
    return RunSql(QString::asprintf("select prod_code from mspec where prod_code=%d", productCode));
}

QVector<int> TMspec::LoadSpecCodes(const QString& sql) {
    QVector<int> codes;
    if (sql.trimmed().isEmpty())
        return codes;
    TSQLStatement st(Cbase());
    bool more = st.Execute(sql);
    while (more) {
        codes.append(st.FieldAsInteger(QStringLiteral("PROD_CODE")));
        more = st.MoveCursor(TSQLStatement::Next, 1);
    }
    return codes;
}
