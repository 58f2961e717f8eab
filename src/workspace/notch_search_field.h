#pragma once

#include <QImage>
#include <QLineEdit>

#include <functional>

namespace pindle {

// The text part of a workspace search field: a frameless line edit in the
// workspace's ink that lives as long as its view, so focus, caret,
// selection and a running input-method composition survive every snapshot.
// The capsule and the magnifying glass around it are painted by the view.
class NotchSearchField : public QLineEdit
{
    Q_OBJECT
public:
    explicit NotchSearchField(const QString& prompt, QWidget* parent = nullptr);

    // Up, Down and Enter/Return, on press and repeat, go here first; true
    // keeps them from the field.
    std::function<bool(int key)> onKey;

    // Takes the snapshot's text, so the field shows what the list is
    // filtered by, in place: focus and caret stay. A snapshot that only
    // lags behind what was typed (it echoes an earlier edit, or still
    // holds the text from before it) leaves the field's own text alone,
    // as does a running composition.
    void setTextInPlace(const QString& text);
    // Whether an input method's composition is running.
    bool isComposing() const { return composing_; }

    // While the view draws the field's pixels itself (into a picture that
    // fades in), the field stays shown and keeps the keyboard but draws
    // nothing.
    void setPaintsItself(bool paints);
    bool paintsItself() const { return paintsItself_; }
    // Draws the field into `painter` at its place, whether it draws itself or
    // not. A workspace growing or shrinking draws it on each of its frames
    // while it stays the same: it is drawn once at the screen's pixels, and
    // that picture again until what the field shows changes. The picture is
    // let go once the field draws itself again.
    void renderInto(QPainter& painter, const QPoint& at);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // What the kept picture shows. The caret's blink is not part of it: a
    // field drawn into a fading workspace keeps the caret it had.
    struct Look
    {
        QString text;
        QString placeholder;
        int cursor = 0;
        int selectionStart = -1;
        qsizetype selectionLength = 0;
        bool focused = false;
        QSize size;
        qreal ratio = 1;
        bool enabled = true;
        bool operator==(const Look&) const = default;
    };
    Look look(qreal ratio) const;

    QImage kept_;
    Look keptLook_;
    // What the user's edits made of the field, oldest first, that no
    // snapshot has echoed yet; and the text the last snapshot held.
    QStringList unanswered_;
    QString given_;
    bool composing_ = false;
    bool paintsItself_ = true;
    bool rendering_ = false;
};

} // namespace pindle
