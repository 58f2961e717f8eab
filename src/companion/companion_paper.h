#pragma once

#include <QObject>
#include <QPointer>

namespace pindle {

class AppSettings;
class CompanionController;
class CompanionPanel;
class NotepadView;
class Scheduler;
class ShortcutRegistry;

// The paper the companion's mascot holds: makes the command paper view for
// the panel and keeps it in step with the controller (which paper shows, the
// feature papers' models and actions, the shortcut hints), and answers the
// controller's questions about the paper's fields.
class CompanionPaper : public QObject
{
    Q_OBJECT
public:
    CompanionPaper(CompanionController& controller, AppSettings& settings, Scheduler& scheduler,
                   QObject* parent = nullptr);
    ~CompanionPaper() override;

    // Where the hints of the commands' global shortcuts come from.
    void setShortcuts(ShortcutRegistry* shortcuts);

    // Makes the paper view (once) and hands it to the panel.
    void attach(CompanionPanel& panel);
    // For a panel just made: the paper view, if there is one already, goes
    // to it at once; else it is made when the paper first comes out, since
    // a wake alone never needs it.
    void attachWhenOut(CompanionPanel& panel);
    NotepadView* view() const;

private:
    void paperMoved();
    void refreshActions();
    void refreshHints();

    CompanionController& controller_;
    AppSettings& settings_;
    Scheduler& scheduler_;
    QPointer<ShortcutRegistry> shortcuts_;
    QPointer<NotepadView> view_;
    bool watchingPaper_ = false;
};

} // namespace pindle
