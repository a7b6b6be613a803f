/*
 * A modal dialog that lists each row of the sinTypes table in a combo box, showing its Text and
 * carrying its Score as data. It preselects the row whose Score equals currentKind. OK stays
 * disabled while nothing is selected; after exec, the caller reads the choice through chosenKind
 * and chosenText.
 */
#include "pages/SinCRType.h"

#include "schema/ReferenceFields.h"
#include "tables/Dataset.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pevo {

namespace S = fields::SINType;

TfSinCRType::TfSinCRType(Dataset& sinTypes, int currentKind, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfSinCRType"));
    setWindowTitle(QStringLiteral("Single Incident Non-CR Activity "));
    setModal(true);

    lSinType = new QLabel(QStringLiteral("&Activity"), this);
    cbSinType = new QComboBox(this);
    cbSinType->setObjectName(QStringLiteral("cbSinType"));
    lSinType->setBuddy(cbSinType);
    // The table is opened if it is closed, and it stays open after the dialog.
    if (!sinTypes.isOpen())
        sinTypes.open();
    const int score = sinTypes.findField(S::Score);
    const int text = sinTypes.findField(S::Text);
    // Read by row, so the lookup table's cursor stays where it was.
    for (int r = 0; r < sinTypes.recordCount(); ++r)
        cbSinType->addItem(sinTypes.valueAt(r, text).toString(), sinTypes.valueAt(r, score));
    // findData gives -1 when currentKind matches no Score, as for -1. The list then opens with
    // nothing chosen, and updateOk below leaves OK disabled.
    cbSinType->setCurrentIndex(cbSinType->findData(currentKind));

    auto* buttons = new QDialogButtonBox(this);
    btOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btOk->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cbSinType, &QComboBox::currentIndexChanged, this, [this] { updateOk(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lSinType);
    layout->addWidget(cbSinType);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    updateOk();
}

// The Score is converted with toInt; -1 is returned only when nothing is selected.
int TfSinCRType::chosenKind() const { return cbSinType->currentIndex() < 0 ? -1 : cbSinType->currentData().toInt(); }

QString TfSinCRType::chosenText() const { return cbSinType->currentIndex() < 0 ? QString() : cbSinType->currentText(); }

void TfSinCRType::updateOk() { btOk->setEnabled(cbSinType->currentIndex() >= 0); }

} // namespace pevo
