#pragma once

#include "clipboard/clip_kind.h"

#include <QByteArray>
#include <QString>

namespace pindle {

// What was copied: a text, a link (kept as its text) or an image (its bytes
// and the clipboard type they were read under, a MIME type such as
// "image/png").
class ClipPayload
{
public:
    static ClipPayload text(QString text);
    static ClipPayload url(QString link);
    static ClipPayload image(QByteArray data, QString type);

    ClipPayload() = default; // an empty text

    ClipKind kind() const { return kind_; }
    // The text or the link; empty for an image.
    const QString& string() const { return string_; }
    // The image bytes and their type; empty for text and links.
    const QByteArray& imageData() const { return imageData_; }
    const QString& imageType() const { return imageType_; }

    // Identifies the content for de-duplication: SHA-256 over the kind's raw
    // value, one zero byte and the content (UTF-8 text, or the image bytes;
    // the image type is left out), as 64 lower-case hexadecimal digits.
    QString contentHash() const;

    // Announces a copied clip: "A link", "An image", or for text its words
    // and characters ("2 words · 11 characters", "5 characters").
    QString summary() const;

    // Same kind and equal content; images compare bytes and type.
    bool operator==(const ClipPayload& other) const;

private:
    ClipKind kind_ = ClipKind::text;
    QString string_;
    QByteArray imageData_;
    QString imageType_;
};

// Whether copied plain text is recorded as a link: after trimming, a single
// token of at most 4,096 characters that parses as an http, https or ftp
// address with a host, or a mailto address.
bool isLinkText(const QString& text);

} // namespace pindle
