// Our DBF server: its store on real .dbf files, and the server over raw sockets.
#include "DbfServer.h"
#include "TestEnv.h"

#include "dbf/catalogue.h"
#include "dbf/protocol.h"
#include "dbf/store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <shapefil.h>

#include <gtest/gtest.h>

namespace {
// A valid write of exactly `length` bytes (without LF): its text is cut to the
// field's width when stored.
QByteArray paddedWrite(qsizetype length) {
    // The prefix is 19 bytes, so a length of 100 adds 81 x's, and the length must be at least 19.
    // PKG_CMD keeps two characters, so each such write stores xx.
    QByteArray line = "W\tpkgcmd\t1\tPKG_CMD=";
    return line + QByteArray(length - line.size(), 'x');
}

QByteArray catalogueText() {
    // Read from the source tree. A file that cannot be opened adds a failure and yields empty
    // text.
    QFile f(SourceDir() + "/plant/dbf-tables.txt");
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read " << f.fileName().toStdString();
    return f.readAll();
}

// Each test gets a fresh temporary folder. store is built from dir and cat, which are declared
// before it and so are built first; the catalogue itself is loaded only in SetUp.
class DbfStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cat.Load(catalogueText())) << cat.ErrorText().toStdString(); }
    // Returns the store's reply line and drops its reason text.
    QByteArray handle(const QByteArray& line) {
        QString why;
        return store.HandleLine(line, why);
    }
    QTemporaryDir dir;
    plant::TDbfCatalogue cat;
    plant::TDbfStore store{dir.path(), cat};
};

// One connection to the server, one request a call; `from` another of this
// machine's addresses to be a client of its own.
class Wire {
public:
    // Binding first makes the server see the connection come from that address. The connect waits
    // up to 3 seconds, and Connected tells whether it succeeded.
    explicit Wire(int port, const QString& from = QString()) {
        if (!from.isEmpty()) m_socket.bind(QHostAddress(from));
        m_socket.connectToHost("127.0.0.1", quint16(port));
        m_socket.waitForConnected(3000);
    }
    bool Connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QByteArray Ask(const QByteArray& request) {
        m_socket.write(request);
        m_socket.flush();
        return Line();
    }
    // Waits in steps of up to 3 seconds until a whole line is buffered; a step with no data at all
    // gives "<no reply>". The line returned keeps its LF.
    QByteArray Line() {
        while (!m_socket.canReadLine())
            if (!m_socket.waitForReadyRead(3000)) return "<no reply>";
        return m_socket.readLine();
    }
    QTcpSocket& Socket() { return m_socket; }

private:
    QTcpSocket m_socket;
};

// Our server with options of a test's choosing, under a lower open-file limit
// when `fileLimit` is set, and its process id for what it costs.
class OptionServer {
public:
    explicit OptionServer(QStringList options, int fileLimit = 0)
        : m_options(std::move(options)), m_fileLimit(fileLimit) {}
    ~OptionServer() { Stop(); }
    // Port 0 lets the server choose its port and write it to the port file. Start waits until that
    // file has content or the process has stopped running; a server that exited leaves no port to
    // read, so Start returns false.
    bool Start() {
        const QString portFile = m_dir.filePath(QStringLiteral("port"));
        QFile::remove(portFile); // a restart's own, not the last one's
        const QStringList args =
            QStringList{QStringLiteral("--data"),      m_dir.filePath(QStringLiteral("data")),
                        QStringLiteral("--port"),      QStringLiteral("0"),
                        QStringLiteral("--port-file"), portFile} +
            m_options;
        // The shell lowers the limit, then exec replaces the shell with the server. The server's
        // path arrives as $0 and the options as $@.
        if (m_fileLimit > 0)
            // exec: the limit and the process id are the server's own.
            m_process.start(QStringLiteral("sh"),
                            QStringList{QStringLiteral("-c"),
                                        QStringLiteral("ulimit -n %1 && exec \"$0\" \"$@\"").arg(m_fileLimit),
                                        DbfServerPath()} +
                                args);
        else
            m_process.start(DbfServerPath(), args);
        if (!m_process.waitForStarted(5000)) return false;
        const bool up =
            WaitFor([&] { return QFileInfo(portFile).size() > 0 || m_process.state() != QProcess::Running; },
                    std::chrono::seconds(10));
        QFile f(portFile);
        if (!up || !f.open(QIODevice::ReadOnly)) return false;
        // trimmed takes off the line end. Text that is not a number gives 0, and so false.
        m_port = f.readAll().trimmed().toInt();
        return m_port > 0;
    }
    // Ends it as a service manager would; true when it ended cleanly.
    bool Stop() {
        if (m_process.state() == QProcess::NotRunning) return true;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
            return false;
        }
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    int Port() const { return m_port; }
    QString DataDir() const { return m_dir.filePath(QStringLiteral("data")); }
    // A pause of 100 milliseconds lets lines the server has just written reach the pipe. Reading
    // standard error consumes it, so the text is kept in m_log and each call returns all of it so
    // far.
    QString Log() {
        WaitFor([] { return false; }, std::chrono::milliseconds(100));
        m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_log;
    }
    // User and system time the server has used so far.
    double CpuSeconds() const {
        QFile f(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        const QByteArray stat = f.readAll();
        // After the command's name in parentheses: state is field 3, utime 14, stime 15.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
               double(sysconf(_SC_CLK_TCK));
    }

private:
    QTemporaryDir m_dir;
    QStringList m_options;
    int m_fileLimit;
    QProcess m_process;
    int m_port = 0;
    QString m_log;
};

// What the files of a folder hold together.
qint64 folderSize(const QString& dir) {
    // Only files directly in the folder are counted.
    qint64 total = 0;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files))
        total += f.size();
    return total;
}

// Sends `bytes` in pieces of `piece` bytes, each on its way before the next.
void sendInPieces(QTcpSocket& s, const QByteArray& bytes, qsizetype piece) {
    // Each piece is waited for, and a millisecond passes before the next, so the server is likely
    // to get the line over many reads.
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        s.write(bytes.mid(at, piece));
        s.waitForBytesWritten(1000);
        QThread::msleep(1);
    }
}
} // namespace

// A numbered family in the catalogue gives one table per number, grinder1 to grinder57 but no
// grinder58, and fields such as ERR_REFD57 and PKG_ERR8. Load refuses a field of type Q and a
// 12-character field name.
TEST(DbfCatalogue, ExpandsNumberedFamilies) {
    plant::TDbfCatalogue cat;
    ASSERT_TRUE(cat.Load(catalogueText()));
    for (const char* t : {"grinder1", "grinder4", "grinder57", "pkgstat", "pkgerrs", "avgwgt", "gl18"})
        EXPECT_NE(cat.Table(t), nullptr) << t;
    EXPECT_EQ(cat.Table("grinder58"), nullptr);
    const plant::TDbfTableDef* errs = cat.Table("pkgerrs");
    ASSERT_NE(errs, nullptr);
    EXPECT_GE(errs->FieldIndex("ERR_REFD57"), 0);
    EXPECT_GE(errs->FieldIndex("PKG_ERR8"), 0);
    EXPECT_GE(cat.Table("pkgstat")->FieldIndex("PMSTART2"), 0);
    EXPECT_FALSE(plant::TDbfCatalogue().Load("t X:Q:4\n"));
    EXPECT_FALSE(plant::TDbfCatalogue().Load("t NAMETOOLONG1:C:4\n"));
}

// R takes a table and a record number; W takes a table, a number and tab-ended name=value fields.
// Table names with path characters or blanks, or no name at all, are refused, as are negative,
// non-numeric or 100000 record numbers and fields after an R.
TEST(DbfRequest, RefusedLines) {
    const struct {
        QByteArray line;
        bool ok;
    } cases[] = {
        {"R\tpkgstat\t5", true},
        {"R\tpkgstat\t5\r", true},
        {"W\tpkgst14\t1\tLOG_603=F\t", true},
        {"W\tpkgst14\t1\t", true},
        {"W\tpkgst14\t1", true},
        {"R\tpkgstat", false},
        {"Q\tpkgstat\t5", false},
        {"r\tpkgstat\t5", false},
        {"R\t../pkgstat\t5", false},
        {"R\t/etc/passwd\t5", false},
        {"R\tpkg stat\t5", false},
        {"R\t\t5", false},
        {"R\tpkgstat\t-1", false},
        {"R\tpkgstat\t5x", false},
        {"R\tpkgstat\t", false},
        {"R\tpkgstat\t100000", false},
        {"R\tpkgstat\t5\tA=1", false},
        {"W\tpkgst14\t1\t=F\t", false},
        {"W\tpkgst14\t1\tNOEQUALS\t", false},
        {"W\tpkgst14\t1\tBAD-NAME=1\t", false},
        {"W\tpkgst14\t100000\tSTEP=1\t", false},
        // A CR or any other control character in a value; a CR that ends the line is
        // a CRLF client's line end.
        {"W\tpkgcmd\t1\tPKG_CMD=AB\t\r", true},
        {"W\tpkgcmd\t1\tPKG_CMD=AB\r", true},
        {"W\tpkgcmd\t1\tPKG_CMD=Caf\xe9\t", true},
        {"W\tpkgcmd\t1\tPKG_CMD=AB\r\r", false},
        {"W\tpkgcmd\t1\tPKG_CMD=A\rB\t", false},
        {"W\tpkgcmd\t1\tPKG_CMD=A\r\tDATA_1=1\t", false},
        {QByteArray("W\tpkgcmd\t1\tPKG_CMD=A") + '\0' + "B\t", false},
        {"W\tpkgcmd\t1\tPKG_CMD=\x1b[2J\t", false},
        {"W\tpkgcmd\t1\tDATA_1=1\x01\t", false},
        {"W\tpkgcmd\t1\tDATA_1=\x1f\t", false},
        // DEL and the C1 controls: Latin-1 bytes 0x80-0x9F, UTF-8's NEL (C2 85) among them.
        {"W\tpkgcmd\t1\tPKG_CMD=A\x7f\t", false},
        {"W\tpkgcmd\t1\tPKG_CMD=A\x85\t", false},
        {"W\tpkgcmd\t1\tPKG_CMD=\xc2\x85\t", false},
        {"W\tpkgcmd\t1\tPKG_CMD=\x80\t", false},
        {"W\tpkgcmd\t1\tPKG_CMD=\x9b[2J\t", false},
        {"W\tpkgcmd\t1\tPKG_CMD=\x9f\t", false},
        {"W\tpkgcmd\t1\tPKG_CMD=~\xa0\xff\t", true},
        {paddedWrite(plant::kMaxLine), true},
        {paddedWrite(plant::kMaxLine + 1), false},
    };
    for (const auto& c : cases) {
        plant::TDbfRequest r;
        QString why;
        EXPECT_EQ(plant::ParseDbfRequest(c.line, r, why), c.ok) << c.line.constData();
    }
}

// A write is applied whole or not at all: an unknown field, a non-number in a numeric field, a
// logical such as maybe, or a number too wide for its field makes it ERROR. When a field is given
// twice the last value counts, so STEP ends at 4.
TEST_F(DbfStore, WritesAllOrNothingAndTheLastOccurrenceWins) {
    EXPECT_EQ(handle("W\tpkgst14\t1\tSTEP=3\tLOG_603=T\tSTEP=4\t"), "DONE");
    // A read returns every field of the table in the table's order, with empty ones written as
    // NAME=.
    EXPECT_EQ(handle("R\tpkgst14\t1"), "LOG_14=F\tLOG_407=F\tLOG_603=T\tLOG_WB=F\tMACH_DEST=\tSTEP=4\tSRC_"
                                       "BIN=\tDEST_BIN=\tDT_207=\tDT_212=");
    EXPECT_EQ(handle("W\tpkgst14\t1\tSTEP=9\tNOPE=1\t"), "ERROR");
    EXPECT_EQ(handle("W\tpkgst14\t1\tSTEP=9\tDT_207=abc\t"), "ERROR");
    EXPECT_EQ(handle("W\tpkgst14\t1\tSTEP=9\tLOG_14=maybe\t"), "ERROR");
    EXPECT_EQ(handle("W\tpkgst14\t1\tSTEP=9\tDT_207=12345678\t"), "ERROR") << "does not fit N(6)";
    EXPECT_TRUE(handle("R\tpkgst14\t1").contains("\tSTEP=4\t")) << "nothing of a refused write is applied";
    // Field names are matched without regard to case, and the read gives them back in capitals.
    EXPECT_EQ(handle("W\tpkgst14\t1\tstep=5\tlog_603=F\t"), "DONE") << "field names without case";
    EXPECT_TRUE(handle("R\tpkgst14\t1").contains("LOG_603=F\tLOG_WB=F\tMACH_DEST=\tSTEP=5"));
}

// Records are numbered from 0, and an empty table has none. Writing record 4 makes five records,
// with 0 to 3 blank; an unknown table is refused, and no file is made for it.
TEST_F(DbfStore, RecordsAreRowsAndAWritePastTheEndExtendsTheTable) {
    EXPECT_EQ(handle("R\tgrinder3\t0"), "ERROR") << "an empty table has no record 0";
    EXPECT_EQ(handle("W\tgrinder3\t4\tBLEND_NO=7\tBLEND_DESC=  House  \t"), "DONE");
    EXPECT_EQ(store.RecordCount("grinder3"), 5);
    EXPECT_TRUE(handle("R\tgrinder3\t0").startsWith("WEIGHT=\tGAS_FLG=")) << "blank records before it";
    EXPECT_TRUE(handle("R\tgrinder3\t4").contains("BLEND_DESC=House\tBLEND_NO=7"))
        << "values come back trimmed";
    EXPECT_EQ(handle("R\tgrinder3\t5"), "ERROR");
    EXPECT_EQ(handle("R\tno_such_table\t1"), "ERROR");
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("no_such_table.dbf")));
}

// Here a write may add at most 1000 records, counted from the table's present end. Record 1000 of
// an empty table would add 1001 and is refused, while record 999 adds 1000; with 1000 records,
// 1999 adds 1000 and 2000 would add 1001. A write inside the table adds nothing.
TEST_F(DbfStore, AWriteAddsAtMostATableOfRecordsPastTheEnd) {
    // One stray record number must not grow a file by hundreds of megabytes.
    const QString file = QDir(dir.path()).filePath("pkgerrs.dbf");
    EXPECT_EQ(handle("W\tpkgerrs\t1000\tERR_REF8=1\t"), "ERROR") << "1001 new records";
    EXPECT_EQ(store.RecordCount("pkgerrs"), 0);
    const qint64 emptySize = QFileInfo(file).size();
    EXPECT_EQ(handle("W\tpkgerrs\t99999\tERR_REF8=1\t"), "ERROR");
    EXPECT_EQ(QFileInfo(file).size(), emptySize) << "a refused write adds nothing";
    EXPECT_EQ(handle("W\tpkgerrs\t999\tERR_REF8=1\t"), "DONE") << "1000 new records";
    EXPECT_EQ(store.RecordCount("pkgerrs"), 1000);
    EXPECT_EQ(handle("W\tpkgerrs\t2000\tERR_REF8=2\t"), "ERROR");
    EXPECT_EQ(handle("W\tpkgerrs\t1999\tERR_REF8=2\t"), "DONE") << "counted from the present end";
    EXPECT_EQ(handle("W\tpkgerrs\t3\tERR_REF8=3\t"), "DONE");
    EXPECT_EQ(store.RecordCount("pkgerrs"), 2000);

    // With MaxNewRecords 2, record 2 of an empty table would add 3 records. Record 1 adds 2, then
    // record 3 of that two-record table adds 2 more, for 4.
    plant::TDbfStore strict(dir.filePath("strict"), cat, {.MaxNewRecords = 2});
    QDir().mkpath(dir.filePath("strict"));
    QString why;
    EXPECT_EQ(strict.HandleLine("W\tgrinder3\t2\tWEIGHT=1\t", why), "ERROR");
    EXPECT_TRUE(why.contains("would add 3 records")) << why.toStdString();
    EXPECT_EQ(strict.HandleLine("W\tgrinder3\t1\tWEIGHT=1\t", why), "DONE");
    EXPECT_EQ(strict.HandleLine("W\tgrinder3\t3\tWEIGHT=1\t", why), "DONE");
    EXPECT_EQ(strict.RecordCount("grinder3"), 4);
}

// Numbers keep their decimals and come back without the leading blank. PKG_CMD is two characters
// wide, so DUMP is kept as DU, and an empty value blanks the field.
TEST_F(DbfStore, TextsAreCutToTheirWidthAndNumbersKeepTheirDecimals) {
    EXPECT_EQ(handle("W\tavgwgt\t7\tAVERAGE= 341.25\tDECL_WT= 340.00\tPROD_CODE=512\t"), "DONE");
    EXPECT_EQ(handle("R\tavgwgt\t7"), "AVERAGE=341.25\tPROD_CODE=512\tDECL_WT=340.00");
    EXPECT_EQ(handle("W\tpkgcmd\t1\tPKG_CMD=DUMP\t"), "DONE");
    EXPECT_TRUE(handle("R\tpkgcmd\t1").startsWith("PKG_CMD=DU\t"));
    EXPECT_EQ(handle("W\tpkgcmd\t1\tPKG_CMD=\t"), "DONE");
    EXPECT_TRUE(handle("R\tpkgcmd\t1").startsWith("PKG_CMD=\t")) << "an empty value clears the field";
}

// The file is opened with shapelib, outside the store. Writing record 2 made three records, and
// the Latin-1 text bytes were stored as they came.
TEST_F(DbfStore, FilesAreRealDbaseFiles) {
    ASSERT_EQ(handle("W\tgrinder7\t2\tBLEND_DESC=Caf\xe9 Cr\xe8me\tWEIGHT=250\t"), "DONE");
    const QByteArray path = QFile::encodeName(QDir(dir.path()).filePath("grinder7.dbf"));
    DBFHandle h = DBFOpen(path.constData(), "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(DBFGetRecordCount(h), 3);
    EXPECT_EQ(DBFReadIntegerAttribute(h, 2, DBFGetFieldIndex(h, "WEIGHT")), 250);
    EXPECT_EQ(QByteArray(DBFReadStringAttribute(h, 2, DBFGetFieldIndex(h, "BLEND_DESC"))),
              QByteArray("Caf\xe9 Cr\xe8me"))
        << "Latin-1 bytes as sent";
    DBFClose(h);
}

// A server process with its default options, started afresh for each test.
class DbfServerWire : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    DbfServerProcess server;
};

TEST_F(DbfServerWire, AnswersEachRequestLineWithOneLine) {
    Wire w(server.Port());
    ASSERT_TRUE(w.Connected());
    EXPECT_EQ(w.Ask("W\tpkgst14\t1\tLOG_603=F\t\n"), "DONE\n");
    EXPECT_EQ(w.Ask("R\tpkgst14\t1\n"), "LOG_14=F\tLOG_407=F\tLOG_603=F\tLOG_WB=F\tMACH_DEST=\tSTEP=\tSRC_"
                                        "BIN=\tDEST_BIN=\tDT_207=\tDT_212=\n");
    // Two requests in one packet get two replies, in order.
    w.Socket().write("R\tpkgst14\t0\nR\tpkgst14\t9\n");
    EXPECT_TRUE(w.Line().startsWith("LOG_14="));
    // Record 9 does not exist, so the second reply is ERROR.
    EXPECT_EQ(w.Line(), "ERROR\n");
}

// Each bad request gets ERROR on the same connection, which stays open.
TEST_F(DbfServerWire, RefusesBadRequestsStaysUpAndLogsThem) {
    Wire w(server.Port());
    for (const QByteArray& bad :
         {QByteArray("X\tpkgstat\t1\n"), QByteArray("R\t..\t1\n"), QByteArray("R\t..%2Fetc%2Fpasswd\t1\n"),
          QByteArray("W\t/tmp/x\t1\tA=1\t\n"), QByteArray("R\tpkgstat\tone\n"), QByteArray("garbage\n")})
        EXPECT_EQ(w.Ask(bad), "ERROR\n") << bad.constData();
    // An overlong line is refused once and the connection goes on afterwards.
    w.Socket().write(QByteArray(200 * 1024, 'A'));
    EXPECT_EQ(w.Line(), "ERROR\n");
    w.Socket().write("\n");
    EXPECT_EQ(w.Ask("W\tpkgcmd\t1\tDATA_1=5\t\n"), "DONE\n");
    const QString log = server.Log();
    EXPECT_TRUE(log.contains("unknown verb"));
    EXPECT_TRUE(log.contains("bad table name"));
    EXPECT_TRUE(log.contains("line too long"));
    // The refused requests made no file; the one accepted write made pkgcmd.dbf.
    const QStringList files = QDir(server.DataDir()).entryList(QDir::Files);
    EXPECT_EQ(files, QStringList{"pkgcmd.dbf"}) << "no file but the tables' own";
}

// Sixteen connections each send all 50 writes to their own record c + 1 before any reply is read,
// so the replies pile up in the server and on the wire.
TEST_F(DbfServerWire, ManyClientsAtOnce) {
    constexpr int kClients = 16, kEach = 50;
    std::vector<std::unique_ptr<Wire>> wires;
    for (int c = 0; c < kClients; ++c) {
        wires.push_back(std::make_unique<Wire>(server.Port()));
        ASSERT_TRUE(wires.back()->Connected());
    }
    // Interleaved: every client writes its own record, then everyone reads back.
    for (int i = 0; i < kEach; ++i)
        for (int c = 0; c < kClients; ++c)
            wires[size_t(c)]->Socket().write("W\ticass\t" + QByteArray::number(c + 1) +
                                             "\tWEIGHT=" + QByteArray::number(i) +
                                             "\tMACH_NO=" + QByteArray::number(c) + "\t\n");
    for (int c = 0; c < kClients; ++c)
        for (int i = 0; i < kEach; ++i)
            ASSERT_EQ(wires[size_t(c)]->Line(), "DONE\n") << "client " << c << " request " << i;
    // Each record holds its client's last write, weight 49.
    for (int c = 0; c < kClients; ++c) {
        const QByteArray rec = wires[size_t(c)]->Ask("R\ticass\t" + QByteArray::number(c + 1) + "\n");
        EXPECT_TRUE(rec.contains("\tWEIGHT=" + QByteArray::number(kEach - 1) +
                                 "\tMACH_NO=" + QByteArray::number(c) + "\t"))
            << rec.constData();
    }
}

// A chunk is whole requests: 65536 / 11 gives 5957 copies of the 11-byte request, 65527 bytes. The
// greedy client's 4096-byte read buffer keeps Qt from taking in more of the server's replies, so
// they back up. It writes another chunk whenever less than one is waiting, and stops when a second
// passes with nothing written.
TEST_F(DbfServerWire, AClientThatReadsNoRepliesIsHeldBackWhileOthersAreServed) {
    Wire good(server.Port());
    ASSERT_EQ(good.Ask("W\tpkgcmd\t1\tDATA_1=5\t\n"), "DONE\n");
    const QByteArray record = "PKG_CMD=\tDATA_1=5\tDATA_2=\tDATA_3=\n";
    const QByteArray request = "R\tpkgcmd\t1\n";
    const QByteArray chunk = request.repeated(64 * 1024 / request.size());

    // A client that reads (almost) nothing and writes until the server stops taking
    // its requests: no byte moves for a second.
    Wire greedy(server.Port());
    QTcpSocket& g = greedy.Socket();
    g.setReadBufferSize(4096);
    constexpr qint64 kGaveUpAt = 32 * 1024 * 1024;
    qint64 written = 0;
    while (written < kGaveUpAt) {
        if (g.bytesToWrite() < chunk.size()) {
            g.write(chunk);
            written += chunk.size();
        }
        if (!g.waitForBytesWritten(1000)) break;
    }
    // The server must stop reading this client well before 32 MiB, while the good client is still
    // answered.
    EXPECT_LT(written, kGaveUpAt) << "the server read on while nobody read its replies";
    EXPECT_EQ(good.Ask(request), record) << "others are served meanwhile";
    // A second one that floods and goes away without reading.
    {
        Wire quitter(server.Port());
        quitter.Socket().setReadBufferSize(4096);
        for (int i = 0; i < 64; ++i)
            quitter.Socket().write(chunk);
        quitter.Socket().waitForBytesWritten(1000);
    }
    EXPECT_EQ(good.Ask(request), record);

    // Once it reads, every reply comes, in order, and it is served as before.
    g.setReadBufferSize(0);
    // Only whole requests were written, so this is the number of replies owed. Replies are counted
    // while each line is the record, stopping at the first other line.
    const qint64 requests = written / request.size();
    qint64 replies = 0;
    QByteArray line;
    while (replies < requests && (line = greedy.Line()) == record)
        ++replies;
    EXPECT_EQ(replies, requests) << "then " << line.left(60).constData();
    EXPECT_EQ(greedy.Ask("W\tpkgcmd\t1\tDATA_1=6\t\n"), "DONE\n");
    EXPECT_TRUE(server.Log().contains("does not read its replies"));
}

// The first case stores xx in PKG_CMD on the shared server, and the refused cases leave it, so
// every case's read starts with PKG_CMD=xx. A line one byte over kMaxLine is refused whether it
// comes whole or in pieces of 1024 or 7000 bytes.
TEST_F(DbfServerWire, EveryLineOverTheLimitIsRefusedHoweverItArrives) {
    const struct {
        qsizetype length;
        qsizetype piece; // bytes a write; 0: the whole line and the next in one write
        QByteArray reply;
    } cases[] = {
        {plant::kMaxLine, 0, "DONE\n"},
        {plant::kMaxLine, 1024, "DONE\n"},
        {plant::kMaxLine + 1, 0, "ERROR\n"},
        {plant::kMaxLine + 1, 1024, "ERROR\n"},
        {100 * 1000, 0, "ERROR\n"},
        {100 * 1000, 1024, "ERROR\n"},
        {3 * plant::kMaxLine, 7000, "ERROR\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes in pieces of " << c.piece);
        // Each case opens a new connection, so a refused line does not carry over to the next
        // case.
        Wire w(server.Port());
        const QByteArray bytes = paddedWrite(c.length) + "\nR\tpkgcmd\t1\n";
        if (c.piece == 0)
            w.Socket().write(bytes);
        else
            sendInPieces(w.Socket(), bytes, c.piece);
        EXPECT_EQ(w.Line(), c.reply);
        EXPECT_TRUE(w.Line().startsWith("PKG_CMD=xx\t")) << "the next line is served, and only once";
    }
    EXPECT_TRUE(server.Log().contains("line too long"));
}

TEST_F(DbfServerWire, ValuesWithControlCharactersAreRefused) {
    // One connection serves all cases, because a refused value does not end it. A CR is allowed
    // only right before the LF.
    Wire w(server.Port());
    const struct {
        QByteArray request;
        QByteArray reply;
    } cases[] = {
        {"W\tpkgcmd\t1\tPKG_CMD=A\rB\t\n", "ERROR\n"},
        {"W\tpkgcmd\t1\tPKG_CMD=A\r\tDATA_1=1\t\n", "ERROR\n"},
        {QByteArray("W\tpkgcmd\t1\tPKG_CMD=A") + '\0' + "\t\n", "ERROR\n"},
        {"W\tpkgcmd\t1\tPKG_CMD=\x1b[\t\n", "ERROR\n"},
        {"W\tpkgcmd\t1\tPKG_CMD=OK\tDATA_1=\x01\t\n", "ERROR\n"},
        {"W\tpkgcmd\t1\tPKG_CMD=A\x7f\t\n", "ERROR\n"},
        {"W\tpkgcmd\t1\tPKG_CMD=A\x85\t\n", "ERROR\n"},
        {"W\tpkgcmd\t1\tPKG_CMD=\xc2\x85\t\n", "ERROR\n"},
        {"W\tpkgcmd\t1\tPKG_CMD=\x9b\t\n", "ERROR\n"},
        {"W\tpkgcmd\t1\tPKG_CMD=OK\tDATA_1=7\t\r\n", "DONE\n"},
        {"W\tpkgcmd\t1\tDATA_2=8\r\n", "DONE\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(w.Ask(c.request), c.reply) << c.request.toPercentEncoding().constData();
    // Only the accepted writes are kept: PKG_CMD=OK and DATA_1=7, then DATA_2=8.
    EXPECT_EQ(w.Ask("R\tpkgcmd\t1\n"), "PKG_CMD=OK\tDATA_1=7\tDATA_2=8\tDATA_3=\n")
        << "nothing of a refused write is stored";
    const QString log = server.Log();
    EXPECT_TRUE(log.contains("control character in the value of PKG_CMD")) << log.toStdString();
    // The log writes a CR as \x0d, so each logged line stays on one line.
    EXPECT_TRUE(log.contains("PKG_CMD=A\\x0dB")) << "the log shows the line on one line";
    EXPECT_TRUE(log.contains("PKG_CMD=A\\x85")) << "and spells the C1 controls out";
}

// With at most 3 new records a write, record 3 of an empty table would add 4 and is refused, while
// record 2 adds 3. In the three-record table record 6 would add 4 and the file keeps its size;
// record 5 adds 3.
TEST(DbfServerLimits, ATableGrowsByAtMostTheAllowedRecordsAWrite) {
    OptionServer server({"--max-new-records", "3"});
    ASSERT_TRUE(server.Start());
    Wire w(server.Port());
    EXPECT_EQ(w.Ask("W\tgrinder5\t3\tWEIGHT=1\t\n"), "ERROR\n");
    EXPECT_EQ(w.Ask("W\tgrinder5\t2\tWEIGHT=1\t\n"), "DONE\n");
    const QString file = QDir(server.DataDir()).filePath("grinder5.dbf");
    const qint64 size = QFileInfo(file).size();
    EXPECT_EQ(w.Ask("W\tgrinder5\t6\tWEIGHT=1\t\n"), "ERROR\n");
    EXPECT_EQ(QFileInfo(file).size(), size);
    EXPECT_EQ(w.Ask("W\tgrinder5\t5\tWEIGHT=2\t\n"), "DONE\n");
    EXPECT_TRUE(w.Ask("R\tgrinder5\t5\n").startsWith("WEIGHT=2\t"));
    EXPECT_TRUE(server.Log().contains("writing record 6 would add 4 records to a table of 3, more than 3"));
}

// With two connections served, a third is taken into the system's listen queue but gets no reply
// until one of the two closes. a is held in a unique_ptr so it can be closed partway through.
TEST(DbfServerLimits, ConnectionsPastTheLimitWaitUntilOneCloses) {
    OptionServer server({"--max-connections", "2"});
    ASSERT_TRUE(server.Start());
    const QByteArray request = "R\tpkgcmd\t0\n";
    auto a = std::make_unique<Wire>(server.Port());
    Wire b(server.Port());
    ASSERT_EQ(a->Ask("W\tpkgcmd\t0\tDATA_1=3\t\n"), "DONE\n");
    const QByteArray record = b.Ask(request);
    ASSERT_TRUE(record.startsWith("PKG_CMD="));
    Wire c(server.Port());
    ASSERT_TRUE(c.Connected()) << "the system holds it in the listen queue";
    c.Socket().write(request);
    EXPECT_FALSE(c.Socket().waitForReadyRead(500)) << "a third connection is not served";
    EXPECT_EQ(b.Ask(request), record);
    a.reset();
    EXPECT_EQ(c.Line(), record) << "served once another closes";
    EXPECT_TRUE(server.Log().contains("connection limit 2 reached"));
}

// The server runs with 40 open files allowed while 60 connections are attempted, more than it can
// take. It must spend under 0.3 CPU seconds over 2 seconds, keep serving the connected client, and
// log that descriptors ran out.
TEST(DbfServerLimits, AtItsOpenFileLimitTheServerRestsAndServesThoseItHas) {
    OptionServer server({}, 40);
    ASSERT_TRUE(server.Start());
    const QByteArray request = "R\tpkgcmd\t0\n";
    Wire first(server.Port());
    ASSERT_EQ(first.Ask("W\tpkgcmd\t0\tDATA_1=4\t\n"), "DONE\n");
    const QByteArray record = first.Ask(request);
    // More connections than descriptors: the server must stop accepting, not spin.
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 60; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost("127.0.0.1", quint16(server.Port()));
    }
    // A predicate that never holds makes WaitFor a pause: 1 second for the connections to arrive,
    // then the 2 seconds that are measured.
    WaitFor([] { return false; }, std::chrono::milliseconds(1000));
    const double before = server.CpuSeconds();
    WaitFor([] { return false; }, std::chrono::milliseconds(2000));
    const double used = server.CpuSeconds() - before;
    EXPECT_GE(before, 0.0);
    EXPECT_LT(used, 0.3) << "CPU seconds over 2 s while out of descriptors";
    EXPECT_EQ(first.Ask(request), record) << "those connected are still served";
    EXPECT_TRUE(server.Log().contains("file descriptors left")) << server.Log().toStdString();
    crowd.clear();
    // The server takes up accepting again at its own pace; on a loaded machine that can
    // take longer than one request's wait.
    EXPECT_TRUE(WaitFor(
        [&] {
            Wire late(server.Port());
            return late.Ask(request) == record;
        },
        std::chrono::seconds(20)))
        << "new clients are served once others close";
}

// The idle timeout is 1 second. The talker writes about every 300 milliseconds, plus its round
// trip, for 2.5 seconds and stays connected, while the silent client must be closed within 3
// seconds more.
TEST(DbfServerLimits, ASilentConnectionIsClosedOneThatTalksIsNot) {
    OptionServer server({"--idle-timeout", "1"});
    ASSERT_TRUE(server.Start());
    Wire silent(server.Port()), talker(server.Port());
    ASSERT_TRUE(silent.Connected());
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2500) {
        EXPECT_EQ(talker.Ask("W\tpkgcmd\t1\tDATA_1=1\t\n"), "DONE\n");
        WaitFor([] { return false; }, std::chrono::milliseconds(300));
    }
    EXPECT_TRUE(WaitFor([&] { return !silent.Connected(); }, std::chrono::seconds(3)));
    EXPECT_TRUE(talker.Connected());
    EXPECT_TRUE(server.Log().contains("closed: silent for 1 s"));
}

// Clients that hold their places with a byte now and then, never a whole line: each
// is closed once its line is late, and a newcomer queued behind them is served.
TEST(DbfServerLimits, ClientsTricklingTheirRequestsAreClosedAndOthersServed) {
    // Eight places and 1 second to finish a request. The patient client takes one place and reads
    // back its record for later comparison.
    OptionServer server({"--max-connections", "8", "--request-timeout", "1"});
    ASSERT_TRUE(server.Start());
    Wire patient(server.Port());
    ASSERT_EQ(patient.Ask("W\tpkgcmd\t0\tDATA_1=2\t\n"), "DONE\n");
    const QByteArray request = "R\tpkgcmd\t0\n";
    const QByteArray record = patient.Ask(request);
    ASSERT_TRUE(record.startsWith("PKG_CMD="));

    // More than the places left: the rest wait in the listen queue, trickling too.
    std::vector<std::unique_ptr<QTcpSocket>> tricklers;
    for (int i = 0; i < 12; ++i) {
        tricklers.push_back(std::make_unique<QTcpSocket>());
        tricklers.back()->connectToHost("127.0.0.1", quint16(server.Port()));
    }
    // 4096 bytes with no LF, so a trickled line never ends.
    const QByteArray endless = "W\tpkgcmd\t1\tPKG_CMD=" + QByteArray(4096, 'x');
    qsizetype dripped = 0;
    QTimer drip;
    // Every 200 milliseconds each still-connected trickler gets the same next byte; dripped is
    // shared, so they all send in step.
    QObject::connect(&drip, &QTimer::timeout, [&] {
        for (const auto& t : tricklers)
            if (t->state() == QAbstractSocket::ConnectedState) t->write(endless.mid(dripped, 1));
        ++dripped;
    });
    drip.start(200);
    WaitFor([] { return false; }, std::chrono::milliseconds(300));

    // The newcomer sends its whole request at once, and its reply can come only after tricklers
    // that hold places have been closed.
    QTcpSocket newcomer;
    newcomer.connectToHost("127.0.0.1", quint16(server.Port()));
    newcomer.write(request);
    EXPECT_TRUE(WaitFor([&] { return newcomer.canReadLine(); }, std::chrono::seconds(20)))
        << "a new client is served while the others trickle on";
    EXPECT_EQ(newcomer.readLine(), record);
    EXPECT_TRUE(WaitFor(
        [&] {
            return std::all_of(tricklers.begin(), tricklers.end(),
                               [](const auto& t) { return t->state() == QAbstractSocket::UnconnectedState; });
        },
        std::chrono::seconds(20)))
        << "every trickler is closed";
    drip.stop();

    // Silent between its requests for longer than a request may take: the idle
    // rule is its own, and a line in two pieces within the time is served.
    ASSERT_TRUE(patient.Connected());
    patient.Socket().write(request.left(5));
    patient.Socket().flush();
    WaitFor([] { return false; }, std::chrono::milliseconds(300));
    patient.Socket().write(request.mid(5));
    EXPECT_EQ(patient.Line(), record);
    EXPECT_TRUE(server.Log().contains("closed: a request not complete after 1 s"))
        << server.Log().toStdString();
}

// The loopback address is every local program's, so it is counted only when the
// option says so; other addresses are counted at 16 a client address by default.
TEST(DbfServerLimits, ConnectionsFromOneAddressAreCapped) {
    // This machine's own address, not a loopback one: a client from the network as
    // the server sees it, though the connection never leaves the machine.
    QString lan;
    // The first IPv4 address that is neither loopback nor link-local; lan stays empty when there
    // is none.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal()) {
            lan = a.toString();
            break;
        }
    // From loopback with no options, all 24 connections are served; with 3 per address, 3 of 5;
    // with 4 places and 4 per address, 3 of 5; from lan by default, 16 of 18.
    const struct {
        QStringList options;
        bool fromLan; // else from 127.0.0.1
        int connections;
        int served;
        const char* logged;
    } cases[] = {
        {{}, false, 24, 24, ""},
        {{"--max-per-address", "3"},
         false,
         5,
         3,
         "connection refused: 3 connections from its address already"},
        // The last of four places is kept for an address not connected yet.
        {{"--max-connections", "4", "--max-per-address", "4"},
         false,
         5,
         3,
         "connection refused: 3 of 4 places taken, the rest are kept for addresses not connected yet"},
        // Last: a machine without a network skips it.
        {{}, true, 18, 16, "connection refused: 16 connections from its address already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString() + (c.fromLan ? " from " + lan.toStdString() : ""));
        if (c.fromLan && lan.isEmpty()) GTEST_SKIP() << "this machine has no IPv4 address but loopback ones";
        OptionServer server(c.options);
        ASSERT_TRUE(server.Start());
        const QString from = c.fromLan ? lan : QString();
        std::vector<std::unique_ptr<Wire>> wires;
        for (int i = 0; i < c.connections; ++i)
            wires.push_back(std::make_unique<Wire>(server.Port(), from));
        int served = 0;
        // Connections are asked in the order they were made, and one that gets ERROR must also be
        // closed by the server.
        for (int i = 0; i < c.connections; ++i) {
            const QByteArray reply =
                wires[size_t(i)]->Ask("W\tpkgcmd\t" + QByteArray::number(i) + "\tDATA_1=1\t\n");
            if (reply == "DONE\n") {
                ++served;
                continue;
            }
            EXPECT_EQ(reply, "ERROR\n") << "connection " << i;
            EXPECT_TRUE(WaitFor([&] { return !wires[size_t(i)]->Connected(); })) << "refused and closed";
        }
        EXPECT_EQ(served, c.served);
        {
            // A client from a different source address must be served, whatever the first address
            // holds.
            Wire other(server.Port(), "127.0.0.2");
            EXPECT_EQ(other.Ask("W\tpkgcmd\t0\tDATA_2=2\t\n"), "DONE\n") << "another address is served";
        }
        EXPECT_TRUE(server.Log().contains(c.logged)) << server.Log().toStdString();
        // With every connection served, nothing is waiting for a place to be freed.
        if (served == c.connections) continue;
        // Closing the first connection frees a place for its address, and a new connection from
        // that address must be served within 10 seconds.
        wires.front().reset();
        EXPECT_TRUE(WaitFor(
            [&] {
                Wire late(server.Port(), from);
                return late.Ask("W\tpkgcmd\t0\tDATA_3=3\t\n") == "DONE\n";
            },
            std::chrono::seconds(10)))
            << "served once one of its own closes";
    }
}

// A client must not fill the disk however it writes: each table and the data folder
// as a whole stop growing at their caps, while records already there stay writable.
TEST(DbfServerLimits, TablesAndTheDataFolderGrowNoFurtherThanTheirCaps) {
    // Each case runs seven steps on one connection, and any step that gets ERROR must leave the
    // data folder's size unchanged.
    const struct {
        QStringList options;
        struct {
            QByteArray request;
            QByteArray reply;
        } steps[7];
        const char* logged;
    } cases[] = {
        {{"--max-records", "10"},
         {{"W\tgrinder5\t9\tWEIGHT=1\t\n", "DONE\n"},
          {"W\tgrinder5\t10\tWEIGHT=1\t\n", "ERROR\n"},
          {"W\tpkgcmd\t0\tDATA_1=1\t\n", "DONE\n"},
          {"W\tpkgcmd\t12\tDATA_1=1\t\n", "ERROR\n"},
          {"W\tgrinder5\t9\tWEIGHT=2\t\n", "DONE\n"},
          {"R\tgrinder5\t10\n", "ERROR\n"},
          {"R\tpkgcmd\t1\n", "ERROR\n"}},
         "writing record 10 would make the table 11 records long, more than 10"},
        // A pkgerrs record takes 5105 bytes, a grinder's 125: a MiB holds 205 or 8388.
        {{"--max-data-size", "1"},
         {{"W\tpkgerrs\t180\tERR_REF8=1\t\n", "DONE\n"},
          {"W\tpkgerrs\t300\tERR_REF8=1\t\n", "ERROR\n"},
          {"W\tgrinder5\t9\tWEIGHT=1\t\n", "DONE\n"},
          {"W\tgrinder5\t999\tWEIGHT=1\t\n", "ERROR\n"},
          {"W\tpkgerrs\t5\tERR_REF8=2\t\n", "DONE\n"},
          {"R\tpkgerrs\t181\n", "ERROR\n"},
          {"R\tgrinder5\t10\n", "ERROR\n"}},
         "writing record 999 would grow the data folder by 123750 bytes to "},
    };
    // With --max-records 10, record 9 makes grinder5 ten records long and record 10 would make it
    // eleven; pkgcmd has only record 0, so record 12 is refused and record 1 cannot be read. With
    // a 1 MiB folder, 181 pkgerrs records take 924005 bytes, and grinder5's records 10 to 999
    // would add 990 x 125 = 123750 bytes more, which is past the cap.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        OptionServer server(c.options);
        ASSERT_TRUE(server.Start());
        auto w = std::make_unique<Wire>(server.Port());
        for (const auto& step : c.steps) {
            const qint64 before = folderSize(server.DataDir());
            EXPECT_EQ(w->Ask(step.request), step.reply) << step.request.constData();
            if (step.reply == "ERROR\n") {
                EXPECT_EQ(folderSize(server.DataDir()), before) << "nothing of " << step.request.constData();
            }
        }
        EXPECT_TRUE(server.Log().contains(c.logged)) << server.Log().toStdString();
        // What the folder holds is counted again at the start: a restart grants no
        // new room.
        w.reset();
        // Stop must report a clean exit before the restart.
        ASSERT_TRUE(server.Stop());
        ASSERT_TRUE(server.Start());
        Wire again(server.Port());
        // After the restart, writes that would grow the folder stay refused, while a write to a
        // record already there is done.
        EXPECT_EQ(again.Ask(c.steps[1].request), "ERROR\n");
        EXPECT_EQ(again.Ask(c.steps[3].request), "ERROR\n");
        EXPECT_EQ(again.Ask(c.steps[4].request), "DONE\n");
    }
}

// With 20 connections open, the server must exit with code 0 within 5 seconds of SIGTERM.
TEST(DbfServerLimits, EndsCleanlyWithConnectionsOpen) {
    OptionServer server({});
    ASSERT_TRUE(server.Start());
    std::vector<std::unique_ptr<Wire>> wires;
    for (int i = 0; i < 20; ++i) {
        wires.push_back(std::make_unique<Wire>(server.Port()));
        ASSERT_EQ(wires.back()->Ask("W\tpkgcmd\t" + QByteArray::number(i) + "\tDATA_1=1\t\n"), "DONE\n");
    }
    EXPECT_TRUE(server.Stop()) << server.Log().toStdString();
}

TEST(DbfServerOptions, VersionHelpAndBadLimits) {
    QFile cmake(SourceDir() + "/CMakeLists.txt");
    ASSERT_TRUE(cmake.open(QIODevice::ReadOnly));
    // The expected version is the one in the project line of CMakeLists.txt.
    const auto version = QRegularExpression(R"(project\(Vorn VERSION ([0-9.]+))").match(cmake.readAll());
    ASSERT_TRUE(version.hasMatch());
    QProcess p;
    p.start(DbfServerPath(), {"--version"});
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput(), "vorn-dbfserver " + version.captured(1).toLatin1() + "\n");
    p.start(DbfServerPath(), {"--help"});
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 0);
    const QByteArray help = p.readAllStandardOutput();
    for (const char* option :
         {"--max-connections", "--max-per-address", "--idle-timeout", "--request-timeout",
          "--max-new-records", "--max-records", "--max-data-size", "--version"})
        EXPECT_TRUE(help.contains(option)) << option;

    QTemporaryDir dir;
    // Each set gives one bad value: zero, negative, non-numeric, out of range or fractional. For
    // each, the server must exit with code 2 and name the option on its standard error.
    const QStringList bad[] = {
        {"--max-connections", "0"},
        {"--max-connections", "many"},
        {"--idle-timeout", "-1"},
        {"--max-new-records", "0"},
        {"--max-new-records", "1e3"},
        {"--port", "many"},
        {"--port", "-1"},
        {"--port", "65536"},
        {"--max-per-address", "0"},
        {"--request-timeout", "-1"},
        {"--max-records", "0"},
        {"--max-records", "100001"},
        {"--max-data-size", "0"},
        {"--max-data-size", "1.5"},
    };
    for (const QStringList& options : bad) {
        p.start(DbfServerPath(), QStringList{"--data", dir.path(), "--port", "0"} + options);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 2) << options.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains(options[0].toLatin1()))
            << options.join(' ').toStdString();
    }
}

TEST(DbfServerSeed, SeedFileFillsTheTables) {
    QTemporaryDir dir;
    QFile seed(dir.filePath("seed.txt"));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    // A seed line gives the table, record number and NAME=value fields separated by '|'; the #
    // line is a comment.
    seed.write(
        "# a comment\ngrinder3 | 1 | BLEND_DESC=House Blend | BLEND_NO=101\npkgstat | 3 | PMSTEP1=0\n");
    seed.close();
    DbfServerProcess server(dir.filePath("data"), seed.fileName());
    ASSERT_TRUE(server.Start());
    Wire w(server.Port());
    EXPECT_TRUE(w.Ask("R\tgrinder3\t1\n").contains("BLEND_DESC=House Blend\tBLEND_NO=101"));
}

TEST(DbfServerSeed, TheDemoPlantLoads) {
    // Its records come in order from 0, within what one write may add.
    DbfServerProcess server(QString(), SourceDir() + "/plant/demo-plant.seed");
    ASSERT_TRUE(server.Start()) << server.Log().toStdString();
    Wire w(server.Port());
    EXPECT_TRUE(w.Ask("R\tgrinder1\t3\n").contains("BLEND_DESC=House Blend\tBLEND_NO=101"));
    // The log must hold no refusal, so every seed line was within what the server allows.
    EXPECT_FALSE(server.Log().contains("refused"));
}
