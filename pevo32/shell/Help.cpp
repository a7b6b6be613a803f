/*
 * Makes the help window from HTML pages kept in the resources under :/help. The Contents tab lists
 * contentsTopics in order. The Index tab is built once, at construction, from the headings of
 * those same pages, and is filtered by the words typed above it. Both tabs, the filter's Enter and
 * the toolbar all go through showTopic, which sets the browser's source. The browser's
 * sourceChanged then runs syncContents to mark the matching Contents entry.
 */
#include "shell/Help.h"

#include "shell/ShellIcons.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pevo {

namespace {
// URLs use the qrc scheme, while file reads use the ":/help/" path; both name the same resource
// folder.
const QString kRoot = QStringLiteral("qrc:/help/");
// This role holds an item's page name, and for index entries the page's anchor as well.
constexpr int kTopicRole = Qt::UserRole + 1;

QString plain(const QString& html)
{
    QTextDocument d;
    d.setHtml(html);
    // Tags and entities are dropped and whitespace is collapsed: "<b>Fine</b>\n  page" gives "Fine
    // page".
    return d.toPlainText().simplified();
}
} // namespace

QList<TfHelp::Topic> TfHelp::contentsTopics()
{
    return {
        {QStringLiteral("Welcome to Pevo"), QStringLiteral("index.html")},
        {QStringLiteral("Your first assessment, step by step"), QStringLiteral("start.html")},
        {QStringLiteral("New, Open, Close and Delete"), QStringLiteral("assessments.html")},
        {QStringLiteral("Subject page"), QStringLiteral("subject.html")},
        {QStringLiteral("Violation List page"), QStringLiteral("list.html")},
        {QStringLiteral("Violation Criteria page"), QStringLiteral("criteria.html")},
        {QStringLiteral("Fine page"), QStringLiteral("fine.html")},
        {QStringLiteral("The memo"), QStringLiteral("memo.html")},
        {QStringLiteral("Printing the report"), QStringLiteral("print.html")},
        {QStringLiteral("Importing reviews"), QStringLiteral("import.html")},
        {QStringLiteral("Backup, Archive and Restore"), QStringLiteral("backup.html")},
        {QStringLiteral("Tools and preferences"), QStringLiteral("tools.html")},
        {QStringLiteral("Every command"), QStringLiteral("commands.html")},
        {QStringLiteral("Messages and what to do"), QStringLiteral("messages.html")},
    };
}

QUrl TfHelp::pageUrl(const QString& topic)
{
    // An empty topic opens index.html; a topic may carry a "#anchor" from the index.
    return QUrl(kRoot + (topic.isEmpty() ? QStringLiteral("index.html") : topic));
}

TfHelp::TfHelp(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fHelp"));
    setWindowTitle(QStringLiteral("Pevo Help"));
    setWindowIcon(shellIcon(ShellIcon::Help));
    resize(980, 680);

    m_contents = new QTreeWidget(this);
    m_contents->setObjectName(QStringLiteral("tvContents"));
    m_contents->setHeaderHidden(true);
    m_contents->setRootIsDecorated(false);
    m_contents->setStyleSheet(QStringLiteral("QTreeWidget::item { padding: 3px 2px; }"));
    for (const Topic& t : contentsTopics()) {
        auto* item = new QTreeWidgetItem(m_contents, {t.title});
        item->setData(0, kTopicRole, t.page);
    }
    connect(m_contents, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { showTopic(item->data(0, kTopicRole).toString()); });
    connect(m_contents, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { showTopic(item->data(0, kTopicRole).toString()); });

    auto* indexPane = new QWidget(this);
    m_filter = new QLineEdit(indexPane);
    m_filter->setObjectName(QStringLiteral("edIndex"));
    m_filter->setPlaceholderText(QStringLiteral("Type a word to look for"));
    m_filter->setClearButtonEnabled(true);
    m_index = new QListWidget(indexPane);
    m_index->setObjectName(QStringLiteral("lbIndex"));
    auto* indexLayout = new QVBoxLayout(indexPane);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    indexLayout->addWidget(m_filter);
    indexLayout->addWidget(m_index, 1);
    connect(m_filter, &QLineEdit::textChanged, this, &TfHelp::filterIndex);
    // Enter in the filter opens the first entry still shown, and does nothing when every entry is
    // hidden.
    connect(m_filter, &QLineEdit::returnPressed, this, [this] {
        for (int i = 0; i < m_index->count(); ++i)
            if (!m_index->item(i)->isHidden()) {
                m_index->setCurrentRow(i);
                showTopic(m_index->item(i)->data(kTopicRole).toString());
                return;
            }
    });
    connect(m_index, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { showTopic(item->data(kTopicRole).toString()); });
    connect(m_index, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showTopic(item->data(kTopicRole).toString()); });

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(m_contents, QStringLiteral("Contents"));
    m_tabs->addTab(indexPane, QStringLiteral("Index"));

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("tbPage"));
    m_browser->setOpenExternalLinks(false);
    // Relative image and link names in the pages are looked up inside the help resource folder.
    m_browser->setSearchPaths({QStringLiteral(":/help")});
    m_browser->document()->setDocumentMargin(14);
    QFile css(QStringLiteral(":/help/style.css"));
    // Without the stylesheet, the pages show with the browser's default styles.
    if (css.open(QIODevice::ReadOnly))
        m_browser->document()->setDefaultStyleSheet(QString::fromUtf8(css.readAll()));
    connect(m_browser, &QTextBrowser::sourceChanged, this, &TfHelp::syncContents);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbHelp"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* back = bar->addAction(QStringLiteral("Back"), m_browser, &QTextBrowser::backward);
    back->setShortcut(QKeySequence::Back);
    QAction* forward = bar->addAction(QStringLiteral("Forward"), m_browser, &QTextBrowser::forward);
    forward->setShortcut(QKeySequence::Forward);
    bar->addAction(QStringLiteral("Contents"), this, [this] { showTopic(); });
    // Back and Forward start disabled, then follow whether the browser has history in that
    // direction.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    auto* close = new QAction(this);
    // Escape closes the help window through an action added to the widget itself.
    close->setShortcut(Qt::Key_Escape);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    auto* split = new QSplitter(this);
    split->addWidget(m_tabs);
    split->addWidget(m_browser);
    // Extra width goes to the page, with the tabs starting at 260 px.
    split->setStretchFactor(1, 1);
    split->setSizes({260, 720});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);

    // The index is built before the first page loads; showTopic() with no topic opens the welcome
    // page.
    buildIndex();
    showTopic();
}

void TfHelp::showTopic(const QString& topic) { m_browser->setSource(pageUrl(topic)); }

void TfHelp::buildIndex()
{
    // Every section heading of every page is an index entry.
    static const QRegularExpression heading(QStringLiteral("<h([123])[^>]*>(?:<a name=\"([^\"]+)\"></a>)?(.*?)</h\\1>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    struct Entry {
        QString text, topic;
    };
    QList<Entry> entries;
    for (const Topic& t : contentsTopics()) {
        QFile f(QStringLiteral(":/help/") + t.page);
        // A page that cannot be read gives no entries.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString html = QString::fromUtf8(f.readAll());
        for (auto it = heading.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            const QString text = plain(m.captured(3));
            if (text.isEmpty())
                continue;
            const QString anchor = m.captured(2);
            // A level-1 heading stands alone; lower levels add the topic title. An h2 "Totals"
            // with anchor "tot" on fine.html gives "Totals (Fine page)", which opens
            // "fine.html#tot".
            entries.append(
                {m.captured(1) == QLatin1String("1") ? text : text + QStringLiteral(" (") + t.title + QLatin1Char(')'),
                 anchor.isEmpty() ? t.page : t.page + QLatin1Char('#') + anchor});
        }
    }
    // Sorted without regard to case; std::sort is not stable, so entries with equal text may come
    // in any order.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.text.compare(b.text, Qt::CaseInsensitive) < 0; });
    for (const Entry& e : entries) {
        auto* item = new QListWidgetItem(e.text, m_index);
        item->setData(kTopicRole, e.topic);
    }
}

void TfHelp::filterIndex(const QString& text)
{
    // Every typed word must appear somewhere in the entry, in any order and case: "fine total"
    // matches "Totals (Fine page)". Empty text hides nothing.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < m_index->count(); ++i) {
        QListWidgetItem* item = m_index->item(i);
        bool match = true;
        for (const QString& w : words)
            match = match && item->text().contains(w, Qt::CaseInsensitive);
        item->setHidden(!match);
    }
}

void TfHelp::syncContents(const QUrl& url)
{
    // Only the file name is compared, with any anchor dropped, so a page opened from the index
    // still marks its Contents entry.
    const QString page = url.fileName();
    for (int i = 0; i < m_contents->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_contents->topLevelItem(i);
        if (item->data(0, kTopicRole).toString() == page) {
            // The tree's signals are blocked while its current item moves, so no handler connected
            // to them runs; with no match, the Contents selection stays as it was.
            const QSignalBlocker block(m_contents);
            m_contents->setCurrentItem(item);
            return;
        }
    }
}

} // namespace pevo
