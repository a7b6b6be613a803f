#pragma once

#include <QString>

class QWidget;

namespace pevo {

// Asks the user for a folder. Tests give a scripted picker; the program the folder dialog.
class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    // The chosen folder, or empty text when the user cancelled.
    virtual QString pickFolder(const QString& caption, const QString& startFolder) = 0;
};

class DialogFolderPicker : public FolderPicker {
public:
    explicit DialogFolderPicker(QWidget* parent = nullptr) : m_parent(parent) { }
    QString pickFolder(const QString& caption, const QString& startFolder) override;

private:
    QWidget* m_parent;
};

} // namespace pevo
