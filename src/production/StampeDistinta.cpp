/*
 * Collects the data of the bill-of-materials reports and sends them to the printer form, and opens
 * the stock realignment dialog for an article. The functions in datiStampa run the queries and
 * return a Dataset, a map from the dataset name that the report template uses to its rows; the
 * functions in stampeDistinta choose the template and pass both to stampa. A key of tipo 0 is an
 * article code with revision, otherwise its codice is a job order code. Only DatiDistinta serves
 * both kinds; the exploded and cost reports leave a job order out.
 */
#include "production/StampeDistinta.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormKanvatra.h"
#include "core/TMDPrincipale.h"
#include "core/report/KvaReport.h"
#include "core/report/LogoReport.h"
#include "db/Errors.h"
#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace datiStampa {

namespace {

using stampeDistinta::ChiaveStampa;

// Finds the id_distinta that the other queries filter by. An article revision is looked up
// directly; a job order goes through the article and revision written on its commesse row.
int idDistintaStampa(Connection& db, const ChiaveStampa& c) {
    if (c.tipo == 0)
        return db.scalar<int>("SELECT id_distinta FROM distinta_base"
                              " WHERE codice_articolo = :codice AND revisione_articolo = :revisione",
                              {{"codice", c.codice}, {"revisione", c.revisione}});
    // a job order's rows are read by its code; its article revision's BOM gives the id
    return db.scalar<int>("SELECT d.id_distinta FROM commesse h"
                          " JOIN distinta_base d ON d.codice_articolo = h.codice_articolo"
                          "  AND d.revisione_articolo = h.revisione_articolo"
                          " WHERE h.codice_commessa = :codice",
                          {{"codice", c.codice}});
}

// The phases of an article revision with activity, unit, header, article,
// owner and the article's costs.
RowSet fasiArticoloStampa(Connection& db, const ChiaveStampa& c) {
    // quantita_attivita is the stored quantity brought back to the activity's unit: 90 with a
    // coefficient of 60 gives 1.5000, and a null or zero coefficient counts as 1, which avoids a
    // division by zero. descrizione_stampa takes the phase's own description, or the activity's
    // name when that is null or empty. The activity, unit, owner and costs are left joins, so a
    // phase is still printed when one of them is missing; without a BOM there are no rows.
    return db.query(
        "SELECT f.*,"
        "  CAST(f.quantita / coalesce(nullif(u.coefficiente_di_conversione, 0), 1) AS numeric(14,4))"
        "    AS quantita_attivita,"
        "  rtf2text(f.istruzioni_attivita_x_distinta) AS istruzioni_plain,"
        "  coalesce(nullif(f.descrizione_fase, ''), t.nome_attivita) AS descrizione_stampa,"
        "  t.*, u.*, d.*, a.*, s.*, k.*"
        " FROM distinta_base d"
        "  JOIN attivita_x_distinta_base f ON f.id_distinta = d.id_distinta"
        "  JOIN articoli a ON a.codice_articolo = d.codice_articolo"
        "  LEFT JOIN attivita t ON t.codice_attivita = f.codice_attivita"
        "  LEFT JOIN unita_misura u ON u.codice_unita_misura = t.codice_unita_misura"
        "  LEFT JOIN clienti_fornitori s ON s.codice_soggetto = a.proprietario_articolo"
        "  LEFT JOIN costi_x_articolo k ON k.codice_articolo = d.codice_articolo"
        "   AND k.revisione_articolo = d.revisione_articolo"
        " WHERE d.codice_articolo = :codice AND d.revisione_articolo = :revisione"
        " ORDER BY f.fase",
        {{"codice", c.codice}, {"revisione", c.revisione}});
}

// The job order's counterpart of fasiArticoloStampa, with the same computed columns but phases
// from attivita_x_commessa and no article costs. distinta_base is a left join, so the phases are
// printed even if the article revision has no BOM; id_distinta is then null.
RowSet fasiCommessaStampa(Connection& db, const ChiaveStampa& c) {
    return db.query(
        "SELECT f.*,"
        "  CAST(f.quantita / coalesce(nullif(u.coefficiente_di_conversione, 0), 1) AS numeric(14,4))"
        "    AS quantita_attivita,"
        "  rtf2text(f.istruzioni_attivita_x_distinta) AS istruzioni_plain, d.id_distinta,"
        "  coalesce(nullif(f.descrizione_fase, ''), t.nome_attivita) AS descrizione_stampa,"
        "  t.*, u.*, h.*, a.*, s.*"
        " FROM commesse h"
        "  JOIN attivita_x_commessa f ON f.codice_commessa = h.codice_commessa"
        "  JOIN articoli a ON a.codice_articolo = h.codice_articolo"
        "  LEFT JOIN distinta_base d ON d.codice_articolo = h.codice_articolo"
        "   AND d.revisione_articolo = h.revisione_articolo"
        "  LEFT JOIN attivita t ON t.codice_attivita = f.codice_attivita"
        "  LEFT JOIN unita_misura u ON u.codice_unita_misura = t.codice_unita_misura"
        "  LEFT JOIN clienti_fornitori s ON s.codice_soggetto = a.proprietario_articolo"
        " WHERE h.codice_commessa = :codice"
        " ORDER BY f.fase",
        {{"codice", c.codice}});
}

// Revision -1 means no revision and becomes null in rev, while revision 0 stays 0. In SQL text
// joined to null is null, so testo_alternativi loses its caption too when the list is null.
// id_sequenza_articolo ends the ordering because the same article can occur more than once in a
// phase.
RowSet componentiArticoloStampa(Connection& db, int idDistinta) {
    return db.query(
        "SELECT c.id_distinta, c.fase, c.codice_articolo, a.descrizione_articolo, c.quantita,"
        "  a.codice_unita_misura, c.posizioni, c.note, a.locazione, nullif(c.revisione_articolo, -1) AS rev,"
        "  get_lista_alternativi_distinta(c.id_distinta, c.fase, c.codice_articolo) AS lista_alternativi,"
        "  'Alternativi: ' || get_lista_alternativi_distinta(c.id_distinta, c.fase, c.codice_articolo)"
        "    AS testo_alternativi,"
        "  rtf2text(c.note) AS note_plain, rtf2text(c.posizioni) AS posizioni_plain,"
        "  get_attributi_articoli_distinta(c.id_distinta, c.fase, c.codice_articolo, c.revisione_articolo,"
        "    c.id_sequenza_articolo) AS lista_attributi"
        " FROM articoli_x_distinta_base c"
        "  LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        " WHERE c.id_distinta = :id_distinta"
        " ORDER BY c.fase, c.codice_articolo, c.id_sequenza_articolo",
        {{"id_distinta", idDistinta}});
}

// Returns the columns of componentiArticoloStampa from the job order's own tables, plus
// codice_commessa. articoli_x_commessa is read by job order code alone; the id is only repeated as
// a constant column, cast to integer, so that the rows carry the same id_distinta field as those
// of an article BOM.
RowSet componentiCommessaStampa(Connection& db, const QString& commessa, int idDistinta) {
    return db.query(
        "SELECT c.codice_commessa, CAST(:id_distinta AS integer) AS id_distinta, c.fase, c.codice_articolo,"
        "  a.descrizione_articolo, c.quantita, a.codice_unita_misura, c.posizioni, c.note, a.locazione,"
        "  nullif(c.revisione_articolo, -1) AS rev,"
        "  get_lista_alternativi_commessa(c.codice_commessa, c.fase, c.codice_articolo) AS lista_alternativi,"
        "  'Alternativi: ' || get_lista_alternativi_commessa(c.codice_commessa, c.fase, c.codice_articolo)"
        "    AS testo_alternativi,"
        "  rtf2text(c.note) AS note_plain, rtf2text(c.posizioni) AS posizioni_plain,"
        "  get_attributi_articoli_commessa(c.codice_commessa, c.fase, c.codice_articolo, c.revisione_articolo,"
        "    c.id_sequenza_articolo) AS lista_attributi"
        " FROM articoli_x_commessa c"
        "  LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        " WHERE c.codice_commessa = :codice_commessa"
        " ORDER BY c.fase, c.codice_articolo, c.id_sequenza_articolo",
        {{"codice_commessa", commessa}, {"id_distinta", idDistinta}});
}

// The two queries differ in table and key: an integer id_distinta for an article, the text code
// for a job order. Their result columns are the same and must stay so, as both end in one dataset.
// codice_articolo is here the alternative; the component it replaces is in
// codice_articolo_componente.
RowSet alternativiStampa(Connection& db, const ChiaveStampa& c, int idDistinta) {
    if (c.tipo == 0)
        return db.query("SELECT x.codice_articolo AS codice_articolo_componente, x.codice_articolo_alternativo"
                        "  AS codice_articolo, a.descrizione_articolo, a.codice_unita_misura, x.fase, a.locazione,"
                        "  nullif(x.revisione_articolo_alternativo, -1) AS rev, x.quantita_articolo_alternativo"
                        " FROM articoli_x_distinta_base_alternativi x"
                        "  LEFT JOIN articoli a ON a.codice_articolo = x.codice_articolo_alternativo"
                        " WHERE x.id_distinta = :chiave"
                        " ORDER BY x.fase, x.codice_articolo, x.codice_articolo_alternativo",
                        {{"chiave", idDistinta}});
    return db.query("SELECT x.codice_articolo AS codice_articolo_componente, x.codice_articolo_alternativo"
                    "  AS codice_articolo, a.descrizione_articolo, a.codice_unita_misura, x.fase, a.locazione,"
                    "  nullif(x.revisione_articolo_alternativo, -1) AS rev, x.quantita_articolo_alternativo"
                    " FROM articoli_x_commessa_alternativi x"
                    "  LEFT JOIN articoli a ON a.codice_articolo = x.codice_articolo_alternativo"
                    " WHERE x.codice_commessa = :chiave"
                    " ORDER BY x.fase, x.codice_articolo, x.codice_articolo_alternativo",
                    {{"chiave", c.codice}});
}

// Takes the assembly figures from vista_costi_montaggio_fase, one BOM at a time. Cost, time and
// number of components are renamed with the suffix _fase; the templates see these names, not those
// of the view.
RowSet costiMontaggioStampa(Connection& db, int idDistinta) {
    return db.query("SELECT v.fase, v.costo AS costo_montaggio_fase, v.tempo AS tempo_montaggio_fase,"
                    "  v.quanti_componenti AS numero_componenti_fase, v.quanti_componenti_singoli,"
                    "  v.codice_unita_misura, v.codice_classe_risorsa, v.codice_risorsa_default,"
                    "  v.codice_centro_di_costo, v.costo_standard_mo, v.costo_standard_oh_fisso,"
                    "  v.costo_standard_oh_variabile, v.coefficiente_di_conversione"
                    " FROM vista_costi_montaggio_fase v"
                    " WHERE v.id_distinta = :id_distinta"
                    " ORDER BY v.fase",
                    {{"id_distinta", idDistinta}});
}

}  // namespace

// Fills the same four dataset names for both kinds, so that one template can print either. The id
// is read first because components, costs and alternatives of an article are selected by it.
Dataset DatiDistinta(Connection& db, const ChiaveStampa& chiave) {
    Dataset d;
    const int id = idDistintaStampa(db, chiave);
    if (chiave.tipo == 0) {
        d["frxDBStampaDistinta"] = fasiArticoloStampa(db, chiave);
        d["frxDBStampaDistintaArticoli"] = componentiArticoloStampa(db, id);
        d["frxDBStampaDistintaCostiMontaggio"] = costiMontaggioStampa(db, id);
    } else {
        d["frxDBStampaDistinta"] = fasiCommessaStampa(db, chiave);
        d["frxDBStampaDistintaArticoli"] = componentiCommessaStampa(db, chiave.codice, id);
        // no assembly costs for a job order: the dataset is there, empty
        d["frxDBStampaDistintaCostiMontaggio"] = costiMontaggioStampa(db, 0);
    }
    // alternativiStampa uses the id for an article and the code in the key for a job order, so it
    // gets both.
    d["frxDBStampaDistintaAlternativi"] = alternativiStampa(db, chiave, id);
    return d;
}

// Returns an empty Dataset for a job order. For an article the tree comes from
// bom_genera_albero_distinta, and the rows are printed in the order of the ids it gives.
Dataset DatiEsploso(Connection& db, const ChiaveStampa& chiave) {
    Dataset d;
    if (chiave.tipo != 0) return d;
    d["frxDBStampaDistinta"] = fasiArticoloStampa(db, chiave);
    const int id = idDistintaStampa(db, chiave);
    // rev is text: revision 0 prints as 0, a negative or null one as nothing. riga_albero joins
    // the indentation from bom_spazio_esploso, one more blank for rows of tipo '1', and the code,
    // so the template prints the tree as plain lines.
    d["frxDBStampaEplosoDistinta"] = db.query(
        "SELECT e.*, rtf2text(e.note) AS note_plain, rtf2text(e.istruzioni) AS istruzioni_plain,"
        "  CASE WHEN e.revisione >= 0 THEN e.revisione::text ELSE '' END AS rev,"
        "  bom_spazio_esploso(e.livello, e.tipo, e.fase) AS spazio,"
        "  bom_spazio_esploso(e.livello, e.tipo, e.fase) || CASE WHEN e.tipo = '1' THEN ' ' ELSE '' END || e.codice"
        "    AS riga_albero"
        " FROM bom_genera_albero_distinta(:id_distinta, NULL, 0, 0, 0, true) e"
        " ORDER BY e.id",
        {{"id_distinta", id}});
    d["frxDBStampaDistintaCostiMontaggio"] = costiMontaggioStampa(db, id);
    return d;
}

// Adds costs to the exploded tree, with the source chosen by row type: rows of tipo '1' take them
// from vista_costo_standard_attivita, the others from costi_x_articolo by code and revision. An
// activity with flag_attivita_conto_lavoro is the exception, because its phase quantity is a cost:
// a quantity of 25 gives costo_standard_cl 25, zero for the other costs and the set-up, and a null
// quantita.
Dataset DatiEsplosoCosti(Connection& db, const ChiaveStampa& chiave) {
    Dataset d;
    if (chiave.tipo != 0) return d;
    d["frxDBStampaDistinta"] = fasiArticoloStampa(db, chiave);
    const int id = idDistintaStampa(db, chiave);
    // costo_montaggio is the handling cost times the quantity on rows of tipo '2': 0.05 for 4
    // pieces gives 0.20. The lateral subquery with LIMIT 1 finds that cost without doubling a tree
    // row when several component rows match; revision null counts as -1 and sequence null as 1.
    // flag_tempo_non_calcolato is true when the phase has no computed assembly time or its
    // quantity differs from it; both are compared as real, so a difference beyond single precision
    // does not count. tempo_di_setup is divided by 60: 90 becomes 1.5.
    d["frxDBStampaEplosoCosti"] = db.query(
        "SELECT e.id, e.parent_id, e.id_distinta, e.fase, e.codice, e.revisione, e.descrizione,"
        "  e.codice_unita_misura, e.tipo, e.livello,"
        "  CASE WHEN e.tipo = '1' AND coalesce(t.flag_attivita_conto_lavoro, false) THEN NULL"
        "       ELSE e.quantita END AS quantita,"
        "  CASE WHEN e.tipo = '1' THEN coalesce(t.flag_attivita_conto_lavoro, false) ELSE false END AS conto_lavoro,"
        "  CASE e.tipo WHEN '1' THEN CASE WHEN t.flag_attivita_conto_lavoro THEN 0 ELSE v.costo_standard_mp END"
        "              ELSE k.costo_standard_mp END AS costo_standard_mp,"
        "  CASE e.tipo WHEN '1' THEN CASE WHEN t.flag_attivita_conto_lavoro THEN 0 ELSE v.costo_standard_mo END"
        "              ELSE k.costo_standard_mo END AS costo_standard_mo,"
        "  CASE e.tipo WHEN '1' THEN CASE WHEN t.flag_attivita_conto_lavoro THEN f.quantita"
        "                                 ELSE v.costo_standard_cl END"
        "              ELSE k.costo_standard_cl END AS costo_standard_cl,"
        "  CASE e.tipo WHEN '1' THEN CASE WHEN t.flag_attivita_conto_lavoro THEN 0 ELSE v.costo_standard_ohf END"
        "              ELSE k.costo_standard_oh_fisso END AS costo_standard_oh_fisso,"
        "  CASE e.tipo WHEN '1' THEN CASE WHEN t.flag_attivita_conto_lavoro THEN 0 ELSE v.costo_standard_ohv END"
        "              ELSE k.costo_standard_oh_variabile END AS costo_standard_oh_variabile,"
        "  CASE WHEN e.tipo = '1' AND NOT coalesce(t.flag_attivita_conto_lavoro, false) THEN v.costo_di_setup"
        "       ELSE 0 END AS costo_di_setup,"
        "  round(coalesce(f.tempo_di_setup, e.tempo_di_setup) / 60, 10) AS tempo_di_setup,"
        "  CASE WHEN e.tipo = '2' THEN coalesce(c.costo_manipolazione_articolo, 0) * coalesce(e.quantita, 0)"
        "       ELSE 0 END AS costo_montaggio,"
        "  coalesce(f.percentuale_uomo, e.percentuale_uomo) AS percentuale_uomo,"
        "  CASE WHEN e.tipo = '1' AND NOT coalesce(t.flag_attivita_conto_lavoro, false)"
        "       THEN m.tempo IS NULL OR CAST(f.quantita AS real) <> CAST(m.tempo AS real)"
        "       ELSE false END AS flag_tempo_non_calcolato,"
        "  CASE WHEN e.tipo = '1' AND NOT coalesce(t.flag_attivita_conto_lavoro, false) THEN m.tempo END AS tempo,"
        "  CASE WHEN e.revisione >= 0 THEN e.revisione::text ELSE '' END AS rev,"
        "  bom_spazio_esploso(e.livello, e.tipo, e.fase) AS spazio,"
        "  bom_spazio_esploso(e.livello, e.tipo, e.fase) || CASE WHEN e.tipo = '1' THEN ' ' ELSE '' END || e.codice"
        "    AS riga_albero"
        " FROM bom_genera_albero_distinta(:id_distinta, NULL, 0, 0, 0, true) e"
        "  LEFT JOIN attivita t ON e.tipo = '1' AND t.codice_attivita = e.codice"
        "  LEFT JOIN attivita_x_distinta_base f ON e.tipo = '1' AND f.id_distinta = e.id_distinta AND f.fase = e.fase"
        "  LEFT JOIN vista_costo_standard_attivita v ON e.tipo = '1' AND v.id_distinta = e.id_distinta"
        "   AND v.fase = e.fase"
        "  LEFT JOIN vista_costi_montaggio_fase m ON e.tipo = '1' AND m.id_distinta = e.id_distinta"
        "   AND m.fase = e.fase"
        "  LEFT JOIN costi_x_articolo k ON e.tipo <> '1' AND k.codice_articolo = e.codice"
        "   AND k.revisione_articolo = e.revisione"
        "  LEFT JOIN LATERAL (SELECT x.costo_manipolazione_articolo FROM articoli_x_distinta_base x"
        "    WHERE e.tipo = '2' AND x.id_distinta = e.id_distinta AND x.fase = e.fase"
        "      AND x.codice_articolo = e.codice AND coalesce(x.revisione_articolo, -1) = e.revisione"
        "      AND coalesce(x.id_sequenza_articolo, 1) = coalesce(e.id_sequenza_articolo, 1) LIMIT 1) c ON true"
        " ORDER BY e.id, e.parent_id, e.fase",
        {{"id_distinta", id}});
    // A dataset of one value for the whole article, the standard time multiplied by 60: 1.5 is
    // printed as 90.
    d["frxDBTempoToraleDistinta"] =
        db.query("SELECT get_tempo_standard_distinta(:codice, :revisione) * 60 AS tempo_totale",
                 {{"codice", chiave.codice}, {"revisione", chiave.revisione}});
    d["frxDBStampaDistintaCostiMontaggio"] = costiMontaggioStampa(db, id);
    return d;
}

// Takes a labour rate of 30 with a set-up share of 50 and overheads of 6 and 4: tariffa is 30 x 50
// / 100 + 6 + 4 = 25. A phase of 12 minutes with 60 of set-up, in a lot of 10, gives costo_mo 12 /
// 60 x 25 = 5, costo_setup 60 / 60 x 25 / 10 = 2.5 and tempo_lavoro 120. With markup_mo 20 the
// labour becomes 7.5 x 1.2 = 9; material at 10 with markup_mp 10 becomes 11, so costo is 20.
Dataset DatiCostiPerQuantitativi(Connection& db, const ChiaveStampa& chiave) {
    // One row comes out for each lot quantity and pair of markups. Lots with a null, zero or
    // negative quantity are left out, since the set-up is divided by it. The left join on true
    // keeps a lot even when the BOM has no phases, with labour and set-up 0. A null set-up share
    // counts as 100, a null markup as 0, and lotto_ecomico is false when the article revision has
    // no costs row.
    Dataset d;
    if (chiave.tipo != 0) return d;
    d["frxDBStampaDistinta"] = fasiArticoloStampa(db, chiave);
    // R = labour rate x share of the set-up + both overheads, an hourly rate;
    // quantita and tempo_di_setup are minutes, tempo_lavoro too.
    d["frxDBCostiXQuantitativi"] = db.query(
        "WITH fasi AS ("
        "  SELECT f.quantita, f.tempo_di_setup,"
        "    coalesce(cc.costo_standard_mo, 0) * coalesce(f.percentuale_uomo_setup, 100) / 100"
        "      + coalesce(cc.costo_standard_oh_fisso, 0) + coalesce(cc.costo_standard_oh_variabile, 0) AS tariffa"
        "  FROM distinta_base d"
        "   JOIN attivita_x_distinta_base f ON f.id_distinta = d.id_distinta"
        "   LEFT JOIN attivita t ON t.codice_attivita = f.codice_attivita"
        "   LEFT JOIN classi_risorse_tecnologiche cl ON cl.codice_classe_risorsa = t.classe_risorsa_di_default"
        "   LEFT JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = cl.codice_risorsa_default"
        "   LEFT JOIN centri_di_costo cc ON cc.codice_centro_di_costo = r.codice_centro_di_costo"
        "  WHERE d.codice_articolo = :codice AND d.revisione_articolo = :revisione),"
        " calcolo AS ("
        "  SELECT l.quantita, l.markup_mp, l.markup_mo,"
        "    round(coalesce(sum(coalesce(f.quantita, 0) / 60 * f.tariffa), 0), 10) AS costo_mo,"
        "    coalesce(sum(coalesce(f.quantita, 0)), 0) * l.quantita AS tempo_lavoro,"
        "    round(coalesce(sum(coalesce(f.tempo_di_setup, 0) / 60 * f.tariffa / l.quantita), 0), 10) AS costo_setup"
        "  FROM lotti_x_calcolo_costi_articolo l"
        "   LEFT JOIN fasi f ON true"
        "  WHERE l.codice_articolo = :codice AND l.quantita > 0"
        "  GROUP BY l.quantita, l.markup_mp, l.markup_mo)"
        " SELECT CAST(:codice AS text) AS codice_articolo_padre, CAST(:revisione AS integer) AS revisione_padre,"
        "  c.quantita, c.costo_mo, round(c.tempo_lavoro, 10) AS tempo_lavoro, c.costo_setup, c.markup_mo,"
        "  round((c.costo_setup + c.costo_mo) * (1 + coalesce(c.markup_mo, 0) / 100), 10) AS costo_mo_mu,"
        "  coalesce(k.costo_standard_mp, 0) AS costo_standard_mp, c.markup_mp,"
        "  round(coalesce(k.costo_standard_mp, 0) * (1 + coalesce(c.markup_mp, 0) / 100), 10) AS costo_standard_mp_mu,"
        "  round(coalesce(k.costo_standard_mp, 0) * (1 + coalesce(c.markup_mp, 0) / 100)"
        "        + (c.costo_setup + c.costo_mo) * (1 + coalesce(c.markup_mo, 0) / 100), 10) AS costo,"
        "  coalesce(c.quantita = k.lotto_economico, false) AS lotto_ecomico"
        " FROM calcolo c"
        "  LEFT JOIN costi_x_articolo k ON k.codice_articolo = :codice AND k.revisione_articolo = :revisione"
        " ORDER BY c.quantita",
        {{"codice", chiave.codice}, {"revisione", chiave.revisione}});
    return d;
}

}  // namespace datiStampa

namespace stampeDistinta {

namespace {

// Looks for the top-level window around the frame, since StampaReport belongs to the form. A null
// frame, or a window that is not a TFormKanvatra, raises EKvaError, so callers need no null check.
TFormKanvatra* formDiStampa(QWidget* frame) {
    auto* form = frame ? qobject_cast<TFormKanvatra*>(frame->window()) : nullptr;
    if (!form) throw EKvaError(QStringLiteral("Nessuna finestra per la stampa della distinta base"));
    return form;
}

// The report with its datasets, printed through the window's StampaReport
// with the second page and a preview; "Picture1" of the templates shows the
// company logo (variable LogoAzienda, empty without the file).
void stampa(QWidget* frame, const QString& nomeReport, const datiStampa::Dataset& dati) {
    TFormKanvatra* form = formDiStampa(frame);
    KvaReport report;
    // The report receives the address of the rows inside dati, not of a copy made here. The
    // callers pass a temporary Dataset, which lives until stampa returns; a loop by value would
    // leave the pointers hanging.
    for (const auto& [nome, righe] : dati) report.ImpostaDataset(nome, &righe);
    logoReport::ImpostaVariabileLogo(report);
    // The report is a local object and is destroyed on return, so StampaReport must have finished
    // with it by then.
    form->StampaReport(&report, nomeReport, true, false);
}

}  // namespace

// Both kinds of key are accepted; verticale changes only the template, not the data.
void StampaDistinta(QWidget* frame, const ChiaveStampa& chiave, bool verticale) {
    stampa(frame, verticale ? "distinta_base_verticale.fr3" : "distinta_base.fr3",
           datiStampa::DatiDistinta(ConnessionePrincipale(), chiave));
}

// For a job order this returns without a message and prints nothing, as do the two cost reports
// below. The check comes before any query, and keeps the template from being opened with the empty
// Dataset of DatiEsploso.
void StampaEsploso(QWidget* frame, const ChiaveStampa& chiave) {
    if (chiave.tipo != 0) return;
    stampa(frame, "distinta_base_esploso.fr3", datiStampa::DatiEsploso(ConnessionePrincipale(), chiave));
}

void StampaEsplosoCosti(QWidget* frame, const ChiaveStampa& chiave) {
    if (chiave.tipo != 0) return;
    stampa(frame, "distinta_base_esploso_costi.fr3", datiStampa::DatiEsplosoCosti(ConnessionePrincipale(), chiave));
}

// Needs the lots of the article in lotti_x_calcolo_costi_articolo: without them the report gets
// the phases and an empty cost table.
void StampaCostiPerQuantitativi(QWidget* frame, const ChiaveStampa& chiave) {
    if (chiave.tipo != 0) return;
    stampa(frame, "distinta_costi_x_quantitativi.fr3",
           datiStampa::DatiCostiPerQuantitativi(ConnessionePrincipale(), chiave));
}

// The label can be printed only from the article window. The window is recognised by its class
// name through the Qt meta-object, which needs no include of the form and accepts derived classes
// too; elsewhere the user gets a message and no query is run.
void StampaEtichettaDettaglio(QWidget* frame, const QString& codiceArticolo) {
    QWidget* finestra = frame ? frame->window() : nullptr;
    if (!finestra || !finestra->inherits("TFormArticoli")) {
        KvaMessageDialog::MessaggioDlg(QString::fromUtf8("Non è possibile stampare da questo Form"),
                                       KvaMessageDialog::TipoAttenzione, KvaMessageDialog::Ok);
        return;
    }
    const RowSet articolo = ConnessionePrincipale().query("SELECT * FROM articoli WHERE codice_articolo = :codice",
                                                           {{"codice", codiceArticolo}});
    // The Dataset is built in the call and holds the single row set of the template. A code that
    // matches no article gives an empty one, and the print still starts.
    stampa(frame, "etichetta_articoli_dettaglio.fr3", {{"frxDBDsEtichettaArticoloDettaglio", articolo}});
}

// Asks the registry by name, so this code does not depend on the dialog's class; it is false as
// long as nobody has registered the window.
bool RiallineamentoDisponibile() {
    return registroFinestre().haFinestra(QStringLiteral("TFormRiallineamentoGiacenzaArticolo"));
}

// Does nothing for an empty code or when the dialog is not registered, so it can be called without
// testing RiallineamentoDisponibile first.
void RiallineaGiacenza(QWidget* frame, const QString& codiceArticolo, int revisione, bool generaDistinta) {
    if (codiceArticolo.isEmpty() || !RiallineamentoDisponibile()) return;
    // The stock is the sum of the article's movements over its revisions, as the query does not
    // filter by revision: movements of 10 and -3 give 7. Without movements the sum would be null
    // and coalesce makes it 0.
    const QVariant giacenza = ConnessionePrincipale().scalarValue(
        "SELECT coalesce(sum(quantita_movimento), 0) FROM movimenti_magazzino WHERE codice_articolo = :codice",
        {{"codice", codiceArticolo}});
    // The list is read by position, so its order is part of the agreement with ImpostaArticolo:
    // code, revision as text, a text left empty, stock. The revision is passed only with
    // generaDistinta; otherwise "-1" takes its place.
    const QVariantList parametri{codiceArticolo, generaDistinta ? QString::number(revisione) : QStringLiteral("-1"),
                                 QString(), giacenza};
    // The dialog may free itself on closing: it is freed here only while it lives.
    QPointer<QWidget> finestra =
        registroFinestre().crea(QStringLiteral("TFormRiallineamentoGiacenzaArticolo"), frame);
    // A window that is not a QDialog is not shown, only freed below.
    if (auto* dialogo = qobject_cast<QDialog*>(finestra.data())) {
        // The method is called by name, so it must be known to the meta-object with exactly one
        // QVariantList parameter. The direct connection runs it at once, before exec shows the
        // dialog, so the article is set when the user sees it.
        QMetaObject::invokeMethod(dialogo, "ImpostaArticolo", Qt::DirectConnection, Q_ARG(QVariantList, parametri));
        dialogo->exec();
    }
    delete finestra.data();
}

}  // namespace stampeDistinta
