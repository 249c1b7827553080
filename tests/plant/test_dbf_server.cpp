// Our DBF server: its store on real .dbf files, and the server over raw sockets.
#include "DbfServer.h"
#include "TestEnv.h"

#include "dbf/catalogue.h"
#include "dbf/protocol.h"
#include "dbf/store.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <shapefil.h>

#include <gtest/gtest.h>

namespace {
QByteArray catalogueText() {
    QFile f(SourceDir() + "/plant/dbf-tables.txt");
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read " << f.fileName().toStdString();
    return f.readAll();
}

class DbfStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cat.Load(catalogueText())) << cat.ErrorText().toStdString(); }
    QByteArray handle(const QByteArray& line) {
        QString why;
        return store.HandleLine(line, why);
    }
    QTemporaryDir dir;
    plant::TDbfCatalogue cat;
    plant::TDbfStore store{dir.path(), cat};
};

// One connection to the server, one request a call.
class Wire {
public:
    explicit Wire(int port) {
        m_socket.connectToHost("127.0.0.1", quint16(port));
        m_socket.waitForConnected(3000);
    }
    bool Connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QByteArray Ask(const QByteArray& request) {
        m_socket.write(request);
        m_socket.flush();
        return Line();
    }
    QByteArray Line() {
        while (!m_socket.canReadLine())
            if (!m_socket.waitForReadyRead(3000)) return "<no reply>";
        return m_socket.readLine();
    }
    QTcpSocket& Socket() { return m_socket; }

private:
    QTcpSocket m_socket;
};
} // namespace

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
    };
    for (const auto& c : cases) {
        plant::TDbfRequest r;
        QString why;
        EXPECT_EQ(plant::ParseDbfRequest(c.line, r, why), c.ok) << c.line.constData();
    }
}

TEST_F(DbfStore, WritesAllOrNothingAndTheLastOccurrenceWins) {
    EXPECT_EQ(handle("W\tpkgst14\t1\tSTEP=3\tLOG_603=T\tSTEP=4\t"), "DONE");
    EXPECT_EQ(handle("R\tpkgst14\t1"), "LOG_14=F\tLOG_407=F\tLOG_603=T\tLOG_WB=F\tMACH_DEST=\tSTEP=4\tSRC_"
                                       "BIN=\tDEST_BIN=\tDT_207=\tDT_212=");
    EXPECT_EQ(handle("W\tpkgst14\t1\tSTEP=9\tNOPE=1\t"), "ERROR");
    EXPECT_EQ(handle("W\tpkgst14\t1\tSTEP=9\tDT_207=abc\t"), "ERROR");
    EXPECT_EQ(handle("W\tpkgst14\t1\tSTEP=9\tLOG_14=maybe\t"), "ERROR");
    EXPECT_EQ(handle("W\tpkgst14\t1\tSTEP=9\tDT_207=12345678\t"), "ERROR") << "does not fit N(6)";
    EXPECT_TRUE(handle("R\tpkgst14\t1").contains("\tSTEP=4\t")) << "nothing of a refused write is applied";
    EXPECT_EQ(handle("W\tpkgst14\t1\tstep=5\tlog_603=F\t"), "DONE") << "field names without case";
    EXPECT_TRUE(handle("R\tpkgst14\t1").contains("LOG_603=F\tLOG_WB=F\tMACH_DEST=\tSTEP=5"));
}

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

TEST_F(DbfStore, TextsAreCutToTheirWidthAndNumbersKeepTheirDecimals) {
    EXPECT_EQ(handle("W\tavgwgt\t7\tAVERAGE= 341.25\tDECL_WT= 340.00\tPROD_CODE=512\t"), "DONE");
    EXPECT_EQ(handle("R\tavgwgt\t7"), "AVERAGE=341.25\tPROD_CODE=512\tDECL_WT=340.00");
    EXPECT_EQ(handle("W\tpkgcmd\t1\tPKG_CMD=DUMP\t"), "DONE");
    EXPECT_TRUE(handle("R\tpkgcmd\t1").startsWith("PKG_CMD=DU\t"));
    EXPECT_EQ(handle("W\tpkgcmd\t1\tPKG_CMD=\t"), "DONE");
    EXPECT_TRUE(handle("R\tpkgcmd\t1").startsWith("PKG_CMD=\t")) << "an empty value clears the field";
}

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
    EXPECT_EQ(w.Line(), "ERROR\n");
}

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
    const QStringList files = QDir(server.DataDir()).entryList(QDir::Files);
    EXPECT_EQ(files, QStringList{"pkgcmd.dbf"}) << "no file but the tables' own";
}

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
    for (int c = 0; c < kClients; ++c) {
        const QByteArray rec = wires[size_t(c)]->Ask("R\ticass\t" + QByteArray::number(c + 1) + "\n");
        EXPECT_TRUE(rec.contains("\tWEIGHT=" + QByteArray::number(kEach - 1) +
                                 "\tMACH_NO=" + QByteArray::number(c) + "\t"))
            << rec.constData();
    }
}

TEST(DbfServerSeed, SeedFileFillsTheTables) {
    QTemporaryDir dir;
    QFile seed(dir.filePath("seed.txt"));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write(
        "# a comment\ngrinder3 | 1 | BLEND_DESC=House Blend | BLEND_NO=101\npkgstat | 3 | PMSTEP1=0\n");
    seed.close();
    DbfServerProcess server(dir.filePath("data"), seed.fileName());
    ASSERT_TRUE(server.Start());
    Wire w(server.Port());
    EXPECT_TRUE(w.Ask("R\tgrinder3\t1\n").contains("BLEND_DESC=House Blend\tBLEND_NO=101"));
}
