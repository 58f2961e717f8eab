#include "platform/reduce_motion.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace pindle;

class TestReduceMotion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answerOrder();
};

// The portal's answer beats Qt's effects switch, an override beats both, and
// observers hear only real changes.
void TestReduceMotion::answerOrder()
{
    ReduceMotion& source = ReduceMotion::shared();
    QSignalSpy changes(&source, &ReduceMotion::changed);
    source.setPortalAnimationsEnabled(std::nullopt);
    // Without a portal, Qt's switch speaks only on Plasma.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    QApplication::setEffectEnabled(Qt::UI_General, false);
    QVERIFY(!source.isOn());
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    QVERIFY(source.isOn());
    QApplication::setEffectEnabled(Qt::UI_General, true);
    QVERIFY(!source.isOn());
    changes.clear();

    source.setPortalAnimationsEnabled(false);
    QVERIFY(source.isOn());
    QCOMPARE(changes.count(), 1);
    source.setPortalAnimationsEnabled(false);
    QCOMPARE(changes.count(), 1);

    source.setOverride(false);
    QVERIFY(!source.isOn());
    source.setPortalAnimationsEnabled(true);
    QVERIFY(!source.isOn());
    QCOMPARE(changes.count(), 2);
    source.setOverride(std::nullopt);
    QVERIFY(!source.isOn());
    QCOMPARE(changes.count(), 2);
}

QTEST_MAIN(TestReduceMotion)
#include "tst_reduce_motion.moc"
