// Each kind of damage a table file can suffer, done to one table of 10,000 rows made here, then
// rebuilt by the pass: the table afterwards is sound, holds at least every row whose page survived,
// each unchanged, and the damaged file is kept byte for byte. With PEVO_DAMAGE_OUT set, the
// original, every damaged file and its rebuilt table are written there for bench/mendora_vs_recover.sh.
#include "DamagedTable.h"
#include "RecordingInteraction.h"
#include "TestHome.h"

#include "tablerepair/RebuildPass.h"
#include "tablerepair/TableUtil.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace pevo;

namespace {

const QString kTable = QStringLiteral("PevoViol");
constexpr int kRows = 10000;
const QString kIndexCount = QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'");

// Where the fixture's pages are, read once from the intact file.
struct Layout {
    int pageSize = 0;
    int root = 0;
    QList<std::pair<int, int>> leaves; // page, rows
    QList<int> interior;
    QList<int> indexPages;
};

Layout layoutOf(const QString& file)
{
    Layout l;
    l.pageSize = test::scalarOnFile(file, QStringLiteral("PRAGMA page_size")).toInt();
    l.root =
        test::scalarOnFile(file, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'PevoViol'")).toInt();
    const QString name = QStringLiteral("layout");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT pageno, ncell, pagetype, name FROM dbstat ORDER BY pageno"));
        while (q.next()) {
            const int page = q.value(0).toInt();
            const QString type = q.value(2).toString();
            if (q.value(3).toString() != kTable) {
                if (q.value(3).toString() != QLatin1String("sqlite_schema") && page != 1
                    && type != QLatin1String("overflow"))
                    l.indexPages << page;
            } else if (type == QLatin1String("leaf")) {
                l.leaves << std::pair{page, q.value(1).toInt()};
            } else if (type == QLatin1String("internal")) {
                l.interior << page;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return l;
}

void overwrite(QByteArray& f, const Layout& l, int page, char fill)
{
    f.replace(qint64(page - 1) * l.pageSize, l.pageSize, QByteArray(l.pageSize, fill));
}

void flip(QByteArray& f, const Layout& l, int page, int from, int count)
{
    for (int i = 0; i < count; ++i)
        f[qint64(page - 1) * l.pageSize + from + i * 7] = char(f[qint64(page - 1) * l.pageSize + from + i * 7] ^ 0x5a);
}

// The damage done, and the rows whose pages it leaves intact.
int damage(const QString& kind, QByteArray& f, const Layout& l)
{
    int intact = 0;
    for (const auto& leaf : l.leaves)
        intact += leaf.second;
    const auto lost = [&](int page) {
        for (const auto& leaf : l.leaves)
            if (leaf.first == page)
                intact -= leaf.second;
    };
    const int middle = l.leaves[l.leaves.size() / 2].first;
    const int rootHeader = l.root == 1 ? 100 : 0;
    const auto truncateAt = [&](qint64 bytes) {
        f.truncate(bytes);
        for (const auto& leaf : l.leaves)
            if (qint64(leaf.first) * l.pageSize > bytes)
                lost(leaf.first);
    };
    if (kind == QLatin1String("garbage over a leaf")) {
        overwrite(f, l, middle, 'x');
        lost(middle);
    } else if (kind == QLatin1String("zeros over a leaf")) {
        overwrite(f, l, middle, '\0');
        lost(middle);
    } else if (kind == QLatin1String("garbage over an index page")) {
        overwrite(f, l, l.indexPages[l.indexPages.size() / 2], 'x');
    } else if (kind == QLatin1String("zeros over the root page")) {
        overwrite(f, l, l.root, '\0');
    } else if (kind == QLatin1String("garbage over the root page")) {
        overwrite(f, l, l.root, 'x');
    } else if (kind == QLatin1String("zeros over page 1")) {
        overwrite(f, l, 1, '\0');
    } else if (kind == QLatin1String("garbage over the schema")) {
        f.replace(100, l.pageSize - 100, QByteArray(l.pageSize - 100, 'x'));
    } else if (kind == QLatin1String("root cell count halved")) {
        const qint64 at = qint64(l.root - 1) * l.pageSize + rootHeader + 3;
        const int cells = (uchar(f[at]) << 8 | uchar(f[at + 1])) / 2;
        f[at] = char(cells >> 8);
        f[at + 1] = char(cells);
    } else if (kind == QLatin1String("root child pointers point at the root")) {
        const qint64 base = qint64(l.root - 1) * l.pageSize;
        const int cells = uchar(f[base + rootHeader + 3]) << 8 | uchar(f[base + rootHeader + 4]);
        for (int i = 0; i < cells; ++i) {
            const int cell = uchar(f[base + rootHeader + 12 + 2 * i]) << 8 | uchar(f[base + rootHeader + 13 + 2 * i]);
            for (int b = 0; b < 4; ++b)
                f[base + cell + b] = char(l.root >> (24 - 8 * b));
        }
    } else if (kind == QLatin1String("bytes flipped in interior pages")) {
        for (int page : l.interior)
            flip(f, l, page, 0, 40);
    } else if (kind == QLatin1String("bytes flipped in a leaf's header")) {
        flip(f, l, middle, 3, 1); // its count of cells
        flip(f, l, middle, 7, 1); // its count of free bytes
    } else if (kind == QLatin1String("truncated at 50%")) {
        truncateAt(f.size() / 2);
    } else if (kind == QLatin1String("truncated at 90%")) {
        truncateAt(f.size() * 9 / 10);
    } else if (kind == QLatin1String("truncated inside its last page")) {
        truncateAt(f.size() - l.pageSize / 2);
    } else if (kind == QLatin1String("header magic changed")) {
        f.replace(0, 6, "NOTSQL");
    } else if (kind == QLatin1String("header page size changed")) {
        f[16] = char(0x02);
        f[17] = char(0x00);
    }
    return intact;
}

} // namespace

class TestDamageKinds : public QObject {
    Q_OBJECT
    QTemporaryDir m_fixtureDir;
    QByteArray m_fixture;
    QMap<qint64, QString> m_original;
    Layout m_layout;
    QVariant m_indexes;
    QString m_out = qEnvironmentVariable("PEVO_DAMAGE_OUT");

private slots:
    void initTestCase()
    {
        test::TestHome home;
        const QString path = QDir(home.dataFolder()).filePath(QStringLiteral("PevoViol.DB"));
        test::fillTable(path, kTable, kRows);
        m_fixture = test::contentOf(path);
        m_original = test::rowsOf(path, kTable);
        m_layout = layoutOf(path);
        m_indexes = test::scalarOnFile(path, kIndexCount);
        QVERIFY(m_layout.leaves.size() > 10);
        QVERIFY(!m_layout.interior.isEmpty());
        QVERIFY(!m_layout.indexPages.isEmpty());
        if (!m_out.isEmpty())
            test::writeFile(QDir(m_out).filePath(QStringLiteral("original.db")), m_fixture);
    }

    void damageKeepsEveryReadableRow_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind :
             {"garbage over a leaf", "zeros over a leaf", "garbage over an index page", "zeros over the root page",
              "garbage over the root page", "zeros over page 1", "garbage over the schema", "root cell count halved",
              "root child pointers point at the root", "bytes flipped in interior pages",
              "bytes flipped in a leaf's header", "truncated at 50%", "truncated at 90%",
              "truncated inside its last page", "header magic changed", "header page size changed"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void damageKeepsEveryReadableRow()
    {
        QFETCH(QString, kind);
        test::TestHome home;
        const QString path = QDir(home.dataFolder()).filePath(QStringLiteral("PevoViol.DB"));
        QByteArray damaged = m_fixture;
        const int intact = damage(kind, damaged, m_layout);
        test::writeFile(path, damaged);
        const QString outName =
            QString(kind).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        if (!m_out.isEmpty())
            test::writeFile(QDir(m_out).filePath(outName + QStringLiteral(".damaged.db")), damaged);

        test::RecordingInteraction ui;
        RebuildOutcome outcome;
        {
            TBDEUtil util;
            const RebuildDisplay display{[](const QString&) {}, [](int) {}, [](const QString&) {}};
            outcome = rebuildTables(home.dataFolder(), util, ui, display);
        }
        QVERIFY2(outcome.unsalvaged == 0, qPrintable(ui.kindsAndTexts().join('|')));
        QCOMPARE(test::scalarOnFile(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const QMap<qint64, QString> rebuilt = test::rowsOf(path, kTable);
        QVERIFY2(
            rebuilt.size() >= intact,
            qPrintable(QStringLiteral("%1 of %2: ").arg(rebuilt.size()).arg(intact) + ui.kindsAndTexts().join('|')));
        for (auto it = rebuilt.cbegin(); it != rebuilt.cend(); ++it)
            QCOMPARE(it.value(), m_original.value(it.key()));
        QCOMPARE(test::contentOf(path + QStringLiteral(".damaged")), damaged);
        if (!m_out.isEmpty())
            test::writeFile(QDir(m_out).filePath(outName + QStringLiteral(".mendora.db")), test::contentOf(path));
        // Rows lost are told; none are when every row's page survived.
        QCOMPARE(outcome.rowsLost > 0, rebuilt.size() < m_original.size());
        // The indexes are made again.
        QCOMPARE(test::scalarOnFile(path, kIndexCount), m_indexes);
    }
};

QTEST_GUILESS_MAIN(TestDamageKinds)
#include "tst_damagekinds.moc"
