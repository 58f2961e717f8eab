#include "clipboard/pasteboard_contents.h"

#include <QStringDecoder>

namespace pindle {

std::optional<QString> PasteboardContents::string(const QString& type)
{
    const std::optional<QByteArray> bytes = data(type);
    if (!bytes)
        return std::nullopt;
    return decodeText(type, *bytes);
}

QString PasteboardContents::decodeText(const QString& type, const QByteArray& bytes)
{
    QByteArray raw = bytes;
    if (type == QLatin1String("text/x-moz-url")) {
        // Mozilla's own format is UTF-16 in the sender's byte order; a few
        // apps send UTF-8 under the same name. UTF-16 of an address always
        // holds zero bytes, UTF-8 never does.
        if (raw.size() % 2 == 0 && raw.contains('\0')) {
            QStringDecoder::Encoding encoding = QStringDecoder::Utf16;
            if (raw.startsWith("\xff\xfe"))
                encoding = QStringDecoder::Utf16LE;
            else if (raw.startsWith("\xfe\xff"))
                encoding = QStringDecoder::Utf16BE;
            else if (raw.size() >= 2 && raw.at(0) == '\0' && raw.at(1) != '\0')
                encoding = QStringDecoder::Utf16BE;
            else if (raw.size() >= 2 && raw.at(0) != '\0' && raw.at(1) == '\0')
                encoding = QStringDecoder::Utf16LE;
            QStringDecoder decoder(encoding);
            QString text = decoder(raw);
            if (text.endsWith(QChar(0)))
                text.chop(1);
            return text;
        }
    }
    if (raw.endsWith('\0'))
        raw.chop(1);
    if (type == QLatin1String("STRING"))
        return QString::fromLatin1(raw);
    return QString::fromUtf8(raw);
}

} // namespace pindle
