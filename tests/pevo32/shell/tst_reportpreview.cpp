// The Pevo Report Viewer on a laid-out report: the page indicator, the window's size and the
// print dialog's file name; the report details of the user's settings.
#include "RecordingInteraction.h"
#include "ReportFixture.h"
#include "TestHome.h"

#include "paths/UserSettings.h"
#include "reportlayout/TdmReport.h"
#include "shell/ReportDetails.h"
#include "shell/ReportPreview.h"
#include "tables/TableStore.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

class TstReportPreview : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // Built and laid out once in init for each test, then shared by every preview the test opens.
    std::unique_ptr<report::TdmReport> m_report;
    QPrinter m_printer;
    // Records the messages and windows the preview raises.
    RecordingInteraction m_ui;

    // Opens a viewer on the shared report, printer and data folder, with Reports/R.PDF under the
    // test home as the suggested file. It shows the viewer and processes events so the pages are
    // set before any check.
    std::unique_ptr<TfReportPreview> preview()
    {
        auto p = std::make_unique<TfReportPreview>(*m_report, m_printer, m_home->path(QStringLiteral("Reports/R.PDF")),
                                                   m_home->dataFolder(), m_ui);
        p->show();
        QCoreApplication::processEvents();
        return p;
    }
    // Reads the text of the "pageNumber" label.
    static QString shown(const TfReportPreview& p)
    {
        return p.findChild<QLabel*>(QStringLiteral("pageNumber"))->text();
    }

private slots:
    // Runs before each test: a fresh home holding one subject K1 with eight violations, read into
    // a report and laid out.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        TableStore store(m_home->dataFolder());
        addReportSubject(store, QStringLiteral("K1"));
        for (int i = 0; i < 8; ++i)
            addReportViolation(store, QStringLiteral("K1"), QStringLiteral("V%1").arg(i));
        m_report = std::make_unique<report::TdmReport>(report::readReportRows(store, QStringLiteral("K1")),
                                                       report::ReportOptions{});
        m_report->layout();
    }
    // Runs after each test and releases the report before the home.
    void cleanup()
    {
        m_report.reset();
        m_home.reset();
    }

    void pageIndicatorFollowsEveryMove_data()
    {
        // Each move is the object name of one QAction on the preview.
        QTest::addColumn<QStringList>("moves");
        QTest::newRow("next") << QStringList{"nextPage", "nextPage"};
        QTest::newRow("last, previous") << QStringList{"lastPage", "previousPage"};
        QTest::newRow("next, zoom in") << QStringList{"nextPage", "nextPage", "zoomIn", "zoomIn"};
        QTest::newRow("last, whole page, first") << QStringList{"lastPage", "fitPage", "firstPage"};
    }
    void pageIndicatorFollowsEveryMove()
    {
        QFETCH(QStringList, moves);
        auto p = preview();
        QVERIFY(p->pageCount() >= 3);
        for (const QString& move : moves) {
            p->findChild<QAction*>(move)->trigger();
            QCoreApplication::processEvents();
            // After every move, the label must read "Page N of M", where N is the view's current
            // page.
            QCOMPARE(shown(*p), QStringLiteral("Page %1 of %2").arg(p->view()->currentPage()).arg(p->pageCount()));
        }
        QVERIFY(p->view()->currentPage() >= 1);
    }

    void pageDownKeyMovesTheIndicator()
    {
        auto p = preview();
        p->activateWindow();
        // Two PageDown presses from page 1 are expected to reach page 3.
        QTest::keyClick(p.get(), Qt::Key_PageDown);
        QTest::keyClick(p.get(), Qt::Key_PageDown);
        QCOMPARE(p->view()->currentPage(), 3);
        QCOMPARE(shown(*p), QStringLiteral("Page 3 of %1").arg(p->pageCount()));
    }

    void fitsTheScreenAndKeepsItsSize()
    {
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        // The stored size is three times the screen, so the viewer has to shrink to fit the
        // available area.
        setUserSetting(QStringLiteral("ReportViewerSize"),
                       QStringLiteral("%1x%2").arg(screen.width() * 3).arg(screen.height() * 3));
        {
            auto p = preview();
            QVERIFY(p->width() <= screen.width() && p->height() <= screen.height());
            // Resizing and then accepting is expected to store 500 × 400, which the next preview
            // opens with.
            p->resize(500, 400);
            p->accept();
        }
        auto again = preview();
        QCOMPARE(again->size(), QSize(500, 400));
    }

    void printToFileSuggestsTheSavedName()
    {
        auto p = preview();
        QString offered;
        // Replaces the dialog's exec: reads the "filename" field of the print dialog if there is
        // one and rejects, so nothing prints.
        p->exec = [&](QDialog& d) {
            if (auto* file = d.findChild<QLineEdit*>(QStringLiteral("filename")))
                offered = file->text();
            return int(QDialog::Rejected);
        };
        p->printReport();
        QCOMPARE(offered, m_home->path(QStringLiteral("Reports/R.PDF")));
    }

    // Preferences > Report Details shows and keeps the agency name and web address.
    void reportDetailsInTheUserSettings()
    {
        // Fresh settings are expected to hold no agency name.
        QCOMPARE(report::reportOptionsFromSettings().agencyName, QString());
        // The surrounding spaces are expected to be trimmed before saving.
        QVERIFY(report::saveReportDetails(QStringLiteral(" Office of Penalty Review "),
                                          QStringLiteral("https://example.gov/p ")));
        const report::ReportOptions o = report::reportOptionsFromSettings();
        QCOMPARE(o.agencyName, QStringLiteral("Office of Penalty Review"));
        QCOMPARE(o.webAddress, QStringLiteral("https://example.gov/p"));
        // The dialog is expected to load the saved values into its fields.
        TfReportDetails dialog;
        QCOMPARE(dialog.agencyName()->text(), o.agencyName);
        QCOMPARE(dialog.webAddress()->text(), o.webAddress);
    }
};

QTEST_MAIN(TstReportPreview)
#include "tst_reportpreview.moc"
