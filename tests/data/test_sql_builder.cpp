/*
 * Pins down, as exact strings, the SQL text that TSql builds from the columns added to it: INSERT,
 * UPDATE, an INSERT with ON DUPLICATE KEY UPDATE, and an UPDATE followed by a guarded INSERT.
 * Columns keep the order in which they were added, names are lower-cased, and reserved words are
 * backquoted. A name added again keeps its first value. Quoted values are trimmed and their single
 * quotes doubled, floats go out in a general format with a point, and unquoted values pass as
 * written, so server functions such as curdate() reach the server unchanged. No server is used
 * here.
 */
#include "SqlExamples.h"
#include "TestEnv.h"

#include "data/uSql.h"

#include <gtest/gtest.h>

// The third argument of Add chooses quoting: false writes the text as an expression, and true
// trims it and wraps it in quotes, so 'JD ' becomes 'JD' and O'Neil becomes 'O''Neil'. InsertText
// puts together the head, the names in parentheses, the word given, the values in parentheses, and
// the last argument appended as it is.
TEST(SqlBuilder, InsertWorkedExample) {
    TSql s;
    s.AddInt("machine", 12);
    s.Add("dat_e", "curdate()", false);
    s.Add("tim_e", "date_format(now(),'%H%i')", false);
    s.AddInt("act_ion", 3);
    s.Add("op_init", "JD ", true);
    s.AddInt("cas_es", 0);
    s.AddInt("pro_duct", 4711);
    s.Add("des_cr", "O'Neil", true);
    s.AddInt("f_o_n", 250);
    EXPECT_EQ(s.InsertText("insert into action", "Values", ""),
              "insert into action (machine, dat_e, tim_e, act_ion, op_init, cas_es, pro_duct, des_cr, f_o_n) "
              "Values "
              "(12, curdate(), date_format(now(),'%H%i'), 3, 'JD', 0, 4711, 'O''Neil', 250)");
}

// "release" is a reserved word of the server: unquoted, this UPDATE is a syntax
// error and the QC record would never be written. It goes out in backquotes.
TEST(SqlBuilder, UpdateWorkedExample) {
    TSql s = QcUpdateExample();
    // UpdateText writes name=value pairs joined by ", " after "set", then a space and the
    // condition.
    EXPECT_EQ(s.UpdateText("update qc_prod", "where machine_no = 12"),
              "update qc_prod set product='4711', qc_name='', `release`=0, decl_wt=454, qc_date=sysdate(), "
              "avg_wgt=455.2, samp_cnt=10 where machine_no = 12");
}

// The reserved-word check ignores case, and the name goes out lower-cased inside backquotes:
// Release becomes `release` and KEY becomes `key`. The names value and machine are not on the
// list, so they stay bare.
TEST(SqlBuilder, ReservedColumnNamesAreQuoted) {
    TSql s;
    s.AddInt("Release", 0);
    s.AddInt("value", 1);
    s.AddInt("KEY", 2);
    s.AddInt("machine", 3);
    EXPECT_EQ(s.InsertText("insert into t", "Values", ""),
              "insert into t (`release`, value, `key`, machine) Values (0, 1, 2, 3)");
    EXPECT_TRUE(TSql::IsReservedWord("select"));
    EXPECT_FALSE(TSql::IsReservedWord("operator"));
}

// Names are compared after lower-casing, so the second and third Add name the same column and are
// dropped. One column remains, holding the first value 1. FindName gives its index, or -1 for a
// name that is absent.
TEST(SqlBuilder, FirstValueOfAColumnWinsAndNamesAreLowerCased) {
    TSql s;
    s.AddInt("PROD_CODE", 1);
    s.AddInt("prod_code", 2);
    s.Add("Prod_Code", "3", true);
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(s.FindName("PROD_code"), 0);
    EXPECT_EQ(s.FindName("other"), -1);
    EXPECT_EQ(s.UpdateText("update t", ""), "update t set prod_code=1");
}

// Trimming drops control characters as well as spaces: "\t\r\nx\x01" keeps only x. Each single
// quote is doubled, so two quotes become four, six with the wrapping pair. Backslashes and double
// quotes pass through unchanged.
TEST(SqlBuilder, ValuesAreTrimmedAndQuotesDoubled) {
    const struct {
        const char* value;
        const char* emitted;
    } cases[] = {
        {"  abc  ", "'abc'"},
        {"   ", "''"},
        {"''", "''''''"},
        {"\t\r\nx\x01", "'x'"},
        {"back\\slash", "'back\\slash'"},
        {"\"dq\"", "'\"dq\"'"},
        {"a'b'c", "'a''b''c'"},
    };
    for (const auto& c : cases) {
        TSql s;
        s.Add("v", QString::fromLatin1(c.value), true);
        EXPECT_EQ(s.UpdateText("update t", ""), QString("update t set v=") + c.emitted) << c.value;
    }
    // EscapeQuotes doubles quotes without trimming or wrapping: the two quotes in it''s become
    // four.
    EXPECT_EQ(TSql::EscapeQuotes("it''s"), "it''''s");
}

// At most 15 significant digits, with trailing zeros dropped. An exponent is written as E, with no
// plus sign and no leading zeros, once the value reaches 1e15 or falls below 1e-5: 0.00001 stays
// plain while 0.000001 is 1E-6. At 15 digits, 0.1 + 0.2 rounds to 0.3 and 2/3 ends in 7.
TEST(SqlBuilder, FloatsInGeneralFormat) {
    const struct {
        double v;
        const char* text;
    } cases[] = {{454.0, "454"},
                 {12.5, "12.5"},
                 {0.1, "0.1"},
                 {455.2, "455.2"},
                 {-3.25, "-3.25"},
                 {0.0, "0"},
                 {0.00001, "0.00001"},
                 {0.000001, "1E-6"},
                 {123456789012345.0, "123456789012345"},
                 {1e15, "1E15"},
                 {1.5e20, "1.5E20"},
                 {0.1 + 0.2, "0.3"},
                 {2.0 / 3.0, "0.666666666666667"},
                 {340.123456789, "340.123456789"}};
    for (const auto& c : cases)
        EXPECT_EQ(TSql::FloatText(c.v), c.text) << c.v;
}

// Under the German locale 12.5 would be written 12,5. The default locale is set back before
// UpdateText runs, so a point in the text shows that AddFloat did not take the locale into
// account. Restoring it before the check also keeps a failure here from leaving German as the
// default for later tests.
TEST(SqlBuilder, FloatsUseAPointWhateverTheLocale) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TSql s;
    s.AddFloat("w", 12.5);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(s.UpdateText("update t", ""), "update t set w=12.5");
}

// Bools go out as 1 and 0, and date-times are quoted as yyyy-MM-dd hh:mm:ss.
TEST(SqlBuilder, BoolsIntsAndDateTimes) {
    TSql s;
    s.AddBool("a", true);
    s.AddBool("b", false);
    s.AddInt("n", -42);
    s.AddDateTime("d", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 59)));
    EXPECT_EQ(s.InsertText("insert into t", "Values", ""),
              "insert into t (a, b, n, d) Values (1, 0, -42, '2024-03-05 14:07:59')");
}

// With no columns the fixed parts remain: "set" with its trailing space, another space before the
// condition, and empty parentheses for the insert. Clear empties the column list.
TEST(SqlBuilder, EmptyBuilder) {
    TSql s;
    EXPECT_EQ(s.UpdateText("update t", "where x=1"), "update t set  where x=1");
    EXPECT_EQ(s.UpdateText("update t", ""), "update t set ");
    EXPECT_EQ(s.InsertText("insert into t", "Values", ";"), "insert into t () Values ();");
    s.AddInt("x", 1);
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
}

// Every column except the listed key gets name=values(name), in the order the columns were added,
// with reserved names backquoted on both sides. The key column machine is only inserted.
TEST(SqlBuilder, UpsertUpdatesEveryColumnButTheKey) {
    TSql s;
    s.Add("dat_e", "2026-12-13", true);
    s.AddInt("act_ion", 4);
    s.Add("release", "0", false);
    s.AddInt("machine", 5);
    EXPECT_EQ(
        s.UpsertText("insert into action_det", "Values", {"machine"}),
        "insert into action_det (dat_e, act_ion, `release`, machine) Values ('2026-12-13', 4, 0, 5) on "
        "duplicate key update dat_e=values(dat_e), act_ion=values(act_ion), `release`=values(`release`)");
}

// The same row for a table without the unique key: the update of the key's rows, then
// the insert when none has it; a row of key columns alone is the insert only.
TEST(SqlBuilder, PairUpdatesThenInsertsWhereNoRowHasTheKey) {
    // PairText joins two statements with "; ". The first is an UPDATE of the non-key columns where
    // each key column equals its value. The second is an INSERT ... SELECT from dual that runs
    // only when no row has that key. With key columns alone there is nothing to set, so only the
    // insert is written.
    TSql s;
    s.Add("dat_e", "2026-12-13", true);
    s.Add("release", "O'Neil", true);
    s.AddInt("machine", 5);
    EXPECT_EQ(s.PairText("action_det", {"machine"}),
              "update action_det set dat_e='2026-12-13', `release`='O''Neil' where machine=5; insert into "
              "action_det (dat_e, `release`, machine) select '2026-12-13', 'O''Neil', 5 from dual where not "
              "exists (select 1 from action_det where machine=5)");
    TSql key;
    key.AddInt("mach_no", 7);
    EXPECT_EQ(key.PairText("avgwgt", {"mach_no"}),
              "insert into avgwgt (mach_no) select 7 from dual where not exists (select 1 from avgwgt where "
              "mach_no=7)");
}
