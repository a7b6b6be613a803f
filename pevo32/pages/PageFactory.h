#pragma once

#include "rules/SubjectGate.h"

#include <QHash>
#include <functional>

class QWidget;

namespace pevo {

class PageHost;

enum class PageKind { Subject, List, TolvoList, Criteria, Fine };

// Makes the assessment pages. Each page registers its maker here; a page kind without a maker
// cannot be opened yet, and its command stops after its checks.
// A page saves its own edits when it is closed (closeEvent) and clears the page-switching flag
// when it is shown.
class PageFactory {
public:
    using Maker = std::function<QWidget*(PageHost& host)>;
    void registerPage(PageKind kind, Maker maker) { m_makers.insert(int(kind), std::move(maker)); }
    bool canCreate(PageKind kind) const { return m_makers.contains(int(kind)); }
    QWidget* create(PageKind kind, PageHost& host) const
    {
        const auto it = m_makers.constFind(int(kind));
        return it == m_makers.constEnd() ? nullptr : (*it)(host);
    }

private:
    QHash<int, Maker> m_makers;
};

// A page whose controls may hold a value not yet taken (an open grid cell editor). The main window
// has it taken, with the checks Enter makes, before any command runs; the page does the same as it
// closes. False when taking it corrected a value: the page then shows the corrected cell, and the
// command does not run, so the user sees the change before going on.
class PageEdits {
public:
    virtual ~PageEdits() = default;
    virtual bool commitEdits() = 0;
};

// What the Subject page offers the main window for the Subject gate. The Subject page widget
// implements it (the window finds it with dynamic_cast).
class SubjectPageView {
public:
    virtual ~SubjectPageView() = default;
    virtual SubjectEntries subjectEntries() const = 0;
    virtual bool nameHasFocus() const = 0;
    // The Name field's leave handling (keys a new assessment).
    virtual void leaveName() = 0;
    // True, with the user told why and the focus put there, while a field holds text that cannot
    // be stored (a review date that is no date): the page is not left then.
    virtual bool holdsUnstorableEntry() = 0;
};

} // namespace pevo
