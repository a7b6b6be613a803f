#include "Relocation.h"

#include "AddAlias.h"

#include "paths/AliasFile.h"
#include "paths/DataFolder.h"
#include "paths/ProgramHome.h"
#include "serverlink/ServerAddress.h"
#include "ui/UserInteraction.h"

#include <QDir>

namespace pevo {

namespace {
const QString kAlias = QStringLiteral("PEVODATA");

QString shown(const QString& folder) { return QDir::toNativeSeparators(QDir(folder).absolutePath()); }

QString notDataFolder(const QString& first, const QString& folder)
{
    return first
        + QStringLiteral("\n%1 holds no Pevo.db. Choose the folder that holds the Pevo tables.").arg(shown(folder));
}
} // namespace

QString Relocation::defaultFolder() { return defaultDataFolder(programHome()); }

void Relocation::FormShow()
{
    if (const QString problem = aliasFileProblem(kAlias); !problem.isEmpty())
        m_ui.ShowMessageKind(problem, MessageKind::Warning);
    m_current = readAlias(kAlias);
    editText = QDir::cleanPath(m_current) == QDir::cleanPath(defaultFolder())
        ? QString()
        : QDir::toNativeSeparators(defaultFolder());
}

Relocation::Outcome Relocation::ResetButtonPClick()
{
    QString folder = editText.trimmed();
    if (folder.isEmpty()) {
        m_ui.ShowMessageKind(
            QStringLiteral("Not a valid Pevo Data folder\nName the folder that holds the Pevo tables."),
            MessageKind::Warning);
        return Outcome::NotDataFolder;
    }
    const bool server = isServerAddress(folder);
    if (server) {
        // A server connection is stored unchanged; one that carries a password is refused, so
        // that no password reaches aliases.ini.
        QString problem;
        if (!parseServerAddress(folder, &problem)) {
            m_ui.ShowMessageKind(problem, MessageKind::Warning);
            editText.clear();
            return Outcome::NotDataFolder;
        }
    } else if (!endsWithDataFolder(folder)) {
        folder = QDir::toNativeSeparators(QDir::cleanPath(folder + QStringLiteral("/Data")));
        editText = folder;
        m_ui.ShowMessageKind(
            QStringLiteral("Path must end with \"%1\"").arg(QDir::toNativeSeparators(QStringLiteral("/Data"))),
            MessageKind::Information);
    }
    if (!server && !isValidDataFolder(folder)) {
        m_ui.ShowMessageKind(notDataFolder(QStringLiteral("Not a valid Pevo Data folder"), folder),
                             MessageKind::Warning);
        editText.clear();
        return Outcome::NotDataFolder;
    }
    const AliasReset reset = ResetAlias(kAlias, folder);
    if (!reset.done) {
        // The edit and the label stay as they are, so the user can try again.
        m_ui.ShowMessageKind(reset.message, MessageKind::Error);
        return Outcome::NotWritten;
    }
    m_current = readAlias(kAlias);
    editText.clear();
    if (!reset.message.isEmpty())
        m_ui.ShowMessageKind(reset.message, MessageKind::Information);
    m_ui.ShowMessageKind(QStringLiteral("Done"), MessageKind::Information);
    // A running Pevo32 keeps the tables it opened; it and the user are told so.
    if (tellRunningPevo && tellRunningPevo())
        m_ui.ShowMessageKind(QStringLiteral("Pevo32 is running and still works in the folder it opened. It has been "
                                            "told of the change: close it and start it again to use %1.")
                                 .arg(server ? folder : shown(folder)),
                             MessageKind::Information);
    return Outcome::Changed;
}

void Relocation::btnSelectClick(const QString& folder)
{
    editText = QDir::toNativeSeparators(folder);
    if (!isValidDataFolder(folder)) {
        m_ui.ShowMessageKind(notDataFolder(QStringLiteral("Not a valid Pevo data folder"), folder),
                             MessageKind::Warning);
        editText.clear();
    }
}

} // namespace pevo
