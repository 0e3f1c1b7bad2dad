/*
 * Launches a job order into production and supports undoing that launch. The path runs through
 * lancia, which opens a unit of work, locks the job order, and then creates the lot, the tickets,
 * the load movement or the serials in that order before committing. The helpers open no
 * transaction of their own, so an exception in any step leaves lancia before the commit. The lot
 * id made first is passed on to the load movement, and one database timestamp serves both.
 */
#include "production/commesse/Staccati.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include "production/commesse/Commesse.h"
#include "shared_units/KvaDBUtilsProduzione.h"

namespace staccati {

namespace {

// The callback is optional: lancia defaults it to an empty std::function, and calling an empty one
// throws std::bad_function_call, so it is tested first.
void tracciaStaccati(const Traccia& t, const QString& testo) {
    if (t) t(testo);
}

}  // namespace

bool esistonoFasi(Connection& db, const QString& codice) {
    // COUNT over no rows still returns one row holding 0, so an unknown job order reads as false
    // rather than as an empty result.
    return db.scalar<bool>("SELECT CASE WHEN COUNT(fase)>0 THEN TRUE ELSE FALSE END AS esiste_fase"
                           " FROM attivita_x_commessa WHERE codice_commessa=:codice_commessa",
                           {{"codice_commessa", codice}});
}

bool snCreatiInProduzione(Connection& db) {
    // The outer coalesce covers two cases, a NULL column and a table without rows, and both read
    // as false. For lancia, false means that the load movement is written and no serials are
    // created.
    return db.scalar<bool>("SELECT coalesce((SELECT sn_creati_in_produzione FROM parametri_aziendali LIMIT 1), false)");
}

int creaLottoCommessa(Connection& db, const QString& codice, const QDateTime& adesso) {
    // The class is LEFT JOINed so that an article without one still gives a row, with genera_sn
    // false. The article join is inner, so an empty result means that the job order or its article
    // was not found.
    RowSet a = db.query("SELECT c.codice_articolo, c.revisione_articolo, c.quantita_totale,"
                        " coalesce(a.tracciabile, false) AS tracciabile, coalesce(cl.genera_sn, false) AS genera_sn"
                        " FROM commesse c JOIN articoli a USING (codice_articolo)"
                        " LEFT JOIN classi_articolo cl USING (codice_classe_articolo)"
                        " WHERE c.codice_commessa = :codice_commessa",
                        {{"codice_commessa", codice}});
    if (a.isEmpty()) throw EKvaError("Commessa " + codice + " inesistente");
    const QString articolo = a.at(0, "codice_articolo").asString();
    // This check precedes the search for an existing lot, so a serialised article that is not
    // traceable is refused even when the job order already has a lot.
    if (a.at(0, "genera_sn").asBoolean() && !a.at(0, "tracciabile").asBoolean())
        throw EKvaValidation("Impossibile Creare Staccati per Commessa Serializzata non Tracciabile\r\n"
                             "Controllare le impostazioni dell'articolo " + articolo);
    // min over no rows is NULL, which coalesce turns into 0, the value used here for "no lot".
    // With several lots, the lowest id is reused and nothing is inserted.
    const int esistente = db.scalar<int>("SELECT coalesce(min(id_lotto_materiale), 0) FROM lotti_materiale"
                                         " WHERE codice_commessa = :codice_commessa",
                                         {{"codice_commessa", codice}});
    if (esistente > 0) return esistente;
    // The id is drawn before the insert so that it can be both stored and returned. Sequence
    // values are not given back on rollback, so an abandoned launch leaves a gap in the lot ids.
    const int id = db.scalar<int>("SELECT nextval('id_lotto_materiale_seq')::int");
    db.exec("INSERT INTO lotti_materiale (id_lotto_materiale, data_e_ora_creazione, codice_articolo,"
            " revisione_articolo, quantita_lotto, codice_commessa, codice_lotto_azienda)"
            " VALUES (:id, now(), :articolo, :revisione, :quantita, :codice_commessa, :lotto_azienda)",
            {{"id", id},
             {"articolo", articolo},
             {"revisione", a.value(0, "revisione_articolo")},
             {"quantita", a.value(0, "quantita_totale")},
             {"codice_commessa", codice},
             {"lotto_azienda", KvaDBUtils::GetCodiceLottoAzienda(db, codice, adesso)}});
    return id;
}

QStringList creaStaccati(Connection& db, const QString& codice) {
    // The UNION adds a fixed phase-0 row, so a BOM with phases 10 and 20 gives three tickets and
    // an empty BOM still gives one. UNION also merges rows equal in all five columns. There is no
    // ORDER BY, so callers cannot rely on the returned codes following phase order.
    RowSet fasi = db.query(
        "SELECT fase,codice_attivita,quantita,codice_classe_risorsa, codice_risorsa_default FROM attivita_x_commessa"
        " LEFT JOIN classi_risorse_tecnologiche USING (codice_classe_risorsa)"
        " WHERE codice_commessa=:codice_commessa UNION SELECT 0 AS fase,NULL AS codice_attivita,0 AS quantita,"
        "NULL AS codice_classe_risorsa, NULL AS codice_risorsa_default",
        {{"codice_commessa", codice}});
    QStringList bolle;
    for (int i = 0; i < fasi.rowCount(); ++i) {
        // A separate code is drawn for each ticket, with the database's current year as argument.
        const QString bolla = Campo(db.scalarValue("SELECT get_next_id('id_bolla_lavoro',CAST(extract(year from"
                                                   " current_timestamp) AS int4))"))
                                  .asString();
        const QString attivita = fasi.at(i, "codice_attivita").asString();
        const QString macchina = fasi.at(i, "codice_risorsa_default").asString();
        // Selecting from commesse lets the ticket take its planned dates from the job order, with
        // the time of day cut off by the cast. Activity and machine are bound as NULL when empty,
        // so the phase-0 row, which has neither, stores NULL and not an empty text.
        db.exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita, quantita,"
                " data_inizio_prevista, data_fine_prevista, codice_risorsa_tecnologica_associata)"
                " SELECT :bolla, c.codice_commessa, :fase, :attivita, :quantita, c.data_avvio_previsto::date,"
                " c.data_chiusura_prevista::date, :macchina FROM commesse c WHERE c.codice_commessa = :codice_commessa",
                {{"bolla", bolla},
                 {"fase", fasi.value(i, "fase")},
                 {"attivita", attivita.isEmpty() ? QVariant() : QVariant(attivita)},
                 {"quantita", fasi.value(i, "quantita")},
                 {"macchina", macchina.isEmpty() ? QVariant() : QVariant(macchina)},
                 {"codice_commessa", codice}});
        bolle << bolla;
    }
    return bolle;
}

void caricaMovimentoCommessa(Connection& db, const QString& codice, int idLotto, const QDateTime& adesso) {
    // The lowest phase of the BOM decides the warehouse. The phase-0 ticket plays no part, because
    // it exists only in bolle_di_lavoro and not in attivita_x_commessa.
    const QString magazzino = db.scalar<QString>("SELECT codice_magazzino FROM attivita_x_commessa"
                                                 " WHERE codice_commessa = :codice_commessa ORDER BY fase LIMIT 1",
                                                 {{"codice_commessa", codice}});
    // Within a launch the lot and tickets are already written at this point; throwing here keeps
    // lancia from reaching its commit.
    if (magazzino.trimmed().isEmpty())
        throw EKvaValidation("Impossibile determinare il magazzino della Prima Fase per la commessa");
    // A lot id of 0 or less is bound as NULL, so the movement then refers to no lot. Article,
    // revision and quantity are read from the job order itself, not passed in.
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino, codice_commessa,"
            " codice_causale, id_lotto_materiale, quantita_movimento, fase, id_movimento_interno, data_e_ora)"
            " SELECT c.codice_articolo, c.revisione_articolo, :magazzino, c.codice_commessa, '800', :lotto,"
            " c.quantita_totale, 0, get_next_id_movimento(), :data_e_ora"
            " FROM commesse c WHERE c.codice_commessa = :codice_commessa",
            {{"magazzino", magazzino},
             {"lotto", idLotto > 0 ? QVariant(idLotto) : QVariant()},
             {"data_e_ora", adesso},
             {"codice_commessa", codice}});
}

QStringList controllaCreazioneStaccati(Connection& db, const QString& codice) {
    const Params p{{"c", codice}};
    QStringList avvisi;
    if (!KvaDBUtils::CommessaHaBolle(db, codice))
        avvisi << "Attenzione:La Creazione degli staccati non ha prodotto bolle di lavoro";
    if (db.scalar<int>("SELECT count(*) FROM attivita_x_commessa WHERE codice_commessa = :c", p) == 0)
        avvisi << "Attenzione:Non sono state prodotte Attività per Commessa";
    if (db.scalar<int>("SELECT count(*) FROM articoli_x_commessa WHERE codice_commessa = :c", p) == 0)
        avvisi << "Attenzione:Non sono stati prodotti Articoli per Commessa:\rcontrollare se la commessa ha articoli"
                  " figli";
    // The counts and sums are scalar subqueries, so the result stays one row per job order however
    // many serials or movements exist. q_sn falls back to 0, while q_mov stays NULL when there is
    // no movement.
    RowSet t = db.query("SELECT c.quantita_totale, (SELECT count(*) FROM sn WHERE codice_commessa = :c) AS n_sn,"
                        " (SELECT coalesce(sum(quantita_per_etichetta), 0) FROM sn WHERE codice_commessa = :c) AS q_sn,"
                        " (SELECT quantita_movimento FROM movimenti_magazzino WHERE codice_commessa = :c"
                        "   ORDER BY id_movimento_magazzino LIMIT 1) AS q_mov"
                        " FROM commesse c WHERE c.codice_commessa = :c",
                        p);
    // Without a job order row there is no total to compare, so only the warnings gathered so far
    // are returned.
    if (t.isEmpty()) return avvisi;
    const Decimal totale = t.at(0, "quantita_totale").asDecimal();
    // The comparison uses the summed label quantities, while the message shows the number of
    // serials. For a total of 100, ten serials of 10 pass; nine give 90 and the warning reports 9
    // SN.
    if (t.at(0, "q_sn").asDecimal() != totale)
        avvisi << "Attenzione:La Commessa ha Generato " + t.at(0, "n_sn").asString() + " SN,\r" +
                      "mentre è di Quantita Totale " + totale.normalized().toString();
    // A NULL quantity means that no movement exists, which is expected when serials are created in
    // production, since lancia then writes no load movement.
    if (!t.at(0, "q_mov").isNull() && t.at(0, "q_mov").asDecimal() != totale)
        avvisi << "Attenzione:La Commessa ha Generato Movimenti Magazzino Per Quantità " +
                      t.at(0, "q_mov").asDecimal().normalized().toString() + "\r" + "Mentre è di Quantita Totale " +
                      totale.normalized().toString();
    return avvisi;
}

// No copy: a launch finds the tickets another launch made once it holds the lock.
const ComandoDocumento ComandoCreaStaccati(commesse::TipoCommessa, QStringLiteral("Crea Staccati"));

EsitoLancio lancia(Connection& db, const QString& codice, const Traccia& traccia) {
    tracciaStaccati(traccia, "MDPrincipale.ZStartTransaction");
    UnitOfWork uow(db);
    // A second window launching the same job order waits here for the first
    // one's commit and then finds its tickets.
    ComandoCreaStaccati.bloccaSenzaCopia(db, QVariant(codice));
    // Uses the same inner joins as creaLottoCommessa, which throws when they find nothing. That is
    // why c.at(0) further down can be read without testing for an empty result.
    RowSet c = db.query("SELECT coalesce(cl.genera_sn, false) AS genera_sn FROM commesse c"
                        " JOIN articoli a USING (codice_articolo)"
                        " LEFT JOIN classi_articolo cl USING (codice_classe_articolo)"
                        " WHERE c.codice_commessa = :codice_commessa",
                        {{"codice_commessa", codice}});
    // Has to run after the lock, otherwise two launches could both find no tickets. creaStaccati
    // makes no such check and would add a second set.
    if (KvaDBUtils::CommessaHaBolle(db, codice))
        throw EKvaValidation("Staccati già creati per la Commessa n° " + codice);
    const QDateTime adesso = db.adesso();
    EsitoLancio esito;
    esito.idLotto = creaLottoCommessa(db, codice, adesso);
    tracciaStaccati(traccia, "->CreaStaccati(" + QString::number(esito.idLotto) + ")");
    esito.bolle = creaStaccati(db, codice);
    const bool snInProduzione = snCreatiInProduzione(db);
    // The load movement and the serials exclude each other: this runs only when serials are not
    // created in production, and the serial branch below only when they are.
    if (!snInProduzione) caricaMovimentoCommessa(db, codice, esito.idLotto, adesso);
    db.exec("UPDATE commesse SET commessa_confermata = true WHERE codice_commessa = :codice_commessa",
            {{"codice_commessa", codice}});
    // Both the article class and the company setting must ask for serials. The checks run before
    // the commit on the same connection, so they see the rows just written; on the other paths
    // avvisi stays empty.
    if (c.at(0, "genera_sn").asBoolean() && snInProduzione) {
        tracciaStaccati(traccia, "(CommessaPerSerializzati) AND (MDPrincipale.GestioneSN)");
        db.exec("SELECT crea_sn_per_commessa(:codice_commessa)", {{"codice_commessa", codice}});
        esito.avvisi = controllaCreazioneStaccati(db, codice);
    }
    tracciaStaccati(traccia, "MDPrincipale.ZCommit");
    uow.commit();
    return esito;
}

int lavorazioniInCorso(Connection& db, const QString& codice) {
    // Work in progress is tied to a ticket and not to the job order, hence the join. Once the
    // tickets are deleted this count is 0, so it is only meaningful before eliminaStaccati.
    return db.scalar<int>("SELECT count(*) FROM lavorazioni_in_corso JOIN bolle_di_lavoro USING (codice_bolla_lavoro)"
                          " WHERE codice_commessa = :codice_commessa",
                          {{"codice_commessa", codice}});
}

int lavorazioniRegistrate(Connection& db, const QString& codice) {
    // Follows the same ticket join as lavorazioniInCorso, but over recorded work, and likewise
    // depends on the tickets still being there.
    return db.scalar<int>("SELECT count(*) FROM lavorazioni JOIN bolle_di_lavoro USING (codice_bolla_lavoro)"
                          " WHERE codice_commessa = :codice_commessa",
                          {{"codice_commessa", codice}});
}

void eliminaStaccati(Connection& db, const QString& codice) {
    // The deletion is left entirely to the database function. Neither work count is consulted here
    // and no unit of work is opened, so both are up to the caller.
    db.exec("SELECT elimina_staccati_commessa(:codiceCommessa)", {{"codiceCommessa", codice}});
}

Decimal leggiQuantita(const QString& testo) {
    QString t = testo.trimmed();
    // Turns "12,5" into "12.5". Thousands separators are not removed: "1.234,50" reaches tryParse
    // as "1.234.50".
    t.replace(',', '.');
    Decimal d;
    // The message quotes the text as typed, before trimming and comma replacement. Sign and range
    // are not checked here.
    if (t.isEmpty() || !Decimal::tryParse(t, d)) throw EKvaError("'" + testo + "' non è un valore numerico valido");
    return d;
}

}  // namespace staccati
