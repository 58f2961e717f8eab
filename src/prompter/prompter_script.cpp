/*
 * Cuts a script into comparable words and finds a speaker's place in it. Script words and heard
 * words both pass through normalizeWord(), so plain string equality decides a match. advance()
 * takes the newest heard word as its anchor, has score() weigh the places near the cursor where it
 * occurs, and puts the cursor just past the best one.
 */
#include "prompter/prompter_script.h"

#include "commands/search_folding.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdlib>

namespace pindle {

QString PrompterScript::normalizeWord(const QString& word)
{
    const QString folded = foldForSearch(word);
    QString kept;
    kept.reserve(folded.size());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, folded);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QStringView grapheme = QStringView(folded).mid(start, end - start);
        const char32_t first = grapheme.isEmpty() ? 0 : grapheme.toUcs4().constFirst();
        // The first code point decides for the whole grapheme, so a combining mark is kept or
        // dropped with its base.
        if (QChar::isLetterOrNumber(first))
            kept += grapheme;
        start = end;
    }
    return kept;
}

PrompterScript PrompterScript::make(const QString& text)
{
    PrompterScript script;
    script.text = text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start) {
            const QString normal = normalizeWord(text.mid(start, end - start));
            // Spaces and punctuation are segments too; leaving them out of both lists keeps ranges
            // and words parallel, index for index.
            if (!normal.isEmpty()) {
                script.ranges << TextRange{start, end - start};
                script.words << normal;
            }
        }
        start = end;
    }
    return script;
}

int PrompterTracker::score(const QStringList& recent, int anchorIndex, const QStringList& words)
{
    int total = 1;
    int p = anchorIndex;
    // Script "we will now begin", heard "we now begin": "now" matches one back, "we" two back past
    // "will", so the score is 3. A heard word that fits neither place leaves p unmoved.
    for (qsizetype i = recent.size() - 2; i >= 0; --i) {
        const QString& heard = recent.at(i);
        if (p == 0)
            continue;
        if (words.at(p - 1) == heard) {
            ++total;
            p -= 1;
        } else if (p >= 2 && words.at(p - 2) == heard) {
            ++total;
            p -= 2;
        }
    }
    return total;
}

int PrompterTracker::advance(const QStringList& heard)
{
    QStringList recent;
    for (qsizetype i = std::max<qsizetype>(0, heard.size() - 12); i < heard.size(); ++i) {
        QString normal = PrompterScript::normalizeWord(heard.at(i));
        if (!normal.isEmpty())
            recent << std::move(normal);
    }
    if (recent.size() > 6)
        recent = recent.mid(recent.size() - 6);
    if (recent.isEmpty() || words.isEmpty())
        return cursor;
    const QString& anchor = recent.constLast();
    const int from = std::max(cursor - 4, 0);
    const int to = std::min(int(words.size()), cursor + 150);
    int best = -1;
    int bestScore = 0;
    for (int j = from; j < to; ++j) {
        if (words.at(j) != anchor)
            continue;
        const int s = score(recent, j, words);
        const int d = j - cursor;
        // Longer jumps need more evidence: 2 matches from 1 back to 12 ahead, 4 from 41 ahead, 3
        // in between or further back.
        const int needed = (d >= -1 && d <= 12) ? 2 : (d >= 41 ? 4 : 3);
        if (s < needed)
            continue;
        if (best < 0 || s > bestScore || (s == bestScore && std::abs(d) < std::abs(best - cursor))) {
            best = j;
            bestScore = s;
        }
    }
    if (best >= 0)
        cursor = best + 1;
    return cursor;
}

} // namespace pindle
