#include "app/app_delegate.h"

#include "agents/agent_center.h"
#include "annotation/editor/annotation_editor_coordinator.h"
#include "annotation/inplace/quick_annotate_coordinator.h"
#include "app/app_coordinator.h"
#include "quicknotes/quick_notes_service.h"
#include "screenshots/screen_selecting.h"
#include "screenshots/screenshot_service.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>

namespace pindle {

struct AppDelegate::PendingQuit
{
    enum class Stage { confirming, flushing };
    Stage stage = Stage::confirming;
    bool bounded = false;
    WaitHandle bound;
};

namespace {

// A continuation of one quit, which does nothing once that quit is over
// (answered or cancelled: the delegate holds the only strong reference) or
// has moved on (its time bound ran out while it waited).
template <typename Quit, typename Action>
auto whileCurrent(QPointer<AppDelegate> self, const std::shared_ptr<Quit>& quit, typename Quit::Stage stage,
                  Action action)
{
    return [self, weak = std::weak_ptr<Quit>(quit), stage, action](auto&&... arguments) {
        const std::shared_ptr<Quit> current = weak.lock();
        if (self && current && current->stage == stage)
            action(std::forward<decltype(arguments)>(arguments)...);
    };
}

} // namespace

AppDelegate::AppDelegate() : AppDelegate(AppCoordinator::makeForSystem()) {}

AppDelegate::AppDelegate(std::unique_ptr<AppCoordinator> coordinator, std::function<void()> terminate)
    : coordinator_(std::move(coordinator)), terminate_(std::move(terminate))
{
    if (!terminate_)
        terminate_ = [] { QCoreApplication::quit(); };
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    coordinator_->launch();
}

void AppDelegate::applicationShouldTerminate(QuitRequest request)
{
    if (!quit_) {
        quit_ = std::make_shared<PendingQuit>();
        if (request == QuitRequest::system)
            boundQuit();
        confirmTermination();
        return;
    }
    if (request == QuitRequest::system && !quit_->bounded)
        boundQuit();
}

void AppDelegate::boundQuit()
{
    quit_->bounded = true;
    quit_->bound = coordinator_->scheduler().after(systemQuitBound, [this, weak = std::weak_ptr(quit_)] {
        const std::shared_ptr<PendingQuit> quit = weak.lock();
        if (!quit || quit != quit_)
            return;
        if (quit->stage == PendingQuit::Stage::confirming) {
            // Nobody answered: the edits that can be saved are saved, and the
            // rest goes with the process.
            flushAndTerminate();
        } else {
            // Time is up: what the stores have not written by now is dropped.
            coordinator_->finishStoreWork(std::chrono::steady_clock::now());
            reply(true);
        }
    });
}

void AppDelegate::confirmTermination()
{
    using Stage = PendingQuit::Stage;
    const QPointer<AppDelegate> self(this);
    AnnotationEditorCoordinator& annotations = coordinator_->annotations();
    QuickAnnotateCoordinator& quickAnnotate = coordinator_->quickAnnotate();

    // A selection waiting for the user covers every display and holds the
    // keyboard and the pointer: a question asked now could be neither seen
    // nor answered. It ends first, as Esc would end it.
    ScreenshotService& screenshots = coordinator_->screenshots();
    if (screenshots.flow().phase.kind == ScreenshotPhase::Kind::selecting)
        screenshots.selector().dismissPanels();

    auto afterQuickAnnotate = whileCurrent(self, quit_, Stage::confirming, [this](bool yes) {
        if (!yes)
            reply(false);
        else
            flushAndTerminate();
    });
    auto afterEditor = whileCurrent(self, quit_, Stage::confirming,
                                    [this, &quickAnnotate, afterQuickAnnotate](bool yes) {
                                        if (!yes)
                                            reply(false);
                                        else
                                            quickAnnotate.confirmDiscardBeforeQuit(afterQuickAnnotate);
                                    });
    annotations.confirmQuit(afterEditor);
}

void AppDelegate::flushAndTerminate()
{
    using Stage = PendingQuit::Stage;
    quit_->stage = Stage::flushing;
    if (quit_->bounded)
        boundQuit();

    // First, so no agent's hook is taken in while the quit waits for stores.
    coordinator_->agents().stopListeningForQuit();

    coordinator_->annotations().closeAndReset();
    if (InPlaceAnnotationSession* session = coordinator_->quickAnnotate().session())
        session->finish(InPlaceAnnotationSession::End::cancelled);

    QuickNotesService& notes = coordinator_->quickNotes();
    QuickNotesService& scripts = coordinator_->scripts();
    notes.discardUntouchedNotes(std::nullopt);
    // The scripts save their edits after a short delay too; quitting within
    // it must not lose them.
    // Store work queued before the quit (copies being recorded, a clip just
    // deleted) is written before the process ends, within the same bound.
    const auto deadline = std::chrono::steady_clock::now() + systemQuitBound;
    const QPointer<AppDelegate> self(this);
    notes.saveNow(whileCurrent(self, quit_, Stage::flushing, [this, self, &scripts, deadline] {
        scripts.saveNow(whileCurrent(self, quit_, Stage::flushing, [this, deadline] {
            coordinator_->finishStoreWork(deadline);
            tellOfUnsavedNotes();
        }));
    }));
}

void AppDelegate::tellOfUnsavedNotes()
{
    const std::optional<AppCoordinator::UnsavedNotes> unsaved = coordinator_->keepUnsavedNotes();
    // A quit the system asked for has nobody to answer: the text is kept
    // where it could be, and the log says where.
    if (!unsaved || quit_->bounded) {
        reply(true);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Pindle"), unsaved->message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    QPushButton* quit = box->addButton(unsaved->kept ? QStringLiteral("Quit") : QStringLiteral("Quit Anyway"),
                                       QMessageBox::AcceptRole);
    if (unsaved->kept) {
        box->setDefaultButton(quit);
    } else {
        box->setDefaultButton(box->addButton(QStringLiteral("Keep Pindle Open"), QMessageBox::RejectRole));
    }
    const QPointer<AppDelegate> self(this);
    const bool kept = unsaved->kept;
    connect(box, &QMessageBox::finished, this,
            whileCurrent(self, quit_, PendingQuit::Stage::flushing, [this, box, quit, kept](int) {
                reply(kept || box->clickedButton() == quit);
            }));
    box->open();
}

void AppDelegate::reply(bool terminate)
{
    quit_.reset();
    Q_EMIT terminationDecided(terminate);
    if (terminate)
        terminate_();
}

void AppDelegate::applicationWillTerminate()
{
    coordinator_->willTerminate();
}

} // namespace pindle
