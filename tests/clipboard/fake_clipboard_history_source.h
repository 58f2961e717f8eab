/*
 * Answers the history model's requests from a list in memory and records them for the test to
 * inspect. Reads and writes go through submit, which stores the call and then either answers it at
 * once or queues its index. The result is worked out when the call is finished, so a read held
 * back sees the writes finished before it. A successful write changes the list, raises the
 * revision with its signal, and then runs its completion. Thumbnails bypass this path.
 */
#pragma once

#include "clipboard/clipboard_history_source.h"

#include <QPointer>

#include <algorithm>
#include <deque>
#include <QSet>

namespace pindle::testing {

// The clipboard service as the history model sees it, over an in-memory list.
// With `autoRespond` each call answers at once from `history` (writes change
// it and raise the revision); without, calls wait in `pending` until the test
// finishes them in any order it likes. Failures are injected per operation.
class FakeClipboardHistorySource final : public ClipboardHistorySource
{
public:
    struct Call
    {
        QString operation; // "entries", "count", "setPinned", "setFavorite", "delete"
        QString query;
        ClipboardFilter filter = ClipboardFilter::all;
        QUuid id;
        bool flag = false;
        // Answers the call: with the fake's history, or with a failure.
        std::function<void(bool fail)> finish;
    };

    bool autoRespond = true;
    QList<ClipEntry> history;
    // Matched against Call::operation, and applied to calls answered at once. For a waiting call
    // the `fail` argument of finishNext or finishWaiting decides instead.
    QStringList failing; // operations that fail
    // A completion may submit another call while its own `finish` is still running. Appending to a
    // deque leaves references to its elements valid, which a vector would not guarantee.
    std::deque<Call> calls; // every call made, in order
    // Indexes stay correct because finished calls are left in `calls`.
    std::deque<size_t> waiting; // indexes into calls of those not answered yet
    ClipboardStatus currentStatus = ClipboardStatus::of(ClipboardStatus::Kind::recording);
    std::optional<QString> currentNotice;
    qint64 currentRevision = 0;
    // The values are image file names, which loadThumbnail opens.
    QHash<QUuid, QString> thumbnails;

    // Times count back from a fixed moment: an ageMinutes of 90 gives 07:30. Each entry gets a
    // fresh id, so two with the same preview remain distinct.
    static ClipEntry entry(const QString& preview, ClipKind kind = ClipKind::text, int ageMinutes = 0)
    {
        ClipEntry e;
        e.id = QUuid::createUuid();
        e.kind = kind;
        e.preview = preview;
        e.capturedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC).addSecs(-60 * ageMinutes);
        e.lastUsedAt = e.capturedAt;
        // Counts UTF-8 bytes, not characters: "é" is 2.
        e.payloadSize = preview.toUtf8().size();
        if (kind == ClipKind::image) {
            e.imageWidth = 640;
            e.imageHeight = 480;
            e.payloadSize = 123456;
        }
        return e;
    }

    // A blank query matches everything. Otherwise the trimmed query must occur in the preview, in
    // any letter case.
    QList<ClipEntry> listed(const QString& query, ClipboardFilter filter) const
    {
        QList<ClipEntry> list;
        const QString q = query.trimmed();
        for (const ClipEntry& e : history) {
            if (!q.isEmpty() && !e.preview.contains(q, Qt::CaseInsensitive))
                continue;
            // Filters that select no kind, such as `all` and `favorites`, skip this test.
            if (const auto kind = kindSelected(filter); kind && e.kind != *kind)
                continue;
            if (selectsFavoritesOnly(filter) && !e.isFavorite)
                continue;
            list.append(e);
        }
        // Pinned entries come first, then the latest used. The sort is stable, so entries with
        // equal times keep their order in `history`.
        std::stable_sort(list.begin(), list.end(), [](const ClipEntry& a, const ClipEntry& b) {
            if (a.isPinned != b.isPinned)
                return a.isPinned;
            return a.lastUsedAt > b.lastUsedAt;
        });
        // The cut comes after sorting: of 600 matches, the 100 that sort last are dropped, so
        // pinned entries go last of all.
        return list.mid(0, 500);
    }

    // Answers the oldest waiting call.
    void finishNext(bool fail = false) { finishWaiting(0, fail); }
    // Answers the waiting call at `index` among the waiting calls.
    void finishWaiting(size_t index, bool fail = false)
    {
        Q_ASSERT(index < waiting.size());
        // The call leaves the queue before it is answered, because its completion may submit or
        // finish other calls and so change `waiting`.
        const size_t call = waiting[index];
        waiting.erase(waiting.begin() + qsizetype(index));
        calls[call].finish(fail);
    }
    // The waiting calls' operations, oldest first ("entries:ab", "setFavorite:1").
    QStringList waitingCalls() const
    {
        QStringList list;
        for (size_t i : waiting) {
            const Call& c = calls[i];
            if (c.operation == u"entries")
                list.append(c.operation + ':' + c.query);
            else if (c.operation == u"count")
                list.append(c.operation);
            else
                list.append(c.operation + ':' + QString::number(int(c.flag)));
        }
        return list;
    }
    // Counts answered and waiting calls alike.
    qsizetype countCalls(const QString& operation) const
    {
        return std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.operation == operation; });
    }

    void setStatus(ClipboardStatus status)
    {
        currentStatus = status;
        Q_EMIT statusChanged();
    }
    void setNotice(std::optional<QString> notice)
    {
        currentNotice = notice;
        Q_EMIT noticeChanged();
    }
    void bumpRevision()
    {
        // The number goes up before the signal, so a slot that reads revision() gets the new
        // value.
        ++currentRevision;
        Q_EMIT revisionChanged();
    }

    void entries(const QString& query, ClipboardFilter filter, QObject* context,
                 Completion<QList<ClipEntry>> done) override
    {
        submit({"entries", query, filter, {}, false, {}}, context, [this, query, filter, done](bool fail) {
            if (fail)
                done(Result<QList<ClipEntry>, Error>::failure(Error::storage("boom")));
            else
                done(listed(query, filter));
        });
    }
    void count(QObject* context, Completion<qint64> done) override
    {
        // Counts the whole history, without any filter or the limit of 500 that listed applies.
        submit({"count", {}, {}, {}, false, {}}, context, [this, done](bool fail) {
            if (fail)
                done(Result<qint64, Error>::failure(Error::storage("boom")));
            else
                done(qint64(history.size()));
        });
    }
    // Answers at once even when autoRespond is off, and leaves no trace in `calls`.
    void loadThumbnail(const ClipEntry& entry, QObject*, std::function<void(QImage)> done) override
    {
        done(entry.kind == ClipKind::image ? QImage(thumbnails.value(entry.id)) : QImage());
    }
    void setPinned(bool pinned, const QUuid& id, QObject* context, Completion<void> done) override
    {
        write("setPinned", id, pinned, context, done, [pinned](ClipEntry& e) { e.isPinned = pinned; });
    }
    void setFavorite(bool favorite, const QUuid& id, QObject* context, Completion<void> done) override
    {
        write("setFavorite", id, favorite, context, done, [favorite](ClipEntry& e) { e.isFavorite = favorite; });
    }
    void deleteEntry(const QUuid& id, QObject* context, Completion<void> done) override
    {
        submit({"delete", {}, {}, id, false, {}}, context, [this, id, done](bool fail) {
            if (fail) {
                done(Result<void, Error>::failure(Error::storage("boom")));
                return;
            }
            history.erase(std::remove_if(history.begin(), history.end(), [&](const ClipEntry& e) { return e.id == id; }),
                          history.end());
            // The revision rises and the call succeeds even if no entry had this id.
            bumpRevision();
            done({});
        });
    }
    ClipboardStatus status() const override { return currentStatus; }
    std::optional<QString> notice() const override { return currentNotice; }
    qint64 revision() const override { return currentRevision; }

private:
    // Shared path of setPinned and setFavorite. A failure leaves the list and the revision as they
    // were. On success revisionChanged is emitted before `done`, so a listener may already be
    // reloading when the completion arrives.
    void write(const QString& operation, const QUuid& id, bool flag, QObject* context, Completion<void> done,
               std::function<void(ClipEntry&)> change)
    {
        submit({operation, {}, {}, id, flag, {}}, context, [this, id, done, change](bool fail) {
            if (fail) {
                done(Result<void, Error>::failure(Error::storage("boom")));
                return;
            }
            for (ClipEntry& e : history)
                if (e.id == id)
                    change(e);
            bumpRevision();
            done({});
        });
    }

    void submit(Call call, QObject* context, std::function<void(bool)> answer)
    {
        // The guard becomes null when the context is destroyed. Finishing such a call then does
        // nothing at all: no change to the history and no completion. A null context has the same
        // effect.
        QPointer<QObject> guard(context);
        // Read before the call is moved into `calls` below.
        const bool fail = failing.contains(call.operation);
        call.finish = [guard, answer](bool failNow) {
            if (guard)
                answer(failNow);
        };
        calls.push_back(std::move(call));
        // With autoRespond the completion runs inside submit, before the caller's request returns.
        if (autoRespond)
            calls.back().finish(fail);
        else
            waiting.push_back(calls.size() - 1);
    }
};

} // namespace pindle::testing
