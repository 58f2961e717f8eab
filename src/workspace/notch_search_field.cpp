#include "workspace/notch_search_field.h"

#include "paper/continuous_shapes.h"
#include "paper/motion_curves.h"
#include "paper/notch_palette.h"
#include "paper/paper_fonts.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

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
    // Connected before any tool's own handler, so a snapshot made while
    // the edit is told already knows it for the user's.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& edited) { unanswered_ << edited; });
}

void NotchSearchField::setTextInPlace(const QString& text)
{
    const QString given = std::exchange(given_, text);
    if (composing_)
        return;
    if (text == this->text()) {
        unanswered_.clear();
        return;
    }
    if (!unanswered_.isEmpty()) {
        // Snapshots trail the keys by a frame: one made before the last
        // edits reached the model would take typed letters away.
        if (text == given)
            return;
        if (const qsizetype echoed = unanswered_.indexOf(text); echoed >= 0) {
            unanswered_.remove(0, echoed + 1);
            return;
        }
    }
    // The query changed elsewhere (Esc cleared it): the field follows,
    // keeping the keyboard and, as far as the text goes, its caret.
    unanswered_.clear();
    const bool focused = hasFocus();
    const int caret = cursorPosition();
    setText(text);
    if (focused)
        setCursorPosition(std::min(caret, int(text.size())));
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
    case QEvent::Hide:
        // The tab went away: what was typed is over, and the next snapshot
        // (a session that starts afresh clears the query) is the field's.
        unanswered_.clear();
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
