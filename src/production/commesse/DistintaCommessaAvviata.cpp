/*
 * Extends the bill of a launched job order with new phases, giving each its components and a work
 * ticket. conferma drives the writing: it reads the planned dates and the highest component
 * sequence, runs controlla on the lists, then handles the phases one by one in a single unit of
 * work. For each phase the activity row goes in first, because the ticket is built by selecting
 * from it. verificaFase is separate and conferma does not call it, so its rules on phase numbers
 * hold only if the caller has applied them.
 */
#include "production/commesse/DistintaCommessaAvviata.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include "shared_units/KvaDBUtilsProduzione.h"

namespace distintaAvviata {

namespace {

// An empty code is written as NULL.
QVariant avviataCodice(const QString& codice) { return codice.isEmpty() ? QVariant() : QVariant(codice); }

void inserisciFase(Connection& db, const QString& commessa, const NuovaFase& f) {
    const Decimal coefficiente = Decimal::fromDouble(KvaDBUtils::GetCoefficienteConversioneAttivita(db,
                                                                                                    f.codiceAttivita));
    // The typed quantity becomes the stored time: 2 with a coefficient of 60 is stored as 120. A
    // coefficient of zero means no conversion, so 2 stays 2 instead of being wiped out.
    const Decimal tempo = coefficiente.isZero() ? f.quantita : f.quantita * coefficiente;
    db.exec("INSERT INTO attivita_x_commessa(codice_commessa, fase, codice_attivita, descrizione_fase, quantita,"
            " percentuale_uomo, codice_magazzino, codice_classe_risorsa, flag_campionatura)"
            " VALUES (:codice_commessa, :fase, :codice_attivita, :descrizione_fase, :quantita, :percentuale_uomo,"
            " :codice_magazzino, :codice_classe_risorsa, :flag_campionatura)",
            {{"codice_commessa", commessa},
             {"fase", f.fase},
             {"codice_attivita", f.codiceAttivita},
             {"descrizione_fase", f.descrizioneFase},
             {"quantita", QVariant::fromValue(tempo)},
             {"percentuale_uomo", f.percentualeUomoSetup},
             {"codice_magazzino", avviataCodice(f.codiceMagazzino)},
             {"codice_classe_risorsa", avviataCodice(f.codiceClasseRisorsa)},
             {"flag_campionatura", f.faseSaltabile}});
}

// The caller supplies the sequence number and must advance it for each component. Positions and
// notes are written as empty strings, while an empty destination warehouse becomes NULL.
void inserisciComponente(Connection& db, const QString& commessa, const NuovoComponente& c, int sequenza) {
    db.exec("INSERT INTO public.articoli_x_commessa(codice_commessa, codice_articolo, revisione_articolo, fase,"
            " magazzino_destinazione, quantita, posizioni, note, id_sequenza_articolo)"
            " VALUES (:codice_commessa, :codice_articolo, :revisione_articolo, :fase, :magazzino_destinazione,"
            " :quantita, '', '', :id_sequenza_articolo)",
            {{"codice_commessa", commessa},
             {"codice_articolo", c.codiceArticolo},
             {"revisione_articolo", c.revisioneArticolo},
             {"fase", c.fase},
             {"magazzino_destinazione", avviataCodice(c.magazzinoDestinazione)},
             {"quantita", QVariant::fromValue(c.quantita)},
             {"id_sequenza_articolo", sequenza}});
}

// The ticket takes the phase's stored time, as the launch does.
QString inserisciBolla(Connection& db, const QString& commessa, int fase, const QVariant& inizio,
                       const QVariant& fine) {
    // The values are selected from the phase row, so inserisciFase must already have run in the
    // same unit of work; without that row nothing is inserted and no code comes back. The outer
    // join keeps the ticket when the phase has no resource class, leaving its machine NULL. The
    // actual start and end stay NULL, as only planned dates are known.
    return db.scalar<QString>(
        "INSERT INTO public.bolle_di_lavoro(codice_bolla_lavoro, codice_commessa, fase, quantita, codice_gruppo_bolle,"
        " percentuale_completamento, data_inizio_prevista, data_fine_prevista, data_inizio, data_fine,"
        " codice_attivita, codice_risorsa_tecnologica_associata)"
        " SELECT get_next_id('id_bolla_lavoro', CAST(extract(year from current_date) AS int4)), a.codice_commessa,"
        " a.fase, a.quantita, NULL, 0.0, :inizio, :fine, NULL, NULL, a.codice_attivita, k.codice_risorsa_default"
        " FROM attivita_x_commessa a LEFT JOIN classi_risorse_tecnologiche k USING (codice_classe_risorsa)"
        " WHERE a.codice_commessa = :codice_commessa AND a.fase = :fase RETURNING codice_bolla_lavoro",
        {{"inizio", inizio}, {"fine", fine}, {"codice_commessa", commessa}, {"fase", fase}});
}

}  // namespace

void verificaFase(Connection& db, const QString& codiceCommessa, int fase) {
    // Phase 0 stands for work recorded on the job order as a whole, so it cannot be a phase of the
    // bill.
    if (fase == 0) throw EKvaValidation("Impossibile impostare numero di fase a zero");
    RowSet esistente = db.query("SELECT codice_attivita FROM attivita_x_commessa"
                                " WHERE codice_commessa = :codice_commessa AND fase = :fase",
                                {{"codice_commessa", codiceCommessa}, {"fase", fase}});
    if (!esistente.isEmpty())
        throw EKvaValidation("Numero fase " + QString::number(fase) + " è già inserita in distinta con l'attività " +
                             esistente.at(0, "codice_attivita").asString());
    // The inner join keeps only phases whose tickets have at least one work record, and the
    // descending order picks the highest of them. Tickets of phase 0 are left out.
    RowSet lavorata = db.query("SELECT bl.fase, COUNT(la.id_lavorazione) as numero_lavorazioni"
                               " FROM bolle_di_lavoro bl JOIN lavorazioni la ON la.codice_bolla_lavoro ="
                               " bl.codice_bolla_lavoro WHERE bl.codice_commessa = :codice_commessa AND bl.fase > 0"
                               " GROUP BY bl.fase ORDER BY bl.fase DESC LIMIT 1",
                               {{"codice_commessa", codiceCommessa}});
    if (lavorata.isEmpty()) return;
    const int ultima = lavorata.at(0, "fase").asInteger();
    // New phases may only follow the last one worked on. With phases 10, 20 and 30 and work
    // recorded up to 20, 15 is refused and 25 is accepted.
    if (fase <= ultima)
        throw EKvaValidation("Risultano lavorazioni alla fase " + QString::number(ultima) +
                             " non è possibile inserire attività precedenti a tale fase");
}

void controlla(const QList<NuovaFase>& fasi, const QList<NuovoComponente>& componenti) {
    // Components are checked first, so when both lists are wrong the message about quantities is
    // the one shown.
    for (const NuovoComponente& c : componenti)
        if (c.quantita.isZero()) throw EKvaValidation("Ci sono articoli con quantita a zero! Impossibile salvare");
    // conferma converts every phase number to an integer after this check and relies on it being
    // present.
    for (const NuovaFase& f : fasi)
        if (Campo(f.fase).isNull())
            throw EKvaValidation("Ci sono attività che non ha un numero di fase definito! Impossibile salvare");
}

QStringList conferma(Connection& db, const QString& codiceCommessa, const QList<NuovaFase>& fasi,
                     const QList<NuovoComponente>& componenti) {
    RowSet date = db.query("SELECT data_avvio_previsto::date AS inizio, data_chiusura_prevista::date AS fine,"
                           " (SELECT coalesce(max(id_sequenza_articolo), 0) FROM articoli_x_commessa"
                           "   WHERE codice_commessa = :codice_commessa) AS sequenza"
                           " FROM commesse WHERE codice_commessa = :codice_commessa",
                           {{"codice_commessa", codiceCommessa}});
    controlla(fasi, componenti);
    if (date.isEmpty()) throw EKvaError("Errore: Commessa " + codiceCommessa + " inesistente");
    // Holds the last number used, 0 when the job order has no components. It is increased before
    // each insert: from 7, three new components get 8, 9 and 10 across all the phases.
    int sequenza = date.at(0, "sequenza").asInteger();
    QStringList bolle;
    // The refusals of controlla and the missing job order are raised outside this block, so they
    // reach the caller unchanged and the "Errore: " prefix is not added to them a second time.
    try {
        UnitOfWork uow(db);
        for (const NuovaFase& f : fasi) {
            const int fase = Campo(f.fase).asInteger();
            inserisciFase(db, codiceCommessa, f);
            // Components are matched to their phase by number, so one whose number is not among
            // the new phases is not written and uses up no sequence number.
            for (const NuovoComponente& c : componenti)
                if (c.fase == fase) inserisciComponente(db, codiceCommessa, c, ++sequenza);
            bolle << inserisciBolla(db, codiceCommessa, fase, date.value(0, "inizio"), date.value(0, "fine"));
        }
        uow.commit();
    } catch (const EDatabaseError& e) {
        // The database's primary message is preferred because it is the short one; the full text
        // is used when there is none.
        throw EKvaError("Errore: " + (e.campi().primario.isEmpty() ? e.messaggio() : e.campi().primario));
    } catch (const EKvaError& e) {
        throw EKvaError("Errore: " + e.messaggio());
    }
    // The codes follow the order of the phases passed in, one for each.
    return bolle;
}

}  // namespace distintaAvviata
