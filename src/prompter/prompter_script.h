#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pindle {

// Where a word stands in a text, in UTF-16 code units (QString positions).
struct TextRange
{
    qsizetype location = 0;
    qsizetype length = 0;
    qsizetype end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// A script cut into words: for each word that holds a letter or a number,
// where it stands in the text and its normal form (folded, letters and
// numbers only), which is what heard words are compared with.
struct PrompterScript
{
    QString text;
    QList<TextRange> ranges;
    QStringList words;

    friend bool operator==(const PrompterScript&, const PrompterScript&) = default;

    // "Don't" → "dont", "Café," → "cafe", "２０２４" → "2024", "-" → "".
    static QString normalizeWord(const QString& word);
    static PrompterScript make(const QString& text);
};

// The reading cursor of voice follow: the index of the next word to read.
// Heard words move it only when a few of them match the script in order near
// the cursor; a single word never does, and words that are not in the
// script are passed over.
struct PrompterTracker
{
    QStringList words;
    int cursor = 0;

    friend bool operator==(const PrompterTracker&, const PrompterTracker&) = default;

    // `heard` is the whole transcript of the current recognition, oldest first.
    int advance(const QStringList& heard);
    // How many of `recent` (ending with the word at anchorIndex) match the
    // script in order backwards from the anchor, one missed word allowed
    // between matches.
    static int score(const QStringList& recent, int anchorIndex, const QStringList& words);
};

} // namespace pindle
