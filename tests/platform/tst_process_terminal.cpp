// Terminal names from device numbers and the foreground check from
// /proc/<pid>/stat, over fixture stat files.

#include "platform/process_terminal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace pindle;

// Both tests are table driven: one maps device numbers to names, the other writes each row's stat
// line into a temporary folder laid out like /proc and asks about pid 500.
class ProcessTerminalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void names_data();
    void names();
    void foreground_data();
    void foreground();
};

void ProcessTerminalTest::names_data()
{
    QTest::addColumn<quint64>("device");
    QTest::addColumn<QString>("name");
    // The device number keeps the major from bit 8 up and the low eight bits of the minor below
    // it.
    QTest::newRow("pts/0") << quint64(136 << 8) << "pts/0";
    QTest::newRow("pts/3") << quint64((136 << 8) | 3) << "pts/3";
    // Each major covers 256 terminals, so major 137 with minor 44 is 256 + 44 = 300.
    QTest::newRow("pts/300, second major") << quint64((137 << 8) | 44) << "pts/300";
    // Minor bits above the low eight sit from bit 20 up: 4 there counts as 4 * 256 = 1024.
    QTest::newRow("pts/1024, high minor bits") << quint64((136 << 8) | (4 << 20)) << "pts/1024";
    QTest::newRow("tty2") << quint64((4 << 8) | 2) << "tty2";
    // Major 4 is shared with the serial ports, which begin at minor 64, so the major alone does
    // not decide.
    QTest::newRow("ttyS0 is no terminal of ours") << quint64((4 << 8) | 64) << "";
    QTest::newRow("a disk") << quint64((8 << 8) | 1) << "";
}

void ProcessTerminalTest::names()
{
    QFETCH(quint64, device);
    QFETCH(QString, name);
    QCOMPARE(terminalName(device), name);
}

void ProcessTerminalTest::foreground_data()
{
    QTest::addColumn<QByteArray>("stat");
    QTest::addColumn<QString>("tty");
    QTest::addColumn<bool>("inFront");
    // pid (comm) state ppid pgrp session tty_nr tpgid …; tty_nr 34820 is pts/4.
    QTest::newRow("agent in front") << QByteArray("500 (codex) S 400 500 400 34820 500 4194304 0") << "pts/4" << true;
    // The process group is 500 but the terminal's foreground group is 400, so the terminal matches
    // and the answer is still no.
    QTest::newRow("suspended, shell in front") << QByteArray("500 (codex) T 400 500 400 34820 400 0") << "pts/4" << false;
    // 34821 is pts/5, one off the terminal asked about.
    QTest::newRow("in front of another terminal") << QByteArray("500 (codex) S 400 500 400 34821 500 0") << "pts/4" << false;
    QTest::newRow("no terminal") << QByteArray("500 (codex) S 1 500 500 0 -1 0") << "pts/4" << false;
    // The command name may itself hold spaces and parentheses, so the fields can only be counted
    // from the last closing one.
    QTest::newRow("name with spaces and parens") << QByteArray("500 (a ) b (c) S 400 500 400 34820 500 0") << "pts/4" << true;
    QTest::newRow("truncated") << QByteArray("500 (codex) S 400") << "pts/4" << false;
}

void ProcessTerminalTest::foreground()
{
    QFETCH(QByteArray, stat);
    QFETCH(QString, tty);
    QFETCH(bool, inFront);
    QTemporaryDir proc;
    QDir().mkpath(proc.path() + "/500");
    QFile file(proc.path() + "/500/stat");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stat + '\n');
    // Closing flushes the line to disk before the check reads it.
    file.close();
    QCOMPARE(isForegroundOnTerminal(500, tty, proc.path()), inFront);
    QVERIFY(!isForegroundOnTerminal(501, tty, proc.path())); // no such process
}

QTEST_GUILESS_MAIN(ProcessTerminalTest)
#include "tst_process_terminal.moc"
