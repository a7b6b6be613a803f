/*
 * Gathers the subject details of the open assessment: general fields, the review-type,
 * small-business and case-type radio groups, and three criteria lookups. Each user action goes
 * through handle(), which passes it to m_rules and reports a PevoError. handle() then runs sync(),
 * which copies the rules' SubjectControls and the tPevo record into the widgets, and applyFocus(),
 * which moves focus once where the rules asked. m_syncing stops handlers and focus filtering while
 * sync() writes. The event filter turns focus moves on the name, revenue and date into the rules'
 * enter and leave calls, and it holds the focus on a review date that is no date.
 */
#include "pages/Subject.h"

#include "data/DataModule.h"
#include "errors/PevoError.h"
#include "money/Money.h"
#include "pages/PageHost.h"
#include "pages/RefusedKeys.h"
#include "pages/SinCRType.h"
#include "pages/WrapCombo.h"
#include "schema/CaseFields.h"
#include "schema/ReferenceFields.h"
#include "tables/Dataset.h"
#include "ui/UnhandledError.h"
#include "ui/UserInteraction.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace pevo {

namespace P = fields::Pevo;
namespace C = fields::Criterion;

namespace {

// Letters a to z become capitals as they are typed; nothing else changes.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Changes only the ASCII letters a to z, in place, and always answers Acceptable, so no key is
    // ever refused; "ab1é" becomes "AB1é".
    State validate(QString& input, int&) const override
    {
        for (QChar& c : input)
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 'a' + 'A');
        return Acceptable;
    }
};

void setRequired(QLabel* label, bool required)
{
    // Blue text marks a required field; an empty style sheet restores the normal colour.
    label->setStyleSheet(required ? QStringLiteral("color: blue;") : QString());
}

void checkButton(QButtonGroup* group, int index)
{
    // An exclusive group cannot show "nothing chosen" without switching exclusiveness off.
    QAbstractButton* wanted = group->button(index);
    if (wanted) {
        wanted->setChecked(true);
        return;
    }
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

QGroupBox* radioGroup(const QString& name, const QString& title, QButtonGroup*& group, const QStringList& items,
                      int columns, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    group = new QButtonGroup(box);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    // Buttons fill the grid column by column, and rows is n divided by columns, rounded up. For
    // example, 7 captions in 2 columns give 4 rows, with ids 0 to 3 in the first column and 4 to 6
    // in the second. Button ids equal caption positions, which sync() and the click handlers rely
    // on.
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        // "HM && Brevan" shows one ampersand, as a caption does.
        auto* b = new QRadioButton(items[i], box);
        b->setObjectName(name + QString::number(i));
        group->addButton(b, i);
        grid->addWidget(b, i % rows, i / rows);
    }
    return box;
}

QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    return l;
}

} // namespace

TfSubject::TfSubject(TfdmPevo& dm, UserInteraction& ui, SubjectHooks hooks, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_ui(ui), m_rules(dm, ui, std::move(hooks))
{
    setObjectName(QStringLiteral("TfSubject"));
    setWindowTitle(QStringLiteral("Subject"));
    // By default the dialog runs modally; execDialog is a replaceable member, so how the dialog is
    // run can change without touching chooseSinType.
    execDialog = [](QDialog& d) { return d.exec(); };
    // The page's own SIN-type dialog is used only when the hooks given to the page supply none.
    if (!m_rules.hooks().chooseSinType)
        m_rules.hooks().chooseSinType = [this] { return chooseSinType(); };
    m_nameTimer = new QTimer(this);
    // Twenty seconds: the reminder fires only if the name keeps focus that long with no key
    // pressed, since each key restarts the timer and leaving stops it.
    m_nameTimer->setInterval(20000);
    connect(m_nameTimer, &QTimer::timeout, this, &TfSubject::nameReminder);
    // Widgets are built before handlers connect, since connectHandlers uses the pointers that
    // build sets.
    build();
    connectHandlers();
}

TfSubject::~TfSubject() = default;

void TfSubject::build()
{
    gbGeneral = new QGroupBox(QStringLiteral("Step 1: General Information"), this);
    gbGeneral->setObjectName(QStringLiteral("gbGeneral"));

    QStringList reviewItems;
    for (const char* c : kReviewTypeCaptions)
        reviewItems << QString::fromLatin1(c);
    rgRevType = radioGroup(QStringLiteral("rgRevType"), QStringLiteral("Review Type/Activity"), reviewButtons,
                           reviewItems, 1, gbGeneral);
    lSinCR = new QLabel(rgRevType);
    lSinCR->setObjectName(QStringLiteral("lSinCR"));
    lSinCR->setWordWrap(true);
    // Placed at row 8 of the review group's one-column grid; sync() shows it only while the rules
    // give a SIN text.
    static_cast<QGridLayout*>(rgRevType->layout())->addWidget(lSinCR, 8, 0);

    lName = label(QStringLiteral("  Name"), gbGeneral);
    dbeGeneralName = new QLineEdit(gbGeneral);
    dbeGeneralName->setObjectName(QStringLiteral("dbeGeneralName"));
    dbeGeneralName->setMaxLength(120);
    dbeGeneralName->setValidator(new UpperCaseValidator(dbeGeneralName));

    lReviewDate = label(QStringLiteral("  Review Date"), gbGeneral);
    dbeGeneralReviewDate = new QLineEdit(gbGeneral);
    dbeGeneralReviewDate->setObjectName(QStringLiteral("dbeGeneralReviewDate"));
    // Digits only, with underscores for unfilled places. displayText() keeps the underscores and
    // slashes, while text() drops the blanks, and the date code below uses each.
    dbeGeneralReviewDate->setInputMask(QStringLiteral("00/00/0000;_"));
    dbeGeneralReviewDate->setToolTip(QStringLiteral("MM/DD/YYYY"));

    lCaseNum = label(QStringLiteral("  Case #"), gbGeneral);
    edGeneralCaseNum = new QLineEdit(gbGeneral);
    edGeneralCaseNum->setObjectName(QStringLiteral("edGeneralCaseNum"));
    // Two letters or digits, two groups of four digits, two letters or digits and four digits; capitals.
    edGeneralCaseNum->setInputMask(QStringLiteral(">nn-0000-0000-nn0000;_"));

    lGrossRev = label(QStringLiteral("  Gross Revenue"), gbGeneral);
    dbeGeneralGrossRev = new QLineEdit(gbGeneral);
    dbeGeneralGrossRev->setObjectName(QStringLiteral("dbeGeneralGrossRev"));
    // The validator checks only which characters appear, not their order, so "(1,2$" can be typed
    // freely; the amount itself is read by Convert when the text changes.
    dbeGeneralGrossRev->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-$0-9,.()]*")), dbeGeneralGrossRev));
    showRefusedKeys(dbeGeneralGrossRev, QStringLiteral("An amount: digits, with $ , . ( ) - if you like."));
    cbGrossRevUnknown = new QCheckBox(QStringLiteral("Gross Revenue is unknown"), gbGeneral);
    cbGrossRevUnknown->setObjectName(QStringLiteral("cbGrossRevUnknown"));

    rgSBREFA = radioGroup(QStringLiteral("rgSBREFA"), QStringLiteral("Small Business"), smallBusinessButtons,
                          {QStringLiteral("Yes"), QStringLiteral("No")}, 2, gbGeneral);

    lNrvNum = label(QStringLiteral("  Norvik#"), gbGeneral);
    dbeGeneralNrvNum = new QLineEdit(gbGeneral);
    dbeGeneralNrvNum->setObjectName(QStringLiteral("dbeGeneralNrvNum"));
    dbeGeneralNrvNum->setMaxLength(7);
    dbeGeneralNrvNum->setValidator(new UpperCaseValidator(dbeGeneralNrvNum));
    lCTNum = label(QStringLiteral("  CTF #"), gbGeneral);
    dbeGeneralCTNum = new QLineEdit(gbGeneral);
    dbeGeneralCTNum->setObjectName(QStringLiteral("dbeGeneralCTNum"));
    dbeGeneralCTNum->setMaxLength(8);
    dbeGeneralCTNum->setValidator(new UpperCaseValidator(dbeGeneralCTNum));

    for (auto [l, w] : {std::pair<QLabel*, QWidget*>{lName, dbeGeneralName},
                        {lReviewDate, dbeGeneralReviewDate},
                        {lCaseNum, edGeneralCaseNum},
                        {lGrossRev, dbeGeneralGrossRev},
                        {lNrvNum, dbeGeneralNrvNum},
                        {lCTNum, dbeGeneralCTNum}})
        l->setBuddy(w);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->addWidget(lName, 0, 0);
    fields->addWidget(dbeGeneralName, 0, 1, 1, 3);
    fields->addWidget(lReviewDate, 1, 0);
    fields->addWidget(dbeGeneralReviewDate, 1, 1);
    fields->addWidget(lCaseNum, 1, 2, Qt::AlignRight);
    fields->addWidget(edGeneralCaseNum, 1, 3);
    fields->addWidget(lGrossRev, 2, 0);
    fields->addWidget(dbeGeneralGrossRev, 2, 1);
    fields->addWidget(cbGrossRevUnknown, 2, 2, 1, 2);
    fields->addWidget(rgSBREFA, 3, 1, 1, 1);
    fields->addWidget(lNrvNum, 4, 0);
    fields->addWidget(dbeGeneralNrvNum, 4, 1);
    fields->addWidget(lCTNum, 4, 2, Qt::AlignRight);
    fields->addWidget(dbeGeneralCTNum, 4, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    fields->setRowStretch(5, 1);

    auto* general = new QHBoxLayout(gbGeneral);
    general->addWidget(rgRevType);
    general->addLayout(fields, 1);

    QStringList caseItems;
    for (const char* c : kCaseTypeCaptions)
        caseItems << QString::fromLatin1(c);
    rgCaseType = radioGroup(QStringLiteral("rgCaseType"), QStringLiteral("Step 2: Violation of"), caseButtons,
                            caseItems, 2, this);

    gbCriteria = new QGroupBox(QStringLiteral("Step 3: Subject Criteria"), this);
    gbCriteria->setObjectName(QStringLiteral("gbCriteria"));
    lHistory = label(QStringLiteral("History (past 6 years)"), gbCriteria);
    cbHistoryLU = new WrapCombo(gbCriteria);
    cbHistoryLU->setObjectName(QStringLiteral("cbHistoryLU"));
    lOtherMatters = label(QStringLiteral("Other Matters"), gbCriteria);
    cbOtherMattersLU = new WrapCombo(gbCriteria);
    cbOtherMattersLU->setObjectName(QStringLiteral("cbOtherMattersLU"));
    cbOtherMattersLU->setMaxVisibleItems(5);
    lCulpability = label(QStringLiteral("Culpability"), gbCriteria);
    cbCulpabilityLU = new WrapCombo(gbCriteria);
    cbCulpabilityLU->setObjectName(QStringLiteral("cbCulpabilityLU"));
    fillLookup(cbHistoryLU, m_dm.tHistoryLU);
    fillLookup(cbOtherMattersLU, m_dm.tOtherMattersLU);
    fillLookup(cbCulpabilityLU, m_dm.tCulpabilityLU);
    auto* criteria = new QGridLayout(gbCriteria);
    const std::pair<QLabel*, QComboBox*> lists[] = {
        {lHistory, cbHistoryLU}, {lOtherMatters, cbOtherMattersLU}, {lCulpability, cbCulpabilityLU}};
    for (int i = 0; i < 3; ++i) {
        lists[i].first->setBuddy(lists[i].second);
        criteria->addWidget(lists[i].first, i, 0);
        criteria->addWidget(lists[i].second, i, 1);
    }
    criteria->setColumnStretch(1, 1);

    auto* lower = new QHBoxLayout;
    lower->addWidget(rgCaseType);
    lower->addWidget(gbCriteria, 1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(10, 10, 10, 10);
    page->addWidget(gbGeneral);
    page->addLayout(lower);
    page->addStretch(1);

    // Tab order follows the page from top to bottom; a radio group is one stop.
    QList<QWidget*> order;
    for (QAbstractButton* b : reviewButtons->buttons())
        order << b;
    order << dbeGeneralName << dbeGeneralReviewDate << edGeneralCaseNum << dbeGeneralGrossRev << cbGrossRevUnknown;
    for (QAbstractButton* b : smallBusinessButtons->buttons())
        order << b;
    order << dbeGeneralNrvNum << dbeGeneralCTNum;
    for (QAbstractButton* b : caseButtons->buttons())
        order << b;
    order << cbHistoryLU << cbOtherMattersLU << cbCulpabilityLU;
    // Each widget follows the one before it in the chain, which ends at the Culpability list.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TfSubject::fillLookup(QComboBox* box, Dataset& table)
{
    // The lookup table is opened if it is closed. Rows are read by index, so its cursor is not
    // moved; each item shows Text and carries Score as its data.
    if (!table.isOpen())
        table.open();
    const int score = table.findField(C::Score);
    const int text = table.findField(C::Text);
    for (int r = 0; r < table.recordCount(); ++r)
        box->addItem(table.valueAt(r, text).toString(), table.valueAt(r, score));
    // Long texts must not widen the page: the box wraps them, the open list shows them whole.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
    // The box starts with nothing chosen; syncFields later selects the item whose Score matches
    // the record.
    box->setCurrentIndex(-1);
    // The filter gives the box F4 to open its list (see eventFilter).
    box->installEventFilter(this);
}

void TfSubject::connectHandlers()
{
    // idClicked comes from user clicks, not from setChecked, so checkButton in sync() does not
    // fire these handlers.
    connect(reviewButtons, &QButtonGroup::idClicked, this, [this](int id) {
        handle([this, id] {
            m_rules.setCaseGroupFocus(false);
            m_rules.rgRevTypeClick(id);
        });
    });
    connect(caseButtons, &QButtonGroup::idClicked, this, [this](int id) {
        handle([this, id] {
            // The case-group flag is set only for the span of the case click, so the rules can
            // tell a click in that group from any other call.
            m_rules.setCaseGroupFocus(true);
            m_rules.rgCaseTypeClick(id);
            m_rules.setCaseGroupFocus(false);
        });
    });
    connect(smallBusinessButtons, &QButtonGroup::idClicked, this,
            [this](int id) { handle([this, id] { m_rules.rgSBREFAClick(id); }); });
    connect(cbGrossRevUnknown, &QCheckBox::clicked, this,
            [this](bool on) { handle([this, on] { m_rules.cbGrossRevUnknownClick(on); }); });

    // The filter turns focus changes on these three fields into the rules' enter and leave calls.
    dbeGeneralName->installEventFilter(this);
    dbeGeneralGrossRev->installEventFilter(this);
    dbeGeneralReviewDate->installEventFilter(this);
    // textEdited fires only for the user's typing, not for setText, so syncFields writing the
    // fields does not feed back into the rules.
    connect(dbeGeneralName, &QLineEdit::textEdited, this,
            [this](const QString& text) { handle([this, text] { m_rules.setNameText(text); }); });
    // Enter leaves the name as Tab does.
    connect(dbeGeneralName, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    connect(dbeGeneralReviewDate, &QLineEdit::textEdited, this, &TfSubject::reviewDateEdited);
    connect(edGeneralCaseNum, &QLineEdit::textEdited, this,
            [this] { handle([this] { m_rules.setCaseNumber(edGeneralCaseNum->displayText()); }); });
    connect(dbeGeneralGrossRev, &QLineEdit::textEdited, this, &TfSubject::revenueEdited);
    connect(dbeGeneralNrvNum, &QLineEdit::textEdited, this,
            [this](const QString& t) { handle([this, t] { m_rules.setField(P::FED_NUM, t); }); });
    connect(dbeGeneralCTNum, &QLineEdit::textEdited, this,
            [this](const QString& t) { handle([this, t] { m_rules.setField(P::CT_NUM, t); }); });
    // activated fires on each user pick, including a pick of the same item again; comboScore
    // passes null when nothing is selected.
    connect(cbHistoryLU, &QComboBox::activated, this,
            [this] { handle([this] { m_rules.cbHistoryLUCloseUp(comboScore(cbHistoryLU)); }); });
    connect(cbOtherMattersLU, &QComboBox::activated, this,
            [this] { handle([this] { m_rules.cbOtherMattersLUCloseUp(comboScore(cbOtherMattersLU)); }); });
    connect(cbCulpabilityLU, &QComboBox::activated, this,
            [this] { handle([this] { m_rules.cbCulpabilityLUCloseUp(comboScore(cbCulpabilityLU)); }); });
    for (QComboBox* box : {cbHistoryLU, cbOtherMattersLU, cbCulpabilityLU})
        connect(box, &QComboBox::currentIndexChanged, box, [box] { box->setToolTip(box->currentText()); });
}

QVariant TfSubject::comboScore(QComboBox* box) const
{
    // Null when no item is selected; otherwise the Score carried by the item.
    return box->currentIndex() < 0 ? QVariant() : box->currentData();
}

bool TfSubject::chooseSinType()
{
    Dataset& t = m_dm.tPevo;
    // -1 when there is no record or no SINType stored, so the dialog opens with nothing chosen.
    const int current = t.isOpen() && !t.isEmpty() && !t.isNull(P::SINType) ? t.integer(P::SINType) : -1;
    TfSinCRType dialog(m_dm.tSinType, current, this);
    // Cancel, no choice, or a score of 0 or below stores nothing and returns false. Only a
    // positive score is written to SINType.
    if (execDialog(dialog) != QDialog::Accepted || dialog.chosenKind() <= 0)
        return false;
    m_rules.setField(P::SINType, dialog.chosenKind());
    return true;
}

void TfSubject::handle(const std::function<void()>& handler)
{
    // Calls made while sync() writes the widgets are dropped, so updating a control never runs a
    // rule.
    if (m_syncing)
        return;
    try {
        handler();
    } catch (const PevoError& e) {
        // A record another program removed is told as such, and the assessment closed.
        if (!m_rules.recordGone())
            reportUnhandledError(m_ui, e.message());
    }
    // Once the page is closed, or the rules close it because its record is gone, the widgets are
    // not refreshed.
    if (m_closed || m_rules.closeWhenGone())
        return;
    // sync() runs first so that the enabled states it sets are current when applyFocus checks
    // isEnabled.
    sync();
    applyFocus();
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

void TfSubject::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Runs FormShow once; the page-switching flag is cleared before it, as each page does when it
    // is shown.
    if (m_shown)
        return;
    m_shown = true;
    m_dm.state().pageSwitching = false;
    handle([this] { m_rules.FormShow(); });
}

void TfSubject::closeEvent(QCloseEvent* e)
{
    // Stopping the timer first means no name reminder fires after closing.
    m_nameTimer->stop();
    if (!m_closed) {
        // m_closed is set before FormClose, so any handle() call it sets off skips the refresh,
        // and a second close does not run FormClose again.
        m_closed = true;
        try {
            m_rules.FormClose();
        } catch (const PevoError& err) {
            reportUnhandledError(m_ui, err.message());
        }
    }
    QWidget::closeEvent(e);
}

void TfSubject::syncFields()
{
    Dataset& t = m_dm.tPevo;
    const bool row = t.isOpen() && !t.isEmpty();
    // Reads a field of the current record, or gives empty text when there is no record.
    const auto str = [&](const char* f) { return row ? t.str(QString::fromLatin1(f)) : QString(); };
    // The name comes from the rules, not the record, and is written only when it differs, so the
    // cursor is not reset while typing.
    if (dbeGeneralName->text() != m_rules.nameText())
        dbeGeneralName->setText(m_rules.nameText());
    // A field that has the focus is not overwritten, so text the user is typing survives a
    // refresh.
    if (!dbeGeneralReviewDate->hasFocus()) {
        const QDate d = row ? t.dateValue(P::REVDATE) : QDate();
        dbeGeneralReviewDate->setText(d.isValid() ? d.toString(kReviewDateFormat) : QString());
    }
    if (!edGeneralCaseNum->hasFocus())
        edGeneralCaseNum->setText(str(P::PROSCNUMB));
    if (!dbeGeneralGrossRev->hasFocus())
        dbeGeneralGrossRev->setText(row && !t.isNull(P::REVENUE) ? bracketedCurrencyText(t.number(P::REVENUE))
                                                                 : QString());
    if (!dbeGeneralNrvNum->hasFocus())
        dbeGeneralNrvNum->setText(str(P::FED_NUM));
    if (!dbeGeneralCTNum->hasFocus())
        dbeGeneralCTNum->setText(str(P::CT_NUM));
    const std::pair<QComboBox*, const char*> lists[] = {
        {cbHistoryLU, P::HISTORYS}, {cbOtherMattersLU, P::GOODFAITH}, {cbCulpabilityLU, P::CULPABILITY}};
    for (const auto& [box, field] : lists) {
        const QString f = QString::fromLatin1(field);
        // findData gives -1 when the stored integer matches no item, and a null field also gives
        // -1, so the box shows nothing chosen.
        box->setCurrentIndex(row && !t.isNull(f) ? box->findData(t.integer(f)) : -1);
        box->setToolTip(box->currentText());
    }
}

void TfSubject::sync()
{
    // m_syncing also makes eventFilter ignore focus moves, since disabling the focused control
    // below moves the focus without the user leaving it.
    m_syncing = true;
    const SubjectControls& c = m_rules.controls();
    syncFields();
    checkButton(reviewButtons, c.reviewIndex);
    rgRevType->setEnabled(c.reviewGroupEnabled);
    rgRevType->setToolTip(c.reviewHint);
    lSinCR->setText(c.sinText);
    lSinCR->setVisible(!c.sinText.isEmpty());
    dbeGeneralName->setEnabled(c.nameEnabled);
    dbeGeneralName->setToolTip(c.nameHint);
    for (QWidget* w : {static_cast<QWidget*>(dbeGeneralReviewDate), static_cast<QWidget*>(edGeneralCaseNum),
                       static_cast<QWidget*>(dbeGeneralNrvNum)})
        w->setEnabled(c.generalEnabled);
    dbeGeneralGrossRev->setEnabled(c.revenueEnabled);
    dbeGeneralCTNum->setEnabled(c.facilityEnabled);
    cbGrossRevUnknown->setChecked(c.unknownChecked);
    cbGrossRevUnknown->setVisible(c.unknownShown);
    cbGrossRevUnknown->setEnabled(c.unknownEnabled);
    checkButton(smallBusinessButtons, c.smallBusinessIndex);
    rgSBREFA->setEnabled(c.smallBusinessEnabled);
    checkButton(caseButtons, c.caseIndex);
    rgCaseType->setEnabled(c.caseGroupEnabled);
    // caseItemEnabled holds one entry per case-type button, covering the first seven buttons.
    for (int i = 0; i < 7; ++i)
        caseButtons->button(i)->setEnabled(c.caseItemEnabled[size_t(i)]);
    rgCaseType->setStyleSheet(c.caseTypeRequired ? QStringLiteral("QGroupBox#rgCaseType { color: blue; }") : QString());
    gbCriteria->setEnabled(c.criteriaEnabled);

    // The Name label is always marked required. CTF, Other Matters and Culpability drop the mark
    // when only History is required, while History follows generalRequired alone.
    setRequired(lName, true);
    for (QLabel* l : {lReviewDate, lCaseNum, lGrossRev, lNrvNum})
        setRequired(l, c.generalRequired);
    setRequired(lCTNum, c.facilityRequired && !c.onlyHistoryRequired);
    setRequired(lHistory, c.generalRequired);
    setRequired(lOtherMatters, c.generalRequired && !c.onlyHistoryRequired);
    setRequired(lCulpability, c.generalRequired && !c.onlyHistoryRequired);
    m_syncing = false;
}

void TfSubject::applyFocus()
{
    SubjectControls& c = m_rules.controls();
    // The focus request is read and reset to None before acting, so it is applied only once, even
    // when the target cannot take it.
    const auto focus = c.focus;
    c.focus = SubjectControls::Focus::None;
    QWidget* target = nullptr;
    switch (focus) {
    case SubjectControls::Focus::None:
        return;
    case SubjectControls::Focus::ReviewGroup:
        // With no review type chosen, focus goes to the first review button. For the case group,
        // no checked button means no focus move.
        target = reviewButtons->checkedButton() ? reviewButtons->checkedButton() : reviewButtons->button(0);
        break;
    case SubjectControls::Focus::Name:
        target = dbeGeneralName;
        break;
    case SubjectControls::Focus::ReviewDate:
        target = dbeGeneralReviewDate;
        break;
    case SubjectControls::Focus::CaseGroup:
        target = caseButtons->checkedButton();
        break;
    case SubjectControls::Focus::History:
        target = cbHistoryLU;
        break;
    case SubjectControls::Focus::OtherMatters:
        target = cbOtherMattersLU;
        break;
    }
    if (target && target->isEnabled()) {
        target->setFocus(Qt::OtherFocusReason);
        // A masked field takes typing from its start, as when it is tabbed to; the cursor would
        // otherwise be left at the end of the mask, where keys are lost.
        if (auto* edit = qobject_cast<QLineEdit*>(target); edit && !edit->inputMask().isEmpty())
            edit->setCursorPosition(0);
    }
}

// ---------------------------------------------------------------------------------------------
// Name, revenue and date

void TfSubject::nameEntered()
{
    // Not run through handle(): entering the name brings no sync or focus move, only a refreshed
    // hint and a started reminder.
    m_rules.dbeGeneralNameEnter();
    dbeGeneralName->setToolTip(m_rules.controls().nameHint);
    m_nameTimer->start();
}

void TfSubject::nameLeft()
{
    // Leaving the name stops the reminder and goes through handle(), so the outcome of the rules'
    // exit step is shown at once.
    m_nameTimer->stop();
    handle([this] { m_rules.dbeGeneralNameExit(); });
}

// Called by the timer directly, outside handle(), so nothing is refreshed afterwards.
void TfSubject::nameReminder() { m_rules.nameReminder(); }

void TfSubject::revenueEdited(const QString& text)
{
    handle([this, text] {
        // The rules receive the typed text and its converted amount; when they return a text, the
        // field is rewritten with it.
        if (const auto shown = m_rules.dbeGeneralGrossRevChange(text, Convert(text)))
            dbeGeneralGrossRev->setText(*shown);
    });
}

void TfSubject::revenueLeft()
{
    handle([this] { m_rules.dbeGeneralGrossRevExit(); });
}

void TfSubject::reviewDateEdited(const QString& text)
{
    // A half-typed or impossible date is not stored; leaving the edit says what is wrong.
    if (reviewDateProblem(dbeGeneralReviewDate->displayText()))
        return;
    // Parses text(), which drops the mask's blanks; a value the format does not read is stored as
    // null.
    const QDate d = QDate::fromString(text, kReviewDateFormat);
    handle([this, d] { m_rules.setField(P::REVDATE, d.isValid() ? QVariant(d) : QVariant()); });
}

bool TfSubject::reviewDateRefused()
{
    // Never refuses once the page is closed or the assessment is closing, so closing is not held
    // up by a bad date.
    if (m_closed || m_dm.state().assessmentClosing)
        return false;
    const auto problem = reviewDateProblem(dbeGeneralReviewDate->displayText());
    if (problem)
        m_ui.ShowMessageKind(*problem, MessageKind::Warning);
    return problem.has_value();
}

bool TfSubject::eventFilter(QObject* watched, QEvent* e)
{
    const auto type = e->type();
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Tab does not leave a review date that is no date: the user is told why and stays.
        if (watched == dbeGeneralReviewDate && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && reviewDateRefused())
            return true;
        if (watched == dbeGeneralName)
            m_nameTimer->start(); // each key restarts the reminder
        // F4 with no modifier opens the list of any filtered combo box; the three lookups are the
        // only ones filtered.
        if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier)
            if (auto* box = qobject_cast<QComboBox*>(watched)) {
                box->showPopup();
                return true;
            }
    }
    if (!m_syncing && (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // A dialog or another window taking the focus is no leaving of the field.
        const bool realMove = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (watched == dbeGeneralName) {
            // Focus-in has no reason check, so the name's enter handling runs whenever the field
            // gains focus, window activation included.
            if (type == QEvent::FocusIn)
                nameEntered();
            else if (realMove)
                nameLeft();
        } else if (watched == dbeGeneralGrossRev) {
            if (type == QEvent::FocusIn) {
                // While typing the plain number shows, as the field's edit text.
                Dataset& t = m_dm.tPevo;
                if (t.isOpen() && !t.isEmpty() && !t.isNull(P::REVENUE))
                    dbeGeneralGrossRev->setText(QString::number(t.number(P::REVENUE), 'f', 0));
            } else if (realMove) {
                revenueLeft();
            }
        } else if (watched == dbeGeneralReviewDate && type == QEvent::FocusOut && realMove) {
            // The focus is taken back by a queued call, which runs once the focus change now in
            // progress has finished.
            if (reviewDateRefused())
                QMetaObject::invokeMethod(
                    dbeGeneralReviewDate, [this] { dbeGeneralReviewDate->setFocus(Qt::OtherFocusReason); },
                    Qt::QueuedConnection);
            else
                handle([] {});
        }
    }
    // Events not handled above are not consumed here.
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// The Subject gate

SubjectEntries TfSubject::subjectEntries() const
{
    // Mixes sources: the name, revenue, Norvik and CTF texts come from the widgets, the date and
    // case number from the stored record, and the two indices from the rules.
    const SubjectControls& c = m_rules.controls();
    SubjectEntries e;
    e.name = dbeGeneralName->text();
    e.caseTypeIndex = c.caseIndex;
    // reviewType is the caption at the rules' review index, or empty when none is chosen.
    e.reviewType = c.reviewIndex >= 0 ? QString::fromLatin1(kReviewTypeCaptions[size_t(c.reviewIndex)]) : QString();
    const Dataset& t = m_dm.tPevo;
    const bool row = t.isOpen() && !t.isEmpty();
    e.reviewDate =
        row && t.dateValue(P::REVDATE).isValid() ? t.dateValue(P::REVDATE).toString(kReviewDateFormat) : QString();
    e.caseNumber = row ? t.str(P::PROSCNUMB) : QString();
    e.grossRevenue = dbeGeneralGrossRev->text();
    e.grossRevenueUnknown = cbGrossRevUnknown->isChecked();
    e.norvikNumber = dbeGeneralNrvNum->text();
    e.ctfNumber = dbeGeneralCTNum->text();
    e.historyChosen = cbHistoryLU->currentIndex() >= 0;
    e.otherMattersChosen = cbOtherMattersLU->currentIndex() >= 0;
    e.culpabilityChosen = cbCulpabilityLU->currentIndex() >= 0;
    return e;
}

bool TfSubject::nameHasFocus() const { return dbeGeneralName->hasFocus(); }

// Goes the same way as the field losing focus: the reminder stops and the rules' exit runs through
// handle().
void TfSubject::leaveName() { nameLeft(); }

bool TfSubject::holdsUnstorableEntry()
{
    // A page button or a shortcut takes no focus, so the date's own leave check never ran.
    if (!reviewDateRefused())
        return false;
    // reviewDateRefused has already shown the warning; the focus is put on the date while the page
    // stays.
    dbeGeneralReviewDate->setFocus(Qt::OtherFocusReason);
    return true;
}

// ---------------------------------------------------------------------------------------------

void registerSubjectPage(PageHost& host, SubjectHooks assessment)
{
    host.pageFactory().registerPage(PageKind::Subject, [assessment](PageHost& w) -> QWidget* {
        TfdmPevo* dm = w.dataModule();
        // Without a data module, no page is made and the maker returns null.
        if (!dm)
            return nullptr;
        // Each page gets its own copy of the hooks, with its print and close commands bound to the
        // host that made it.
        SubjectHooks h = assessment;
        h.enablePrint = [&w](bool on) { w.EnablePrint(on); };
        h.enableCloseCommands = [&w] { w.enableCloseCommands(); };
        // runClose is taken out of the hooks the page receives. When it is present, the page's own
        // hook instead queues it on the page's window.
        const std::function<void()> close = std::exchange(h.runClose, {});
        auto* page = new TfSubject(*dm, w.ui(), std::move(h));
        // Close frees this page: it runs once the handler that asked for it has returned.
        if (close)
            page->rules().hooks().runClose = [page, close] {
                QMetaObject::invokeMethod(page->window(), close, Qt::QueuedConnection);
            };
        return page;
    });
}

} // namespace pevo
