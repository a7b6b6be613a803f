#pragma once

#include <QWidget>

class QToolButton;

namespace pevo {

// Geometry of the page-button panel: the five page buttons share the height above the move button.
struct PanelButtonLayout {
    int top[5] = {};
    int height[5] = {};
};
PanelButtonLayout layoutPageButtons(int panelHeight, int moveButtonHeight, int firstTop = 0);

// The page-button panel of the main window, with the button that moves it to the other side.
class PagePanel : public QWidget {
    Q_OBJECT
public:
    explicit PagePanel(QWidget* parent = nullptr);
    QToolButton* button(int i) const { return m_buttons[i]; }
    QToolButton* moveButton() const { return m_move; }
    void setOnRight(bool right);
    // The button of the page on screen (0 to 3), -1 for none: drawn as chosen, not as disabled,
    // although its command is off while its page is shown.
    void setCurrent(int page);
    int current() const { return m_current; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QToolButton* m_buttons[5] = {};
    QToolButton* m_move = nullptr;
    int m_current = -1;
};

} // namespace pevo
