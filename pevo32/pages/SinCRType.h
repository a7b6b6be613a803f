#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace pevo {

class Dataset;

// Asks for the kind of single-incident activity (rows of SINType.db); OK only once a kind is chosen.
class TfSinCRType : public QDialog {
    Q_OBJECT
public:
    TfSinCRType(Dataset& sinTypes, int currentKind, QWidget* parent = nullptr);

    // Score of the chosen kind, -1 when none is chosen.
    int chosenKind() const;
    QString chosenText() const;

    QLabel* lSinType = nullptr;
    QComboBox* cbSinType = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

private:
    void updateOk();
};

} // namespace pevo
