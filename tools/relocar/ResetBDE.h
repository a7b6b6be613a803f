#pragma once

#include "Relocation.h"

#include <QWidget>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;

namespace pevo {

// Relocar's window "Reset Path to Pevo Data Location": the folder PEVODATA points at, the folder
// to point it at (typed or chosen in a folder tree) and "Change".
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(UserInteraction& ui, QWidget* parent = nullptr);

    void ResetButtonPClick();
    void BitBtn1Click();
    void btnSelectClick();
    void btnCancelClick();

    Relocation& rules() { return m_rules; }
    // Where the folder tree opens: a folder typed into the edit when it exists, else the current
    // data folder (or the nearest folder above either that exists).
    QString treeStart() const;

    QLabel* lcurrentPath = nullptr;
    QLineEdit* lPreviousPath = nullptr;
    QToolButton* BitBtn1 = nullptr;
    QPushButton* ResetButtonP = nullptr;
    QPushButton* CloseButton = nullptr;
    QTreeView* RzShellTree1 = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showRules();
    void showTree(bool shown);
    // The window's size for its content, never larger than the screen it is on.
    void fitToScreen(int wantedHeight);

    Relocation m_rules;
    QFileSystemModel* m_folders = nullptr;
    bool m_shown = false;
};

} // namespace pevo
