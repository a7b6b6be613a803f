#pragma once

#include <QDialog>

class QLineEdit;

namespace pevo {

// Preferences > Report Details: the agency name printed in every report's footer and the web
// address completing the sentence under the total, kept in the user's settings.
class TfReportDetails : public QDialog {
    Q_OBJECT
public:
    explicit TfReportDetails(QWidget* parent = nullptr);

    QLineEdit* agencyName() const { return m_agency; }
    QLineEdit* webAddress() const { return m_web; }

private:
    QLineEdit* m_agency;
    QLineEdit* m_web;
};

} // namespace pevo
