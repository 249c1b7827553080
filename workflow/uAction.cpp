#include "workflow/uAction.h"

#include "base/uMachine.h"
#include "data/uExpress.h"
#include "workflow/uWorkState.h"

namespace {
QString trimmedCode(char c) {
    return QString(QLatin1Char(c)).trimmed();
}
} // namespace

void LoadActions() {
    TActionArray& list = Workflow().ActionList;
    list.clear();
    TSQLStatement st(Cbase());
    bool more = st.Execute(QStringLiteral("SELECT * FROM %1 ORDER BY Long_Nam").arg(Profile().ActionTable()));
    while (more) {
        ActionEntry e;
        e.LongName = st.FieldAsText(QStringLiteral("LONG_NAM")).left(31);
        e.ShortName = st.FieldAsText(QStringLiteral("SHRT_NAM")).left(31);
        const QString type = st.FieldAsText(QStringLiteral("ACT_TYPE"));
        e.ActionType = type.isEmpty() ? ' ' : type.at(0).toLatin1();
        e.Calibrate = st.FieldAsBoolean(QStringLiteral("CALIBRATE"));
        list.append(e);
        more = st.MoveCursor(TSQLStatement::Next, 1);
    }
}

int FindActionByType(char code) {
    const TActionArray& list = Workflow().ActionList;
    const QString wanted = trimmedCode(code);
    for (int i = 0; i < list.size(); ++i)
        if (trimmedCode(list[i].ActionType) == wanted) return i;
    return 0;
}

QString ActionName(int index) {
    switch (index) {
    case PseudoAction::EndOfRun:
        return QStringLiteral("99");
    case PseudoAction::BadWeight:
        return QStringLiteral("Bad Weight");
    case PseudoAction::Calibrate:
        return QStringLiteral("Calibrate");
    case PseudoAction::SafetyWait:
        return QStringLiteral("Safety Wait");
    default: {
        const TActionArray& list = Workflow().ActionList;
        return index >= 0 && index < list.size() ? list[index].LongName : QString();
    }
    }
}

void RecordAction() {
    // Written with the action records.
}
