// The statement layer against a real MariaDB server.
#include "Database.h"
#include "SqlExamples.h"
#include "TestEnv.h"

#include "data/uExpress.h"
#include "data/uSql.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Each test starts with one row in each of mspec, qc_prod and action_det, for product 512 and
// machine 5, which the tests below read back or collide with.
class Statements : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(
            RunSql("insert into mspec (prod_code, prod_desc, decl_wt, lo_limit) values (512, 'House', 340, "
                   "12.50)"));
        ASSERT_TRUE(
            RunSql("insert into qc_prod (machine_no, product, `release`, qc_date) values (5, '512', 2, "
                   "'2024-03-05 14:07:59')"));
        ASSERT_TRUE(RunSql("insert into action_det (machine, dat_e) values (5, '2024-03-05')"));
    }
};
} // namespace

// Only a statement whose very first characters are select, in any case, opens a result with a
// readable row. A leading space or newline turns the same query into a command, which returns true
// without a row. A select that finds nothing returns false with an empty LastError.
TEST_F(Statements, QueryClassificationByTheVeryFirstCharacters) {
    const struct {
        const char* sql;
        bool result;
        bool rowReadable;
    } cases[] = {
        {"select prod_desc from mspec where prod_code=512", true, true},
        {"SELECT prod_desc from mspec where prod_code=512", true, true},
        {" select prod_desc from mspec where prod_code=512", true, false}, // a command: no result set
        {"\nSELECT prod_desc from mspec", true, false},
        {"select prod_desc from mspec where prod_code=1", false, false},
        {"SHOW TABLES", true, false},
        {"desc mspec", true, false},
        {"DESCRIBE mspec", true, false},
    };
    for (const auto& c : cases) {
        TSQLStatement st(Cbase());
        EXPECT_EQ(st.Execute(c.sql), c.result) << c.sql;
        // FieldAsText gives "" for an unknown column or when there is no row, so comparing with
        // House tells whether the first row was read. The column name is matched without regard to
        // case.
        EXPECT_EQ(st.FieldAsText("PROD_DESC") == "House", c.rowReadable) << c.sql;
        EXPECT_EQ(st.LastError(), "") << c.sql;
    }
    TSQLStatement desc(Cbase());
    ASSERT_TRUE(desc.Execute("DESC mspec"));
    // DESC opens a result whose first row describes prod_code, the first column of mspec.
    EXPECT_EQ(desc.FieldAsText("Field"), "prod_code");
}

TEST_F(Statements, AccessorsReadTheRowAsText) {
    TSQLStatement st(Cbase());
    // q and d are joined without a condition, and each holds one row from SetUp, so the result has
    // one row.
    ASSERT_TRUE(
        st.Execute("select m.*, q.qc_date, q.release, d.dat_e, null as nothing from mspec m, qc_prod q, "
                   "action_det d where m.prod_code=512"));
    // A date-time is written to the minute, so the 59 seconds are dropped. A date alone is written
    // as yyyy-MM-dd.
    EXPECT_EQ(st.FieldAsText("qc_date"), "2024-03-05 14:07");
    EXPECT_EQ(st.FieldAsText("DAT_E"), "2024-03-05");
    EXPECT_EQ(st.FieldAsDate("qc_date"), QDate(2024, 3, 5));
    EXPECT_EQ(st.FieldAsText("lo_limit"), "12.5");
    // Text that is not a whole number gives 0 rather than a truncated value: 12.5 gives 0, not 12.
    EXPECT_EQ(st.FieldAsInteger("lo_limit"), 0) << "12.5 is not an integer";
    EXPECT_DOUBLE_EQ(st.FieldAsFloat("lo_limit"), 12.5);
    // An integer other than 0 is true. A text column such as prod_desc gives false, and 0 as a
    // float.
    EXPECT_TRUE(st.FieldAsBoolean("release")) << "2 is true";
    EXPECT_EQ(st.FieldAsInteger("RELEASE"), 2);
    EXPECT_EQ(st.FieldAsText("nothing"), "");
    EXPECT_EQ(st.FieldAsInteger("no_such_field"), 0);
    EXPECT_FALSE(st.FieldAsBoolean("prod_desc"));
    EXPECT_DOUBLE_EQ(st.FieldAsFloat("prod_desc"), 0);
    EXPECT_EQ(st.FieldAsDate("no_such_field"), QDate(1, 1, 1)) << "every part defaults to 1";
}

TEST_F(Statements, DecimalTextsKeepTheirDigits) {
    TSQLStatement st(Cbase());
    // The decimal keeps its scale as text, 12.50, while lo_limit above read as 12.5. 'T' and
    // 'true' are false, because booleans come only from numbers, and the text '30' still reads as
    // the integer 30.
    ASSERT_TRUE(st.Execute("select cast(12.50 as decimal(6,2)) as d, 'T' as t, 'true' as tt, '30' as n"));
    EXPECT_EQ(st.FieldAsText("d"), "12.50");
    EXPECT_EQ(st.FieldAsInteger("d"), 0);
    EXPECT_DOUBLE_EQ(st.FieldAsFloat("d"), 12.5);
    EXPECT_FALSE(st.FieldAsBoolean("t"));
    EXPECT_FALSE(st.FieldAsBoolean("tt"));
    EXPECT_EQ(st.FieldAsInteger("n"), 30);
}

TEST_F(Statements, FieldAsDateOfImpossibleDatesIsTheZeroDate) {
    TSQLStatement st(Cbase());
    ASSERT_TRUE(st.Execute(
        "select '2024-02-30' as feb30, '2024-13-01' as m13, 'garbage' as g, '2024-02-29' as leap"));
    EXPECT_FALSE(st.FieldAsDate("feb30").isValid());
    EXPECT_FALSE(st.FieldAsDate("m13").isValid());
    EXPECT_EQ(st.FieldAsDate("g"), QDate(1, 1, 1));
    EXPECT_EQ(st.FieldAsDate("leap"), QDate(2024, 2, 29));
}

TEST_F(Statements, CursorWalksEveryRow) {
    for (int code : {600, 601, 602})
        ASSERT_TRUE(RunSql(QString("insert into mspec (prod_code) values (%1)").arg(code)));
    TSQLStatement st(Cbase());
    QStringList seen;
    // Execute leaves the cursor on the first row, which is read before each move. The loop ends on
    // the false that comes from moving past the last row, after which no row is current.
    bool more = st.Execute("select prod_code from mspec order by prod_code");
    while (more) {
        seen << st.FieldAsText("PROD_CODE");
        more = st.MoveCursor(TSQLStatement::Next, 1);
    }
    EXPECT_EQ(seen, (QStringList{"512", "600", "601", "602"}));
    EXPECT_EQ(st.FieldAsText("prod_code"), "") << "past the last row";
    EXPECT_TRUE(st.MoveCursor(TSQLStatement::Last, 0));
    EXPECT_EQ(st.FieldAsText("prod_code"), "602");
    // Starting from the first row (512), moving by 2 gives 601. By -1 gives 600. By -5 from there
    // would land before the first row and returns false. Prior on the first row is false too.
    EXPECT_TRUE(st.MoveCursor(TSQLStatement::FirstThenBy, 2));
    EXPECT_EQ(st.FieldAsText("prod_code"), "601");
    EXPECT_TRUE(st.MoveCursor(TSQLStatement::By, -1));
    EXPECT_EQ(st.FieldAsText("prod_code"), "600");
    EXPECT_FALSE(st.MoveCursor(TSQLStatement::By, -5));
    EXPECT_TRUE(st.MoveCursor(TSQLStatement::First, 0));
    EXPECT_FALSE(st.MoveCursor(TSQLStatement::Prior, 0));
}

TEST_F(Statements, CommandsAreTrueWhateverTheyMatch) {
    // A command returns true even when it touches no row; there is no product 99999.
    EXPECT_TRUE(RunSql("update mspec set prod_desc='x' where prod_code=99999"));
    EXPECT_TRUE(RunSql("delete from mspec where prod_code=99999"));
}

TEST_F(Statements, FailuresAreFalseWithTheTextAndTheMessage) {
    TSQLStatement st(Cbase());
    const QString bad = "insert into no_such_table (x) values (1)";
    EXPECT_FALSE(st.Execute(bad));
    // LastError starts with the statement's text and CRLF, then the server's message, which names
    // the table. A successful Execute clears it again.
    EXPECT_TRUE(st.LastError().startsWith(bad + "\r\n")) << st.LastError().toStdString();
    EXPECT_TRUE(st.LastError().contains("no_such_table")) << st.LastError().toStdString();
    EXPECT_TRUE(st.Execute("select 1 as one"));
    EXPECT_EQ(st.LastError(), "");
    EXPECT_FALSE(st.Execute("select * from no_such_table"));
    EXPECT_FALSE(st.LastError().isEmpty());
    EXPECT_EQ(st.FieldAsText("one"), "") << "the failed query closed the earlier result";
    // SetUp's row already has prod_code 512, so RunSql reports the server's refusal as false.
    EXPECT_FALSE(RunSql("insert into mspec (prod_code) values (512)")) << "duplicate key";
}

TEST_F(Statements, TheBuilderStoresQuotesAndBackslashesAsTyped) {
    // The text holds quotes, backslashes, a semicolon and a comment marker. It is stored and read
    // back unchanged, with mspec still holding its one row, so doubling the quotes alone keeps it
    // a single literal, and a backslash is no escape on this server.
    const QString typed = "O'Neil \\' ; drop table mspec; -- \\\\ '' \" \\";
    TSql s;
    s.Add("des_cr", typed, true);
    s.Add("op_init", "\\", true);
    s.AddInt("machine", 5);
    ASSERT_TRUE(RunSql(s.InsertText("insert into action", "Values", "")));
    TSQLStatement st(Cbase());
    ASSERT_TRUE(st.Execute("select des_cr, op_init from action where machine=5"));
    EXPECT_EQ(st.FieldAsText("des_cr"), typed);
    EXPECT_EQ(st.FieldAsText("op_init"), "\\");
    EXPECT_EQ(Rows("select count(*) from mspec"), QStringList{"1"}) << "nothing else ran";
    // A text quoted by hand with the builder's escaping finds the row.
    ASSERT_TRUE(st.Execute("select machine from action where des_cr='" + TSql::EscapeQuotes(typed) + "'"));
    EXPECT_EQ(st.FieldAsInteger("machine"), 5);
}

TEST_F(Statements, BuilderTextsRunOnTheServer) {
    TSql s = QcUpdateExample();
    // The update goes to SetUp's machine 5 row. Rows joins the columns with tabs, and decl_wt 454
    // comes back as 454.
    ASSERT_TRUE(RunSql(s.UpdateText("update qc_prod", "where machine_no = 5")));
    EXPECT_EQ(Rows("select product, `release`, decl_wt, avg_wgt, samp_cnt from qc_prod where machine_no=5"),
              QStringList{"4711\t0\t454\t455.2\t10"});
    s.AddInt("machine_no", 12);
    // The same columns plus machine_no 12 become a second row. Both rows then have qc_date set:
    // SetUp's from its literal, the new one from sysdate().
    ASSERT_TRUE(RunSql(s.InsertText("insert into qc_prod", "Values", "")));
    EXPECT_EQ(Rows("select count(*) from qc_prod where qc_date is not null"), QStringList{"2"});
}

TEST_F(Statements, UnicodeTextsRoundTrip) {
    // Accented Latin letters, CJK characters and a symbol must survive the round trip through the
    // builder, the connection and des_cr. The column name is read back in upper case.
    const QString text = QString::fromUtf8("Café Crème Ürün 咖啡 ☕");
    TSql s;
    s.Add("des_cr", text, true);
    ASSERT_TRUE(RunSql(s.InsertText("insert into action", "Values", "")));
    TSQLStatement st(Cbase());
    ASSERT_TRUE(st.Execute("select des_cr from action"));
    EXPECT_EQ(st.FieldAsText("DES_CR"), text);
}

// Three ways to fail: a wrong password, port 1 where no server listens, and a schema that does not
// exist. Each leaves a holder that reports unconnected, on which a statement returns false with a
// message. A statement with no holder at all returns false as well.
TEST(Connection, UnreachableOrRefusedGivesAnUnconnectedHolder) {
    const TDbServer server = TDbServer::FromEnvironment();
    TMySqlSettings wrongPassword = server.Settings("vorn_test_statements");
    wrongPassword.Password = "wrong";
    TMySqlSettings noServer = server.Settings("vorn_test_statements");
    noServer.Port = 1;
    TMySqlSettings noSchema = server.Settings("no_such_schema");
    for (const TMySqlSettings& s : {wrongPassword, noServer, noSchema}) {
        TCbase holder(s);
        EXPECT_FALSE(holder.IsConnected());
        TSQLStatement st(&holder);
        EXPECT_FALSE(st.Execute("select 1"));
        EXPECT_FALSE(st.LastError().isEmpty());
    }
    TSQLStatement none(nullptr);
    EXPECT_FALSE(none.Execute("select 1"));
}

TEST(Connection, SettingsFileBesideTheExecutable) {
    QTemporaryDir dir;
    // The section and key names differ in case from one another (log, HOST, Port), and pass splits
    // at its first = only, so s3cr=t keeps its second =.
    ASSERT_TRUE(WritePrivateFile(
        QDir(dir.path()).filePath("mysqlconn.ini"),
        "[log]\r\nHOST=db.plant\r\ndata=vorn\r\nuser=station\r\npass=s3cr=t\r\nPort=3307\r\n"));
    const TMySqlSettings s = ReadMySqlSettings(QDir(dir.path()).filePath("vorn"));
    EXPECT_EQ(s.Host, "db.plant");
    EXPECT_EQ(s.Schema, "vorn");
    EXPECT_EQ(s.User, "station");
    EXPECT_EQ(s.Password, "s3cr=t");
    EXPECT_EQ(s.Port, 3307);
    // mysqlconn.ini is looked for in the folder of the path given, and sub holds no such file, so
    // every field stays empty or 0.
    const TMySqlSettings missing = ReadMySqlSettings(QDir(dir.path()).filePath("sub/vorn"));
    EXPECT_EQ(missing.Host, "");
    EXPECT_EQ(missing.Port, 0);
}

TEST(Connection, CbaseSwitchesToAnotherHolderAndBack) {
    const TDbServer server = TDbServer::FromEnvironment();
    TCbase mine(server.Settings("vorn_test_statements"));
    // The one schema besides its own that the station user may use.
    TCbase other(server.Settings("information_schema"));
    // SetCbase returns the holder that was current before the call. Keeping before and saved lets
    // the test restore both states in reverse order.
    TCbase* before = SetCbase(&mine);
    TCbase* saved = SetCbase(&other);
    EXPECT_EQ(saved, &mine);
    // Cbase() is read when each statement is made: st runs on other, back on mine.
    TSQLStatement st(Cbase());
    ASSERT_TRUE(st.Execute("select database() as db"));
    EXPECT_EQ(st.FieldAsText("db"), "information_schema");
    SetCbase(saved);
    TSQLStatement back(Cbase());
    ASSERT_TRUE(back.Execute("select database() as db"));
    EXPECT_EQ(back.FieldAsText("db"), "vorn_test_statements");
    // Puts back whatever holder was current before the test.
    SetCbase(before);
}

TEST(Reconnect, AfterAServerRestartStatementsWorkAgainWithTheSessionSettings) {
    // A private server on its own folder and port, so stopping it affects no other test.
    PrivateDbServer server(BinaryDir() + "/test-db-restart", PrivateDbPort(2));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.Server().Load("r"));
    ASSERT_TRUE(server.Server().Run({"-e", "CREATE TABLE r.t (v VARCHAR(20))"}));
    TCbase holder(server.Server().Settings("r"));
    ASSERT_TRUE(holder.IsConnected());
    SetCbase(&holder);
    ASSERT_TRUE(RunSql("insert into t values ('before')"));
    ASSERT_TRUE(server.Stop());
    // RunSql uses the current holder, here the one for the stopped server, and returns false.
    EXPECT_FALSE(RunSql("insert into t values ('down')")) << "the server is down";
    ASSERT_TRUE(server.Start());
    // After Start the same holder must run statements again. The trailing backslash is stored as
    // written only if the reconnected session again treats backslash as plain, since otherwise \'
    // would escape the closing quote.
    EXPECT_TRUE(RunSql("insert into t values ('after\\')"));
    TSQLStatement st(Cbase());
    ASSERT_TRUE(st.Execute("select group_concat(v order by v separator '|') as vs from t"));
    EXPECT_EQ(st.FieldAsText("vs"), "after\\|before") << "backslash stays literal after the reconnect";
    // The holder is destroyed when the test ends, so no later test may find it current.
    SetCbase(nullptr);
}
