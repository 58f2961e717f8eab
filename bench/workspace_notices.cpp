// How long the notch's compact views take to paint one frame: the housing
// with a notice in it (at rest, and while it grows with its content still
// blurred), the alarm and the live activity beside the notch. The goal for a
// compact notice is 1.5 ms a frame.
//
// Each case paints into an image the size of the housing's repaint area, at
// 1× and at 2×, many times over, and prints the median and the 95th
// percentile. The first paint of a case (texts shaped, icons rasterised) is
// printed on its own.
//
// Run: QT_QPA_PLATFORM=offscreen taskset -c 0,1 build/bin/bench_workspace_notices [--repeat N]

#include "paper/paper_fonts.h"
#include "workspace/notch_housing_view.h"
#include "workspace/notch_live_activity_view.h"
#include "workspace/notch_notice_texts.h"
#include "workspace/notch_notice_view.h"
#include "workspace/notch_workspace_layout.h"

#include "timings.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <functional>

using namespace pindle;

namespace {

double percentile95(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[qsizetype(double(values.size() - 1) * 0.95)];
}

void measure(const char* name, qreal ratio, int repeat, const std::function<void(QPainter&)>& paint)
{
    QImage image(QSize(int(420 * ratio), int(140 * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QList<double> samples;
    double first = 0;
    for (int i = 0; i <= repeat; ++i) {
        image.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            paint(painter);
        }
        const double ms = bench::milliseconds(timer);
        if (i == 0)
            first = ms;
        else
            samples.append(ms);
    }
    std::printf("%-34s %.2fx  first %6.2f ms   median %6.3f ms   p95 %6.3f ms\n", name, ratio, first,
                bench::median(samples), percentile95(samples));
}

NotchHousingView::Input housingFor(const NotchWorkspaceNotice& notice, double content, double growth)
{
    const NotchWorkspaceLayout layout;
    NotchHousingView::Input input;
    QSizeF size = layout.noticeSize(notice);
    if (const std::optional<double> width = NoticeTexts::contentWidth(notice, 1))
        size.setWidth(*width);
    input.contentSize = size;
    input.frame.size = QSizeF(layout.notchSize.width() + (size.width() - layout.notchSize.width()) * growth,
                              layout.notchSize.height() + (size.height() - layout.notchSize.height()) * growth);
    input.frame.content = content;
    input.frame.shows = NotchWorkspaceContent::notice(notice);
    input.notchHeight = layout.notchSize.height();
    input.restingSize = layout.notchSize;
    return input;
}

void noticeCase(const char* name, const NotchWorkspaceNotice& notice, double content, double growth, qreal ratio,
                int repeat)
{
    const NotchHousingView::Input housing = housingFor(notice, content, growth);
    NotchNoticeView::Input in;
    in.notice = notice;
    in.burst = 3;
    in.arrival = content;
    in.notchHeight = housing.notchHeight;
    QImage shot(400, 250, QImage::Format_RGB32);
    shot.fill(QColor(60, 120, 200));
    in.thumbnails = {shot, shot, shot};
    const QRectF bounds(0, 0, 420, 140);
    // The host lays the row out once per notice and size.
    const NotchHousingView::Measures m = NotchHousingView::measure(housing);
    const NotchNoticeView::Layout laid = NotchNoticeView::layout(in, NotchHousingView::contentRect(housing, m, bounds));
    measure(name, ratio, repeat, [&](QPainter& painter) {
        NotchHousingView::paint(painter, housing, bounds,
                                [&](QPainter& p, const QRectF&) { NotchNoticeView::paint(p, in, laid); });
    });
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    PaperFonts::ensureLoaded();
    int repeat = 400;
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--repeat")); at >= 0 && at + 1 < arguments.size())
        repeat = std::max(1, arguments.at(at + 1).toInt());

    const NotchWorkspaceNotice copied = NotchWorkspaceNotice::copied(
        ClipKind::text, QStringLiteral("Brand colours #FF8800 and #123456 for the new header"));
    const NotchWorkspaceNotice asks = NotchWorkspaceNotice::agentAsks(
        {QStringLiteral("s"), AgentKind::claude, QStringLiteral("Claude wants to run a command"),
         QStringLiteral("npm run build && npm test -- --watch=false"), true, {}});
    const NotchWorkspaceNotice captured = NotchWorkspaceNotice::plain(NotchWorkspaceNotice::Kind::captured);
    for (qreal ratio : {1.0, 2.0}) {
        noticeCase("compact notice: copied, at rest", copied, 1, 1, ratio, repeat);
        noticeCase("compact notice: agent asks", asks, 1, 1, ratio, repeat);
        noticeCase("compact notice: captured, 3 shots", captured, 1, 1, ratio, repeat);
        noticeCase("growing, content 0.5 (blurred)", copied, 0.5, 0.7, ratio, repeat);
        noticeCase("housing at rest, no content", copied, 0, 0, ratio, repeat);

        const NotchHousingView::Input alarm = housingFor(NotchWorkspaceNotice::alarm(5), 1, 1);
        const QDateTime now = QDateTime::currentDateTime();
        measure("alarm clock", ratio, repeat, [&](QPainter& painter) {
            NotchHousingView::paint(painter, alarm, QRectF(0, 0, 420, 140), [&](QPainter& p, const QRectF& area) {
                NotchAlarmClockView::paint(p, area, 5, 32, false, now);
            });
        });

        NotchLiveActivityView live;
        live.show(NotchLiveActivity{NotchLiveActivity::Timer{now.addSecs(300)}}, 0);
        measure("live activity: timer, spread", ratio, repeat, [&](QPainter& painter) {
            live.paint(painter, QRectF(0, 0, 120, 32), true, now, 10);
        });
        measure("live activity: timer, materialising", ratio, repeat, [&](QPainter& painter) {
            live.paint(painter, QRectF(0, 0, 120, 32), true, now, 0.15);
        });
    }
    return 0;
}
