#include "workspace/notch_search_field.h"

#include "paper/continuous_shapes.h"
#include "paper/motion_curves.h"
#include "paper/notch_palette.h"
#include "paper/paper_fonts.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>

namespace pindle {

NotchSearchField::NotchSearchField(const QString& prompt, QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(prompt);
    setFrame(false);
    setFont(PaperFonts::interface(12));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Window, Qt::transparent);
    colours.setColor(QPalette::Text, NotchPalette::ink());
    colours.setColor(QPalette::PlaceholderText, NotchPalette::muted());
    colours.setColor(QPalette::Highlight, NotchPalette::withOpacity(Qt::white, 0.3));
    colours.setColor(QPalette::HighlightedText, NotchPalette::ink());
    setPalette(colours);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextMargins(0, 0, 0, 0);
}

void NotchSearchField::setTextInPlace(const QString& text)
{
    if (text == this->text() || hasFocus() || composing_)
        return;
    setText(text);
}

void NotchSearchField::setPaintsItself(bool paints)
{
    if (paints == paintsItself_)
        return;
    paintsItself_ = paints;
    update();
}

void NotchSearchField::renderInto(QPainter& painter, const QPoint& at)
{
    rendering_ = true;
    render(&painter, at, QRegion(), QWidget::DrawChildren);
    rendering_ = false;
}

bool NotchSearchField::event(QEvent* event)
{
    // Taken at ShortcutOverride too, so no shortcut of the window steals them.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) && onKey && !composing_) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key();
        const bool ours = code == Qt::Key_Up || code == Qt::Key_Down || code == Qt::Key_Return || code == Qt::Key_Enter;
        if (ours && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (event->type() == QEvent::ShortcutOverride)
                return QLineEdit::event(event);
            if (onKey(code)) {
                event->accept();
                return true;
            }
        }
    }
    return QLineEdit::event(event);
}

void NotchSearchField::paintEvent(QPaintEvent* event)
{
    if (!paintsItself_ && !rendering_)
        return;
    QLineEdit::paintEvent(event);
}

void NotchSearchField::inputMethodEvent(QInputMethodEvent* event)
{
    composing_ = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

} // namespace pindle
