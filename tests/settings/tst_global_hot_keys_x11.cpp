// The global shortcuts on a real X server: the registry over the X11 hot-key
// service, with presses posted through XTest and another client holding a
// combination of its own.

#include "platform/user_defaults.h"
#include "platform/x11_key_poster.h"
#include "settings/app_settings.h"
#include "settings/global_hot_key_service.h"
#include "settings/shortcut_registry.h"

#include <QtTest>

#include <X11/keysym.h>
#include <xcb/xcb.h>

using namespace pindle;

namespace {

// The same modifiers in two notations: the stored form, where the control flag becomes Super on
// X11, and the X mask, where Super is Mod4. Both have to name the same keys, or the other client
// would not collide with the shortcut under test.
constexpr quint32 superShift = CarbonKeyCombination::control | CarbonKeyCombination::shift;
constexpr uint16_t xSuperShift = XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT;

// Another X client, holding a grab of its own until it goes.
class OtherClient
{
public:
    // A connection of its own makes this a separate client to the X server, so its grabs conflict
    // with those of the service even within one process. The null name takes the display from the
    // environment.
    OtherClient() : connection_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    // The server drops a client's grabs when its connection closes, so leaving the scope frees the
    // combination.
    ~OtherClient() { xcb_disconnect(connection_); }
    // A copy would close the same connection a second time.
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // Takes the key with exactly this mask and returns false for a key without an X11 counterpart
    // or one that is already grabbed. The modifiers given to x11Combination are 0 because only its
    // keycode is used.
    bool grab(quint32 storedKeyCode, uint16_t mask)
    {
        const auto x11 = GlobalHotKeyService::x11Combination({storedKeyCode, 0});
        if (!x11)
            return false;
        // The checked request waits for the server's answer, so the grab is in force on return and
        // a later registration is sure to meet it.
        xcb_generic_error_t* error =
            xcb_request_check(connection_, xcb_grab_key_checked(connection_, 1, root_, mask, x11->keycode,
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
};

// A whole shortcut setup on an empty store. The order of the members matters: settings refers to
// defaults, and registry to settings and hotKeys, so each must be declared after what it uses.
struct Shortcuts
{
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    GlobalHotKeyService hotKeys;
    ShortcutRegistry registry{settings, hotKeys};
    X11KeyPoster poster;
    QList<ShortcutAction> pressed;

    Shortcuts()
    {
        hotKeys.setOnPressed([this](ShortcutAction action) { pressed.append(action); });
    }

    // Posts Super+Shift and the key; true once the press has come back as
    // exactly this action (and nothing else came before it).
    bool pressSuperShift(uint32_t keysym, ShortcutAction expected)
    {
        // Earlier presses are dropped first, so the comparison below covers only what arrives from
        // here on. The wait runs the event loop for up to 5 seconds, which lets the service
        // deliver the press.
        pressed.clear();
        if (!poster.postChord({XK_Super_L, XK_Shift_L}, keysym))
            return false;
        return QTest::qWaitFor([&] { return !pressed.isEmpty(); }, 5000)
               && pressed == QList<ShortcutAction>{expected};
    }
};

} // namespace

class GlobalHotKeysX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void defaultShortcutReachesTheHandler_data();
    void defaultShortcutReachesTheHandler();
    void combinationHeldByAnotherClientFails();
    void refusedChangeKeepsThePreviousShortcut();
    void restoringDefaultsAfterASwap();
    void keyOutsideTheTableIsRefused();
};

// A failure here makes QtTest skip the other tests, so a missing display gives one clear message
// instead of many failed presses.
void GlobalHotKeysX11Test::initTestCase()
{
    QVERIFY2(X11KeyPoster().isAvailable(), "needs an X display with XTest");
}

void GlobalHotKeysX11Test::defaultShortcutReachesTheHandler_data()
{
    QTest::addColumn<bool>("numLock");
    QTest::newRow("Num Lock off") << false;
    QTest::newRow("Num Lock on") << true;
}

// X matches a grab against the exact modifier state, and Num Lock is part of it. A shortcut
// grabbed only as Super+Shift would go dead with Num Lock on, which the second row would catch.
void GlobalHotKeysX11Test::defaultShortcutReachesTheHandler()
{
    QFETCH(bool, numLock);
    Shortcuts s;
    s.registry.registerAll();
    QVERIFY(s.registry.failed().empty());

    if (numLock)
        QVERIFY(s.poster.postChord({}, XK_Num_Lock));
    // The results are kept and checked after Num Lock is toggled back, since a failing QVERIFY
    // leaves the function at once and the lock would stay on for later tests.
    const bool reached = s.pressSuperShift(XK_v, ShortcutAction::clipboard);
    // Shift+V alone is not the shortcut; the next real press is the only one that counts.
    QVERIFY(s.poster.postChord({XK_Shift_L}, XK_v));
    const bool timerReached = s.pressSuperShift(XK_m, ShortcutAction::timer);
    if (numLock)
        QVERIFY(s.poster.postChord({}, XK_Num_Lock));
    QVERIFY(reached);
    QVERIFY(timerReached);
}

void GlobalHotKeysX11Test::combinationHeldByAnotherClientFails()
{
    Shortcuts s;
    {
        OtherClient holder;
        QVERIFY(holder.grab(defaultBinding(ShortcutAction::screenshot).combination.keyCode, xSuperShift));
        s.registry.registerAll();
        // Only the held combination fails. It has no display text and is missing from the command
        // texts, so no shortcut is shown that would not work.
        QCOMPARE(s.registry.failed(), ShortcutRegistry::ActionSet{ShortcutAction::screenshot});
        QCOMPARE(s.registry.displayText(ShortcutAction::screenshot), std::nullopt);
        QVERIFY(!s.registry.shortcutTextsByCommandID().contains(CommandID("screenshot")));
        QCOMPARE(s.registry.displayText(ShortcutAction::clipboard), std::optional<QString>("Super+Shift+V"));
        // Everything else still works.
        QVERIFY(s.pressSuperShift(XK_v, ShortcutAction::clipboard));
    }
    // Once the other program is gone, restoring the defaults tries the failed one again.
    s.registry.restoreDefaults();
    QVERIFY(s.registry.failed().empty());
    QVERIFY(s.pressSuperShift(XK_s, ShortcutAction::screenshot));
}

// The timer is registered before the new combination is refused. The refusal must leave the
// setting, the empty failed set and the working Super+Shift+M grab as they were.
void GlobalHotKeysX11Test::refusedChangeKeepsThePreviousShortcut()
{
    Shortcuts s;
    s.registry.registerAll();
    OtherClient holder;
    QVERIFY(holder.grab(38, xSuperShift)); // Super+Shift+J

    const auto result = s.registry.setBinding(ShortcutAction::timer, CarbonKeyCombination{38, superShift});
    QCOMPARE(result.kind, ShortcutChangeResult::Kind::registrationFailed);
    QCOMPARE(s.settings.shortcuts().value(ShortcutAction::timer), defaultBinding(ShortcutAction::timer));
    QVERIFY(s.registry.failed().empty());
    QVERIFY(s.pressSuperShift(XK_m, ShortcutAction::timer));
}

void GlobalHotKeysX11Test::restoringDefaultsAfterASwap()
{
    Shortcuts s;
    AppSettings::Shortcuts swapped = s.settings.shortcuts();
    swapped.insert(ShortcutAction::clipboard, defaultBinding(ShortcutAction::screenshot));
    swapped.insert(ShortcutAction::screenshot, defaultBinding(ShortcutAction::clipboard));
    s.settings.setShortcuts(swapped);
    s.registry.registerAll();
    QVERIFY(s.registry.failed().empty());
    QVERIFY(s.pressSuperShift(XK_v, ShortcutAction::screenshot));

    // Each action's default is the combination the other one holds at this moment. Moving one
    // action without regard to the other could meet or release the other's grab, so both keys are
    // pressed afterwards.
    s.registry.restoreDefaults();
    QVERIFY(s.registry.failed().empty());
    QVERIFY(s.pressSuperShift(XK_v, ShortcutAction::clipboard));
    QVERIFY(s.pressSuperShift(XK_s, ShortcutAction::screenshot));
}

void GlobalHotKeysX11Test::keyOutsideTheTableIsRefused()
{
    GlobalHotKeyService hotKeys;
    // 52 is no key of the table: there is nothing to grab.
    QVERIFY(!GlobalHotKeyService::x11Combination({52, superShift}));
    QVERIFY(!hotKeys.registerHotKey(CarbonKeyCombination{52, superShift}, ShortcutAction::timer));
    // No combination means a disabled shortcut. There is nothing to grab and that counts as
    // success, unlike a key that cannot be translated.
    QVERIFY(hotKeys.registerHotKey(std::nullopt, ShortcutAction::timer));
}

QTEST_GUILESS_MAIN(GlobalHotKeysX11Test)
#include "tst_global_hot_keys_x11.moc"
