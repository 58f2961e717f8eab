/*
 * Checks how a script is cut into comparable words and how a cursor moves through them as speech
 * is heard. One pair of functions feeds single words to normalizeWord, the next feeds whole texts
 * to make() and compares the words with their places in the text. The last builds a
 * PrompterTracker from a word list and a starting cursor, hands it one list of heard words and
 * expects the new cursor back. QTest runs each check once per row of the function with the same
 * name plus _data.
 */
#include "prompter/prompter_script.h"

#include <QtTest>

using namespace pindle;

// QTest stores table cells as metatypes, so the element type is declared here for QList<TextRange>
// to serve as a column. The macro must stand outside the namespaces, hence the full name.
Q_DECLARE_METATYPE(pindle::TextRange)

namespace {

// A script of numbered words "w0 w1 …", where some places hold given words.
QStringList numbered(int count, const QMap<int, QString>& placed = {})
{
    QStringList words;
    // Word i gets the placed text if there is one, and w plus i otherwise: 20 words with "x"
    // placed at 5 run w4, x, w6. Places at or past count are left out.
    for (int i = 0; i < count; ++i)
        words << placed.value(i, QStringLiteral("w%1").arg(i));
    return words;
}

} // namespace

class PrompterScriptTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalizing_data();
    void normalizing();
    void tokenising_data();
    void tokenising();
    void tracking_data();
    void tracking();
};

void PrompterScriptTest::normalizing_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("normal");
    QTest::newRow("apostrophe") << "Don't" << "dont";
    QTest::newRow("accent and comma") << "Café," << "cafe";
    QTest::newRow("full-width digits") << "２０２４" << "2024";
    // Nothing comparable remains, so the word becomes empty. The tracker is expected to pass over
    // such words.
    QTest::newRow("a lone dash") << "-" << "";
    QTest::newRow("emoji") << "👍🏽" << "";
}

void PrompterScriptTest::normalizing()
{
    QFETCH(QString, word);
    QFETCH(QString, normal);
    QCOMPARE(PrompterScript::normalizeWord(word), normal);
}

void PrompterScriptTest::tokenising_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QList<TextRange>>("ranges");
    QTest::newRow("punctuation only") << ".,;  !? -- …" << QStringList{} << QList<TextRange>{};
    QTest::newRow("hello world") << "Hello, world!" << QStringList{"hello", "world"}
                                 << QList<TextRange>{{0, 5}, {7, 5}};
    // The dash gives no word, yet its place still counts, so "two" starts at 6.
    QTest::newRow("a dash between words") << "one - two" << QStringList{"one", "two"}
                                          << QList<TextRange>{{0, 3}, {6, 3}};
    // The emoji takes two UTF-16 units and the space one, so the word starts at 3. These are the
    // units QString::mid counts in.
    QTest::newRow("ranges in UTF-16 after an emoji") << "😀 Zoë" << QStringList{"zoe"}
                                                     << QList<TextRange>{{3, 3}};
}

void PrompterScriptTest::tokenising()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QFETCH(QList<TextRange>, ranges);
    const PrompterScript script = PrompterScript::make(text);
    QCOMPARE(script.text, text);
    QCOMPARE(script.words, words);
    QCOMPARE(script.ranges, ranges);
}

void PrompterScriptTest::tracking_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QStringList>("heard");
    // A match leaves the cursor one past its last word: hearing w5 and w6 gives 7.
    QTest::addColumn<int>("after");

    const QStringList words = numbered(300);
    QTest::newRow("one word never moves") << words << 4 << QStringList{"w5"} << 4;
    QTest::newRow("two words in order") << words << 4 << QStringList{"w5", "w6"} << 7;
    QTest::newRow("one missed word is bridged") << words << 4 << QStringList{"w5", "w7"} << 8;
    QTest::newRow("two missed words are not") << words << 4 << QStringList{"w5", "w8"} << 4;
    QTest::newRow("an ad-lib between matches costs nothing") << words << 4 << QStringList{"w5", "um", "w6"} << 7;
    // The farther the jump, the more words must agree: at 20 ahead two are refused and three
    // accepted, at 50 three are refused and four accepted. This keeps a chance match from throwing
    // the reader far ahead.
    QTest::newRow("20 ahead needs three words (two)") << words << 0 << QStringList{"w19", "w20"} << 0;
    QTest::newRow("20 ahead needs three words (three)") << words << 0 << QStringList{"w18", "w19", "w20"} << 21;
    QTest::newRow("50 ahead needs four words (three)") << words << 0 << QStringList{"w48", "w49", "w50"} << 0;
    QTest::newRow("50 ahead needs four words (four)") << words << 0 << QStringList{"w47", "w48", "w49", "w50"}
                                                      << 51;
    QTest::newRow("200 ahead is never found")
        << words << 0 << QStringList{"w195", "w196", "w197", "w198", "w199", "w200"} << 0;
    // Three matching words may also move the cursor back: the phrase ends at 7, so the cursor goes
    // from 10 to 8.
    QTest::newRow("a repeated phrase just behind") << numbered(20, {{5, "x"}, {6, "y"}, {7, "z"}}) << 10
                                                   << QStringList{"x", "y", "z"} << 8;
    // The anchor "a" at 8 and 12 (cursor 10), both scoring 3: the one behind wins.
    QTest::newRow("equal scores: behind the cursor wins")
        << numbered(20, {{6, "p"}, {7, "q"}, {8, "a"}, {10, "p"}, {11, "q"}, {12, "a"}}) << 10
        << QStringList{"p", "q", "a"} << 9;
    // Both score 2: only the one ahead is acceptable.
    QTest::newRow("equal scores of two: only ahead")
        << numbered(20, {{7, "q"}, {8, "a"}, {11, "q"}, {12, "a"}}) << 10 << QStringList{"q", "a"} << 13;
    // Thirteen words are heard. The last twelve leave out w1, and the last six of those are all
    // "um", so nothing matches although w1 to w6 fit the script.
    QTest::newRow("only the last twelve heard, last six kept")
        << words << 0 << (QStringList{"w1", "w2", "w3", "w4", "w5", "w6"} + QStringList(7, QStringLiteral("um"))) << 0;
    // The dash and the exclamation mark normalise to nothing and are dropped. That leaves w1 to w5
    // as neighbours, and the cursor lands one past w5.
    QTest::newRow("six non-empty of the last twelve")
        << words << 0 << QStringList{"w1", "w2", "-", "w3", "!", "w4", "w5"} << 6;
}

void PrompterScriptTest::tracking()
{
    QFETCH(QStringList, script);
    QFETCH(int, cursor);
    QFETCH(QStringList, heard);
    QFETCH(int, after);
    PrompterTracker tracker{script, cursor};
    // advance() returns the cursor and stores it as well, so both are compared.
    QCOMPARE(tracker.advance(heard), after);
    QCOMPARE(tracker.cursor, after);
}

QTEST_GUILESS_MAIN(PrompterScriptTest)
#include "tst_prompter_script.moc"
