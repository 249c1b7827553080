// vorn-sim: the devices around a station, speaking their real bytes.
//   vorn-sim DEVICE [options]        vorn-sim --help, vorn-sim DEVICE --help
#include "sim_common.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// One row per device: main matches Name against the first word after the program's own options,
// and whatever Run returns becomes the process's exit status.
struct TDevice {
    const char* Name;
    const char* Summary;
    int (*Run)(const QStringList& args); // args[0]: the program, then the device's own
};

// This order is the order of the help listing and of the names in the unknown-device message.
const TDevice kDevices[] = {
    {"scale", "Check scale: weight frames of any of the station's scale types.", sim::RunScale},
    {"labeller", "Bag labeller, Intermec or SATO: status, format records, label cycles, faults.",
     sim::RunLabeller},
    {"zebra", "Zebra GL bag printer: ZPL label formats, XON/XOFF.", sim::RunZebra},
    {"plant", "Plant controller: takes the stations' commands from the DBF server, posts errors.",
     sim::RunPlant},
    {"plc", "Machine 18's controller: its four signals in a data register, MEWTOCOL-COM on TCP.",
     sim::RunPlc},
    {"web", "Plant web server: serves a folder's pages over HTTP (help and procedure pages).", sim::RunWeb},
};

QString programHelp() {
    QString text = QStringLiteral("Usage: vorn-sim DEVICE [options]\n"
                                  "The devices around a station, speaking their real bytes.\n\n"
                                  "Devices:\n");
    // A width of -8 left-aligns each name in eight columns: "labeller" fills them exactly, and
    // "scale" gets three spaces before its summary.
    for (const TDevice& d : kDevices)
        text += QStringLiteral("  %1  %2\n").arg(QLatin1String(d.Name), -8).arg(QLatin1String(d.Summary));
    text += QStringLiteral("\nOptions:\n"
                           "  -h, --help     Displays this help.\n"
                           "  -v, --version  Displays version information.\n\n"
                           "vorn-sim DEVICE --help shows the options of a device.\n");
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorn-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORN_VERSION));
    const QString who = QStringLiteral("vorn-sim");
    QCommandLineParser p;
    const QCommandLineOption help = p.addHelpOption();
    const QCommandLineOption version = p.addVersionOption();
    // Everything from the device on is the device's to read.
    p.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!p.parse(app.arguments())) return sim::UsageError(who, p.errorText());
    // addHelpOption also registers --help-all, which gets the same program help here.
    if (p.isSet(help) || p.isSet(QStringLiteral("help-all"))) {
        QTextStream(stdout) << programHelp();
        return 0;
    }
    if (p.isSet(version)) {
        QTextStream(stdout) << QCoreApplication::applicationName() << ' '
                            << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    // For "vorn-sim plc --port 9094", rest is ["plc", "--port", "9094"].
    const QStringList rest = p.positionalArguments();
    if (rest.isEmpty()) return sim::UsageError(who, QStringLiteral("no device given (see vorn-sim --help)"));
    // The match is exact and case-sensitive. The device gets ["vorn-sim", "--port", "9094"], which
    // keeps the program-name slot its own parser expects.
    for (const TDevice& d : kDevices)
        if (rest.constFirst() == QLatin1String(d.Name)) return d.Run(QStringList{who} + rest.mid(1));
    // These names are gathered only when nothing matched, to list the choices in the error.
    QStringList names;
    for (const TDevice& d : kDevices)
        names << QLatin1String(d.Name);
    return sim::UsageError(who, QStringLiteral("unknown device \"%1\" (devices: %2)")
                                    .arg(rest.constFirst(), names.join(QStringLiteral(", "))));
}
