#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;

namespace pevo {

// The help: HTML pages shipped inside the program, with a contents tree, an index of every
// section heading and the page itself.
class TfHelp : public QWidget {
    Q_OBJECT
public:
    explicit TfHelp(QWidget* parent = nullptr);

    // Shows a page ("subject.html", optionally with "#section"); the contents when empty.
    void showTopic(const QString& topic = QString());

    struct Topic {
        QString title;
        QString page;
    };
    // The pages in reading order, as the contents list them.
    static QList<Topic> contentsTopics();
    static QUrl pageUrl(const QString& topic);

    QTextBrowser* browser() const { return m_browser; }
    QTreeWidget* contents() const { return m_contents; }
    QListWidget* index() const { return m_index; }
    QLineEdit* indexFilter() const { return m_filter; }
    QTabWidget* tabs() const { return m_tabs; }

private:
    void buildIndex();
    void filterIndex(const QString& text);
    void syncContents(const QUrl& url);

    QTabWidget* m_tabs;
    QTreeWidget* m_contents;
    QListWidget* m_index;
    QLineEdit* m_filter;
    QTextBrowser* m_browser;
};

} // namespace pevo
