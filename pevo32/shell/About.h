#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace pevo {

// The About box: product, credits, support notice and the full build number.
class TfAbout : public QDialog {
    Q_OBJECT
public:
    TfAbout(const QString& programVersion, bool publicVersion, QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_version; }
    QLabel* supportLabel() const { return m_support; }
    QPushButton* okButton() const { return m_ok; }

private:
    QLabel* m_version;
    QLabel* m_support;
    QPushButton* m_ok;
};

} // namespace pevo
