#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace pevo {

class Dataset;
class TfdmPevo;

// Lookups in the reference tables. None of them fails on a missing row: each gives the
// fall-back its callers expect (false, empty text, 0, or no amount).
class Lookups {
public:
    explicit Lookups(TfdmPevo& dm) : m_dm(dm) { }

    bool isStatutory(const QString& violType);   // Pevoviocat MinFine
    bool isEgregious(const QString& violType);   // Pevoviocat EgregiousHOS
    bool isSingleCount(const QString& violType); // Pevoviocat Single
    bool isHMSevere(const QString& violType);    // Pevoviocat HMSevere
    // PevoFines Money for (type, kind, limit); no value when the row is missing.
    std::optional<double> amount(const QString& violType, const QString& kind, const QString& limit);
    // Every PevoFines amount at once, keyed by amountKey(), for work that needs many of them:
    // the same answers as amount(), where a key of several rows gives its first.
    QHash<QString, double> amounts();
    static QString amountKey(const QString& violType, const QString& kind, const QString& limit);
    // Text of a stored score in a criterion table (HistoryLU, GravityLU, ...); empty when none.
    QString criterionText(const QString& table, int score);
    // Every score a criterion table offers (of HHGCrit: those of `criterion`, "M" or "P").
    QSet<int> criterionScores(const QString& table, const QString& criterion = {});
    // ExtentLU score of "Low" or "High"; 0 when missing.
    int extentScore(const QString& lowOrHigh);
    // Highest GravityLU score among rows without a critical mark; 0 when there is none.
    int fatalGravityScore();
    // Opens `query` on the gravity levels offered to a violation whose CRITICAL is `critical`.
    void openGravityLevels(Dataset& query, const QString& critical);
    // Opens `query` on the HHGCrit rows of criterion "M" (harm) or "P" (compensation), by score.
    void openHHGLevels(Dataset& query, const QString& criterion);

    // Part number of a cited primary section: "0" when it begins with ".", the text before
    // a "." at position 2 or 3, otherwise its first three characters.
    static QString partNumber(const QString& primarySection);
    // Walks the catalogue query (ordered by VKEY) for a key that begins with the section's part
    // number; gives up at the first key whose part is above it, or at a part that is not a number.
    bool partNumberValid(const QString& primarySection);

private:
    TfdmPevo& m_dm;
};

} // namespace pevo
