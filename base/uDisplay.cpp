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
    if (m_productRunning == on) return;
    m_productRunning = on;
    emit productRunningChanged(on);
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

void TStationDisplay::Reset() {
    for (int f = 0; f < FieldCount; ++f) {
        SetText(Field(f), QString());
        SetColours(Field(f), Colours{});
    }
    SetText(Message, QStringLiteral("Message..."));
    SetProductRunning(false);
    SetQaVisible(false);
    SetChart(TChartData{});
}
