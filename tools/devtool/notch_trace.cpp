/*
 * Prints the choreography of one notch stage as two timed tables, one for the mascot and one for
 * the notch, without opening a window or making an application object. The stage name selects a
 * start pose and start frame, the choreography builder returns both tracks, and print() walks
 * them. The context is filled in by hand with a notch present rather than read from the current
 * screen.
 */
#include "devtool.h"

#include "livingnotch/notch_sequence_builder.h"

#include <QTextStream>

namespace devtool {

namespace {

using namespace pindle;
namespace CC = pindle::CharacterChoreography;

// Six significant digits without trailing zeros, so 0.35 prints as 0.35 and 92.5 as 92.5.
QString number(double v)
{
    return QString::number(v, 'g', 6);
}

// The first column is the time a step starts, summed from the durations before it: steps of 0.2 s
// and 0.3 s start at 0 and 0.2.
void print(const NotchSequenceBuilder& b)
{
    QTextStream out(stdout);
    double t = 0;
    out << "mascot track (" << number(b.mascotLength()) << " s)\n";
    for (const ChoreographyStep& s : b.mascot) {
        // A field width stays set on a QTextStream, so it is put back to 0 after the time;
        // otherwise each later item would be padded too.
        out << "  " << qSetFieldWidth(8) << Qt::left << number(t) << qSetFieldWidth(0) << caseName(s.phase)
            << " for " << number(s.duration) << " s, " << s.curve.name() << ": offset (" << number(s.pose.offset.x)
            << ", " << number(s.pose.offset.y) << "), rotation " << number(s.pose.rotation) << ", opacity "
            << number(s.pose.opacity) << ", eyes " << number(s.pose.eyeOpenness) << "\n";
        t += s.duration;
    }
    t = 0;
    out << "notch track (" << number(b.notchLength()) << " s)\n";
    // Indexed by the cue's integer value, so the order and number of names must match the enum.
    static const char* cues[] = {"pocketOpens", "paperDelivered", "pocketCloses"};
    for (const LivingNotchStep& s : b.notch) {
        out << "  " << qSetFieldWidth(8) << Qt::left << number(t) << qSetFieldWidth(0) << "to (" << number(s.frame.pocket)
            << ", " << number(s.frame.paper) << ", " << number(s.frame.paperOpacity) << ", " << number(s.frame.width)
            << ") for " << number(s.duration) << " s, " << s.curve.name();
        if (s.cue)
            out << ", cue " << cues[int(*s.cue)];
        out << "\n";
        t += s.duration;
    }
}

} // namespace

int notchTrace(const QStringList& arguments)
{
    const QString command = QStringLiteral("notch-trace");
    QString stage;
    bool reduceMotion = false;
    // The first word without a leading dash is the stage. A second such word, or an unknown
    // option, is a usage error.
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--reduce-motion"))
            reduceMotion = true;
        else if (stage.isEmpty() && !argument.startsWith(QLatin1Char('-')))
            stage = argument;
        else
            return usage(command, QStringLiteral("unexpected \"%1\"").arg(argument));
    }
    ChoreographyContext c;
    c.geometry.hasNotch = true;
    c.reduceMotion = reduceMotion;
    const LivingNotchTiming& t = LivingNotchTiming::standard();
    const double paperWidth = 185;
    // The pose dispense starts from, and the base of the one rest starts from. peekPoint() reads
    // the context, so the context is filled in first.
    CharacterPose peeking;
    peeking.offset = CC::peekPoint(c);
    peeking.rotation = c.notchAmounts.peekRotation;
    peeking.pointerTracking = 0;
    if (stage == QLatin1String("peek")) {
        // From asleep in the closed notch.
        print(CC::notchPeek(CC::sleepingPose(c.geometry), c, t, {0, 0, 1, 0}, 0));
    } else if (stage == QLatin1String("dispense")) {
        // From peeking, the paper's tip showing.
        print(CC::notchDispense(PaperMode::clipboard, true, peeking, c, t, {1, paperTip, 1, 0}, paperWidth));
    } else if (stage == QLatin1String("rest")) {
        // From a paper fully out, the mascot reading beside it.
        CharacterPose reading = peeking;
        // Half the paper's width to the left: 92.5 points for a paper of 185.
        reading.offset.x -= paperWidth / 2;
        print(CC::notchRest(reading, c, t, {1, 1, 1, 0}));
    } else {
        return usage(command, stage.isEmpty() ? QStringLiteral("which stage?")
                                              : QStringLiteral("unknown stage \"%1\"").arg(stage));
    }
    return 0;
}

} // namespace devtool
