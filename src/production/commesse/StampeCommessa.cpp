/*
 * Supplies the data behind a job order's printed papers: ticket sheets, material and equipment
 * lists, production and package labels, and serial-number labels. The first part is queries and
 * small calculations that can be called in any order. The serial part works in steps on a list
 * already loaded: a filter picks row indexes, righeEtichette turns those rows into labels,
 * serialiDiRighe extracts their numbers and marcaStampati stamps them as printed. intervalloPorta
 * and marcaIntervallo treat the same choice as a numeric range instead.
 */
#include "production/commesse/StampeCommessa.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "production/commesse/Commesse.h"
#include "production/commesse/SerialiCommessa.h"
#include "shared_units/KvaDBUtils.h"
#include <QVariantList>
#include <algorithm>

namespace stampeCommessa {

namespace {

// The list need not be sorted. The first row seeds the minimum, because starting from 0 would hide
// a list such as 105, 101, 103, whose result is 101. An empty list gives 0.
int stampeSnMinimo(const RowSet& lista) {
    int minimo = 0;
    for (int r = 0; r < lista.rowCount(); ++r) {
        const int sn = lista.at(r, "sn").asInteger();
        if (r == 0 || sn < minimo) minimo = sn;
    }
    return minimo;
}

}  // namespace

// Phase 0 is excluded, and an empty or NULL area means every area; otherwise the area is that of
// the phase's activity, so a ticket without an activity drops out. BOM, phase, machine and program
// are LEFT JOINed so that a ticket lacking them still prints. Each ticket gets four scan codes by
// prefix: ticket 1234 gives AB1234, CB1234, SC1234 and CC1234.
RowSet staccati(Connection& db, const QString& codiceCommessa, const QString& area) {
    // One row per ticket: the ticket's work-record notes are gathered, not joined row by row.
    return db.query(
        "SELECT p.codice_bolla_lavoro, p.codice_commessa, p.data_inizio_prevista, p.data_fine_prevista, p.fase,"
        " p.codice_gruppo_bolle, p.codice_attivita,"
        " CAST('AB' || p.codice_bolla_lavoro AS varchar(50)) AS codice_avvio_lavorazione,"
        " CAST('CB' || p.codice_bolla_lavoro AS varchar(50)) AS codice_fine_lavorazione,"
        " CAST('SC' || p.codice_bolla_lavoro AS varchar(50)) AS codice_scarto,"
        " CAST('CC' || p.codice_bolla_lavoro AS varchar(50)) AS codice_chiusura_commessa,"
        " a.descrizione_commessa, a.codice_articolo, a.revisione_articolo, b.descrizione_articolo,"
        " f.nome_classe_articolo, d.quantita, e.codice_unita_misura, g.nome_unita_misura,"
        " g.coefficiente_di_conversione, d.descrizione_fase, d.istruzioni_attivita_x_distinta AS istruzioni_fase,"
        " rtf2text(d.istruzioni_attivita_x_distinta) AS istruzioni_fase_testo,"
        " c.id_distinta, c.data_ora_revisione, e.nome_attivita, e.istruzioni_attivita,"
        " p.codice_risorsa_tecnologica_associata, rt.descrizione_risorsa_tecnologica, pr.id_file, pr.note,"
        " e.flag_attivita_non_rilevabile, d.flag_campionatura,"
        " (SELECT string_agg(l.note_lavorazione, ' ' ORDER BY l.id_lavorazione) FROM lavorazioni l"
        "   WHERE l.codice_bolla_lavoro = p.codice_bolla_lavoro AND l.note_lavorazione <> '') AS note_lavorazione"
        " FROM bolle_di_lavoro p"
        " JOIN commesse a ON a.codice_commessa = p.codice_commessa"
        " JOIN articoli b ON b.codice_articolo = a.codice_articolo"
        " LEFT JOIN classi_articolo f ON f.codice_classe_articolo = b.codice_classe_articolo"
        " LEFT JOIN distinta_base c ON c.codice_articolo = a.codice_articolo"
        "  AND c.revisione_articolo = a.revisione_articolo"
        " LEFT JOIN attivita_x_commessa d ON d.codice_commessa = p.codice_commessa AND d.fase = p.fase"
        " LEFT JOIN attivita e ON e.codice_attivita = d.codice_attivita"
        " LEFT JOIN unita_misura g ON g.codice_unita_misura = e.codice_unita_misura"
        " LEFT JOIN risorse_tecnologiche rt ON rt.codice_risorsa_tecnologica = p.codice_risorsa_tecnologica_associata"
        " LEFT JOIN programmi_macchina_x_prodotto pr ON pr.id_distinta = c.id_distinta"
        "  AND pr.codice_risorsa_tecnologica = rt.codice_risorsa_tecnologica AND pr.fase = p.fase"
        " WHERE p.codice_commessa = :codice_commessa AND p.fase > 0"
        "  AND (coalesce(CAST(:area AS text), '') = '' OR e.codice_area = :area)"
        " ORDER BY p.fase, p.codice_bolla_lavoro",
        {{"codice_commessa", codiceCommessa}, {"area", area}});
}

RowSet materialiStaccati(Connection& db, const QString& codiceCommessa) {
    // The component quantity is per unit of product, so it is multiplied by the job order's total:
    // 2.5 per piece on an order of 40 gives 100. Revision -1 and NULL both come out as NULL.
    return db.query("SELECT a.codice_commessa, a.codice_articolo, a.fase,"
                    " CASE WHEN a.revisione_articolo = -1 OR a.revisione_articolo IS NULL THEN NULL"
                    "  ELSE a.revisione_articolo END AS revisione_articolo,"
                    " a.quantita * c.quantita_totale AS quantita_distinta, ar.descrizione_articolo,"
                    " ar.codice_unita_misura"
                    " FROM articoli_x_commessa a JOIN articoli ar ON ar.codice_articolo = a.codice_articolo"
                    " JOIN commesse c ON c.codice_commessa = a.codice_commessa"
                    " WHERE a.codice_commessa = :codice_commessa ORDER BY a.fase, a.codice_articolo",
                    {{"codice_commessa", codiceCommessa}});
}

RowSet attrezzatureCommessa(Connection& db, const QVariant& idDistinta) {
    // A null idDistinta, as for a job order without a BOM, matches no rows because the comparison
    // with NULL is never true.
    return db.query("SELECT codice_risorsa_tecnologica AS codice_risorsa_tecnologica_associata, fase,"
                    " codice_attrezzatura, descrizione_attrezzatura, quantita_x_battuta, note"
                    " FROM attrezzature_x_prodotto JOIN attrezzature USING (codice_attrezzatura)"
                    " WHERE id_distinta = :id_distinta ORDER BY fase, codice_risorsa_tecnologica",
                    {{"id_distinta", idDistinta}});
}

RowSet pickingCard(Connection& db, const QString& codiceCommessa) {
    // Reads the article's BOM and not the job order's own component rows, so quantities here are
    // not multiplied by the total as they are in materialiStaccati. Article and revision must both
    // match; a NULL revision on either side finds nothing. Negative component revisions appear as
    // NULL in rev.
    return db.query("SELECT adb.*, articoli.*,"
                    " CASE WHEN adb.revisione_articolo < 0 THEN NULL ELSE adb.revisione_articolo END AS rev"
                    " FROM articoli_x_distinta_base adb JOIN distinta_base db USING (id_distinta)"
                    " JOIN commesse ON db.codice_articolo = commesse.codice_articolo"
                    "  AND db.revisione_articolo = commesse.revisione_articolo"
                    " JOIN articoli ON adb.codice_articolo = articoli.codice_articolo"
                    " WHERE codice_commessa = :codice_commessa ORDER BY adb.fase, adb.codice_articolo",
                    {{"codice_commessa", codiceCommessa}});
}

RowSet risorseManutenzione(Connection& db, const QString& codiceArticolo) {
    return db.query("SELECT get_risorse_x_manutenzione(:codice_articolo, true) AS get_risorse_x_manutenzione",
                    {{"codice_articolo", codiceArticolo}});
}

RowSet righeOrdineAssociate(Connection& db, const QString& codiceCommessa) {
    // The search goes through the planning and not through the job order's own link. A job order
    // for a component at level 2 of planning 7 therefore still finds the customer-order rows
    // linked at level 0 of planning 7. Links without a customer order are dropped by the inner
    // join.
    return db.query("SELECT l.id_ppp, l.id_ordine_cliente, l.numero_riga, o.riferimento_cliente, o.codice_soggetto,"
                    " l.codice_articolo, l.quantita_legame"
                    " FROM legami_pianificazione l JOIN ordini_clienti o ON o.id_ordine_cliente = l.id_ordine_cliente"
                    " WHERE l.livello_legame = 0 AND l.id_ppp IN"
                    "  (SELECT x.id_ppp FROM legami_pianificazione x WHERE x.codice_commessa = :codice_commessa)"
                    " ORDER BY l.id_ppp, l.id_ordine_cliente, l.numero_riga",
                    {{"codice_commessa", codiceCommessa}});
}

QString rifOrdini(const RowSet& righeOrdine) {
    QString testo;
    // Each reference is followed by a space, the last one included, and repeats are kept: two rows
    // of an order with reference A1 give "A1 A1 ".
    for (int r = 0; r < righeOrdine.rowCount(); ++r) testo += righeOrdine.at(r, "riferimento_cliente").asString() + ' ';
    return testo;
}

std::map<QString, QString> variabiliStaccati(const RowSet& righeOrdine) {
    // The first four values are fixed; only RifOrdini depends on the rows passed in, normally
    // those of righeOrdineAssociate.
    return {{"ApriLavorazione", "APRILAV"},
            {"ConfermaApertura", "CONFLAV"},
            {"ChiudiLavorazione", "CHIU"},
            {"AnnullaOperazione", "RESET"},
            {"RifOrdini", rifOrdini(righeOrdine)}};
}

QString reportStaccati(bool serializzata) {
    return serializzata ? QStringLiteral("staccati_produzione.fr3") : QStringLiteral("staccati_produzione_no_sn.fr3");
}

int copieEtichetteProduzione(const Decimal& quantitaTotale) {
    // Cutting off the decimals and comparing detects a fraction: 12.5 becomes 12, differs from the
    // original and is refused, because one label is printed per piece.
    const Decimal intero = quantitaTotale.truncate(0);
    if (!(intero == quantitaTotale))
        throw EKvaValidation(QStringLiteral("Errore: la quantità totale della commessa (%1) non è un numero intero")
                                 .arg(quantitaTotale.normalized().toString()));
    return int(intero.toLongLong());
}

RowSet etichetteProduzione(Connection& db, const QString& codiceCommessa, const Decimal& quantitaTotale) {
    // Computed before the query so that a fractional total raises its error without reaching the
    // database.
    const int copie = copieEtichetteProduzione(quantitaTotale);
    // generate_series repeats the label row once per piece, so a total of 3 gives three copies; a
    // total of 0 gives none, because the series is then empty. The issuer's name and address come
    // from the subject in parametri_aziendali, limited to its fiscal address. The lot must match
    // both the article and the job order, so a job order without a lot yields no labels.
    return db.query("SELECT codice_articolo, descrizione_articolo, note, nome_soggetto, indirizzo, citta, provincia,"
                    " codice_lotto_azienda"
                    " FROM commesse JOIN articoli USING (codice_articolo)"
                    " JOIN lotti_materiale USING (codice_articolo, codice_commessa),"
                    " parametri_aziendali JOIN clienti_fornitori USING (codice_soggetto)"
                    " JOIN clienti_fornitori_indirizzi USING (codice_soggetto)"
                    " CROSS JOIN generate_series(1, :copie) AS copia"
                    " WHERE codice_commessa = :codice_commessa AND flag_indirizzo_fiscale"
                    " ORDER BY copia",
                    {{"codice_commessa", codiceCommessa}, {"copie", copie}});
}

RowSet lottiEtichetteConfezione(Connection& db, int idPpp) {
    // the link row carries an article of its own: the job order's is the one that counts
    return db.query("SELECT a.flag_richiede_stampa_etichette, a.quantita_x_confezione, m.id_lotto_materiale"
                    " FROM legami_pianificazione l JOIN commesse c ON c.codice_commessa = l.codice_commessa"
                    " JOIN articoli a ON a.codice_articolo = c.codice_articolo"
                    " JOIN lotti_materiale m ON m.codice_commessa = c.codice_commessa"
                    " WHERE l.id_ppp = :id_ppp AND a.flag_richiede_stampa_etichette"
                    " ORDER BY m.id_lotto_materiale",
                    {{"id_ppp", idPpp}});
}

int numeroConfezioni(const Decimal& quantitaTotale, const QVariant& quantitaPerConfezione) {
    const Campo c(quantitaPerConfezione);
    // A missing package size is treated as zero, which the next test turns into a single package;
    // this also keeps the division below from having a zero divisor.
    const Decimal perConfezione = c.isNull() ? Decimal() : c.asDecimal();
    if (perConfezione.isZero() || perConfezione.isNegative()) return 1;
    // A partly filled package counts as a whole one: 100 pieces at 30 each give 3.3333333333 and
    // so 4, while 90 give exactly 3.
    return int(quantitaTotale.divide(perConfezione, 10).ceil().toLongLong());
}

namespace {
QString valoreDriverStampaSN(Connection& db) {
    // Both readers below go through this one call, so they see the same setting and differ only in
    // how they treat a value that cannot be used.
    return KvaDBUtils::GetValoreConfigurazione(db, "Driver", "Stampa_SN", "*");
}
}  // namespace

bool driverStampaSN(Connection& db) {
    const QString valore = valoreDriverStampaSN(db);
    // A blank setting gets a message of its own, separate from the one for a value that is present
    // but cannot be read as a boolean.
    if (valore.trimmed().isEmpty())
        throw EKvaValidation("Errore: manca l'impostazione \"Driver\" (categoria Stampa_SN) nella configurazione");
    try {
        return commesse::leggiBooleano(valore);
    } catch (const EKvaError& e) {
        // Rethrown as a validation error that names the setting, since the conversion's own
        // message does not know which value was being read.
        throw EKvaValidation("Errore: impostazione \"Driver\" (categoria Stampa_SN): " + e.messaggio());
    }
}

std::optional<bool> driverStampaSNImpostato(Connection& db) {
    // Unlike driverStampaSN, this does not reject a blank setting itself; the optional result lets
    // the caller tell an absent answer from false.
    return commesse::valoreBooleano(valoreDriverStampaSN(db));
}

QString barCode(const QString& codiceEtichetta, int sn) {
    // Pads to six digits, so 42 becomes 000042. Longer numbers are not cut: 1234567 keeps all
    // seven digits and makes a longer code.
    return codiceEtichetta + QString::number(sn).rightJustified(6, '0');
}

QList<int> righeFiltrate(const RowSet& lista, const FiltroSN& filtro) {
    // The result holds row indexes into lista, not serial numbers, so it is valid only while that
    // list keeps its rows and order.
    QList<int> righe;
    const int minimo = stampeSnMinimo(lista);
    for (int r = 0; r < lista.rowCount(); ++r) {
        const int sn = lista.at(r, "sn").asInteger();
        bool presa = true;
        switch (filtro.scelta) {
        // Both ends are included, and an interval with da greater than a selects nothing.
        case SceltaSN::Intervallo: presa = sn >= filtro.da && sn <= filtro.a; break;
        // Here da is a count, applied to numbers and not to rows. With a minimum of 101 and da 10,
        // the range is 101 to 110; if 105 is missing, nine rows are taken and not ten.
        case SceltaSN::Primi: presa = sn >= minimo && sn <= minimo + filtro.da - 1; break;
        case SceltaSN::Selezione: presa = lista.at(r, "checked").asBoolean(); break;
        case SceltaSN::Tutti: break;
        }
        if (presa) righe << r;
    }
    return righe;
}

QList<int> righeFiltrateCustom(const RowSet& lista, const FiltroSN& filtro) {
    // In the interval case these texts are the bounds as given; for Primi they are replaced below
    // by texts taken from the list.
    QString da = filtro.daCustom;
    QString a = filtro.aCustom;
    if (filtro.scelta == SceltaSN::Primi) {
        // from the first custom text to the N-th row's
        da = lista.isEmpty() ? QString() : lista.at(0, "custom_sn").asString();
        // Unlike righeFiltrate, Primi counts rows here, so the list is expected in custom_sn
        // order. The count is capped at the list's length: asking for 10 out of 4 rows takes the
        // fourth row's text as the upper bound.
        const int n = std::min(filtro.da, lista.rowCount());
        a = n > 0 ? lista.at(n - 1, "custom_sn").asString() : QString();
        // Without this return, both bounds could be empty texts and a row with an empty custom_sn
        // would still match.
        if (n <= 0) return {};
    }
    QList<int> righe;
    for (int r = 0; r < lista.rowCount(); ++r) {
        const Campo custom = lista.at(r, "custom_sn");
        bool presa = true;
        // The comparison is between texts, character by character, so "10" sorts before "9";
        // bounds work as numbers only if the texts have equal length. A NULL custom_sn never falls
        // in a range, but is kept when all rows are wanted or when it is checked.
        if (filtro.scelta == SceltaSN::Intervallo || filtro.scelta == SceltaSN::Primi)
            presa = !custom.isNull() && custom.asString() >= da && custom.asString() <= a;
        else if (filtro.scelta == SceltaSN::Selezione)
            presa = lista.at(r, "checked").asBoolean();
        if (presa) righe << r;
    }
    return righe;
}

RowSet righeEtichette(const RowSet& lista, const QList<int>& righe, const QString& codiceEtichetta, bool custom) {
    // The labels take over the list's columns and add bar_code at the end, so the existing columns
    // keep their positions and can be copied by index below.
    std::vector<RowSet::Colonna> colonne = lista.colonne();
    colonne.push_back(RowSet::Colonna{.nome = "bar_code"});
    RowSet etichette(colonne);
    for (int r : righe) {
        const int nuova = etichette.appendRow();
        for (int c = 0; c < lista.columnCount(); ++c) etichette.setValue(nuova, c, lista.value(r, c));
        // Custom labels carry the row's custom text unchanged, without the label code in front;
        // the others combine the label code with the padded serial.
        etichette.setValue(nuova, "bar_code",
                           custom ? lista.at(r, "custom_sn").asString()
                                  : barCode(codiceEtichetta, lista.at(r, "sn").asInteger()));
    }
    etichette.commitUpdates();
    return etichette;
}

QList<int> serialiDiRighe(const RowSet& lista, const QList<int>& righe) {
    QList<int> sn;
    // Keeps the order of righe, and is the link between the filtered row indexes and the numbers
    // that marcaStampati needs.
    for (int r : righe) sn << lista.at(r, "sn").asInteger();
    return sn;
}

void marcaStampati(Connection& db, const QString& codiceArticolo, const QList<int>& sn) {
    // With nothing selected there is nothing to stamp, so the database is not called.
    if (sn.isEmpty()) return;
    // The article is part of the condition because the serial number alone is not taken as
    // identifying a row. Printing again overwrites the earlier print time.
    db.exec("UPDATE sn SET data_ora_stampa = current_timestamp"
            " WHERE codice_articolo = :codiceArticolo AND sn = ANY(CAST(:sn AS integer[]))",
            {{"codiceArticolo", codiceArticolo}, {"sn", serialiCommessa::comeParametro(sn)}});
}

void marcaIntervallo(Connection& db, const QString& codiceArticolo, int min, int max) {
    // Stamps each stored serial of the article within the inclusive range, whether or not it was
    // in the list on screen. With min greater than max, no row changes.
    db.exec("UPDATE sn SET data_ora_stampa = current_timestamp"
            " WHERE codice_articolo = :codiceArticolo AND sn >= :min AND sn <= :max",
            {{"codiceArticolo", codiceArticolo}, {"min", min}, {"max", max}});
}

std::pair<int, int> intervalloPorta(const RowSet& lista, const FiltroSN& filtro) {
    // On an empty list both ends stay 0, so the default case returns {0, 0}.
    const int minimo = stampeSnMinimo(lista);
    int massimo = minimo;
    for (int r = 0; r < lista.rowCount(); ++r) massimo = std::max(massimo, lista.at(r, "sn").asInteger());
    switch (filtro.scelta) {
    case SceltaSN::Intervallo: return {filtro.da, filtro.a};
    // Uses the same arithmetic as righeFiltrate: a minimum of 101 and a count of 10 give {101,
    // 110}, even if the list ends earlier.
    case SceltaSN::Primi: return {minimo, minimo + filtro.da - 1};
    // Covers Tutti and also Selezione. A range cannot express separate checked rows, so a
    // selection yields the whole span from the lowest to the highest serial in the list.
    default: return {minimo, massimo};
    }
}

}  // namespace stampeCommessa
