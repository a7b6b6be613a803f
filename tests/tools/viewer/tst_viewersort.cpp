/*
 * Tests two free functions on the viewer's query text: sortedQueryText, which gives the text one
 * "Order by" line for a clicked column, and sortOrderOf, which reads that line's direction back.
 * Each data row starts from a select line and applies its clicks in turn. After each click, the
 * text must be exactly the select line, a newline and the expected order line, and sortOrderOf
 * must agree with the line's ASC or DESC ending.
 */
#include "SortClause.h"

#include <QTest>

using namespace pevo;

// The query text after a series of clicks on column titles.
class TstViewerSort : public QObject {
    Q_OBJECT

private slots:
    // The rows fix the rules of clicking. The first click is ascending, the same column
    // alternates, and another column takes the direction opposite to the last. A name holding
    // upper-case "ASC" starts descending, as CASCADE does, while "Casc" does not, and "DESC" in a
    // name changes nothing.
    void clicks_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("orderLines");

        const QString pevo = QStringLiteral("Select * from \"Pevo\"");
        QTest::newRow("first click ascending") << pevo << QStringList{"NAME"} << QStringList{"Order by \"NAME\" ASC"};
        QTest::newRow("same column alternates")
            << pevo << QStringList{"NAME", "NAME", "NAME"}
            << QStringList{"Order by \"NAME\" ASC", "Order by \"NAME\" DESC", "Order by \"NAME\" ASC"};
        QTest::newRow("another column takes the other direction")
            << pevo << QStringList{"NAME", "REVKEY", "CASETYPE"}
            << QStringList{"Order by \"NAME\" ASC", "Order by \"REVKEY\" DESC", "Order by \"CASETYPE\" ASC"};
        QTest::newRow("column with ASC first is descending")
            << pevo << QStringList{"CASCADE", "CASCADE"}
            << QStringList{"Order by \"CASCADE\" DESC", "Order by \"CASCADE\" ASC"};
        QTest::newRow("ASC in lower case is no ASC")
            << pevo << QStringList{"Casc"} << QStringList{"Order by \"Casc\" ASC"};
        QTest::newRow("column with DESC alternates")
            << pevo << QStringList{"DESCRIPTION", "DESCRIPTION", "DESCRIPTION"}
            << QStringList{"Order by \"DESCRIPTION\" ASC", "Order by \"DESCRIPTION\" DESC",
                           "Order by \"DESCRIPTION\" ASC"};
        QTest::newRow("column with both ASC and DESC")
            << pevo << QStringList{"ASC_DESC", "ASC_DESC"}
            << QStringList{"Order by \"ASC_DESC\" DESC", "Order by \"ASC_DESC\" ASC"};
        // The select line is never taken for the order line.
        QTest::newRow("table named Orders") << QStringLiteral("Select * from \"Orders\"") << QStringList{"Qty", "Qty"}
                                            << QStringList{"Order by \"Qty\" ASC", "Order by \"Qty\" DESC"};
        // A double quote inside the name is doubled inside the quoted identifier: A"B becomes
        // "A""B".
        QTest::newRow("column name with a quote")
            << pevo << QStringList{"A\"B"} << QStringList{"Order by \"A\"\"B\" ASC"};
    }
    void clicks()
    {
        QFETCH(QString, select);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, orderLines);
        QString text = select;
        for (int i = 0; i < columns.size(); ++i) {
            // Each result is fed to the next click, so comparing with one order line shows the old
            // line is replaced, never added to.
            text = sortedQueryText(text, columns[i]);
            QCOMPARE(text, select + QLatin1Char('\n') + orderLines[i]);
            QCOMPARE(sortOrderOf(text),
                     orderLines[i].endsWith(QLatin1String(" DESC")) ? Qt::DescendingOrder : Qt::AscendingOrder);
        }
    }

    void noOrderLineIsAscending()
    {
        // A text with no order line reads as ascending.
        QCOMPARE(sortOrderOf(QStringLiteral("Select * from \"Orders\"")), Qt::AscendingOrder);
    }
};

QTEST_GUILESS_MAIN(TstViewerSort)
#include "tst_viewersort.moc"
