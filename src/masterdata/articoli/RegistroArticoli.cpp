/*
 * Assembles the SQL behind the article list, answers the small queries for its selectors and the
 * label list, and hands datasets to the report engine for two prints. definizione() takes its
 * first filter from condizioneFissa(), which the window calls again when it rebuilds the filter
 * from the selectors, so both start from one rule. The functions keep no state of their own:
 * connection, report and rows belong to the caller, while the company data comes from the global
 * data module. Database errors are not caught here and reach the window.
 */
#include "masterdata/articoli/RegistroArticoli.h"
#include "core/TFormKanvatra.h"
#include "core/TMDPrincipale.h"
#include "core/report/KvaReport.h"
#include "core/report/LogoReport.h"
#include "db/Errors.h"

namespace registroArticoliInterno {

// Turns a missing data module into an error with a readable message, so callers can use the
// reference without testing a pointer.
TMDPrincipale& moduloDatiArticoli() {
    if (!MDPrincipale) throw EKvaError(QStringLiteral("Modulo dati non disponibile"));
    return *MDPrincipale;
}

// The report receives the addresses of queries that belong to the data module, not copies made
// here, so those queries must stay in place until the print is over.
void datiAziendaArticoli(KvaReport& report) {
    TMDPrincipale& md = moduloDatiArticoli();
    report.ImpostaDataset(QStringLiteral("frxAzienda"), &md.queryAzienda);
    report.ImpostaDataset(QStringLiteral("frxLoghi"), &md.queryLoghi);
}

}  // namespace registroArticoliInterno

namespace registroArticoli {

DefinizioneRegistro definizione() {
    DefinizioneRegistro d;
    // DISTINCT ON the key gives the same rows as a DISTINCT over every field
    // (they are all the article's), but the server drops the duplicates of
    // the join while reading in key order, so the first page comes without
    // reading the whole join. The order must therefore start with the key.
    d.campi = FrammentoSql(
        "DISTINCT ON (codice_articolo) "
        "codice_articolo,descrizione_articolo,codice_classe_articolo,proprietario_articolo,"
        "codice_categoria_articolo,codice_classe_acquisto,magazzino_destinazione,locazione,soggetto_a_controllo,"
        " articolo_obsoleto");
    // The attribute values are joined for the attribute search only; DISTINCT
    // gives the article back once.
    d.tabella = FrammentoSql(
        "articoli JOIN classi_articolo USING (codice_classe_articolo)"
        " LEFT JOIN attributi_x_articolo USING (codice_articolo)");
    // Matches the first entries of the two selectors (active articles, all owners), so the list
    // can open before either selector has been used.
    d.condizioneFissa = condizioneFissa(FiltroAvanzato::Attivi, TuttiProprietari);
    d.ordinamento = FrammentoSql("codice_articolo ASC");
    d.colonne = {
        {"codice_articolo", "Articolo", true, true, 90},
        {"descrizione_articolo", "Descrizione", false, true, 120},
        {"codice_classe_articolo", "Classe", false, true, 30},
        {"proprietario_articolo", "Proprietario", false, false, 40},
        {"magazzino_destinazione", "Magazzino", false, true, 50},
        {"codice_classe_acquisto", "Classe Acquisto", false, false, 40},
        {"articolo_obsoleto", "Articolo Obsoleto", false, false, 40},
    };
    // An entry may name several columns separated by commas. Columns such as note or
    // codice_etichetta can be searched without being in d.campi, because the condition works on
    // the joined tables and not on the selected fields.
    d.filtri = {
        DefinizioneRegistro::filtro("Codice o Descrizione Articolo",
                                    "codice_articolo,codice_articolo_secondario,descrizione_articolo,"
                                    "descrizione_secondaria"),
        DefinizioneRegistro::filtro("Articolo", "codice_articolo"),
        DefinizioneRegistro::filtro("Descrizione", "descrizione_articolo"),
        DefinizioneRegistro::filtro("Classe Articolo", "codice_classe_articolo"),
        DefinizioneRegistro::filtro("Categoria Merceologica", "codice_categoria_articolo"),
        DefinizioneRegistro::filtro("Magazzino di Stoccaggio", "magazzino_destinazione"),
        DefinizioneRegistro::filtro("Proprietario Articolo", "proprietario_articolo"),
        DefinizioneRegistro::filtro("Classe Acquisto", "codice_classe_acquisto"),
        DefinizioneRegistro::filtro("Note", "note"),
        DefinizioneRegistro::filtro("Part Number", "codice_etichetta"),
    };
    return d;
}

// Grows one AND chain. NonAttivi with owner X1 gives the class types, then "AND
// articolo_obsoleto", then the owner as a value. Tutti adds no test on the flag. A NULL flag fails
// the bare "articolo_obsoleto" and passes "IS NOT TRUE", so an article falls in exactly one of the
// two halves.
FrammentoSql condizioneFissa(FiltroAvanzato filtro, const QString& proprietario) {
    FrammentoSql c("id_tipo_classe_articolo IN (0,2,7)");
    // An article whose flag was never set is an active one.
    if (filtro == FiltroAvanzato::Attivi) c += " AND articolo_obsoleto IS NOT TRUE";
    else if (filtro == FiltroAvanzato::NonAttivi) c += " AND articolo_obsoleto";
    if (!proprietario.isEmpty() && proprietario != TuttiProprietari)
        c += FrammentoSql(" AND proprietario_articolo = ") + FrammentoSql::valore(proprietario);
    return c;
}

// The marker goes first because condizioneFissa() reads it as "no owner condition"; position 0 of
// the selector therefore means all owners.
QStringList proprietari(Connection& db) {
    QStringList elenco{TuttiProprietari};
    const RowSet rs = db.query(
        "SELECT DISTINCT proprietario_articolo FROM articoli WHERE proprietario_articolo IS NOT NULL"
        " ORDER BY proprietario_articolo");
    for (int r = 0; r < rs.rowCount(); ++r) elenco << rs.at(r, "proprietario_articolo").asString();
    return elenco;
}

// The copy runs inside the server function. A refusal and a confirmation come back as the same
// kind of text, so the return value alone does not tell the caller which one it got.
QString copiaArticolo(Connection& db, const QString& codiceVecchio, const QString& codiceNuovo) {
    return db.scalar<QString>("SELECT copiaArticolo(:codice_articolo_old,:codice_articolo_new)",
                              {{"codice_articolo_old", codiceVecchio}, {"codice_articolo_new", codiceNuovo}});
}

RowSet listaEtichette(Connection& db) {
    return db.query(
        "SELECT querybuilder_name, codice_classe_querybuilder FROM querybuilder_items"
        " WHERE codice_classe_querybuilder IS NOT NULL ORDER BY querybuilder_name");
}

QStringList classiQueryBuilder(Connection& db) {
    // The fixed row has number 0 and ROW_NUMBER() starts from 1, so sorting by riga keeps "Tutte"
    // at index 0, the index filtroEtichetteAttivo() treats as no class. With classes A and B the
    // rows are 0 Tutte, then 1 and 2 for the two classes, whose mutual order is not fixed.
    const RowSet rs = db.query(
        "SELECT * FROM ("
        " SELECT 0 AS riga, 'Tutte' AS codice_classe_querybuilder"
        " UNION"
        " SELECT ROW_NUMBER() OVER() AS riga, codice_classe_querybuilder FROM querybuilder_items"
        " WHERE codice_classe_querybuilder IS NOT NULL GROUP BY codice_classe_querybuilder"
        ") AS classi ORDER BY riga");
    QStringList classi;
    for (int r = 0; r < rs.rowCount(); ++r) classi << rs.at(r, "codice_classe_querybuilder").asString();
    return classi;
}

// An index of -1, a selector with nothing chosen, counts as no class just as 0 does.
bool filtroEtichetteAttivo(const QString& testo, int indiceClasse) { return !testo.isEmpty() || indiceClasse > 0; }

bool etichettaVisibile(const QString& nome, const QString& classe, const QString& testo, int indiceClasse,
                       const QString& classeScelta) {
    if (!filtroEtichetteAttivo(testo, indiceClasse)) return true;
    // Without text the filter can be on only because indiceClasse is above 0, so classeScelta is a
    // real class here. With text "eti", index 2 and class B, a row "Etichetta 1" of class A passes
    // the name test below but fails the class test.
    if (testo.isEmpty()) return classe == classeScelta;
    return nome.contains(testo, Qt::CaseInsensitive) && (indiceClasse <= 0 || classe == classeScelta);
}

// Datasets and logo variable are registered before StampaReport() runs the template that refers to
// them. The report holds a pointer to lista, so the caller must keep the rows alive and unchanged
// meanwhile.
void stampaElenco(TFormKanvatra* form, KvaReport& report, RowSet& lista) {
    if (!form) throw EKvaError(QStringLiteral("Nessuna finestra per la stampa dell'elenco articoli"));
    report.ImpostaDataset(QStringLiteral("frxDBArticoli"), &lista);
    registroArticoliInterno::datiAziendaArticoli(report);
    logoReport::ImpostaVariabileLogo(report);
    form->StampaReport(&report, QStringLiteral("elenco_articoli.fr3"), false, true);
}

// Registers the article row alone: unlike the list print, it sets neither company data nor logo,
// so the template can count on frxDBEtichettaArticolo only.
void stampaEtichetta(TFormKanvatra* form, KvaReport& report, RowSet& articolo) {
    if (!form) throw EKvaError(QStringLiteral("Nessuna finestra per la stampa dell'etichetta articolo"));
    report.ImpostaDataset(QStringLiteral("frxDBEtichettaArticolo"), &articolo);
    form->StampaReport(&report, QStringLiteral("etichetta_articoli.fr3"), false, true);
}

}  // namespace registroArticoli
