/*
 * Maps a window to its help page by the window's object name. The window in front is tried first,
 * then the page the main window shows. An empty string comes back when neither name is in the
 * table.
 */
#include "shell/HelpTopics.h"

#include <QHash>
#include <QWidget>

namespace pevo {

namespace {

// Looks the object name up in a fixed table that is built once, on the first call. A null widget
// or a name not in the table gives an empty string. Several names may share a page, and some point
// at a section after '#'.
QString topicOf(const QWidget* w)
{
    static const QHash<QString, QString> topics{
        {QStringLiteral("TfSubject"), QStringLiteral("subject.html")},
        {QStringLiteral("TfSinCRType"), QStringLiteral("subject.html")},
        {QStringLiteral("TfList"), QStringLiteral("list.html")},
        {QStringLiteral("TfListTolvo"), QStringLiteral("list.html#imported")},
        {QStringLiteral("fHHGSafetyCriteria"), QStringLiteral("criteria.html")},
        {QStringLiteral("fFine"), QStringLiteral("fine.html")},
        {QStringLiteral("fMemoPad"), QStringLiteral("memo.html")},
        {QStringLiteral("fSelSubject"), QStringLiteral("assessments.html#list")},
        {QStringLiteral("fImport"), QStringLiteral("import.html")},
        {QStringLiteral("fDravikImport"), QStringLiteral("import.html#inspections")},
        {QStringLiteral("fBra"), QStringLiteral("backup.html#backup")},
        {QStringLiteral("TfGetPath2"), QStringLiteral("backup.html#backup")},
        {QStringLiteral("fRestore"), QStringLiteral("backup.html#restore")},
        {QStringLiteral("TfReportPreview"), QStringLiteral("print.html#viewer")},
        {QStringLiteral("TfCritEd"), QStringLiteral("tools.html#criteriaeditor")},
    };
    return w ? topics.value(w->objectName()) : QString();
}

} // namespace

QString helpTopicFor(const QWidget* front, const QWidget* page)
{
    // A known front window wins. For example, a front window named fMemoPad gives memo.html
    // whatever the page is, while an unlisted dialog falls through to the page's topic.
    if (const QString topic = topicOf(front); !topic.isEmpty())
        return topic;
    return topicOf(page);
}

} // namespace pevo
