#pragma once
// The station's settings file: its name, its sections and keys with their defaults.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Endpoints of the plant network. They are only defaults: each has a key in the
// section `Site` of the settings file, so a plant sets its own without a new build.
namespace SiteDefaults {
inline constexpr const char* DbfServerHost = "dbfserver";
inline constexpr const char* WebServerHost = "http://webserver";
inline constexpr const char* PlcGateway = "plcgateway";
inline constexpr int PlcPort = 9094;
} // namespace SiteDefaults

// The DBF server of the PM21/PM22 filler line and the flavour super sacks: the site's
// DBF host ([Site] DbfServerHost) on its own port ([Site] FillerDbfPort, 6061), whatever
// the station's own [DBF Server] says.
struct TFillerDbfEndpoint {
    QString Host;
    int Port = 6061;
};
TFillerDbfEndpoint ReadFillerDbfEndpoint();
// The DBF server of whole-bean flavour batching (machine 15): the site's DBF host on
// its own port ([Site] FlavourDbfPort, 6063).
TFillerDbfEndpoint ReadFlavourDbfEndpoint();

struct TSetup {
    QString Path;
    QString Machine; // machine number as two-digit text ("05")
    int MachineNo = 0;
    bool WebSafetyCheck = true;
    QString URL;
    bool AddFormFeed = true;
    int FormFeedDelay = 0; // printer-timer ticks
    QString ServerName;    // DBF server host
    int ServerPort = 6061;
    int Labeller = 0; // 0 Intermec, 1 SATO, 2 none
    bool PrintPort2 = false;
    int SATOPaperSize = -1;
    int SATOPaperSource = -1;
    QString SATOPrinter;
    // A kiosk's station ends only with a supervisor's password.
    bool ExitNeedsSupervisor = false;
    // Below this many MiB free on the record queue's disk the database line warns.
    int QueueSpaceWarnMB = 64;
};

// The executable's folder and name with the extension ".ini".
QString DefaultIniFileName();

// Read into and written from the shared `Setup`, through `IniFileName`.
// A write returns false when the file could not be written, with the reason.
void ReadSetup();
bool WriteSetup(QString* error = nullptr);

// The plant's shared folder as a `Path` setting names it: the plant writes it the
// Windows way ("d:\\netw"), so a backslash is a separator, as a slash is.
QString DataFolderOf(const QString& pathSetting);
// The station's shared folder (`Path`), and a file in it ("labels/00512.dwn"): the one
// reader of `Path` for every file the station takes from there.
QString DataFolder();
QString DataFile(const QString& relative);

// Keys read at the moment of use rather than held in `Setup`.
int ReadNumberOfAvgs(); // `#OfAvgs`, at least 1
int ReadPrinterTimerInterval();
int ReadPrinterBaud();
QString ReadWebServerHost();
QString ReadPlcGateway();
int ReadPlcPort();
// The site's key for program updates ([Update] PublicKey, base64); empty when unset.
QByteArray ReadUpdatePublicKey();

// Device of a numbered serial port ("COM2"): section `Serial Ports`, key "COM<n>".
QString SerialDeviceForPort(int portNo);
// The device a port number names when the settings do not say.
QString DefaultSerialDevice(int portNo);

// The sections and keys read by the ground floor (the settings catalogue adds the
// rooms' own).
QList<QPair<QString, QStringList>> BaseSettingSections();
