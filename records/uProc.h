#pragma once
// The plant's catalogue of written procedures (work instructions): a short name, a
// description and the address of its web page, one `procedures` row each. New
// numbers come from the counter row 'procid' of `cntrl`.
#include <QString>

#include <vector>

class TProcedure {
public:
    TProcedure() { Clear(); }

    void Clear();
    // The entry of that number; not found (or no server): cleared, and false.
    bool Load(int id);
    // A new entry takes the next number of the counter, which it keeps; otherwise the
    // row of the entry's number is updated. False, with the server's reason in
    // `error`, when the server did not take it.
    bool Save(bool isNew, QString* error = nullptr);
    // False when the server refused (or could not be asked).
    bool Delete(QString* error = nullptr) const;

    // The counter: the last number given out, -1 when there is no counter row.
    static int ReadLastId();
    static void WriteLastId(int n);
    // The next number, taken from the counter in one statement on the server, so two
    // stations adding at once never get the same one. 0 without a counter row (which
    // then stays as it is); -1, with the reason in `error`, when the server failed.
    static int TakeNextId(QString* error = nullptr);

    int Id;
    QString ShortName;
    QString Description;
    QString UrlPath;
};

// In the order the server returns the rows.
using TProcedureList = std::vector<TProcedure>;
// False, with the reason in `error`, when the catalogue could not be read (the list
// is then empty); an empty catalogue is read fine.
bool LoadProcedureList(TProcedureList& list, QString* error = nullptr);
void ClearProcedureList(TProcedureList& list);

// Position of the entry with that number, or -1.
int IndexOfProcedure(const TProcedureList& list, int id);
