#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace pevo {

class Dataset;
class TfdmPevo;

// Date range every violation cited here carries unless an import says otherwise.
extern const char* const kDefaultDateRange;
// The other date range a violation may carry.
extern const char* const kEarlierDateRange;

// Text and bound values of the catalogue offer for a case type; an empty text for a case type
// that offers nothing (none chosen yet, or a letter the program does not know).
struct CatalogueQuery {
    QString text;
    QVariantList params;
};
CatalogueQuery catalogueQueryFor(const QString& caseType, const QString& revKey);

// Rebuilds and opens the data module's catalogue query for the open assessment, on its first row.
// Without a usable case type the offer is empty and the user is told where to choose one.
void BuildCatalogueQuery(TfdmPevo& dm);

// Fills a violation that has just been inserted: defaults for an assessment made here, or a copy
// of the current compliance-review violation for an imported one. Errors are passed on.
bool FillNewViolation(TfdmPevo& dm, Dataset& violation);

// Lets the data module's new-record event run FillNewViolation, for this page and the imports.
void installNewViolationFill(TfdmPevo& dm);

// The list page's rules, free of widgets: the page's handlers call these.
class ListRules {
public:
    // While it lives the list page counts as open, and a deleted violation rebuilds the offer.
    explicit ListRules(TfdmPevo& dm);
    ~ListRules();
    ListRules(const ListRules&) = delete;
    ListRules& operator=(const ListRules&) = delete;

    // Switches the print command; the main window's EnablePrint when there is one.
    std::function<void(bool)> enablePrint;

    // Showing the page: the open assessment's violations, blank rows removed, date ranges filled,
    // and the offer built.
    void showPage();

    // What a key typed into the Primary cell becomes, given the cell's current text.
    static QString primaryKeyText(const QString& cellText, const QString& typed);

    // The Primary list is opening on the current violation.
    void primaryListOpening();
    QString rememberedKey() const { return m_rememberedKey; }
    bool lastChoiceAccepted() const { return m_accepted; }

    // The Primary list closed up with `text`; `chosenKey` is the catalogue row picked (empty when
    // the text was typed and matches no offered row). True when the choice was taken.
    bool chooseSection(const QString& text, const QString& chosenKey);

    // Part-number check and basic fill of the current violation (text T, secondary S, key K).
    bool partNumberCheckAndFill(const QString& text, const QString& secondary, const QString& key);

    // Key of the catalogue's offered row whose SECTION1 is `text`; empty when none.
    QString offeredKeyForSection(const QString& text);

    // Per-assessment key for catalogue key K: K itself when no violation has it, otherwise K with
    // its last two characters replaced by the next sequence number.
    static QString perAssessmentKey(const QString& key, const QStringList& keysInUse);

    // The description memo is read-only for imported assessments, and for ours once it has text.
    static bool descriptionReadOnly(const QString& source, const QString& description);
    bool descriptionReadOnly() const;

    // Leaving the description memo with `text` while it is writable: saves it.
    void saveDescription(const QString& text);

    // The Add, Delete and Save commands of the page.
    void addViolation();
    // Deletes the current violation when it is the one just added and still holds only what the
    // new-record fill gave it (it is stored at once, and a blank one blocks the criteria). True
    // when it went.
    bool dropUntouchedNewViolation();
    void deleteViolation();
    void saveViolation();

private:
    void clearPrimary();
    void householdGoodsOrIndividual(const QString& text, bool individual);
    void applyDefaults(Dataset& v) const;
    QStringList keysInUse() const;
    bool otherViolationHasKey(const QString& key) const;
    QString caseType() const;
    void editViolation();

    TfdmPevo& m_dm;
    qint64 m_added = -1;        // bookmark of the violation just added
    QVariantList m_addedValues; // and what the fill gave it
    QString m_rememberedKey;
    bool m_accepted = false;
};

} // namespace pevo
