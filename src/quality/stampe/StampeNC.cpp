/*
 * Prints a non-conformity through four templates. Each public print reads its rows, hands them to
 * a KvaReport as named datasets, adds variables and logos, and ends in anteprima, which loads the
 * template and shows it. The dataset and variable names are the contract with the .fr3 layouts, so
 * renaming one here means changing the layout as well. The row sets are passed by address and
 * declared before the report, so they outlive it.
 */
#include "quality/stampe/StampeNC.h"
#include "core/TFormKanvatra.h"
#include "core/TMDPrincipale.h"
#include "core/report/KvaReport.h"
#include "core/report/LogoReport.h"
#include "core/report/StampaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "risorse/Aree.h"
#include <functional>
#include <utility>

namespace stampeNC {

namespace {

const QString ReportRapporto = QStringLiteral("rapporto_nc.fr3");
const QString ReportDati = QStringLiteral("dati_nc.fr3");
const QString ReportLettera = QStringLiteral("lettera_NC.fr3");
const QString ReportDisposizioni = QStringLiteral("elenco_disposizioni_nc.fr3");
// The evaluation block of the data sheet and the letter, printed only for a closed non-conformity.
const QString BandaValutazione = QStringLiteral("BandaValutazione");

// The focused non-conformity with what its report variables are made of.
RowSet riferimentiNC(Connection& db, int idNcRilevata) {
    // The left joins keep the row when the article or the incoming note is missing. The two names
    // are scalar subqueries, null when the non-conformity refers to no such note.
    return db.query(
        "SELECT n.codice_commessa, n.fase, n.id_ordine_fornitore, n.id_ordine_cliente, n.id_ddt_uscita,"
        "       n.id_ddt_ingresso, n.numero_riga, a.descrizione_articolo, i.codice_bolla, i.data_bolla,"
        "       (SELECT nome_soggetto FROM clienti_fornitori JOIN ddt_ingresso USING (codice_soggetto)"
        "         WHERE id_ddt_ingresso = n.id_ddt_ingresso) AS soggetto_ingresso,"
        "       (SELECT nome_soggetto FROM clienti_fornitori JOIN ddt_uscita USING (codice_soggetto)"
        "         WHERE id_ddt_uscita = n.id_ddt_uscita) AS soggetto_uscita"
        "  FROM non_conformita_rilevate n"
        "  LEFT JOIN articoli a ON a.codice_articolo = n.codice_articolo"
        "  LEFT JOIN ddt_ingresso i ON i.id_ddt_ingresso = n.id_ddt_ingresso"
        " WHERE n.id_nc_rilevata = :id_nc_rilevata",
        {{"id_nc_rilevata", idNcRilevata}});
}

// An empty string counts as absent, just like null, so a blank reference does not replace an
// earlier one in VariabiliReport.
bool presente(const Campo& c) { return !c.isNull() && !c.asString().isEmpty(); }

// The report's non-conformities, the focused one first: a field named outside
// a data band reads the first row, so headings and the evaluation block show
// the focused non-conformity while a data band still lists them all.
RowSet nonConformitaRapporto(Connection& db, const DatiStampa& dati) {
    // In PostgreSQL true sorts after false, so DESC on the comparison brings the focused row to
    // the top. With ids 10, 11 and 12, id_nc in the same order and 12 focused, the rows come as
    // 12, 10, 11. A name is null if either of its halves is null, because || passes null on.
    return db.query(
        "SELECT n.*, a.descrizione_articolo, a.codice_unita_misura, r.data_rapporto,"
        "       CAST(ril.cognome_operatore || ' ' || ril.nome_operatore AS varchar(60)) AS nome_rilevatore,"
        "       CAST(val.cognome_operatore || ' ' || val.nome_operatore AS varchar(60))"
        "         AS nome_responsabile_valutazione"
        "  FROM non_conformita_rilevate n"
        "  JOIN rapporti_nc r ON r.id_rnc = n.id_rnc"
        "  LEFT JOIN articoli a ON a.codice_articolo = n.codice_articolo"
        "  LEFT JOIN operatori ril ON ril.id_operatore = r.responsabile_rilevazione"
        "  LEFT JOIN operatori val ON val.id_operatore = n.responsabile_valutazione"
        " WHERE n.id_rnc = :id_rnc"
        " ORDER BY n.id_nc_rilevata = :id_nc_rilevata DESC, n.id_nc, n.id_nc_rilevata",
        {{"id_rnc", dati.idRnc}, {"id_nc_rilevata", dati.idNcRilevata}});
}

// The focused non-conformity, with the detector's name as responsabile_rilevazione.
RowSet nonConformitaFocalizzata(Connection& db, int idNcRilevata) {
    // Unlike nonConformitaRapporto this reads the focused row alone, and the left join on the
    // report keeps it even without a matching rapporti_nc row.
    return db.query(
        "SELECT n.*, a.descrizione_articolo, a.codice_unita_misura, r.data_rapporto,"
        "       CAST(o.cognome_operatore || ' ' || o.nome_operatore AS varchar(60)) AS responsabile_rilevazione"
        "  FROM non_conformita_rilevate n"
        "  LEFT JOIN rapporti_nc r ON r.id_rnc = n.id_rnc"
        "  LEFT JOIN articoli a ON a.codice_articolo = n.codice_articolo"
        "  LEFT JOIN operatori o ON o.id_operatore = r.responsabile_rilevazione"
        " WHERE n.id_nc_rilevata = :id_nc_rilevata",
        {{"id_nc_rilevata", idNcRilevata}});
}

// The dispositions of the focused non-conformity. bar_code is the text the
// work sheets show; the engine's Code 39 adds the start and stop asterisks
// itself and refuses them in the data, so the layouts encode codice_barre.
RowSet disposizioniNC(Connection& db, int idNcRilevata) {
    // Disposition 3 of non-conformity 12 gives bar_code "*NCD12-3*" and codice_barre "NCD12-3".
    // Names here run first name then surname, the reverse of the queries above, and are cut at 40
    // characters by the cast.
    return db.query(
        "SELECT d.*,"
        "       CAST(inc.nome_operatore || ' ' || inc.cognome_operatore AS varchar(40)) AS nome_incaricato,"
        "       CAST(res.nome_operatore || ' ' || res.cognome_operatore AS varchar(40)) AS nome_responsabile,"
        "       '*NCD' || d.id_nc_rilevata || '-' || d.id_disposizione || '*' AS bar_code,"
        "       'NCD' || d.id_nc_rilevata || '-' || d.id_disposizione AS codice_barre"
        "  FROM rapporti_nc_disposizioni d"
        "  LEFT JOIN operatori inc ON inc.id_operatore = d.incaricato"
        "  LEFT JOIN operatori res ON res.id_operatore = d.responsabile_disposizione"
        " WHERE d.id_nc_rilevata = :id_nc_rilevata"
        " ORDER BY d.id_disposizione",
        {{"id_nc_rilevata", idNcRilevata}});
}

// Looks the row up by id instead of trusting the sort order. A non-conformity that is not among
// the rows counts as open, so its evaluation stays hidden.
bool chiusa(const RowSet& nc, int idNcRilevata) {
    for (int r = 0; r < nc.rowCount(); ++r)
        if (nc.at(r, "id_nc_rilevata").asInteger() == idNcRilevata) return nc.at(r, "chiusa").asBoolean();
    return false;
}

// What every print carries besides its own datasets: the company, the footer's user.
void alimentaComune(KvaReport& report, Connection& db) {
    // Without the main data module the company and logo datasets are left out, but the user
    // variable is still set.
    if (MDPrincipale) {
        report.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    report.ImpostaVariabile("ActualUser", aree::utenteAttuale(db));
}

void impostaVariabili(KvaReport& report, const QVariantMap& variabili) {
    for (auto v = variabili.cbegin(); v != variabili.cend(); ++v) report.ImpostaVariabile(v.key(), v.value());
}

// The preview with the second page shown; with Shift held the core's print
// routine, which opens the designer. `prepara` acts on the loaded template,
// since loading drops what was shown or hidden before.
void anteprima(QWidget* owner, KvaReport& report, const QString& nome,
               const std::function<void(KvaReport&)>& prepara = {}) {
    // Prints with nothing to adjust take this road too. With Shift held `prepara` is skipped, so
    // the evaluation block appears in the designer as the template defines it, whatever the state
    // of the non-conformity.
    if (!prepara || TFormKanvatra::ShiftPremuto()) {
        stampaReport::StampaOProgetta(report, nome, true, false, stampaReport::ErroreStampaDiretta::AlChiamante,
                                      owner);
        return;
    }
    // The order matters: load, then name, then `prepara`, then show. Whatever `prepara` hides must
    // be hidden before the preview gets the report.
    KvaDBUtils::CaricaReport(report, nome);
    report.ImpostaNome(KvaDBUtils::NomeReportDaFile(nome));
    prepara(report);
    TFormAnteprimaReport::Mostra(report, owner);
}

// The data sheet and the letter: the same feed, the evaluation only when closed.
void stampaSchedaNC(QWidget* owner, Connection& db, const DatiStampa& dati, const QString& nome,
                    const QVariantMap& variabili) {
    const RowSet nc = nonConformitaRapporto(db, dati);
    const RowSet disposizioni = disposizioniNC(db, dati.idNcRilevata);
    KvaReport report;
    report.ImpostaDataset("frxNC", &nc);
    report.ImpostaDataset("frxDisposizioniRNC", &disposizioni);
    alimentaComune(report, db);
    impostaVariabili(report, variabili);
    // Worked out before the preview and captured by value, so the lambda does not depend on the
    // row set.
    const bool valutazione = chiusa(nc, dati.idNcRilevata);
    anteprima(owner, report, nome, [valutazione](KvaReport& r) {
        // A layout without the block is printed as it is. Where the block exists its visibility is
        // set both ways, overriding what the template stores.
        if (r.EsisteOggetto(BandaValutazione)) r.MostraOggetto(BandaValutazione, valutazione);
    });
}

}  // namespace

QVariantMap VariabiliReport(Connection& db, const DatiStampa& dati) {
    // Every variable gets a value up front, so a layout that names one finds it defined even when
    // the non-conformity is not in the database or has no reference at all.
    QVariantMap v{
        {"Rilevazione", dati.rilevazione},
        {"responsabile_disposizioni", dati.responsabileDisposizioni},
        {"responsabile_valutazioni", dati.responsabileValutazioni},
        {"tipo_documento", QStringLiteral("Riferimento")},
        {"documento", QString()},
        {"tipo_dettaglio", QString()},
        {"dettaglio", QString()},
        {"nome_soggetto", QString()},
        {"descrizione_prodotto", QString()},
        {"codice_documento", QString()},
        {"data_documento", QString()},
    };
    const RowSet nc = riferimentiNC(db, dati.idNcRilevata);
    if (nc.isEmpty()) return v;
    auto campo = [&nc](const char* colonna) { return nc.at(0, colonna); };

    // Each reference the row has replaces the one before it.
    if (presente(campo("codice_commessa"))) {
        v["tipo_documento"] = QStringLiteral("Commessa");
        v["documento"] = campo("codice_commessa").asString();
    }
    // The phase is taken even without a job order; it stays as the detail only if no document
    // below replaces it.
    if (presente(campo("fase"))) {
        v["tipo_dettaglio"] = QStringLiteral("Fase");
        v["dettaglio"] = campo("fase").asString();
    }
    const std::pair<const char*, const char*> documenti[] = {
        {"id_ordine_fornitore", "Ordine Fornitore N°"},
        {"id_ordine_cliente", "Ordine Cliente N°"},
        {"id_ddt_uscita", "DDT Uscita N°"},
        {"id_ddt_ingresso", "DDT Ingresso N°"},
    };
    for (const auto& [colonna, tipo] : documenti) {
        if (!presente(campo(colonna))) continue;
        // The labels hold a non-ASCII sign, so they must be decoded as UTF-8 and not as Latin-1.
        v["tipo_documento"] = QString::fromUtf8(tipo);
        v["documento"] = campo(colonna).asString();
        v["tipo_dettaglio"] = QStringLiteral("Riga N°");
        v["dettaglio"] = campo("numero_riga").asString();
    }

    // Names come from delivery notes only: a non-conformity tied just to an order leaves
    // nome_soggetto empty.
    if (presente(campo("id_ddt_uscita"))) v["nome_soggetto"] = campo("soggetto_uscita").asString();
    else if (presente(campo("id_ddt_ingresso"))) v["nome_soggetto"] = campo("soggetto_ingresso").asString();
    v["descrizione_prodotto"] = campo("descrizione_articolo").asString();
    // Code and date belong to the incoming note alone. With a null date data_documento keeps its
    // initial empty text, so the layout may receive either a string or a date.
    if (presente(campo("id_ddt_ingresso"))) {
        v["codice_documento"] = campo("codice_bolla").asString();
        if (!campo("data_bolla").isNull()) v["data_documento"] = campo("data_bolla").asDate();
    }
    return v;
}

// Lists all the non-conformities of the report, while the variables describe the focused one. No
// `prepara` is passed, so printing goes through the core's routine with or without Shift.
void StampaRapportoNC(QWidget* owner, Connection& db, const DatiStampa& dati) {
    const RowSet nc = nonConformitaRapporto(db, dati);
    KvaReport report;
    report.ImpostaDataset("frxNC", &nc);
    alimentaComune(report, db);
    impostaVariabili(report, VariabiliReport(db, dati));
    logoReport::ImpostaLoghiDocumento(report);
    anteprima(owner, report, ReportRapporto);
}

// The logos travel as variables here, added to the same map as the references, because
// stampaSchedaNC sets everything from that one map.
void StampaDatiNC(QWidget* owner, Connection& db, const DatiStampa& dati) {
    QVariantMap variabili = VariabiliReport(db, dati);
    variabili.insert(logoReport::VariabileLogoAzienda, logoReport::LeggiLogo(logoReport::FileLogoAzienda));
    variabili.insert(logoReport::VariabileLogoEnte, logoReport::LeggiLogo(logoReport::FileLogoEnte));
    stampaSchedaNC(owner, db, dati, ReportDati, variabili);
}

void StampaLetteraNC(QWidget* owner, Connection& db, const DatiStampa& dati) {
    QVariantMap variabili = VariabiliReport(db, dati);
    // VariabiliReport always fills these three names, so they are taken out again: the letter's
    // report is not given the internal staff names. It also gets the company logo only, without
    // the second one of the data sheet.
    for (const char* nome : {"Rilevazione", "responsabile_disposizioni", "responsabile_valutazioni"})
        variabili.remove(QString::fromLatin1(nome));
    variabili.insert(logoReport::VariabileLogoAzienda, logoReport::LeggiLogo(logoReport::FileLogoAzienda));
    stampaSchedaNC(owner, db, dati, ReportLettera, variabili);
}

// Needs none of the reference variables: what it prints comes from the two datasets, the common
// feed and the logos. Its dataset names differ from those of the other prints, so the layouts are
// not interchangeable.
void StampaBolleDisposizioni(QWidget* owner, Connection& db, const DatiStampa& dati) {
    const RowSet nc = nonConformitaFocalizzata(db, dati.idNcRilevata);
    const RowSet disposizioni = disposizioniNC(db, dati.idNcRilevata);
    KvaReport report;
    report.ImpostaDataset("frxNCDisposizioniPrint", &nc);
    report.ImpostaDataset("frxDisposizioniPrint", &disposizioni);
    alimentaComune(report, db);
    logoReport::ImpostaLoghiDocumento(report);
    anteprima(owner, report, ReportDisposizioni);
}

}  // namespace stampeNC
