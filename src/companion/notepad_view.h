#pragma once

#include "character/character_phase.h"
#include "character/paper_transition.h"
#include "clipboard/clipboard_paper_actions.h"
#include "commands/command_id.h"
#include "commands/paper_mode.h"
#include "fileshelf/file_shelf_paper_actions.h"
#include "quicknotes/quick_notes_paper_view.h"
#include "screenshots/screenshot_paper_model.h"

#include <QHash>
#include <QPointer>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <optional>

namespace pindle {

class CharacterAnimator;
class ClipboardHistoryModel;
class ClipboardPaperView;
class FileShelfPaperModel;
class FileShelfPaperView;
class NotepadCommandContent;
class NotepadModel;
class NotepadPage;
class PaperSheetView;
class QuickNotesPaperModel;
class Scheduler;
class ScreenshotPaperView;

// The paper the mascot holds beside itself: folded away, held open, or
// opened wide, with the command list or one of the feature papers on it.
//
// It shows a snapshot of what it is given (the paper stage the mascot's
// animator plays, which paper, the models) and sends everything the user does
// back through the models and the actions it was handed; it runs nothing
// itself. While the paper moves between stages it is drawn scaled, tilted and
// faded about the point where the mascot holds it; at rest, open or opened
// wide, it stands upright with its live fields, so text stays sharp and
// clicks land where they are aimed.
//
// Keys: typing reaches the focused field (the command search field while the
// command list shows); the paper's key commands (arrows, Enter, Esc, …) are
// the companion's, which must see them before the fields do and acts on the
// models itself.
//
// The widget leaves `margin` around the paper for its shadow and its swing,
// and keeps the paper's top corner nearest the mascot fixed: use
// `geometryFor` to place it.
class NotepadView : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize paperSize{260, 232};
    static constexpr int margin = 28;
    // How far the folded note's shadow reaches past its rectangle.
    static constexpr qreal foldedShadowReach = 12;
    // While the paper comes out, what changes on it shows at least this
    // often (in frames).
    static constexpr int framesPerPicture = 6;

    // How the paper looks at one moment.
    struct Presentation
    {
        qreal scale = 1;
        qreal rotation = 0; // degrees, clockwise on screen
        qreal opacity = 1;
        qreal foldedOpacity = 0; // the folded note
        qreal sheetOpacity = 1;  // the sheet and what is written on it
        QSizeF frameSize{paperSize};
    };
    // The end values of a stage for a paper on the trailing (right) side of
    // the mascot, or on its leading side when `leading`.
    static Presentation presentation(PaperStage stage, bool leading, bool reduceMotion, QSizeF expandedSize);
    // Between two stages: `progress` 0 is `from`, 1 is `to`; springs pass 1.
    static Presentation interpolated(const Presentation& from, const Presentation& to, qreal progress);

    NotepadView(NotepadModel& model, Scheduler& scheduler, QWidget* parent = nullptr);
    ~NotepadView() override;

    NotepadModel& model() const { return model_; }

    // The stage the mascot's animator plays, with the change in motion, if
    // any. `follow` keeps both in step with an animator.
    void setStage(PaperStage stage, std::optional<PaperTransition> transition = std::nullopt);
    PaperStage stage() const { return stage_; }
    const std::optional<PaperTransition>& transition() const { return transition_; }
    void follow(CharacterAnimator* animator);

    void setMode(PaperMode mode);
    PaperMode mode() const { return mode_; }
    // The mode whose content shows: a feature paper without its model falls
    // back to the commands.
    PaperMode shownMode() const;

    // The feature papers' models (none to go without) and their actions.
    // The papers are made when their model first arrives, and remade when
    // the model changes.
    void setClipboard(ClipboardHistoryModel* model, ClipboardPaperActions actions);
    void setScreenshot(ScreenshotPaperModel* model, ScreenshotPaperActions actions);
    void setFileShelf(FileShelfPaperModel* model, FileShelfPaperActions actions);
    void setQuickNotes(QuickNotesPaperModel* model, QuickNotesPaperActions actions);

    // The paper's size when opened wide; at least the open paper's size.
    void setExpandedSize(QSizeF size);
    QSizeF expandedSize() const { return expandedSize_; }
    // True when the paper lies on the leading (left) side of the mascot.
    void setOpensToLeading(bool leading);
    bool opensToLeading() const { return opensToLeading_; }

    // Runs a command chosen by a click.
    std::function<void(const CommandID&)> onRun;
    // The display text of each command's global shortcut.
    void setShortcutHints(const QHash<CommandID, QString>& hints);

    // An explicit reduce-motion answer; none follows the desktop's setting.
    void setReduceMotion(std::optional<bool> reduceMotion);
    bool reducesMotion() const;

    // Where to put this widget so that the paper (open or opened wide) fills
    // `paperFrame`, in the parent's coordinates.
    QRect geometryFor(const QRect& paperFrame) const;
    // How the paper looks now, and where its frame lies in the widget.
    Presentation currentPresentation() const;
    QRectF paperRect() const;
    // What the paper is drawn through while it moves, in this widget's
    // coordinates.
    QTransform swingTransform(const Presentation& look) const;
    // Where the paper draws now (its shadow included), in this widget's
    // coordinates; empty when it draws nothing.
    QRect drawnBounds() const;
    // True while the paper rests open or opened wide and takes clicks.
    bool isInteractive() const;
    bool isSearchFocused() const { return searchFocused_; }

    // The pieces (for the companion's key handling and for tests).
    NotepadCommandContent* commandContent() const { return commands_; }
    ClipboardPaperView* clipboardPaper() const { return clipboardView_; }
    ScreenshotPaperView* screenshotPaper() const { return screenshotView_; }
    FileShelfPaperView* fileShelfPaper() const { return shelfView_; }
    QuickNotesPaperView* quickNotesPaper() const { return notesView_; }
    // The content now showing on the paper.
    QWidget* shownContent() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void stageChanged(PaperStage previous);
    void modeChanged(PaperMode previousShown);
    void relayout();
    void updateFocus();
    void updateInteraction();
    void prepareSwing();

    NotepadModel& model_;
    Scheduler& scheduler_;
    PaperStage stage_ = PaperStage::hidden;
    std::optional<PaperTransition> transition_;
    PaperMode mode_ = PaperMode::commands;
    QSizeF expandedSize_{paperSize};
    bool opensToLeading_ = false;
    std::optional<bool> reduceMotion_;
    bool searchFocused_ = false;
    QPointer<CharacterAnimator> animator_;
    QMetaObject::Connection stageConnection_;
    QMetaObject::Connection transitionConnection_;

    NotepadPage* page_;
    PaperSheetView* sheet_;
    QRect drawnBounds_;
    qreal preparedRatio_ = 0;
    QWidget* clip_;
    NotepadCommandContent* commands_;
    ClipboardHistoryModel* clipboard_ = nullptr;
    ClipboardPaperView* clipboardView_ = nullptr;
    ScreenshotPaperModel* screenshot_ = nullptr;
    ScreenshotPaperView* screenshotView_ = nullptr;
    FileShelfPaperModel* fileShelf_ = nullptr;
    FileShelfPaperView* shelfView_ = nullptr;
    QuickNotesPaperModel* quickNotes_ = nullptr;
    QuickNotesPaperView* notesView_ = nullptr;
};

} // namespace pindle
