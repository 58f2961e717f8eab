// Recording a shortcut in a real window on a real X server: a small window
// with one shortcut field, keys typed through XTest, and the global hot keys
// switched off while recording and back afterwards.

#include "platform/user_defaults.h"
#include "platform/x11_key_poster.h"
#include "settings/app_settings.h"
#include "settings/global_hot_key_service.h"
#include "settings/qt_key_monitor.h"
#include "settings/shortcut_recorder.h"
#include "settings/shortcut_registry.h"
#include "settings/shortcut_text.h"

#include <QtTest>

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <X11/keysym.h>

using namespace pindle;

namespace {

// The least a settings page needs: a button that shows the action's shortcut
// and starts or cancels recording, and the feedback under it.
class ShortcutFieldStandIn : public QWidget
{
public:
    // The recorder and the settings are held by reference and must outlive the widget. The closing
    // refresh() sets the first texts, because the signals only report later changes.
    ShortcutFieldStandIn(ShortcutAction action, ShortcutRecorder& recorder, AppSettings& settings)
        : action_(action), recorder_(recorder), settings_(settings)
    {
        auto* layout = new QVBoxLayout(this);
        // The layout already belongs to this widget, so adding the button and the label makes them
        // its children, and Qt deletes them with it.
        layout->addWidget(button);
        layout->addWidget(note);
        // Feedback is shown literally; by default a label would guess whether the text is rich
        // text.
        note->setTextFormat(Qt::PlainText);
        connect(button, &QPushButton::clicked, this, [this] {
            // Only a recording of this field's own action is cancelled. If another action is being
            // recorded, the click moves the recording here.
            if (recorder_.recording() == action_)
                recorder_.stopRecording();
            else
                recorder_.startRecording(action_);
        });
        // All three sources lead to the same full redraw, so the order in which their signals
        // arrive does not matter for the final texts.
        connect(&recorder_, &ShortcutRecorder::recordingChanged, this, &ShortcutFieldStandIn::refresh);
        connect(&recorder_, &ShortcutRecorder::feedbackChanged, this, &ShortcutFieldStandIn::refresh);
        connect(&settings_, &AppSettings::shortcutsChanged, this, &ShortcutFieldStandIn::refresh);
        refresh();
    }

    QPushButton* button = new QPushButton;
    QLabel* note = new QLabel;

private:
    void refresh()
    {
        // An action without an entry is switched off and shown as "None". The recording prompt is
        // tested first and hides the binding for as long as recording lasts.
        const auto binding = settings_.shortcuts().constFind(action_);
        if (recorder_.recording() == action_)
            button->setText(QStringLiteral("Press shortcut…"));
        else if (binding == settings_.shortcuts().constEnd())
            button->setText(QStringLiteral("None"));
        else
            button->setText(shortcutDisplayText(binding->combination));
        const auto& feedback = recorder_.feedback();
        // The recorder holds one feedback for all actions, so a field shows it only when it is
        // about its own action and is blank otherwise.
        note->setText(feedback && feedback->action == action_ ? feedback->text : QString());
    }
    ShortcutAction action_;
    ShortcutRecorder& recorder_;
    AppSettings& settings_;
};

} // namespace

// Each test, and each row of a table, gets a fresh set of objects from init() and loses it in
// cleanup(). Keys travel through the X server and come back as events, so their effects are
// awaited with the QTRY macros instead of being checked at once.
class ShortcutRecorderX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void recordingStoresTheCombination();
    void refusedCombinationsShowWhy_data();
    void refusedCombinationsShowWhy();
    void escapeEndsRecordingAndHotKeysWorkAgain();
    void anotherWindowTakingTheKeyboardEndsRecording();
    void destroyingTheWindowEndsRecording();

private:
    // The result only tells whether the chord was posted. What it causes shows later, once the
    // event loop has run.
    bool type(const QList<uint32_t>& modifiers, uint32_t keysym) { return poster_->postChord(modifiers, keysym); }
    bool startRecording();

    // Each object refers to ones declared above it, which is why init() builds them downwards and
    // cleanup() takes them apart from the field back to the defaults.
    std::unique_ptr<InMemoryDefaults> defaults_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<GlobalHotKeyService> hotKeys_;
    std::unique_ptr<ShortcutRegistry> registry_;
    std::unique_ptr<ShortcutRecorder> recorder_;
    std::unique_ptr<ShortcutFieldStandIn> field_;
    std::unique_ptr<X11KeyPoster> poster_;
    // Actions whose global hot key fired, in order. Comparing the whole list also catches a hot
    // key that fired twice or at the wrong moment.
    QList<ShortcutAction> pressed_;
};

void ShortcutRecorderX11Test::init()
{
    defaults_ = std::make_unique<InMemoryDefaults>();
    settings_ = std::make_unique<AppSettings>(*defaults_);
    hotKeys_ = std::make_unique<GlobalHotKeyService>();
    // Set before any hot key is registered, so no press can arrive without a receiver.
    hotKeys_->setOnPressed([this](ShortcutAction action) { pressed_.append(action); });
    registry_ = std::make_unique<ShortcutRegistry>(*settings_, *hotKeys_);
    recorder_ = std::make_unique<ShortcutRecorder>(*registry_, std::make_unique<QtKeyMonitor>());
    poster_ = std::make_unique<X11KeyPoster>();
    QVERIFY(poster_->isAvailable());
    registry_->registerAll();
    // Needs an X server on which the default combinations are free: a key another client has
    // already grabbed would show up here and stop the test before it begins.
    QVERIFY(registry_->failed().empty());
    // The test object is shared by all test functions, so presses from the previous one would
    // otherwise still be in the list.
    pressed_.clear();

    field_ = std::make_unique<ShortcutFieldStandIn>(ShortcutAction::timer, *recorder_, *settings_);
    field_->setWindowTitle(QStringLiteral("Shortcut field"));
    field_->show();
    field_->activateWindow();
    // The recording keys are typed at whatever window has the keyboard, so no test may type before
    // this one is active.
    QVERIFY(QTest::qWaitForWindowActive(field_.get()));
}

void ShortcutRecorderX11Test::cleanup()
{
    // Users go before what they use: the field holds references to the recorder and settings, the
    // recorder to the registry, and the registry to settings and hot keys.
    field_.reset();
    recorder_.reset();
    registry_.reset();
    hotKeys_.reset();
    settings_.reset();
    defaults_.reset();
    poster_.reset();
}

bool ShortcutRecorderX11Test::startRecording()
{
    // The click is delivered to the button directly and handled before the call returns, so
    // recording and label can be checked without waiting.
    QTest::mouseClick(field_->button, Qt::LeftButton);
    return recorder_->recording() == ShortcutAction::timer && field_->button->text() == QStringLiteral("Press shortcut…");
}

void ShortcutRecorderX11Test::recordingStoresTheCombination()
{
    // The window's own shortcut must not steal the combination while recording.
    int windowShortcutFired = 0;
    // Qt's Meta is the Super key on X11, so this is the very combination typed below. It belongs
    // to the field and is deleted with it.
    auto* windowShortcut = new QShortcut(QKeySequence(QStringLiteral("Meta+Shift+J")), field_.get());
    connect(windowShortcut, &QShortcut::activated, this, [&] { ++windowShortcutFired; });

    QVERIFY(startRecording());
    QVERIFY(registry_->isPaused());
    QVERIFY(type({XK_Super_L, XK_Shift_L}, XK_j));
    QTRY_VERIFY(!recorder_->recording());

    // Read from the defaults and not from the settings object, to show that the binding was really
    // written: J has code 38, and Super+Shift is 4608.
    QCOMPARE(defaults_->stringValue(QStringLiteral("timerShortcut")), std::optional<QString>("key:38:4608"));
    QCOMPARE(field_->button->text(), QStringLiteral("Super+Shift+J"));
    QCOMPARE(field_->note->text(), QString());
    // Checked before the chord is typed again, because by then the window is no longer recording.
    QCOMPARE(windowShortcutFired, 0);
    QVERIFY(!registry_->isPaused());

    // The new shortcut works at once, anywhere.
    QVERIFY(type({XK_Super_L, XK_Shift_L}, XK_j));
    // One entry only: the chord typed while recording stored the shortcut and did not also trigger
    // it.
    QTRY_COMPARE(pressed_, QList<ShortcutAction>{ShortcutAction::timer});
}

void ShortcutRecorderX11Test::refusedCombinationsShowWhy_data()
{
    QTest::addColumn<QList<uint32_t>>("modifiers");
    QTest::addColumn<uint32_t>("key");
    QTest::addColumn<QString>("note");

    QTest::newRow("Alt+A") << QList<uint32_t>{XK_Alt_L} << uint32_t(XK_a)
                           << "Alt+A can't be used. Alt alone is used by menus and typing, and Super alone by the "
                              "desktop. Add Shift or Ctrl.";
    QTest::newRow("Ctrl+Shift+J") << QList<uint32_t>{XK_Control_L, XK_Shift_L} << uint32_t(XK_j)
                                  << "Ctrl+Shift+J can't be used. Used by the desktop or apps for the front app's "
                                     "commands, such as copy, save and quit.";
    QTest::newRow("Super+Shift+V") << QList<uint32_t>{XK_Super_L, XK_Shift_L} << uint32_t(XK_v)
                                   << "Super+Shift+V can't be used. Already used for Clipboard history.";
    // Esc ends a recording only by itself; with Shift it has to produce a refusal.
    QTest::newRow("Shift+Esc") << QList<uint32_t>{XK_Shift_L} << uint32_t(XK_Escape)
                               << "Shift+Esc can't be used. Use Ctrl, Alt or Super with the key.";
    // Print has no place among the shortcut keys. It is typed without modifiers too, but the
    // message about the key takes precedence over the one about a missing modifier.
    QTest::newRow("Print") << QList<uint32_t>{} << uint32_t(XK_Print)
                           << "This key can't be used in a shortcut. Use a letter, digit, punctuation mark, or a "
                              "function, arrow or editing key.";
}

void ShortcutRecorderX11Test::refusedCombinationsShowWhy()
{
    QFETCH(QList<uint32_t>, modifiers);
    QFETCH(uint32_t, key);
    QFETCH(QString, note);

    QVERIFY(startRecording());
    // Attached after the start, so only feedback caused by the typed keys is counted. One signal
    // in the end means that neither the lone Super nor the chord's own modifiers produced any.
    QSignalSpy feedbackChanged(recorder_.get(), &ShortcutRecorder::feedbackChanged);
    // Modifier keys pressed on their own are part of the chord, not a shortcut.
    QVERIFY(type({}, XK_Super_L));
    QVERIFY(type(modifiers, key));
    QTRY_COMPARE(field_->note->text(), note);
    QCOMPARE(feedbackChanged.count(), 1);
    // A refusal leaves the recording on, so this test ends in the middle of one and cleanup()
    // takes the recorder down in that state.
    QCOMPARE(recorder_->recording(), std::optional(ShortcutAction::timer));
    QCOMPARE(settings_->shortcuts().value(ShortcutAction::timer), defaultBinding(ShortcutAction::timer));
    QVERIFY(pressed_.isEmpty()); // no hot key fired while recording
}

void ShortcutRecorderX11Test::escapeEndsRecordingAndHotKeysWorkAgain()
{
    QVERIFY(startRecording());
    QVERIFY(type({}, XK_Escape));
    QTRY_VERIFY(!recorder_->recording());
    QVERIFY(!registry_->isPaused());
    // The label has gone from the prompt back to the untouched default.
    QCOMPARE(field_->button->text(), QStringLiteral("Super+Shift+M"));
    QCOMPARE(settings_->shortcuts().value(ShortcutAction::timer), defaultBinding(ShortcutAction::timer));

    // Uses the clipboard's combination to show that the other actions' hot keys came back too, not
    // just that of the action being recorded.
    QVERIFY(type({XK_Super_L, XK_Shift_L}, XK_v));
    QTRY_COMPARE(pressed_, QList<ShortcutAction>{ShortcutAction::clipboard});
}

void ShortcutRecorderX11Test::anotherWindowTakingTheKeyboardEndsRecording()
{
    QVERIFY(startRecording());
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another window"));
    other.show();
    // Taking the activation from the field is the only thing that ends the recording here; no key
    // is typed until after that.
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(!recorder_->recording());
    QVERIFY(!registry_->isPaused());

    // Typed while the other window has the keyboard: a global hot key has to work without the
    // field being active.
    QVERIFY(type({XK_Super_L, XK_Shift_L}, XK_m));
    QTRY_COMPARE(pressed_, QList<ShortcutAction>{ShortcutAction::timer});
}

void ShortcutRecorderX11Test::destroyingTheWindowEndsRecording()
{
    QVERIFY(startRecording());
    // The recorder outlives the window it was listening in and has to notice that it is gone. The
    // later reset in cleanup() then finds an empty pointer and does nothing.
    field_.reset(); // its field follows the recorder until the very end
    QTRY_VERIFY(!recorder_->recording());
    QVERIFY(!registry_->isPaused());
    QVERIFY(type({XK_Super_L, XK_Shift_L}, XK_m));
    QTRY_COMPARE(pressed_, QList<ShortcutAction>{ShortcutAction::timer});
}

// Real widgets need a QApplication, so this test can't use the guiless main.
QTEST_MAIN(ShortcutRecorderX11Test)
#include "tst_shortcut_recorder_x11.moc"
