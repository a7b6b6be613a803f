#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QFileSystemModel;
class QListView;
class QPushButton;
class QTreeView;

namespace pevo {

// The folder picker of backup, archive and restore: a folder tree under a base folder, the files
// of the selected folder that match the filter, the base folder's path above the tree, and
// "Up one level", "Create new folder", "Ok" and "Cancel". The caller sets the caption. The base
// folder starts where the zolapps.ini setting points (else the user's home folder). The path box
// and the tree are one choice: the box shows the folder selected in the tree, and Ok takes what
// the box shows, a typed path included (a folder that does not exist is offered to be created).
class TfGetPath2 : public QDialog {
    Q_OBJECT
public:
    explicit TfGetPath2(QWidget* parent = nullptr);

    // File masks separated by ";" (e.g. "*.db;*.pevo").
    void setFileFilter(const QString& masks);
    void setFileListEnabled(bool on);
    void setBaseFolder(const QString& folder);
    QString baseFolder() const { return m_base; }
    // Makes the folder the selected one, showing it in the tree and in the path box.
    void selectFolder(const QString& folder);
    // Opens on `folder` when it exists (its parent as the base, the folder selected), else on
    // `fallback`.
    void openAt(const QString& folder, const QString& fallback);
    // The folder selected in the tree: the picker's result.
    QString selectedFolder() const { return m_selected; }
    void upOneLevel();
    // Makes a subfolder of the selected folder and selects it; false (with a message) on failure.
    bool createNewFolder(const QString& name);

    // Shows the picker modally; true on Ok.
    bool pick();

    // Seams for tests: how the picker is shown, and how the new folder's name is asked.
    std::function<int(QDialog&)> exec = [](QDialog& d) { return d.exec(); };
    std::function<QString(QWidget*)> askFolderName;
    std::function<bool(QWidget*, const QString& question)> askYesNo;
    std::function<void(QWidget*, const QString& warning)> warn;

    QTreeView* tree() const { return m_tree; }
    QListView* fileList() const { return m_files; }
    QComboBox* pathCombo() const { return m_combo; }
    QPushButton* upButton() const { return m_up; }
    QPushButton* newFolderButton() const { return m_newFolder; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void treeMoved();
    void okClicked();
    void newFolderClicked();
    void fillCombo();

    QString m_base;
    QString m_selected;
    QFileSystemModel* m_folderModel;
    QFileSystemModel* m_fileModel;
    QTreeView* m_tree;
    QListView* m_files;
    QComboBox* m_combo;
    QPushButton* m_up;
    QPushButton* m_newFolder;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace pevo
