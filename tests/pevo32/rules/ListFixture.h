/*
 * Sets up list-page tests by writing rows straight into the SQLite table files before the data
 * module starts. It then opens one assessment for editing, with the new-violation fill installed
 * and case flags set from its case type. Helpers read results through the data module's
 * qPevoViolUS dataset or directly from the files, so a test can compare what is offered with what
 * is stored. storeViolation has to run before open(), which inserts the assessment and starts the
 * data module.
 */
#pragma once

#include "DataModuleFixture.h"
#include "rules/ListRules.h"
#include "tables/Dataset.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace pevo::test {

// Rows of a statement run directly on one table file, each as its values in text.
inline QList<QStringList> rowsOnFile(const QString& file, const QString& sql)
{
    QList<QStringList> rows;
    // A fixed connection name. The inner block destroys the database handle and query before
    // removeDatabase, which Qt needs to release the connection cleanly.
    const QString name = QStringLiteral("list-fixture-connection");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // qFatal aborts the whole run when the file will not open or the statement fails.
        if (!db.open())
            qFatal("cannot open %s", qPrintable(file));
        QSqlQuery q(db);
        if (!q.exec(sql))
            qFatal("%s failed", qPrintable(sql));
        while (q.next()) {
            QStringList r;
            // Each column is read as text, so a NULL value comes back as an empty string.
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i).toString();
            rows << r;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

inline QString sqlText(const QString& s)
{
    // Doubles every single quote and wraps the result in quotes.
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// A data folder from the shipped data with one assessment open, as the program holds it.
struct ListFixture : DataModuleFixture {
    // The apostrophe and space in the key make every statement here rely on sqlText's quoting.
    static constexpr const char* kKey = "K'EY 1";

    // A stored violation of the assessment (before open()).
    void storeViolation(const QString& vkey, const QString& section1,
                        const QString& dateRange = QStringLiteral("After 9/27/2007"))
    {
        // The stored violation has 1 discovered, 1 checked and 1 documented. An empty vkey or
        // dateRange is written as NULL, not as an empty string.
        execOnFile(
            file(QStringLiteral("PevoViol.DB")),
            QStringLiteral("INSERT INTO PevoViol (REVKEY, VKEY, SECTION1_F, VIOLDSCV, VIOLCHKD, DOCUMENTED, DateRange) "
                           "VALUES (%1, %2, %3, 1, 1, 1, %4)")
                .arg(sqlText(QString::fromLatin1(kKey)), vkey.isEmpty() ? QStringLiteral("NULL") : sqlText(vkey),
                     sqlText(section1), dateRange.isEmpty() ? QStringLiteral("NULL") : sqlText(dateRange)));
    }

    void open(const QString& caseType, const QString& source = QStringLiteral("U"), double assessed = 0)
    {
        // assessed goes in through a second arg because the three-argument arg call takes only
        // strings. An empty caseType is stored as NULL.
        execOnFile(file(QStringLiteral("Pevo.DB")),
                   QStringLiteral("INSERT INTO Pevo (REVKEY, NAME, RESERVED4, CASETYPE, SOURCE, ASSESSED) "
                                  "VALUES (%1, 'ACME', '0', %2, %3, %4)")
                       .arg(sqlText(QString::fromLatin1(kKey)),
                            caseType.isEmpty() ? QStringLiteral("NULL") : sqlText(caseType), sqlText(source))
                       .arg(assessed));
        start();
        installNewViolationFill(dm);
        state.CurrentRevKey = QString::fromLatin1(kKey);
        // Only case types G, X and E set a flag; any other type leaves all three false.
        state.flags.HHGCase = caseType == QLatin1String("G");
        state.flags.HHGSafetyCase = caseType == QLatin1String("X");
        state.flags.IndividualCase = caseType == QLatin1String("E");
        dm.tPevo.setFilter({{QStringLiteral("REVKEY"), state.CurrentRevKey}});
        dm.tPevo.open();
        dm.tPevo.edit();
    }

    QStringList offered()
    {
        QStringList keys;
        Dataset& q = dm.qPevoViolUS;
        for (int r = 0; r < q.recordCount(); ++r) {
            // Moves the dataset's current record through every row, so it ends on the last one.
            q.moveTo(r);
            keys << q.str(QStringLiteral("VKEY"));
        }
        return keys;
    }

    // VKEY and SECTION1_F of the assessment's stored violations, in key order.
    QList<QStringList> storedViolations() const
    {
        // coalesce turns NULL keys and sections into empty strings, and Record breaks ties between
        // equal keys.
        return rowsOnFile(
            file(QStringLiteral("PevoViol.DB")),
            QStringLiteral("SELECT coalesce(VKEY, ''), coalesce(SECTION1_F, '') FROM PevoViol WHERE REVKEY = %1 "
                           "ORDER BY VKEY, Record")
                .arg(sqlText(QString::fromLatin1(kKey))));
    }

    QVariant stored(const QString& vkey, const QString& field) const
    {
        // The field name goes in double quotes as a column identifier rather than through sqlText.
        return scalarOnFile(file(QStringLiteral("PevoViol.DB")),
                            QStringLiteral("SELECT \"%1\" FROM PevoViol WHERE REVKEY = %2 AND VKEY = %3")
                                .arg(field, sqlText(QString::fromLatin1(kKey)), sqlText(vkey)));
    }
};

} // namespace pevo::test
