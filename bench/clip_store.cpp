// How fast the clip history records and searches, at 10,000 and 100,000 clips.
//
// Fills a fresh store with a deterministic mix of clips (texts of varied
// length with accented words, links, a share of images, app names, some
// favourites and pins) through the store's own asynchronous interface, then
// times the first page of a search (500 entries, as the history asks for)
// for a fixed set of queries, with and without filters. Each search is also
// run as raw SQL through the sqlite3 C API on the same file, so the store's
// own overhead (worker hop, decoding into entries, hand-back to the main
// thread) shows as a ratio.
//
// Run: build/bin/bench_clip_store [SIZE...] [--images PERCENT] [--repeat N] [--keep FOLDER]
//   SIZE      clip counts to fill, default 10000 100000
//   --images  share of images among the clips, default 3 (per cent)
//   --repeat  timed runs of each search, default 7
//   --keep    build the store in FOLDER/<size> and leave it there
// The store lives on the disk of the temporary folder unless --keep is given.

#include "clipboard/clipboard_store.h"
#include "commands/search_folding.h"
#include "support/await_completion.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace pindle;

namespace {

// --- Clip content

class ContentMaker
{
public:
    // Makes 5000 words of two to four syllables, some of which may repeat, then inserts eight
    // fixed ones, leaving 5008. All later content draws from the same generator, so the seed and
    // the order of calls together decide every clip.
    explicit ContentMaker(quint32 seed) : random_(seed)
    {
        static const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ze", "po", "qua", "ber",
                                          "dan", "fel", "gor", "hin", "jus", "lem", "mor", "nis", "pal", "ros",
                                          "sen", "tur", "val", "wen", "xor", "yel", "zim", "ax"};
        std::uniform_int_distribution<int> count(2, 4);
        std::uniform_int_distribution<int> pick(0, int(std::size(syllables)) - 1);
        for (int i = 0; i < 5000; ++i) {
            QString word;
            const int n = count(random_);
            for (int s = 0; s < n; ++s)
                word += QLatin1String(syllables[pick(random_)]);
            words_.append(word);
        }
        // Words with accents, sharp s and full-width letters, as people copy them.
        const int ranks[] = {5, 30, 120, 400, 800, 1500, 2500, 4000};
        // The ranks ascend, so an insertion never shifts a word inserted before it: café stays at
        // rank 5 and façade ends at rank 4000.
        const char* specials[] = {"café", "naïve", "Straße", "résumé", "Ünïcode", "ｗｉｄｅ", "Ångström", "façade"};
        for (size_t i = 0; i < std::size(ranks); ++i)
            words_.insert(ranks[i], QString::fromUtf8(specials[i]));
    }

    // Word rank r is chosen with weight 1/(r+1), roughly as in real text.
    const QString& word()
    {
        // Built on the first call, when the vocabulary is complete. The table has one weight for
        // each word present then, so a word added later would never be chosen. Rank 0 weighs 1 and
        // rank 9 weighs 0.1.
        if (!zipf_) {
            std::vector<double> w;
            for (int i = 0; i < words_.size(); ++i)
                w.push_back(1.0 / (i + 1));
            zipf_ = std::make_unique<std::discrete_distribution<int>>(w.begin(), w.end());
        }
        return words_[(*zipf_)(random_)];
    }
    // Takes no random draw, so looking up query words doesn't disturb the content sequence. The
    // rank must lie within the 5008 words.
    const QString& wordAtRank(int rank) const { return words_[rank]; }

    QString text()
    {
        // Mostly short snippets, some paragraphs, a few long documents.
        const double p = uniform(random_);
        // A p of 0.95 falls in the third band and asks for 600 to 5000 characters. The length is a
        // lower bound, as whole words are added until it is reached.
        const int length = p < 0.60   ? between(5, 80)
                           : p < 0.90 ? between(80, 600)
                           : p < 0.98 ? between(600, 5000)
                                      : between(5000, 40000);
        QString text;
        // The last word and its separator can overshoot by at most 12 characters, since a made-up
        // word has no more than four syllables of three letters. The extra 20 cover that without
        // another allocation.
        text.reserve(length + 20);
        int sinceBreak = 0;
        while (text.size() < length) {
            // A line can break only once more than 12 words have been counted, and then with a
            // chance of one in ten for each word. The random draw is skipped while the count is
            // too low, so changing the 12 also changes all content that follows.
            if (!text.isEmpty())
                text += (sinceBreak > 12 && uniform(random_) < 0.1) ? QLatin1Char('\n') : QLatin1Char(' ');
            // Must run before the word is appended, because it looks at the separator just added
            // to tell whether a new line has begun.
            sinceBreak = text.endsWith(QLatin1Char('\n')) ? 0 : sinceBreak + 1;
            text += word();
        }
        return text;
    }

    // The serial number stands in the path and the words contain no digits, so two serials never
    // give the same link. Links therefore don't add repeats to the fill.
    QString link(int serial)
    {
        static const char* hosts[] = {"github.com", "en.wikipedia.org", "docs.qt.io", "stackoverflow.com",
                                      "news.ycombinator.com", "www.example.org", "gitlab.gnome.org",
                                      "bugs.debian.org"};
        QString url = QStringLiteral("https://") + QLatin1String(hosts[between(0, int(std::size(hosts)) - 1)]);
        const int depth = between(0, 4);
        for (int i = 0; i < depth; ++i)
            url += QLatin1Char('/') + word();
        url += QLatin1Char('/') + QString::number(serial);
        if (uniform(random_) < 0.3)
            url += QStringLiteral("?q=") + word();
        return url;
    }

    // About one clip in ten has no source; the others are spread evenly over the seven apps.
    std::optional<ClipSource> source()
    {
        static const char* apps[][2] = {{"firefox.desktop", "Firefox"},
                                        {"org.gnome.Terminal.desktop", "Terminal"},
                                        {"code.desktop", "Visual Studio Code"},
                                        {"slack.desktop", "Slack"},
                                        {"org.gnome.TextEditor.desktop", "Text Editor"},
                                        {"gimp.desktop", "GIMP"},
                                        {"thunderbird.desktop", "Thunderbird"}};
        if (uniform(random_) < 0.1)
            return std::nullopt;
        const auto& app = apps[between(0, int(std::size(apps)) - 1)];
        return ClipSource{QString::fromLatin1(app[0]), QString::fromLatin1(app[1])};
    }

    // Both ends are included, which is why callers picking from an array pass its size less one.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    double chance() { return uniform(random_); }

private:
    // The generator gives the same numbers everywhere, but the standard distributions may turn
    // them into different values in another C++ library. Content is repeatable only with the same
    // one.
    std::mt19937 random_;
    std::uniform_real_distribution<double> uniform{0.0, 1.0};
    QStringList words_;
    std::unique_ptr<std::discrete_distribution<int>> zipf_;
};

// A few screen-sized pictures; every clip gets its own bytes by a unique tail
// after the PNG's end, which decoders skip (so each is a new clip to store).
std::vector<QByteArray> picturePool()
{
    std::vector<QByteArray> pool;
    const QSize sizes[] = {{320, 240}, {800, 600}, {1280, 800}, {1920, 1080}};
    int hue = 0;
    for (const QSize& size : sizes) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(hue, 120, 230));
        QPainter painter(&image);
        for (int i = 0; i < 40; ++i) {
            // The remainders keep each rectangle's corner inside the picture, though its far side
            // may be clipped. In the 320 × 240 picture, i = 10 starts at (10, 50) and measures 90
            // × 40.
            painter.fillRect(QRect((i * 97) % size.width(), (i * 53) % size.height(), 60 + i * 3, 30 + i),
                             QColor::fromHsv((hue + i * 17) % 360, 200, 180));
        }
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pool.push_back(bytes);
        // The four base hues are 0, 80, 160 and 240, which stay below 360. The rectangles' hues
        // can pass it and so are wrapped above.
        hue += 80;
    }
    return pool;
}

// --- Timing helpers

struct Stats
{
    double median = 0;
    double p95 = 0;
};

// Takes a copy because it sorts. No values give zeros for both figures.
Stats statsOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    // Picks the nearest sample and doesn't interpolate. Of seven values the median is index 3,
    // since 0.5 × 6 + 0.5 is cut to 3, and the 95th percentile is index 6, the largest. An even
    // count gives the upper of the two middle values.
    const auto at = [&](double q) { return values[std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.95)};
}

// T can't be deduced from the arguments, so each call names the result type. The start function
// receives the context object and the completion callback to hand to the store.
template <typename T, typename Start>
T await(Start start)
{
    return testing::awaitCompletion<T>(
        [&](QObject* context, std::function<void(T)> done) { start(context, std::move(done)); });
}

// --- The raw query, exactly what the store runs, without the store.

const char* const pageSql = "SELECT id, kind, captured_at, last_used_at, preview, pinned, source_bundle_id, "
                            "source_name, payload_size, image_width, image_height, favorite FROM clips\n"
                            "WHERE (? = '' OR instr(search_text, ?) > 0) AND (? IS NULL OR kind = ?) "
                            "AND (? = 0 OR favorite = 1)\n"
                            "ORDER BY pinned DESC, last_used_at DESC LIMIT ?";

// Prepares, binds, steps and finalizes within one call, so the raw time includes compiling the
// SQL. The SQL here must stay in step with the store's, or the ratio compares two different
// queries.
int rawPage(sqlite3* db, const QString& query, const char* kind, bool favoritesOnly, int limit)
{
    const QByteArray folded = foldForSearch(query.trimmed()).toUtf8();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, pageSql, -1, &statement, nullptr);
    // Each question mark is a parameter of its own, so the search text is bound twice.
    // SQLITE_TRANSIENT makes SQLite take its own copy.
    sqlite3_bind_text(statement, 1, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
    // Parameters left unbound are NULL in SQLite, so without a kind the test for NULL holds and
    // rows of every kind pass. The kind is bound without a copy and must stay alive until the
    // statement is finalized.
    if (kind) {
        sqlite3_bind_text(statement, 3, kind, -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 4, kind, -1, SQLITE_STATIC);
    }
    sqlite3_bind_int64(statement, 5, favoritesOnly ? 1 : 0);
    sqlite3_bind_int64(statement, 6, limit);
    int rows = 0;
    // Each of the 12 selected columns is read, so the raw time includes fetching the values and
    // not just finding the rows. A column added to the SELECT needs this bound raised too.
    long long sink = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int column = 0; column < 12; ++column) {
            if (sqlite3_column_type(statement, column) == SQLITE_TEXT)
                sink += sqlite3_column_bytes(statement, column);
            else
                sink += sqlite3_column_int64(statement, column);
        }
    }
    sqlite3_finalize(statement);
    // The masked sum is zero, so the result is just the row count, while the values read still
    // count as used.
    return rows + int(sink & 0);
}

// The two conditions are independent: an empty kind admits every kind, and favoritesOnly narrows
// whatever the kind lets through.
struct Filter
{
    const char* name;
    std::optional<ClipKind> kind;
    bool favoritesOnly;
};

// Fills one store, marks favourites and pins, then times the searches. Each stage waits for the
// one before, so no search runs against a half-written history.
void runSize(int size, int imagePercent, int repeat, const QString& keepFolder)
{
    // Declared before the store so that it is destroyed after it, and the folder is removed only
    // once the store is gone.
    QTemporaryDir temporary;
    const QString folder = keepFolder.isEmpty() ? QString(temporary.path() + QStringLiteral("/Clipboard"))
                                                : QString(keepFolder + QLatin1Char('/') + QString::number(size));
    // Everything in this size's subfolder is deleted first, so a kept store from an earlier run
    // can't turn new clips into repeats.
    if (!keepFolder.isEmpty())
        QDir(folder).removeRecursively();

    ClipboardStore store(folder);
    const auto opened = await<ClipboardStore::Result<bool>>([&](QObject* c, auto done) { store.open(c, done); });
    if (!opened) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(opened.error().description()));
        std::exit(1);
    }

    // --- Fill
    ContentMaker maker(20260302u + quint32(size));
    const std::vector<QByteArray> pictures = picturePool();
    // Capture times are simulated and move on by 1 to 600 seconds for each clip, so no two are
    // equal and the order by last use has no ties from the fill. 10,000 clips span about 35 days.
    QDateTime when(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    int inserted = 0, bumped = 0, failed = 0, texts = 0, links = 0, images = 0;
    QList<QUuid> ids;
    ids.reserve(size);
    QEventLoop loop;
    // Counts inserts whose callback hasn't run yet. The callbacks hold references to these locals,
    // so the count must reach zero before the function may return.
    int pending = 0;
    QObject context;
    QElapsedTimer fillTimer;
    fillTimer.start();
    for (int i = 0; i < size; ++i) {
        // With the default 3 per cent, p below 3 makes an image, 3 up to 28 a link, and the
        // remaining 72 per cent are texts.
        const double p = maker.chance() * 100.0;
        ClipPayload payload;
        if (p < imagePercent) {
            // Appending changes this copy and leaves the pool as it was. Clip 7 takes picture 3,
            // the 1920 × 1080 one, with the tail unique-7.
            QByteArray bytes = pictures[size_t(i) % pictures.size()];
            bytes += "unique-" + QByteArray::number(i);
            payload = ClipPayload::image(bytes, QStringLiteral("image/png"));
            ++images;
        } else if (p < imagePercent + 25) {
            payload = ClipPayload::url(maker.link(i));
            ++links;
        } else {
            payload = ClipPayload::text(maker.text());
            ++texts;
        }
        when = when.addSecs(maker.between(1, 600));
        ++pending;
        store.insert(CapturedClip{payload, maker.source(), when}, &context,
                     [&](ClipboardStore::Result<ClipboardStore::InsertOutcome> result) {
                         // Only newly inserted clips give an id, so the favourites and pins below
                         // never name a clip twice. Any other successful outcome counts as a
                         // repeat.
                         if (!result)
                             ++failed;
                         else if (result->kind == ClipboardStore::InsertOutcome::Kind::inserted)
                             ++inserted, ids.append(result->entry.id);
                         else
                             ++bumped;
                         if (--pending == 0)
                             loop.quit();
                     });
        // Keep a bounded number in flight, as a real clipboard never floods.
        if (pending >= 256) {
            // No event loop runs during the fill, so completions posted to this thread wait until
            // they are sent here. That delivery is what lowers pending again.
            store.waitForIdle();
            QCoreApplication::sendPostedEvents();
        }
    }
    // The check is needed: with nothing pending, no callback would be left to quit the loop and it
    // would never return.
    if (pending > 0)
        loop.exec();
    // Covers making the texts and links as well as storing them, so the printed rate is a lower
    // bound for the store itself.
    const double fillSeconds = double(fillTimer.nsecsElapsed()) / 1e9;

    // Favourites (1 %) and pins (0.5 %), spread over the history.
    for (int i = 0; i < ids.size(); i += 100)
        store.setFavorite(ids[i], true, &context, {});
    // Pins start at 50 in steps of 200 and favourites at 0 in steps of 100, so no clip gets both.
    // 10,000 ids give 100 favourites and 50 pins.
    for (int i = 50; i < ids.size(); i += 200)
        store.setPinned(ids[i], true, &context, {});
    store.waitForIdle();
    QCoreApplication::sendPostedEvents();

    const qint64 databaseBytes = QFileInfo(folder + QStringLiteral("/history.sqlite")).size();
    std::printf("\n== %d clips (%d texts, %d links, %d images) ==\n", size, texts, links, images);
    std::printf("fill: %.1f s, %.0f clips/s (%d inserted, %d bumped as repeats, %d refused); database %.1f MB\n",
                fillSeconds, size / fillSeconds, inserted, bumped, failed, double(databaseBytes) / 1e6);

    // --- Search
    const QString medium = maker.wordAtRank(150);
    // The ranks run from the commonest word to a rare one, so the number of matches varies widely;
    // rank 1500 is the full-width word. The plain cafe and STRASSE look for accented and sharp s
    // words through folding. No syllables can form zzqxjv, so the raw query finds no such text and
    // can't stop early at its limit. The last query is one phrase, not two separate words.
    QStringList queries{QString(),
                        maker.wordAtRank(0),
                        maker.wordAtRank(20),
                        medium,
                        maker.wordAtRank(1500),
                        maker.wordAtRank(4900),
                        QStringLiteral("cafe"),
                        QStringLiteral("STRASSE"),
                        QStringLiteral("slack"),
                        QStringLiteral("github.com/"),
                        QStringLiteral("picture"),
                        QStringLiteral("zzqxjv"),
                        maker.wordAtRank(3) + QLatin1Char(' ') + maker.wordAtRank(7)};
    // As typed, one letter at a time.
    for (int n = 1; n <= std::min<int>(5, int(medium.size())); ++n)
        queries.append(medium.left(n));
    // The first entry lets everything through and feeds the unfiltered figures and the line
    // printed for each query. The other four are pooled into one filtered figure.
    const Filter filters[] = {{"none", std::nullopt, false},
                              {"text", ClipKind::text, false},
                              {"links", ClipKind::url, false},
                              {"images", ClipKind::image, false},
                              {"favorites", std::nullopt, true}};

    // A second, read-only connection opened after the fill, while the store still has the file
    // open, so both sides search the same rows.
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(folder + QStringLiteral("/history.sqlite")).constData(), &raw,
                    SQLITE_OPEN_READONLY, nullptr);

    std::vector<double> storeNoFilter, rawNoFilter, storeFiltered, rawFiltered;
    std::printf("\nfirst page (limit 500), no filter: store ms / raw ms (rows)\n");
    for (const Filter& filter : filters) {
        for (const QString& query : queries) {
            // Holds the bytes that kind points to; it must outlive the raw call, which binds them
            // without copying.
            const QByteArray kindText = filter.kind ? rawValue(*filter.kind).toUtf8() : QByteArray();
            const char* kind = filter.kind ? kindText.constData() : nullptr;
            std::vector<double> storeTimes, rawTimes;
            int rows = 0;
            // With a repeat of 7 the loop runs eight times and keeps seven.
            for (int r = 0; r <= repeat; ++r) { // the first run warms the caches and is not counted
                QElapsedTimer timer;
                timer.start();
                const auto page = await<ClipboardStore::Result<QList<ClipEntry>>>([&](QObject* c, auto done) {
                    store.page(query, filter.kind, filter.favoritesOnly, 500, c, done);
                });
                const double storeMs = double(timer.nsecsElapsed()) / 1e6;
                // A failed page counts as -1, which no raw count can equal, so the comparison
                // below reports it.
                rows = page ? int(page->size()) : -1;
                timer.restart();
                const int rawRows = rawPage(raw, query, kind, filter.favoritesOnly, 500);
                const double rawMs = double(timer.nsecsElapsed()) / 1e6;
                // Compares only the number of rows, not their contents. It comes after both
                // timings, so printing a difference doesn't slow either, and it checks the warming
                // run too.
                if (rawRows != rows)
                    std::fprintf(stderr, "row counts differ for \"%s\": %d vs %d\n", qPrintable(query), rows, rawRows);
                if (r == 0)
                    continue;
                storeTimes.push_back(storeMs);
                rawTimes.push_back(rawMs);
            }
            auto& storeAll = filter.kind || filter.favoritesOnly ? storeFiltered : storeNoFilter;
            auto& rawAll = filter.kind || filter.favoritesOnly ? rawFiltered : rawNoFilter;
            storeAll.insert(storeAll.end(), storeTimes.begin(), storeTimes.end());
            rawAll.insert(rawAll.end(), rawTimes.begin(), rawTimes.end());
            if (!filter.kind && !filter.favoritesOnly) {
                std::printf("  %-24s %8.2f / %8.2f  (%d)\n",
                            qPrintable(query.isEmpty() ? QStringLiteral("(blank)") : QString(QLatin1Char('"') + query + QLatin1Char('"'))),
                            statsOf(storeTimes).median, statsOf(rawTimes).median, rows);
            }
        }
    }
    sqlite3_close(raw);

    // The percentiles are taken over the single runs of all queries together, not over each
    // query's median, so slow queries show in the p95.
    const Stats s1 = statsOf(storeNoFilter), r1 = statsOf(rawNoFilter);
    const Stats s2 = statsOf(storeFiltered), r2 = statsOf(rawFiltered);
    std::printf("\n%-22s %10s %10s %10s %10s %8s\n", "first page", "store p50", "store p95", "raw p50", "raw p95",
                "p50 x");
    // The last column divides the medians: 1.50 means the store takes half as long again as the
    // raw query.
    std::printf("%-22s %10.2f %10.2f %10.2f %10.2f %8.2f\n", "no filter (ms)", s1.median, s1.p95, r1.median, r1.p95,
                s1.median / r1.median);
    std::printf("%-22s %10.2f %10.2f %10.2f %10.2f %8.2f\n", "with filters (ms)", s2.median, s2.p95, r2.median, r2.p95,
                s2.median / r2.median);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    int imagePercent = 3;
    int repeat = 7;
    QString keep;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        // An option given last, without its value, fails this test, isn't a positive number
        // either, and so ends at the usage text. The same goes for a size of 0.
        if (args[i] == u"--images" && i + 1 < args.size())
            imagePercent = args[++i].toInt();
        else if (args[i] == u"--repeat" && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == u"--keep" && i + 1 < args.size())
            keep = QDir(args[++i]).absolutePath();
        else if (args[i].toInt() > 0)
            sizes.push_back(args[i].toInt());
        else {
            std::fprintf(stderr, "usage: bench_clip_store [SIZE...] [--images PERCENT] [--repeat N] [--keep FOLDER]\n");
            return 2;
        }
    }
    if (sizes.empty())
        sizes = {10000, 100000};
    std::printf("clip store benchmark: SQLite %s, %d%% images, %d timed runs per search\n", sqlite3_libversion(),
                imagePercent, repeat);
    // Each size gets its own store and a generator seeded from that size, so the order of sizes
    // doesn't change the clips.
    for (const int size : sizes)
        runSize(size, imagePercent, repeat, keep);
    return 0;
}
