#pragma once
// Whole-bean flavour batching on the flavour station (machine 15): the rules of one
// batch order — its products of one blend, flavour and grind, its destination and
// number of batches — and what the order becomes in the plant (the batch record of
// `grinder8`, the command B) and in the database (a `flavbatch` row). The screen
// (bins/fWBFlav.h) only gathers the entries and shows the answers.
#include "data/uDbfServ.h"
#include "data/uExpress.h"

#include <QString>

#include <array>

namespace WBFlav {
inline constexpr int kBatchWeight = 210;    // pounds in one batch
inline constexpr int kMaxOrderWeight = 840; // four batches
inline constexpr int kRefreshMs = 25000;
inline constexpr int kConnectMs = 100;
// The whole-bean bins: `roaster` records 30 and 31.
inline constexpr int kBin30 = 30, kBin31 = 31;
// The batch record the plant controller reads with the command B.
inline constexpr int kBatchRecord = 6;
inline const QString kBatchTable = QStringLiteral("grinder8");
inline constexpr int kSuperSackMachine = 21;
inline constexpr int kNoDestinationMachine = 99;
// What a bin shows when the plant did not give its record.
inline const QString kUnknown = QStringLiteral("?");
} // namespace WBFlav

// The destinations of `cboDest`, in its order.
struct TWBDestination {
    const char* Item;
    int Machine;
    int MaxBatches;
    bool WholeBean; // whole-bean orders only; else ground orders only
};
inline constexpr std::array<TWBDestination, 5> kWBDestinations{{
    {"Flavour Ground Bins (PM16)", 16, 3, false},
    {"G14 (PM10)", 10, 2, false},
    {"Single Serve Flav Tote (PM42)", 42, 2, false},
    {"Whole Bean Bins (PM15)", 15, 3, true},
    {"Flavour WB Super Sack (PM21)", 21, 4, true},
}};
namespace WBDest {
inline constexpr int kFlavourGroundBins = 0, kG14 = 1, kSingleServeTote = 2, kWholeBeanBins = 3,
                     kSuperSack = 4;
}
// The machine of the destination at that index; 99 for none.
int WBDestinationMachine(int index);
// Whether `batches` is within the destination's limit.
bool WBBatchesAllowed(int destination, int batches);

// A product of grind 1 or less is whole bean; 2 or more is ground.
inline bool IsWholeBean(int grind) {
    return grind <= 1;
}

// What Add must say about an order of that grind going to that destination: empty
// when it may go.
QString WBDestinationRefusal(int grind, int destination);

// The thousands of the blend number name the roast in a whole-bean bin: the bin (30
// or 31) whose blend has the same thousands, or 0 when neither has. A bin without a
// blend (0) matches none.
int WBBinForBlend(int blend, int bin30Blend, int bin31Blend);

// The order being assembled, as the screen holds it.
struct TWBOrder {
    int BatchBlend = 0;
    int BatchFlavour = 0;
    int BatchGrind = -1;
    int ExpectedRecipe = 0;
    int ProductCode = 0;
    int FlavourCode = 0;
    int Ingredient1 = 0;
    QString Lot;
    int Requested = 0;
    int Destination = -1;
    int DestMachine = 0;
    bool CountOk = false;
    bool OperatorOk = false;

    // Clear Entries: all but the lot, the destination's machine, the recipe expected
    // and whether the batches were within the destination's limit.
    void Clear();
};

// A product read from `mspec` for the order.
struct TWBProduct {
    int ProdCode = 0;
    QString Description;
    int Blend = 0;
    QString BlendName;
    int Flavour = 0;
    int Grind = 0;
};
// Reads the product on the shared connection; false when there is no such product.
bool LoadWBProduct(int prodCode, TWBProduct& product);

// Takes the product into the order: steps of blend, flavour and grind, each refusing a
// product that differs from the order's first. The text of the error dialog, or empty
// when accepted. What a step accepted stays when a later step refuses.
QString AcceptWBProduct(TWBOrder& order, const TWBProduct& product, int bin30Blend, int bin31Blend);

// The fields of the batch record, in the order the plant reads them.
TStringListDbf WBBatchFields(const QString& description, const TWBOrder& order, int toteIndex);

// The `flavbatch` row of a batch sent.
struct TWBBatchRecord {
    int DestMachine = 0;
    int ProdCode = 0;
    int BlendNo = 0;
    QString BlendDesc;
    int Grind = 0;
    QString Lot;
    int FlavourCode = 0;
    QString FlavourDesc;
    int Ingredient1 = 0;
    int Batches = 0;
    QString UserName;
};
QString WBFlavbatchSql(const TWBBatchRecord& r);

// The changes that record a batch order's super sack in its empty `icass` record.
struct TWBSuperSack {
    QString BlendDesc;
    QString BlendNo;
    int Weight = 0;
    int Order = 0;
    int SapCode = 0;
    QString ProdCode;
    QString ProdDesc;
};
TStringListDbf WBSuperSackChanges(const TStringListDbf& asRead, const TWBSuperSack& sack,
                                  const QDateTime& now);

// The flavour station's central database: `flavourconn.ini` beside mysqlconn.ini, of
// the same form ([Log] Host, data, user, pass, Port, Socket). A key that is missing
// has its default: host "centraldb", schema and user "tarmel". There is no built-in
// password: the file holds it, readable by the station's account alone. `problem`
// says what is wrong with the file.
TMySqlSettings ReadFlavourDbSettings(const QString& fileName, QString* problem = nullptr);
namespace FlavourDbDefaults {
inline constexpr const char* Host = "centraldb";
inline constexpr const char* Schema = "tarmel";
inline constexpr const char* User = "tarmel";
} // namespace FlavourDbDefaults
