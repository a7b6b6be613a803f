#include "pages/GridEditor.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

namespace pevo {

namespace {

// The check Enter makes before it lets a line editor's text go.
bool acceptable(QWidget* editor)
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || line->hasAcceptableInput())
        return true;
    if (const QValidator* validator = line->validator()) {
        QString text = line->text();
        validator->fixup(text);
        line->setText(text);
    }
    return line->hasAcceptableInput();
}

} // namespace

bool commitOpenEditor(QAbstractItemView* view)
{
    const QModelIndex at = view->currentIndex();
    QWidget* editor = at.isValid() ? view->indexWidget(at) : nullptr;
    if (!editor)
        return false;
    QAbstractItemDelegate* delegate = view->itemDelegateForIndex(at);
    const QPersistentModelIndex where(at);
    const QPointer<QWidget> guard(editor);
    const bool take = acceptable(editor);
    if (take)
        emit delegate->commitData(editor);
    // Taking the value may have rebuilt the grid, which closes its editors by itself.
    if (guard && where.isValid() && view->indexWidget(where) == editor)
        emit delegate->closeEditor(
            editor, take ? QAbstractItemDelegate::SubmitModelCache : QAbstractItemDelegate::RevertModelCache);
    return take;
}

} // namespace pevo
