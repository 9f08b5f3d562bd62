#include "core/Clock.h"
#include "core/Log.h"
#include "db/Backup.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "db/SqlEngine.h"
#include "db/Transaction.h"
#include "dues/Cuotas.h"
#include "members/Afiliados.h"
#include "members/Categorias.h"
#include "members/Planes.h"
#include "reports/ReportData.h"
#include "support/Puestos.h"
#include "support/ServidorPropio.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QThread>
#include <sqlite3.h>

using namespace TestSupport;

namespace {
bool crudo(const QString &file, const char *sql) {
    sqlite3 *h = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(file).constData(), &h) == SQLITE_OK &&
                    sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
}
QByteArray huella(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}
QVariant uno(const QString &sql, const QVariantList &params = {}) {
    QSqlQuery q(Database::db());
    q.prepare(sql);
    for (const auto &p : params)
        q.addBindValue(p);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}
// A new Mirabel file, whichever engine the other tests run on: these tests look at files.
bool archivoNuevo(const QString &file, bool cerrar = true) {
    QString error;
    const bool ok = TestSupport::hecho(Database::open(file, Database::Mode::CreateIfMissing), &error);
    if (cerrar)
        Database::close();
    return ok;
}
// Members and plans whose stored sort key is not the one their names give.
int clavesDesactualizadas() {
    return contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Afiliados"
                                    WHERE "ClaveOrden" IS DISTINCT FROM clave_orden("Apellido", "Nombres"))")) +
           contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Planes"
                                    WHERE "ClaveOrden" IS DISTINCT FROM clave_orden("Descripcion"))"));
}
// Members' kept counts by the start of their keys, beside the counts made from the members themselves.
QPair<QStringList, QStringList> conteosGuardadosYReales() {
    const auto leer = [](const char *sql) {
        QStringList filas;
        QSqlQuery q(Database::db());
        if (!q.exec(QString::fromUtf8(sql)))
            return QStringList{q.lastError().text()};
        while (q.next())
            filas << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return filas;
    };
    return {
        leer(R"(SELECT "Tramo", "Cantidad" FROM "ConteoSocios" WHERE "Cantidad" <> 0 ORDER BY "Tramo")"),
        leer(R"(SELECT substr("ClaveOrden", 1, 2), COUNT(*) FROM "Afiliados" WHERE "ClaveOrden" IS NOT NULL
                    GROUP BY substr("ClaveOrden", 1, 2) ORDER BY substr("ClaveOrden", 1, 2))")};
}
// Another program on the club's database: a bare connection, without the program's functions or session.
QSqlDatabase herramientaAjena(const QString &location) {
    const QString nombre = QStringLiteral("herramienta ajena");
    if (SqlEngine::isServerUrl(location)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nombre);
        SqlEngine::configure(db, *SqlEngine::parseServerUrl(location), QString());
        db.open();
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
    db.setDatabaseName(location);
    db.open();
    return db;
}
QStringList columnas(const QString &relation) {
    QSqlQuery q(Database::db());
    q.exec(QStringLiteral("SELECT * FROM \"%1\" LIMIT 0").arg(relation));
    QStringList out;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i);
    return out;
}
} // namespace

class tst_Database : public QObject {
    Q_OBJECT
private slots:
    void newFileHasTablesViewsAndStartingRows() {
        BaseTemporal db;
        QCOMPARE(TestSupport::valor(Schema::version(Database::db()), nullptr, -1), Schema::currentVersion());
        for (const char *t : {"Afiliados", "Planes", "Categorias", "Cuotas", "Caja", "Cuentas", "TipoDivisas",
                              "Usuarios", "TmpCuotas", "ConsultaCuotas", "ConsultaCaja", "ConsultaDeuda",
                              "ConsultaNroCuotasDeuda", "FechaUltimoPago"})
            QVERIFY2(!columnas(QString::fromUtf8(t)).isEmpty(), t);
        QSqlQuery q(Database::db());
        QVERIFY(q.exec(QStringLiteral(R"(Select * from "Usuarios")")));
        QCOMPARE(uno(QStringLiteral(R"(SELECT "TipoDivisa" FROM "TipoDivisas" WHERE "idTipoDivisa" = 1)"))
                     .toString(),
                 QStringLiteral("Efectivo"));
        QVERIFY(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "TipoDivisas")")) >= 5);
        QCOMPARE(
            uno(QStringLiteral(R"(SELECT "Descripcion" FROM "Cuentas" WHERE "idCuenta" = 1)")).toString(),
            QStringLiteral("Caja"));
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Usuarios")")), 0);
        QVERIFY(!Database::hasUsers());
        QCOMPARE(columnas(QStringLiteral("ConsultaCuotas")),
                 QStringList({"idCuota", "idAfiliado", "idPlan", "Mes", "Año", "Vencimiento", "Factura",
                              "Monto", "Pagada", "Fecha de Pago", "Apellido", "Nombres", "Descripcion"}));
        QVERIFY(columnas(QStringLiteral("ConsultaCaja")).contains(QStringLiteral("TipoDivisa")));
    }

    void reopeningKeepsDataAndVersion() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("club.db"));
        QString err;
        QVERIFY_HECHO(Database::open(path, Database::Mode::CreateIfMissing));
        nuevoPlan(QStringLiteral("Mensual"));
        Database::close();
        QVERIFY_HECHO(Database::open(path, Database::Mode::MustExist));
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Planes")")), 1);
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Cuentas")")), 1); // not seeded twice
        Database::close();
    }

    void sortKeysThatDifferAreRefreshedOnOpenAndOnlyThen() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("club.db"));
        QString err;
        QVERIFY_HECHO(Database::open(path, Database::Mode::CreateIfMissing));
        const int plan = nuevoPlan(QStringLiteral("Mensual"));
        const int renombrado = nuevoAfiliado(QStringLiteral("Zapata"), QStringLiteral("Eva"), plan);
        nuevoAfiliado(QStringLiteral("Bravo"), QStringLiteral("Ana"), plan);
        // Another tool renames a member and a plan and adds a member, none with a key.
        QVERIFY_HECHO(Database::exec(
            QStringLiteral(R"(UPDATE "Afiliados" SET "Apellido" = 'ÁLVAREZ' WHERE "idAfiliado" = ?)"),
            {renombrado}));
        QVERIFY_HECHO(Database::exec(QStringLiteral(R"(UPDATE "Planes" SET "Descripcion" = 'Anual')")));
        QVERIFY_HECHO(Database::exec(
            QStringLiteral(R"(INSERT INTO "Afiliados" ("Apellido", "Nombres") VALUES ('Ñandú', 'X'))")));
        Database::close();
        QVERIFY_HECHO(Database::open(path, Database::Mode::MustExist));
        QCOMPARE(clavesDesactualizadas(), 0);
        QCOMPARE(uno(QStringLiteral(R"(SELECT "idAfiliado" FROM "Afiliados" ORDER BY "ClaveOrden" LIMIT 1)"))
                     .toInt(),
                 renombrado);
        // A file whose keys are all current is not written by opening it.
        Database::close();
        QVERIFY_HECHO(Database::open(path, Database::Mode::MustExist));
        QCOMPARE(uno(QStringLiteral("SELECT total_changes()")).toInt(), 0);
        // The key the database works out is the one the program stores, for any text.
        for (const char *texto : {"D'Angelo Z", "ÁÉÍÓÚÜ Ñandú", "n\u0303o", "Łódź 𝒜b", "\xc3", ""}) {
            const QString t = QString::fromUtf8(texto);
            QCOMPARE(uno(QStringLiteral("SELECT clave_orden(?, ?)"), {t, t}).toString(),
                     SqlEngine::memberSortKey(t, t));
            QCOMPARE(uno(QStringLiteral("SELECT clave_orden(?)"), {t}).toString(), SqlEngine::sortKey(t));
        }
        // Plain ASCII, accented and ñ names keep the keys they always had.
        QCOMPARE(SqlEngine::sortKey(QStringLiteral("D'Angelo Z")), QStringLiteral("d'angelo z"));
        QCOMPARE(SqlEngine::sortKey(QString::fromUtf8("ÁÉÍÓÚÜ Ñandú")), QStringLiteral("aeiouu n{andu"));
        Database::close();
    }

    // Whoever writes a name, the keys follow: the program's own writes at once, another program's (which
    // lacks the program's key function) by the next opening at the latest; a member's dues keep its key, and
    // the count of members by the start of their keys (where the members list finds a member's row) stays
    // exact.
    void sortKeysFollowEveryWriteOfNames_data() {
        QTest::addColumn<bool>("ajena");
        QTest::newRow("el programa") << false;
        QTest::newRow("otra herramienta") << true;
    }
    void sortKeysFollowEveryWriteOfNames() {
        QFETCH(bool, ajena);
        BaseTemporal base;
        const int plan = nuevoPlan(QStringLiteral("Mensual"));
        const int renombrado = nuevoAfiliado(QStringLiteral("Zapata"), QStringLiteral("Eva"), plan);
        nuevaCuota(renombrado, plan, QDate(2009, 4, 10), 250000);
        nuevoAfiliado(QStringLiteral("Borrado"), QStringLiteral("Ana"), plan);
        const int sinNombre = nuevoAfiliado(QStringLiteral("Ibáñez"), QStringLiteral("Luis"), plan);
        {
            QSqlDatabase db = ajena ? herramientaAjena(base.path()) : Database::db();
            QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            for (
                const char *sql :
                {R"(UPDATE "Afiliados" SET "Apellido" = 'ÁLVAREZ' WHERE "Apellido" = 'Zapata')",
                 R"(INSERT INTO "Afiliados" ("Apellido", "Nombres") VALUES ('Ñandú', 'X'))",
                 R"(UPDATE "Planes" SET "Descripcion" = 'Anual')",
                 R"(INSERT INTO "Planes" ("Descripcion") VALUES ('Único'))",
                 R"(DELETE FROM "Afiliados" WHERE "Apellido" = 'Borrado')",
                 R"(UPDATE "Afiliados" SET "Apellido" = NULL, "Nombres" = NULL WHERE "Apellido" = 'Ibáñez')"})
                QVERIFY2(q.exec(QString::fromUtf8(sql)), qPrintable(q.lastError().text()));
        }
        if (ajena) {
            QSqlDatabase::removeDatabase(QStringLiteral("herramienta ajena"));
            Database::close();
            QVERIFY_HECHO(Database::open(base.path(), Database::Mode::MustExist));
        }
        QCOMPARE(clavesDesactualizadas(), 0);
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Cuotas" c JOIN "Afiliados" a
                                          ON a."idAfiliado" = c."idAfiliado" WHERE c."ClaveSocio" = a."ClaveOrden")")),
                 1);
        const auto [guardados, reales] = conteosGuardadosYReales();
        QCOMPARE(guardados, reales);
        // The list: the nameless member first, then Álvarez (renamed), Ñandú.
        QCOMPARE(Afiliados::posicionDe(sinNombre), std::optional<int>(0));
        QCOMPARE(Afiliados::posicionDe(renombrado), std::optional<int>(1));
        QCOMPARE(contar(Afiliados::cantidadSql()), 3);
    }

    // The file's integrity check runs once a day: a second start the same day skips it, the next day's runs.
    void integrityIsCheckedOnceADay() {
        if (enServidor())
            QSKIP("the server looks after its own storage");
        BaseTemporal base;
        QVERIFY(Database::checkIntegrityDaily());
        Database::waitIntegrityCheck();
        QVERIFY(!Database::checkIntegrityDaily());
        Database::close();
        QVERIFY_HECHO(Database::open(base.path(), Database::Mode::MustExist));
        QVERIFY(!Database::checkIntegrityDaily());
        Clock::setFixed(Clock::today().addDays(1));
        QVERIFY(Database::checkIntegrityDaily());
        Database::waitIntegrityCheck();
    }

    void refusesMissingOrForeignFiles() {
        QTemporaryDir dir;
        QString err;
        QVERIFY(!TestSupport::hecho(
            Database::open(dir.filePath(QStringLiteral("no.db")), Database::Mode::MustExist), &err));
        QVERIFY(err.contains(QStringLiteral("No existe")));
        QFile f(dir.filePath(QStringLiteral("texto.db")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("esto no es una base de datos");
        f.close();
        QVERIFY(!TestSupport::hecho(Database::open(f.fileName(), Database::Mode::CreateIfMissing), &err));
        QVERIFY(!err.isEmpty());
    }

    void plainSqliteCanReadEveryView() {
        // Other tools must read the file: no view may depend on what only the program registers.
        SOLO_ARCHIVO("el programa sqlite3 lee el archivo");
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("sqlite3 no está instalado");
        BaseTemporal db;
        const int a = nuevoAfiliado(QStringLiteral("Pérez"), QStringLiteral("Ana"));
        nuevaCuota(a, 1, QDate(2009, 1, 10), 250000);
        QVERIFY_HECHO(Database::exec(QStringLiteral("PRAGMA wal_checkpoint(FULL)")));
        for (const char *v : {"ConsultaCuotas", "ConsultaCaja", "ConsultaDeuda", "ConsultaNroCuotasDeuda",
                              "FechaUltimoPago"}) {
            QProcess p;
            p.start(
                QStringLiteral("sqlite3"),
                {db.path(), QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1;").arg(QString::fromUtf8(v))});
            QVERIFY(p.waitForFinished());
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        }
    }

    void newDueIsUnpaidAndOverdueRuleUsesTheClock() {
        BaseTemporal db(QDate(2009, 3, 5));
        const int a = nuevoAfiliado(QStringLiteral("Gómez"), QStringLiteral("Luis"));
        QVERIFY_HECHO(Database::exec(
            QStringLiteral(R"(INSERT INTO "Cuotas" ("idAfiliado", "idPlan", "Mes", "Año", "Vencimiento",
                                         "Factura", "Monto") VALUES (?, 1, 3, 2009, '2009-03-05', 'X', 250000))"),
            {a}));
        nuevaCuota(a, 1, QDate(2009, 3, 6), 100000); // tomorrow: not yet overdue
        nuevaCuota(a, 1, QDate(2009, 2, 1), 50000, true, QDate(2009, 2, 3));
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Cuotas" WHERE "Pagada" = 0)")), 2);
        QCOMPARE(
            Database::buscaValor(QStringLiteral(R"(Select * from "ConsultaDeuda" where "idAfiliado" = ?)"),
                                 QStringLiteral("SumaDeMonto"), {a})
                .toLongLong(),
            250000LL);
        QCOMPARE(Database::buscaValor(
                     QStringLiteral(R"(Select * from "ConsultaNroCuotasDeuda" where "idAfiliado" = ?)"),
                     QStringLiteral("NroCuotas"), {a})
                     .toInt(),
                 1);
        QCOMPARE(
            Database::buscaValor(QStringLiteral(R"(Select * from "FechaUltimoPago" where "idAfiliado" = ?)"),
                                 QStringLiteral("MaxFecha"), {a})
                .toString(),
            QStringLiteral("2009-02-03"));
        // The program's own statement means the same as the view.
        QCOMPARE(uno(QStringLiteral(
                         R"(Select sum("Monto") from "Cuotas" where "idAfiliado" = ? and "Pagada" = 0
                                       and "Vencimiento" <= date())"),
                     {a})
                     .toLongLong(),
                 250000LL);
        // A day later the second due is overdue too, for every connection of the program; a day earlier
        // nothing is.
        QString error;
        const QSqlDatabase otra = TestSupport::valor(Database::openExtra(QStringLiteral("informes")), &error);
        QVERIFY2(otra.isOpen(), qPrintable(error));
        const auto deudaEn = [a](const QSqlDatabase &con) {
            QSqlQuery q(con);
            q.prepare(QStringLiteral(R"(SELECT d."SumaDeMonto", n."NroCuotas" FROM "ConsultaDeuda" d
                                        JOIN "ConsultaNroCuotasDeuda" n ON n."idAfiliado" = d."idAfiliado"
                                        WHERE d."idAfiliado" = ?)"));
            q.addBindValue(a);
            return q.exec() && q.next()
                       ? QStringLiteral("%1/%2").arg(q.value(0).toLongLong()).arg(q.value(1).toInt())
                       : QStringLiteral("sin deuda");
        };
        QCOMPARE(deudaEn(otra), QStringLiteral("250000/1"));
        Clock::setFixed(QDate(2009, 3, 6));
        QCOMPARE(Database::buscaValor(
                     QStringLiteral(R"(Select * from "ConsultaNroCuotasDeuda" where "idAfiliado" = ?)"),
                     QStringLiteral("NroCuotas"), {a})
                     .toInt(),
                 2);
        QCOMPARE(deudaEn(Database::db()), QStringLiteral("350000/2"));
        QCOMPARE(deudaEn(otra), QStringLiteral("350000/2"));
        QCOMPARE(Afiliados::resumenDeuda(a).sumaDeMonto.toLongLong(), 350000LL);
        Clock::setFixed(QDate(2009, 3, 4));
        QCOMPARE(deudaEn(Database::db()), QStringLiteral("sin deuda"));
        QCOMPARE(deudaEn(otra), QStringLiteral("sin deuda"));
        QVERIFY(Afiliados::resumenDeuda(a).nroCuotas.isNull());
        // Without a fixed day, today is the computer's: every due of 2009 is overdue.
        Clock::setFixed(QDate());
        QCOMPARE(deudaEn(otra), QStringLiteral("350000/2"));
        Clock::setFixed(QDate(2009, 3, 6));
        // A member with every due paid has no debt row.
        const int b = nuevoAfiliado(QStringLiteral("Paz"), QStringLiteral("Eva"));
        nuevaCuota(b, 1, QDate(2009, 1, 1), 1000, true, QDate(2009, 1, 2));
        QVERIFY(
            Database::buscaValor(QStringLiteral(R"(Select * from "ConsultaDeuda" where "idAfiliado" = ?)"),
                                 QStringLiteral("SumaDeMonto"), {b})
                .isNull());
    }

    void updatableViews() {
        BaseTemporal db;
        const int a = nuevoAfiliado(QStringLiteral("Ríos"), QStringLiteral("Ana"));
        const int c1 = nuevaCuota(a, 1, QDate(2009, 1, 10), 250000, true, QDate(2009, 1, 11));
        const int c2 = nuevaCuota(a, 1, QDate(2009, 2, 10), 250000);
        const int m = nuevoMovimiento(QDate(2009, 1, 11), 1, QStringLiteral("Cobro"), 250000, 0, 1, c1);
        QVERIFY(Database::exec(QStringLiteral(R"(UPDATE "ConsultaCuotas" SET "Monto" = ?, "Vencimiento" = ?,
                                                 "Factura" = ? WHERE "idCuota" = ?)"),
                               {300000, QStringLiteral("2009-02-15"), QStringLiteral("CUOTA MES 2"), c2}));
        QCOMPARE(
            uno(QStringLiteral(R"(SELECT "Monto" || '|' || "Vencimiento" || '|' || "Factura" FROM "Cuotas"
                                       WHERE "idCuota" = ?)"),
                {c2})
                .toString(),
            QStringLiteral("300000|2009-02-15|CUOTA MES 2"));
        QVERIFY(Database::exec(QStringLiteral(R"(DELETE FROM "ConsultaCuotas" WHERE "idCuota" = ?)"), {c1}));
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Cuotas")")), 1);
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Caja")")),
                 1); // the movement of the due stays
        QVERIFY(Database::exec(QStringLiteral(R"(DELETE FROM "ConsultaCaja" WHERE "idCaja" = ?)"), {m}));
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Caja")")), 0);
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Cuentas")")), 1);
        QVERIFY(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "TipoDivisas")")) >= 5);
    }

    void spanishTextComparisonAndOrder() {
        BaseTemporal db;
        for (const char *s : {"Núñez", "Ñandú", "Benítez", "Álvarez", "PÉREZ", "perez", "Nuñez", "Zapata"})
            nuevoAfiliado(QString::fromUtf8(s), QStringLiteral("X"));
        QCOMPARE(contar(QStringLiteral(
                     R"(SELECT COUNT(*) FROM "Afiliados" WHERE "Apellido" = 'pérez' COLLATE es)")),
                 1);
        const auto parecidos = [](const char *patron) {
            return contar(
                QStringLiteral(R"(SELECT COUNT(*) FROM "Afiliados" WHERE %1)")
                    .arg(Engine::of(Database::db())
                             .likeCondition(QStringLiteral(R"("Apellido")"), QString::fromUtf8(patron))));
        };
        QCOMPARE(parecidos("'pé%'"), 1);
        QCOMPARE(parecidos("'PER_Z'"), 1);
        QCOMPARE(parecidos("'ñ%'"), 1);
        QCOMPARE(contar(QString::fromUtf8(
                     R"(SELECT COUNT(*) FROM "Afiliados" WHERE "Apellido" = 'ÑANDÚ' COLLATE es)")),
                 1);
        QSqlQuery q(Database::db());
        QVERIFY(q.exec(QStringLiteral(R"(SELECT "Apellido" FROM "Afiliados" ORDER BY "Apellido" COLLATE es,
                                         "idAfiliado")")));
        QStringList byCollation;
        while (q.next())
            byCollation << q.value(0).toString();
        QVERIFY(q.exec(
            QStringLiteral(R"(SELECT "Apellido" FROM "Afiliados" ORDER BY "ClaveOrden", "idAfiliado")")));
        QStringList byKey;
        while (q.next())
            byKey << q.value(0).toString();
        const QStringList expected = {QString::fromUtf8("Álvarez"), QString::fromUtf8("Benítez"),
                                      QString::fromUtf8("Núñez"),   QString::fromUtf8("Nuñez"),
                                      QString::fromUtf8("Ñandú"),   QString::fromUtf8("PÉREZ"),
                                      QStringLiteral("perez"),      QStringLiteral("Zapata")};
        QCOMPARE(byKey, expected);
        // The collation agrees with the stored key apart from the order among equals.
        QCOMPARE(byCollation.first(), expected.first());
        QCOMPARE(byCollation.indexOf(QString::fromUtf8("Ñandú")), 4);
        // A surname prefix found as a range on the key.
        const QString key = SqlEngine::sortKey(QStringLiteral("PE"));
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Afiliados" WHERE "ClaveOrden" >= '%1'
                                          AND "ClaveOrden" < '%2')")
                            .arg(key, SqlEngine::prefixUpperBound(key))),
                 2);
        QVERIFY(SqlEngine::memberSortKey(QStringLiteral("Paz"), QStringLiteral("Zoe")) <
                SqlEngine::memberSortKey(QStringLiteral("Paza"), QStringLiteral("Ana")));
    }

    void spanishOrderAndSearchesIgnoreCaseOnEitherEngine() {
        // What the windows show and find, through the program's own statements: a single desk and a
        // server give the same lists and the same answers.
        BaseTemporal db;
        const int mensual = nuevoPlan(QStringLiteral("Mensual"));
        const int unica = nuevoPlan(QString::fromUtf8("Cuota Única"));
        nuevoPlan(QStringLiteral("anual"));
        const int cadete = nuevaCategoria(QStringLiteral("Cadete"));
        nuevaCategoria(QString::fromUtf8("Ñoño"));
        nuevaCategoria(QStringLiteral("activo"));
        QMap<QString, int> id;
        for (const char *s : {"ZAPATA", "ñandú", "Benítez", "núñez", "ÁLVAREZ", "Nuñez", "alvarez", "Oro"})
            id[QString::fromUtf8(s)] = nuevoAfiliado(QString::fromUtf8(s), QStringLiteral("X"), mensual);

        const QStringList orden = {QString::fromUtf8("ÁLVAREZ"), QStringLiteral("alvarez"),
                                   QString::fromUtf8("Benítez"), QString::fromUtf8("núñez"),
                                   QString::fromUtf8("Nuñez"),   QString::fromUtf8("ñandú"),
                                   QStringLiteral("Oro"),        QStringLiteral("ZAPATA")};
        QStringList lista;
        QSqlQuery q(Database::db());
        QVERIFY(q.exec(Afiliados::recordSource()));
        while (q.next())
            lista << q.value(QStringLiteral("Apellido")).toString();
        QCOMPARE(lista, orden);
        // The same order on the print-out.
        ReportError error;
        auto socios = ReportData::open(QStringLiteral("Socios.rpt"), QString(), &error);
        QVERIFY2(socios, qPrintable(error.message));
        QStringList impresos;
        ReportBand b;
        while (socios->next(&b))
            if (b.type == ReportBand::Type::Row)
                impresos << b.cells.value(0);
        QStringList numeros;
        for (const QString &apellido : orden)
            numeros << QString::number(id.value(apellido));
        QCOMPARE(impresos, numeros);

        // The search box: surname prefixes without regard to case or accents.
        QCOMPARE(Afiliados::posicionPorApellido(QStringLiteral("alv")), std::optional<int>(0));
        QCOMPARE(Afiliados::posicionPorApellido(QString::fromUtf8("BENI")), std::optional<int>(2));
        QCOMPARE(Afiliados::posicionPorApellido(QString::fromUtf8("NÚÑ")), std::optional<int>(3));
        QCOMPARE(Afiliados::posicionPorApellido(QString::fromUtf8("Ña")), std::optional<int>(5));
        QCOMPARE(Afiliados::posicionPorApellido(QStringLiteral("oro")), std::optional<int>(6));
        QCOMPARE(Afiliados::posicionPorApellido(QStringLiteral("zz")), std::nullopt);
        // With the keys of its page (of three rows here): the very members of the list's page that holds it.
        for (const char *texto : {"alv", "BENI", "NÚÑ", "Ña", "oro"}) {
            QVariantList claves;
            const int fila = *Afiliados::posicionPorApellido(QString::fromUtf8(texto), &claves, 3);
            QStringList leidas, esperadas;
            for (const QVariant &c : std::as_const(claves))
                leidas << c.toString();
            for (int i = fila / 3 * 3; i < qMin(fila / 3 * 3 + 3, int(orden.size())); ++i)
                esperadas << QString::number(id.value(orden.at(i)));
            QCOMPARE(leidas, esperadas);
        }

        // Plans and categories by name, as the member editor finds them.
        QCOMPARE(Planes::idPorDescripcion(QStringLiteral("MENSUAL")).toInt(), mensual);
        QCOMPARE(Planes::idPorDescripcion(QStringLiteral("cuota unica")).toInt(), unica);
        QVERIFY(Planes::idPorDescripcion(QStringLiteral("Mensua")).isNull());
        QVERIFY(Planes::existeNombre(QString::fromUtf8("CUOTA ÚNICA")));
        QCOMPARE(Categorias::idPorDescripcion(QStringLiteral("cadete")).toInt(), cadete);
        QCOMPARE(Planes::nombres(), QStringList({QStringLiteral("anual"), QString::fromUtf8("Cuota Única"),
                                                 QStringLiteral("Mensual")}));
        QCOMPARE(Categorias::nombres(), QStringList({QStringLiteral("activo"), QStringLiteral("Cadete"),
                                                     QString::fromUtf8("Ñoño")}));

        // A report's selection on a text field ignores case; ñ is a letter of its own, after n.
        const auto seleccion = [](const QString &formula) {
            ReportError e;
            auto r = ReportData::open(QStringLiteral("Socios.rpt"), formula, &e);
            QStringList out;
            ReportBand band;
            while (r && r->next(&band))
                if (band.type == ReportBand::Type::Row)
                    out << band.cells.value(0);
            return out;
        };
        QCOMPARE(seleccion(QString::fromUtf8("{Afiliados.Apellido} = 'NÚÑEZ'")),
                 QStringList({QString::number(id.value(QString::fromUtf8("núñez")))}));
        QCOMPARE(seleccion(QString::fromUtf8("{Afiliados.Apellido} > 'nz' and {Afiliados.Apellido} < 'O'")),
                 QStringList({QString::number(id.value(QString::fromUtf8("ñandú")))}));
        QCOMPARE(seleccion(QStringLiteral("{Planes.Descripcion} = 'mensual'")).size(), 8);
    }

    void buscaValorGivesNullOnEveryFailure() {
        BaseTemporal db;
        const int a = nuevoAfiliado(QStringLiteral("Uno"), QStringLiteral("A"));
        nuevoAfiliado(QStringLiteral("Dos"), QStringLiteral("B"));
        QVERIFY(Database::buscaValor(QStringLiteral(R"(SELECT * FROM "Afiliados" WHERE "idAfiliado" = -1)"),
                                     QStringLiteral("Apellido"))
                    .isNull());
        QCOMPARE(Database::buscaValor(QStringLiteral(R"(SELECT * FROM "Afiliados" ORDER BY "idAfiliado")"),
                                      QStringLiteral("Apellido"))
                     .toString(),
                 QStringLiteral("Uno"));
        QVERIFY(Database::buscaValor(QStringLiteral("SELEC mal escrito"), QStringLiteral("x")).isNull());
        QVERIFY(
            Database::buscaValor(QStringLiteral(R"(SELECT * FROM "Afiliados")"), QStringLiteral("Apelido"))
                .isNull());
        // Field names without regard to case; values bound, so an apostrophe is just text.
        QCOMPARE(Database::buscaValor(QStringLiteral(R"(SELECT * FROM "Afiliados" WHERE "idAfiliado" = ?)"),
                                      QStringLiteral("apellido"), {a})
                     .toString(),
                 QStringLiteral("Uno"));
        QVERIFY(Database::buscaValor(QStringLiteral(R"(SELECT * FROM "Afiliados" WHERE "Apellido" = ?)"),
                                     QStringLiteral("Apellido"), {QStringLiteral("D'Angelo")})
                    .isNull());
    }

    void transactionsAreAllOrNothingAndNest() {
        BaseTemporal db;
        {
            Transaction t;
            nuevoPlan(QStringLiteral("A"));
            // not committed: rolled back
        }
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Planes")")), 0);
        {
            Transaction outer;
            nuevoPlan(QStringLiteral("B"));
            {
                Transaction inner; // a member that fails in a batch
                nuevoPlan(QStringLiteral("C"));
            }
            {
                Transaction inner;
                nuevoPlan(QStringLiteral("D"));
                QVERIFY(inner.commit());
            }
            QVERIFY(outer.commit());
        }
        QCOMPARE(Database::textos(QStringLiteral(R"(SELECT "Descripcion" FROM "Planes" ORDER BY "idPlan")")),
                 QStringList({QStringLiteral("B"), QStringLiteral("D")}));
        // After all guards are gone a new one starts a real transaction again.
        {
            Transaction t;
            QVERIFY(t.isActive());
            QVERIFY(t.commit());
        }
    }

    void filesThatAreNotOursStayByteForByte() {
        QTemporaryDir dir;
        const QString ajena = dir.filePath(QStringLiteral("ajena.db"));
        const QString nueva = dir.filePath(QStringLiteral("nueva.db"));
        QVERIFY(archivoNuevo(nueva));
        QVERIFY(crudo(
            ajena, "PRAGMA journal_mode=WAL; CREATE TABLE notas (t TEXT); INSERT INTO notas VALUES ('x')"));
        QVERIFY(crudo(nueva, "PRAGMA user_version = 99"));
        const QStringList antes = QDir(dir.path()).entryList(QDir::Files);
        for (const QString &file : {ajena, nueva}) {
            const QByteArray h = huella(file);
            for (auto mode :
                 {Database::Mode::CreateIfMissing, Database::Mode::MustExist, Database::Mode::ReadOnly}) {
                QString err;
                QVERIFY(!TestSupport::hecho(Database::open(file, mode), &err));
                QVERIFY2(err.contains(file == ajena ? QStringLiteral("no es una base de datos de Mirabel")
                                                    : QStringLiteral("versión más nueva")),
                         qPrintable(err));
                QVERIFY(Database::path().isEmpty());
            }
            QCOMPARE(huella(file), h);
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), antes);
    }

    void damagedFileIsToldByTheDaysCheckWithTheLatestCopy() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("club.db"));
        QString latest;
        {
            QVERIFY(archivoNuevo(path, false));
            const int plan = nuevoPlan(QStringLiteral("General"));
            for (int i = 0; i < 400; ++i)
                nuevoAfiliado(QStringLiteral("Pérez %1").arg(i), QString(200, QLatin1Char('n')), plan);
            QString error;
            Backup::setFolder(dir.filePath(QStringLiteral("copias")));
            QVERIFY2(TestSupport::hecho(Backup::automatic(), &latest, &error), qPrintable(error));
            Database::close();
        }
        Backup::setFolder(dir.filePath(QStringLiteral("copias")));
        {
            // Garbage over a page far into the members' rows, which opening does not read.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() > 20 * 4096);
            f.seek(f.size() - 2 * 4096);
            f.write(QByteArray(4096, '\x5a'));
        }
        // Opening does not read the whole file: the day's check, on a worker, finds the damage and says so.
        QString dicho;
        QVERIFY_HECHO(Database::open(path, Database::Mode::MustExist));
        Database::setDamageListener([&](const QString &motivo) { dicho = motivo; });
        QVERIFY(Database::checkIntegrityDaily());
        Database::waitIntegrityCheck();
        QVERIFY2(dicho.contains(QStringLiteral("está dañada")), qPrintable(dicho));
        QVERIFY2(dicho.contains(latest), qPrintable(dicho));
        // Not noted as checked: the next start looks again.
        QVERIFY(Database::checkIntegrityDaily());
        Database::waitIntegrityCheck();
        Database::setDamageListener({});
        Database::close();
        Backup::setFolder(QString());
    }

    void newFilesAreTheOwnersAlone() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("datos"));
        const QString path = folder + QStringLiteral("/BASE.db");
        QString err;
        QVERIFY_HECHO(Database::open(path, Database::Mode::CreateIfMissing));
        nuevoPlan(QStringLiteral("General"));
        QCOMPARE(TestSupport::ajenos(folder), QFileDevice::Permissions());
        for (const QString &f : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
            QVERIFY2(QFileInfo::exists(f), qPrintable(f));
            QCOMPARE(TestSupport::ajenos(f), QFileDevice::Permissions());
        }
        Database::close();
    }

    void openingWritesNothingWhenNothingNeedsIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("club.db"));
        const QString log = dir.filePath(QStringLiteral("mirabel.log"));
        QString err;
        QVERIFY_HECHO(Database::open(path, Database::Mode::CreateIfMissing));
        const int plan = nuevoPlan(QStringLiteral("General"));
        nuevoAfiliado(QStringLiteral("Pérez"), QStringLiteral("Ana"), plan);
        Database::close();

        // Another desk is writing: opening (and reading) must not queue behind it.
        sqlite3 *otra = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &otra), SQLITE_OK);
        QCOMPARE(sqlite3_exec(otra, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        Log::setFile(log);
        Database::setBusyTimeout(100);
        QVERIFY_HECHO(Database::open(path, Database::Mode::MustExist));
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Afiliados")")), 1);
        QVERIFY2(!QFileInfo::exists(log), qPrintable(QString::fromUtf8([&] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }())));
        Database::close();
        sqlite3_exec(otra, "ROLLBACK", nullptr, nullptr, nullptr);

        // A key another tool left empty is still filled in.
        sqlite3_exec(otra, R"(UPDATE "Afiliados" SET "ClaveOrden" = NULL)", nullptr, nullptr, nullptr);
        sqlite3_close(otra);
        QVERIFY_HECHO(Database::open(path, Database::Mode::MustExist));
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Afiliados" WHERE "ClaveOrden" IS NULL)")), 0);
        Database::close();
        Database::setBusyTimeout(5000);
        Log::setFile(QString());
    }

    void readOnlyModeNeitherCreatesNorUpgrades() {
        QTemporaryDir dir;
        QString err;
        const QString missing = dir.filePath(QStringLiteral("falta.db"));
        QVERIFY(!TestSupport::hecho(Database::open(missing, Database::Mode::ReadOnly), &err));
        QVERIFY(!QFileInfo::exists(missing));
        const QString empty = dir.filePath(QStringLiteral("vacio.db"));
        QFile(empty).open(QIODevice::WriteOnly);
        QVERIFY(!TestSupport::hecho(Database::open(empty, Database::Mode::ReadOnly), &err));
        QCOMPARE(QFileInfo(empty).size(), 0);
    }

    void serverPasswordIsAskedForWhateverLanguageTheServerSpeaks() {
        if (!enServidor())
            QSKIP("Solo en el servidor: un archivo no pide contraseña");
        ServidorPropio servidor(true);
        QVERIFY2(servidor.listo(), qPrintable(servidor.motivo()));
        const QString url = servidor.nuevaBase(QStringLiteral("club"));
        const QByteArray clave = qgetenv("PGPASSWORD");
        QList<bool> pedidos;
        Database::setPasswordPrompt([&](const QString &, bool equivocada) {
            pedidos << equivocada;
            return pedidos.size() == 1 ? QStringLiteral("equivocada") : QString::fromUtf8(clave);
        });
        bool abierta = false;
        QString error;
        {
            // libpq has no password to give.
            const Entorno sinClave("PGPASSWORD", QByteArray());
            const Entorno sinArchivo("PGPASSFILE", QByteArrayLiteral("/no-existe/pgpass"));
            abierta = TestSupport::hecho(Database::open(url, Database::Mode::CreateIfMissing), &error);
        }
        Database::setPasswordPrompt({});
        Database::close();
        QVERIFY2(abierta, qPrintable(error));
        QCOMPARE(pedidos, QList<bool>({false, true}));
    }

    void tablesOfAnotherProgramAnywhereMakeTheDatabaseForeign_data() {
        QTest::addColumn<QStringList>("preparar");
        QTest::addColumn<bool>("comoOtroUsuario");
        QTest::newRow("otro esquema") << QStringList{QStringLiteral("CREATE SCHEMA contable"),
                                                     QStringLiteral("CREATE TABLE contable.asientos (n int)")}
                                      << false;
        QTest::newRow("tabla que el usuario no puede ver")
            << QStringList{QStringLiteral("CREATE TABLE public.secreta (n int)"),
                           QStringLiteral("REVOKE ALL ON public.secreta FROM PUBLIC")}
            << true;
    }

    void tablesOfAnotherProgramAnywhereMakeTheDatabaseForeign() {
        // A copy (or a first start) would otherwise write Mirabel's tables beside them.
        if (!enServidor())
            QSKIP("Solo en el servidor");
        QFETCH(QStringList, preparar);
        QFETCH(bool, comoOtroUsuario);
        QString nombre;
        QString url = nuevaBaseServidorVacia(&nombre);
        const auto borrar = qScopeGuard([&] { borrarBaseServidor(nombre); });
        QString error;
        QSqlDatabase admin = TestSupport::valor(
            Database::openOther(QStringLiteral("administrador"), url, Database::Mode::CreateIfMissing),
            &error);
        QVERIFY2(admin.isValid(), qPrintable(error));
        const QString rol = QStringLiteral("mirabel_ajeno_%1").arg(QCoreApplication::applicationPid());
        for (const QString &sql : preparar)
            QVERIFY2(QSqlQuery(admin).exec(sql), qPrintable(sql));
        if (comoOtroUsuario) {
            QVERIFY(QSqlQuery(admin).exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                                              .arg(rol, qEnvironmentVariable("PGPASSWORD"))));
            auto direccion = SqlEngine::parseServerUrl(url);
            direccion->user = rol;
            url = direccion->display();
        }
        const bool abierta =
            TestSupport::valor(
                Database::openOther(QStringLiteral("destino"), url, Database::Mode::CreateIfMissing), &error)
                .isValid();
        Database::closeOther(QStringLiteral("destino"));
        QSqlQuery q(admin);
        const bool sinTablasNuestras =
            q.exec(QStringLiteral("SELECT to_regclass('\"Afiliados\"') IS NULL")) && q.next() &&
            q.value(0).toBool();
        if (comoOtroUsuario)
            QSqlQuery(admin).exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(rol));
        q = QSqlQuery();
        admin = QSqlDatabase();
        Database::closeOther(QStringLiteral("administrador"));
        QVERIFY(!abierta);
        QVERIFY2(error.contains(QStringLiteral("contiene tablas de otro programa")), qPrintable(error));
        QVERIFY(sinTablasNuestras);
    }

    void passwordInTheAddressIsNeverShownNorLogged_data() {
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<QString>("mostrada");
        QTest::newRow("simple") << QStringLiteral("postgresql://ana:s3creta@servidor/club")
                                << QStringLiteral("postgresql://ana:****@servidor/club");
        QTest::newRow("con arroba") << QStringLiteral("postgres://ana:s3c@reta@servidor:5433/club")
                                    << QStringLiteral("postgres://ana:****@servidor:5433/club");
        QTest::newRow("sin usuario") << QStringLiteral("postgresql://:s3creta@servidor/club")
                                     << QStringLiteral("postgresql://:****@servidor/club");
    }

    void passwordInTheAddressIsNeverShownNorLogged() {
        QFETCH(QString, direccion);
        QFETCH(QString, mostrada);
        // Only what this attempt writes to the log counts.
        const qint64 antes = QFileInfo(Log::file()).size();
        QString error;
        QVERIFY(!TestSupport::hecho(Database::open(direccion, Database::Mode::CreateIfMissing), &error));
        QVERIFY2(error.startsWith(
                     QStringLiteral("La dirección %1 no es válida: no escriba la contraseña").arg(mostrada)),
                 qPrintable(error));
        QFile log(Log::file());
        QVERIFY(log.open(QIODevice::ReadOnly) &&
                log.seek(log.size() < antes ? 0 : antes)); // a rotated log starts anew
        const QByteArray escrito = log.readAll();
        QVERIFY(escrito.contains(mostrada.toUtf8()));
        QVERIFY(!escrito.contains("s3c"));
    }

    void twoDesksCreatingANewDatabaseAtOnceBothOpenIt() {
        if (!enServidor())
            QSKIP("Solo en el servidor: un archivo nuevo lo crea un solo puesto");
        QString nombre;
        const QString url = nuevaBaseServidorVacia(&nombre);
        const auto borrar = qScopeGuard([&] { borrarBaseServidor(nombre); });
        QString error;
        QSqlDatabase primero = TestSupport::valor(
            Database::openOther(QStringLiteral("primero"), url, Database::Mode::CreateIfMissing), &error);
        QVERIFY2(primero.isValid(), qPrintable(error));
        bool segundoListo = false;
        QString motivo;
        {
            Transaction t(primero);
            QVERIFY_HECHO(Schema::upgrade(primero));
            // The second desk finds the database empty and creates the tables too, on its own connection.
            std::unique_ptr<QThread> segundo(QThread::create([&] {
                {
                    QSqlDatabase db = TestSupport::valor(
                        Database::openOther(QStringLiteral("segundo"), url, Database::Mode::CreateIfMissing),
                        &motivo);
                    segundoListo = db.isValid() && TestSupport::hecho(Schema::upgrade(db), &motivo);
                }
                Database::closeOther(QStringLiteral("segundo"));
            }));
            segundo->start();
            // Seen from outside the transaction: inside it the server's activity view stays as first read.
            QSqlDatabase observador = TestSupport::valor(
                Database::openOther(QStringLiteral("observador"), url, Database::Mode::CreateIfMissing),
                &error);
            QTRY_VERIFY_WITH_TIMEOUT(hayPuestoEsperando(observador), 20000);
            observador = QSqlDatabase();
            Database::closeOther(QStringLiteral("observador"));
            QVERIFY(t.commit());
            QVERIFY(segundo->wait(30000));
        }
        QVERIFY2(segundoListo, qPrintable(motivo));
        QCOMPARE(TestSupport::valor(Schema::version(primero), nullptr, -1), Schema::currentVersion());
        primero = QSqlDatabase();
        Database::closeOther(QStringLiteral("primero"));
    }

    void serverErrorsReadInSpanish() {
        if (!enServidor())
            QSKIP("Solo en el servidor");
        BaseTemporal base;
        QString error;
        QVERIFY(!TestSupport::hecho(
            Database::exec(
                QStringLiteral(
                    R"(INSERT INTO "TipoDivisas" ("idTipoDivisa", "TipoDivisa") VALUES (1, 'Otra'))"),
                {}),
            &error));
        QCOMPARE(error,
                 QStringLiteral("No se pudieron guardar los cambios: otro puesto guardó al mismo tiempo un "
                                "dato que ya existe (el mismo número o el mismo nombre); vuelva a "
                                "intentarlo (código 23505)."));
    }

    void rowsWithoutTextListFirstOnBothEngines() {
        BaseTemporal base;
        const int conNombre = nuevoPlan(QStringLiteral("Mensual"));
        const int sinNombre = nuevoPlan(QString());
        QVERIFY(Database::exec(
            QStringLiteral(R"(UPDATE "Planes" SET "Descripcion" = NULL WHERE "idPlan" = ?)"), {sinNombre}));
        QCOMPARE(
            Database::textos(QStringLiteral(R"(SELECT "idPlan" FROM (%1) AS l)").arg(Planes::recordSource())),
            QStringList({QString::number(sinNombre), QString::number(conNombre)}));
        // The dues of a deleted member (no member to sort by) come before the others of their month.
        const int ana = nuevoAfiliado(QStringLiteral("Álvarez"), QStringLiteral("Ana"), conNombre);
        const int ido = nuevoAfiliado(QStringLiteral("Zapata"), QStringLiteral("Luis"), conNombre);
        const int deAna = nuevaCuota(ana, conNombre, QDate(2009, 1, 10), 10000);
        const int deIdo = nuevaCuota(ido, conNombre, QDate(2009, 1, 10), 10000);
        QVERIFY(Database::exec(QStringLiteral(R"(DELETE FROM "Afiliados" WHERE "idAfiliado" = ?)"), {ido}));
        const Cuotas::Fuente f = Cuotas::recordSourceTodas();
        QCOMPARE(Database::textos(QStringLiteral(R"(SELECT "idCuota" FROM (%1) AS l)").arg(f.sql), f.params),
                 QStringList({QString::number(deIdo), QString::number(deAna)}));
    }
};

MIRABEL_TEST_MAIN(tst_Database)
#include "tst_Database.moc"
