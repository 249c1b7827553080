/*
 * Reads and writes the station's settings file, building a TIniFile on the shared IniFileName for
 * each access. Five section tables describe the keys. ReadSetup fills the shared Setup from
 * [Setup] and [DBF Server], then derives the machine text and number and falls back to [Site] for
 * the server and URL. WriteSetup writes those two sections back. The other readers return a single
 * value at the moment of use.
 */
#include "base/uSetup.h"

#include "base/uHelpers.h"
#include "base/uIniFile.h"
#include "base/uMachine.h"
#include "base/uSettingKeys.h"
#include "base/uShared.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
const QString kSetup = QStringLiteral("Setup");
const QString kPrinter = QStringLiteral("Printer Settings");
const QString kSite = QStringLiteral("Site");

// Built anew on each call, so every reader uses the file name in force at that moment.
TIniFile ini() {
    return TIniFile(Shared().IniFileName);
}

// `Machine`, `URL` and `Server Name` have defaults of their own (below): the table
// reads them as text and ReadSetup finishes them.
const TSettingSection<TSetup> kSetupSection{
    "Setup",
    {
        {"Machine", &TSetup::Machine, "0"},
        {"Path", &TSetup::Path, "d:\\netw", false},
        {"WebSafetyCheck", &TSetup::WebSafetyCheck, "1"},
        {"AddFormFeed", &TSetup::AddFormFeed, "1"},
        {"FormFeedDelay", &TSetup::FormFeedDelay, "0"},
        {"Labeller", &TSetup::Labeller, "0"},
        {"PrintPort2", &TSetup::PrintPort2, "0", false},
        {"URL", &TSetup::URL, "", false},
        {"SATOPaperSize", &TSetup::SATOPaperSize, "-1"},
        {"SATOPaperSource", &TSetup::SATOPaperSource, "-1"},
        {"SATOPrinter", &TSetup::SATOPrinter, ""},
        {"ExitNeedsSupervisor", &TSetup::ExitNeedsSupervisor, "0", false},
        {"QueueSpaceWarnMB", &TSetup::QueueSpaceWarnMB, "64", false},
    }};

// Server Name defaults to empty here; ReadSetup replaces it with the site's DbfServerHost when the
// file has no such key.
const TSettingSection<TSetup> kDbfSection{"DBF Server",
                                          {
                                              {"Server Name", &TSetup::ServerName, ""},
                                              {"Server Port", &TSetup::ServerPort, "6061"},
                                          }};

// The plant's endpoints: only defaults, each a key so a plant sets its own.
struct TSite {
    QString DbfServerHost, WebServerHost, PlcGateway;
    int PlcPort = 0;
    int FillerDbfPort = 0;
    int FlavourDbfPort = 0;
};
const TSettingSection<TSite> kSiteSection{
    "Site",
    {
        {"DbfServerHost", &TSite::DbfServerHost, SiteDefaults::DbfServerHost},
        {"WebServerHost", &TSite::WebServerHost, SiteDefaults::WebServerHost},
        {"PlcGateway", &TSite::PlcGateway, SiteDefaults::PlcGateway},
        {"PlcPort", &TSite::PlcPort, "9094"},
        {"FillerDbfPort", &TSite::FillerDbfPort, "6061"},
        {"FlavourDbfPort", &TSite::FlavourDbfPort, "6063"},
    }};

struct TPrinterSettings {
    int Timer = 0, Baud = 0;
};
const TSettingSection<TPrinterSettings> kPrinterSection{"Printer Settings",
                                                        {
                                                            {"Timer", &TPrinterSettings::Timer, "100"},
                                                            {"Baud", &TPrinterSettings::Baud, "9600"},
                                                        }};

// The site's public key (base64) that every program update must be signed with.
struct TUpdateSettings {
    QString PublicKey;
};
const TSettingSection<TUpdateSettings> kUpdateSection{"Update",
                                                      {
                                                          {"PublicKey", &TUpdateSettings::PublicKey, ""},
                                                      }};

TSite readSite() {
    TSite s;
    kSiteSection.Read(ini(), s);
    return s;
}

TPrinterSettings readPrinter() {
    TPrinterSettings p;
    kPrinterSection.Read(ini(), p);
    return p;
}
} // namespace

QString DataFolderOf(const QString& pathSetting) {
    QString folder = pathSetting.trimmed();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(folder);
}

QString DataFolder() {
    return DataFolderOf(Shared().Setup.Path);
}

QString DataFile(const QString& relative) {
    return QDir(DataFolder()).filePath(relative);
}

QString DefaultIniFileName() {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // A program at /opt/app/scale gives /opt/app/scale.ini; completeBaseName keeps every part of
    // the name before the last dot.
    return QDir(exe.absolutePath()).filePath(exe.completeBaseName() + QStringLiteral(".ini"));
}

void ReadSetup() {
    const TIniFile f = ini();
    TSetup& s = Shared().Setup;
    kSetupSection.Read(f, s);
    kDbfSection.Read(f, s);
    // The machine number is read as a number and held as two-digit text as well.
    s.Machine = ZeroPad(f.ReadInteger(kSetup, QStringLiteral("Machine"), 0), 2);
    bool ok = false;
    s.MachineNo = s.Machine.toInt(&ok);
    if (!ok) s.MachineNo = 0;
    const TSite site = readSite();
    // Only when Read reports no Server Name does the site's DBF host stand in; a missing URL
    // likewise becomes the site's web host followed by the profile's safety page path.
    if (!f.Read(QStringLiteral("DBF Server"), QStringLiteral("Server Name")))
        s.ServerName = site.DbfServerHost;
    if (!f.Read(kSetup, QStringLiteral("URL"))) s.URL = site.WebServerHost + Profile().SafetyPagePath();
}

bool WriteSetup(QString* error) {
    TIniFile f = ini();
    const TSetup& s = Shared().Setup;
    bool ok = kSetupSection.Write(f, s, error);
    // The DBF section is written even after a failure, but gets the error pointer only if the
    // Setup section succeeded, so the first failure's reason is kept.
    ok = kDbfSection.Write(f, s, ok ? error : nullptr) && ok;
    return ok;
}

int ReadNumberOfAvgs() {
    const int n = ini().ReadInteger(kSetup, QStringLiteral("#OfAvgs"), 3);
    // A count of zero or below becomes 1, e.g. -2 gives 1; an absent key gives 3.
    return n <= 0 ? 1 : n;
}

int ReadPrinterTimerInterval() {
    return readPrinter().Timer;
}

int ReadPrinterBaud() {
    return readPrinter().Baud;
}

QString ReadWebServerHost() {
    return readSite().WebServerHost;
}

TFillerDbfEndpoint ReadFillerDbfEndpoint() {
    const TSite site = readSite();
    // A port that is no port is the plant's own, never the station's [DBF Server] one.
    const int port = site.FillerDbfPort > 0 && site.FillerDbfPort <= 65535 ? site.FillerDbfPort : 6061;
    return {site.DbfServerHost, port};
}

TFillerDbfEndpoint ReadFlavourDbfEndpoint() {
    const TSite site = readSite();
    const int port = site.FlavourDbfPort > 0 && site.FlavourDbfPort <= 65535 ? site.FlavourDbfPort : 6063;
    return {site.DbfServerHost, port};
}

QString ReadPlcGateway() {
    return readSite().PlcGateway;
}

int ReadPlcPort() {
    return readSite().PlcPort;
}

QByteArray ReadUpdatePublicKey() {
    TUpdateSettings u;
    kUpdateSection.Read(ini(), u);
    // The setting is trimmed and decoded from base64; an unset key reads as empty text and so
    // yields an empty array.
    return QByteArray::fromBase64(u.PublicKey.trimmed().toLatin1());
}

QString DefaultSerialDevice(int portNo) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNo);
#else
    // Port numbers count from 1 and these devices from 0: port 1 is /dev/ttyS0, port 2 /dev/ttyS1.
    return QStringLiteral("/dev/ttyS%1").arg(portNo - 1);
#endif
}

QString SerialDeviceForPort(int portNo) {
    return ini().ReadString(QStringLiteral("Serial Ports"), QStringLiteral("COM%1").arg(portNo),
                            DefaultSerialDevice(portNo));
}

QList<QPair<QString, QStringList>> BaseSettingSections() {
    // #OfAvgs is added by hand because ReadNumberOfAvgs reads it outside the Setup table; Serial
    // Ports lists its keys by the pattern COM<n>.
    return {{QLatin1String(kSetupSection.Name), kSetupSection.KeyNames() << QStringLiteral("#OfAvgs")},
            {QLatin1String(kDbfSection.Name), kDbfSection.KeyNames()},
            {QLatin1String(kPrinterSection.Name), kPrinterSection.KeyNames()},
            {QLatin1String(kSiteSection.Name), kSiteSection.KeyNames()},
            {QLatin1String(kUpdateSection.Name), kUpdateSection.KeyNames()},
            {QStringLiteral("Serial Ports"), {QStringLiteral("COM<n>")}}};
}
