#pragma once
// The QC record of one machine's run (table qc_prod), and the summary of a finished
// run (qc_done).
#include <QDate>
#include <QString>

class TQCProd {
public:
    // Cleared, for the machine (7 is kept as 5), then loaded.
    explicit TQCProd(int machine);
    void Clear();
    // False, the record cleared, when the machine has no row (or the database could
    // not be read).
    bool LoadQc();
    // The run's progress (qc_date, average, sample count), and with `full` the whole
    // record, release 0. Ending a run (action 99) with samples saved also writes its
    // summary to qc_done.
    void SaveQc(int actionIndex, bool full) const;

    QDate QcDate;
    QString Product;
    QString QcName;
    int Machine = 0;
    QString MachineOp;
    bool Released = false;
    QString Memo;
    int SampCnt = 0;
    double AvgWgt = 0;
    double DeclWt = 0;
    double TareWgt = 0;
};

// The change-over may go on: the machine's run is released by QC, or a login of this
// session let it through. When not, the QC memo is shown.
bool QcAuthorised();
// The same without a message (the main window's "QA" label).
bool QcReleased();
// The same as a query and its answer, for a reader that does not wait.
QString QcReleaseQuery();
bool QcReleasedIn(const QHash<QString, QString>& row);
// A bag tare was accepted: the machine's QC record is written whole for the new run
// (release 0) and the session counts as released.
void QcReleaseAtBagTare(double tare);
