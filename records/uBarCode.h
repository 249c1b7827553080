#pragma once
// The bar code check of the bagger lines: the code scanned from a bag against the
// product's UPC code, and the bag's appearance confirmed, one `barcode` row a check.
#include <QDateTime>
#include <QString>
#include <QStringList>

class TBarCode {
public:
    TBarCode() { Clear(); }

    void Clear();
    // The product's UPC code from `upc`; without a row it stays as it was.
    void LoadUpc(const QString& productCode);
    // The INSERT of this check.
    QString InsertSql() const;
    // Kept by the station's record writer and delivered in order, now or after an
    // outage: the check is not lost when the server is away.
    void Save() const;

    int Machine;
    int Product;
    QString Description;
    QDateTime Date;
    QString UpcCode;
    QString BarCode;
    int BagCheck;  // 1 appearance confirmed, 0 not, -1 not yet asked
    int Confirmed; // 1 the scan equals the UPC code
    QString Comment;
    QString OperatorInitials;
};

// Whether a check is complete enough to save, by the machine's rule. `barCodeChecked`
// is the "Bar Code" box (machine 11 checks a bag without a code when it is clear).
struct TBarCodeEntry {
    int Machine = 0;
    bool BarCodeChecked = false;
    QString Comment, UpcCode, BarCode, ProductCode;
};
bool BarCodeCheckComplete(const TBarCodeEntry& e);
// What keeps a check from being complete, in the operator's words; empty when it is.
QStringList BarCodeCheckMissing(const TBarCodeEntry& e);
