/*
 * Holds one bar code check, loads the product's UPC code from upc, and writes the check as an
 * INSERT into barcode through the station's record writer. Two free functions apply the machines'
 * completeness rule to a TBarCodeEntry: BarCodeCheckComplete gives the yes or no, and
 * BarCodeCheckMissing gives the reasons, using the same limits.
 */
#include "records/uBarCode.h"

#include "base/uClock.h"
#include "data/uExpress.h"
#include "data/uRecWriter.h"
#include "data/uSql.h"

void TBarCode::Clear() {
    Machine = 0;
    Product = 0;
    Description.clear();
    Date = QDateTime();
    UpcCode.clear();
    BarCode.clear();
    // BagCheck starts at -1, not yet asked, unlike the other numbers, which start at 0.
    BagCheck = -1;
    Confirmed = 0;
    Comment.clear();
    OperatorInitials.clear();
}

void TBarCode::LoadUpc(const QString& productCode) {
    // The code is the main window's product field, a number the station put there; it
    // is quoted all the same, so that no text can become part of the statement.
    TSQLStatement st(Cbase());
    if (st.Execute(QStringLiteral("SELECT upc_code FROM upc WHERE prod_code = '%1'")
                       .arg(TSql::EscapeQuotes(productCode.trimmed()))))
        UpcCode = st.FieldAsText(QStringLiteral("upc_code"));
}

QString TBarCode::InsertSql() const {
    TSql s;
    s.AddInt(QStringLiteral("mach_no"), Machine);
    s.AddInt(QStringLiteral("pro_duct"), Product);
    s.Add(QStringLiteral("des_cr"), Description, true);
    s.Add(QStringLiteral("upc_code"), UpcCode, true);
    s.Add(QStringLiteral("bar_code"), BarCode, true);
    s.AddInt(QStringLiteral("chk_bag"), BagCheck);
    s.AddInt(QStringLiteral("con_firm"), Confirmed);
    s.Add(QStringLiteral("com_ment"), Comment, true);
    s.Add(QStringLiteral("op_init"), OperatorInitials, true);
    // The date goes in as yyyy-MM-dd HH:mm:ss text; an unset Date gives an empty string here.
    s.Add(QStringLiteral("dat_e"), Date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), true);
    return s.InsertText(QStringLiteral("INSERT INTO barcode"), QStringLiteral("Values"), QString());
}

void TBarCode::Save() const {
    // The record writer is given the check's Date, or the station clock when Date is unset.
    RunRecordSql(InsertSql(), Date.isValid() ? Date : StationNow());
}

QStringList BarCodeCheckMissing(const TBarCodeEntry& e) {
    QStringList missing;
    // Machines 10 and 21 always need the codes; machine 11 needs them only when the Bar Code box
    // is ticked. Machine 11 unticked needs a comment of 3 characters and a product code longer
    // than 2, but no UPC code or scan.
    const bool codes = e.Machine == 10 || e.Machine == 21 || (e.Machine == 11 && e.BarCodeChecked);
    if (e.Machine != 10 && e.Machine != 21 && e.Machine != 11)
        return {QStringLiteral("bar code checks are kept on machines 10, 11 and 21 only")};
    // The comment limit is 2 characters when codes are checked and 3 when they are not.
    const int comment = codes ? 2 : 3;
    if (e.Comment.size() < comment)
        missing << QStringLiteral("a comment of %1 characters or more").arg(comment);
    // The UPC code and the scan need 6 characters each, and the product code needs at least 3.
    if (codes && e.UpcCode.size() < 6) missing << QStringLiteral("the product's UPC code (none on file)");
    if (codes && e.BarCode.size() < 6)
        missing << QStringLiteral("the scanned bar code (6 characters or more)");
    if (e.ProductCode.size() <= 2) missing << QStringLiteral("the product code");
    return missing;
}

bool BarCodeCheckComplete(const TBarCodeEntry& e) {
    const bool full =
        e.Comment.size() >= 2 && e.UpcCode.size() >= 6 && e.BarCode.size() >= 6 && e.ProductCode.size() > 2;
    // Any machine other than 10, 11 and 21 is never complete, matching the single reason
    // BarCodeCheckMissing gives for it.
    switch (e.Machine) {
    case 10:
    case 21: // its window is machine 10's, and so is its rule
        return full;
    case 11:
        return e.BarCodeChecked ? full : e.Comment.size() >= 3 && e.ProductCode.size() > 2;
    default:
        return false;
    }
}
