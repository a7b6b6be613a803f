/*
 * Builds the modal memo editor for the open assessment. The text box starts with the record's NOTE
 * and writes each change back into that field while the record is in edit or insert state. Ok
 * accepts at once. Cancel calls the base reject directly, while Escape and closing the window go
 * through the reject override, which asks only when the text differs from what the editor opened
 * with.
 */
#include "shell/MemoPad.h"

#include "schema/CaseFields.h"
#include "tables/Dataset.h"
#include "ui/UserInteraction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pevo {

namespace P = fields::Pevo;

TfMemoPad::TfMemoPad(Dataset& assessment, UserInteraction& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_assessment(assessment), m_ui(ui)
{
    setObjectName(QStringLiteral("fMemoPad"));
    setWindowTitle(QStringLiteral("Pevo Memo Editor"));
    setModal(true);

    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("lSubject"));
    title->setTextFormat(Qt::PlainText);
    // A closed dataset gives an empty name, so the title falls back to the plain word Memo.
    const QString name = assessment.isOpen() ? assessment.str(P::NAME) : QString();
    title->setText(name.isEmpty() ? QStringLiteral("Memo") : QStringLiteral("Memo for %1").arg(name));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("dbmMemo"));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_memo->setTabChangesFocus(true);
    // Kept so that reject can tell whether anything changed.
    m_original = assessment.isOpen() ? assessment.str(P::NOTE) : QString();
    m_memo->setPlainText(m_original);
    // The cursor starts after the last character, so typing continues the memo.
    m_memo->moveCursor(QTextCursor::End);
    // Bound to the field: every change goes into the record being edited.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        // Outside edit or insert state the text box still changes, but the record is left alone.
        if (m_assessment.state() == Dataset::State::Edit || m_assessment.state() == Dataset::State::Insert)
            m_assessment.setValue(P::NOTE, m_memo->toPlainText());
    });

    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setObjectName(QStringLiteral("btMemoOK"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btMemoCancel"));
    for (QPushButton* b : {m_ok, m_cancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Calls the base reject, not the override, so Cancel never asks the save question.
    connect(m_cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_memo, 1);
    layout->addLayout(buttons);

    // The size is fixed, and the dialog is centred over the parent's top-level window when there
    // is one.
    setFixedSize(560, 400);
    if (parent) {
        QRect r(QPoint(), size());
        r.moveCenter(parent->window()->geometry().center());
        move(r.topLeft());
    }
    m_memo->setFocus();
}

void TfMemoPad::reject()
{
    // Unchanged text closes as Cancel without asking; for example, typing a letter and deleting it
    // again counts as unchanged.
    if (m_memo->toPlainText() == m_original) {
        QDialog::reject();
        return;
    }
    switch (m_ui.AskSaveChanges(QStringLiteral("The memo has changed. Save the changes?"))) {
    case SaveChoice::Save:
        // Save goes through accept, so the caller saves exactly as for Ok.
        accept();
        break;
    case SaveChoice::Discard:
        QDialog::reject();
        break;
    case SaveChoice::Cancel:
        m_memo->setFocus();
        break;
    }
}

} // namespace pevo
