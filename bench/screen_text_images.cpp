// Draws the screen-reading pictures that bench_text_recognition reads, with
// the text each one shows, into a folder: a full-screen terminal of repeated
// sentences, a terminal with a long listing, a table with ruled cells, a
// window of prose and a dense screen with a side bar. The pictures in
// bench/screen_text/ were made with it; they are kept as files so that a
// change of fonts or of Qt does not move the figures.
//
// Run: build/bin/bench_screen_text_images bench/screen_text

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstdio>

namespace {

// A drawn image with the text a reader should find in it. The drawing functions append to the
// lines as they paint, so a change to what is painted has to change the recorded text too.
struct Picture
{
    QImage image;
    QStringList lines; // the text shown, in reading order
};

// Sizes are in pixels, not points, so the screen's DPI does not change how large the glyphs come
// out in the fixed-size images.
QFont font(const QString& family, int pixelSize, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// The terminal of the report: as many rows as fit, each the same sentence
// with its number, black on white in a 13-pixel cell.
Picture terminalLines()
{
    Picture picture{QImage(1280, 800, QImage::Format_RGB32), {}};
    // A new QImage holds uninitialised pixels, so each picture fills its background before
    // anything is drawn.
    picture.image.fill(Qt::white);
    QPainter p(&picture.image);
    p.setFont(font(QStringLiteral("DejaVu Sans Mono"), 11));
    p.setPen(Qt::black);
    // Row r has its baseline at 11 + 13r. The 61st row lands at 791 of 800 pixels; a 62nd would
    // land at 804, below the image.
    for (int row = 0; row < 61; ++row) {
        const QString line =
            QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog while reading the screen").arg(row + 1);
        p.drawText(2, 11 + row * 13, line);
        picture.lines << line;
    }
    return picture;
}

// A long listing in a dark terminal, folders in blue.
Picture terminalListing()
{
    Picture picture{QImage(1000, 800, QImage::Format_RGB32), {}};
    picture.image.fill(QColor(30, 30, 30));
    QPainter p(&picture.image);
    const QFont mono = font(QStringLiteral("DejaVu Sans Mono"), 12);
    p.setFont(mono);
    // These metrics must come from the font the painter uses, since they place each name after its
    // row's head.
    const QFontMetrics metrics(mono);
    const QStringList names = QStringLiteral(
        "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar papa "
        "quebec romeo sierra tango uniform victor whiskey xray yankee zulu anchor beacon canyon dolphin "
        "ember falcon glacier harbor island jungle kernel lantern meadow nectar orchid pepper quartz river "
        "saddle timber umbrella valley willow yonder zephyr amber birch cedar").split(QLatin1Char(' '));
    const QStringList months{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                             QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun")};
    int y = 14;
    const QString prompt = QStringLiteral("user@desk:~/work$ ls -l");
    p.setPen(QColor(138, 226, 52));
    p.drawText(4, y, prompt);
    picture.lines << prompt;
    // The prompt takes the first line, so the 54 entries have baselines from 28 to 770. There are
    // also 54 names, so none repeats; more entries would start the names again and run towards the
    // bottom edge at 800.
    for (int i = 0; i < 54; ++i) {
        y += 14;
        // Every fourth entry, starting with the first, is a folder: it gets the directory mode, a
        // varying link count, the blue colour and no ".txt".
        const bool folder = i % 4 == 0;
        // The values are computed from the index, so each run gives the same text. Field widths
        // pad the size to six characters and the day to two, which keeps the columns straight in a
        // monospaced font. Entry 1 has size 8019, Feb, day 4 and 09:13, followed by "bravo.txt".
        const QString head = QStringLiteral("%1 %2 user user %3 %4 %5 %6 ")
                                 .arg(folder ? QStringLiteral("drwxr-xr-x") : QStringLiteral("-rw-r--r--"))
                                 .arg(folder ? 2 + i % 5 : 1)
                                 .arg((i * 7919) % 90000 + 100, 6)
                                 .arg(months.at(i % months.size()))
                                 .arg(1 + (i * 3) % 28, 2)
                                 .arg(QStringLiteral("%1:%2").arg(8 + i % 12, 2, 10, QLatin1Char('0')).arg((i * 13) % 60, 2, 10, QLatin1Char('0')));
        const QString name = names.at(i % names.size()) + (folder ? QString() : QStringLiteral(".txt"));
        p.setPen(QColor(211, 215, 207));
        p.drawText(4, y, head);
        p.setPen(folder ? QColor(114, 159, 207) : QColor(211, 215, 207));
        // The name is a separate call because its colour can differ. The head ends in a space, so
        // its advance already includes the gap, and the recorded line is simply head and name
        // joined.
        p.drawText(4 + metrics.horizontalAdvance(head), y, name);
        picture.lines << head + name;
    }
    return picture;
}

// A table of five columns with ruled cells and a shaded header.
Picture table()
{
    Picture picture{QImage(760, 470, QImage::Format_RGB32), {}};
    picture.image.fill(Qt::white);
    QPainter p(&picture.image);
    // The widths add up to 720, the width of the header shading, and with the left margin of 8
    // they put the last vertical rule at 728. Changing one means changing those numbers too.
    const int widths[] = {150, 130, 150, 140, 150};
    const QStringList header{QStringLiteral("Name"), QStringLiteral("Team"), QStringLiteral("City"),
                             QStringLiteral("Status"), QStringLiteral("Amount")};
    const QStringList people = QStringLiteral("Alice Bruno Carla Dmitri Elena Farid Greta Hugo Irene Jonas Karin Lucas "
                                              "Marta Nadia Oskar Paula Quentin Rosa Stefan")
                                   .split(QLatin1Char(' '));
    const QStringList teams{QStringLiteral("Sales"), QStringLiteral("Support"), QStringLiteral("Design"),
                            QStringLiteral("Finance")};
    const QStringList cities{QStringLiteral("Berlin"), QStringLiteral("Lisbon"), QStringLiteral("Oslo"),
                             QStringLiteral("Madrid"), QStringLiteral("Vienna")};
    const QStringList states{QStringLiteral("active"), QStringLiteral("paused"), QStringLiteral("closed")};
    const int rowHeight = 23;
    // Row 0 is the header, so the loop runs one past the number of people: 19 people make 20 rows,
    // ending at 8 + 20 × 23 = 468 of 470 pixels.
    for (int row = 0; row <= people.size(); ++row) {
        QStringList cells;
        if (row == 0)
            cells = header;
        else {
            // The lists have different lengths, so team, city and status repeat at different
            // intervals. For i = 3 the row reads Dmitri, Finance, Madrid, active, 231.51; the
            // cents are padded to two digits, so Alice's amount is 120.00.
            const int i = row - 1;
            cells << people.at(i) << teams.at(i % teams.size()) << cities.at(i % cities.size())
                  << states.at(i % states.size()) << QStringLiteral("%1.%2").arg(120 + i * 37).arg((i * 17) % 100, 2, 10, QLatin1Char('0'));
        }
        const int top = 8 + row * rowHeight;
        if (row == 0)
            p.fillRect(QRect(8, top, 720, rowHeight), QColor(225, 230, 240));
        p.setFont(font(QStringLiteral("DejaVu Sans"), 13, row == 0));
        p.setPen(QColor(20, 20, 20));
        int x = 8;
        for (int c = 0; c < cells.size(); ++c) {
            // The text box is inset by 6 pixels on both sides, which keeps the letters off the
            // rules drawn later.
            p.drawText(QRect(x + 6, top, widths[c] - 12, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, cells.at(c));
            x += widths[c];
        }
        // Cells are joined by one space: the expected text carries neither the rules nor the width
        // of the gaps.
        picture.lines << cells.join(QLatin1Char(' '));
    }
    // The rules come after the cells so that the header's shading does not cover them.
    p.setPen(QColor(180, 180, 190));
    const int bottom = 8 + (int(people.size()) + 1) * rowHeight;
    // One more rule than there are rows, to close the table at the bottom.
    for (int row = 0; row <= people.size() + 1; ++row)
        p.drawLine(8, 8 + row * rowHeight, 728, 8 + row * rowHeight);
    int x = 8;
    for (int c = 0; c <= 5; ++c) {
        p.drawLine(x, 8, x, bottom);
        // Six vertical rules bound five columns, so the last pass has no width left to add.
        if (c < 5)
            x += widths[c];
    }
    return picture;
}

// Breaks text greedily at spaces, measuring each candidate line in the given font. A word wider
// than the limit is not split but gets a line of its own, and empty text gives no lines.
QStringList wrap(const QString& text, const QFont& f, int width)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString next = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The check for an empty line stops an overlong first word from pushing out a blank line
        // before it.
        if (!line.isEmpty() && QFontMetrics(f).horizontalAdvance(next) > width) {
            lines << line;
            line = word;
        } else
            line = next;
    }
    // The loop stores a line only when the next word overflows it, so the last one is still
    // pending here.
    if (!line.isEmpty())
        lines << line;
    return lines;
}

const QString& prosePassage()
{
    static const QString text = QStringLiteral(
        "The harbour was quiet in the early morning, and the fishing boats rocked gently against the old "
        "stone pier. A few gulls circled above the market, waiting for the first crates to be opened. "
        "Further up the hill the bakery had already lit its ovens, and the smell of fresh bread drifted "
        "down the narrow streets towards the water. By seven the square would be full of people buying "
        "fruit, cheese and flowers, but for now it belonged to the cats and to the man who swept the steps "
        "of the church every day before the bells rang.");
    return text;
}

// A window of prose: a title and two paragraphs.
Picture prose()
{
    Picture picture{QImage(820, 420, QImage::Format_RGB32), {}};
    picture.image.fill(QColor(252, 251, 248));
    QPainter p(&picture.image);
    p.setPen(QColor(25, 25, 30));
    p.setFont(font(QStringLiteral("DejaVu Serif"), 22, true));
    p.drawText(30, 44, QStringLiteral("Morning at the harbour"));
    picture.lines << QStringLiteral("Morning at the harbour");
    const QFont body = font(QStringLiteral("DejaVu Serif"), 15);
    p.setFont(body);
    int y = 84;
    // Splitting removes the ". " between sentences, leaving four parts of which only the last
    // keeps its full stop. The first paragraph joins three of them and needs its stop added back;
    // the second is the fourth part as it stands.
    const QStringList sentences = prosePassage().split(QStringLiteral(". "));
    const QString first = sentences.mid(0, 3).join(QStringLiteral(". ")) + QLatin1Char('.');
    const QString second = sentences.mid(3).join(QStringLiteral(". "));
    for (const QString& paragraph : {first, second}) {
        // Wrapping uses the font being painted, and 760 pixels leave a margin of 30 on both sides
        // of the 820-pixel image. Each wrapped line is recorded separately, as it appears on the
        // picture.
        for (const QString& line : wrap(paragraph, body, 760)) {
            p.drawText(30, y, line);
            picture.lines << line;
            y += 24;
        }
        // Extra space between paragraphs; no blank line goes into the expected text for it.
        y += 14;
    }
    return picture;
}

// A dense screen: a menu bar, a side bar of folders, a message list with
// columns, and a status bar.
Picture dense()
{
    Picture picture{QImage(1280, 800, QImage::Format_RGB32), {}};
    picture.image.fill(QColor(245, 245, 247));
    QPainter p(&picture.image);
    const QFont ui = font(QStringLiteral("DejaVu Sans"), 13);
    p.fillRect(QRect(0, 0, 1280, 26), QColor(228, 228, 232));
    p.setFont(ui);
    p.setPen(QColor(20, 20, 24));
    const QString menu = QStringLiteral("File  Edit  View  Message  Tools  Help");
    p.drawText(10, 18, menu);
    picture.lines << menu;
    // The side bar fills the height between the two 26-pixel bars, from 26 to 774.
    p.fillRect(QRect(0, 26, 220, 748), QColor(232, 236, 242));
    const QStringList folders{QStringLiteral("Inbox"),   QStringLiteral("Drafts"),  QStringLiteral("Sent"),
                              QStringLiteral("Archive"), QStringLiteral("Spam"),    QStringLiteral("Trash"),
                              QStringLiteral("Projects"), QStringLiteral("Travel"), QStringLiteral("Receipts"),
                              QStringLiteral("Family"),  QStringLiteral("Newsletters")};
    int y = 56;
    for (const QString& folder : folders) {
        p.drawText(20, y, folder);
        picture.lines << folder;
        y += 26;
    }
    const QStringList senders = QStringLiteral("Anna Ben Chris Dana Emil Fiona George Hanna Ivan Julia Kevin Laura "
                                               "Mario Nina Otto Petra Rudi Sara Tom Ulla Viktor Wanda")
                                    .split(QLatin1Char(' '));
    const QStringList subjects{QStringLiteral("Meeting notes for Monday"),  QStringLiteral("Invoice for the last order"),
                               QStringLiteral("Photos from the weekend"),   QStringLiteral("Question about the report"),
                               QStringLiteral("Train tickets to Hamburg"),  QStringLiteral("Draft of the new budget"),
                               QStringLiteral("Reminder about the dentist"), QStringLiteral("Lunch on Thursday")};
    // Back to the top for the message list. The folders beside it are already recorded, so the
    // expected order is the whole side bar first and then the messages, not rows read across both.
    y = 50;
    for (int i = 0; i < senders.size(); ++i) {
        // Shades every second message. The band is as tall as the row step of 28 and starts 17
        // pixels above the baseline, so it must be filled before the row's text.
        if (i % 2)
            p.fillRect(QRect(221, y - 17, 1059, 28), QColor(236, 236, 240));
        // Steps of 5 through 28 days give the 22 messages different dates, out of order: 1, 6, 11,
        // 16, 21, 26, then 3 March.
        const QString date = QStringLiteral("%1 March").arg(1 + (i * 5) % 28);
        p.drawText(240, y, senders.at(i));
        p.drawText(420, y, subjects.at(i % subjects.size()));
        p.drawText(1100, y, date);
        picture.lines << senders.at(i) + QLatin1Char(' ') + subjects.at(i % subjects.size()) + QLatin1Char(' ') + date;
        y += 28;
    }
    p.fillRect(QRect(0, 774, 1280, 26), QColor(228, 228, 232));
    // The count is fixed text that matches the 22 senders above, so it needs changing along with
    // that list.
    const QString status = QStringLiteral("22 messages, 3 unread");
    p.drawText(10, 792, status);
    picture.lines << status;
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's fonts need the application object, so it has to exist before any picture is drawn.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The folder is not created here, so it has to exist already.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // The names become the file names, and all five pictures are drawn before the first is saved.
    const std::pair<const char*, Picture> pictures[] = {{"terminal-lines", terminalLines()},
                                                        {"terminal-listing", terminalListing()},
                                                        {"table", table()},
                                                        {"prose", prose()},
                                                        {"dense-screen", dense()}};
    for (const auto& [name, picture] : pictures) {
        // Each picture becomes a pair with one base name, such as table.png and table.txt. The
        // text is UTF-8 with a newline after every line, the last included, and replaces what an
        // earlier run wrote.
        const QString base = folder.filePath(QString::fromLatin1(name));
        picture.image.save(base + QStringLiteral(".png"));
        QFile text(base + QStringLiteral(".txt"));
        if (text.open(QIODevice::WriteOnly | QIODevice::Truncate))
            text.write((picture.lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    return 0;
}
