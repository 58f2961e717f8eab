/*
 * Wraps the SQLite C API so that connections and compiled statements are released by their owners'
 * lifetimes and errors arrive as thrown Failure values. A caller opens a shared connection, then
 * either executes plain SQL or prepares a Statement, binds values, steps it and reads columns of
 * the current row. Each prepared Statement shares ownership of its connection, which fixes the
 * order of release: statements are finalised first, the connection is closed last. Error texts
 * live in the connection and are replaced by later calls on it, so they are copied into a Failure
 * right where a call fails.
 */
#include "clipboard/sqlite_database.h"

#include <sqlite3.h>

namespace pindle {

QString SQLiteDatabase::Failure::description() const
{
    return QStringLiteral("SQLite error ") + QString::number(code) + QStringLiteral(": ") + message;
}

SQLiteDatabase::SQLiteDatabase(sqlite3* handle)
    : handle_(handle)
{
}

SQLiteDatabase::~SQLiteDatabase()
{
    // No statement can still be open here, since each one holds a reference to this object;
    // sqlite3_close would refuse to close a connection with unfinalised statements.
    sqlite3_close(handle_); // a null handle is a no-op
}

std::shared_ptr<SQLiteDatabase> SQLiteDatabase::open(const QString& path)
{
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result == SQLITE_OK && handle) {
        // Another connection holding a lock for a moment (a backup tool, a
        // second look with the sqlite3 shell) is waited for, not a failure.
        sqlite3_busy_timeout(handle, busyTimeoutMilliseconds);
        // The constructor is private, so std::make_shared cannot reach it. The object has to live
        // in a shared_ptr all the same, because prepare() calls shared_from_this().
        return std::shared_ptr<SQLiteDatabase>(new SQLiteDatabase(handle));
    }
    // SQLite usually hands out a handle even when opening fails, and it must still be closed. The
    // message is copied first because it belongs to that handle; a null handle, as when memory
    // runs out, has no message to ask for.
    const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("cannot open");
    sqlite3_close(handle);
    throw Failure{result, message};
}

QString SQLiteDatabase::errorMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(handle_));
}

void SQLiteDatabase::execute(const QString& sql)
{
    char* error = nullptr;
    const int result = sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (result == SQLITE_OK)
        return;
    // The text in error is allocated by SQLite, so it is copied before sqlite3_free releases it.
    // Statements of the text that ran before the failing one keep their effect unless the caller
    // wrapped them in a transaction and rolls it back.
    const QString message = error ? QString::fromUtf8(error) : errorMessage();
    sqlite3_free(error);
    throw Failure{result, message};
}

SQLiteDatabase::Statement SQLiteDatabase::prepare(const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v2(handle_, sql.toUtf8().constData(), -1, &statement, nullptr);
    // Text with nothing to compile, such as a lone comment, gives SQLITE_OK with a null statement.
    // That also ends in the throw below, so a returned Statement starts with a real handle.
    if (result == SQLITE_OK && statement)
        return Statement(statement, shared_from_this());
    sqlite3_finalize(statement);
    throw Failure{result, errorMessage()};
}

qint64 SQLiteDatabase::scalarInt(const QString& sql)
{
    Statement statement = prepare(sql);
    const int result = statement.step();
    if (result == SQLITE_ROW)
        return sqlite3_column_int64(statement.handle(), 0);
    if (result == SQLITE_DONE)
        return 0;
    // The message is read while the statement is still alive; it is finalised as the exception
    // leaves this scope.
    throw Failure{result, errorMessage()};
}

// --- Statement

SQLiteDatabase::Statement::Statement(sqlite3_stmt* handle, std::shared_ptr<SQLiteDatabase> database)
    : handle_(handle)
    , database_(std::move(database))
{
}

// The source is left with a null handle, which its destructor can finalise harmlessly, so the
// compiled statement is finalised just once.
SQLiteDatabase::Statement::Statement(Statement&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr))
    , database_(std::move(other.database_))
{
}

SQLiteDatabase::Statement& SQLiteDatabase::Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // The old statement goes before database_ is replaced, because dropping that reference may
        // close its connection. The self-assignment check keeps the statement from being finalised
        // and then kept as a dangling handle.
        sqlite3_finalize(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        database_ = std::move(other.database_);
    }
    return *this;
}

SQLiteDatabase::Statement::~Statement()
{
    // Finalise before the database reference goes, which may close it.
    sqlite3_finalize(handle_);
}

SQLiteDatabase::Statement& SQLiteDatabase::Statement::bind(std::initializer_list<Value> values)
{
    return bindAll(values.begin(), values.end());
}

SQLiteDatabase::Statement& SQLiteDatabase::Statement::bind(const std::vector<Value>& values)
{
    return bindAll(values.data(), values.data() + values.size());
}

SQLiteDatabase::Statement& SQLiteDatabase::Statement::bindAll(const Value* begin, const Value* end)
{
    // SQLite refuses to bind to a statement that is in the middle of its rows, so it is reset
    // first. A reset leaves earlier bindings in place, hence the separate clearing: binding two
    // values after three would otherwise leave the old third one active.
    sqlite3_reset(handle_);
    sqlite3_clear_bindings(handle_);
    int index = 1;
    for (const Value* value = begin; value != end; ++value)
        bindAt(index++, *value);
    return *this;
}

void SQLiteDatabase::Statement::bindAt(int index, const Value& value)
{
    if (const auto* text = std::get_if<QString>(&value)) {
        // With its length, so a text holding a zero character is kept whole.
        const QByteArray utf8 = text->toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because utf8 is destroyed at the
        // end of this branch. An empty QString is bound as empty text, not as NULL.
        sqlite3_bind_text64(handle_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        sqlite3_bind_int64(handle_, index, *integer);
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        sqlite3_bind_int64(handle_, index, *flag ? 1 : 0);
    } else if (const auto* real = std::get_if<double>(&value)) {
        sqlite3_bind_double(handle_, index, *real);
    } else {
        sqlite3_bind_null(handle_, index);
    }
}

int SQLiteDatabase::Statement::step()
{
    // Does not throw, so a caller can handle a code such as SQLITE_BUSY itself; run() and next()
    // are the throwing forms.
    return sqlite3_step(handle_);
}

void SQLiteDatabase::Statement::fail(int code) const
{
    throw Failure{code, database_->errorMessage()};
}

void SQLiteDatabase::Statement::run()
{
    int result = step();
    while (result == SQLITE_ROW)
        result = step();
    if (result != SQLITE_DONE)
        fail(result);
}

bool SQLiteDatabase::Statement::next()
{
    const int result = step();
    if (result == SQLITE_ROW)
        return true;
    // A caller should stop at false: stepping a finished statement again normally starts the query
    // over.
    if (result == SQLITE_DONE)
        return false;
    fail(result);
}

std::optional<QString> SQLiteDatabase::Statement::text(int column) const
{
    if (sqlite3_column_type(handle_, column) == SQLITE_NULL)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
    if (!bytes)
        return std::nullopt;
    // The length is asked for after sqlite3_column_text, which may convert the value to UTF-8 and
    // so change its size. Passing it keeps text beyond an embedded zero character.
    return QString::fromUtf8(bytes, sqlite3_column_bytes(handle_, column));
}

std::optional<qint64> SQLiteDatabase::Statement::optionalInt(int column) const
{
    if (sqlite3_column_type(handle_, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(handle_, column);
}

qint64 SQLiteDatabase::Statement::integer(int column) const
{
    return sqlite3_column_int64(handle_, column);
}

double SQLiteDatabase::Statement::real(int column) const
{
    return sqlite3_column_double(handle_, column);
}

bool SQLiteDatabase::Statement::isNull(int column) const
{
    return sqlite3_column_type(handle_, column) == SQLITE_NULL;
}

} // namespace pindle
