/*
 * Keeps the non-conformities found on an incoming delivery note: loads them into a row set, adds
 * rows by copy, by drop or by comparing the note's lines with their order, and writes them back.
 * New rows pass through Accoda and live only in `lista` until RegistraNonConformita gives them
 * report, number and key and applies the changes. A row has a number within its report (id_nc),
 * which copies may share, and a key of its own (id_nc_rilevata). ControllaCodici is a separate
 * check that RegistraNonConformita does not call.
 */
#include "purchasing/receipt/NonConformitaDDT.h"
#include "core/grid/MimeRegistro.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "shared_units/KvaDBUtils.h"

namespace nc_ddt {

namespace {

// Null, invalid and whitespace-only values all count as blank.
bool ncVuoto(const QVariant& v) { return v.isNull() || !v.isValid() || Campo(v).asString().trimmed().isEmpty(); }

// Does not trim: a text of spaces is kept as it is, though ncVuoto would call it blank.
QVariant ncTestoONull(const QString& testo) { return testo.isEmpty() ? QVariant() : QVariant(testo); }

}  // namespace

// ---- the list ---------------------------------------------------------------------------

RowSet CaricaLista(Connection& db, int idDDT) {
    // xmin changes whenever PostgreSQL writes a new version of the row; the check in SqlLista
    // reads it again under the same name, versione. `hint` and `tipononconformita` are empty
    // columns where Accoda puts a proposal's reason and type; they are not stored and are blank
    // again after a reload. Report and article are inner joins, so a row lacking either is not
    // listed, while code and operator may be missing.
    return db.query("SELECT nc.*, CAST(nc.xmin AS text) AS versione, a.descrizione_articolo,"
                    "       CAST(cnc.descrizione_nc AS varchar(200)) AS dnc,"
                    "       CAST('' AS varchar(50)) AS hint, CAST('' AS varchar(50)) AS tipononconformita,"
                    "       r.responsabile_rilevazione,"
                    "       o.nome_operatore || ' ' || o.cognome_operatore AS nome_rilevatore"
                    "  FROM non_conformita_rilevate nc"
                    "  JOIN rapporti_nc r ON r.id_rnc = nc.id_rnc"
                    "  JOIN articoli a ON a.codice_articolo = nc.codice_articolo"
                    "  LEFT JOIN codifica_non_conformita cnc ON cnc.codice_nc = nc.codice_nc"
                    "  LEFT JOIN operatori o ON o.id_operatore = r.responsabile_rilevazione"
                    " WHERE nc.id_ddt_ingresso = :id_ddt_ingresso"
                    " ORDER BY nc.id_rnc, nc.id_nc, nc.id_nc_rilevata",
                    {{"id_ddt_ingresso", idDDT}});
}

// The statements leave out what the list shows from joined tables, such as the article's
// description and the operator's name. A new stored column must be added to both the INSERT and
// the UPDATE, and to Accoda if new rows should carry it.
UpdateSql SqlLista() {
    UpdateSql s;
    s.insertSql =
        "INSERT INTO non_conformita_rilevate (id_nc_rilevata, id_rnc, id_nc, data_ora_rilevazione, codice_nc,"
        "  descrizione_nc, codice_articolo, revisione_articolo, quantita, codice_origine_nc, numero_riga,"
        "  id_lotto_materiale, codice_magazzino, chiusa, id_ddt_ingresso, id_ordine_fornitore, codice_soggetto, sn,"
        "  lotto_produzione)"
        " VALUES (:id_nc_rilevata, :id_rnc, :id_nc, :data_ora_rilevazione, :codice_nc, :descrizione_nc,"
        "  :codice_articolo, :revisione_articolo, :quantita, :codice_origine_nc, :numero_riga, :id_lotto_materiale,"
        "  :codice_magazzino, :chiusa, :id_ddt_ingresso, :id_ordine_fornitore, :codice_soggetto, :sn,"
        "  :lotto_produzione)";
    s.modifySql =
        "UPDATE non_conformita_rilevate SET id_rnc = :id_rnc, id_nc = :id_nc,"
        "  data_ora_rilevazione = :data_ora_rilevazione, codice_nc = :codice_nc, descrizione_nc = :descrizione_nc,"
        "  codice_articolo = :codice_articolo, revisione_articolo = :revisione_articolo, quantita = :quantita,"
        "  codice_origine_nc = :codice_origine_nc, numero_riga = :numero_riga,"
        "  id_lotto_materiale = :id_lotto_materiale, codice_magazzino = :codice_magazzino, chiusa = :chiusa,"
        "  id_ddt_ingresso = :id_ddt_ingresso, id_ordine_fornitore = :id_ordine_fornitore,"
        "  codice_soggetto = :codice_soggetto, sn = :sn, lotto_produzione = :lotto_produzione"
        " WHERE id_nc_rilevata = :OLD_id_nc_rilevata";
    s.deleteSql = "DELETE FROM non_conformita_rilevate WHERE id_nc_rilevata = :OLD_id_nc_rilevata";
    // The quality window evaluates and closes the same rows.
    s.controlloSql = "SELECT CAST(xmin AS text) AS versione FROM non_conformita_rilevate"
                     " WHERE id_nc_rilevata = :OLD_id_nc_rilevata FOR UPDATE";
    return s;
}

// Closing wins over the code: a closed row gives 2 even without one. An open row gives 0 while its
// code is blank and 1 once it has one.
int StatoNc(const RowSet& lista, int riga) {
    if (lista.at(riga, "chiusa").asBoolean()) return 2;
    return ncVuoto(lista.value(riga, "codice_nc")) ? 0 : 1;
}

// Takes the numbers of StatoNc; a value other than 1 or 2 gets the text of 0.
QString DescrizioneStato(int stato) {
    switch (stato) {
    case 2: return QStringLiteral("NC Chiusa");
    case 1: return QStringLiteral("Disposizioni Non Assegnate");
    default: return QStringLiteral("NC non assegnata");
    }
}

// The left join keeps a note that has no operator in charge. The name is NULL then, and also when
// either half of it is, since || with NULL gives NULL.
DatiNota LeggiNota(Connection& db, int idDDT) {
    const RowSet r = db.query("SELECT d.codice_soggetto, d.responsabile_carico,"
                              "       o.nome_operatore || ' ' || o.cognome_operatore AS nome"
                              "  FROM ddt_ingresso d"
                              "  LEFT JOIN operatori o ON o.id_operatore = d.responsabile_carico"
                              " WHERE d.id_ddt_ingresso = :id_ddt_ingresso",
                              {{"id_ddt_ingresso", idDDT}});
    // A note that is not found gives a default DatiNota instead of an error.
    if (r.isEmpty()) return {};
    return {r.at(0, "codice_soggetto").asString(), r.value(0, "responsabile_carico"), r.at(0, "nome").asString()};
}

// ---- new rows ---------------------------------------------------------------------------

int Accoda(RowSet& lista, const NuovaNonConformita& n) {
    // The number and the report may still be null here. The key, the supplier and the warehouse
    // are not set at all: RegistraNonConformita fills them when it writes.
    const int r = lista.appendRow();
    lista.setValue(r, "id_nc", n.idNc);
    lista.setValue(r, "id_rnc", n.idRnc);
    lista.setValue(r, "id_ddt_ingresso", n.idDDT);
    lista.setValue(r, "numero_riga", n.numeroRiga);
    // A blank order id becomes NULL, so a line without an order does not send an empty text to
    // that column.
    lista.setValue(r, "id_ordine_fornitore", ncVuoto(n.idOrdineFornitore) ? QVariant() : n.idOrdineFornitore);
    lista.setValue(r, "codice_articolo", n.codiceArticolo);
    lista.setValue(r, "descrizione_articolo", n.descrizioneArticolo);
    lista.setValue(r, "revisione_articolo", n.revisioneArticolo);
    lista.setValue(r, "quantita", n.quantita);
    lista.setValue(r, "hint", n.hint);
    lista.setValue(r, "tipononconformita", n.tipo);
    lista.setValue(r, "nome_rilevatore", ncTestoONull(n.nomeRilevatore));
    lista.setValue(r, "codice_origine_nc", ncTestoONull(n.origine));
    lista.setValue(r, "data_ora_rilevazione", n.rilevazione);
    lista.setValue(r, "chiusa", false);
    return r;
}

// Values are compared as text, so 12 read from the database matches "12" held as a string. Rows
// added but not yet saved count too.
bool HaRigaPer(const RowSet& lista, const QVariant& idDDT, const QVariant& numeroRiga) {
    for (int r = 0; r < lista.rowCount(); ++r)
        if (Campo(lista.value(r, "id_ddt_ingresso")).asString() == Campo(idDDT).asString() &&
            Campo(lista.value(r, "numero_riga")).asString() == Campo(numeroRiga).asString())
            return true;
    return false;
}

// The copy keeps id_nc, so Numera leaves it the original's number: a copy of number 3 is also 3.
// If the original has no number yet, the two later get different ones. Code, warehouse and closure
// are not carried over, so the copy starts open and without a code, with the note's operator and
// the time `adesso`.
int Duplica(RowSet& lista, int riga, const QVariant& idRnc, const DatiNota& nota, const QDateTime& adesso) {
    NuovaNonConformita n;
    n.idNc = lista.value(riga, "id_nc");
    n.idRnc = idRnc;
    n.idDDT = lista.value(riga, "id_ddt_ingresso");
    n.numeroRiga = lista.value(riga, "numero_riga");
    n.idOrdineFornitore = lista.value(riga, "id_ordine_fornitore");
    n.codiceArticolo = lista.value(riga, "codice_articolo");
    n.descrizioneArticolo = lista.value(riga, "descrizione_articolo");
    n.revisioneArticolo = lista.value(riga, "revisione_articolo");
    n.quantita = lista.value(riga, "quantita");
    n.hint = lista.at(riga, "hint").asString();
    n.nomeRilevatore = nota.nomeResponsabile;
    n.origine = nota.soggetto;
    n.rilevazione = adesso;
    return Accoda(lista, n);
}

// Returns how many rows were added. Lines already in the list are not looked for, so dropping a
// line again adds another row; Proponi, by contrast, skips them.
int AccodaRigheNota(RowSet& lista, const PayloadRegistro& payload, int idDDT, const QVariant& idRnc,
                    const DatiNota& nota, const QDateTime& adesso) {
    int aggiunte = 0;
    for (int i = 0; i < payload.righe.size(); ++i) {
        // Rows without an article are passed over and not counted.
        if (ncVuoto(payload.valore(i, "codice_articolo"))) continue;
        NuovaNonConformita n;
        n.idRnc = idRnc;
        n.idDDT = idDDT;
        n.numeroRiga = payload.valore(i, "numero_riga");
        n.idOrdineFornitore = payload.valore(i, "id_ordine_fornitore");
        n.codiceArticolo = payload.valore(i, "codice_articolo");
        n.descrizioneArticolo = payload.valore(i, "descrizione_articolo");
        n.revisioneArticolo = payload.valore(i, "revisione_articolo");
        n.quantita = payload.valore(i, "quantita");
        n.nomeRilevatore = nota.nomeResponsabile;
        n.origine = nota.soggetto;
        n.rilevazione = adesso;
        Accoda(lista, n);
        ++aggiunte;
    }
    return aggiunte;
}

// ---- proposals --------------------------------------------------------------------------

std::optional<Proposta> ValutaRiga(const RigaDaVerificare& riga) {
    // With no open line on the order there is nothing to compare against, so nothing is proposed.
    // A delivery line without an order ends here too.
    if (!riga.ordineConRigheAperte) return std::nullopt;
    // The order has open lines but none for this article, so the whole delivered quantity is
    // proposed.
    if (!riga.quantitaInOrdine) return Proposta{MotivoArticoloNonInOrdine, TipoArticoloDiverso, riga.quantita};
    // quantita > line × tolerance / 100 + line, without a division.
    const Decimal linea = *riga.quantitaInOrdine;
    // With 100 ordered and a tolerance of 5, 105 delivered gives 10500 against 10500 and passes;
    // 106 gives 10600 and is proposed.
    if (riga.quantita * Decimal(100) <= linea * (Decimal(100) + riga.tolleranza)) return std::nullopt;
    // The proposed quantity is the excess over the order, not over the tolerance: 106 against 100
    // gives 6.
    return Proposta{MotivoQuantitaSuperiore, TipoQuantitaDiversa, riga.quantita - linea};
}

// The LIMIT 1 subqueries keep a delivery line from being repeated when its article is on several
// open order lines; the one with the lowest number is compared. ON true keeps the line when they
// find nothing: quantita_ordine is then NULL and the tolerance 0. The tolerance is the note's
// supplier's, from the row marked principale if there is one. A revision of -1 is returned as
// NULL.
RowSet RigheDaVerificare(Connection& db, int idDDT) {
    return db.query(
        "SELECT r.numero_riga, r.codice_articolo, a.descrizione_articolo, nullif(r.revisione_articolo, -1)"
        "       AS revisione_articolo, r.quantita, r.id_ordine_fornitore,"
        "       EXISTS (SELECT 1 FROM ordini_fornitori_righe o"
        "                WHERE o.id_ordine_fornitore = r.id_ordine_fornitore AND o.stato_riga = 0) AS ordine_aperto,"
        "       l.quantita AS quantita_ordine, coalesce(t.tolleranza_percent, 0) AS tolleranza"
        "  FROM ddt_ingresso_righe r"
        "  JOIN ddt_ingresso d ON d.id_ddt_ingresso = r.id_ddt_ingresso"
        "  LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        "  LEFT JOIN LATERAL (SELECT o.quantita FROM ordini_fornitori_righe o"
        "                      WHERE o.id_ordine_fornitore = r.id_ordine_fornitore AND o.stato_riga = 0"
        "                        AND o.codice_articolo = r.codice_articolo"
        "                      ORDER BY o.numero_riga LIMIT 1) l ON true"
        "  LEFT JOIN LATERAL (SELECT x.tolleranza_percent FROM articoli_x_fornitore x"
        "                      WHERE x.codice_articolo = r.codice_articolo AND x.codice_soggetto = d.codice_soggetto"
        "                      ORDER BY coalesce(x.principale, false) DESC, x.codice_marca LIMIT 1) t ON true"
        " WHERE r.id_ddt_ingresso = :id_ddt_ingresso"
        " ORDER BY r.numero_riga",
        {{"id_ddt_ingresso", idDDT}});
}

// Can be repeated on the same list: a line that already has a row there, for whatever reason, is
// skipped and not counted. The database is only read; the new rows wait in `lista`.
int Proponi(Connection& db, RowSet& lista, int idDDT, const QVariant& idRnc, const DatiNota& nota,
            const QDateTime& adesso) {
    const RowSet righe = RigheDaVerificare(db, idDDT);
    int aggiunte = 0;
    for (int r = 0; r < righe.rowCount(); ++r) {
        RigaDaVerificare v;
        v.ordineConRigheAperte = righe.at(r, "ordine_aperto").asBoolean();
        // NULL must remain an empty optional, which ValutaRiga reads as an article not on the
        // order; a converted value would be compared as a quantity.
        if (!righe.value(r, "quantita_ordine").isNull())
            v.quantitaInOrdine = righe.at(r, "quantita_ordine").asDecimal();
        v.tolleranza = righe.at(r, "tolleranza").asDecimal();
        v.quantita = righe.at(r, "quantita").asDecimal();
        const std::optional<Proposta> p = ValutaRiga(v);
        if (!p || HaRigaPer(lista, idDDT, righe.value(r, "numero_riga"))) continue;
        NuovaNonConformita n;
        n.idRnc = idRnc;
        n.idDDT = idDDT;
        n.numeroRiga = righe.value(r, "numero_riga");
        n.idOrdineFornitore = righe.value(r, "id_ordine_fornitore");
        n.codiceArticolo = righe.value(r, "codice_articolo");
        n.descrizioneArticolo = righe.value(r, "descrizione_articolo");
        n.revisioneArticolo = righe.value(r, "revisione_articolo");
        // This is the proposal's quantity, which for an excess is smaller than the delivered one.
        n.quantita = QVariant::fromValue(p->quantita);
        n.hint = p->motivo;
        n.tipo = p->tipo;
        n.nomeRilevatore = nota.nomeResponsabile;
        n.origine = nota.soggetto;
        n.rilevazione = adesso;
        Accoda(lista, n);
        ++aggiunte;
    }
    return aggiunte;
}

// ---- the code chosen for a row ----------------------------------------------------------

bool CodiceNonAmmesso(const QString& tipo, bool necessitaSegregazione) {
    // Refuses a code that requires segregation on the two kinds of row that Proponi creates. The
    // type is not stored, so rows read by CaricaLista have an empty one and are not restricted.
    return necessitaSegregazione && (tipo == TipoArticoloDiverso || tipo == TipoQuantitaDiversa);
}

// ---- writing ----------------------------------------------------------------------------

void ControllaCodici(const RowSet& lista) {
    // Unchanged rows are checked too, and the first blank code stops the check. The message counts
    // from 1, so index 0 is reported as row 1.
    for (int r = 0; r < lista.rowCount(); ++r)
        if (ncVuoto(lista.value(r, "codice_nc"))) throw EKvaValidation(ErroreCodiceRiga + QString::number(r + 1));
}

int Numera(RowSet& lista, int ultimo) {
    // Null and 0 both mean not numbered yet; a number already present is kept. With `ultimo` at 4,
    // a changed list holding null, 3 and 0 becomes 5, 3 and 6, and 6 is returned.
    for (int r = 0; r < lista.rowCount(); ++r) {
        if (lista.stato(r) == RowSet::Stato::Invariata) continue;
        const QVariant id = lista.value(r, "id_nc");
        if (!id.isNull() && Campo(id).asInteger() != 0) continue;
        lista.setValue(r, "id_nc", ++ultimo);
    }
    return ultimo;
}

// The command under which RegistraNonConformita locks the note's row.
const ComandoDocumento RegistrazioneNonConformitaDDT(ingresso_ddt::TipoDDTIngresso,
                                                     QStringLiteral("Registrazione delle non conformità del DdT"));

// Needs an open transaction, since row locks last only until it ends. The order matters: the note
// is locked, the report found or created, the rows numbered from its highest number, then
// completed and written. Returns the report used, which may differ from an `idRnc` passed as 0.
int RegistraNonConformita(Connection& db, RowSet& lista, int idDDT, int idRnc) {
    // The note's row first (the note's save, which this follows, holds it
    // already, as it compared the window's copy): what is read below is read
    // under it.
    RegistrazioneNonConformitaDDT.bloccaSenzaCopia(db, QVariant(idDDT));
    const DatiNota nota = LeggiNota(db, idDDT);
    // Zero or less means that the caller knows no report for this note; the coalesce gives 0 again
    // when the table has none either.
    if (idRnc <= 0) {
        // One report per note, as the direct receipt keeps it: a report
        // another station opened for the note meanwhile is taken.
        idRnc = db.scalar<int>("SELECT coalesce(min(id_rnc), 0) FROM non_conformita_rilevate"
                               " WHERE id_ddt_ingresso = :id_ddt_ingresso",
                               {{"id_ddt_ingresso", idDDT}});
    }
    if (idRnc <= 0) {
        // The report's counter is asked for by year, while the row keys below are taken with 0 as
        // the year. The report is inserted before the rows that refer to it.
        const int anno = KvaDBUtils::GetAnnoEsercizio(db);
        idRnc = Campo(KvaDBUtils::GetNextId(db, QStringLiteral("id_rnc"), anno)).asInteger();
        db.exec("INSERT INTO rapporti_nc(id_rnc,responsabile_rilevazione) VALUES (:id_rnc, :responsabile_rilevazione)",
                {{"id_rnc", idRnc}, {"responsabile_rilevazione", nota.responsabile}});
    } else if (db.exec("UPDATE rapporti_nc SET responsabile_rilevazione =:responsabile_rilevazione"
                       " WHERE id_rnc=:id_rnc",
                       {{"id_rnc", idRnc}, {"responsabile_rilevazione", nota.responsabile}}) != 1) {
        // Deleted by another station since the list was read.
        throw ERecordModificato();
    }
    // The report's row is locked now: its highest number cannot move under us.
    Numera(lista, db.scalar<int>("SELECT coalesce(max(id_nc), 0) FROM non_conformita_rilevate WHERE id_rnc = :id_rnc",
                                 {{"id_rnc", idRnc}}));
    for (int r = 0; r < lista.rowCount(); ++r) {
        const RowSet::Stato stato = lista.stato(r);
        if (stato == RowSet::Stato::Invariata) continue;
        // Only new rows take a key; changed ones keep theirs, by which the UPDATE finds them. The
        // counter called id_nc supplies id_nc_rilevata here, not the column id_nc, which Numera
        // has already set.
        if (stato == RowSet::Stato::Inserita) {
            lista.setValue(r, "id_nc_rilevata",
                           Campo(KvaDBUtils::GetNextId(db, QStringLiteral("id_nc"), 0)).asInteger());
            lista.setValue(r, "id_ddt_ingresso", idDDT);
        }
        // A row read with its report stays in it.
        if (lista.value(r, "id_rnc").isNull()) lista.setValue(r, "id_rnc", idRnc);
        // The supplier is taken from the note again for every row that is not unchanged, replacing
        // what the row had.
        lista.setValue(r, "codice_soggetto", ncTestoONull(nota.soggetto));
        // The warehouse is worked out from article and revision only when blank, so one set
        // earlier is kept.
        if (ncVuoto(lista.value(r, "codice_magazzino")))
            lista.setValue(r, "codice_magazzino",
                           ncTestoONull(KvaDBUtils::GetMagazzinoDistinta(
                               db, lista.at(r, "codice_articolo").asString(),
                               lista.at(r, "revisione_articolo").asInteger())));
        if (lista.value(r, "chiusa").isNull()) lista.setValue(r, "chiusa", false);
    }
    // Comes last because the statements bind the report, number and key settled above.
    lista.applyUpdates(db, SqlLista());
    return idRnc;
}

}  // namespace nc_ddt
