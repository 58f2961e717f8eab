#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace pindle {

// Typed user settings. A value is one of: bool, integer (qint64), double,
// string, data (QByteArray), array (QVariantList) or dictionary (QVariantMap),
// and keeps that type across a save and a load. Reading with the wrong type
// gives nothing, exactly as if the key were missing.
class UserDefaults
{
public:
    virtual ~UserDefaults() = default;

    // The stored value, or an invalid QVariant when the key is missing.
    virtual QVariant object(const QString& key) const = 0;
    // Stores a value; an invalid QVariant removes the key. Values of other
    // types are converted where that is lossless (int → integer, QStringList →
    // array) and refused otherwise.
    virtual void set(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;

    bool contains(const QString& key) const { return object(key).isValid(); }

    // A sentence about what went wrong while loading the stored settings
    // (so some or all of them were lost), empty when nothing did.
    virtual QString problem() const { return {}; }
    // A sentence about settings that were read whole but whose changes will
    // not be stored, empty when they will be.
    virtual QString notice() const { return {}; }

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    // An integer counts as a double too.
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<QVariantList> arrayValue(const QString& key) const;
    std::optional<QVariantMap> dictionaryValue(const QString& key) const;

    // Brings a value into one of the stored types; an invalid QVariant when it
    // has no such form.
    static QVariant normalized(const QVariant& value);
};

// Settings that live only as long as the object: for tests and headless runs.
class InMemoryDefaults final : public UserDefaults
{
public:
    QVariant object(const QString& key) const override;
    void set(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;

    // How many writes (sets and removals) reached the store.
    int writeCount() const { return writes_; }

private:
    QHash<QString, QVariant> values_;
    int writes_ = 0;
};

// Settings kept in one JSON file, rewritten atomically after each change.
//
// A file that cannot be parsed is moved aside under a time-stamped name and
// reported once; the store then starts empty. A file that exists but cannot be
// read (or is no regular file) is left alone and never written over: changes
// then live in memory only, as they do for a file the user made read-only. A
// link at the path is read and written through; the link stays.
class JsonFileDefaults final : public UserDefaults
{
public:
    explicit JsonFileDefaults(QString path);

    QVariant object(const QString& key) const override;
    void set(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;

    QString path() const { return path_; }
    // A sentence about what went wrong with the file, empty when nothing did.
    QString problem() const override { return problem_; }
    QString notice() const override { return notice_; }
    // Where a damaged file was moved, empty when none was.
    QString movedAsidePath() const { return movedAside_; }

private:
    void load();
    void save();
    // The file a save replaces: the path, or the file its link leads to.
    QString writeTarget() const;

    QString path_;
    QHash<QString, QVariant> values_;
    QString problem_;
    QString notice_;
    QString movedAside_;
    bool writable_ = true;
};

} // namespace pindle
