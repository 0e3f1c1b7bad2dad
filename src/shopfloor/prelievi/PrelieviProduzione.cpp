/*
 * Takes a production pick from its header to stock movements. A header saved by salvaTestata gets
 * its components and stock lines from caricaComponenti; the quantities to take are then set per
 * line, either by hand or by a text request from a terminal, and eseguiMovimentazione turns them
 * into movements and flags the pick as executed. The state lives in three tables: header,
 * components, and lines per store and lot. Each component's quantita_in_corso repeats the sum of
 * its lines, so code that changes a line's quantity must rewrite it in the same unit of work.
 * Changes to lines and the execution lock the pick first.
 */
#include "shopfloor/prelievi/PrelieviProduzione.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"
#include "shopfloor/prelievi/PrelievoMateriali.h"
#include "stock/sezionatura/Sezionatura.h"
#include <QRegularExpression>

namespace prelieviProduzione {

namespace pm = prelievoMateriali;

// The picking window's closing: the pick it shows goes unless executed, with
// no copy to compare (an executed pick simply stays).
const ComandoDocumento EliminazioneNonEseguito(pm::TipoPrelievo,
                                               QStringLiteral("Eliminazione del prelievo non eseguito"));

namespace {

// Leading and trailing characters up to the blank (STX, CR, LF...) go.
QString ppTaglia(const QString& s) {
    // The bounds close in from both ends, and each loop also tests them against each other, so a
    // text made only of control characters and blanks ends as an empty string. Blanks inside the
    // text stay, as they may belong to a code.
    qsizetype inizio = 0, fine = s.size();
    while (inizio < fine && s.at(inizio).unicode() <= 0x20) ++inizio;
    while (fine > inizio && s.at(fine - 1).unicode() <= 0x20) --fine;
    return s.mid(inizio, fine - inizio);
}

// Reads the quantity field of a terminal request. False means the text can't be read as a number;
// the caller then decides between a reply and no reply.
bool ppQuantita(const QString& testo, Decimal& q) {
    const QString t = testo.trimmed();
    // A missing quantity counts as zero, which rispostaTerminale's update takes as "use the whole
    // lot".
    if (t.isEmpty()) {
        q = Decimal(0);
        return true;
    }
    // At most one separator is accepted, and either sign serves as the decimal one: "12,5" becomes
    // 12.5, while "1.234,5" has two and is refused rather than guessed at.
    if (t.count(',') + t.count('.') > 1) return false;
    QString n = t;
    n.replace(',', '.');
    // Only characters are checked here, not their places: "1-2" passes this loop, and it is left
    // to tryParse to decide on it.
    for (const QChar c : n)
        if (!c.isDigit() && c != '.' && c != '-') return false;
    return Decimal::tryParse(n, q);
}

}  // namespace

// Answers one terminal request. "RM" lists the stores of the pick; anything else is read as
// store;code;quantity and sets the quantities to use. Replies start with "0;" when the lines were
// written and with "1;" when the request was refused. Every refusal inside the unit of work
// returns before the update, so it leaves the lines as they were.
QByteArray rispostaTerminale(Connection& db, int idPrelievo, const QByteArray& richiesta, RowSet* aggiornate) {
    const QString testo = ppTaglia(QString::fromLatin1(richiesta));
    // This request only reads, so it takes no lock. A pick without stores gives an empty list, not
    // an error.
    if (testo == "RM") {
        return sezionatura::rispostaTesto(db.scalar<QString>(
            "SELECT coalesce(string_agg(m, ';' ORDER BY m), '') FROM (SELECT DISTINCT codice_magazzino AS m"
            "  FROM prelievi_x_produzione_componenti_dett_mag_lot WHERE id_prelievo = :id"
            "   AND codice_magazzino IS NOT NULL) s",
            {{"id", idPrelievo}}));
    }
    // For "M1;LT45;3" the three parts are "M1", "LT45" and "3". The last part takes everything
    // after the second separator, so in "M1;LT45;3;9" it is "3;9", which fails as a number instead
    // of being cut silently. With "M1;LT45" it is empty and means zero.
    const QString magazzino = testo.section(';', 0, 0);
    const QString codice = testo.contains(';') ? testo.section(';', 1, 1) : QString();
    const QString resto = testo.count(';') >= 2 ? testo.section(';', 2) : QString();
    Decimal quantita;
    if (!ppQuantita(resto, quantita)) {
        // A number too long to read is a quantity no lot holds; anything
        // else is no request of the protocol and closes the connection.
        static const QRegularExpression numero(QStringLiteral("^\\s*-?[0-9]+([.,][0-9]*)?\\s*$"));
        // Reached only when ppQuantita has failed, so a text that still has the form of a number
        // is one that Decimal could not take.
        if (numero.match(resto).hasMatch()) return sezionatura::rispostaTesto("1;QTA immessa non disponibile!");
        return {};
    }
    // Terminals send no sign: one in front of a readable quantity is refused
    // with a reply, so "-0" too is never taken for "the whole stock".
    const bool negativa = resto.trimmed().startsWith('-') || quantita < Decimal(0);
    try {
        UnitOfWork uow(db);
        // The lock comes before the state is read, so the executed flag and the lot quantities
        // tested below still hold when the update runs.
        pm::RichiestaTerminalePrelievo.bloccaSenzaCopia(db, QVariant(idPrelievo));
        const GuardiaDocumento prelievo = pm::statoPrelievo(db, idPrelievo);
        if (prelievo.at("prelievo_movimentato").asBoolean())
            return sezionatura::rispostaTesto("1;Errore! prelievo movimentato");
        // The store is tested apart from the code, so that the operator learns which of the two
        // was wrong. It must be a store of this pick's lines, not just an existing one.
        if (!db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM prelievi_x_produzione_componenti_dett_mag_lot"
                             " WHERE id_prelievo = :id AND codice_magazzino = :m)",
                             {{"id", idPrelievo}, {"m", magazzino}}))
            return sezionatura::rispostaTesto("1;Errore! codice magazzino non trovato");
        // The first two characters tell what the rest is: "LT45" or "lt45" is lot 45, "ARX10" is
        // article X10. Only the prefix ignores case; the article code is compared as sent. A lot
        // that is not a whole number, such as "LT4A", or an article with nothing after "AR" is
        // refused here.
        const QString prefisso = codice.left(2).toUpper();
        const QString valore = codice.mid(2);
        bool numero = false;
        const int lotto = valore.toInt(&numero);
        if (!((prefisso == "LT" && numero) || (prefisso == "AR" && !valore.isEmpty())))
            return sezionatura::rispostaTesto("1;Errore! codice lotto/articolo non trovato");
        // The key that was not sent is bound as null, which switches off its condition in the SQL.
        // The same parameters serve the check and the update, so both work on the same set of
        // lines. Lines without a lot count as lot 0, hence "LT0" finds them.
        const Params p{{"id", idPrelievo},
                       {"m", magazzino},
                       {"lotto", prefisso == "LT" ? QVariant(lotto) : QVariant()},
                       {"articolo", prefisso == "AR" ? QVariant(valore) : QVariant()},
                       {"q", QVariant::fromValue(quantita)}};
        // The lines the request names, in order, each with what its lot
        // holds: the quantity is shared over them, each up to its lot.
        const RowSet disponibile = db.query(
            "SELECT count(*) AS righe, coalesce(sum(greatest(coalesce(quantita_lotto, 0), 0)), 0) AS quantita"
            "  FROM prelievi_x_produzione_componenti_dett_mag_lot"
            " WHERE id_prelievo = :id AND codice_magazzino = :m"
            "   AND (CAST(:lotto AS integer) IS NULL OR coalesce(id_lotto_materiale, 0) = :lotto)"
            "   AND (CAST(:articolo AS text) IS NULL OR codice_articolo = :articolo)",
            p);
        // The aggregate returns one row even when nothing matches, so the row count is what tells
        // "no such line" from lines that exist but hold nothing.
        if (disponibile.at(0, "righe").asInteger() == 0)
            return sezionatura::rispostaTesto("1;Errore! codice lotto/articolo non trovato");
        // The sign was noted earlier but is reported only now, so a wrong store or code is named
        // first.
        if (negativa) return sezionatura::rispostaTesto("1;QTA immessa non valida!");
        // This total makes the sharing below complete: with a quantity within it, the lines can
        // cover the whole request. Lines with a null or negative quantity count as zero, and a
        // request of zero passes.
        if (disponibile.at(0, "quantita").asDecimal() < quantita)
            return sezionatura::rispostaTesto("1;QTA immessa non disponibile!");
        // Each line gets what is left after the lines before it (prima), up to its own lot. With
        // lots of 5, 3 and 4 and a request of 7, prima is 0, 5 and 8, so the lines take 5, 2 and
        // 0. The second update still sees the table as it was before the first, so it reads new
        // quantities from righe and old ones from the lines not named. Quantities are replaced,
        // not added: sending the same request twice gives the same result.
        RowSet fatte = db.query(
                "WITH righe AS ("
                "  UPDATE prelievi_x_produzione_componenti_dett_mag_lot d"
                "     SET quantita_lotto_da_usare = CASE WHEN CAST(:q AS numeric) = 0 THEN d.quantita_lotto"
                "                                        ELSE least(s.lotto, greatest(CAST(:q AS numeric) - s.prima, 0))"
                "                                   END"
                "    FROM (SELECT id_dettaglio_prelievo, greatest(coalesce(quantita_lotto, 0), 0) AS lotto,"
                "                 coalesce(sum(greatest(coalesce(quantita_lotto, 0), 0)) OVER (ORDER BY"
                "                   id_dettaglio_prelievo ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS prima"
                "            FROM prelievi_x_produzione_componenti_dett_mag_lot"
                "           WHERE id_prelievo = :id AND codice_magazzino = :m"
                "             AND (CAST(:lotto AS integer) IS NULL OR coalesce(id_lotto_materiale, 0) = :lotto)"
                "             AND (CAST(:articolo AS text) IS NULL OR codice_articolo = :articolo)) s"
                "   WHERE d.id_dettaglio_prelievo = s.id_dettaglio_prelievo"
                "  RETURNING d.id_dettaglio_prelievo, d.codice_articolo, d.codice_risorsa_tecnologica_associata,"
                "            d.quantita_lotto_da_usare)"
                " , componenti AS ("
                "  UPDATE prelievi_x_produzione_componenti c SET quantita_in_corso = s.q"
                "   FROM (SELECT d.codice_articolo, d.codice_risorsa_tecnologica_associata,"
                "                sum(coalesce(r.quantita_lotto_da_usare, d.quantita_lotto_da_usare)) AS q"
                "           FROM prelievi_x_produzione_componenti_dett_mag_lot d"
                "           LEFT JOIN righe r ON r.id_dettaglio_prelievo = d.id_dettaglio_prelievo"
                "          WHERE d.id_prelievo = :id"
                "            AND (d.codice_articolo, coalesce(d.codice_risorsa_tecnologica_associata, ''))"
                "                IN (SELECT codice_articolo, coalesce(codice_risorsa_tecnologica_associata, '')"
                "                      FROM righe)"
                "          GROUP BY 1, 2) s"
                "  WHERE c.id_prelievo = :id AND c.codice_articolo = s.codice_articolo"
                "    AND c.codice_risorsa_tecnologica_associata IS NOT DISTINCT FROM s.codice_risorsa_tecnologica_associata"
                "  RETURNING c.codice_articolo, c.codice_risorsa_tecnologica_associata, c.quantita_in_corso)"
                " SELECT r.id_dettaglio_prelievo, r.quantita_lotto_da_usare, r.codice_articolo,"
                "        r.codice_risorsa_tecnologica_associata, k.quantita_in_corso"
                "   FROM righe r LEFT JOIN componenti k ON k.codice_articolo = r.codice_articolo"
                "    AND k.codice_risorsa_tecnologica_associata IS NOT DISTINCT FROM r.codice_risorsa_tecnologica_associata"
                "  ORDER BY r.id_dettaglio_prelievo",
                p);
        uow.commit();
        // Filled only after the commit, so the caller's set changes only when the rows are really
        // stored. A null pointer means the caller doesn't want them.
        if (aggiornate) *aggiornate = std::move(fatte);
        return sezionatura::rispostaTesto("0;Ok");
    } catch (const ERecordModificato&) {
        // No pick shown, or it was deleted meanwhile: it has no line in any store.
        return sezionatura::rispostaTesto("1;Errore! codice magazzino non trovato");
    } catch (const EKvaError&) {
        // The terminal still gets a reply when the database work fails; the cause is not passed on
        // to it.
        return sezionatura::rispostaTesto("1;Errore generico!");
    }
}

// Turns the quantities to use into stock movements. Locks come first, then the checks, then the
// writes, all in one unit of work: a failure at any step leaves neither movements without the flag
// nor the flag without movements.
void eseguiMovimentazione(Connection& db, int idPrelievo) {
    UnitOfWork uow(db);
    pm::EsecuzionePrelievo.bloccaSenzaCopia(db, QVariant(idPrelievo));
    const GuardiaDocumento prelievo = pm::statoPrelievo(db, idPrelievo);
    // The job order is locked as well because its picked quantities are updated further down. It
    // comes after the pick, whose row tells which job order it is; keep that order wherever both
    // are locked, or two sessions may wait for each other.
    pm::bloccaCommessaDelPrelievo(db, prelievo);
    const QString testo = "Il prelievo " + QString::number(idPrelievo);
    const Params id{{"id", idPrelievo}};
    // A negative line would load its own store out of the job order's.
    prelievo.rifiutaSe(db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM prelievi_x_produzione_componenti_dett_mag_lot"
                                       " WHERE id_prelievo = :id AND quantita_lotto_da_usare < 0)",
                                       id),
                       testo + " ha righe con quantità da prelevare negativa");
    // The limit is the lot quantity stored on the line when the components were loaded. A null or
    // negative one counts as zero, so such a line may take nothing. The check is needed here
    // because impostaDaPrelevare sets no upper limit.
    prelievo.rifiutaSe(db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM prelievi_x_produzione_componenti_dett_mag_lot"
                                       " WHERE id_prelievo = :id"
                                       "   AND quantita_lotto_da_usare > greatest(coalesce(quantita_lotto, 0), 0))",
                                       id),
                       testo + " ha righe con quantità da prelevare superiore alla quantità del lotto");
    // Checked before the lines are updated, since the destination is copied onto them and becomes
    // one side of the movements. A store code made of blanks counts as missing.
    prelievo.rifiutaSe(db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM quote_prelievo_produzione(:id)"
                                       " WHERE coalesce(btrim(codice_magazzino_destinazione), '') = '')",
                                       id),
                       testo + " ha componenti senza magazzino di destinazione");
    // Each line keeps what it moved and where, so that it can be returned.
    db.exec("UPDATE prelievi_x_produzione_componenti_dett_mag_lot d"
            "   SET quantita_movimentata = q.quota_commessa + q.quota_libera,"
            "       quantita_movimentata_commessa = q.quota_commessa,"
            "       codice_magazzino_destinazione = q.codice_magazzino_destinazione"
            "  FROM quote_prelievo_produzione(:id) q"
            " WHERE d.id_dettaglio_prelievo = q.id_dettaglio_prelievo",
            id);
    const Params commessa{{"id", idPrelievo}, {"commessa", prelievo.at("codice_commessa").asString()}};
    // Each moved line yields two shares: the job order's own stock under its code, and free stock
    // under an empty one. A line that moved 10, of which 6 belonged to the job order, gives 6 with
    // the code and 4 without. The descending sort puts the job order's share first. The shares are
    // read from the columns filled by the update above, so that must run first; lines it did not
    // touch keep a null quantity and are left out.
    db.exec("SELECT scrivi_coppie_prelievo(:id, '801', NULL, ARRAY("
            "  SELECT CAST(ROW(d.id_dettaglio_prelievo, d.codice_magazzino, d.codice_magazzino_destinazione,"
            "                  q.quota, q.commessa) AS quota_prelievo)"
            "    FROM prelievi_x_produzione_componenti_dett_mag_lot d"
            "   CROSS JOIN LATERAL (VALUES (d.quantita_movimentata_commessa, CAST(:commessa AS text)),"
            "                              (d.quantita_movimentata - d.quantita_movimentata_commessa, CAST('' AS text)))"
            "                      AS q (quota, commessa)"
            "   WHERE d.id_prelievo = :id AND d.quantita_movimentata IS NOT NULL"
            "   ORDER BY d.codice_articolo, d.codice_magazzino, d.id_lotto_materiale, d.id_dettaglio_prelievo,"
            "            q.commessa DESC))",
            commessa);
    db.exec("SELECT aggiorna_quantita_prelevata_prelievo(:id, :commessa, 1)", commessa);
    // This flag makes rispostaTerminale refuse further requests and keeps eliminaNonEseguito from
    // deleting the pick, so it must be committed together with the movements.
    db.exec("UPDATE prelievi_x_produzione SET prelievo_movimentato = true WHERE id_prelievo = :id", id);
    uow.commit();
}

DefinizioneRegistro registroPrelievi() {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("id_prelievo, data_e_ora, codice_commessa");
    d.tabella = FrammentoSql("prelievi_x_produzione");
    // The highest pick number comes first, so the picks numbered last head the list.
    d.ordinamento = FrammentoSql("id_prelievo DESC");
    d.colonne = {{"id_prelievo", "Prelievo", true, true, 45},
                 {"data_e_ora", "Data e Ora", false, true, 110},
                 {"codice_commessa", "Commessa", false, true, 65}};
    d.filtri = {DefinizioneRegistro::filtro("Nome Cliente", "id_prelievo"),
                DefinizioneRegistro::filtro("Commessa", "codice_commessa")};
    return d;
}

// Gives an empty set, not an error, when the pick does not exist.
RowSet leggiTestata(Connection& db, int idPrelievo) {
    return db.query("SELECT id_prelievo, data_e_ora, id_operatore, codice_commessa, note, prelievo_movimentato"
                    "  FROM prelievi_x_produzione WHERE id_prelievo = :id",
                    {{"id", idPrelievo}});
}

// The balance is what is needed less what was already picked and what this pick takes: 10 needed,
// 4 picked and 3 in progress leave 3. It goes below zero when more is taken than needed.
// tot_prelevata is summed afresh from the lines, per article and resource, while quantita_in_corso
// is the stored figure. The joins to names are outer ones, so a component whose article, resource
// or activity is unknown still appears.
RowSet leggiComponenti(Connection& db, int idPrelievo) {
    return db.query(
        "SELECT c.id_componente_prelievo, c.codice_articolo, a.descrizione_articolo,"
        "       c.codice_risorsa_tecnologica_associata, r.descrizione_risorsa_tecnologica AS descr_risorsa,"
        "       c.fase, t.nome_attivita AS fase_nome_attivita, c.quantita_necessaria, c.quantita_gia_prelevata,"
        "       c.quantita_in_wip, c.quantita_in_corso,"
        "       coalesce(c.quantita_necessaria, 0) - coalesce(c.quantita_gia_prelevata, 0)"
        "         - coalesce(c.quantita_in_corso, 0) AS saldo,"
        "       (SELECT coalesce(sum(d.quantita_lotto_da_usare), 0)"
        "          FROM prelievi_x_produzione_componenti_dett_mag_lot d"
        "         WHERE d.id_prelievo = c.id_prelievo AND d.codice_articolo = c.codice_articolo"
        "           AND d.codice_risorsa_tecnologica_associata IS NOT DISTINCT FROM"
        "               c.codice_risorsa_tecnologica_associata) AS tot_prelevata"
        "  FROM prelievi_x_produzione_componenti c"
        "  JOIN prelievi_x_produzione p ON p.id_prelievo = c.id_prelievo"
        "  LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "  LEFT JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = c.codice_risorsa_tecnologica_associata"
        "  LEFT JOIN attivita_x_commessa x ON x.codice_commessa = p.codice_commessa AND x.fase = c.fase"
        "  LEFT JOIN attivita t ON t.codice_attivita = x.codice_attivita"
        " WHERE c.id_prelievo = :id ORDER BY c.fase, c.codice_articolo, c.codice_risorsa_tecnologica_associata",
        {{"id", idPrelievo}});
}

// Lines belong to a component by article and resource, not by phase. An invalid risorsa becomes
// null and finds the lines without a resource, which a plain "=" would never match; the cast gives
// that null a type.
RowSet leggiRighe(Connection& db, int idPrelievo, const QString& codiceArticolo, const QVariant& risorsa) {
    return db.query("SELECT d.id_dettaglio_prelievo, d.codice_magazzino, m.nome_magazzino, d.id_lotto_materiale,"
                    "       d.quantita_lotto, d.quantita_lotto_da_usare"
                    "  FROM prelievi_x_produzione_componenti_dett_mag_lot d"
                    "  LEFT JOIN magazzini m ON m.codice_magazzino = d.codice_magazzino"
                    " WHERE d.id_prelievo = :id AND d.codice_articolo = :a"
                    "   AND d.codice_risorsa_tecnologica_associata IS NOT DISTINCT FROM CAST(:r AS text)"
                    " ORDER BY d.codice_magazzino, d.id_lotto_materiale",
                    {{"id", idPrelievo}, {"a", codiceArticolo}, {"r", risorsa}});
}

// Lists the phases of the job order that the pick does not contain yet. The coalesce to -1
// matters: a single null inside NOT IN would make the condition fail for every phase and empty the
// list. DISTINCT folds several work orders of one phase into one entry.
RowSet fasiLibere(Connection& db, const QString& codiceCommessa, int idPrelievo) {
    return db.query("SELECT DISTINCT b.fase, b.fase || ' - ' || coalesce(a.nome_attivita, b.codice_attivita) AS testo"
                    "  FROM bolle_di_lavoro b LEFT JOIN attivita a ON a.codice_attivita = b.codice_attivita"
                    " WHERE b.codice_commessa = :c"
                    "   AND b.fase NOT IN (SELECT coalesce(fase, -1) FROM prelievi_x_produzione_componenti"
                    "                       WHERE id_prelievo = :id)"
                    " ORDER BY b.fase",
                    {{"c", codiceCommessa}, {"id", idPrelievo}});
}

int salvaTestata(Connection& db, int idPrelievo, const QString& codiceCommessa, const QVariant& idOperatore,
                 const QString& note) {
    UnitOfWork uow(db);
    // A pick not yet saved carries the provisional number and gets its real one here. The caller
    // must go on with the returned id, because the components and lines are stored under it.
    const int id = idPrelievo == IdProvvisorio ? KvaDBUtils::GetNextId(db, "id_prelievo", 0).toInt() : idPrelievo;
    // On an existing pick only operator and note change; its date and job order stay as first
    // written, whatever codiceCommessa says, since components loaded for it depend on that job
    // order.
    db.exec("INSERT INTO prelievi_x_produzione (id_prelievo, data_e_ora, id_operatore, codice_commessa, note)"
            " VALUES (:id, now(), :o, :c, :n)"
            " ON CONFLICT (id_prelievo) DO UPDATE SET id_operatore = EXCLUDED.id_operatore, note = EXCLUDED.note",
            {{"id", id}, {"o", idOperatore}, {"c", codiceCommessa}, {"n", note}});
    uow.commit();
    return id;
}

// Loads components and their stock lines for the given phases; an empty list means all phases.
// Pass phases the pick does not hold yet, such as those from fasiLibere, as the first insert does
// not skip components already loaded. The three statements build on each other and must keep their
// order.
void caricaComponenti(Connection& db, int idPrelievo, const QString& codiceCommessa, const QList<int>& fasi) {
    QVariantList filtro;
    for (int f : fasi) filtro << f;
    const Params p{{"id", idPrelievo}, {"c", codiceCommessa}, {"fasi", filtro}, {"tutte", fasi.isEmpty()}};
    UnitOfWork uow(db);
    pm::ModificaRighePrelievo.bloccaSenzaCopia(db, QVariant(idPrelievo));
    // Several work orders can share phase and resource, and the join would repeat the article for
    // each; DISTINCT ON keeps one row. The need is the quantity per piece times the job order's
    // total: 2 per piece for 50 pieces gives 100. A null on either side counts as zero.
    db.exec("INSERT INTO prelievi_x_produzione_componenti (id_prelievo, codice_articolo,"
            "  codice_risorsa_tecnologica_associata, fase, quantita_gia_prelevata, quantita_necessaria)"
            " SELECT DISTINCT ON (b.fase, b.codice_risorsa_tecnologica_associata, x.codice_articolo)"
            "        :id, x.codice_articolo, b.codice_risorsa_tecnologica_associata, b.fase,"
            "        coalesce(x.quantita_prelevata, 0), coalesce(x.quantita, 0) * coalesce(c.quantita_totale, 0)"
            "   FROM bolle_di_lavoro b"
            "   JOIN articoli_x_commessa x ON x.codice_commessa = b.codice_commessa AND x.fase = b.fase"
            "   JOIN commesse c ON c.codice_commessa = b.codice_commessa"
            "  WHERE b.codice_commessa = :c AND (:tutte OR b.fase = ANY(CAST(:fasi AS integer[])))"
            "  ORDER BY b.fase, b.codice_risorsa_tecnologica_associata, x.codice_articolo",
            p);
    // Replaces the picked quantity taken by the insert with what the movements show in
    // work-in-progress stores. The sums are net: 10 in and 3 out leave 7. The first counts this
    // job order only, the second any job order. ONLY keeps rows of inheriting tables out of the
    // sums.
    db.exec("UPDATE prelievi_x_produzione_componenti k"
            "   SET quantita_gia_prelevata = coalesce((SELECT sum(m.quantita_movimento) FROM ONLY movimenti_magazzino m"
            "         JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino AND g.magazzino_working_progress"
            "        WHERE m.codice_articolo = k.codice_articolo AND m.codice_commessa = :c), 0),"
            "       quantita_in_wip = coalesce((SELECT sum(m.quantita_movimento) FROM ONLY movimenti_magazzino m"
            "         JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino AND g.magazzino_working_progress"
            "        WHERE m.codice_articolo = k.codice_articolo), 0)"
            " WHERE k.id_prelievo = :id AND (:tutte OR k.fase = ANY(CAST(:fasi AS integer[])))",
            p);
    // Offers the stock that is free or tied to this job order, added together per store and lot: 8
    // tied and 5 free in one lot give 13, while stock of another job order is left out. Groups
    // that sum to zero are dropped. A missing lot is stored as 0. A component that already has
    // lines from an earlier load gets no new ones, so quantities entered on them survive.
    db.exec("INSERT INTO prelievi_x_produzione_componenti_dett_mag_lot (id_prelievo, codice_articolo,"
            "  codice_risorsa_tecnologica_associata, id_lotto_materiale, quantita_lotto, codice_magazzino)"
            " SELECT k.id_prelievo, k.codice_articolo, k.codice_risorsa_tecnologica_associata, s.lotto, s.q,"
            "        s.codice_magazzino"
            "   FROM prelievi_x_produzione_componenti k"
            "   JOIN (SELECT m.codice_articolo, m.codice_magazzino, coalesce(m.id_lotto_materiale, 0) AS lotto,"
            "                sum(m.quantita_movimento) AS q"
            "           FROM ONLY movimenti_magazzino m"
            "          WHERE coalesce(m.codice_commessa, '') IN ('', :c)"
            "          GROUP BY 1, 2, 3 HAVING sum(m.quantita_movimento) <> 0) s ON s.codice_articolo = k.codice_articolo"
            "  WHERE k.id_prelievo = :id AND (:tutte OR k.fase = ANY(CAST(:fasi AS integer[])))"
            "    AND NOT EXISTS (SELECT 1 FROM prelievi_x_produzione_componenti_dett_mag_lot d"
            "                     WHERE d.id_prelievo = k.id_prelievo AND d.codice_articolo = k.codice_articolo"
            "                       AND d.codice_risorsa_tecnologica_associata IS NOT DISTINCT FROM"
            "                           k.codice_risorsa_tecnologica_associata)",
            p);
    uow.commit();
}

// Sets the quantity of a single line by hand. Zero is allowed and clears the line; the upper limit
// is checked only at execution.
void impostaDaPrelevare(Connection& db, int idDettaglio, const Decimal& quantita) {
    UnitOfWork uow(db);
    // The caller knows only the line, so the lock is taken on the pick that line belongs to.
    pm::bloccaPrelievoDellaRiga(db, pm::ModificaRighePrelievo, idDettaglio);
    if (quantita < Decimal(0)) throw EKvaValidation("La quantità da prelevare non può essere negativa");
    // Within one statement the sum still sees the line's old quantity, so the CASE puts the new
    // one in its place. With lines of 2 and 5, changing the 5 to 3 gives 5; without the CASE it
    // would stay 7.
    db.exec("WITH r AS (UPDATE prelievi_x_produzione_componenti_dett_mag_lot SET quantita_lotto_da_usare = :q"
            "            WHERE id_dettaglio_prelievo = :d"
            "        RETURNING id_prelievo, codice_articolo, codice_risorsa_tecnologica_associata)"
            " UPDATE prelievi_x_produzione_componenti c SET quantita_in_corso ="
            "   (SELECT coalesce(sum(CASE WHEN d.id_dettaglio_prelievo = :d THEN CAST(:q AS numeric)"
            "                             ELSE d.quantita_lotto_da_usare END), 0)"
            "      FROM prelievi_x_produzione_componenti_dett_mag_lot d"
            "     WHERE d.id_prelievo = c.id_prelievo AND d.codice_articolo = c.codice_articolo"
            "       AND d.codice_risorsa_tecnologica_associata IS NOT DISTINCT FROM c.codice_risorsa_tecnologica_associata)"
            "  FROM r WHERE c.id_prelievo = r.id_prelievo AND c.codice_articolo = r.codice_articolo"
            "   AND c.codice_risorsa_tecnologica_associata IS NOT DISTINCT FROM r.codice_risorsa_tecnologica_associata",
            {{"d", idDettaglio}, {"q", QVariant::fromValue(quantita)}});
    uow.commit();
}

// Clears what was entered for one component but keeps its lines, so stock can be chosen again
// without a reload. With all its lines at zero the component's sum is zero too, hence the plain 0
// in the second update; both must go in one commit.
void annullaRighe(Connection& db, int idPrelievo, const QString& codiceArticolo, const QVariant& risorsa) {
    const Params p{{"id", idPrelievo}, {"a", codiceArticolo}, {"r", risorsa}};
    UnitOfWork uow(db);
    pm::ModificaRighePrelievo.bloccaSenzaCopia(db, QVariant(idPrelievo));
    db.exec("UPDATE prelievi_x_produzione_componenti_dett_mag_lot SET quantita_lotto_da_usare = 0"
            " WHERE id_prelievo = :id AND codice_articolo = :a"
            "   AND codice_risorsa_tecnologica_associata IS NOT DISTINCT FROM CAST(:r AS text)",
            p);
    db.exec("UPDATE prelievi_x_produzione_componenti SET quantita_in_corso = 0"
            " WHERE id_prelievo = :id AND codice_articolo = :a"
            "   AND codice_risorsa_tecnologica_associata IS NOT DISTINCT FROM CAST(:r AS text)",
            p);
    uow.commit();
}

void eliminaNonEseguito(Connection& db, int idPrelievo) {
    UnitOfWork uow(db);
    try {
        EliminazioneNonEseguito.bloccaSenzaCopia(db, QVariant(idPrelievo));
    } catch (const ERecordModificato&) {
        return;   // gone already: nothing left to clear
    }
    // The condition on the flag leaves an executed pick in place, so calling this on one deletes
    // nothing and raises no error here.
    db.exec("DELETE FROM prelievi_x_produzione WHERE id_prelievo = :id AND NOT prelievo_movimentato",
            {{"id", idPrelievo}});
    uow.commit();
}

// The outer join keeps the header even when the operator is unknown. The trim removes the joining
// blank when first name or surname is missing; with neither, the name is an empty string.
RowSet leggiStampaTestata(Connection& db, int idPrelievo) {
    return db.query("SELECT p.*, trim(coalesce(o.nome_operatore, '') || ' ' || coalesce(o.cognome_operatore, ''))"
                    "       AS operatore"
                    "  FROM prelievi_x_produzione p LEFT JOIN operatori o ON o.id_operatore = p.id_operatore"
                    " WHERE p.id_prelievo = :id",
                    {{"id", idPrelievo}});
}

}  // namespace prelieviProduzione
