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

    Relocation m_rules;
    QFileSystemModel* m_folders = nullptr;
    bool m_shown = false;
};

} // namespace pevo
