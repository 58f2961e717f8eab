#pragma once

#include <QHash>
#include <QObject>
#include <QUuid>
#include <QVariantAnimation>

#include <optional>

namespace pindle {

// Moves the rows of a search result list to their new places with a spring
// (response 0.34 s, damping 0.78) when the listed ids change, instead of
// letting them jump; rows that arrive fade in. With reduced motion every
// change is immediate.
//
// The list tells it each row's place before and after a change; while the
// spring runs, offset() says how far a row is still drawn from its new place.
class SearchReflow : public QObject
{
    Q_OBJECT
public:
    explicit SearchReflow(QObject* parent = nullptr);

    // An explicit choice; without one the desktop's animation setting decides.
    void setReduceMotion(std::optional<bool> reduceMotion) { reduceMotion_ = reduceMotion; }
    bool reducesMotion() const;

    // Starts a reflow from the old places to the new ones (tops, by id).
    void reflow(const QHash<QUuid, qreal>& oldTops, const QHash<QUuid, qreal>& newTops);

    // How far above (negative) or below its new place a row is drawn now.
    qreal offset(const QUuid& id) const;
    // 0 to 1: how far a row that just arrived has faded in.
    qreal opacity(const QUuid& id) const;
    bool isRunning() const { return animation_.state() == QAbstractAnimation::Running || stepping_; }

    // Moved on by its owner's frame clock instead of a timer of its own: a
    // reflow then waits for step() with the seconds since it started.
    void setSteppedByOwner(bool stepped) { steppedByOwner_ = stepped; }
    // Moves an owner-stepped reflow on to `seconds` after it started; false
    // once it has ended (and nothing is left to draw offset).
    bool step(qreal seconds);

    // The spring's position at time t seconds (0 at the start, towards 1).
    static qreal springProgress(qreal seconds);
    static constexpr int durationMs = 520;

Q_SIGNALS:
    // Redraw: the places moved.
    void frame();

private:
    std::optional<bool> reduceMotion_;
    QVariantAnimation animation_;
    QHash<QUuid, qreal> shifts_;    // old top − new top
    QHash<QUuid, bool> arrivals_;   // rows that were not listed before
    qreal progress_ = 1;
    bool steppedByOwner_ = false;
    bool stepping_ = false;
};

} // namespace pindle
