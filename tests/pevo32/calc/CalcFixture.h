#pragma once

#include "DataModuleFixture.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace pevo::test {

// The stored facts of an assessment, as the Subject page leaves them.
struct Subject {
    QString revType = QStringLiteral("C");
    QString caseType = QStringLiteral("F");
    int history = 0;
    int goodFaith = 0;
    int culpability = 0;
    double revenue = 10'000'000;
    QVariant sbrefa = false; // invalid: no choice stored
    bool grUnknown = false;
    int reduceMax = 77; // a previous run's value
};

// One violation as the list and criteria pages leave it. Extent comes from the counts:
// 1 discovered of 20 checked is "Low" (5 points).
struct Violation {
    QString type = {};
    int circumstances = 0;
    int gravity = 0;
    int harm = 0;
    int compensation = 0;
    int discovered = 1;
    int checked = 20;
    int documented = 1;
    QString section1 = {};
    QString section2 = {};
    bool s222 = false;
    bool fatal = false;
    bool zero = false;
    bool statutory = false; // as stored before the run
    QString notes = {};
    QString tag = {};  // marks a row for a test trigger
    QString vkey = {}; // catalogue key; empty: one made up in table order
};

// A score an office added to a criterion table with the criteria editor (of HHGCrit: for
// `criterion` "M" or "P").
struct CriterionScore {
    QString table;
    int score = 0;
    QString criterion = {};
};

// A fresh data folder from the shipped tables plus a few penalty ranges made for the tests, and
// the criterion scores a test adds:
//   TR01 1,000..2,000 (U 500)   TR02 1,000..1,100 (U 500)   TW01 1,000..11,000 (U 500)
//   TC01 1,000..5,000 (U 500, CAPREG 9,000)   TT01 12,345..20,000 (U 500)
//   TZ01 statutory 1,000..5,000 (U 0)   TH01 3e9..4e9, too large for the tables
// With PEVO_TEST_SERVER the folder is built the same way, then copied into a fresh database
// there, and folder() names that database.
class CalcFolder {
public:
    explicit CalcFolder(const QList<CriterionScore>& addedScores = {});
    QString folder() const { return m_data->location(); }
    // A table's file (files only: PEVO_FILES_ONLY).
    QString file(const QString& table) const;

    void addAssessment(const QString& key, const Subject& s, const QList<Violation>& violations);
    // Tweaks of the shipped tables: "drop:<table>:<field>=<value>" removes the matching rows,
    // "set:<table>:<keyField>=<key>:<field>=<value>" changes one field of the matching rows.
    void apply(const QStringList& tweaks);
    void setAssessmentField(const QString& key, const QString& field, const QVariant& value);

    // The stored values, read afresh from the files.
    QVariantMap assessment(const QString& key) const;
    QList<QVariantMap> violations(const QString& key) const;

    TestHome home;

private:
    void build(const QList<CriterionScore>& addedScores);
    std::unique_ptr<TestDataHome> m_data;
};

// The violations of an assessment as stored in a data folder or on a server, in table order.
QList<QVariantMap> storedViolations(const QString& location, const QString& key);

// One program run over the folder with the assessment open, as the Fine page finds it.
class Session : public DataModuleRun {
public:
    Session(const QString& folder, const QString& key);
    RunResults calculate();
};

// Compares stored values and run results with expected ones: keys "FIELD" (assessment),
// "v<n>.FIELD" (n-th violation in table order) and "run.<result>".
void checkExpected(const QVariantMap& expected, const QVariantMap& assessment, const QList<QVariantMap>& violations,
                   const RunResults& results);

} // namespace pevo::test
