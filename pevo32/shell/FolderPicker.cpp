/*
 * Backs FolderPicker with Qt's folder dialog, which shows only folders and opens over the given
 * parent.
 */
#include "shell/FolderPicker.h"

#include <QFileDialog>

namespace pevo {

QString DialogFolderPicker::pickFolder(const QString& caption, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(m_parent, caption, startFolder, QFileDialog::ShowDirsOnly);
}

} // namespace pevo
