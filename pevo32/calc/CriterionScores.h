#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

namespace pevo {

class Lookups;

// The scores the criterion tables offer for the score fields the calculation reads, as the
// data folder's tables hold them (an office may have edited them). A stored score that no row
// offers was not chosen on a page: another tool wrote it, or the file is damaged.
class CriterionScores {
public:
    explicit CriterionScores(Lookups& lookups);

    // Why `stored` cannot be the score of `field` (of a household-goods violation when
    // `household`); empty when it can, when the calculation does not read the field for such a
    // record, or when the field holds no choice yet (empty, or -1 as a new record starts).
    QString problem(const QString& field, bool household, const QVariant& stored) const;

private:
    enum class Kind { Any, Household, Other };
    struct Source {
        QString field;
        Kind kind;
        QString table;
        QString criterion; // of HHGCrit
        QSet<int> scores;
    };
    QList<Source> m_sources;
};

} // namespace pevo
