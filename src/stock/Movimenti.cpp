/*
 * Turns stock movements and their headers into SQL, and reads the causals and costs those rows
 * need. The header id comes first, from nuovaTestata(); aggiornaTestata() then fills the header
 * in, and the rows carry its id. inserisciMovimento() writes the quantity with the sign it is
 * given, so a load or unload goes through quantitaConSegno() beforehand, while
 * inserisciTrasferimento() sets both signs itself. No state is kept between calls: what links them
 * is the connection and the header id.
 */
#include "stock/Movimenti.h"
#include "db/Connection.h"
#include "shared_units/KvaDBUtils.h"

namespace movimenti {

namespace {

QVariant movimentiDecimale(const Decimal& d) { return QVariant::fromValue(d); }

QVariant movimentiCosto(const Decimal& d) { return movimentiDecimale(RoundTo4Decimals(d)); }

QVariant movimentiNullabile(const QVariant& v) { return v.isValid() ? v : QVariant(); }

}  // namespace

// Blanks and case in caricoScarico don't matter, so " s " is a Scarico. Other text, the empty one
// included, gives Nessuno.
TipoCausale tipoCausale(const QString& caricoScarico, bool contropartita) {
    if (contropartita) return TipoCausale::Trasferimento;
    const QString cs = caricoScarico.trimmed().toUpper();
    if (cs == QLatin1String("C")) return TipoCausale::Carico;
    if (cs == QLatin1String("S")) return TipoCausale::Scarico;
    return TipoCausale::Nessuno;
}

TipoCausale leggiTipoCausale(Connection& db, const QString& codiceCausale) {
    // The coalesce turns a NULL contropartita into false, so such a causal is judged by
    // carico_scarico alone.
    const RowSet rs = db.query("SELECT carico_scarico, coalesce(contropartita, false) AS contropartita"
                               " FROM causali WHERE codice_causale = :codice",
                               {{"codice", codiceCausale}});
    if (rs.isEmpty()) return TipoCausale::Nessuno;
    return tipoCausale(rs.at(0, "carico_scarico").asString(), rs.at(0, "contropartita").asBoolean());
}

Decimal quantitaConSegno(TipoCausale tipo, const Decimal& quantita) {
    switch (tipo) {
    // The incoming sign is dropped first: -5 and 5 both give 5 for a Carico and -5 for a Scarico,
    // so applying the function twice changes nothing.
    case TipoCausale::Carico: return quantita.abs();
    case TipoCausale::Scarico:
    case TipoCausale::Trasferimento: return -quantita.abs();
    case TipoCausale::Nessuno: break;
    }
    return quantita;
}

Costi leggiCosti(Connection& db, const QString& codiceArticolo, const QVariant& revisione) {
    // The row without revision is looked up as -1: a NULL :revisione goes through the coalesce
    // because a comparison with NULL would match no row.
    const RowSet rs = db.query(
        "SELECT costo_ultimo_mp, costo_ultimo_mo, costo_ultimo_oh_fisso, costo_ultimo_oh_variabile,"
        " costo_standard_mp, costo_standard_mo, costo_standard_oh_fisso, costo_standard_oh_variabile"
        " FROM costi_x_articolo WHERE codice_articolo = :articolo"
        " AND revisione_articolo = coalesce(CAST(:revisione AS integer), -1)",
        {{"articolo", codiceArticolo}, {"revisione", movimentiNullabile(revisione)}});
    Costi c;
    if (rs.isEmpty()) return c;
    auto d = [&rs](const char* colonna) { return rs.at(0, QString::fromLatin1(colonna)).asDecimal(); };
    c.ultimoMp = d("costo_ultimo_mp");
    c.ultimoMo = d("costo_ultimo_mo");
    c.ultimoOhFisso = d("costo_ultimo_oh_fisso");
    c.ultimoOhVariabile = d("costo_ultimo_oh_variabile");
    c.standardMp = d("costo_standard_mp");
    c.standardMo = d("costo_standard_mo");
    c.standardOhFisso = d("costo_standard_oh_fisso");
    c.standardOhVariabile = d("costo_standard_oh_variabile");
    return c;
}

int nuovaTestata(Connection& db) { return KvaDBUtils::GetNextIdMovimento(db); }

void aggiornaTestata(Connection& db, int idMovimentoInterno, const QDateTime& dataEOra, const QString& note,
                     bool manuale) {
    // An UPDATE that matches no id changes nothing, so a new header must first exist through
    // nuovaTestata(). All three fields are overwritten: pass the current note again to keep it.
    db.exec("UPDATE movimenti_interni SET movimento_manuale = :manuale, data_e_ora = :data, note = :note"
            " WHERE id_movimento_interno = :id",
            {{"manuale", manuale}, {"data", dataEOra}, {"note", note}, {"id", idMovimentoInterno}});
}

int eliminaMovimentiTestata(Connection& db, int idMovimentoInterno) {
    return db.exec("DELETE FROM movimenti_magazzino WHERE id_movimento_interno = :id",
                   {{"id", idMovimentoInterno}});
}

void eliminaTestata(Connection& db, int idMovimentoInterno) {
    // Rows go before their header, so that no movement is left with the id of a header already
    // gone.
    eliminaMovimentiTestata(db, idMovimentoInterno);
    db.exec("DELETE FROM movimenti_interni WHERE id_movimento_interno = :id", {{"id", idMovimentoInterno}});
}

qint64 inserisciMovimento(Connection& db, const RigaMovimento& r) {
    // The keys are the placeholder names of the INSERT below. An invalid date becomes NULL, which
    // the statement replaces with now(); in PostgreSQL that is the start of the transaction, so
    // undated rows of one save share the same time. A null causal code is swapped for an empty
    // text that isn't null, to keep NULL out of the column.
    const Params p{
        {"articolo", r.codiceArticolo},
        {"revisione", movimentiNullabile(r.revisioneArticolo)},
        {"data", r.dataEOra.isValid() ? QVariant(r.dataEOra) : QVariant()},
        {"causale", r.codiceCausale.isNull() ? QString(QLatin1String("")) : r.codiceCausale},
        {"magazzino", r.codiceMagazzino},
        {"quantita", movimentiDecimale(r.quantita)},
        {"testata", r.idMovimentoInterno > 0 ? QVariant(r.idMovimentoInterno) : QVariant()},
        {"riga", movimentiNullabile(r.rigaDocumento)},
        {"lotto", movimentiNullabile(r.idLottoMateriale)},
        {"sn", movimentiNullabile(r.sn)},
        {"fase", movimentiNullabile(r.fase)},
        {"commessa", movimentiNullabile(r.codiceCommessa)},
        {"operatore", movimentiNullabile(r.idOperatore)},
        {"soggetto", movimentiNullabile(r.codiceSoggetto)},
        {"vendita", movimentiNullabile(r.idVenditaDiretta)},
        {"ddt_ingresso", movimentiNullabile(r.idDDTIngresso)},
        {"ordine_fornitore", movimentiNullabile(r.idOrdineFornitore)},
        {"ordine_cliente", movimentiNullabile(r.idOrdineCliente)},
        {"ddt_uscita", movimentiNullabile(r.idDDTUscita)},
        {"lavorazione", movimentiNullabile(r.idLavorazione)},
        {"articolo_padre", movimentiNullabile(r.codiceArticoloPadre)},
        {"revisione_padre", movimentiNullabile(r.revisioneArticoloPadre)},
        {"nc_rilevata", movimentiNullabile(r.idNcRilevata)},
        {"variante", movimentiNullabile(r.codiceVariante)},
        {"variante_extra", movimentiNullabile(r.codiceVarianteExtra)},
        {"vincolo", movimentiNullabile(r.codiceVincoloDiMagazzino)},
        {"ump", movimentiCosto(r.costi.ultimoMp)},
        {"umo", movimentiCosto(r.costi.ultimoMo)},
        {"uohf", movimentiCosto(r.costi.ultimoOhFisso)},
        {"uohv", movimentiCosto(r.costi.ultimoOhVariabile)},
        {"smp", movimentiCosto(r.costi.standardMp)},
        {"smo", movimentiCosto(r.costi.standardMo)},
        {"sohf", movimentiCosto(r.costi.standardOhFisso)},
        {"sohv", movimentiCosto(r.costi.standardOhVariabile)},
    };
    // Columns and VALUES pair up by position, placeholders and Params by name: a new column needs
    // an entry in all three, at the same place in the first two.
    return db.scalar<qint64>(
        "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_causale,"
        " codice_magazzino, quantita_movimento, id_movimento_interno, riga_documento, id_lotto_materiale, sn,"
        " fase, codice_commessa, id_operatore, codice_soggetto, id_vendita_diretta,"
        " id_ddt_ingresso, id_ordine_fornitore, id_ordine_cliente, id_ddt_uscita, id_lavorazione,"
        " codice_articolo_padre, revisione_articolo_padre, id_nc_rilevata, codice_variante, codice_variante_extra,"
        " codice_vincolo_di_magazzino,"
        " costo_ultimo_mp, costo_ultimo_mo, costo_ultimo_oh_fisso, costo_ultimo_oh_variabile,"
        " costo_standard_mp, costo_standard_mo, costo_standard_oh_fisso, costo_standard_oh_variabile)"
        " VALUES (:articolo, :revisione, coalesce(CAST(:data AS timestamp), now()), :causale,"
        " :magazzino, :quantita, :testata, :riga, :lotto, :sn,"
        " :fase, :commessa, :operatore, :soggetto, :vendita,"
        " :ddt_ingresso, :ordine_fornitore, :ordine_cliente, :ddt_uscita, :lavorazione,"
        " :articolo_padre, :revisione_padre, :nc_rilevata, :variante, :variante_extra, :vincolo,"
        " :ump, :umo, :uohf, :uohv, :smp, :smo, :sohf, :sohv)"
        " RETURNING id_movimento_magazzino",
        p);
}

void inserisciTrasferimento(Connection& db, const RigaMovimento& riga, const QString& magazzinoDestinazione) {
    // Both rows are copies of riga that differ only in warehouse and sign: 5 from A to B gives -5
    // in A and 5 in B, and a riga.quantita of -5 gives the same. The shared riga_documento
    // matters, since movimenti_interni::carica() uses it to join the two rows again.
    RigaMovimento uscita = riga;
    uscita.quantita = -riga.quantita.abs();
    inserisciMovimento(db, uscita);
    RigaMovimento entrata = riga;
    entrata.codiceMagazzino = magazzinoDestinazione;
    entrata.quantita = riga.quantita.abs();
    inserisciMovimento(db, entrata);
}

// Call it on the connection that will write the movements, since the pause belongs to that
// connection's transaction and not to this process.
void sospendiTrigger(Connection& db) { db.exec("SELECT sospendi_trigger_movimenti()"); }

void riattivaTrigger(Connection& db) { db.exec("SELECT riattiva_trigger_movimenti()"); }

}  // namespace movimenti
