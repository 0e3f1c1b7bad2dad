/*
 * Writes an extraordinary maintenance job to the database as one unit of work. The records build
 * on each other: an article, its task list with one phase, its links to the machines, then a job
 * order for that article and the work ticket for the phase. Codes drawn along the way are reused
 * by the later inserts, so the order of the steps in crea matters. The two description helpers
 * supply the texts for the article and the job order.
 */
#include "maintenance/straordinaria/ManutenzioneStraordinaria.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "maintenance/commesse/CommesseManutenzione.h"
#include "shared_units/KvaDBUtils.h"
#include "shared_units/KvaDBUtilsProduzione.h"

namespace manutenzioneStraordinaria {

QString descrizioneArticolo(const QStringList& risorse) {
    const QString testo = QStringLiteral("Manutenzione Straodinaria per Ris.") + risorse.join(", ");
    // The fixed text takes 34 characters, which leaves 16 for the codes. Three codes of 4
    // characters with their separators fill exactly 50 and stay whole; a fourth makes 56, cut back
    // to 50 including the dots.
    return testo.size() > 50 ? testo.left(47) + "..." : testo;
}

QString descrizioneCommessa(const QStringList& risorse) {
    return QStringLiteral("Manut Straod per Ris. ") + risorse.join(", ");
}

RowSet risorseArea(Connection& db, const QString& area) {
    return db.query("SELECT false AS \"check\", codice_risorsa_tecnologica, descrizione_risorsa_tecnologica,"
                    "       codice_gruppo_risorse_tecnologiche, codice_area, flag_macchina"
                    "  FROM risorse_tecnologiche WHERE codice_area = :area ORDER BY codice_risorsa_tecnologica",
                    {{"area", area}});
}

Creata crea(Connection& db, const QString& classe, const QStringList& risorse, const QDate& avvio,
            const QDate& chiusura) {
    // Both checks come before the unit of work opens, so a refusal uses up no code and writes
    // nothing. A class made only of spaces counts as missing.
    if (classe.trimmed().isEmpty()) throw EKvaValidation(ErroreTipo);
    if (risorse.isEmpty()) throw EKvaValidation(ErroreRisorse);
    UnitOfWork uow(db);
    Creata c;
    c.articolo = Campo(db.scalarValue("SELECT CAST(get_next_id('id_manutenzione_str',"
                                      " CAST(extract(year FROM now()) AS int4)) AS text)"))
                     .asString();
    // The VAT code is the one in force with the latest start date; those without a date come last,
    // and if none is in force the subquery yields null.
    db.exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, fittizio,"
            " codice_unita_misura, codice_iva)"
            " VALUES (:a, :descrizione, :classe, true, 'ORE',"
            "  (SELECT codice_iva FROM codici_iva WHERE in_vigore ORDER BY data_vigore DESC NULLS LAST LIMIT 1))",
            {{"a", c.articolo}, {"descrizione", descrizioneArticolo(risorse)}, {"classe", classe}});
    const int idDistinta = Campo(KvaDBUtils::GetNextId(db, "id_distinta", 0)).asInteger();
    const QString magazzino = commesseManutenzione::MagazzinoLavorazione;
    db.exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, note_revisione,"
            " codice_magazzino) VALUES (:id, :a, 0, 'Distinta Base Manutenzione Straordinaria', :m)",
            {{"id", idDistinta}, {"a", c.articolo}, {"m", magazzino}});
    db.exec("INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, descrizione_fase, quantita,"
            " codice_magazzino) VALUES (:id, 10, 'MAN', 'Manutenzione Straordinaria', 1, :m)",
            {{"id", idDistinta}, {"m", magazzino}});
    // One link for each machine, all on the same article, so a job on three machines is still one
    // article and one job order.
    for (const QString& r : risorse)
        db.exec("INSERT INTO manutenzioni_x_risorse_tecnologiche (codice_articolo, codice_risorsa_tecnologica,"
                " tipo_manutenzione, manutenzione_straordinaria, giorni_preavviso) VALUES (:a, :r, 'T', true, 1)",
                {{"a", c.articolo}, {"r", r}});
    c.commessa = Campo(db.scalarValue("SELECT CAST(get_next_id('id_commessa',"
                                      " CAST(extract(year FROM now()) AS int4)) AS text)"))
                     .asString();
    db.exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
            " quantita_prodotta, chiusa, descrizione_commessa, data_avvio_previsto, data_chiusura_prevista)"
            " VALUES (:c, :a, 0, 1, 0, false, :descrizione, :avvio, :chiusura)",
            {{"c", c.commessa},
             {"a", c.articolo},
             {"descrizione", descrizioneCommessa(risorse)},
             {"avvio", QDateTime(avvio, QTime(0, 0))},
             {"chiusura", QDateTime(chiusura, QTime(0, 0))}});
    // Copies the article's task list to the job order, so both the list and its phase must already
    // be written.
    KvaDBUtils::CreaDistintaCommessaDaArticolo(db, c.commessa, c.articolo, 0);
    // Phase 10 and activity MAN repeat the values of the task list's only phase; change them in
    // both places.
    db.exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, quantita,"
            " percentuale_completamento, data_inizio_prevista, data_fine_prevista, codice_attivita)"
            " VALUES (CAST(get_next_id('id_bolla_lavoro', CAST(extract(year FROM now()) AS int4)) AS text),"
            "  :c, 10, 1, 0, :avvio, :chiusura, 'MAN')",
            {{"c", c.commessa}, {"avvio", avvio}, {"chiusura", chiusura}});
    // Reached only if every step went through; an exception earlier skips the commit.
    uow.commit();
    return c;
}

}  // namespace manutenzioneStraordinaria
