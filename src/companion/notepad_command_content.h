#pragma once

#include "commands/command_descriptor.h"
#include "commands/command_id.h"
#include "workspace/command_tile.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLabel;

namespace pindle {

class NotepadModel;
class PaperButton;
class PaperSearchField;
class PaperSymbolButton;

// One command on the command paper: its tile, with the marker stroke behind
// it while it is selected.
class CommandCell : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr QSize cellSize{56, 64};

    CommandCell(const CommandDescriptor& command, std::optional<QString> shortcut, QWidget* parent = nullptr);

    const CommandDescriptor& command() const { return command_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // 0 to 1: how far the cell has arrived (or, leaving, is still there). It
    // is drawn smaller and fainter below 1.
    qreal presence() const { return presence_; }
    void setPresence(qreal presence);
    CommandTile tile() const;

    QSize sizeHint() const override { return cellSize; }

    // Its subtitle, then ". Shortcut " and the shortcut when it has one.
    static QString spokenHint(const CommandDescriptor& command, const std::optional<QString>& shortcut);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CommandDescriptor command_;
    std::optional<QString> shortcut_;
    bool selected_ = false;
    qreal presence_ = 1;
};

// What the command paper shows on its sheet: a header, the search field and
// the commands as a grid of two rows at most, or a command's choices with a
// way back. It reads the model and writes only the query and the selection;
// running a command is left to `onRun`.
class NotepadCommandContent : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize paperSize{260, 232};
    static constexpr int visibleRows = 2;

    NotepadCommandContent(NotepadModel& model, QWidget* parent = nullptr);

    // Runs a command chosen by a click.
    std::function<void(const CommandID&)> onRun;
    // The display text of each command's global shortcut.
    void setShortcutHints(const QHash<CommandID, QString>& hints);
    // An explicit reduce-motion answer; none follows the desktop's setting.
    void setReduceMotion(std::optional<bool> reduceMotion) { reduceMotion_ = reduceMotion; }
    bool reducesMotion() const;
    // True while cells still move to their places, arrive or leave.
    bool isReflowing() const { return reflow_.state() == QAbstractAnimation::Running; }

    // Texts of the paper, as shown.
    static QString headerText() { return QStringLiteral("What do you need?"); }
    static QString placeholderText() { return QStringLiteral("Type a command…"); }
    static QString searchName() { return QStringLiteral("Search commands"); }
    static QString backName() { return QStringLiteral("Back to commands"); }
    static QString backTooltip() { return QStringLiteral("Back to commands (Esc)"); }
    static QString choicesHint() { return QStringLiteral("←→ choose · Enter start · Esc back"); }
    static QString emptyText() { return QStringLiteral("Hmm, nothing by that name."); }
    static QString accessibleTitle() { return QStringLiteral("Pindle's notepad"); }

    PaperSearchField* searchField() const { return search_; }
    QList<CommandCell*> cells() const { return cells_; }
    QAbstractButton* backButton() const;
    QLabel* header() const { return header_; }
    // Whether the key hint stands where the search field was.
    bool showsHint() const { return showsHint_; }
    QLabel* note() const { return note_; }
    // Shown under a note that has details behind it.
    QAbstractButton* detailsButton() const;
    static QString detailsTitle() { return QStringLiteral("Details"); }
    QLabel* empty() const { return empty_; }

    QSize sizeHint() const override { return paperSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // The keys moved the selection: the reader speaks the cell it reached.
    void announceSelection();
    void rebuildCells(const QList<CommandDescriptor>& shown, int columns, bool force);
    void stepReflow(qreal seconds);
    void finishReflow();

    NotepadModel& model_;
    QHash<CommandID, QString> shortcutHints_;
    QLabel* header_;
    PaperSearchField* search_;
    PaperSymbolButton* back_;
    bool showsHint_ = false;
    QLabel* note_;
    PaperButton* details_;
    QLabel* empty_;
    QList<CommandCell*> cells_;
    int columns_ = 1;
    std::optional<bool> reduceMotion_;
    // While the list changes: where each staying cell set out from and goes
    // to, and the cells on their way out.
    QVariantAnimation reflow_{this};
    QHash<CommandCell*, QPoint> from_;
    QHash<CommandCell*, QPoint> to_;
    QList<CommandCell*> leaving_;
    // Typing moves the selection to the first match: that is not told.
    bool typingQuery_ = false;
};

} // namespace pindle
