/*
 * Builds the Report Details form, with its two fields filled from the report options currently in
 * the user's settings. OK and Cancel only close the dialog as accepted or rejected, so the caller
 * writes the edited values back by reading agencyName() and webAddress().
 */
#include "shell/ReportDetails.h"

#include "reportlayout/ReportOptions.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace pevo {

TfReportDetails::TfReportDetails(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Report Details"));
    setObjectName(QStringLiteral("TfReportDetails"));
    // Read once, at construction, so settings changed while the dialog is open are not reflected
    // in its fields.
    const report::ReportOptions now = report::reportOptionsFromSettings();
    m_agency = new QLineEdit(now.agencyName, this);
    m_agency->setObjectName(QStringLiteral("agencyName"));
    m_agency->setMinimumWidth(320);
    m_web = new QLineEdit(now.webAddress, this);
    m_web->setObjectName(QStringLiteral("webAddress"));
    auto* hint = new QLabel(QStringLiteral("Left empty, the report's footer shows the program's name and the "
                                           "sentence naming the web site is left out."),
                            this);
    hint->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Agency name:"), m_agency);
    form->addRow(QStringLiteral("&Web address:"), m_web);
    form->addRow(hint);
    form->addRow(buttons);
}

} // namespace pevo
