#pragma once
// The packaging materials record: the item codes and lot entries of the film, valve,
// filter, can, metal end or overcap loaded on a machine, one `pkgmat` row each time
// the operator enters them.
#include <QDateTime>
#include <QString>

class TFilm {
public:
    TFilm() { Clear(); }

    void Clear();
    // The INSERT for a machine of that number at that moment: the common columns and
    // those of the machine's materials.
    QString InsertSql(int machine, const QDateTime& at) const;
    // Written through the operator's record writer, now; nobody waits for the outcome.
    void Save(int machine) const;

    int Machine;      // the station's machine; the row's is the one Save is given
    QString Supplier; // supplier of the first row
    int Code1;
    QString Code1Box1;
    QString Code1Box2;
    int Code2;
    QString Code2Box1;
    QString Code2Box2;
    int Code3;
    QString Code3Box1;
    int Product;
    QString Operator; // as the main window shows it
};

// An entry box's text is long enough for a box of that maximum length when it has at
// least one character less; a box without a limit (0) takes anything, even nothing.
bool FilmBoxAccepted(const QString& text, int maxLength);
