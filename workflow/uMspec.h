#pragma once
// One product as it is packed: a row of `mspec`.
#include <QHash>
#include <QString>
#include <QVector>

#include <array>

class TMspec {
public:
    static constexpr int kMachineSlots = 22;

    // Every field starts at its cleared value.
    TMspec() = default;

    void ClearSpec() { *this = TMspec(); }

    // "select * from mspec where prod_code=%d"; no row clears the record.
    void LoadSpec(int productCode);
    // UPDATE of every column but the key and the per-machine arrays. A text longer
    // than its column is cut to it (and logged) rather than losing the whole row.
    // False, with the server's reason, when the row was not saved.
    bool SaveSpec(QString* error = nullptr) const;
    // Widths of the text columns (lower-case names) as the server holds them, or as
    // our schema makes them when the server cannot say.
    static QHash<QString, int> TextWidths();
    static bool SpecExists(int productCode);
    // The PROD_CODE of every row the SELECT gives; a blank text runs nothing.
    static QVector<int> LoadSpecCodes(const QString& sql);

    QString CrdCode;
    int ProdCode = -1;
    QString ProdDesc;
    QString PackSize;
    double Target = 0;
    double PackWt = 0;
    double DeclWt = 0;
    double LoLimit = 0;
    double HiLimit = 0;
    double BagWt = 0;
    int MachNo = -1;
    int BldNo = -1;
    QString BldName;
    int RstWgt = -1;
    int ColOur = -1;
    int GriNd = -1;
    int FlvInt = -1;
    QString InnEr;
    QString PackDesc;
    QString Pk2Num, Pk3Num, Pk4Num, Pk5Num;
    QString Pk2Desc, Pk3Desc, Pk4Desc, Pk5Desc;
    QString ShipNo;
    QString ShipDesc;
    QString SpecInst;
    double CaseWgt = 0;
    int USCase = -1;
    double GrossWgt = 0;
    double Tolerance = 0;
    int FlvCode = -1;
    bool Scan = false;
    int MachRate = -1;

    // Per machine number 1..22; any other index reads 0 and is not stored.
    double SigmaLeft(int machine) const { return get(m_sigmaLeft, machine); }
    double SigmaRight(int machine) const { return get(m_sigmaRight, machine); }
    double FillAdjustLeft(int machine) const { return get(m_fillAdjLeft, machine); }
    double FillAdjustRight(int machine) const { return get(m_fillAdjRight, machine); }
    void SetSigmaLeft(int machine, double v) { set(m_sigmaLeft, machine, v); }
    void SetSigmaRight(int machine, double v) { set(m_sigmaRight, machine, v); }
    void SetFillAdjustLeft(int machine, double v) { set(m_fillAdjLeft, machine, v); }
    void SetFillAdjustRight(int machine, double v) { set(m_fillAdjRight, machine, v); }

private:
    using Slots = std::array<double, kMachineSlots>;
    static double get(const Slots& s, int i) { return i >= 1 && i <= kMachineSlots ? s[size_t(i - 1)] : 0.0; }
    static void set(Slots& s, int i, double v) {
        if (i >= 1 && i <= kMachineSlots) s[size_t(i - 1)] = v;
    }
    Slots m_sigmaLeft{}, m_sigmaRight{}, m_fillAdjLeft{}, m_fillAdjRight{};
};
