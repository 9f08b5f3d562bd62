// "mirabel copy": a desk's club moved to a server and back keeps every row, number, link and amount; a
// target that holds data or a wrong address is refused without writing anything. Without a test server
// the middle of the round trip is another file.

#include "cli/CopyCli.h"
#include "core/Clock.h"
#include "db/Actividad.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "db/SqlEngine.h"
#include "support/TestSupport.h"
#include "transfer/DatabaseTransfer.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

int copiar(const QString &desde, const QString &hacia) {
    QList<QByteArray> args{"mirabel", "copy", "--from", desde.toUtf8(), "--to", hacia.toUtf8()};
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    return CopyCli::run(int(argv.size()), argv.data());
}

// Every row of every table, as text in key order, and each counter: what must survive the round trip.
QStringList contenido(const QString &ruta) {
    QString error;
    QSqlDatabase db = TestSupport::valor(
        Database::openOther(QStringLiteral("contenido"), ruta, Database::Mode::ReadOnly), &error);
    if (!db.isValid())
        qFatal("%s", qPrintable(error));
    QStringList out;
    {
        QSqlQuery q(db);
        for (const QString &tabla : DatabaseTransfer::tableNames()) {
            // Each copy adds its own entry to the target's log: the source's entries are what must survive.
            const bool registro = tabla == QLatin1String("RegistroActividad");
            const QString propias =
                registro
                    ? QStringLiteral(R"( WHERE "Accion" <> %1)").arg(int(Actividad::Accion::Transferencia))
                    : QString();
            if (!q.exec(QStringLiteral(R"(SELECT * FROM "%1"%2 ORDER BY 1)").arg(tabla, propias)))
                qFatal("%s", qPrintable(q.lastError().text()));
            while (q.next()) {
                QStringList fila{tabla};
                for (int i = 0; i < q.record().count(); ++i)
                    fila << (q.value(i).isNull() ? QStringLiteral("<nulo>") : q.value(i).toString());
                out << fila.join(QLatin1Char('|'));
            }
            if (!registro)
                out << QStringLiteral("%1 contador %2")
                           .arg(tabla)
                           .arg(
                               TestSupport::valor(Engine::of(db).keyCounter(db, tabla), nullptr, qint64(-1)));
        }
        out << QStringLiteral("identidad %1").arg(Schema::identity(db));
    }
    db = QSqlDatabase();
    Database::closeOther(QStringLiteral("contenido"));
    return out;
}

// The other side of a copy: on the server, new empty databases dropped when the test ends; without one,
// new files (the same copy, file to file).
struct BasesServidor {
    QTemporaryDir dir;
    QStringList nombres;
    QString vacia() {
        QString n;
        const QString url = enServidor() ? nuevaBaseServidorVacia(&n)
                                         : dir.filePath(QStringLiteral("b%1.db").arg(nombres.size()));
        nombres << n;
        return url;
    }
    ~BasesServidor() {
        Database::close();
        for (const QString &n : std::as_const(nombres))
            borrarBaseServidor(n);
    }
};

} // namespace

class tst_CopyCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_club;    // the desk's file
    int m_borrado = 0; // the member deleted with the highest number, whose dues remain

private slots:
    void initTestCase() {
        // A small club in a file, with all that a copy must carry.
        Clock::setFixed(QDate(2009, 3, 5));
        m_club = m_dir.filePath(QStringLiteral("club.db"));
        QString error;
        QVERIFY_HECHO(Database::open(m_club, Database::Mode::CreateIfMissing));
        nuevoUsuario(QStringLiteral("admin"), QStringLiteral("$hash$"), true, false);
        nuevoUsuario(QStringLiteral("caja"), QStringLiteral("$hash2$"), false, true, true,
                     QStringLiteral("Núñez"));
        const int mensual = nuevoPlan(QStringLiteral("Mensual"), 250075, 12, 10000);
        const int anual = nuevoPlan(QStringLiteral("Ánual"), 3000000, 1);
        const int activo = nuevaCategoria(QStringLiteral("Activo"));
        const int ana = nuevoAfiliado(QStringLiteral("Pérez"), QStringLiteral("Ana"), mensual, activo);
        const int luis = nuevoAfiliado(QStringLiteral("Ñandú"), QStringLiteral("Luis"), anual);
        m_borrado = nuevoAfiliado(QStringLiteral("Zapata"), QStringLiteral("Eva"), mensual, activo);
        const int pagada = nuevaCuota(ana, mensual, QDate(2009, 1, 10), 250075, true, QDate(2009, 1, 9));
        nuevaCuota(ana, mensual, QDate(2009, 2, 10), 250075, false, QDate(), 2);
        nuevaCuota(luis, anual, QDate(2009, 3, 10), 3000000);
        nuevaCuota(m_borrado, mensual, QDate(2009, 1, 10), 250075, false);
        nuevoMovimiento(QDate(2009, 1, 9), 1, QStringLiteral("Cobro de cuota"), 250075, 0, 1, pagada);
        nuevoMovimiento(QDate(2009, 1, 20), 1, QStringLiteral("Luz"), 0, 123456789);
        QVERIFY(Database::exec(QStringLiteral(R"(INSERT INTO "TmpCuotas" ("nro", "monto") VALUES (7, 5))")));
        QVERIFY(
            Database::exec(QStringLiteral(R"(DELETE FROM "Afiliados" WHERE "idAfiliado" = ?)"), {m_borrado}));
        Database::close();
    }

    void idaYVueltaConservaTodo() {
        BasesServidor bases;
        const QString servidor = bases.vacia();
        QCOMPARE(copiar(m_club, servidor), int(CopyCli::Ok));
        const QString vuelta = m_dir.filePath(QStringLiteral("vuelta.db"));
        // The program itself, as a user runs it: the comparison on stdout, the progress on stderr.
        const Salida s = ejecutarMirabel(
            {QStringLiteral("copy"), QStringLiteral("--from"), servidor, QStringLiteral("--to"), vuelta},
            m_dir.path());
        QVERIFY2(s.status == 0, qPrintable(s.err));
        QVERIFY2(
            s.out.contains(QStringLiteral("Cuotas.Monto: 375.0225 en el origen, 375.0225 en el destino")),
            qPrintable(s.out));
        QVERIFY(s.out.contains(QStringLiteral("Afiliados: 2 registros en el origen, 2 en el destino")));
        QVERIFY(!s.out.contains(QStringLiteral("NO COINCIDE")));
        QVERIFY2(s.err.contains(QStringLiteral("Copiando Cuotas")), qPrintable(s.err));
        QCOMPARE(TestSupport::ajenos(vuelta) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

        // Row by row, number by number, counter by counter: the same club, known as the same one.
        const QStringList antes = contenido(m_club);
        QCOMPARE(contenido(servidor), antes);
        QCOMPARE(contenido(vuelta), antes);

        // A member added on the server takes a number past every one the file handed out, the deleted
        // member's included: the dues left by that member do not come to point at the new one.
        QString error;
        QVERIFY_HECHO(Database::open(servidor, Database::Mode::MustExist));
        const int nuevo = nuevoAfiliado(QStringLiteral("Gómez"), QStringLiteral("Juan"));
        QVERIFY(nuevo > m_borrado);
        QCOMPARE(
            contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Cuotas" WHERE "idAfiliado" = %1)").arg(nuevo)), 0);
        QVERIFY(nuevoMovimiento(QDate(2009, 3, 5), 1, QStringLiteral("Nuevo"), 1, 0) > 2);
        Database::close();
    }

    void destinoConDatosNoSeToca() {
        BasesServidor bases;
        const QString servidor = bases.vacia();
        QCOMPARE(copiar(m_club, servidor), int(CopyCli::Ok));
        const QStringList enServidor = contenido(servidor);
        // Again into the same base, or into a file holding a club: refused, nothing written.
        QCOMPARE(copiar(m_club, servidor), int(CopyCli::TargetHasData));
        QCOMPARE(contenido(servidor), enServidor);
        const QString otro = m_dir.filePath(QStringLiteral("otro.db"));
        QVERIFY(QFile::copy(m_club, otro));
        const DatabaseTransfer::Result r = DatabaseTransfer::run(servidor, otro);
        QCOMPARE(r.status, DatabaseTransfer::Status::TargetHasData);
        QVERIFY2(r.error.contains(QStringLiteral("ya tiene datos")), qPrintable(r.error));
        QCOMPARE(contenido(otro), contenido(m_club));
        // A base that is new but for one user of its own is not empty either.
        const QString conUsuario = bases.vacia();
        QString error;
        QVERIFY_HECHO(Database::open(conUsuario, Database::Mode::CreateIfMissing));
        nuevoUsuario(QStringLiteral("primero"), QStringLiteral("x"), true, false);
        Database::close();
        QCOMPARE(copiar(m_club, conUsuario), int(CopyCli::TargetHasData));
    }

    void otroPuestoNoEscribeMientrasSeCopia() {
        // The target is a new Mirabel database another desk already has open.
        BaseTemporal destino;
        Database::setBusyTimeout(200);
        int intentos = 0, rechazados = 0;
        const DatabaseTransfer::Result r =
            DatabaseTransfer::run(m_club, destino.path(), [&](qint64, qint64, const QString &tabla) {
                if (tabla == QLatin1String("Cuotas")) {
                    ++intentos;
                    QString error;
                    // A table the copy has not reached yet: only the lock keeps the row out.
                    if (!TestSupport::hecho(
                            Database::exec(
                                QStringLiteral(R"(INSERT INTO "Usuarios" ("NombreUsuario") VALUES ('otro'))"),
                                {}),
                            &error))
                        ++rechazados;
                }
                return true;
            });
        Database::setBusyTimeout(5000);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(intentos, 1);
        QCOMPARE(rechazados, 1);
        // Once it is done, the desk writes again, after what was copied.
        QVERIFY(nuevoUsuario(QStringLiteral("otro"), QStringLiteral("x"), false, true) > 2);
        QCOMPARE(contar(QStringLiteral(R"(SELECT COUNT(*) FROM "Usuarios")")), 3);
    }

    void cancelarNoDejaNada() {
        BasesServidor bases;
        const QString servidor = bases.vacia();
        const auto enCuotas = [](qint64, qint64, const QString &tabla) {
            return tabla != QLatin1String("Cuotas");
        };
        QCOMPARE(DatabaseTransfer::run(m_club, servidor, enCuotas).status,
                 DatabaseTransfer::Status::Cancelled);
        // Not even the schema: the base is as empty as the administrator made it.
        QVERIFY(!QFileInfo::exists(servidor) || enServidor());
        QString error;
        if (enServidor()) {
            QSqlDatabase db = TestSupport::valor(
                Database::openOther(QStringLiteral("mirar"), servidor, Database::Mode::CreateIfMissing),
                &error);
            QVERIFY2(db.isValid(), qPrintable(error));
            QCOMPARE(TestSupport::valor(Engine::of(db).schemaVersion(db), nullptr, -1), 0);
            db = QSqlDatabase();
            Database::closeOther(QStringLiteral("mirar"));
        }

        QTemporaryDir dir;
        const QString archivo = dir.filePath(QStringLiteral("nuevo.db"));
        QCOMPARE(DatabaseTransfer::run(m_club, archivo, enCuotas).status,
                 DatabaseTransfer::Status::Cancelled);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void unaFechaConHoraSeAvisaDondeSePierde() {
        // The old program's cash book kept the time of day; a server keeps the day alone and says so.
        QTemporaryDir dir;
        const QString club = dir.filePath(QStringLiteral("hora.db"));
        QVERIFY(QFile::copy(m_club, club));
        QString error;
        QVERIFY_HECHO(Database::open(club, Database::Mode::MustExist));
        nuevoMovimiento(QDate(2009, 1, 9), 1, QStringLiteral("Cobro"), 1000, 0);
        QVERIFY(Database::exec(
            QStringLiteral(R"(UPDATE "Caja" SET "Fecha" = '2009-01-09 17:45:00' WHERE "Ingresos" = 1000)")));
        Database::close();
        BasesServidor bases;
        const DatabaseTransfer::Result r = DatabaseTransfer::run(club, bases.vacia());
        QVERIFY2(r.ok(), qPrintable(r.error));
        const QString resumen = DatabaseTransfer::summaryLines(r).join(QLatin1Char('\n'));
        QCOMPARE(resumen.contains(
                     QStringLiteral("Caja.Fecha: 1 fechas con hora del día en el origen; el destino guarda "
                                    "solo el día (0 con hora)")),
                 enServidor());
        QVERIFY(!resumen.contains(QStringLiteral("NO COINCIDE")));
    }

    void unTextoCambiadoEnElCaminoNoCoincide() {
        // A target that changes what it is given (a trigger of its own): rows, numbers and amounts still
        // agree, the names do not.
        QTemporaryDir dir;
        const QString destino = dir.filePath(QStringLiteral("alterada.db"));
        QString error;
        {
            QSqlDatabase db = TestSupport::valor(
                Database::openOther(QStringLiteral("alterar"), destino, Database::Mode::CreateIfMissing),
                &error);
            QVERIFY2(db.isValid(), qPrintable(error));
            QVERIFY_HECHO(Schema::upgrade(db));
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral(R"(CREATE TRIGGER "Cambia" AFTER INSERT ON "Afiliados"
                BEGIN UPDATE "Afiliados" SET "Nombres" = 'Otro' WHERE "idAfiliado" = NEW."idAfiliado"; END)")));
        }
        Database::closeOther(QStringLiteral("alterar"));
        const DatabaseTransfer::Result r = DatabaseTransfer::run(m_club, destino);
        QCOMPARE(r.status, DatabaseTransfer::Status::Mismatch);
        QVERIFY2(DatabaseTransfer::summaryLines(r).contains(QStringLiteral(
                     "  Afiliados: el contenido de los registros no coincide  <- NO COINCIDE")),
                 qPrintable(DatabaseTransfer::summaryLines(r).join(QLatin1Char('\n'))));
    }

    void direccionesMalas() {
        const QString vuelta = m_dir.filePath(QStringLiteral("nunca.db"));
        QCOMPARE(copiar(m_club, QStringLiteral("mysql://yo@servidor/club")), int(CopyCli::Usage));
        QCOMPARE(copiar(QStringLiteral("postgresql://yo@servidor"), vuelta), int(CopyCli::Usage));
        QCOMPARE(copiar(QStringLiteral("postgresql://yo:secreto@servidor/club"), vuelta),
                 int(CopyCli::Usage));
        // Nobody listens there: said, nothing created.
        QCOMPARE(copiar(QStringLiteral("postgresql://yo@127.0.0.1:1/club"), vuelta),
                 int(CopyCli::SourceError));
        QCOMPARE(copiar(m_club, QStringLiteral("postgresql://yo@127.0.0.1:1/club")),
                 int(CopyCli::TargetError));
        QCOMPARE(copiar(m_dir.filePath(QStringLiteral("no-existe.db")), vuelta), int(CopyCli::SourceError));
        QVERIFY(!QFileInfo::exists(vuelta));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("no-existe.db"))));
        QVERIFY(QDir(m_dir.path())
                    .entryList({QStringLiteral("*postgresql*"), QStringLiteral("*mysql*")})
                    .isEmpty());
        const DatabaseTransfer::Result r =
            DatabaseTransfer::run(QStringLiteral("postgresql://yo@servidor"), vuelta);
        QCOMPARE(r.status, DatabaseTransfer::Status::SourceError);
        QVERIFY2(r.error.contains(QStringLiteral("falta el nombre de la base")), qPrintable(r.error));
    }
};

MIRABEL_TEST_MAIN(tst_CopyCli)
#include "tst_CopyCli.moc"
