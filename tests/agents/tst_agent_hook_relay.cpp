#include "agents/agent_hook_relay.h"

#include <QtTest>

using namespace pindle;

class AgentHookRelayTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesArguments_data();
    void parsesArguments();
};

void AgentHookRelayTest::parsesArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mode"); // "", "hook" or "usage"
    QTest::addColumn<QString>("value");

    QTest::newRow("no flags") << QStringList{"pindle"} << "" << "";
    QTest::newRow("unknown options are ignored") << QStringList{"pindle", "--verbose", "claude"} << "" << "";
    QTest::newRow("hook with kind") << QStringList{"pindle", "--agent-hook", "claude"} << "hook" << "claude";
    QTest::newRow("kind passed on unchecked") << QStringList{"pindle", "--agent-hook", "some-new-agent"} << "hook"
                                              << "some-new-agent";
    QTest::newRow("flag anywhere") << QStringList{"pindle", "-x", "--agent-hook", "codex", "more"} << "hook"
                                   << "codex";
    QTest::newRow("flag last gives empty value") << QStringList{"pindle", "--agent-hook"} << "hook" << "";
    QTest::newRow("usage") << QStringList{"pindle", "--agent-usage", "claude"} << "usage" << "claude";
    QTest::newRow("usage wins over hook") << QStringList{"pindle", "--agent-hook", "codex", "--agent-usage", "claude"}
                                          << "usage" << "claude";
    QTest::newRow("flag spelled differently is not a flag") << QStringList{"pindle", "--agent-hook=claude"} << ""
                                                            << "";
}

void AgentHookRelayTest::parsesArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mode);
    QFETCH(QString, value);

    std::vector<QByteArray> storage;
    std::vector<const char*> argv;
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    for (const QByteArray& argument : storage)
        argv.push_back(argument.constData());

    const auto request = parseAgentRelayArguments(static_cast<int>(argv.size()), argv.data());
    if (mode.isEmpty()) {
        QVERIFY(!request.has_value());
        return;
    }
    QVERIFY(request.has_value());
    QCOMPARE(request->mode == AgentRelayRequest::Mode::hook ? QString("hook") : QString("usage"), mode);
    QCOMPARE(QString::fromStdString(request->value), value);
}

QTEST_GUILESS_MAIN(AgentHookRelayTest)
#include "tst_agent_hook_relay.moc"
