#pragma once
#include "core/RegistroFinestre.h"
#include "db/Amministrazione.h"
#include "db/Decimal.h"
#include "stock/inventario/Inventario.h"
#include "support/DbTest.h"
#include <QDateTime>
#include <QStringList>

// Classes MAT (no serial numbers) and SER (serial numbers); articles A1, A2
// (MAT) and S1 (SER, label code "ABCD"); warehouses M1, M2 (stock) and M9
// (not stock); inventory INV1 over A1, A2, S1 in M1 and M2, dated
// 15/03/2027 10:00.
class InventarioDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, determina_giacenza) VALUES"
            "  ('M1', 'Centrale', true), ('M2', 'Secondario', true), ('M9', 'Scarti', false);"
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, genera_sn) VALUES"
            "  ('MAT', 'Materiali', false), ('SER', 'Serializzati', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  magazzino_destinazione, codice_etichetta, proprietario_articolo) VALUES"
            "  ('A1', 'Vite', 'MAT', 'M1', NULL, NULL), ('A2', 'Dado', 'MAT', 'M1', NULL, NULL),"
            "  ('S1', 'Motore', 'SER', 'M1', 'ABCD', NULL);"
            "INSERT INTO inventario_anagrafica (codice_inventario, descrizione_inventario, data_inventario)"
            "  VALUES ('INV1', 'Prova', '2027-03-15 10:00:00');"
            "INSERT INTO inventario_articoli VALUES ('INV1', 'A1'), ('INV1', 'A2'), ('INV1', 'S1');"
            "INSERT INTO inventario_magazzini VALUES ('INV1', 'M1'), ('INV1', 'M2');");
    }
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
        if (ruolo_.isEmpty()) return;
        Connection server;
        server.connetti(parametriTest());
        server.exec(SqlDinamico(
            server.scalar<QString>("SELECT format('DROP ROLE IF EXISTS %I', :r::text)", {{"r", ruolo_}})));
    }

    // In the session's time zone, as the program shows stored dates.
    QDateTime dataInventario() { return QDateTime(QDate(2027, 3, 15), QTime(10, 0), db().fusoOrario()); }

    void movimento(const QString& articolo, const QString& magazzino, const QString& quantita,
                   const QVariant& lotto = {}, const QString& quando = "2027-03-01 08:00:00",
                   const QVariant& fase = {}, const QVariant& sn = {}) {
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
                  " id_lotto_materiale, data_e_ora, fase, sn, codice_causale)"
                  " VALUES (:a, :m, CAST(:q AS numeric), :l, CAST(:d AS timestamp), :f, :sn, 'C')",
                  {{"a", articolo}, {"m", magazzino}, {"q", quantita}, {"l", lotto}, {"d", quando}, {"f", fase},
                   {"sn", sn}});
    }
    // A serial of S1 at `fase` in M1 (its load movement carries the phase).
    void serial(int sn, int fase, bool finito = false, const QVariant& lotto = 30) {
        db().exec("INSERT INTO sn (codice_articolo, sn, fase, finito, revisione_articolo) VALUES ('S1', :sn, :f,"
                  " :fin, 1)",
                  {{"sn", sn}, {"f", fase}, {"fin", finito}});
        movimento("S1", "M1", "1", lotto, "2027-03-01 08:00:00", fase, sn);
    }
    QString valore(const TestoSql& sql, const Params& p = {}) { return db().scalar<QString>(sql, p); }
    QString quantita(int id, const QString& codice = "INV1") {
        return db()
            .scalar<Decimal>("SELECT quantita_inventario FROM inventario_dati WHERE codice_inventario = :c"
                             " AND id_cartellino = :id",
                             {{"c", codice}, {"id", id}})
            .normalized()
            .toString();
    }

    // A login role of the program's group (no superuser, no ownership).
    std::unique_ptr<Connection> connessioneUtente() {
        ruolo_ = "inv_" + nomeDatabase().mid(QStringLiteral("kva_t_").size());
        Connection server;
        server.connetti(parametriTest());
        amministrazione::creaUtente(server, db(), {ruolo_, "Pw-inventario", "Magazziniere", 1, false});
        ParametriConnessione p = parametriTest(nomeDatabase());
        p.utente = ruolo_;
        p.password = "Pw-inventario";
        auto c = std::make_unique<Connection>();
        c->connetti(p);
        return c;
    }

private:
    QString ruolo_;
};

// Lists and texts printed readably when an expectation fails.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(" | ").toStdString() << ']'; }
