/*
 * Reads and writes rows of the PEVOCFG table, each found by CFGKEY and, for some, also by
 * CFGLABEL. Every access goes through locateRow, which opens the table when needed and makes the
 * matching row current, so text and number read whatever row the last locate left current. The
 * load methods turn rows into Settings fields, using Settings defaults or zero when a row is
 * missing. The store methods go through editRow, set fields and post, adding the row when it is
 * absent.
 */
#include "data/Configuration.h"

#include "paths/FileNoCase.h"
#include "schema/ConfigFields.h"

#include "tables/Dataset.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace pevo {

namespace C = fields::PEVOCFG;

namespace {
const QString kTolvo = QStringLiteral("TOLVO");
const QString kTolvoDir = QStringLiteral("TOLVO DATA DIRECTORY");
const QString kFindPath = QStringLiteral("FINDPATH");

// Rounds in the current rounding mode; in the default mode ties go to even, so 2.5 gives 2.
int toInteger(double d) { return int(std::nearbyint(d)); }

// Surrounding spaces are ignored: " 12.5 " gives 12.5, while "abc", infinity or NaN give the
// fallback.
double parseNumber(const QString& s, double fallback = 0.0)
{
    bool ok = false;
    const double d = s.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : fallback;
}
} // namespace

bool Configuration::locateRow(const QString& key, const QString& label)
{
    if (!m_cfg.isOpen())
        m_cfg.open();
    // An empty label matches on the key alone, so any row with that key is taken.
    if (label.isEmpty())
        return m_cfg.locate(C::CFGKEY, key);
    return m_cfg.locate({C::CFGKEY, C::CFGLABEL}, {key, label});
}

// Leaves the table in edit or append state; the caller sets its fields and must post.
void Configuration::editRow(const QString& key, const QString& label)
{
    if (locateRow(key, label)) {
        m_cfg.edit();
        return;
    }
    // A row the data folder lacks is added, so the choice is not lost.
    m_cfg.append();
    m_cfg.setValue(C::CFGKEY, key);
    if (!label.isEmpty())
        m_cfg.setValue(C::CFGLABEL, label);
}

QString Configuration::text(const QString& field) const { return m_cfg.str(field); }

// Text values are parsed as numbers; a null or non-finite stored value gives the fallback.
double Configuration::number(const QString& field, double fallback) const
{
    const QVariant v = m_cfg.value(field);
    if (v.typeId() == QMetaType::QString)
        return parseNumber(v.toString(), fallback);
    if (v.isNull() || !std::isfinite(v.toDouble()))
        return fallback;
    return v.toDouble();
}

// A value that is not an integer gives 0, and a smaller size is raised to 877 by 642; "800" and ""
// give 877 and 0.
void Configuration::sizeRule(const QString& width, const QString& height, int* w, int* h)
{
    bool okW = false, okH = false;
    const int sw = width.trimmed().toInt(&okW);
    const int sh = height.trimmed().toInt(&okH);
    *w = okW ? std::max(sw, 877) : 0;
    *h = okH ? std::max(sh, 642) : 0;
}

void Configuration::loadCreationSettings(Settings& s)
{
    s.panel = locateRow(QStringLiteral("PANEL")) ? text(C::CFGINFO) : QString();
    s.showToolbars = locateRow(QStringLiteral("TBARS")) && m_cfg.boolean(C::TFVALUE);
    s.kestoSharedPath = locateRow(QStringLiteral("KESTO")) ? text(C::CFGDEFAULT) : QString();
    // The rates and the minimum fine drive every penalty: a value that cannot be read takes the
    // same default as a missing row rather than zero.
    const Settings defaults;
    s.SmallBusinessFactor = defaults.SmallBusinessFactor;
    s.SmallBusinessRevenueRate = defaults.SmallBusinessRevenueRate;
    s.RevenueRate = defaults.RevenueRate;
    if (locateRow(QStringLiteral("SMBUS"))) {
        // The rows hold percentages, so values are divided by 100 (25 becomes 0.25); the fallback
        // is scaled up first so it comes back unchanged.
        s.SmallBusinessFactor = number(C::VALUE, defaults.SmallBusinessFactor * 100.0) / 100.0;
        s.SmallBusinessRevenueRate = number(C::CFGDEFAULT, defaults.SmallBusinessRevenueRate * 100.0) / 100.0;
        s.RevenueRate = number(C::CFGINFO, defaults.RevenueRate * 100.0) / 100.0;
    }
    s.ProgramMinimumFine = locateRow(QStringLiteral("MFINE"))
        ? toInteger(number(C::CFGINFO, defaults.ProgramMinimumFine))
        : defaults.ProgramMinimumFine;
    s.inspectionImport = locateRow(QStringLiteral("DRVIK")) && m_cfg.boolean(C::TFVALUE);
    if (locateRow(QStringLiteral("SIZE")))
        sizeRule(text(C::CFGINFO), text(C::CFGDEFAULT), &s.width, &s.height);
    else
        s.width = s.height = 0;
}

void Configuration::loadDisplaySettings(Settings& s, const QString& programVersion)
{
    // A missing or empty version row is written with the running version before it is read back.
    if (!locateRow(QStringLiteral("VERS")) || text(C::CFGINFO).isEmpty()) {
        editRow(QStringLiteral("VERS"));
        m_cfg.setValue(C::CFGINFO, programVersion);
        m_cfg.post();
    }
    s.version = text(C::CFGINFO);
    loadFineAmounts(s);
}

void Configuration::loadCalculationSettings(Settings& s)
{
    loadCreationSettings(s);
    loadFineAmounts(s);
}

void Configuration::loadFineAmounts(Settings& s)
{
    // A missing row leaves the amount at 0.
    s.AssessedCap = locateRow(QStringLiteral("ADCAP")) ? toInteger(number(C::VALUE)) : 0;
    s.MinimumCalcFine = locateRow(QStringLiteral("ADMIN")) ? toInteger(number(C::VALUE)) : 0;
    s.MinimumCalcFineIndividual = locateRow(QStringLiteral("ADIND")) ? toInteger(number(C::VALUE)) : 0;
}

QString Configuration::tolvoFolder()
{
    if (!locateRow(kTolvo, kTolvoDir))
        return {};
    const QString folder = text(C::CFGINFO);
    // CFGINFO is preferred; an empty one falls back to CFGDEFAULT.
    return folder.isEmpty() ? text(C::CFGDEFAULT) : folder;
}

bool Configuration::FindTolvoProgram(Settings& s)
{
    s.TolvoDataPath = tolvoFolder();
    const bool present =
        !s.TolvoDataPath.isEmpty() && !findFileNoCase(s.TolvoDataPath, QStringLiteral("Tolvo.exe")).isEmpty();
    editRow(kTolvo, kFindPath);
    // FINDPATH holds "NO" when Tolvo.exe is found and "YES" when it is not, including when no
    // folder is set.
    m_cfg.setValue(C::CFGINFO, present ? QStringLiteral("NO") : QStringLiteral("YES"));
    m_cfg.post();
    return present;
}

bool Configuration::storeTolvoFolder(Settings& s, const QString& folder)
{
    // The folder is stored as an absolute path ending in a slash.
    s.TolvoDataPath = QDir(folder).absolutePath() + QLatin1Char('/');
    editRow(kTolvo, kTolvoDir);
    m_cfg.setValue(C::CFGINFO, s.TolvoDataPath);
    m_cfg.post();
    const bool present = !findFileNoCase(s.TolvoDataPath, QStringLiteral("Tolvo.exe")).isEmpty();
    // FINDPATH changes only when the program is found, so an earlier "YES" stays when it is not.
    if (present) {
        editRow(kTolvo, kFindPath);
        m_cfg.setValue(C::CFGINFO, QStringLiteral("NO"));
        m_cfg.post();
    }
    return present;
}

void Configuration::storeShowToolbars(bool on)
{
    editRow(QStringLiteral("TBARS"));
    m_cfg.setValue(C::TFVALUE, on);
    m_cfg.post();
}

void Configuration::storeInspectionImport(bool on)
{
    editRow(QStringLiteral("DRVIK"));
    m_cfg.setValue(C::TFVALUE, on);
    m_cfg.post();
}

void Configuration::storeWindow(int width, int height, bool panelRight)
{
    editRow(QStringLiteral("SIZE"));
    m_cfg.setValue(C::CFGINFO, QString::number(width));
    m_cfg.setValue(C::CFGDEFAULT, QString::number(height));
    m_cfg.post();
    editRow(QStringLiteral("PANEL"));
    m_cfg.setValue(C::CFGINFO, panelRight ? QStringLiteral("RIGHT") : QStringLiteral("LEFT"));
    m_cfg.post();
}

} // namespace pevo
