// Quitting: the screenshot editors may keep the application running, and
// pending notes and scripts are written before it ends, also when the
// system asks and nobody answers.

#include "annotation/editor/annotation_editor_coordinator.h"
#include "app/app_delegate.h"
#include "coordinator_fixture.h"
#include "quicknotes/quick_notes_service.h"
#include "system/keep_awake.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QtTest>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

struct Quitting
{
    CoordinatorFixture fixture;
    QStringList events;
    std::unique_ptr<AppDelegate> delegate;

    Quitting()
    {
        AppCoordinator& coordinator = *fixture.coordinator;
        QObject::connect(&coordinator.quickNotes(), &QuickNotesService::pendingChangesWritten,
                         [this] { events << "notes written"; });
        QObject::connect(&coordinator.scripts(), &QuickNotesService::pendingChangesWritten,
                         [this] { events << "scripts written"; });
        QObject::connect(&coordinator.annotations(), &AnnotationEditorCoordinator::closed,
                         [this] { events << "editor closed"; });
        delegate = std::make_unique<AppDelegate>(std::move(fixture.coordinator), [this] { events << "terminate"; });
    }

    AppCoordinator& coordinator() { return delegate->coordinator(); }

    // A screenshot open in the editor with a mark neither copied nor saved.
    void markUnexported()
    {
        AnnotationEditorCoordinator& editor = coordinator().annotations();
        QImage image(50, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        editor.openScreenshot(CapturedScreenshot{QUuid::createUuid(), CaptureMode::area, image, {}, 1,
                                                 QDateTime::currentDateTime()},
                              false);
        Annotation mark;
        mark.id = QUuid::createUuid();
        mark.shape = AnnotationShape::rectangle(QRectF(5, 5, 20, 20));
        editor.editor()->setAnnotations({mark});
    }

    bool hasUnexportedEdits() { return coordinator().annotations().editor() &&
                                       coordinator().annotations().editor()->hasUnexportedChanges(); }

    // The discard question on the screen, if one is up.
    QMessageBox* question()
    {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    void noteQuestion()
    {
        if (question())
            events << "asked";
    }

    void answer(bool discard)
    {
        QMessageBox* box = question();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Quit and discard your screenshot edits?"));
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == (discard ? QStringLiteral("Discard and Quit") : QStringLiteral("Keep Editing")))
                button->click();
        }
    }
};

} // namespace

class AppDelegateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quitWritesNotesThenScripts();
    void editsAskFirst_data();
    void editsAskFirst();
    void systemQuitIsBoundedInTime();
    void aSecondUserRequestWaitsForTheFirst();
    void willTerminateLetsTheComputerSleep();
};

void AppDelegateTest::quitWritesNotesThenScripts()
{
    Quitting q;
    q.delegate->applicationShouldTerminate();
    QCOMPARE(q.events, (QStringList{"editor closed", "notes written", "scripts written", "terminate"}));
    QVERIFY(!q.delegate->isQuitPending());
}

void AppDelegateTest::editsAskFirst_data()
{
    QTest::addColumn<bool>("discard");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("keep editing") << false << QStringList{"asked"};
    QTest::newRow("discard and quit")
        << true << QStringList{"asked", "editor closed", "notes written", "scripts written", "terminate"};
}

void AppDelegateTest::editsAskFirst()
{
    QFETCH(bool, discard);
    QFETCH(QStringList, events);

    Quitting q;
    q.markUnexported();
    QSignalSpy decided(q.delegate.get(), &AppDelegate::terminationDecided);
    q.delegate->applicationShouldTerminate();
    q.noteQuestion();
    QVERIFY(q.coordinator().annotations().isConfirming());
    QVERIFY(q.delegate->isQuitPending());
    q.answer(discard);
    QCOMPARE(q.events, events);
    QCOMPARE(decided.count(), 1);
    QCOMPARE(decided.at(0).at(0).toBool(), discard);
    QVERIFY(!q.delegate->isQuitPending());
    // Kept edits stay as they were, and a later quit asks again.
    QCOMPARE(q.hasUnexportedEdits(), !discard);
}

void AppDelegateTest::systemQuitIsBoundedInTime()
{
    Quitting q;
    q.markUnexported();
    q.delegate->applicationShouldTerminate(AppDelegate::QuitRequest::system);
    q.noteQuestion();
    QCOMPARE(q.events, QStringList{"asked"});
    q.fixture.scheduler->advance(AppDelegate::systemQuitBound - 1ms);
    QCOMPARE(q.events, QStringList{"asked"});
    q.fixture.scheduler->advance(1ms);
    QCOMPARE(q.events, (QStringList{"asked", "editor closed", "notes written", "scripts written", "terminate"}));
    // The question went with the editor: nothing is left to answer late.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!q.question());
    QCOMPARE(q.events.size(), 5);
}

void AppDelegateTest::aSecondUserRequestWaitsForTheFirst()
{
    Quitting q;
    q.markUnexported();
    q.delegate->applicationShouldTerminate();
    q.noteQuestion();
    q.delegate->applicationShouldTerminate();
    QCOMPARE(q.events, QStringList{"asked"});
    // A user's quit waits as long as they like, until the system asks too.
    q.fixture.scheduler->advance(1h);
    QCOMPARE(q.events, QStringList{"asked"});
    q.delegate->applicationShouldTerminate(AppDelegate::QuitRequest::system);
    q.fixture.scheduler->advance(AppDelegate::systemQuitBound);
    QCOMPARE(q.events.last(), "terminate");
}

void AppDelegateTest::willTerminateLetsTheComputerSleep()
{
    Quitting q;
    q.coordinator().setKeepAwake(true, true);
    QVERIFY(q.fixture.inhibitor->lidHeld);
    q.delegate->applicationWillTerminate();
    QVERIFY(!q.coordinator().keepAwake().isOn());
    QVERIFY(!q.fixture.inhibitor->lidHeld);
}

QTEST_MAIN(AppDelegateTest)
#include "tst_app_delegate.moc"
