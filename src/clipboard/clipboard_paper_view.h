#pragma once

#include "clipboard/clipboard_paper_actions.h"
#include "platform/clock.h"
#include "platform/scheduler.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QFontMetricsF;

class QLabel;
class QStackedLayout;

namespace pindle {

class ClipListView;
class ClipboardHistoryModel;
class PaperButton;
class PaperSearchField;
class PaperSymbolButton;

// The clipboard history on a paper: a header (back or close, the title, the
// recording state), the search field, five filter chips, a note line, the
// clips in "Pinned" and "Recent" sections or a message when there is nothing
// to list, and a hint line naming the keys.
//
// A view over the one history model and the clipboard service's status,
// notice and revision: it changes the history only through the model, and
// everything else goes to the host's actions. It draws no sheet; the host
// lays it over one. Key commands are the host's too: it sees them before the
// search field does.
class ClipboardPaperView : public QWidget
{
    Q_OBJECT
public:
    // `clock` tells the clips' ages.
    ClipboardPaperView(ClipboardHistoryModel& model, Scheduler& scheduler, Clock clock = systemClock(),
                       QWidget* parent = nullptr);
    ~ClipboardPaperView() override;

    ClipboardHistoryModel& model() const { return model_; }

    const ClipboardPaperActions& actions() const { return actions_; }
    void setActions(ClipboardPaperActions actions);

    bool isPresented() const { return presented_; }
    // Showing the paper takes the keyboard to the search field at once and
    // again 30 and 120 ms later if something took it away.
    void setPresented(bool presented);

    PaperSearchField* searchField() const { return search_; }
    ClipListView* list() const { return list_; }

    // What the paper shows now, as plain texts (for screen readers and tests).
    QString hintText() const;
    // The hint as the paper lays it out now, one text per line.
    QStringList hintLines() const;
    // Packs items set apart by two spaces into lines no wider than the width,
    // breaking only between items; the last line allowed takes the rest and
    // is cut short with an ellipsis, as is an item wider than a line.
    static QStringList wrapItems(const QString& text, const QFontMetricsF& metrics, qreal width, int maximumLines);
    // The body's message, or empty when the list shows.
    QString messageText() const;
    QString noteText() const;
    QString recordingText() const;

    // The messages of the body (their Linux wording).
    static const QString introText;
    static const QString accessDeniedText;

Q_SIGNALS:
    // The search field asked for the keyboard (focus retries, tests).
    void focusRequested();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void buildHeader();
    void buildChips();
    void refreshHeader();
    void refreshChips();
    void refreshNote();
    void refreshBody();
    void refreshList();
    void refreshHint();
    void focusSearch(bool retry);

    ClipboardHistoryModel& model_;
    Scheduler& scheduler_;
    ClipboardPaperActions actions_;
    bool presented_ = false;

    PaperSymbolButton* backButton_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* recordingControl_ = nullptr;
    PaperSymbolButton* recordingSymbol_ = nullptr;
    QLabel* recordingLabel_ = nullptr;
    PaperSearchField* search_ = nullptr;
    QWidget* chipRow_ = nullptr;
    std::vector<QWidget*> chips_;
    QWidget* noteLine_ = nullptr;
    QWidget* noteText_ = nullptr; // a drawn line of text
    PaperButton* openSettings_ = nullptr;
    QStackedLayout* body_ = nullptr;
    QWidget* messageView_ = nullptr;
    QLabel* message_ = nullptr;
    PaperButton* startRemembering_ = nullptr;
    ClipListView* list_ = nullptr;
    QWidget* hintLine_ = nullptr; // a drawn line of text
    std::vector<WaitHandle> focusRetries_;
};

} // namespace pindle
