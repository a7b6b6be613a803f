#pragma once

#include "lifecycle/RevKey.h"
#include "tables/Dataset.h"

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace pevo {

class AssessmentHold;
class TfdmPevo;

// The life of an assessment over the tables: what New, keying, Open, Close and Delete do to
// the data. The main window runs these and does the window's part (pages, caption, enabling).
// On a server, the open assessment is held for this investigator (AssessmentHold): keying and
// Open take it, Close lets go; another investigator's hold refuses them with AssessmentHeld,
// before anything changed.
class Lifecycle {
public:
    explicit Lifecycle(TfdmPevo& dm);
    ~Lifecycle();
    Lifecycle(const Lifecycle&) = delete;
    Lifecycle& operator=(const Lifecycle&) = delete;

    KeySources keySources;
    QString currentSource = QStringLiteral("U");

    // New: a blank record of a new assessment, not saved yet.
    void AppendAssessmentRecord();
    // Keys and saves a new assessment when the name is first entered; false when nothing to do.
    bool CreateAssessmentRecord(const QString& nameField);
    // Open: the picked assessment becomes the open one, restricted and in edit mode.
    struct Opened {
        bool printEnabled = false;
        // The assessment's "Adjust Per Count to Recommended" state; on when none was kept.
        bool adjustPerCount = true;
        QString name;
        std::optional<QString> versionWarning;
    };
    Opened OpenAssessment(const QString& key);
    // Close: writes and discards the calculation log, reopens the assessments unrestricted.
    // The caller closes the pages first (each saves its edits).
    void CloseAssessment();
    // Delete: every record of the assessment in every table, all or nothing. Runs with no
    // assessment open (the window disables Delete while one is).
    void DeleteAssessment(const QString& key);

    void ResetCalculationLog();
    void WriteCalculationLog();
    QString calculationLogPath() const;
    int storedAssessments();

    // The warning for an assessment made by another program version, if any.
    static std::optional<QString> versionWarning(const QString& createdWith, const QString& programVersion);

private:
    // The new assessment as entered before keying, to go back to when keying fails.
    struct Unkeyed {
        bool inserting = false;
        Dataset::Filter filter;
        qint64 bookmark = -2;
        QVariantMap values;
    };
    void keyAndSave(const QString& key, const QString& name);
    Opened openHeld(const QString& key);
    // The hold of a server home, made at its first use; null for a data folder.
    AssessmentHold* hold();
    void letGo();
    // Lets go without a word on failure: after another failure, whose report counts, and after Delete.
    void letGoQuietly() noexcept;
    Unkeyed unkeyed() const;
    void restore(const Unkeyed& u);

    TfdmPevo& m_dm;
    std::unique_ptr<AssessmentHold> m_hold;
    bool m_holdKnown = false;
};

} // namespace pevo
