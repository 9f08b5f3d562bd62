#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "db/Engine.h"

class QSqlError;
class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

// What both engines share: where a database is (a file's path or a server's address), the Spanish order
// and LIKE of the program's texts, the codes of the engines' errors, and the statement that binds straight
// on the engine's handle in batch work. What differs between them is each engine's (data/Engine.h).
namespace SqlEngine {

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
// The address in url; Invalid with a Spanish reason when it is not a valid server URL. A password in the
// URL is refused: Mirabel never keeps one where others can read it.
[[nodiscard]] Expected<ServerAddress> parseServerUrl(const QString &url);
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

// Name of the Spanish, case-insensitive collation the program's statements use: "... COLLATE es".
inline constexpr const char *Collation = "es";

// The stored sort key of a text: binary order of keys is Spanish dictionary order without regard to case
// or accents (Álvarez before Benítez, Ñandú after Núñez).
QString sortKey(const QString &text);
// Key of a member's list position: surname, then given names.
QString memberSortKey(const QString &apellido, const QString &nombres);
// Upper bound for a prefix search on sort keys: every key starting with prefixKey is below it.
QString prefixUpperBound(const QString &prefixKey);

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
// The common causes of a failed write in plain Spanish ("el disco está lleno"); empty for the others.
QString errorReason(int code);

// The key the last INSERT of q (run on db) gave its row (Engine::lastInsertId()).
inline QVariant lastInsertId(QSqlQuery &q, const QSqlDatabase &db = QSqlDatabase::database(
                                               QLatin1String(QSqlDatabase::defaultConnection), false)) {
    return Engine::of(db).lastInsertId(q, db);
}

// Spanish comparison, without regard to case (accents and ñ still count).
int compare(const QString &a, const QString &b);
// LIKE with % and _ (and an optional escape character), without regard to case.
bool like(const QString &pattern, const QString &text, QChar escape = QChar());

} // namespace SqlEngine
