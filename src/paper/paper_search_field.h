#pragma once

#include <QLineEdit>

namespace pindle {

// The search field of a paper: hand-written ink on the paper itself, no box,
// and a faint placeholder at its leading edge while it is empty (drawn, so
// screen readers hear only the field's own name). It tells whether an input
// method is composing, so that key commands leave such keys to it.
class PaperSearchField : public QLineEdit
{
    Q_OBJECT
public:
    PaperSearchField(const QString& accessibleName, const QString& placeholder, QWidget* parent = nullptr);

    bool isComposing() const { return composing_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString placeholder_;
    bool composing_ = false;
};

} // namespace pindle
