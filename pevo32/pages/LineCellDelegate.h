#pragma once

#include <QStyledItemDelegate>

class QLineEdit;

namespace pevo {

// A grid cell edited in a plain line editor. The key that opened the editor stays in it instead
// of the stored value; subclasses set the editor up and turn its text into the value saved.
class LineCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    virtual void prepare(QLineEdit*) const { }
    virtual QVariant valueOf(const QString& text) const { return text; }
};

} // namespace pevo
