#include "records/uProc.h"

#include "data/uExpress.h"
#include "data/uSql.h"

namespace {
void fill(TProcedure& p, const TSQLStatement& st) {
    p.Id = st.FieldAsInteger(QStringLiteral("PROCID"));
    p.ShortName = st.FieldAsText(QStringLiteral("SHRTNAME"));
    p.Description = st.FieldAsText(QStringLiteral("DESCRIPTION"));
    p.UrlPath = st.FieldAsText(QStringLiteral("URLPATH"));
}

// The server's reason, without the statement the error text starts with.
QString reasonOf(const TSQLStatement& st) {
    const QString e = st.LastError().section(QStringLiteral("\r\n"), -1).trimmed();
    return e.isEmpty() ? QStringLiteral("the database did not answer") : e;
}

bool run(const QString& sql, QString* error) {
    TSQLStatement st(Cbase());
    if (st.Execute(sql)) return true;
    if (error) *error = reasonOf(st);
    return false;
}
} // namespace

void TProcedure::Clear() {
    Id = -1;
    ShortName.clear();
    Description.clear();
    UrlPath.clear();
}

bool TProcedure::Load(int id) {
    TSQLStatement st(Cbase());
    if (!st.Execute(QString::asprintf("SELECT * FROM procedures WHERE procID=%d", id))) {
        Clear();
        return false;
    }
    fill(*this, st);
    return true;
}

int TProcedure::ReadLastId() {
    TSQLStatement st(Cbase());
    if (!st.Execute(QStringLiteral("SELECT idlastnmb from cntrl WHERE name='procid'"))) return -1;
    return st.FieldAsInteger(QStringLiteral("IDLASTNMB"));
}

void TProcedure::WriteLastId(int n) {
    run(QString::asprintf("update cntrl set idlastnmb=%d WHERE name='procid'", n), nullptr);
}

int TProcedure::TakeNextId(QString* error) {
    {
        TSQLStatement st(Cbase());
        if (!st.Execute(QStringLiteral("SELECT idlastnmb from cntrl WHERE name='procid'"))) {
            if (!st.LastError().isEmpty()) {
                if (error) *error = reasonOf(st);
                return -1;
            }
            return 0; // no counter row: number 0, and the counter stays as it is
        }
    }
    // LAST_INSERT_ID(expr) hands the new value to this connection alone: the count
    // and the read are one step on the server, whoever else adds meanwhile.
    if (!run(QStringLiteral("update cntrl set idlastnmb=LAST_INSERT_ID(idlastnmb+1) WHERE name='procid'"),
             error))
        return -1;
    TSQLStatement st(Cbase());
    if (!st.Execute(QStringLiteral("SELECT LAST_INSERT_ID() AS ID"))) {
        if (error) *error = reasonOf(st);
        return -1;
    }
    const int id = st.FieldAsInteger(QStringLiteral("ID"));
    if (id <= 0) {
        // The connection was made again between the two statements: the number taken
        // is not known here, and a guess could give one number twice.
        if (error) *error = QStringLiteral("the new procedure number could not be read back");
        return -1;
    }
    return id;
}

bool TProcedure::Save(bool isNew, QString* error) {
    TSql s;
    s.Add(QStringLiteral("shrtname"), ShortName, true);
    s.Add(QStringLiteral("description"), Description, true);
    s.Add(QStringLiteral("urlpath"), UrlPath, true);
    if (!isNew) {
        if (!run(s.UpdateText(QStringLiteral("UPDATE procedures"), QString::asprintf("WHERE procid=%d", Id)),
                 error))
            return false;
        // An update of no row ran fine, and changed nothing: the entry was deleted
        // meanwhile (at another station) or never loaded.
        TSQLStatement st(Cbase());
        if (st.Execute(QString::asprintf("SELECT procid FROM procedures WHERE procid=%d", Id))) return true;
        if (error)
            *error = st.LastError().isEmpty()
                         ? QStringLiteral("procedure %1 is no longer in the catalogue").arg(Id)
                         : reasonOf(st);
        return false;
    }
    const int id = TakeNextId(error);
    if (id < 0) return false;
    Id = id;
    s.AddInt(QStringLiteral("procid"), Id);
    return run(s.InsertText(QStringLiteral("INSERT INTO procedures"), QStringLiteral("Values"), QString()),
               error);
}

bool TProcedure::Delete(QString* error) const {
    return run(QString::asprintf("DELETE FROM procedures WHERE procid=%d", Id), error);
}

bool LoadProcedureList(TProcedureList& list, QString* error) {
    ClearProcedureList(list);
    TSQLStatement st(Cbase());
    if (!st.Execute(QStringLiteral("SELECT * FROM procedures"))) {
        // No row and a failure look alike to Execute; only a failure leaves a reason.
        if (!st.LastError().isEmpty()) {
            if (error) *error = reasonOf(st);
            return false;
        }
        return true;
    }
    do {
        TProcedure p;
        fill(p, st);
        list.push_back(p);
    } while (st.MoveCursor(TSQLStatement::Next, 1));
    return true;
}

void ClearProcedureList(TProcedureList& list) {
    list.clear();
}

int IndexOfProcedure(const TProcedureList& list, int id) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Id == id) return int(i);
    return -1;
}
