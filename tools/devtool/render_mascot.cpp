/*
 * Draws the mascot in a chosen pose without showing a window and writes it to a PNG file. The
 * options are checked before the Qt application is made; the pose, with any extra blink, then goes
 * through the character view to an image and on to the writer. Bad options end in the usage
 * message, a failed write returns 1 and success returns 0.
 */
#include "devtool.h"

#include "character/paperclip_character_view.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTextStream>

#include <cmath>

namespace devtool {

namespace {

// Names must match exactly, case included; an unknown one gives an empty result, which the caller
// turns into a usage message.
std::optional<pindle::CharacterPose> preset(const QString& name)
{
    using pindle::CharacterPose;
    if (name == QLatin1String("neutral"))
        return CharacterPose{};
    if (name == QLatin1String("startled"))
        return CharacterPose::startled();
    if (name == QLatin1String("yawning"))
        return CharacterPose::yawning();
    if (name == QLatin1String("presenting"))
        return CharacterPose::presenting();
    if (name == QLatin1String("held"))
        return CharacterPose::held();
    return std::nullopt;
}

} // namespace

int renderMascot(const QStringList& arguments)
{
    const QString command = QStringLiteral("render-mascot");
    std::optional<pindle::CharacterPose> pose;
    double blink = 0;
    double scale = 1;
    double margin = 0;
    QString out;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        // Arguments go in pairs, and this is checked before the name: a lone "--foo" at the end is
        // reported as needing a value, not as unknown.
        if (i + 1 >= arguments.size())
            return usage(command, QStringLiteral("\"%1\" needs a value").arg(option));
        const QString value = arguments[++i];
        bool ok = true;
        if (option == QLatin1String("--pose")) {
            pose = preset(value);
            if (!pose)
                return usage(command, QStringLiteral("unknown pose \"%1\"").arg(value));
        } else if (option == QLatin1String("--blink")) {
            blink = value.toDouble(&ok);
            if (!ok || !(blink >= 0 && blink <= 1))
                return usage(command, QStringLiteral("--blink takes a number from 0 to 1"));
        } else if (option == QLatin1String("--scale")) {
            scale = value.toDouble(&ok);
            if (!ok || !(scale >= 0.25 && scale <= 16))
                return usage(command, QStringLiteral("--scale takes a number from 0.25 to 16"));
        } else if (option == QLatin1String("--margin")) {
            margin = value.toDouble(&ok);
            if (!ok || !(margin >= 0 && margin <= 200))
                return usage(command, QStringLiteral("--margin takes a number of points from 0 to 200"));
        } else if (option == QLatin1String("--out")) {
            out = value;
        } else {
            return usage(command, QStringLiteral("unknown option \"%1\"").arg(option));
        }
    }
    if (!pose)
        return usage(command, QStringLiteral("--pose is missing"));
    if (out.isEmpty())
        return usage(command, QStringLiteral("--out is missing"));

    // Drawing needs a GUI application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application keeps using argc and argv, so they are declared before it and outlive it.
    // The platform is picked in its constructor, so the variable above must already be set.
    int argc = 1;
    char name[] = "pindle-devtool";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    pindle::CharacterPose shown = *pose;
    // The larger value wins: with 0.6 in the pose, --blink 0.25 leaves 0.6 and --blink 1 gives 1.
    shown.blink = std::max(shown.blink, blink);
    QImage image = pindle::PaperclipCharacterView(shown, {}).render(scale, margin);
    image.setDevicePixelRatio(1);
    QImageWriter writer(out, "png");
    if (!writer.write(image)) {
        QTextStream(stderr) << "pindle-devtool: couldn't write \"" << out << "\": " << writer.errorString() << "\n";
        return 1;
    }
    QTextStream(stdout) << QFileInfo(out).absoluteFilePath() << " (" << image.width() << " × " << image.height()
                        << ")\n";
    return 0;
}

} // namespace devtool
