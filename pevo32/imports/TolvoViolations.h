#pragma once

#include <QString>

namespace pevo {

class ReviewImport;
class TfdmPevo;

// RESERVED5 of a list row kept for a used violation that the review no longer cites.
extern const char* const kNotInReview;

// Rebuilds the TolvoViols.DB rows of the open assessment from its review and marks those its
// violations use, bringing the counts of used ones up to date. All or nothing; a failure is
// told in the timed alert and passed on.
void RefreshTolvoViolations(TfdmPevo& dm, ReviewImport& review);

// What the compliance-review list page decides, free of widgets.
class TolvoListRules {
public:
    // Lets the data module fill new violations from the list's current row.
    explicit TolvoListRules(TfdmPevo& dm);

    // The page is shown: blank violations go, every date range is set, the first row is current.
    void showPage();
    // The Use box of the current row was clicked and now reads "1" (ticked) or not. Ticking
    // takes the violation into the assessment unless a check refuses it (the user is told why);
    // unticking removes it and its report row. True when the row is in use afterwards.
    bool useChanged(bool ticked);
    // The Date Range cell of the current row took `text`.
    void dateRangeChanged(const QString& text);
    // The description memo is read-only (the description-memo rule of the main window).
    bool descriptionReadOnly() const;

private:
    bool refused(const QString& type);
    void takeIntoAssessment(const QString& type);
    void removeFromAssessment();

    TfdmPevo& m_dm;
};

} // namespace pevo
