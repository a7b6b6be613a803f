#pragma once

#include <QComboBox>

namespace pevo {

// A drop-down list whose closed box shows the chosen line whole, on two lines when it is longer
// than the box is wide: criterion wordings run long and the window may be at its smallest.
class WrapCombo : public QComboBox {
public:
    explicit WrapCombo(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
};

} // namespace pevo
