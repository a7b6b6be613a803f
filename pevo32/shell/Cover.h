#pragma once

#include <QWidget>

class QLabel;

namespace pevo {

// The picture shown while no assessment is open, with its corner labels.
class Cover : public QWidget {
public:
    explicit Cover(QWidget* parent) : QWidget(parent) { }
    // A label in a bottom corner: lVersion at the right, any other at the left.
    QLabel* addLabel(const QString& name, const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
};

} // namespace pevo
