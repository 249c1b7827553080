#include "base/uDisplay.h"

TStationDisplay::TStationDisplay(QObject* parent) : QObject(parent) {
    Reset();
}

void TStationDisplay::SetText(Field f, const QString& text) {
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
    SetProductRunning(false);
    SetQaVisible(false);
    SetLampVisible(false);
    SetChart(TChartData{});
    for (size_t c = 0; c < size_t(TCommand::Count); ++c)
        SetCommand(TCommand(c), TCommandState{});
    // The Product command is the product's running state.
    SetCommandEnabled(TCommand::Product, false);
    SetMessageVisible(true);
    SetLinks({});
}
