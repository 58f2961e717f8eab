#pragma once

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace pindle {

class PaperButton;
class PaperSearchField;
class PaperSymbolButton;
class QuickNoteListView;
class QuickNotesPaperModel;

// The host's actions for the notes paper.
struct QuickNotesPaperActions
{
    std::function<void()> back;
};

// The quick-notes paper: a header with back and New, a banner for the
// service's notices and problems, the search, at most four rows of notes
// (scrolling beyond), the selected note's title over its body, and the key
// hints. It acts only through the model and its service, and keeps nothing of
// its own but which field has the keyboard. It draws no sheet; the host lays
// it over one and sees key commands before the fields do.
class QuickNotesPaperView : public QWidget
{
    Q_OBJECT
public:
    enum class Field { search, title, body };

    static const QString footerText;

    explicit QuickNotesPaperView(QuickNotesPaperModel& model, QWidget* parent = nullptr);
    ~QuickNotesPaperView() override;

    QuickNotesPaperModel& model() const { return model_; }
    void setActions(QuickNotesPaperActions actions) { actions_ = std::move(actions); }

    // The paper came on screen: the body editor takes the keyboard, with
    // the caret after the note's text.
    void presented();

    PaperSearchField* searchField() const { return search_; }
    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* bodyEditor() const { return body_; }
    QuickNoteListView* list() const { return list_; }
    QScrollArea* listScroller() const { return scroller_; }
    PaperButton* newButton() const { return newButton_; }
    // What the paper shows now (screen readers and tests).
    QString bannerText() const;
    QString emptyListText() const; // empty while the list shows
    QString mainText() const;      // while not ready, or with no note selected
    std::optional<Field> focusedField() const;

private:
    void refresh();
    void refreshList();
    void refreshEditor();
    void focus(Field field);
    void putCaretAtTheEnd();

    QuickNotesPaperModel& model_;
    QuickNotesPaperActions actions_;
    PaperSymbolButton* back_;
    PaperButton* newButton_;
    QLabel* banner_;
    QWidget* ready_;
    QLabel* notReady_;
    PaperSearchField* search_;
    QLabel* emptyList_;
    QScrollArea* scroller_;
    QuickNoteListView* list_;
    QWidget* editor_;
    QLabel* noSelection_;
    QLineEdit* title_;
    QPlainTextEdit* body_;
    std::optional<QUuid> shownID_;
    bool updatingFields_ = false;
};

} // namespace pindle
