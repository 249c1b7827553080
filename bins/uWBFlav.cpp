/*
 * Checks a whole-bean flavour batch order and turns it into what the plant and the database take.
 * Lookups into kWBDestinations bound each order's machine, batch count and grind kind.
 * AcceptWBProduct folds each product that LoadWBProduct reads into the order's batch blend,
 * flavour and grind. The finished order becomes the batch record fields, a flavbatch insert text
 * and, for a super sack, the icass changes. ReadFlavourDbSettings builds the flavour database's
 * connection settings from its ini file, starting from built-in defaults.
 */
#include "bins/uWBFlav.h"

#include "base/uIniFile.h"
#include "data/uSql.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

// An index outside the table, such as the -1 of an order with no destination yet, gives
// kNoDestinationMachine rather than reading past the array.
int WBDestinationMachine(int index) {
    return index >= 0 && index < int(kWBDestinations.size()) ? kWBDestinations[size_t(index)].Machine
                                                             : WBFlav::kNoDestinationMachine;
}

// Both the index and the count are checked. For example, 3 batches to index 1 (limit 2) are
// refused, while 3 to index 0 (limit 3) are allowed. A count of 0 or less is refused for every
// destination.
bool WBBatchesAllowed(int destination, int batches) {
    if (destination < 0 || destination >= int(kWBDestinations.size())) return false;
    return batches >= 1 && batches <= kWBDestinations[size_t(destination)].MaxBatches;
}

// An out-of-range destination gives empty text here, so it is not refused by this check.
QString WBDestinationRefusal(int grind, int destination) {
    if (destination < 0 || destination >= int(kWBDestinations.size())) return {};
    const bool toWholeBean = kWBDestinations[size_t(destination)].WholeBean;
    // Grind 0 or 1 counts as whole bean. Grind 1 sent to index 0 gets the whole-bean message, and
    // grind 2 sent to index 3 gets the ground one.
    if (IsWholeBean(grind) && !toWholeBean)
        return QStringLiteral("Whole Bean Bin destination must be selected.");
    if (!IsWholeBean(grind) && toWholeBean) return QStringLiteral("Please select a Ground Bin destination.");
    return {};
}

// Integer division compares only the thousands. Blend 2150 against bin 30's 2010 gives 2 == 2, so
// the result is bin 30. Bin 30 is tested first, so it wins when both bins hold the same thousands.
int WBBinForBlend(int blend, int bin30Blend, int bin31Blend) {
    // A bin without a blend (emptied, or not read yet) holds no roast.
    if (bin30Blend > 0 && blend / 1000 == bin30Blend / 1000) return WBFlav::kBin30;
    if (bin31Blend > 0 && blend / 1000 == bin31Blend / 1000) return WBFlav::kBin31;
    return 0;
}

// The four kept fields are copied aside, everything is reset to the member defaults, and then the
// four are restored. OperatorOk is reset along with the rest.
void TWBOrder::Clear() {
    const QString lot = Lot;
    const int destMachine = DestMachine, expected = ExpectedRecipe;
    const bool countOk = CountOk;
    *this = TWBOrder();
    Lot = lot;
    DestMachine = destMachine;
    ExpectedRecipe = expected;
    CountOk = countOk;
}

// Execute gives false on no row, no connection or a failed query. In those cases product is left
// exactly as it was; otherwise the fields come from the first row.
bool LoadWBProduct(int prodCode, TWBProduct& product) {
    TSQLStatement st(Cbase());
    if (!st.Execute(QStringLiteral("SELECT * FROM mspec WHERE prod_code = %1").arg(prodCode))) return false;
    product.ProdCode = prodCode;
    product.Description = st.FieldAsText(QStringLiteral("prod_desc"));
    product.Blend = st.FieldAsInteger(QStringLiteral("bld_no"));
    product.BlendName = st.FieldAsText(QStringLiteral("bld_name"));
    product.Flavour = st.FieldAsInteger(QStringLiteral("flv_code"));
    product.Grind = st.FieldAsInteger(QStringLiteral("gri_nd"));
    return true;
}

// ProductCode is set before any check, so even a refused product becomes the order's product code.
// The blend must first match a bin's roast, whatever the order already holds.
QString AcceptWBProduct(TWBOrder& order, const TWBProduct& product, int bin30Blend, int bin31Blend) {
    order.ProductCode = product.ProdCode;
    const int b = product.Blend;
    if (WBBinForBlend(b, bin30Blend, bin31Blend) == 0)
        return QStringLiteral("The blend number [%1] is not available in the bins.").arg(b);
    // A zero BatchBlend means no product has been accepted yet, and the first one sets it.
    if (order.BatchBlend == 0)
        order.BatchBlend = b;
    else if (b != order.BatchBlend)
        return QStringLiteral("Product has different Blend Number than others in batch.");
    // Both fields are overwritten before the flavour check, so a product refused for its flavour
    // still becomes the expected recipe.
    order.ExpectedRecipe = product.Flavour;
    order.FlavourCode = product.Flavour;
    if (order.BatchFlavour == 0)
        order.BatchFlavour = product.Flavour;
    else if (product.Flavour != order.BatchFlavour)
        return QStringLiteral("Product has different Flavour Code than others in batch.");
    // -1 marks "no grind yet" because grind 0 is a real whole-bean grind.
    if (order.BatchGrind == -1)
        order.BatchGrind = product.Grind;
    else if (product.Grind != order.BatchGrind)
        return QStringLiteral("Product has different Grind than others in batch.");
    return {};
}

// The description is cut to its first 8 characters. The destination index itself goes in as TOTE.
TStringListDbf WBBatchFields(const QString& description, const TWBOrder& order, int toteIndex) {
    TStringListDbf f;
    DbfAdd(f, QStringLiteral("BLEND_DESC"), description.left(8));
    DbfAddInt(f, QStringLiteral("BLEND_NO"), order.BatchBlend);
    DbfAddInt(f, QStringLiteral("FLV_CODE"), order.BatchFlavour);
    // Each batch weighs kBatchWeight pounds, so 3 requested batches write 630.
    DbfAddInt(f, QStringLiteral("WEIGHT"), order.Requested * WBFlav::kBatchWeight);
    DbfAddInt(f, QStringLiteral("GRIND_NO"), order.BatchGrind);
    DbfAddInt(f, QStringLiteral("TOTE"), order.Destination);
    // Only the single-serve tote destination carries the tote index; every other destination
    // writes 0.
    DbfAddInt(f, QStringLiteral("RBIN_NO"), order.Destination == WBDest::kSingleServeTote ? toteIndex : 0);
    return f;
}

QString WBFlavbatchSql(const TWBBatchRecord& r) {
    TSql s;
    s.AddInt(QStringLiteral("mach_no"), r.DestMachine);
    s.AddInt(QStringLiteral("prod_code"), r.ProdCode);
    s.AddInt(QStringLiteral("blend_no"), r.BlendNo);
    s.Add(QStringLiteral("blend_desc"), r.BlendDesc, true);
    s.AddInt(QStringLiteral("gri_nd"), r.Grind);
    s.Add(QStringLiteral("lot_num"), r.Lot, true);
    s.AddInt(QStringLiteral("flav_code"), r.FlavourCode);
    s.Add(QStringLiteral("flav_desc"), r.FlavourDesc, true);
    s.AddInt(QStringLiteral("ing_code1"), r.Ingredient1);
    s.AddInt(QStringLiteral("bat_ches"), r.Batches);
    s.Add(QStringLiteral("user_name"), r.UserName, true);
    s.Add(QStringLiteral("dat_e"), QStringLiteral("sysdate()"), false);
    return s.InsertText(QStringLiteral("INSERT INTO flavbatch"), QStringLiteral("Values"), QString());
}

// The record as read is used only for REF_FRSH. Every other field is written from the sack or as a
// fixed value, with MACH_NO always the super sack machine.
TStringListDbf WBSuperSackChanges(const TStringListDbf& asRead, const TWBSuperSack& sack,
                                  const QDateTime& now) {
    TStringListDbf c;
    DbfAdd(c, QStringLiteral("BLEND_DESC"), sack.BlendDesc);
    DbfAdd(c, QStringLiteral("BLEND_NO"), sack.BlendNo);
    DbfAddInt(c, QStringLiteral("WEIGHT"), sack.Weight);
    DbfAdd(c, QStringLiteral("DAT_E"), QLocale::system().toString(now.date(), QLocale::ShortFormat));
    // Hour and minute are packed as hhmm, so 14:05 writes 1405.
    DbfAddInt(c, QStringLiteral("TIM_E"), now.time().hour() * 100 + now.time().minute());
    DbfAddInt(c, QStringLiteral("TRESET"), 0);
    DbfAddInt(c, QStringLiteral("MACH_NO"), WBFlav::kSuperSackMachine);
    DbfAddInt(c, QStringLiteral("TRUCK"), 0);
    DbfAddInt(c, QStringLiteral("ORDER_NO"), sack.Order);
    DbfAddInt(c, QStringLiteral("SAP_CODE"), sack.SapCode);
    DbfAdd(c, QStringLiteral("PROD_CODE"), sack.ProdCode);
    DbfAdd(c, QStringLiteral("PROD_DESC"), sack.ProdDesc);
    // The counter goes up by one: a read 7 writes 8, and a missing or non-numeric value writes 1
    // because DbfInt gives 0.
    DbfAddInt(c, QStringLiteral("REF_FRSH"), DbfInt(asRead, QStringLiteral("REF_FRSH")) + 1);
    return c;
}

// Starts from the defaults with an empty password, port 0 and no socket. A missing or unreadable
// file returns exactly these, with problem set when asked for.
TMySqlSettings ReadFlavourDbSettings(const QString& fileName, QString* problem) {
    TMySqlSettings s{QLatin1String(FlavourDbDefaults::Host),
                     QLatin1String(FlavourDbDefaults::Schema),
                     QLatin1String(FlavourDbDefaults::User),
                     QString(),
                     0,
                     QString()};
    const QString where = QDir::toNativeSeparators(fileName);
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = f.exists() ? QStringLiteral("%1 cannot be read: %2").arg(where, f.errorString())
                                  : QStringLiteral("%1 is missing").arg(where);
        return s;
    }
    const TIniText ini(f.readAll());
    const QString log = QStringLiteral("Log");
    // A key that is absent, or present with an empty value, leaves the default in place.
    const auto value = [&](const char* key, QString& into) {
        if (const auto v = ini.Value(log, QLatin1String(key)); v && !v->isEmpty()) into = *v;
    };
    value("Host", s.Host);
    value("data", s.Schema);
    value("user", s.User);
    value("pass", s.Password);
    value("Socket", s.Socket);
    // A missing or non-numeric Port gives 0.
    s.Port = ini.Value(log, QStringLiteral("Port")).value_or(QString()).toInt();
    // An empty password is only reported; the settings are returned all the same.
    if (problem && s.Password.isEmpty())
        *problem = QStringLiteral("%1 has no pass in its [Log] section").arg(where);
    return s;
}
