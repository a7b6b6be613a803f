/*
 * Tests the About box and the help window through the real main window and the TfHelp widget. The
 * About test runs the modal dialog through LifecycleWindow's script hook, records its texts and
 * closes it with Return on its default button. The help window is opened three ways and must
 * always start on index.html. Every contents entry is clicked, and the index is searched by a
 * word. Last, every HTML page under the :/help resource is scanned so that each href points to an
 * existing resource file and each #fragment to a matching name attribute.
 */
#include "LifecycleWindow.h"
#include "WindowParts.h"

#include "shell/About.h"
#include "shell/Help.h"
#include "version/ProgramVersion.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

using namespace pevo;
using test::LifecycleWindow;

class TstHelpAbout : public QObject {
    Q_OBJECT
private slots:
    void aboutBox();
    void helpOpens_data();
    void helpOpens();
    void helpContentsAndIndex();
    void everyHelpLinkLeadsToAPage();
};

void TstHelpAbout::aboutBox()
{
    LifecycleWindow w;
    QString caption, build, support;
    bool closed = false;
    // The script runs while the dialog is modal, so the values are copied into locals and checked
    // after trigger returns; a failed QVERIFY here leaves only the lambda.
    w.script = [&](QDialog& d) {
        auto& about = dynamic_cast<TfAbout&>(d);
        caption = about.windowTitle();
        build = about.versionLabel()->text();
        support = about.supportLabel()->text();
        QVERIFY(about.okButton()->isDefault());
        QTest::keyClick(about.okButton(), Qt::Key_Return);
        // This is read after Return, so it shows whether the default OK button really closed the
        // box.
        closed = !about.isVisible();
    };
    pevo::test::action(*w.main, "AboutPevo1")->trigger();
    QCOMPARE(caption, QStringLiteral("About Pevo v4 (Public)"));
    QCOMPARE(build, QStringLiteral("Build Number 4.0.0.43"));
    // This ties the shown build to fileVersion(), so the literal above and the version source must
    // agree.
    QCOMPARE(build, QStringLiteral("Build Number ") + fileVersion());
    QCOMPARE(support, QStringLiteral("There is NO OFFICIAL SUPPORT for the PUBLIC VERSION of this software."));
    QVERIFY(closed);
}

void TstHelpAbout::helpOpens_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("F1") << "F1";
    QTest::newRow("Help button") << "button";
    QTest::newRow("menu item") << "menu";
}

void TstHelpAbout::helpOpens()
{
    QFETCH(QString, how);
    LifecycleWindow w;
    TfPevo& m = *w.main;
    QCOMPARE(pevo::test::action(m, "ContentsandIndex1")->shortcut(), QKeySequence(Qt::Key_F1));
    if (how == QLatin1String("F1")) {
        // The window is made active first so the F1 key press reaches its shortcut.
        QApplication::setActiveWindow(&m);
        QTest::keyClick(&m, Qt::Key_F1);
    } else if (how == QLatin1String("button")) {
        pevo::test::action(m, "tbtnHelp")->trigger();
    } else {
        pevo::test::action(m, "ContentsandIndex1")->trigger();
    }
    // Null until some help command has opened the window.
    TfHelp* help = w.commands->helpWindow();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QCOMPARE(help->windowTitle(), QStringLiteral("Pevo Help"));
    QCOMPARE(help->browser()->source(), TfHelp::pageUrl(QStringLiteral("index.html")));
    QVERIFY(help->browser()->toPlainText().contains(QLatin1String("Pevo")));
}

void TstHelpAbout::helpContentsAndIndex()
{
    TfHelp help;
    help.show();
    // Every contents entry opens a page with a title of its own.
    for (int i = 0; i < help.contents()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = help.contents()->topLevelItem(i);
        const QRect r = help.contents()->visualItemRect(item);
        QTest::mouseClick(help.contents()->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(help.browser()->source(), TfHelp::pageUrl(TfHelp::contentsTopics().at(i).page));
        QVERIFY2(help.browser()->documentTitle().startsWith(QLatin1String("Pevo")), qPrintable(item->text(0)));
    }
    // The index finds a heading by a word of it, and Enter opens it.
    help.tabs()->setCurrentIndex(1);
    QTest::keyClicks(help.indexFilter(), QStringLiteral("delete"));
    bool found = false;
    // Any visible item containing "Delet" counts, so both "Delete" and "Deleting" headings match.
    for (int i = 0; i < help.index()->count(); ++i)
        found = found
            || (!help.index()->item(i)->isHidden() && help.index()->item(i)->text().contains(QLatin1String("Delet")));
    QVERIFY(found);
    // Enter in the filter box opens a page, and the deleting heading must lead to
    // assessments.html.
    QTest::keyClick(help.indexFilter(), Qt::Key_Return);
    QCOMPARE(help.browser()->source().fileName(), QStringLiteral("assessments.html"));
}

void TstHelpAbout::everyHelpLinkLeadsToAPage()
{
    // Group 1 is the path before any '#', and group 2 is the optional fragment.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)(?:#([^\"]*))?\""));
    QStringList pages, files;
    // Only HTML files count as pages to scan, while every resource file, images included, counts
    // as a valid link target.
    for (QDirIterator it(QStringLiteral(":/help"), {QStringLiteral("*.html")}); it.hasNext();)
        pages << QFileInfo(it.next()).fileName();
    for (QDirIterator it(QStringLiteral(":/help")); it.hasNext();)
        files << QFileInfo(it.next()).fileName();
    for (const TfHelp::Topic& t : TfHelp::contentsTopics())
        QVERIFY2(pages.contains(t.page), qPrintable(t.page));
    for (const QString& page : pages) {
        QFile f(QStringLiteral(":/help/") + page);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        for (auto it = href.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            // A link such as "#top" has an empty path, so it points back into the page itself.
            const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
            QVERIFY2(files.contains(target), qPrintable(page + QStringLiteral(" -> ") + target));
            // A fragment is accepted only if the target contains name="fragment" exactly; an
            // anchor given only by id would fail this check.
            if (!m.captured(2).isEmpty()) {
                QFile t(QStringLiteral(":/help/") + target);
                QVERIFY(t.open(QIODevice::ReadOnly));
                QVERIFY2(QString::fromUtf8(t.readAll()).contains(QStringLiteral("name=\"%1\"").arg(m.captured(2))),
                         qPrintable(page + QStringLiteral(" -> ") + m.captured(0)));
            }
        }
    }
}

// QTEST_MAIN is used rather than the GUI-less form because these tests build widgets.
QTEST_MAIN(TstHelpAbout)
#include "tst_helpabout.moc"
