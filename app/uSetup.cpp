/*
 * Reads and writes the station's setup and single settings in the file named by
 * Shared().IniFileName. Each accessor builds a fresh TIniFile, and each read or write opens the
 * file again, so a value changed by another program is seen on the next call. ReadSetup fills
 * Shared().Setup in one pass and must run before code that uses those fields; WriteSetup puts a
 * subset of them back. A missing key, or one that does not parse, falls back to the default given
 * beside each read.
 */
#include "app/uSetup.h"

#include "app/uHelpers.h"
#include "app/uIniFile.h"
#include "app/uShared.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
const QString kSetup = QStringLiteral("Setup");
const QString kDbf = QStringLiteral("DBF Server");
const QString kStartUp = QStringLiteral("Start Up");
const QString kPrinter = QStringLiteral("Printer Settings");
const QString kSite = QStringLiteral("Site");

// The file name is taken at each call, so the name the station sets before ReadSetup is the one
// every accessor reads.
TIniFile ini() {
    return TIniFile(Shared().IniFileName);
}

// Machine 20 gets the page under /single/index.html of the web server host; every other machine
// gets the host alone, so a host H gives H/single/index.html only for machine 20.
QString defaultUrl(int machineNo) {
    const QString host = ReadWebServerHost();
    return machineNo == 20 ? host + QStringLiteral("/single/index.html") : host;
}
} // namespace

// The program's own folder and base name with .ini: a program /opt/s/vorn gives /opt/s/vorn.ini.
QString DefaultIniFileName() {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return QDir(exe.absolutePath()).filePath(exe.completeBaseName() + QStringLiteral(".ini"));
}

void ReadSetup() {
    const TIniFile f = ini();
    TSetup& s = Shared().Setup;
    // Machine is kept as text made from the stored integer (0 when missing), and MachineNo is
    // parsed back from that text; text that is not a number gives 0.
    s.Machine = ZeroPad(f.ReadInteger(kSetup, QStringLiteral("Machine"), 0), 2);
    bool ok = false;
    s.MachineNo = s.Machine.toInt(&ok);
    if (!ok) s.MachineNo = 0;
    s.Path = f.ReadString(kSetup, QStringLiteral("Path"), QStringLiteral("d:\\netw"));
    s.WebSafetyCheck = f.ReadBool(kSetup, QStringLiteral("WebSafetyCheck"), true);
    s.AddFormFeed = f.ReadBool(kSetup, QStringLiteral("AddFormFeed"), true);
    s.FormFeedDelay = f.ReadInteger(kSetup, QStringLiteral("FormFeedDelay"), 0);
    // Three steps: [DBF Server] Server Name, else [Site] DbfServerHost, else the built-in site
    // default; the inner read runs every time, even when the outer key exists.
    s.ServerName = f.ReadString(
        kDbf, QStringLiteral("Server Name"),
        f.ReadString(kSite, QStringLiteral("DbfServerHost"), QLatin1String(SiteDefaults::DbfServerHost)));
    s.ServerPort = f.ReadInteger(kDbf, QStringLiteral("Server Port"), 6061);
    s.Labeller = f.ReadInteger(kSetup, QStringLiteral("Labeller"), 0);
    s.PrintPort2 = f.ReadBool(kSetup, QStringLiteral("PrintPort2"), false);
    // The default URL depends on MachineNo, so MachineNo must be set above first.
    s.URL = f.ReadString(kSetup, QStringLiteral("URL"), defaultUrl(s.MachineNo));
    s.SATOPaperSize = f.ReadInteger(kSetup, QStringLiteral("SATOPaperSize"), -1);
    s.SATOPaperSource = f.ReadInteger(kSetup, QStringLiteral("SATOPaperSource"), -1);
    s.SATOPrinter = f.ReadString(kSetup, QStringLiteral("SATOPrinter"), QString());
}

bool WriteSetup(QString* error) {
    TIniFile f = ini();
    const TSetup& s = Shared().Setup;
    // Every key is tried; the first failure is the one reported.
    bool ok = true;
    const auto keep = [&](bool written) {
        if (!written && ok && error) *error = f.LastError();
        ok = ok && written;
    };
    // Each write reloads and saves the whole file, so these ten keys mean ten saves; Path, URL,
    // PrintPort2 and the printer, URL and site keys are read here but not written.
    keep(f.WriteBool(kSetup, QStringLiteral("AddFormFeed"), s.AddFormFeed));
    keep(f.WriteInteger(kSetup, QStringLiteral("FormFeedDelay"), s.FormFeedDelay));
    keep(f.WriteString(kSetup, QStringLiteral("Machine"), s.Machine));
    keep(f.WriteString(kDbf, QStringLiteral("Server Name"), s.ServerName));
    keep(f.WriteInteger(kDbf, QStringLiteral("Server Port"), s.ServerPort));
    keep(f.WriteInteger(kSetup, QStringLiteral("Labeller"), s.Labeller));
    keep(f.WriteBool(kSetup, QStringLiteral("WebSafetyCheck"), s.WebSafetyCheck));
    keep(f.WriteInteger(kSetup, QStringLiteral("SATOPaperSize"), s.SATOPaperSize));
    keep(f.WriteInteger(kSetup, QStringLiteral("SATOPaperSource"), s.SATOPaperSource));
    keep(f.WriteString(kSetup, QStringLiteral("SATOPrinter"), s.SATOPrinter));
    return ok;
}

void ReadAutoToggle() {
    Shared().AutoToggle = ini().ReadBool(kStartUp, QStringLiteral("Auto Toggle"), true);
}

bool WriteAutoToggle(QString* error) {
    TIniFile f = ini();
    const bool ok = f.WriteBool(kStartUp, QStringLiteral("Auto Toggle"), Shared().AutoToggle);
    if (!ok && error) *error = f.LastError();
    return ok;
}

int ReadNumberOfAvgs() {
    const int n = ini().ReadInteger(kSetup, QStringLiteral("#OfAvgs"), 3);
    return n <= 0 ? 1 : n;
}

int ReadPrinterTimerInterval() {
    return ini().ReadInteger(kPrinter, QStringLiteral("Timer"), 100);
}

int ReadPrinterBaud() {
    return ini().ReadInteger(kPrinter, QStringLiteral("Baud"), 9600);
}

QString ReadWebServerHost() {
    return ini().ReadString(kSite, QStringLiteral("WebServerHost"),
                            QLatin1String(SiteDefaults::WebServerHost));
}

QString ReadPlcGateway() {
    return ini().ReadString(kSite, QStringLiteral("PlcGateway"), QLatin1String(SiteDefaults::PlcGateway));
}

int ReadPlcPort() {
    return ini().ReadInteger(kSite, QStringLiteral("PlcPort"), SiteDefaults::PlcPort);
}

// Port 2 defaults to COM2 on Windows and to /dev/ttyS1 elsewhere, the device numbering starting at
// ttyS0; a COM2= key in [Serial Ports] replaces either default.
QString SerialDeviceForPort(int portNo) {
#ifdef Q_OS_WIN
    const QString def = QStringLiteral("COM%1").arg(portNo);
#else
    const QString def = QStringLiteral("/dev/ttyS%1").arg(portNo - 1);
#endif
    return ini().ReadString(QStringLiteral("Serial Ports"), QStringLiteral("COM%1").arg(portNo), def);
}
