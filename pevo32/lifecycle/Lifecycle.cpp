#include "lifecycle/Lifecycle.h"

#include "data/DataModule.h"
#include "errors/PevoError.h"
#include "schema/CaseFields.h"
#include "schema/SchemaRegistry.h"
#include "server/AssessmentHold.h"
#include "tables/TableStore.h"
#include "util/Finally.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTextStream>

namespace pevo {

namespace P = fields::Pevo;
namespace O = fields::OverFlows;

namespace {
const QString kLineBreak = QStringLiteral("\n\r");
} // namespace

Lifecycle::Lifecycle(TfdmPevo& dm) : m_dm(dm)
{
    if (dm.store().isServer())
        m_hold = std::make_unique<AssessmentHold>(dm.store().database(), Holder::here(QStringLiteral("Pevo32")));
}

Lifecycle::~Lifecycle() = default;

void Lifecycle::letGo()
{
    if (m_hold)
        m_hold->release();
}

void Lifecycle::letGoQuietly() noexcept
{
    try {
        letGo();
    } catch (const PevoError&) {
        // what failed before is the one to report; the session's end lets go of the hold
    }
}

int Lifecycle::storedAssessments()
{
    QSqlQuery q = m_dm.store().exec(QStringLiteral("SELECT count(*) FROM Pevo"));
    return q.next() ? q.value(0).toInt() : 0;
}

void Lifecycle::AppendAssessmentRecord()
{
    Dataset& t = m_dm.tPevo;
    t.close();
    t.clearFilter();
    t.open();
    t.append();
    t.setValue(P::SOURCE, QStringLiteral("U"));
    t.setValue(P::PREDATORY, 0);
    m_dm.state().CurrentRevKey.clear();
}

bool Lifecycle::CreateAssessmentRecord(const QString& nameField)
{
    Dataset& t = m_dm.tPevo;
    if (nameField.isEmpty() || !t.isOpen() || !t.str(P::REVKEY).isEmpty())
        return false;
    ProgramState& state = m_dm.state();
    const QString name = nameField.toUpper();
    const QString key = GenerateRevKey(
        name, storedAssessments(),
        [this](const QString& k) {
            QSqlQuery q = m_dm.store().exec(QStringLiteral("SELECT count(*) FROM Pevo WHERE REVKEY = ?"), {k});
            return q.next() && q.value(0).toInt() > 0;
        },
        keySources);

    const Unkeyed entered = unkeyed();
    // Held before it is saved: whoever keys the same key at the same moment is refused.
    if (m_hold)
        m_hold->take(key);
    try {
        keyAndSave(key, name);
    } catch (...) {
        letGoQuietly();
        // Left unkeyed as entered, so that leaving the name again tries once more.
        try {
            restore(entered);
        } catch (...) {
            // the keying's own error is the one to report
        }
        throw;
    }
    state.CurrentRevKey = key;
    state.newAssessmentMode = false;
    return true;
}

void Lifecycle::keyAndSave(const QString& key, const QString& name)
{
    Dataset& t = m_dm.tPevo;
    TableStore::Transaction tx(m_dm.store(), {QStringLiteral("Pevo"), QStringLiteral("OverFlows")});
    if (t.state() == Dataset::State::Browse)
        t.edit();
    t.setValue(P::REVKEY, key);
    t.setValue(P::NAME, name);
    const std::pair<const char*, QVariant> initial[] = {{P::SIZE, -1},
                                                        {P::FACTOR6, -1},
                                                        {P::SOURCE, QStringLiteral("U")},
                                                        {P::ASSESSED, 0},
                                                        {P::PRIORCASE, -1},
                                                        {P::SCAS_H, 0},
                                                        {P::SCAS_S, 0},
                                                        {P::MAXFINE_S, 0},
                                                        {P::MAXFINE_H, 0},
                                                        {P::ADJGROSS_S, 0},
                                                        {P::RESERVED1, 0},
                                                        {P::RESERVED2, 0},
                                                        {P::RESERVED4, QStringLiteral("0")},
                                                        {P::CALC_FINE, 0},
                                                        {P::PREDATORY, 0},
                                                        {P::HISTORYS, -1},
                                                        {P::HISTORYHM, -1},
                                                        {P::HistoryG, -1},
                                                        {P::PriorCase_G, -1},
                                                        {P::TRAILERS, 0}};
    for (const auto& [field, value] : initial)
        t.setValue(QString::fromLatin1(field), value);
    t.post();
    t.close();
    t.setFilter({{P::REVKEY, key}});
    t.open();
    t.edit();

    Dataset& o = m_dm.tOverFlow;
    if (!o.isOpen())
        o.open();
    o.append();
    o.setValue(O::Revkey, key);
    if (o.str(O::R7A).isEmpty())
        o.setValue(O::R7A, m_dm.state().ProgramVersion);
    o.post();
    tx.commit();
}

Lifecycle::Unkeyed Lifecycle::unkeyed() const
{
    const Dataset& t = m_dm.tPevo;
    Unkeyed u;
    u.inserting = t.state() == Dataset::State::Insert;
    u.filter = t.filter();
    u.bookmark = t.bookmark();
    for (const FieldDef& f : schema::findTable(QStringLiteral("Pevo"))->fields)
        if (f.type != FieldType::AutoInc)
            u.values.insert(f.name, t.value(f.name));
    return u;
}

void Lifecycle::restore(const Unkeyed& u)
{
    Dataset& o = m_dm.tOverFlow;
    if (o.isOpen() && o.state() == Dataset::State::Insert)
        o.cancel();
    Dataset& t = m_dm.tPevo;
    if (!u.inserting || t.state() != Dataset::State::Insert) {
        // The record was saved and rolled back, or an existing row was keyed: back to it as it was.
        t.close();
        t.setFilter(u.filter);
        t.open();
        if (u.inserting)
            t.append();
        else if (t.gotoBookmark(u.bookmark))
            t.edit();
        else
            return;
    }
    for (auto it = u.values.cbegin(); it != u.values.cend(); ++it)
        t.setValue(it.key(), it.value());
}

Lifecycle::Opened Lifecycle::OpenAssessment(const QString& key)
{
    if (m_hold)
        m_hold->take(key);
    try {
        return openHeld(key);
    } catch (...) {
        letGoQuietly();
        throw;
    }
}

Lifecycle::Opened Lifecycle::openHeld(const QString& key)
{
    ProgramState& state = m_dm.state();
    ResetCalculationLog();
    state.CurrentRevKey = key;
    Dataset& t = m_dm.tPevo;
    Dataset& o = m_dm.tOverFlow;
    t.close();
    t.setFilter({{P::REVKEY, key}});
    t.open();
    if (!o.isOpen())
        o.open();
    if (!t.str(P::NAME).isEmpty() && o.isEmpty()) {
        o.append();
        o.setValue(O::Revkey, key);
        o.post();
    }
    t.edit();
    if (t.str(P::SOURCE).isEmpty()) {
        t.setValue(P::SOURCE, currentSource);
        t.post();
        t.edit();
    }
    currentSource = t.str(P::SOURCE);

    Opened result;
    result.printEnabled = t.number(P::ASSESSED) != 0;
    result.adjustPerCount = t.str(P::DELETE) != QLatin1String("N");
    result.name = t.str(P::NAME);
    result.versionWarning = versionWarning(o.isEmpty() ? QString() : o.str(O::R7A), state.ProgramVersion);
    return result;
}

std::optional<QString> Lifecycle::versionWarning(const QString& createdWith, const QString& programVersion)
{
    if (createdWith == programVersion)
        return std::nullopt;
    const QString rest = kLineBreak + kLineBreak + QStringLiteral("As Pevo evolves, changes are sometimes made to fine")
        + kLineBreak + QStringLiteral("ranges and categories may be added or modified.") + kLineBreak + kLineBreak
        + QStringLiteral("THEREFORE FINES MAY DIFFER FROM THOSE IN THE") + kLineBreak
        + QStringLiteral("VERSION OF PEVO USED TO CREATE THIS ASSESSMENT.");
    if (createdWith.isEmpty())
        return QStringLiteral("This Assessment was created with a different version of Pevo.") + rest;
    if (createdWith.left(3) != QLatin1String("2.6") && !createdWith.startsWith(QLatin1Char('3')))
        return QStringLiteral("This Assessment was created with Pevo version ") + createdWith.trimmed()
            + QLatin1Char('.') + rest;
    return std::nullopt;
}

void Lifecycle::CloseAssessment()
{
    WriteCalculationLog();
    m_dm.ReleaseCaseTables();
    m_dm.tPevo.open();
    m_dm.state().flags = CaseFlags();
    letGo();
}

void Lifecycle::DeleteAssessment(const QString& key)
{
    const QStringList tables{QStringLiteral("RepViols2"), QStringLiteral("RepMain2"),  QStringLiteral("TolvoViols"),
                             QStringLiteral("PevoViol"),  QStringLiteral("OverFlows"), QStringLiteral("Pevo")};
    // Refused while another investigator has it open.
    if (m_hold)
        m_hold->take(key);
    const Finally held{[this] { letGoQuietly(); }};
    for (Dataset* ds : {&m_dm.tRepViols, &m_dm.tRepMain, &m_dm.tTolvoViol, &m_dm.tPevoViol, &m_dm.tOverFlow})
        ds->close();
    {
        TableStore::Transaction tx(m_dm.store(), tables);
        for (const QString& table : tables)
            m_dm.store().exec(QStringLiteral("DELETE FROM %1 WHERE REVKEY = ?").arg(table), {key});
        tx.commit();
    }
    Dataset& t = m_dm.tPevo;
    t.close();
    t.clearFilter();
    t.open();
}

QString Lifecycle::calculationLogPath() const
{
    return QDir(m_dm.state().ExeFolder).filePath(QStringLiteral("Calculations.Txt"));
}

void Lifecycle::ResetCalculationLog()
{
    QFile::remove(calculationLogPath());
    m_dm.state().calculationLog.clear();
    m_dm.state().calculationLogOpen = true;
}

void Lifecycle::WriteCalculationLog()
{
    ProgramState& state = m_dm.state();
    if (!state.calculationLogOpen)
        return;
    QSaveFile f(calculationLogPath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&f);
        for (const QString& line : state.calculationLog)
            out << line << '\n';
        f.commit();
    }
    state.calculationLog.clear();
    state.calculationLogOpen = false;
}

} // namespace pevo
