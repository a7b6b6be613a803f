/*
 * Builds Firebird review databases for the import tests by writing SQL into a script and running
 * isql-fb on it, and reads back what an import stored. ReviewRun pairs a data module fixture with
 * a ReviewDatabase pointed at a given file. SampleFile makes the shared sample database once and
 * records a SHA-256 digest of its bytes. SampleReviewTest creates that sample before any test and
 * compares the digest after each one, so create must succeed before copy or unchanged mean
 * anything.
 */
#include "ReviewFixture.h"

#include "tables/Dataset.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace pevo::test {

ReviewRun::ReviewRun(const QString& file)
{
    start();
    state.ProgramVersion = QStringLiteral("4");
    // Only the name is set here; the import member was already built over db and dm in the member
    // initializers, which run before this body.
    db.setDatabaseName(file);
}

// Runs once per test program; a failure stops the test with isql-fb's output as the message.
void SampleReviewTest::initTestCase()
{
    QString error;
    QVERIFY2(m_sample.create(&error), qPrintable(error));
}

// Runs after every test; a test that wrote the sample file, rather than a copy of it, fails here.
void SampleReviewTest::cleanup() { QVERIFY(m_sample.unchanged()); }

QVariant ReviewRun::stored(const QString& table, const QString& key, const QString& field)
{
    Dataset t(store, QStringLiteral("check"));
    t.setTableName(table);
    // The key column is spelled "Revkey" in OverFlows and "REVKEY" in every other table, so the
    // filter picks the spelling by table name.
    t.setFilter({{table == QLatin1String("OverFlows") ? QStringLiteral("Revkey") : QStringLiteral("REVKEY"), key}});
    t.open();
    // No matching row gives an invalid QVariant rather than an empty value, so a test can tell a
    // missing row from a blank field.
    return t.isEmpty() ? QVariant() : t.value(field);
}

} // namespace pevo::test

namespace pevo::test::review {

namespace {

// The schema holds only the tables and columns the import reads, in SQL dialect 1. VEHICLE_TYPES
// is seeded so that type 1 is the only one with POWER_UNIT 'T' and types 2 and 3 have 'F'.
const QString kTables = QStringLiteral(
    "CREATE TABLE REVIEW (REVKEY VARCHAR(13) NOT NULL, NAME_ VARCHAR(60), FED_NUM VARCHAR(10), "
    "PROSCNUMB VARCHAR(24), REVDATE DATE, MILETOT INTEGER, REVTYPE CHAR(1), INCLUDE_SCR CHAR(1), FACTOR6 CHAR(1), "
    "REVENUE DOUBLE PRECISION, DR_TOTAL INTEGER);\n"
    "CREATE TABLE CTFR (REVKEY VARCHAR(13), CT_NUM VARCHAR(8));\n"
    "CREATE TABLE VIOLDATA (REVKEY VARCHAR(13), SECTION1_F VARCHAR(20), SECTION2_F VARCHAR(20), "
    "SECTION1_S VARCHAR(20), SECTION2_S VARCHAR(20), FEDSTATE CHAR(1), VIOLDSCV SMALLINT, VIOLCHKD SMALLINT, "
    "DESCRIPTN BLOB SUB_TYPE TEXT, EXAMPLE BLOB SUB_TYPE TEXT, VKEY VARCHAR(26), VKEY2 VARCHAR(26), "
    "DRVHINVIOL SMALLINT, DRVHCHKD SMALLINT, SOURCE VARCHAR(2));\n"
    "CREATE TABLE VEHICLE_DATA (REVKEY VARCHAR(13), KEY_VEHICLE_TYPE INTEGER, OWNED INTEGER, TERM_LEASED INTEGER, "
    "TRIP_LEASED INTEGER);\n"
    "CREATE TABLE VEHICLE_TYPES (KEY_VEHICLE_TYPE INTEGER, POWER_UNIT CHAR(1));\n"
    "INSERT INTO VEHICLE_TYPES VALUES (1, 'T');\n"
    "INSERT INTO VEHICLE_TYPES VALUES (2, 'F');\n"
    "INSERT INTO VEHICLE_TYPES VALUES (3, 'F');\n");

// The script and the Firebird lock and temporary files share one temporary folder, which is
// removed when dir goes out of scope after isql-fb has finished.
bool isql(const QString& script, QString* error)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("script.sql")));
    // A failed open or a failed write reports the file's error string and runs nothing.
    if (!f.open(QIODevice::WriteOnly) || f.write(script.toUtf8()) < 0) {
        *error = f.errorString();
        return false;
    }
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir.path());
    env.insert(QStringLiteral("FIREBIRD_TMP"), dir.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("isql-fb"),
            {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"), f.fileName()});
    // The run fails if it takes longer than 120000 ms (two minutes), ends abnormally or exits with
    // a nonzero code. The error then joins standard error, standard output and the process error
    // string, so a failure to start isql-fb is reported as well.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput()) + p.errorString();
        return false;
    }
    return true;
}

QString quoted(const QString& file) { return QLatin1Char('\'') + file + QLatin1Char('\''); }

} // namespace

// Schema, rows and the closing COMMIT go into one script. The statements therefore see the tables,
// and nothing is left uncommitted when isql-fb exits.
bool create(const QString& file, const QString& statements, QString* error)
{
    return isql(QStringLiteral("SET SQL DIALECT 1;\nCREATE DATABASE %1 USER 'SYSDBA' PASSWORD 'masterkey' "
                               "PAGE_SIZE 4096;\n")
                        .arg(quoted(file))
                    + kTables + statements + QStringLiteral("\nCOMMIT;\n"),
                error);
}

// Connects to the existing file instead of creating it, and commits after the statements.
bool run(const QString& file, const QString& statements, QString* error)
{
    return isql(QStringLiteral("SET SQL DIALECT 1;\nCONNECT %1 USER 'SYSDBA' PASSWORD 'masterkey';\n").arg(quoted(file))
                    + statements + QStringLiteral("\nCOMMIT;\n"),
                error);
}

// The digest is taken right after creation, so unchanged() compares every later state of the file
// against the bytes as they were made.
bool SampleFile::create(QString* error)
{
    if (!review::create(file, QString::fromLatin1(kSampleReviews), error))
        return false;
    made = digest(file);
    return true;
}

// The old copy is removed first because QFile::copy does not overwrite an existing file. The copy
// sits in the sample's folder and goes away with it.
QString SampleFile::copy(const QString& name) const
{
    const QString to = dir.filePath(name);
    QFile::remove(to);
    QFile::copy(file, to);
    return to;
}

// A file that cannot be opened gives an empty digest. The digest is the SHA-256 of the whole file
// in hexadecimal.
QByteArray digest(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// One review per case worth seeing. Catalogue keys of the shipped catalogue: 382.115(a),
// 382.201, 382.205 safety; 397.5(a) hazardous materials; 385.403 OUHM; 371.3(a), 371.111
// household goods; 385.5 CR.
const char* const kSampleReviews = R"sql(
INSERT INTO REVIEW VALUES ('RV01', 'ALPHA FREIGHT', '12345678', 'AB-1', '2024-03-05 10:30:00', 50000, 'N', NULL, 'U', NULL, 150);
INSERT INTO VIOLDATA VALUES ('RV01', '382.115(a)', '', '', '', 'F', 2, 10, 'No testing program', 'Driver A', '382.115(a)', '', 0, 0, 'R');
INSERT INTO VEHICLE_DATA VALUES ('RV01', 3, 2, 1, 0);
INSERT INTO VEHICLE_DATA VALUES ('RV01', 1, 4, 0, 1);
INSERT INTO VEHICLE_DATA VALUES ('RV01', 2, 7, 7, 7);

INSERT INTO REVIEW VALUES ('RV02', 'BRAVO MOVERS', '1234567', 'AB-2', '2024-04-01', 50001, 'N', '1', '', 125000.5, 20);
INSERT INTO CTFR VALUES ('RV02', 'CT12');
INSERT INTO VIOLDATA VALUES ('RV02', '371.3(a)', '', '', '', 'F', 1, 3, 'No estimate', '', '371.3(a)', '', 0, 0, 'R');
INSERT INTO VIOLDATA VALUES ('RV02', '382.201', '', '', '', 'F', 1, 4, 'Alcohol', '', '382.201', '', 0, 0, 'R');

INSERT INTO REVIEW VALUES ('RV03', 'CHARLIE VANS', '7654321', 'AB-3', '2024-05-01', 50001, 'J', NULL, 'Z', 0, 150);
INSERT INTO VIOLDATA VALUES ('RV03', '371.3(a)', '', '', '', 'F', 1, 3, '', '', '371.3(a)', '', 0, 0, 'R');
INSERT INTO VIOLDATA VALUES ('RV03', '371.111', '', '', '', 'F', 2, 3, '', '', '371.111', '', 0, 0, 'R');

INSERT INTO REVIEW VALUES ('RV04', 'DELTA TANK', '1111111', 'AB-4', '2024-06-01', 1000, 'C', '1', NULL, 0, 3);
INSERT INTO VIOLDATA VALUES ('RV04', '385.403', '', '', '', 'F', 1, 1, '', '', '385.403', '', 0, 0, 'R');
INSERT INTO VIOLDATA VALUES ('RV04', '382.115(a)', '', '', '', 'F', 1, 2, '', '', '382.115(a)', '', 0, 0, 'R');

INSERT INTO REVIEW VALUES ('RV05', 'ECHO SHIPPERS', '2222222', 'AB-5', '2024-07-01', 1000, 'K', NULL, NULL, 0, 3);
INSERT INTO VIOLDATA VALUES ('RV05', '385.5', '', '', '', 'F', 1, 1, '', '', '385.5', '', 0, 0, 'R');

INSERT INTO REVIEW VALUES ('RV06', 'FOXTROT HAZMAT', '3333333', 'AB-6', '2024-08-01', 1000, 'F', NULL, NULL, 0, 3);
INSERT INTO VIOLDATA VALUES ('RV06', '397.5(a)', '', '', '', 'F', 1, 1, '', '', '397.5(a)', '', 0, 0, 'R');

INSERT INTO REVIEW VALUES ('RV07', 'GOLF DRIVER', '4444444', 'AB-7', '2024-09-01', 1000, 'E', NULL, NULL, 0, 1);
INSERT INTO VIOLDATA VALUES ('RV07', '382.201', '', '', '', 'F', 1, 1, '', '', '382.201', '', 0, 0, 'R');

INSERT INTO REVIEW VALUES ('RV08', 'HOTEL LINES', '5555555', 'AB-8', '2024-10-01', 1000, 'C', NULL, NULL, 0, 1);

INSERT INTO REVIEW VALUES ('RV09', 'INDIA CARTAGE', '6666666', 'AB-9', '2024-11-01', 1000, 'G', NULL, NULL, 0, 1);
INSERT INTO VIOLDATA VALUES ('RV09', '382.115(a)', '', '', '', 'F', 0, 4, '', '', '382.115(a)', '', 0, 0, 'R');
INSERT INTO VIOLDATA VALUES ('RV09', '', '', '', '', 'F', 2, 4, '', '', '382.201', '', 0, 0, 'R');

INSERT INTO REVIEW VALUES ('RV10', 'JULIET EXPRESS', '7777777', 'AB-10', '2024-12-01', 1000, 'C', NULL, NULL, 0, 1);
INSERT INTO VIOLDATA VALUES ('RV10', '382.115(a)', '', '', '', 'F', 2, 10, 'Testing program missing', 'Ex 1', '382.115(a)', '', 0, 0, 'R');
INSERT INTO VIOLDATA VALUES ('RV10', '382.115(a)', '(b)', '', '', 'F', 1, 5, 'Testing program again', 'Ex 2', '382.115(a)', '', 0, 0, 'R');
INSERT INTO VIOLDATA VALUES ('RV10', '', '', '382.205', '', 'S', 1, 2, 'State rule', '', '382.205', '', 0, 0, 'R');
INSERT INTO VIOLDATA VALUES ('RV10', '382.201', '', '', '', 'F', 3, 0, 'Nothing checked', '', '382.201', '', 0, 0, 'R');
INSERT INTO VIOLDATA VALUES ('RV10', '397.5(a)', '', '', '', 'F', 1, 1, 'Hazmat', '', '397.5(a)', '', 0, 0, 'R');

INSERT INTO REVIEW VALUES ('RV11', 'KILO CARRIERS', '8888888', 'AB-11', '2024-12-02', 1000, 'C', NULL, NULL, 0, 1);
INSERT INTO VIOLDATA VALUES ('RV11', 'A12.1', '', '', '', 'F', 1, 1, '', '', '382.201', '', 0, 0, 'R');

INSERT INTO REVIEW VALUES ('RV12', 'LIMA TRUCKS', '1234567890', 'AB-12', '2024-12-03', 1000, 'C', NULL, NULL, 0, 1);
INSERT INTO VIOLDATA VALUES ('RV12', '382.201', '', '', '', 'F', 1, 1, '', '', '382.201', '', 0, 0, 'R');
INSERT INTO VEHICLE_DATA VALUES ('RV12', 3, 2147483647, 2147483647, 2);
)sql";

// The cite has an empty federal section and only the state section 'NY 12' with code 'S', while
// its VKEY is still 382.201.
const char* const kStateCiteWithoutPartNumber =
    "INSERT INTO VIOLDATA VALUES ('RV10', '', '', 'NY 12', '', 'S', 1, 2, 'State only', '', '382.201', '', 0, 0, "
    "'R');";
// In the sample, only the first RV10 row (382.115(a), 2 discovered of 10 checked) has VIOLCHKD 10,
// so that row is the only one changed.
const char* const kSecondarySectionChanged =
    "UPDATE VIOLDATA SET SECTION2_F = '(c)' WHERE REVKEY = 'RV10' AND VIOLCHKD = 10;";
// This adds a second 397.5(a) row next to the sample's one, with 1 discovered of 1 checked,
// differing only by the 'X' code and its description.
const char* const kCiteWithOtherTypeCode = "INSERT INTO VIOLDATA VALUES ('RV10', '397.5(a)', '', '', '', 'X', 1, 1, "
                                           "'Hazmat again', '', '397.5(a)', '', 0, 0, 'R');";

} // namespace pevo::test::review
