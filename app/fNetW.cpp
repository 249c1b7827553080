#include "app/fNetW.h"

#include "app/fAbout.h"
#include "app/uComPort.h"
#include "app/uPrompts.h"
#include "app/uShared.h"
#include "data/uExpress.h"
#include "weighing/uScale.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

namespace {
struct TFieldSpec {
    TStationDisplay::Field Field;
    const char* Name;
    const char* Caption;
};

const TFieldSpec kFields[] = {
    {TStationDisplay::ProductCode, "txtProductCode", "Product Code:"},
    {TStationDisplay::ProductDescription, "txtProductDescription", "Description:"},
    {TStationDisplay::PackSize, "txtPackSize", "Pack Size:"},
    {TStationDisplay::Mode, "txtMode", "Mode:"},
    {TStationDisplay::Operator, "txtOperator", "Operator:"},
    {TStationDisplay::Head, "txtHead", "Head:"},
    {TStationDisplay::Wgt, "stxWgt", "Weight:"},
    {TStationDisplay::Message, "lblMachineEmpty", ""},
};
} // namespace

TfrmNetW::TfrmNetW(QWidget* parent) : QMainWindow(parent, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmNetW"));
    setWindowTitle(QStringLiteral("Vorn Packaging Ver 4.0"));
    Comm1 = new TComPort(this);
    Comm1->setObjectName(QStringLiteral("Comm1"));
    ScaleLink = new TScaleLink(this);
    connect(Comm1, &TComPort::TriggerAvail, this,
            [this](int count) { ScaleLink->Comm1TriggerAvail(*Comm1, count); });

    // Start-up while the window is created: no action, the splash, an empty product.
    Shared().CurrentAction = -1;
    m_splash = new TfrmAbout(this);
    m_splash->setModal(false);
    m_splash->show();
    Shared().CurrentSpec.ClearSpec();
    m_cbase = std::make_unique<TCbase>(ReadMySqlSettings(QCoreApplication::applicationFilePath()));
    SetCbase(m_cbase.get());
    setWindowTitle(QStringLiteral("Vorn Packaging System"));
    SetPromptParent(this);
    bindDisplay();
}

TfrmNetW::~TfrmNetW() {
    ClosePorts();
}

void TfrmNetW::bindDisplay() {
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    QFont big = font();
    big.setPointSize(28);
    big.setBold(true);
    int row = 0;
    for (const TFieldSpec& f : kFields) {
        auto* caption = new QLabel(QLatin1String(f.Caption), central);
        auto* value = new QLabel(central);
        value->setObjectName(QLatin1String(f.Name));
        caption->setFont(big);
        value->setFont(big);
        value->setText(StationDisplay().Text(f.Field));
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        m_labels.insert(f.Field, value);
        ++row;
    }
    setCentralWidget(central);
    setStyleSheet(
        QStringLiteral("QMainWindow, QWidget#central { background: black; } QLabel { color: white; }"));
    central->setObjectName(QStringLiteral("central"));
    connect(&StationDisplay(), &TStationDisplay::textChanged, this,
            [this](TStationDisplay::Field f, const QString& t) {
                if (QLabel* l = m_labels.value(f)) l->setText(t);
            });
}

void TfrmNetW::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmNetW::FormShow() {
    setCursor(Qt::BlankCursor);
    // No window manager is assumed: cover the primary screen ourselves.
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
    Shared().ProductionSamples = 0;
    Shared().LineClearanceDone = false;
    Shared().NetWeightDone = false;
    Shared().IniFileName = DefaultIniFileName();
    ReadSetup();
    if (!Cbase() || !Cbase()->IsConnected()) {
        ShowMessageBox(QStringLiteral("Unable to open Connection to MySQL Database!!!"), TMsgKind::Error,
                       TMsgButtons::Ok);
        closeSplash();
        // Closing the only window ends the program once the event loop runs.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    InitStation();
    closeSplash();
}

void TfrmNetW::closeSplash() {
    if (m_splash) {
        m_splash->close();
        m_splash->deleteLater();
        m_splash = nullptr;
    }
}

void TfrmNetW::InitStation() {
    ScaleLink->Reset();
    Shared().AverageSum = 0;
    Shared().AverageCount = 0;
    if (Shared().Setup.MachineNo != 99) OpenScalePort(*Comm1);
}

void TfrmNetW::ClosePorts() {
    if (Comm1->IsOpen()) Comm1->Close();
}
