#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QSqlError;
class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

// The engine-specific layer. A single desk keeps its club in a SQLite file; several desks share a
// PostgreSQL server. Everything that differs between the two (connection setup, the collation and the
// functions the statements call, DDL types and triggers, the schema version, error codes, locks, the
// identity counters) lives here, so the statements of the subsystems are the same on both.
namespace SqlEngine {

enum class Kind { Sqlite, Postgres };
Kind kind(const QSqlDatabase &db);
inline bool isServer(const QSqlDatabase &db) {
    return kind(db) == Kind::Postgres;
}

// Where a server database is: "postgresql://user@host[:port]/dbname[?sslmode=...]". A file path is not
// one and keeps meaning a SQLite file.
bool isServerUrl(const QString &target);
struct ServerAddress {
    QString host;
    int port = -1;
    QString user;
    QString database;
    QString sslmode = QStringLiteral("prefer");
    QString display() const; // the URL without any password, to show and log
};
// The address in url; nullopt with a Spanish reason when it is not a valid server URL. A password in the
// URL is refused: Mirabel never keeps one where others can read it.
std::optional<ServerAddress> parseServerUrl(const QString &url, QString *error = nullptr);
// How long opening a server connection may wait for the server, in seconds.
inline constexpr int ConnectTimeoutSeconds = 10;
// The text with the password of a server address in it (postgresql://user:password@...) hidden: what
// the user typed may be shown or logged, the password never.
QString maskPassword(const QString &text);
// Sets up a QPSQL connection's parameters (not yet opened) for address.
void configure(QSqlDatabase &db, const ServerAddress &address, const QString &password);
// Why a connection to address cannot be opened, learnt from libpq's own answers (never its message
// text): the server wants a password none was given for, refused the one given, could not be reached, or
// refused the connection for another reason. Connects once more to find out (bounded by the same timeout).
struct ConnectFailure {
    enum class Kind { None, NeedsPassword, WrongPassword, Unreachable, Refused } kind = Kind::None;
    QString reason; // in Spanish, for the user
    QString detail; // libpq's own text, for the log
};
ConnectFailure diagnoseConnection(const ServerAddress &address, const QString &password);

// Our own result codes beyond the engines' shared meanings (SQLite's codes are used for those).
inline constexpr int ConnectionLost = 1001;
inline constexpr int SerializationFailure = 1002;
// A server's error of no other kind above: its SQLSTATE tells the user's message (errorText()).
inline constexpr int ServerError = 1003;

// The statement that starts a top-level transaction: on SQLite it takes the write lock at once, so two
// desks never both read and then both write.
QString beginStatement(const QSqlDatabase &db);
// Runs once before the first schema step of a new database: what the engine must have for the views and
// statements (on a server: the "es" collation, date(), clave_orden(), the version table).
QStringList preamble(const QSqlDatabase &db);
// The engine's form of one statement of the schema (types, key columns, triggers).
QStringList schemaStatement(const QSqlDatabase &db, const QString &portable);
// The schema version stored in the database: 0 for an empty one, -1 when it cannot be read, -2 when it
// holds tables of something else.
int schemaVersion(const QSqlDatabase &db);
bool setSchemaVersion(const QSqlDatabase &db, int version, QString *error);
// The identity counters (on a server, sequences) set past the highest key of every table: rows written
// with their own numbers (the first rows of a new database, an import, a copy) must not be handed out again.
bool syncKeys(const QSqlDatabase &db, const QStringList &tables, QString *error = nullptr);
// The highest key the identity counter of table has handed out (deleted rows count); 0 when none, -1 when
// it cannot be read.
qint64 keyCounter(const QSqlDatabase &db, const QString &table);
// Starts a transaction that only reads and sees one moment of the whole database (a copy of it).
QString snapshotStatement(const QSqlDatabase &db);
// How many rows one INSERT of batch work should carry: on a server every statement is a round trip.
int rowsPerInsert(const QSqlDatabase &db);
// The key the last INSERT of q (run on db) gave its row.
QVariant lastInsertId(QSqlQuery &q, const QSqlDatabase &db = QSqlDatabase::database(
                                        QLatin1String(QSqlDatabase::defaultConnection), false));
// The whole day change of every due's date as one UPDATE: seven bound day numbers, as two-digit texts, for
// February in a leap year, February, April, June, September, November and the other months.
QString dayChangeStatement(const QSqlDatabase &db);
// Inside a transaction: keeps the other desks from writing tables until it ends (a day change, a
// clearing, an import). Their writes wait, then are told the database is busy. SQLite's transaction
// already holds the whole file.
bool lockTables(const QSqlDatabase &db, const QStringList &tables, QString *error = nullptr);
// From here on this connection's scratch tables ("TmpCuotas", the amounts list of a plan-wide issuance)
// are its own: on a server, a temporary table of the session hides the shared one, so one desk never
// issues with another desk's amounts. Taken only where the list is used, so that a copy or an import
// still reaches the shared table. Nothing to do in a file, which one desk uses at a time.
bool usePrivateScratch(const QSqlDatabase &db, QString *error = nullptr);
// Inside a transaction: one desk at a time does work named by area and number (issuing one plan's dues).
bool lockWork(const QSqlDatabase &db, int area, qint64 number, QString *error = nullptr);
// Tells a server connection the program's "today" (date() in the views and statements reads it).
void sendToday(const QSqlDatabase &db);

// Appended to a SELECT inside a transaction: the rows read cannot be deleted by another desk until the
// transaction ends (on a server, FOR KEY SHARE; a file's transaction already holds the whole file).
QString keepRowsClause(const QSqlDatabase &db);
// A join run in the order written, the left table outside (SQLite keeps the order of a CROSS JOIN; a
// server's planner chooses the order itself and takes a plain JOIN ... ON).
QString orderedJoin(const QSqlDatabase &db);
// The error of the last of this layer's own statements on db that failed (lockTables, lockWork), for the
// transaction to tell a lock that waited too long from other failures; no error on SQLite.
QSqlError lastFailure(const QSqlDatabase &db);
// Whether expr is NULL, as the number 1 or 0 (a server's IS NULL is a boolean, which does not mix with
// numbers in a UNION or an ORDER BY).
QString isNullNumber(const QSqlDatabase &db, const QString &expr);

// Name of the Spanish, case-insensitive collation the program's statements use: "... COLLATE es".
inline constexpr const char *Collation = "es";

// Prepares an open connection. On SQLite it registers the "es" collation, a case-insensitive Unicode like(),
// date() with no argument returning the program's Clock, and clave_orden(text) giving the stored sort key.
// Sets pragmas. A read-only connection keeps the file's journal mode and refuses every write (query_only).
bool prepareConnection(QSqlDatabase &db, QString *error = nullptr, bool readOnly = false,
                       int busyTimeoutMs = 5000);

// The stored sort key of a text: binary order of keys is Spanish dictionary order without regard to case
// or accents (Álvarez before Benítez, Ñandú after Núñez).
QString sortKey(const QString &text);
// Key of a member's list position: surname, then given names.
QString memberSortKey(const QString &apellido, const QString &nombres);
// Upper bound for a prefix search on sort keys: every key starting with prefixKey is below it.
QString prefixUpperBound(const QString &prefixKey);

// Counter keys of table up to upTo are taken: the next row added gets a higher number, even when the
// rows that used them are gone (an imported file keeps links to deleted rows, which must not come back
// pointing at new ones).
bool reserveKeys(QSqlDatabase &db, const QString &table, qint64 upTo, QString *error = nullptr);

// One statement run for many rows, its values bound straight on the engine's handle: in batch work
// (an import of a whole club) the general binding path costs more than the writing itself.
class BulkStatement {
public:
    BulkStatement(const QSqlDatabase &db, const QString &sql);
    ~BulkStatement();
    BulkStatement(const BulkStatement &) = delete;
    BulkStatement &operator=(const BulkStatement &) = delete;

    bool isValid() const { return m_stmt != nullptr || m_query != nullptr; }
    // Binds the value of placeholder index (from 0): Null (a null QString too), whole numbers, text.
    void bind(int index, const QVariant &value);
    // Runs the statement with the values bound, then clears them for the next row.
    bool exec();
    QString lastError() const { return m_error; }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QSqlQuery *m_query = nullptr; // on a server, the general path
    QVariantList m_values;
    QString m_error;
};
// The connection's native handle (sqlite3 *), or nullptr when db is not an open SQLite connection.
sqlite3 *handle(const QSqlDatabase &db);
// The result code behind a Qt error (SQLite's codes; a server's SQLSTATE mapped onto them, or onto the
// codes above); 0 when there is none.
int errorCode(const QSqlError &error);
// The error of the statement that last failed on db and has not been followed by another statement;
// 0 when the last statement succeeded.
int pendingError(const QSqlDatabase &db, QString *text = nullptr);
// Whether db is a server connection that was lost (the server or the network went away). Reads what the
// server may already have said (a shutdown, a dropped connection) without waiting, so a connection left
// idle while the server restarted is found lost before a statement fails on it.
bool connectionLost(const QSqlDatabase &db);
// What an engine error means, for the user: on a server, a Spanish text chosen by the SQLSTATE (its own
// message is English and goes to the log only); in a file, the engine's text.
QString errorText(const QSqlError &error);
// Whether db has a transaction open (the engine ends one by itself after some failures).
bool inTransaction(const QSqlDatabase &db);
// The common causes of a failed write in plain Spanish ("el disco está lleno"); empty for the others.
QString errorReason(int code);

// A LIKE condition matched as the program's connections read LIKE: without regard to case, accents and ñ
// still counting. expression and pattern are SQL (a column, a placeholder); escape, when given, makes the
// next character of the pattern literal.
QString likeCondition(const QSqlDatabase &db, const QString &expression, const QString &pattern,
                      QChar escape = QChar());

// Spanish comparison, without regard to case (accents and ñ still count).
int compare(const QString &a, const QString &b);
// LIKE with % and _ (and an optional escape character), without regard to case.
bool like(const QString &pattern, const QString &text, QChar escape = QChar());

} // namespace SqlEngine
