/*
 * Lists the goods received on a delivery note and undoes, repeats, relabels or confirms them. A
 * VoceIngresso describes the entry for the removal, the clone and the reprint, and the
 * tracciabilita value decides the route. Removal, clone and confirmation lock the note through
 * BloccaDDTPerIngresso inside their UnitOfWork, before they write. The shared state is
 * movimenti_magazzino: the removals find a step's rows as InserisciArticolo wrote them, and the
 * confirmation sums them into the note's rows.
 */
#include "purchasing/ingresso_materiali/ElencoIngressi.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "stock/Movimenti.h"

namespace ingresso_materiali {

namespace {

// A null revision (no revision on the line) lists every revision.
QVariant eliRevisione(const QVariant& revisione) {
    // The queries test this value with IS NULL, so a null switches their revision filter off.
    return revisione.isValid() && !revisione.isNull() ? QVariant(revisione.toInt()) : QVariant();
}

// A step from the intake area writes two movements with this causal in one group, out of the area
// and into the warehouse. Deleting by group takes both, so neither side is left alone.
void eliEliminaPerGruppo(Connection& db, const VoceIngresso& v) {
    db.exec("DELETE FROM movimenti_magazzino"
            " WHERE id_ddt_ingresso = :ddt AND id_movimento_interno = :gruppo AND codice_causale = :causale",
            {{"ddt", v.idDDT}, {"gruppo", v.idMovimentoInterno}, {"causale", ingresso_ddt::CausaleIngresso}});
}

// Goes by serial number, not by group. The article is part of the key because ControllaSNLibero
// checks a serial per article, so two articles on one note may carry the same number.
void eliEliminaSN(Connection& db, const VoceIngresso& v) {
    db.exec("DELETE FROM movimenti_magazzino"
            " WHERE id_ddt_ingresso = :ddt AND sn = :sn AND codice_articolo = :articolo AND codice_causale = :causale",
            {{"ddt", v.idDDT}, {"sn", v.sn.toInt()}, {"articolo", v.codiceArticolo},
             {"causale", ingresso_ddt::CausaleIngresso}});
}

// A merged lot holds several steps: only the last one to go takes the lot
// (and its attributes) with it; before that the lot gives back what the
// removed step added. A lot of an earlier note stays as it is.
void eliEliminaLotto(Connection& db, const VoceIngresso& v) {
    // FOR UPDATE holds the lot row until the transaction ends, so another station cannot change
    // its quantity or delete it between the checks and the writes below.
    const int lotto = v.idLotto.toInt();
    const RowSet proprio = db.query(
        "SELECT id_ddt_ingresso = :ddt AS del_ddt FROM lotti_materiale WHERE id_lotto_materiale = :lotto FOR UPDATE",
        {{"ddt", v.idDDT}, {"lotto", lotto}});
    // An entry without a group number falls back on the group of the lot's earliest movement on
    // this note.
    int gruppo = v.idMovimentoInterno;
    if (gruppo == 0)
        gruppo = db.scalar<int>("SELECT id_movimento_interno FROM movimenti_magazzino"
                                " WHERE id_ddt_ingresso = :ddt AND id_lotto_materiale = :lotto"
                                " ORDER BY id_movimento_magazzino LIMIT 1",
                                {{"ddt", v.idDDT}, {"lotto", lotto}});
    // Read before the delete, which removes the rows it sums. Only the positive side outside the
    // intake area counts: a step of 10 on a traceable line writes -10, +10 and -10 in the area and
    // +10 in the warehouse, and gives 10 here, not 20.
    const Decimal ricevuto = db.scalar<Decimal>(
        "SELECT coalesce(sum(quantita_movimento), 0) FROM movimenti_magazzino"
        " WHERE id_ddt_ingresso = :ddt AND id_movimento_interno = :gruppo AND id_lotto_materiale = :lotto"
        "   AND codice_magazzino <> :area AND quantita_movimento > 0",
        {{"ddt", v.idDDT}, {"gruppo", gruppo}, {"lotto", lotto}, {"area", ingresso_ddt::MagazzinoIngresso}});
    // No causal in this filter, unlike the other two removals: the intake-area pair written with
    // the note's own causal goes as well.
    db.exec("DELETE FROM movimenti_magazzino WHERE id_ddt_ingresso = :ddt AND id_movimento_interno = :gruppo",
            {{"ddt", v.idDDT}, {"gruppo", gruppo}});
    if (proprio.isEmpty() || !proprio.at(0, "del_ddt").asBoolean()) return;
    // Asked after the delete, so it sees only movements outside the removed step, on whatever
    // note.
    const bool usato = db.scalar<bool>(
        "SELECT EXISTS (SELECT 1 FROM movimenti_magazzino WHERE id_lotto_materiale = :lotto)", {{"lotto", lotto}});
    if (usato) {
        // Steps of 10 and 5 merged into one lot make 15; removing the step of 5 leaves 10.
        db.exec("UPDATE lotti_materiale SET quantita_lotto = quantita_lotto - :quantita"
                " WHERE id_lotto_materiale = :lotto",
                {{"quantita", QVariant::fromValue(ricevuto)}, {"lotto", lotto}});
        return;
    }
    db.exec("DELETE FROM lotti_materiale_attributi_valori WHERE id_lotto_materiale = :lotto", {{"lotto", lotto}});
    db.exec("DELETE FROM lotti_materiale WHERE id_lotto_materiale = :lotto AND id_ddt_ingresso = :ddt",
            {{"lotto", lotto}, {"ddt", v.idDDT}});
}

}  // namespace

QString DomandaEliminaAttributo(const QString& codiceAttributo) {
    return QStringLiteral("Sicuro di voler eliminare l'attributo ") + codiceAttributo + QStringLiteral("?");
}

bool ElencoPerLotto(int tracciabilita) { return tracciabilita == Lotti || tracciabilita == NumeriSerie; }

// The rows come from movements, not lots: a lot merged from steps of 10 and 5 appears twice, each
// time with quantita_lotto 15 but with its own quantita_movimento. The inner join on
// lotti_materiale drops movements without a lot, which is why kind 3 needs the other list.
RowSet CaricaElencoPerLotto(Connection& db, int idDDT, const QString& codiceArticolo, const QVariant& revisione) {
    return db.query(
        "SELECT m.id_lotto_materiale, l.codice_lotto_fornitore, m.codice_magazzino,"
        "       CASE WHEN m.sn IS NULL THEN l.quantita_lotto ELSE 1 END AS quantita_lotto,"
        "       m.sn, a.codice_unita_misura,"
        "       CASE WHEN m.sn IS NULL"
        "            THEN l.quantita_lotto * get_moltiplicatore_acquisto(m.codice_articolo, d.codice_soggetto)"
        "            ELSE 1 END AS qta_acquisto,"
        "       get_unita_misura_acquisto(m.codice_articolo, d.codice_soggetto) AS um_acquisto,"
        "       l.data_scadenza, m.codice_articolo, m.revisione_articolo, a.descrizione_articolo,"
        "       a.locazione, m.id_movimento_interno, m.quantita_movimento"
        "  FROM movimenti_magazzino m"
        "  JOIN ddt_ingresso d ON d.id_ddt_ingresso = m.id_ddt_ingresso"
        "  JOIN lotti_materiale l ON l.id_lotto_materiale = m.id_lotto_materiale"
        "  JOIN causali c ON c.codice_causale = m.codice_causale"
        "  LEFT JOIN articoli a ON a.codice_articolo = m.codice_articolo"
        " WHERE m.id_ddt_ingresso = :ddt AND m.codice_articolo = :articolo"
        "   AND m.quantita_movimento > 0 AND m.id_ordine_fornitore IS NULL"
        "   AND coalesce(c.carico_scarico, '') = '' AND coalesce(c.attivo_passivo, '') = ''"
        "   AND (CAST(:revisione AS integer) IS NULL OR m.revisione_articolo = CAST(:revisione AS integer))"
        " ORDER BY m.id_lotto_materiale, m.id_movimento_magazzino",
        {{"ddt", idDDT}, {"articolo", codiceArticolo}, {"revisione", eliRevisione(revisione)}});
}

// There is no test on sign or causal here, so negative movements are listed too. The multiplier
// turns stock units into purchase units: with 4, a movement of 2.5 shows as 10 in qta_acquisto.
RowSet CaricaElencoPerArticolo(Connection& db, int idDDT, const QString& codiceArticolo,
                               const QVariant& revisione) {
    return db.query(
        "SELECT m.codice_magazzino, m.quantita_movimento, a.codice_unita_misura,"
        "       m.quantita_movimento * get_moltiplicatore_acquisto(m.codice_articolo, d.codice_soggetto)"
        "         AS qta_acquisto,"
        "       get_unita_misura_acquisto(m.codice_articolo, d.codice_soggetto) AS um_acquisto,"
        "       m.id_movimento_interno"
        "  FROM movimenti_magazzino m"
        "  JOIN ddt_ingresso d ON d.id_ddt_ingresso = m.id_ddt_ingresso"
        "  LEFT JOIN articoli a ON a.codice_articolo = m.codice_articolo"
        " WHERE m.id_ddt_ingresso = :ddt AND m.codice_articolo = :articolo AND m.codice_magazzino <> :area"
        "   AND (CAST(:revisione AS integer) IS NULL OR m.revisione_articolo = CAST(:revisione AS integer))"
        " ORDER BY m.id_movimento_magazzino",
        {{"ddt", idDDT}, {"articolo", codiceArticolo}, {"revisione", eliRevisione(revisione)},
         {"area", ingresso_ddt::MagazzinoIngresso}});
}

void EliminaIngresso(Connection& db, int tracciabilita, const VoceIngresso& voce) {
    UnitOfWork uow(db);
    // The lock comes before any delete, so a confirmation of the same note cannot count movements
    // that are about to go. A closed or confirmed note throws here and nothing is removed.
    BloccaDDTPerIngresso(db, voce.idDDT);
    switch (tracciabilita) {
    case Lotti:
        eliEliminaLotto(db, voce);
        break;
    case NumeriSerie:
        eliEliminaSN(db, voce);
        break;
    default:
        eliEliminaPerGruppo(db, voce);
    }
    uow.commit();
}

// `passo` is a copy, so the caller's panel state stays untouched. The refused kinds stop before
// the database is used. InserisciArticolo opens no unit of work, so the one opened here must
// surround it.
EsitoPasso ClonaIngresso(Connection& db, int tracciabilita, const VoceIngresso& voce, PassoIngresso passo) {
    if (tracciabilita != LottiNonTracciati) throw EKvaValidation(FunzioneNonAbilitata);
    passo.idDDT = voce.idDDT;
    passo.codiceArticolo = voce.codiceArticolo;
    passo.magazzino = voce.codiceMagazzino;
    passo.revisione = -1;
    passo.caratteristica = Decimal(1);
    passo.quantita = voce.quantita;
    passo.lottoFornitore.clear();
    UnitOfWork uow(db);
    const EsitoPasso esito = InserisciArticolo(db, passo);
    uow.commit();
    return esito;
}

// Movements of kind 3 carry no lot id, so the entry cannot lead back to its lot; CreaLotto
// supplies one for the label. The entry's quantity is already in stock units, as CreaLotto
// expects.
int RistampaLottoNonTracciato(Connection& db, const VoceIngresso& voce, PassoIngresso passo,
                              const DatiEtichetta& etichetta) {
    passo.idDDT = voce.idDDT;
    passo.codiceArticolo = voce.codiceArticolo;
    passo.lottoFornitore.clear();
    passo.nuovoLotto = true;
    UnitOfWork uow(db);
    const int lotto = CreaLotto(db, passo, voce.quantita);
    StampaEtichetta(4, lotto, etichetta);
    uow.commit();
    return lotto;
}

// The left join keeps a value whose code is not in attributi_articoli, with a null unit.
RowSet CaricaAttributiLotto(Connection& db, int idLotto) {
    return db.query("SELECT v.codice_attributo, v.valore_attributo, a.codice_unita_misura"
                    "  FROM lotti_materiale_attributi_valori v"
                    "  LEFT JOIN attributi_articoli a ON a.codice_attributo = v.codice_attributo"
                    " WHERE v.id_lotto_materiale = :lotto ORDER BY v.codice_attributo",
                    {{"lotto", idLotto}});
}

// A plain insert: unlike InserisciAttributiLotto, it does not first delete a value stored under
// the same code.
void InserisciAttributoLotto(Connection& db, int idLotto, const QString& codiceAttributo, const QString& valore) {
    db.exec("INSERT INTO lotti_materiale_attributi_valori (id_lotto_materiale, codice_attributo, valore_attributo)"
            " VALUES (:lotto, :attributo, :valore)",
            {{"lotto", idLotto}, {"attributo", codiceAttributo}, {"valore", valore}});
}

// The code is part of the key and cannot be changed here. A code the lot does not have updates no
// row and raises nothing.
void ModificaAttributoLotto(Connection& db, int idLotto, const QString& codiceAttributo, const QString& valore) {
    db.exec("UPDATE lotti_materiale_attributi_valori SET valore_attributo = :valore"
            " WHERE id_lotto_materiale = :lotto AND codice_attributo = :attributo",
            {{"lotto", idLotto}, {"attributo", codiceAttributo}, {"valore", valore}});
}

void EliminaAttributoLotto(Connection& db, int idLotto, const QString& codiceAttributo) {
    db.exec("DELETE FROM lotti_materiale_attributi_valori WHERE id_lotto_materiale = :lotto"
            " AND codice_attributo = :attributo",
            {{"lotto", idLotto}, {"attributo", codiceAttributo}});
}

int ConfermaIngresso(Connection& db, int idDDT) {
    UnitOfWork uow(db);
    const DDT nota = BloccaDDTPerIngresso(db, idDDT);
    // Rows typed on the note would collide with the numbers written here.
    if (db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM ddt_ingresso_righe WHERE id_ddt_ingresso = :ddt)",
                        {{"ddt", idDDT}}))
        throw EKvaValidation(ErroreConfermaRipetuta);
    // The movements below take their time from the receipt date, with the same 5 seconds
    // InserisciArticolo adds for its warehouse load.
    if (!nota.dataRicevimento.isValid()) throw EKvaValidation(ingresso_ddt::ErroreSenzaRicevimento);
    const QDateTime quando = nota.dataRicevimento.addSecs(5);
    const QString causale = nota.codiceCausale;
    // The rows are what the receipt steps brought ("997"), as the closing
    // counts it: a disposition or a sectioning made meanwhile moved goods
    // already arrived. The cost row of the movement's own revision (-1 without one): a join on
    // the article alone would count the quantity once per costed revision.
    const RowSet righe = db.query(
        "WITH ricevuto AS ("
        "  SELECT m.codice_articolo, m.revisione_articolo, c.costo_standard_mp, a.descrizione_articolo,"
        "         sum(m.quantita_movimento) * get_moltiplicatore_acquisto(m.codice_articolo, d.codice_soggetto)"
        "           AS quantita"
        "    FROM movimenti_magazzino m"
        "    JOIN ddt_ingresso d ON d.id_ddt_ingresso = m.id_ddt_ingresso"
        "    LEFT JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino"
        "    LEFT JOIN articoli a ON a.codice_articolo = m.codice_articolo"
        "    LEFT JOIN costi_x_articolo c ON c.codice_articolo = m.codice_articolo"
        "                                AND c.revisione_articolo = coalesce(m.revisione_articolo, -1)"
        "   WHERE m.id_ddt_ingresso = :ddt AND NOT coalesce(g.magazzino_attesa_controllo, false)"
        "     AND m.codice_causale = :causale_ingresso"
        "   GROUP BY m.codice_articolo, m.revisione_articolo, c.costo_standard_mp, a.descrizione_articolo,"
        "            d.codice_soggetto"
        "  HAVING sum(m.quantita_movimento) <> 0)"
        " INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, codice_articolo, descrizione_articolo, quantita,"
        "   prezzo_unitario, numero_riga, revisione_articolo, id_ordine_fornitore, ordine_fornitore_numero_riga)"
        " SELECT :ddt, codice_articolo, descrizione_articolo, quantita, costo_standard_mp,"
        "        row_number() OVER (ORDER BY codice_articolo, revisione_articolo NULLS FIRST, costo_standard_mp),"
        "        revisione_articolo, NULL, NULL"
        "   FROM ricevuto"
        " RETURNING numero_riga, codice_articolo, revisione_articolo, quantita, prezzo_unitario",
        {{"ddt", idDDT}, {"causale_ingresso", ingresso_ddt::CausaleIngresso}});
    // Empty when nothing qualifies, for example when the sums come to zero or all goods await
    // control. Leaving before nuovaTestata avoids a group without movements, and with no rows
    // written the note can still be confirmed later.
    if (righe.isEmpty()) {
        uow.commit();
        return 0;
    }
    // By now, steps of 10 and 5 of one article, revision and cost, with a multiplier of 4, have
    // become a single note row of 60.
    const int gruppo = movimenti::nuovaTestata(db);
    for (int r = 0; r < righe.rowCount(); ++r) {
        // `m` serves both movements; only causal and sign change. A row of 60 gives +60 with the
        // note's causal and -60 with CausaleIngresso, so the pair leaves the intake area's balance
        // unchanged.
        movimenti::RigaMovimento m;
        m.codiceArticolo = righe.at(r, "codice_articolo").asString();
        m.revisioneArticolo = righe.value(r, "revisione_articolo");
        m.dataEOra = quando;
        m.codiceMagazzino = ingresso_ddt::MagazzinoIngresso;
        m.idMovimentoInterno = gruppo;
        m.rigaDocumento = righe.at(r, "numero_riga").asInteger();
        m.idDDTIngresso = idDDT;
        m.costi.standardMp = righe.at(r, "prezzo_unitario").asDecimal();
        const Decimal quantita = righe.at(r, "quantita").asDecimal();
        m.codiceCausale = causale;
        m.quantita = quantita;
        movimenti::inserisciMovimento(db, m);
        m.codiceCausale = ingresso_ddt::CausaleIngresso;
        m.quantita = -quantita;
        movimenti::inserisciMovimento(db, m);
    }
    // With rows on the note and movements in the intake area, LeggiDDT now reports a type 3 note
    // as confirmed, and later steps and removals are refused.
    uow.commit();
    return righe.rowCount();
}

}  // namespace ingresso_materiali
