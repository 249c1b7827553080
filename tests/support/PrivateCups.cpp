/*
 * Runs a private CUPS scheduler for tests and builds label-printer PPDs for its queues. Start
 * makes the folder tree, writes cups-files.conf and cupsd.conf, and launches cupsd in the
 * foreground on a socket inside the temporary folder. It then points CUPS_SERVER and libcups at
 * that socket and polls until the socket accepts a connection. AddQueue and SetDefault call
 * lpadmin through run, Jobs reads the job list by an IPP Get-Jobs request to the same server, and
 * Document reads a job's spool file directly. The destructor stops cupsd and puts CUPS_SERVER
 * back, so Start has to come before any queue or job call.
 */
#include "PrivateCups.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cups/cups.h>

#include <algorithm>

namespace {
// Where the scheduler and the administration tool live, for accounts whose PATH
// leaves out the sbin folders.
QString tool(const QString& name) {
    // PATH is tried first, then the sbin folders. An empty result means the tool is absent, which
    // Start and run report as a failure.
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) found = QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"});
    return found;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // True only when the file opened and every byte was written. Truncate drops anything an
    // earlier file of the same name held.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray points(double v) {
    // Fixed notation with two decimals, so 288 becomes "288.00" and 4.5 becomes "4.50" in the
    // PPD's number fields.
    return QByteArray::number(v, 'f', 2);
}

// A socket's path must fit in sockaddr_un (108 bytes with its NUL).
constexpr int kMaxSocketPath = 100;

QString baseFolder() {
    const QString temp = QDir::tempPath();
    // The 40 characters leave room for the "/vorn-cups-XXXXXX/cups.sock" suffix. For example, a
    // 70-character temporary path gives 110, which is not under 100, so the shorter /tmp is used.
    return temp.size() + 40 < kMaxSocketPath ? temp : QStringLiteral("/tmp");
}
} // namespace

QByteArray LabelPrinterPpd(const QList<TPpdSize>& sizes, const QStringList& inputSlots, int dpi) {
    QByteArray p = "*PPD-Adobe: \"4.3\"\n"
                   "*FormatVersion: \"4.3\"\n"
                   "*FileVersion: \"1.0\"\n"
                   "*LanguageVersion: English\n"
                   "*LanguageEncoding: ISOLatin1\n"
                   "*PCFileName: \"LABEL.PPD\"\n"
                   "*Manufacturer: \"Test\"\n"
                   "*Product: \"(Label Printer)\"\n"
                   "*ModelName: \"Label Printer\"\n"
                   "*ShortNickName: \"Label Printer\"\n"
                   "*NickName: \"Label Printer\"\n"
                   "*PSVersion: \"(3010.000) 0\"\n"
                   "*LanguageLevel: \"3\"\n"
                   "*ColorDevice: False\n"
                   "*DefaultColorSpace: Gray\n"
                   "*FileSystem: False\n"
                   "*Throughput: \"1\"\n"
                   "*LandscapeOrientation: Plus90\n"
                   "*TTRasterizer: Type42\n"
                   // PDF goes to the device as it is: the queue needs no filter.
                   "*cupsFilter: \"application/pdf 0 -\"\n";
    // With no sizes, every Default line below gets an empty keyword. Otherwise the first size is
    // the default for PageSize, PageRegion, ImageableArea and PaperDimension alike.
    const QByteArray first = sizes.isEmpty() ? QByteArray() : sizes.first().Name.toLatin1();
    // PageSize and PageRegion get identical option groups, and each size sets the page device to
    // its width and height in points.
    for (const char* option : {"PageSize", "PageRegion"}) {
        p += QByteArray("*OpenUI *") + option + ": PickOne\n";
        p += QByteArray("*OrderDependency: 10 AnySetup *") + option + "\n";
        p += QByteArray("*Default") + option + ": " + first + "\n";
        for (const TPpdSize& s : sizes)
            p += "*" + QByteArray(option) + " " + s.Name.toLatin1() + "/" + s.Text.toLatin1() +
                 ": \"<</PageSize[" + points(s.Width) + " " + points(s.Height) + "]>>setpagedevice\"\n";
        p += QByteArray("*CloseUI: *") + option + "\n";
    }
    // ImageableArea is left, bottom, right, top: a 288 by 432 size with margin 6 gives "6.00 6.00
    // 282.00 426.00".
    p += "*DefaultImageableArea: " + first + "\n";
    for (const TPpdSize& s : sizes)
        p += "*ImageableArea " + s.Name.toLatin1() + "/" + s.Text.toLatin1() + ": \"" + points(s.Margin) +
             " " + points(s.Margin) + " " + points(s.Width - s.Margin) + " " + points(s.Height - s.Margin) +
             "\"\n";
    p += "*DefaultPaperDimension: " + first + "\n";
    for (const TPpdSize& s : sizes)
        p += "*PaperDimension " + s.Name.toLatin1() + "/" + s.Text.toLatin1() + ": \"" + points(s.Width) +
             " " + points(s.Height) + "\"\n";
    // InputSlot and Resolution are written only when asked for. Their choices carry empty code, so
    // picking one changes only the options recorded with the job.
    if (!inputSlots.isEmpty()) {
        p += "*OpenUI *InputSlot/Media Source: PickOne\n*OrderDependency: 20 AnySetup *InputSlot\n";
        p += "*DefaultInputSlot: " + inputSlots.first().toLatin1() + "\n";
        for (const QString& slot : inputSlots)
            p += "*InputSlot " + slot.toLatin1() + "/" + slot.toLatin1() + ": \"\"\n";
        p += "*CloseUI: *InputSlot\n";
    }
    if (dpi > 0) {
        // There is a single resolution choice: dpi 203 gives the keyword "203dpi" as both the
        // default and the sole choice.
        const QByteArray r = QByteArray::number(dpi) + "dpi";
        p += "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 20 AnySetup *Resolution\n";
        p += "*DefaultResolution: " + r + "\n*Resolution " + r + "/" + r + ": \"\"\n*CloseUI: *Resolution\n";
    }
    p += "*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n";
    return p;
}

// QTemporaryDir replaces the trailing Xs with random characters and creates the folder at once;
// Start checks isValid before using it.
PrivateCups::PrivateCups() : m_dir(baseFolder() + QStringLiteral("/vorn-cups-XXXXXX")) {}

PrivateCups::~PrivateCups() {
    // Terminate comes first, then kill after five seconds, so a cupsd that ignores the signal is
    // still gone before the members, the temporary folder among them, are destroyed.
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(2000);
        }
    }
    // m_hadServer separates an unset CUPS_SERVER from one that was set to an empty value, so each
    // case is restored as it was.
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_previousServer);
    else
        qunsetenv("CUPS_SERVER");
    // Back to what the environment and the client configuration say.
    cupsSetServer(nullptr);
}

QString PrivateCups::path(const QString& name) const {
    return QDir(m_dir.path()).filePath(name);
}

QString PrivateCups::Socket() const {
    return path(QStringLiteral("cups.sock"));
}

QString PrivateCups::ErrorLog() const {
    QFile f(path(QStringLiteral("log/error_log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

bool PrivateCups::Start(QString* why) {
    // Every failure goes through this lambda, so the caller gets the reason together with whatever
    // cupsd printed and its error log, when those exist yet.
    const auto fail = [&](const QString& reason) {
        if (why)
            *why = reason + QStringLiteral("\ncupsd said: ") + QString::fromLocal8Bit(m_cupsd.readAll()) +
                   QStringLiteral("\nerror log:\n") + ErrorLog();
        return false;
    };
    if (!m_dir.isValid()) return fail(QStringLiteral("no temporary folder: ") + m_dir.errorString());
    const QString cupsd = tool(QStringLiteral("cupsd"));
    if (cupsd.isEmpty()) return fail(QStringLiteral("no cupsd (Debian package cups-daemon)"));
    // Every folder named in cups-files.conf has to exist before cupsd starts. This also makes the
    // log folder that ErrorLog reads.
    for (const char* folder : {"root", "spool", "spool/tmp", "cache", "state", "log"})
        if (!QDir().mkpath(path(QString::fromLatin1(folder))))
            return fail(QStringLiteral("cannot make ") + path(QString::fromLatin1(folder)));

    const QByteArray files =
        "ServerRoot " + path("root").toLocal8Bit() + "\nRequestRoot " + path("spool").toLocal8Bit() +
        "\nTempDir " + path("spool/tmp").toLocal8Bit() + "\nCacheDir " + path("cache").toLocal8Bit() +
        "\nStateDir " + path("state").toLocal8Bit() + "\nAccessLog " + path("log/access_log").toLocal8Bit() +
        "\nErrorLog " + path("log/error_log").toLocal8Bit() + "\nPageLog " +
        path("log/page_log").toLocal8Bit() + "\nPrintcap " + path("state/printcap").toLocal8Bit() + "\n";
    // Its socket alone, nothing announced on the network, and every operation open to
    // whoever reaches the socket: only this test's account can.
    const QByteArray conf =
        "Listen " + Socket().toLocal8Bit() +
        "\nBrowsing No\nBrowseLocalProtocols none\nDefaultAuthType None\nWebInterface No\n"
        "LogLevel info\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    // cups-files.conf holds the file locations and cupsd.conf the listening and access rules; both
    // are passed to cupsd by path below.
    if (!writeFile(path("cups-files.conf"), files) || !writeFile(path("cupsd.conf"), conf))
        return fail(QStringLiteral("cannot write the configuration in ") + m_dir.path());

    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground, so it stays this QProcess's child and can be stopped
    // through it.
    m_cupsd.start(cupsd, {"-f", "-c", path("cupsd.conf"), "-s", path("cups-files.conf")});
    if (!m_cupsd.waitForStarted(5000))
        return fail(QStringLiteral("cupsd did not start: ") + m_cupsd.errorString());

    // The old value is saved here so the destructor can put it back.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_previousServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", Socket().toLocal8Bit());
    // Nothing of the account's own picks another printer.
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    // The environment variable reaches child processes such as lpadmin. cupsSetServer sets
    // libcups' own server inside this process, which Jobs uses through CUPS_HTTP_DEFAULT.
    cupsSetServer(Socket().toLocal8Bit().constData());

    const QByteArray socket = Socket().toLocal8Bit();
    const bool answers = WaitFor(
        [&] {
            // This ends the wait at once if cupsd has exited. The state check after the wait tells
            // that case apart from a socket that answers.
            if (m_cupsd.state() != QProcess::Running) return true;
            // A host starting with '/' names a local socket. Each poll makes one attempt with a
            // 200 ms timeout.
            http_t* http = httpConnect2(socket.constData(), ippPort(), nullptr, AF_UNSPEC,
                                        HTTP_ENCRYPTION_NEVER, 1, 200, nullptr);
            if (!http) return false;
            httpClose(http);
            return true;
        },
        std::chrono::seconds(15));
    if (m_cupsd.state() != QProcess::Running) return fail(QStringLiteral("cupsd stopped at once"));
    if (!answers) return fail(QStringLiteral("cupsd does not answer on ") + Socket());
    return true;
}

bool PrivateCups::run(const QString& name, const QStringList& args, QString* why) const {
    const QString program = tool(name);
    if (program.isEmpty()) {
        if (why) *why = QStringLiteral("no ") + name + QStringLiteral(" (Debian package cups-client)");
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Success needs the tool to finish within 30 seconds, with a normal exit and exit code 0. A
    // timeout or a crash counts as failure.
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && why)
        *why = name + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") +
               QString::fromLocal8Bit(p.readAll()) + QStringLiteral("\nerror log:\n") + ErrorLog();
    return ok;
}

bool PrivateCups::AddQueue(const QString& name, const QByteArray& ppd, QString* why) {
    // The PPD goes into the private folder under the queue's name, and lpadmin reads it from there
    // with -P.
    const QString ppdFile = path(name + QStringLiteral(".ppd"));
    if (!writeFile(ppdFile, ppd)) {
        if (why) *why = QStringLiteral("cannot write ") + ppdFile;
        return false;
    }
    // /dev/null is the one file device a scheduler always allows; the jobs never get
    // there anyway.
    return run(QStringLiteral("lpadmin"),
               {"-p", name, "-E", "-v", "file:///dev/null", "-P", ppdFile, "-o",
                "job-hold-until-default=indefinite"},
               why);
}

// -d makes the queue the scheduler's default. lpadmin reaches the private scheduler through
// CUPS_SERVER.
bool PrivateCups::SetDefault(const QString& name, QString* why) {
    return run(QStringLiteral("lpadmin"), {"-d", name}, why);
}

QList<PrivateCups::TJob> PrivateCups::Jobs() const {
    QList<TJob> jobs;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    // The request goes to the server set by cupsSetServer in Start. No response gives an empty
    // list.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response) return jobs;
    TJob job;
    // Jobs arrive as runs of job-group attributes, separated by other groups or by unnamed
    // separator entries. close keeps the job gathered so far only when it has a job-id, then
    // starts a new one.
    const auto close = [&] {
        if (job.Id) jobs << job;
        job = TJob();
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        if (ippGetGroupTag(a) != IPP_TAG_JOB || !ippGetName(a)) {
            close();
            continue;
        }
        // ippAttributeString writes the value's text form, cut to fit the buffer; an attribute
        // with several values comes out comma-separated.
        char text[4096];
        ippAttributeString(a, text, sizeof text);
        const QString name = QString::fromUtf8(ippGetName(a));
        job.Attributes.insert(name, QString::fromUtf8(text));
        if (name == QLatin1String("job-id")) job.Id = ippGetInteger(a, 0);
        if (name == QLatin1String("job-printer-uri")) job.Printer = QString::fromUtf8(text).section(u'/', -1);
    }
    close();
    ippDelete(response);
    // The list is sorted by ascending job id.
    std::sort(jobs.begin(), jobs.end(), [](const TJob& a, const TJob& b) { return a.Id < b.Id; });
    return jobs;
}

QByteArray PrivateCups::Document(int jobId) const {
    // Only the first document of a job is read: job 7 gives spool/d00007-001. A missing file gives
    // an empty array.
    QFile f(path(QString::asprintf("spool/d%05d-001", jobId)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
