#pragma once

#include <QAbstractButton>

namespace pindle {

// A button on paper: its title hand-written in bold ink inside a capsule
// drawn like a marker outline over a light highlight; pressed, the outline
// darkens and the highlight strengthens; disabled, it is drawn at half
// strength. A key, when given, becomes the tooltip's and screen readers'
// hint ("Shortcut Enter").
class PaperButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PaperButton(const QString& title, QWidget* parent = nullptr);

    void setShortcutHint(const QString& key);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pindle
