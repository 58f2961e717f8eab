#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pindle {

// A thin owner of one SQLite connection. It knows nothing of schemas or
// transactions: callers send "BEGIN IMMEDIATE", "COMMIT" and pragmas as
// ordinary SQL. The connection closes when the last reference to the
// database goes, and every statement keeps a reference, so a connection stays
// open while any of its statements lives.
//
// Neither class locks anything: one owner uses a connection and its
// statements at a time (a store runs all its work on its own SerialExecutor).
class SQLiteDatabase : public std::enable_shared_from_this<SQLiteDatabase>
{
public:
    // The one error of the wrapper: SQLite's primary result code and its
    // message, or a caller's own code and text.
    struct Failure
    {
        int code = 0;
        QString message;

        // "SQLite error <code>: <message>".
        QString description() const;
        bool operator==(const Failure&) const = default;
    };

    // A parameter value; std::monostate binds NULL.
    using Value = std::variant<std::monostate, QString, qint64, bool, double>;

    class Statement
    {
    public:
        Statement(Statement&& other) noexcept;
        Statement& operator=(Statement&& other) noexcept;
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        ~Statement(); // finalises, then releases the database

        // Resets the statement and clears every binding, then binds the
        // values in order to the parameters 1, 2, …; parameters that get no
        // value are NULL. The results of the single bind calls are ignored.
        Statement& bind(std::initializer_list<Value> values);
        Statement& bind(const std::vector<Value>& values);

        // Steps once and answers SQLite's result code (100 row, 101 done).
        int step();
        // Runs a statement that returns no rows; throws Failure unless it ends
        // with done.
        void run();
        // For queries: true when a row is ready to read, false when done;
        // throws Failure on anything else.
        bool next();

        // Column reads of the current row; columns count from 0.
        // Absent when the column is NULL.
        std::optional<QString> text(int column) const;
        std::optional<qint64> optionalInt(int column) const;
        // NULL reads as 0.
        qint64 integer(int column) const;
        double real(int column) const;
        // Any value other than 0 is true.
        bool boolean(int column) const { return integer(column) != 0; }
        bool isNull(int column) const;

        sqlite3_stmt* handle() const { return handle_; }
        const std::shared_ptr<SQLiteDatabase>& database() const { return database_; }

    private:
        friend class SQLiteDatabase;
        Statement(sqlite3_stmt* handle, std::shared_ptr<SQLiteDatabase> database);
        Statement& bindAll(const Value* begin, const Value* end);
        void bindAt(int index, const Value& value);
        [[noreturn]] void fail(int code) const;

        sqlite3_stmt* handle_ = nullptr;
        std::shared_ptr<SQLiteDatabase> database_;
    };

    // How long a statement waits for another connection's lock before it
    // fails with SQLITE_BUSY.
    static constexpr int busyTimeoutMilliseconds = 3000;

    // Opens the file for reading and writing, creating it when missing.
    static std::shared_ptr<SQLiteDatabase> open(const QString& path);

    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;
    ~SQLiteDatabase();

    // Runs the text, which may hold several statements separated by
    // semicolons; they run in order until one fails.
    void execute(const QString& sql);
    // Compiles the first statement of the text.
    Statement prepare(const QString& sql);
    // Single-value queries such as "PRAGMA user_version": column 0 of the
    // first row, or 0 when there is no row.
    qint64 scalarInt(const QString& sql);

    // The connection's current error text.
    QString errorMessage() const;
    sqlite3* handle() const { return handle_; }

private:
    explicit SQLiteDatabase(sqlite3* handle);

    sqlite3* handle_ = nullptr;
};

} // namespace pindle
