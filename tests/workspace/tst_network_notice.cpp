/*
 * Compares the whole latency line as one string, so its rounding, unit and source name are all
 * fixed.
 */
#include "workspace/network_notice.h"

#include <QtTest>

using namespace pindle;

class NetworkNoticeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void latencyRoundsHalvesAwayFromZero_data();
    void latencyRoundsHalvesAwayFromZero();
};

void NetworkNoticeTest::latencyRoundsHalvesAwayFromZero_data()
{
    QTest::addColumn<double>("latency");
    QTest::addColumn<QString>("text");
    // Rounding halves to even would give 12 here and 0 for 0.5, so these two rows tell the rules
    // apart.
    QTest::newRow("12.5") << 12.5 << "Latency 13 ms · speedtest.net";
    QTest::newRow("12.4") << 12.4 << "Latency 12 ms · speedtest.net";
    QTest::newRow("0.5") << 0.5 << "Latency 1 ms · speedtest.net";
}

void NetworkNoticeTest::latencyRoundsHalvesAwayFromZero()
{
    QFETCH(double, latency);
    QFETCH(QString, text);
    QCOMPARE(NetworkNotice::latencyText(latency), text);
}

QTEST_MAIN(NetworkNoticeTest)
#include "tst_network_notice.moc"
