/*
 * Edits a grid cell in a frameless line editor; subclasses shape the editor through prepare and
 * turn its final text into the stored value through valueOf.
 */
#include "pages/LineCellDelegate.h"

#include <QLineEdit>

namespace pevo {

QWidget* LineCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    prepare(edit);
    return edit;
}

void LineCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = static_cast<QLineEdit*>(editor);
    // A key that opened the editor is already in it and is kept; only an empty editor gets the
    // stored value.
    if (edit->text().isEmpty())
        edit->setText(index.data(Qt::EditRole).toString());
}

void LineCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, valueOf(static_cast<QLineEdit*>(editor)->text()), Qt::EditRole);
}

} // namespace pevo
