#include "RecordingInteraction.h"
#include "TestHome.h"

#include "MorphelWindow.h"
#include "errors/PevoError.h"
#include "restructure/FieldSetUpgrade.h"
#include "restructure/RestructureTable.h"
#include "schema/LaterFields.h"
#include "schema/SchemaRegistry.h"
#include "tables/Dataset.h"
#include "tables/TableFile.h"
#include "tables/TableStore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace pevo;
using pevo::test::TestHome;

namespace {

const schema::LaterFields& later(const QString& fileName)
{
    for (const schema::LaterFields& l : schema::laterFields())
        if (l.fileName == fileName)
            return l;
    qFatal("no later fields for %s", qPrintable(fileName));
}

QStringList laterNames(const QString& fileName, int from = 0)
{
    QStringList names;
    const QList<FieldDescription>& fields = later(fileName).fields;
    for (int i = from; i < fields.size(); ++i)
        names << fields[i].name;
    return names;
}

// Makes `fileName` in `folder` again as an older version had it: the registry's fields without
// `lacking`, its indexes, and `rows` rows of varied values.
void makeOlderTable(const QString& folder, const QString& fileName, const QStringList& lacking, int rows)
{
    TableDef def = *schema::findTable(fileName);
    def.fields.removeIf([&](const FieldDef& f) { return lacking.contains(f.name, Qt::CaseInsensitive); });
    const QString path = QDir(folder).filePath(fileName);
    QFile::remove(path);
    TableFile file(path);
    file.run(createTableSql(def));
    for (const auto& index : indexStatements(def))
        file.run(index.second);
    file.run(QStringLiteral("BEGIN"));
    for (int r = 0; r < rows; ++r) {
        QStringList names, marks;
        QVariantList values;
        for (const FieldDef& f : def.fields) {
            if (f.type == FieldType::AutoInc)
                continue;
            names << quoted(f.name);
            marks << QStringLiteral("?");
            switch (f.type) {
            case FieldType::Text:
                values << QStringLiteral("%1-%2").arg(f.name).arg(r).left(f.size);
                break;
            case FieldType::Memo:
                values << QStringLiteral("memo %1\nline two").arg(r);
                break;
            case FieldType::Logical:
                values << (r % 2);
                break;
            case FieldType::Float:
            case FieldType::Money:
                values << r * 1.25;
                break;
            case FieldType::Date:
                values << QStringLiteral("2024-02-%1").arg(1 + r % 28, 2, 10, QLatin1Char('0'));
                break;
            default:
                values << r;
                break;
            }
        }
        file.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(quoted(def.tableName()), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                 values);
    }
    file.run(QStringLiteral("COMMIT"));
}

QStringList columnsOf(const QString& path)
{
    TableFile file(path, TableFile::Access::ReadOnly);
    return file.columns(file.tableName());
}

// Every row with its row number, the named columns only, as text.
QStringList rowsOf(const QString& path, const QStringList& columns)
{
    TableFile file(path, TableFile::Access::ReadOnly);
    QStringList quotedColumns;
    for (const QString& c : columns)
        quotedColumns << QStringLiteral("quote(%1)").arg(quoted(c));
    QSqlQuery q = file.run(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                               .arg(quotedColumns.join(QLatin1String(" || '|' || ")), quoted(file.tableName())));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
    return rows;
}

QStringList indexesOf(const QString& path)
{
    TableFile file(path, TableFile::Access::ReadOnly);
    QSqlQuery q = file.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const PevoError& e) {
        return e.message();
    }
    return {};
}

// A data folder whose five upgraded tables lack their later fields from `from` on.
void makeOlderFolder(const QString& folder, int from = 0, int rows = 25)
{
    for (const schema::LaterFields& l : schema::laterFields())
        makeOlderTable(folder, l.fileName, laterNames(l.fileName, std::min<int>(from, l.fields.size() - 1)), rows);
}

} // namespace

class tst_Restructure : public QObject {
    Q_OBJECT
private slots:
    void laterFieldsMatchTheRegistry();
    void addFieldAppendsAndKeepsRows();
    void addFieldRefusals_data();
    void addFieldRefusals();
    void addFieldRefusedWhileAnotherProgramHoldsTheTable();
    void changeField_data();
    void changeField();
    void changeFieldOfMissingFieldLeavesTableOpen();
    void upgradeAddsOnlyWhatIsMissingInListOrder();
    void fieldSetProblemNamesMorphel();
    void morphelProgramUpgradesAndEnds();
    void morphelStopsAtAHeldTableAndSaysSo();
    void morphelWindowShowsFailureAndCloses();
};

void tst_Restructure::laterFieldsMatchTheRegistry()
{
    // Morphel must add exactly what this version's tables declare, in kind and size.
    for (const schema::LaterFields& l : schema::laterFields()) {
        const TableDef* def = schema::findTable(l.fileName);
        QVERIFY2(def, qPrintable(l.fileName));
        for (const FieldDescription& d : l.fields) {
            const FieldDef* f = def->field(d.name);
            QVERIFY2(f, qPrintable(l.fileName + QLatin1Char('.') + d.name));
            FieldDef made;
            QVERIFY(fieldDefOf(d, &made));
            const bool sameKind =
                made.type == f->type || (made.type == FieldType::Int32 && f->type == FieldType::Int64);
            QVERIFY2(sameKind && made.size == f->size, qPrintable(l.fileName + QLatin1Char('.') + d.name));
        }
    }
}

void tst_Restructure::addFieldAppendsAndKeepsRows()
{
    TestHome home;
    const QString folder = home.dataFolder();
    makeOlderTable(folder, QStringLiteral("PevoViol.DB"), laterNames(QStringLiteral("PevoViol.DB")), 40);
    const QString path = QDir(folder).filePath(QStringLiteral("PevoViol.DB"));
    const QStringList before = columnsOf(path);
    const QStringList rows = rowsOf(path, before);
    const QStringList indexes = indexesOf(path);

    RestructureTable table(folder, QStringLiteral("PevoViol.DB"));
    table.setExclusive(true);
    table.open();
    AddField(table, later(QStringLiteral("PevoViol.DB")).fields.first());
    QVERIFY(table.isOpen());

    QCOMPARE(columnsOf(path), before + QStringList{QStringLiteral("DateRange")});
    QCOMPARE(rowsOf(path, before), rows);
    QCOMPARE(rowsOf(path, {QStringLiteral("DateRange")}).filter(QStringLiteral("NULL")).size(), rows.size());
    QCOMPARE(indexesOf(path), indexes);
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".PevoViol.DB.restructure"))));
}

void tst_Restructure::addFieldRefusals_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("message");
    QTest::newRow("closed") << false << "Table must be opened to restructure";
    QTest::newRow("shared") << true << "Table must be opened exclusively to restructure";
}

void tst_Restructure::addFieldRefusals()
{
    QFETCH(bool, open);
    QFETCH(QString, message);
    TestHome home;
    const QString path = QDir(home.dataFolder()).filePath(QStringLiteral("RepViols2.DB"));
    const QByteArray before = bytesOf(path);
    RestructureTable table(home.dataFolder(), QStringLiteral("RepViols2.DB"));
    if (open)
        table.open();
    QCOMPARE(errorOf([&] { AddField(table, {QStringLiteral("Extra"), fieldcode::Short}); }), message);
    QCOMPARE(bytesOf(path), before);
}

void tst_Restructure::addFieldRefusedWhileAnotherProgramHoldsTheTable()
{
    TestHome home;
    const QString folder = home.dataFolder();
    const QString path = QDir(folder).filePath(QStringLiteral("PevoViol.DB"));
    const QByteArray before = bytesOf(path);
    {
        // A program of the system with the table open: its store holds the file.
        TableStore store(folder);
        Dataset viols(store, QStringLiteral("tPevoViol"));
        viols.setTableName(QStringLiteral("PevoViol"));
        viols.open();
        RestructureTable table(folder, QStringLiteral("PevoViol.DB"));
        table.setExclusive(true);
        const QString message = errorOf([&] { table.open(); });
        QVERIFY2(message.contains(QLatin1String("in use by another program")), qPrintable(message));
        QVERIFY(!table.isOpen());
    }
    {
        // Another program reading the file through the engine alone.
        test::HeldFile reader(path, test::HeldFile::Lock::Read);
        RestructureTable table(folder, QStringLiteral("PevoViol.DB"));
        table.setExclusive(true);
        table.open();
        const QString message = errorOf([&] { AddField(table, {QStringLiteral("Extra"), fieldcode::Short}); });
        QVERIFY2(message.contains(QLatin1String("The table is unchanged")), qPrintable(message));
        QVERIFY(table.isOpen());
    }
    QCOMPARE(bytesOf(path), before);
}

void tst_Restructure::changeField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("firstValue");
    QTest::newRow("size only cuts text") << "DateRange"
                                         << "" << 0 << 4 << "VARCHAR(4)"
                                         << "'Date'";
    QTest::newRow("size only widens") << "USC"
                                      << "" << 0 << 12 << "VARCHAR(12)"
                                      << "'U'";
    QTest::newRow("rename keeps type") << "VKEY"
                                       << "VKEY2" << 0 << 0 << "VARCHAR(26)"
                                       << "'VKEY-0'";
    QTest::newRow("text to short") << "RESERVED4"
                                   << "" << int(fieldcode::Short) << 0 << "SMALLINT"
                                   << "0";
    QTest::newRow("short to number") << "HISTORY"
                                     << "" << int(fieldcode::Number) << 0 << "DOUBLE"
                                     << "0.0";
}

void tst_Restructure::changeField()
{
    QFETCH(QString, field);
    QFETCH(QString, newName);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, declared);
    QFETCH(QString, firstValue);
    TestHome home;
    const QString folder = home.dataFolder();
    makeOlderTable(folder, QStringLiteral("PevoViol.DB"), {}, 30);
    const QString path = QDir(folder).filePath(QStringLiteral("PevoViol.DB"));
    QStringList others = columnsOf(path);
    others.removeAll(field);
    const QStringList rows = rowsOf(path, others);
    const QStringList indexes = indexesOf(path);

    RestructureTable table(folder, QStringLiteral("PevoViol.DB"));
    ChangeField(table, field, {newName, quint16(type), 0, qint16(size), 0});
    QVERIFY(table.isOpen());
    QVERIFY(!table.exclusive());

    const QString now = newName.isEmpty() ? field : newName;
    QVERIFY(columnsOf(path).contains(now));
    QCOMPARE(columnsOf(path).indexOf(now), schema::findTable(QStringLiteral("PevoViol"))->fieldIndex(field));
    QCOMPARE(rowsOf(path, others), rows);
    QCOMPARE(indexesOf(path), indexes);
    TableFile file(path, TableFile::Access::ReadOnly);
    QSqlQuery q = file.run(QStringLiteral("SELECT type FROM pragma_table_info('PevoViol') WHERE name = ?"), {now});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), declared);
    QCOMPARE(rowsOf(path, {now}).first(), QStringLiteral("1:") + firstValue);
}

void tst_Restructure::changeFieldOfMissingFieldLeavesTableOpen()
{
    TestHome home;
    const QString path = QDir(home.dataFolder()).filePath(QStringLiteral("Pevo.DB"));
    const QByteArray before = bytesOf(path);
    RestructureTable table(home.dataFolder(), QStringLiteral("Pevo.DB"));
    const QString message = errorOf([&] { ChangeField(table, QStringLiteral("NOSUCH"), {{}, 0, 0, 5, 0}); });
    QVERIFY2(message.contains(QLatin1String("no field NOSUCH")), qPrintable(message));
    QVERIFY(table.isOpen() && !table.exclusive());
    QCOMPARE(bytesOf(path), before);
}

void tst_Restructure::upgradeAddsOnlyWhatIsMissingInListOrder()
{
    TestHome home;
    const QString folder = home.dataFolder();
    // An intermediate version: each table lacks only its last later fields.
    makeOlderFolder(folder, 2);
    QHash<QString, QStringList> before, rows;
    for (const schema::LaterFields& l : schema::laterFields()) {
        const QString path = QDir(folder).filePath(l.fileName);
        before[l.fileName] = columnsOf(path);
        rows[l.fileName] = rowsOf(path, before[l.fileName]);
    }
    QStringList heard;
    const int added =
        upgradeFieldSet(folder, [&](const QString& t, const QString& f) { heard << t + QLatin1Char('.') + f; });
    QCOMPARE(added, int(heard.size()));
    for (const schema::LaterFields& l : schema::laterFields()) {
        const QString path = QDir(folder).filePath(l.fileName);
        const int from = std::min<int>(2, l.fields.size() - 1);
        QCOMPARE(columnsOf(path), before[l.fileName] + laterNames(l.fileName, from));
        QCOMPARE(rowsOf(path, before[l.fileName]), rows[l.fileName]);
    }
    QCOMPARE(heard.first(), QStringLiteral("PevoViol.DB.") + laterNames(QStringLiteral("PevoViol.DB"))[2]);

    // A second run finds every field and touches no file.
    QHash<QString, QByteArray> bytes;
    for (const schema::LaterFields& l : schema::laterFields())
        bytes[l.fileName] = bytesOf(QDir(folder).filePath(l.fileName));
    QCOMPARE(upgradeFieldSet(folder), 0);
    for (const schema::LaterFields& l : schema::laterFields())
        QCOMPARE(bytesOf(QDir(folder).filePath(l.fileName)), bytes[l.fileName]);
}

void tst_Restructure::fieldSetProblemNamesMorphel()
{
    TestHome home;
    QCOMPARE(fieldSetProblem(home.dataFolder()), QString());
    makeOlderTable(home.dataFolder(), QStringLiteral("RepMain2.DB"), {QStringLiteral("HasOOS")}, 1);
    const QString problem = fieldSetProblem(home.dataFolder());
    QVERIFY2(problem.contains(QLatin1String("HasOOS in RepMain2.DB")) && problem.contains(QLatin1String("Morphel")),
             qPrintable(problem));
    upgradeFieldSet(home.dataFolder());
    QCOMPARE(fieldSetProblem(home.dataFolder()), QString());
}

void tst_Restructure::morphelProgramUpgradesAndEnds()
{
    TestHome home;
    makeOlderFolder(home.dataFolder());
    QProcess morphel;
    morphel.start(QStringLiteral(MORPHEL_EXE), {});
    QVERIFY(morphel.waitForFinished(60000));
    QCOMPARE(morphel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(morphel.exitCode(), 0);
    QCOMPARE(fieldSetProblem(home.dataFolder()), QString());
}

void tst_Restructure::morphelStopsAtAHeldTableAndSaysSo()
{
    TestHome home;
    const QString folder = home.dataFolder();
    makeOlderFolder(folder);
    const QString pevo = QDir(folder).filePath(QStringLiteral("Pevo.DB"));
    const QByteArray before = bytesOf(pevo);
    TableStore store(folder);
    store.attach({QStringLiteral("Pevo")});
    QProcess morphel;
    morphel.start(QStringLiteral(MORPHEL_EXE), {QStringLiteral("--batch")});
    QVERIFY(morphel.waitForFinished(60000));
    QCOMPARE(morphel.exitCode(), 1);
    const QString said = QString::fromUtf8(morphel.readAllStandardError());
    QVERIFY2(said.contains(QLatin1String("Pevo.DB")) && said.contains(QLatin1String("in use")), qPrintable(said));
    // The table before it got its fields; the held one and those after it are untouched.
    const QStringList viol = columnsOf(QDir(folder).filePath(QStringLiteral("PevoViol.DB")));
    const QStringList added = laterNames(QStringLiteral("PevoViol.DB"));
    QCOMPARE(viol.mid(viol.size() - added.size()), added);
    QCOMPARE(bytesOf(pevo), before);
}

void tst_Restructure::morphelWindowShowsFailureAndCloses()
{
    TestHome home;
    const QString folder = home.dataFolder();
    makeOlderFolder(folder);
    TableStore store(folder);
    store.attach({QStringLiteral("PevoViol")});
    MorphelWindow window(folder);
    QSignalSpy finished(&window, &MorphelWindow::finished);
    QCOMPARE(window.size(), QSize(158, 38));
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    window.show();
    QTRY_VERIFY(window.findChild<QLabel*>(QStringLiteral("failure"))->isVisible());
    QVERIFY(window.findChild<QLabel*>(QStringLiteral("failure"))->text().contains(QLatin1String("PevoViol.DB")));
    auto* close = window.findChild<QPushButton*>(QStringLiteral("close"));
    QVERIFY(close->isVisible());
    QTest::keyClick(close, Qt::Key_Space);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), 1);
    QCOMPARE(window.exitCode(), 1);
}

QTEST_MAIN(tst_Restructure)
#include "tst_restructure.moc"
