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
    // Readers take the placeholder for a description: the prompt names the field.
    setAccessibleName(prompt);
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
    if (paints)
        kept_ = QImage();
    update();
}

NotchSearchField::Look NotchSearchField::look(qreal ratio) const
{
    return {text(), placeholderText(), cursorPosition(), selectionStart(), selectedText().size(), hasFocus(), size(),
            ratio, isEnabled()};
}

void NotchSearchField::renderInto(QPainter& painter, const QPoint& at)
{
    // At the pixels of what it is drawn on; the host's own scaling of its
    // content resamples the picture.
    const Look now = look(painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF());
    if (now.size.isEmpty())
        return;
    if (kept_.isNull() || now != keptLook_) {
        QImage picture((QSizeF(now.size) * now.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(now.ratio);
        picture.fill(Qt::transparent);
        rendering_ = true;
        render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        rendering_ = false;
        kept_ = std::move(picture);
        keptLook_ = now;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(at), QSizeF(now.size)), kept_);
    painter.restore();
}

bool NotchSearchField::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LocaleChange:
        kept_ = QImage();
        break;
    default:
        break;
    }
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
    kept_ = QImage(); // the composition shows in the field, not in its text
    QLineEdit::inputMethodEvent(event);
}

} // namespace pindle
