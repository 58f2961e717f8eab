#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pindle {

// Whether Pindle opens when the user logs in. Between the settings pages and
// the desktop, so the pages run against a fake in tests.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    virtual bool isEnabled() const = 0;
    // True when the change was made.
    virtual bool setEnabled(bool on) = 0;
};

// Opening at login through the freedesktop.org autostart folder:
// $XDG_CONFIG_HOME/autostart/pindle.desktop. The file is ours when it says
// X-Pindle-Autostart=true; a pindle.desktop of anyone else, and anything
// reached through a link, is never written over or removed.
class XdgAutostartLoginItem final : public LoginItem
{
public:
    // The autostart folder and the program the entry starts.
    XdgAutostartLoginItem(QString autostartFolder, QString executablePath);
    // The user's autostart folder and this program.
    static XdgAutostartLoginItem forThisProgram();

    const QString& filePath() const { return filePath_; }

    // On when the file is ours and the desktop has not been told to skip it
    // (Hidden=true, or X-GNOME-Autostart-enabled=false).
    bool isEnabled() const override;
    bool setEnabled(bool on) override;

    // The path as one argument of an Exec line: quoted, with the characters
    // a desktop would otherwise read as its own escapes or field codes
    // escaped, so the desktop runs exactly this file whatever its name holds. Nothing for a relative path or one with a
    // control character (a newline would end the line and start another key).
    static std::optional<QString> execArgument(const QString& path);
    // The whole Exec value that starts the program at the path. Desktops
    // (GLib's among them) look the program up before they expand field
    // codes, so a path holding '%' is not the first word: env runs it.
    static std::optional<QString> execValue(const QString& path);
    // The command an Exec value runs, read the way desktops read it: the
    // string's escapes undone, then the quoting, then "%%" made '%'. Nothing
    // for a value they refuse (an open quote, an unescaped reserved
    // character inside quotes, any other field code).
    static std::optional<QStringList> execCommand(const QString& value);

private:
    QString folder_;
    QString filePath_;
    QString executable_;
};

} // namespace pindle
