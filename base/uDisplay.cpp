/*
 * Holds the main window's state in arrays indexed by field and by command. Each setter stores a
 * value and emits its change signal only when the value differs, so repeated writes cost the
 * window nothing. EnterSession applies one column of the session table to the operator's commands.
 * It routes "Product" through SetProductRunning so the running flag and the command's enabled
 * state move together. Reset walks every setter back to a new station's values and then enters the
 * logged-out session.
 */
#include "base/uDisplay.h"

namespace {
// How one way into a session treats a command: disable it, enable it, leave it as it is, or enable
// it only for the super user.
enum TRule : char { Off, On, Keep, Super };
struct TSessionRow {
    TCommand Command;
    // By TSessionEntry: LoggedOut, Login, ProductEnds, BagTare, Formats.
    TRule Rule[5];
};
// The operator's commands in each state of the session, as each way into it sets them.
constexpr TSessionRow kSession[] = {
    {TCommand::MachineSpecs, {Off, On, Keep, Keep, Keep}},
    {TCommand::Batch, {Off, On, Keep, Keep, Keep}},
    {TCommand::Passwords, {Off, Super, Keep, Keep, Keep}},
    {TCommand::Settings, {Off, Super, Keep, Keep, Keep}},
    {TCommand::Admin, {Off, Super, Keep, Keep, Keep}},
    {TCommand::Product, {Off, Off, Off, On, On}},
    {TCommand::CaseEntry, {Off, Off, Off, On, Keep}},
    {TCommand::BagWeight, {Off, Off, Off, On, Keep}},
};
} // namespace

TStationDisplay::TStationDisplay(QObject* parent) : QObject(parent) {
    Reset();
}

void TStationDisplay::SetText(Field f, const QString& text) {
    // An out-of-range field is ignored, and an unchanged text emits nothing.
    if (f < 0 || f >= FieldCount || m_text[size_t(f)] == text) return;
    m_text[size_t(f)] = text;
    emit textChanged(f, text);
}

void TStationDisplay::SetColours(Field f, const Colours& c) {
    if (f < 0 || f >= FieldCount || m_colours[size_t(f)] == c) return;
    m_colours[size_t(f)] = c;
    emit coloursChanged(f);
}

void TStationDisplay::SetProductRunning(bool on) {
    // Product's enabled state is written before the early return, so it follows `on` even when the
    // flag already matched.
    SetCommandEnabled(TCommand::Product, on);
    if (m_productRunning == on) return;
    m_productRunning = on;
    emit productRunningChanged(on);
}

void TStationDisplay::SetLampVisible(bool on) {
    if (m_lampVisible == on) return;
    m_lampVisible = on;
    emit lampVisibleChanged(on);
}

void TStationDisplay::SetQaVisible(bool on) {
    if (m_qaVisible == on) return;
    m_qaVisible = on;
    emit qaVisibleChanged(on);
}

// Unlike the other setters, this emits on every call, even for an equal chart.
void TStationDisplay::SetChart(const TChartData& chart) {
    m_chart = chart;
    emit chartChanged();
}

void TStationDisplay::SetCommand(TCommand c, const TCommandState& state) {
    if (m_commands[size_t(c)] == state) return;
    m_commands[size_t(c)] = state;
    emit commandChanged(c);
}

void TStationDisplay::SetCommandEnabled(TCommand c, bool on) {
    TCommandState s = Command(c);
    s.Enabled = on;
    SetCommand(c, s);
}

void TStationDisplay::SetCommandVisible(TCommand c, bool on) {
    TCommandState s = Command(c);
    s.Visible = on;
    SetCommand(c, s);
}

void TStationDisplay::SetCommandChecked(TCommand c, bool on) {
    TCommandState s = Command(c);
    s.Checked = on;
    SetCommand(c, s);
}

void TStationDisplay::SetCommandCaption(TCommand c, const QString& caption) {
    TCommandState s = Command(c);
    s.Caption = caption;
    SetCommand(c, s);
}

void TStationDisplay::EnterSession(TSessionEntry how, bool superUser) {
    m_loggedIn = how != TSessionEntry::LoggedOut;
    for (const TSessionRow& row : kSession) {
        // The column is the entry's ordinal. Formats (4) on the CaseEntry row reads Keep and
        // leaves that command alone, while BagTare (3) reads On.
        const TRule rule = row.Rule[size_t(how)];
        if (rule == Keep) continue;
        // With Login, the Super rows are enabled only for the super user; later entries read Keep,
        // so they hold what the login set.
        const bool on = rule == On || (rule == Super && superUser);
        if (row.Command == TCommand::Product)
            SetProductRunning(on);
        else
            SetCommandEnabled(row.Command, on);
    }
}

void TStationDisplay::SetMessageVisible(bool on) {
    if (m_messageVisible == on) return;
    m_messageVisible = on;
    emit messageVisibleChanged(on);
}

void TStationDisplay::SetLinks(const QList<TLinkState>& links) {
    if (m_links == links) return;
    m_links = links;
    emit linksChanged();
}

void TStationDisplay::Reset() {
    for (int f = 0; f < FieldCount; ++f) {
        SetText(Field(f), QString());
        SetColours(Field(f), Colours{});
    }
    SetText(Message, QStringLiteral("Message..."));
    SetText(AverageCaption, QStringLiteral("Run Avg:"));
    SetProductRunning(false);
    SetQaVisible(false);
    SetLampVisible(false);
    SetChart(TChartData{});
    // Every command goes back to enabled, visible and unchecked with the menu's caption, before
    // the session table disables the operator's commands.
    for (size_t c = 0; c < size_t(TCommand::Count); ++c)
        SetCommand(TCommand(c), TCommandState{});
    // Nobody is logged in: the operator's commands wait for a login.
    EnterSession(TSessionEntry::LoggedOut);
    SetMessageVisible(true);
    SetLinks({});
}
