/*
 * Describes the twelve detection lists as data: the SQL each reads, the siblings its focused row
 * filters and the columns a drop writes. Much of the code indexes by position: the order of the
 * Lista values drives the name and title tables, and the integer division lista / 3 gives the
 * panel, the origin and the writing routine, so each panel must keep three consecutive lists. The
 * parts also depend on each other by text: the navigation rules name search entries by the titles
 * given in the definitions, and the drop rules read columns that the queries select, some of them
 * without a grid column. A drop goes through valoriRilascio, which picks a writer for the panel
 * and collects the result in a Scrittura. Nothing here runs a query or keeps changing state
 * between calls.
 */
#include "quality/rilevazione/ListeRilevazione.h"
#include "db/Decimal.h"
#include "db/Valori.h"

namespace listeRilevazione {

using R = RilevazioneNC;

namespace {

using F = DefinizioneRegistro;

// The parameters put the width before the two flags so that most columns need just three
// arguments; the aggregate below takes them in a different order, so the two sequences must not be
// aligned by mistake.
TColumnRegistro colonna(const char* campo, const char* didascalia, int larghezza, bool chiave = false,
                        bool visibile = true) {
    return TColumnRegistro{campo, didascalia, chiave, visibile, larghezza};
}

// A column that stays out of sight but is still declared, for a key or for a value that other code
// reads from the row. The width -1 goes with visibile = false.
TColumnRegistro nascosta(const char* campo, const char* didascalia, bool chiave = false) {
    return colonna(campo, didascalia, -1, chiave, false);
}

// Shared by the customer and supplier lists, which differ only in the fixed condition and in the
// caption of the code column. The search titles do not follow didascaliaCodice: "Codice" is the
// same in both lists, and sincronizzazioni relies on that title for either of them.
DefinizioneRegistro soggetti(SqlLetterale condizione, const char* didascaliaCodice) {
    DefinizioneRegistro d;
    d.campi = SqlLetterale("codice_soggetto,nome_soggetto,cliente,fornitore");
    d.tabella = SqlLetterale("clienti_fornitori");
    d.condizioneFissa = condizione;
    d.ordinamento = SqlLetterale("codice_soggetto");
    d.colonne = {colonna("codice_soggetto", didascaliaCodice, 90, true),
                 colonna("nome_soggetto", "Ragione Sociale", 220)};
    d.filtri = {F::filtro("Codice o Ragione Sociale", "codice_soggetto,nome_soggetto"),
                F::filtro("Codice", "codice_soggetto"), F::filtro("Ragione", "nome_soggetto")};
    return d;
}

DefinizioneRegistro ordiniClienti() {
    DefinizioneRegistro d;
    // codice_soggetto has no grid column but must stay selected: sincronizzazioni reads it from
    // the focused row to filter the customers and the delivery notes. date_trunc drops the time of
    // day from the order date.
    d.campi = SqlLetterale("id_ordine_cliente, date_trunc('day',data_ordine) AS data_ordine,codice_soggetto,"
                           " nome_soggetto,codice_articolo,descrizione_riga,numero_riga");
    // One row per order line, not per order: an order with three lines appears three times. The
    // inner joins leave out an order that has no lines.
    d.tabella = SqlLetterale("ordini_clienti_righe JOIN ordini_clienti USING(id_ordine_cliente)"
                             " JOIN clienti_fornitori USING (codice_soggetto)");
    d.ordinamento = SqlLetterale("id_ordine_cliente desc");
    // The order number repeats on each of its lines, so the hidden numero_riga is also flagged as
    // key to tell apart two lines with the same article and description.
    d.colonne = {colonna("id_ordine_cliente", "ID Ordine", 70, true), colonna("data_ordine", "Data", 80),
                 colonna("codice_articolo", "Articolo", 110, true),
                 colonna("descrizione_riga", "Descrizione", 180, true),
                 colonna("nome_soggetto", "Nome Cliente", 160), nascosta("numero_riga", "numero_riga", true)};
    d.filtri = {F::filtro("Codice o Nome Cliente", "codice_soggetto,nome_soggetto"),
                F::filtro("Ordine N°", "id_ordine_cliente"),
                F::filtro("Codice Cliente", "codice_soggetto"),
                F::filtro("Nome Cliente", "nome_soggetto"),
                F::filtro("Articolo o Descrizione", "codice_articolo,descrizione_riga"),
                F::filtro("Descrizione", "descrizione_riga")};
    return d;
}

DefinizioneRegistro ddtClienti() {
    DefinizioneRegistro d;
    // The customer code and the order number are selected without being shown: the first drives
    // the sibling filters, the second both the filter on the orders list and the decision in
    // ordineDellaSorella. The line number is called riga here, not numero_riga as in the orders.
    d.campi = SqlLetterale("id_ddt_uscita,codice_bolla,codice_soggetto,data_bolla,anno,codice_articolo,"
                           "id_ordine_cliente,descrizione_riga,riga");
    d.tabella = SqlLetterale("ddt_uscita_righe JOIN ddt_uscita USING(id_ddt_uscita)"
                             " JOIN clienti_fornitori USING (codice_soggetto)");
    d.ordinamento = SqlLetterale("codice_bolla desc");
    // The key is the hidden pair id_ddt_uscita and riga; the visible note number is not part of
    // it.
    d.colonne = {colonna("codice_bolla", "Numero Bolla", 80), colonna("codice_articolo", "Articolo", 110),
                 colonna("descrizione_riga", "Descrizione", 180), colonna("data_bolla", "Data", 80),
                 colonna("anno", "Anno", 50), nascosta("id_ddt_uscita", "id_ddt_uscita", true),
                 nascosta("riga", "riga", true)};
    // nome_soggetto is searched although it is not among the selected fields: it comes from the
    // joined clienti_fornitori, so that join is needed by the search as well.
    d.filtri = {F::filtro("Codice Bolla o Codice Cliente", "codice_bolla,codice_soggetto"),
                F::filtro("Codice Cliente", "codice_soggetto"),
                F::filtro("Nome Cliente", "nome_soggetto"),
                F::filtro("Articolo o Descrizione", "codice_articolo,descrizione_riga")};
    return d;
}

DefinizioneRegistro ordiniFornitori() {
    DefinizioneRegistro d;
    d.campi = SqlLetterale("id_ordine_fornitore, (date_trunc('day',data_ordine)) AS data_ordine,"
                           " codice_soggetto,nome_soggetto,codice_articolo,descrizione_aggiuntiva,numero_riga");
    // The LEFT JOIN keeps an order line whose supplier is not found in clienti_fornitori; its name
    // is then NULL.
    d.tabella = SqlLetterale("ordini_fornitori_righe join ordini_fornitori using(id_ordine_fornitore)"
                             " LEFT JOIN clienti_fornitori USING (codice_soggetto)");
    d.ordinamento = SqlLetterale("id_ordine_fornitore desc");
    d.colonne = {colonna("id_ordine_fornitore", "ID Ordine", 70, true), colonna("data_ordine", "Data", 80),
                 colonna("codice_articolo", "Articolo", 110), colonna("descrizione_aggiuntiva", "Descrizione", 180),
                 colonna("codice_soggetto", "Codice Fornitore", 90), colonna("nome_soggetto", "Nome Fornitore", 160),
                 nascosta("numero_riga", "numero_riga", true)};
    d.filtri = {F::filtro("Codice o Nome Fornitore", "codice_soggetto,nome_soggetto"),
                F::filtro("Ordine N°", "id_ordine_fornitore"),
                F::filtro("Codice Fornitore", "codice_soggetto"),
                F::filtro("Nome Fornitore", "nome_soggetto"),
                F::filtro("Articolo o Descrizione", "codice_articolo,descrizione_aggiuntiva")};
    return d;
}

DefinizioneRegistro ddtFornitori() {
    DefinizioneRegistro d;
    // The alias dir qualifies the order number here and in the search entry "Ordine N" below, so
    // renaming it in the table clause means changing all three places. The result column is still
    // called plain id_ordine_fornitore, the name that the grid and the drop use.
    d.campi = SqlLetterale("id_ddt_ingresso,codice_bolla,codice_articolo,descrizione_articolo,data_bolla,"
                           "codice_soggetto,nome_soggetto,dir.id_ordine_fornitore,numero_riga");
    d.tabella = SqlLetterale("ddt_ingresso_righe dir JOIN ddt_ingresso USING(id_ddt_ingresso)"
                             " INNER JOIN clienti_fornitori USING (codice_soggetto) ");
    d.ordinamento = SqlLetterale("codice_bolla desc");
    d.colonne = {colonna("codice_bolla", "Numero Bolla", 80), colonna("codice_articolo", "Articolo", 110),
                 colonna("descrizione_articolo", "Descrizione", 180), colonna("data_bolla", "Data", 80),
                 colonna("id_ordine_fornitore", "Ordine N°", 70), nascosta("id_ddt_ingresso", "id_ddt_ingresso", true),
                 nascosta("numero_riga", "numero_riga", true)};
    // The last title is "Ordine N", without the degree sign that the supplier orders list has.
    // sincronizzazioni spells it the same way, so both texts must change together.
    d.filtri = {F::filtro("Codice Bolla o Codice Fornitore", "codice_bolla,codice_soggetto"),
                F::filtro("Codice Fornitore", "codice_soggetto"),
                F::filtro("Nome Fornitore", "nome_soggetto"),
                F::filtro("Articolo o Descrizione", "codice_articolo,descrizione_articolo"),
                F::filtro("Ordine N", "dir.id_ordine_fornitore")};
    return d;
}

// The production lists join the job order's lot with a LEFT JOIN: a job
// order without lots is still a place a non-conformity is found on.
DefinizioneRegistro commesse() {
    DefinizioneRegistro d;
    // DISTINCT compares the lot too, although no column shows it. A job order with lots 5 and 6
    // therefore gives two rows that look alike in the grid, and a drop writes the lot of the row
    // that was dragged.
    d.campi = SqlLetterale("DISTINCT codice_commessa,commesse.codice_articolo,descrizione_articolo,"
                           "descrizione_commessa,commesse.revisione_articolo,chiusa,id_lotto_materiale");
    d.tabella = SqlLetterale("commesse JOIN articoli USING (codice_articolo)"
                             " LEFT JOIN classi_articolo USING (codice_classe_articolo)"
                             " LEFT JOIN lotti_materiale USING (codice_commessa)");
    d.ordinamento = SqlLetterale("codice_commessa desc");
    d.colonne = {colonna("codice_commessa", "Commessa", 90, true), colonna("revisione_articolo", "Rev", 40, true),
                 colonna("codice_articolo", "Codice Articolo", 110, true),
                 colonna("descrizione_articolo", "Descrizione Articolo", 180)};
    // The job code has no search entry of its own, only this one shared with the description,
    // which is why the work tickets and the processings filter this list through it.
    d.filtri = {F::filtro("Codice o Descrizione Commessa", "codice_commessa,descrizione_commessa"),
                F::filtro("Codice Articolo", "commesse.codice_articolo"),
                F::filtro("Descrizione Articolo", "descrizione_articolo"),
                F::filtroLookup("Classe Articolo", "codice_classe_articolo",
                                "codice_classe_articolo,nome_classe_articolo", "classi_articolo")};
    return d;
}

DefinizioneRegistro bolle() {
    DefinizioneRegistro d;
    // DISTINCT ON leaves one row per work ticket, even when the job order has several lots and the
    // join multiplies the ticket. The article is not selected: a drop takes it from the focused
    // row of the job orders list instead.
    d.campi = SqlLetterale("DISTINCT ON(codice_bolla_lavoro) codice_bolla_lavoro,codice_commessa,fase,"
                           "attivita.codice_attivita,nome_attivita,attivita_x_commessa.codice_magazzino,"
                           "id_lotto_materiale");
    d.tabella = SqlLetterale("bolle_di_lavoro JOIN attivita USING(codice_attivita)"
                             " JOIN commesse USING (codice_commessa)"
                             " JOIN attivita_x_commessa USING (codice_commessa,fase)"
                             " LEFT JOIN lotti_materiale USING (codice_commessa)");
    // PostgreSQL requires the ordering to start with the DISTINCT ON expression, so
    // codice_bolla_lavoro must stay first here.
    d.ordinamento = SqlLetterale("codice_bolla_lavoro desc");
    d.colonne = {colonna("codice_bolla_lavoro", "Bolla di Lavoro", 90, true),
                 colonna("codice_commessa", "Commessa", 90),
                 colonna("fase", "Fase", 40), colonna("codice_attivita", "Attività", 70),
                 colonna("nome_attivita", "Descr. Attività", 160)};
    d.filtri = {F::filtro("Codice Bolla", "codice_bolla_lavoro"), F::filtro("Codice Commessa", "codice_commessa"),
                F::filtro("Attività", "attivita.codice_attivita"), F::filtro("Descr. Attività", "nome_attivita")};
    return d;
}

DefinizioneRegistro lavorazioni() {
    DefinizioneRegistro d;
    d.campi = SqlLetterale("codice_bolla_lavoro,codice_commessa,commesse.codice_articolo,commesse.revisione_articolo,"
                           "fase,attivita.codice_attivita,nome_attivita,id_lavorazione,codice_risorsa_tecnologica,"
                           "attivita_x_commessa.codice_magazzino,id_lotto_materiale,lavorazioni.data_ora_inizio");
    // The test id_operatore IS NULL sits inside the subquery, so it limits which resources are
    // joined and not which processings are listed: one without such a resource stays, with a NULL
    // resource. In an outer WHERE clause it would need care to keep those rows.
    d.tabella = SqlLetterale(
        "lavorazioni JOIN bolle_di_lavoro USING(codice_bolla_lavoro)  JOIN attivita USING(codice_attivita)"
        " JOIN commesse USING(codice_commessa) JOIN attivita_x_commessa USING (codice_commessa,fase)"
        " LEFT JOIN lotti_materiale USING (codice_commessa)"
        " LEFT JOIN (SELECT codice_risorsa_tecnologica,id_lavorazione FROM risorse_x_lavorazioni"
        " WHERE id_operatore IS NULL) AS foo USING(id_lavorazione)");
    d.ordinamento = SqlLetterale("id_lavorazione desc");
    // The hidden article and revision are not for reading in the grid: scriviProduzione takes both
    // from the dragged row.
    d.colonne = {colonna("id_lavorazione", "Lavorazioni", 70, true),
                 colonna("codice_bolla_lavoro", "Bolla di Lavoro", 90),
                 colonna("data_ora_inizio", "data", 120),
                 colonna("codice_commessa", "Commessa", 90),
                 colonna("fase", "Fase", 40),
                 colonna("codice_attivita", "Attività", 70),
                 colonna("nome_attivita", "Descr. Attività", 160),
                 colonna("codice_risorsa_tecnologica", "Risorsa Tecn.", 90),
                 nascosta("codice_articolo", "Articolo"),
                 nascosta("revisione_articolo", "Rev.")};
    d.filtri = {F::filtro("Lavorazione N°", "id_lavorazione"), F::filtro("Codice Bolla", "codice_bolla_lavoro"),
                F::filtro("Codice Commessa", "codice_commessa"), F::filtro("Risorsa", "codice_risorsa_tecnologica"),
                F::filtro("Attività", "attivita.codice_attivita"), F::filtro("Descr. Attività", "nome_attivita")};
    return d;
}

DefinizioneRegistro articoli() {
    DefinizioneRegistro d;
    // clienti_fornitori is joined twice, as f for the supplier and as c for the owner, so the
    // shared column names need the aliases codforn, nomeforn and nomprop to stay distinct in the
    // result.
    d.campi = SqlLetterale("codice_articolo,descrizione_articolo,revisione_articolo,codice_categoria_articolo,"
                           "codice_classe_articolo,proprietario_articolo,f.codice_soggetto as codforn,"
                           "codice_articolo_fornitore,descrizione_articolo_fornitore,f.nome_soggetto as nomeforn,"
                           "c.nome_soggetto as nomprop");
    // The left joins keep articles without supplier or owner. An article with two rows in
    // articoli_x_fornitore is listed once for each of them.
    d.tabella = SqlLetterale("articoli LEFT JOIN distinta_base USING(codice_articolo)"
                             " LEFT JOIN articoli_x_fornitore USING(codice_articolo)"
                             " LEFT JOIN clienti_fornitori f USING(codice_soggetto)"
                             " LEFT JOIN clienti_fornitori c ON(c.codice_soggetto = proprietario_articolo)");
    d.condizioneFissa = SqlLetterale("NOT articolo_obsoleto");
    d.ordinamento = SqlLetterale("codice_articolo");
    d.colonne = {colonna("codice_articolo", "Articolo", 110, true),
                 colonna("descrizione_articolo", "Descr.ne", 180),
                 colonna("revisione_articolo", "Rev.", 40),
                 colonna("codice_categoria_articolo", "Cat. Merceologica", 90),
                 colonna("codice_classe_articolo", "Classe", 60),
                 colonna("nomeforn", "Fornitore", 140),
                 colonna("descrizione_articolo_fornitore", "Descr. Art. del Fornitore", 160),
                 nascosta("proprietario_articolo", "Cod.Proprietario"),
                 nascosta("nomprop", "Proprietario"),
                 nascosta("codforn", "Cod. Fornitore"),
                 nascosta("codice_articolo_fornitore", "Cod. Art. del Fornitore")};
    // A search entry works on the table columns and not on the result aliases: f.nome_soggetto is
    // searched, while the grid column is nomeforn.
    d.filtri = {F::filtro("Codice o Descr.ne Articolo", "codice_articolo,descrizione_articolo"),
                F::filtro("Cat. Merceologicaa", "codice_categoria_articolo"),
                F::filtro("Classe", "codice_classe_articolo"),
                F::filtro("Proprietario", "proprietario_articolo,c.nome_soggetto"),
                F::filtro("Fornitore", "f.codice_soggetto,f.nome_soggetto")};
    return d;
}

// The serial numbers and the lots are read article first (the search on
// code or description goes through the articles' trigram indexes; both
// tables point at an existing article), and the stock of each row is read
// from its own movements by index, not from a grouping of every movement:
// the same rows as the grouped join, without scanning the movements.
DefinizioneRegistro serialNumber() {
    DefinizioneRegistro d;
    d.campi = SqlLetterale("sn.sn,sn.codice_articolo,descrizione_articolo,codice_commessa,fase,revisione_articolo,"
                           "finito,id_ddt_uscita,clienti_fornitori.nome_soggetto,ddt_uscita.codice_soggetto,"
                           "sn.id_packing,bar.codice_magazzino");
    // The lateral part gives the warehouses where the movements of this serial number add up to
    // more than zero. With movements +1 and -1 the sum is 0, HAVING drops the group and ON true
    // still keeps the row, with a NULL warehouse. ONLY leaves out the rows of tables that inherit
    // from movimenti_magazzino.
    d.tabella = SqlLetterale(
        "articoli JOIN sn USING(codice_articolo) LEFT JOIN packing USING (id_packing)"
        " LEFT JOIN ddt_uscita USING(id_ddt_uscita)"
        " LEFT JOIN clienti_fornitori ON(ddt_uscita.codice_soggetto = clienti_fornitori.codice_soggetto )"
        " LEFT JOIN LATERAL (SELECT m.codice_magazzino FROM ONLY movimenti_magazzino m"
        "   WHERE m.codice_articolo = sn.codice_articolo AND m.sn = sn.sn"
        "   GROUP BY m.codice_magazzino HAVING SUM(m.quantita_movimento) > 0) AS bar ON true");
    // StatoSNIniziale is 1, so the list starts with "not consegnato", the second entry of StatiSN.
    d.condizioneFissa = condizioneStatoSN(StatoSNIniziale);
    d.ordinamento = SqlLetterale("codice_articolo");
    d.colonne = {colonna("codice_articolo", "Articolo", 110, true),
                 colonna("sn", "SN", 60, true),
                 colonna("descrizione_articolo", "Descr.ne", 160),
                 colonna("revisione_articolo", "Rev", 40),
                 colonna("codice_commessa", "Commessa", 90),
                 colonna("fase", "Fase", 40),
                 colonna("codice_magazzino", "Mag.", 50),
                 colonna("id_ddt_uscita", "DDT", 60),
                 colonna("nome_soggetto", "Cliente", 140),
                 nascosta("codice_soggetto", "Cod. Cliente")};
    d.filtri = {F::filtro("Codice o Descr.ne Articolo", "codice_articolo,descrizione_articolo"),
                F::filtro("SN", "sn"),
                F::filtro("Commessa", "codice_commessa"),
                F::filtro("DDT", "id_ddt_uscita"),
                F::filtro("Magazzino", "bar.codice_magazzino"),
                F::filtro("Cliente", "ddt_uscita.codice_soggetto,clienti_fornitori.nome_soggetto")};
    return d;
}

DefinizioneRegistro lotti() {
    DefinizioneRegistro d;
    d.campi = SqlLetterale("id_lotto_materiale, codice_articolo, revisione_articolo, descrizione_articolo,"
                           " id_ddt_ingresso,codice_bolla, quantita_lotto, codice_lotto_fornitore, codice_commessa,"
                           "codice_lotto_cliente,codice_soggetto,nome_soggetto, codice_magazzino,giacenza");
    // One row per lot and warehouse with stock: a lot with 5 pieces in one warehouse and 3 in
    // another gives two rows, with giacenza 5 and 3, and a drop writes the warehouse and quantity
    // of the dragged one. A lot with no stock left stays in the list, with both values NULL.
    d.tabella = SqlLetterale(
        "articoli JOIN lotti_materiale USING(codice_articolo)"
        " LEFT JOIN LATERAL (SELECT m.codice_magazzino, SUM(m.quantita_movimento) AS giacenza"
        "   FROM ONLY movimenti_magazzino m WHERE m.id_lotto_materiale = lotti_materiale.id_lotto_materiale"
        "   GROUP BY m.codice_magazzino HAVING SUM(m.quantita_movimento) > 0) AS foo ON true"
        " LEFT JOIN ddt_ingresso USING(id_ddt_ingresso) LEFT JOIN clienti_fornitori USING(codice_soggetto)");
    d.ordinamento = SqlLetterale("codice_articolo desc");
    d.colonne = {colonna("codice_articolo", "Articolo", 110, true),
                 colonna("revisione_articolo", "Rev", 40),
                 colonna("descrizione_articolo", "Descr.ne", 160),
                 colonna("id_lotto_materiale", "Lotto", 60, true),
                 colonna("quantita_lotto", "Q.tà Lotto", 70),
                 colonna("codice_magazzino", "Mag.", 50),
                 colonna("giacenza", "Giacenza", 70),
                 colonna("nome_soggetto", "Fornitore", 140),
                 colonna("id_ddt_ingresso", "DDT N°", 60),
                 colonna("codice_bolla", "DDT", 70),
                 colonna("codice_commessa", "Commessa", 90),
                 nascosta("codice_soggetto", "Fornitore")};
    d.filtri = {F::filtro("Codice o Descr.ne Articolo", "codice_articolo,descrizione_articolo"),
                F::filtro("Lotto", "id_lotto_materiale"),
                F::filtro("Magazzino", "codice_magazzino"),
                F::filtro("Fornitore", "codice_soggetto,nome_soggetto"),
                F::filtro("DDT", "codice_bolla")};
    return d;
}

// A map's value by column name, ignoring letter case.
QVariant valoreDi(const QVariantMap& m, const QString& campo) {
    // The exact name is tried first because it is a direct lookup; the scan over all the keys runs
    // only when that fails. With no match the result is an invalid QVariant.
    const auto i = m.constFind(campo);
    if (i != m.constEnd()) return *i;
    for (auto j = m.constBegin(); j != m.constEnd(); ++j)
        if (j.key().compare(campo, Qt::CaseInsensitive) == 0) return *j;
    return {};
}

// The drop table's three ways of writing a column.
class Scrittura {
public:
    // Both maps are kept by reference, so they must outlive this object; valoriRilascio uses it
    // only while its own arguments are alive.
    Scrittura(const QVariantMap& sorgente, const QVariantMap& riga) : sorgente_(sorgente), riga_(riga) {}

    // Always, NULL included.
    void assegna(const QString& campo, const QVariant& valore) { out_[campo] = vuoto(valore) ? QVariant() : valore; }
    // A column the source does not have is treated like an empty one: it is written as NULL and so
    // cleared.
    void assegna(const QString& campo) { assegna(campo, valoreDi(sorgente_, campo)); }
    // "copied": only when the source holds a value.
    void copia(const QString& campo, const QVariant& valore) {
        // An empty value leaves the column out of the result, so the row keeps what it had. This
        // is the difference from assegna, which would clear it.
        if (!vuoto(valore)) out_[campo] = valore;
    }
    void copia(const QString& campo) { copia(campo, valoreDi(sorgente_, campo)); }
    // "if empty": only when the row's own value is empty.
    void seVuoto(const QString& campo, const QVariant& valore) {
        // The test looks at the row as it was before the drop, not at what has been written so
        // far. With "A1" in the row and "B2" in the source nothing is written; with an empty row
        // "B2" is; with both empty the column stays out of the result.
        if (vuoto(valoreDi(riga_, campo))) copia(campo, valore);
    }
    void seVuoto(const QString& campo) { seVuoto(campo, valoreDi(sorgente_, campo)); }

    // Lets a writer decide once for article and revision together, so that a revision is not put
    // beside an article it does not belong to.
    bool rigaSenzaArticolo() const { return vuoto(valoreDi(riga_, "codice_articolo")); }
    QVariant sorgente(const QString& campo) const { return valoreDi(sorgente_, campo); }
    QVariantMap risultato() const { return out_; }

private:
    const QVariantMap& sorgente_;
    const QVariantMap& riga_;
    QVariantMap out_;
};

// A delivery-note row's order is read on the orders list, which the
// synchronisation focused on it; a row without order left that list on all
// orders, none of which is the row's.
QVariant ordineDellaSorella(const Scrittura& s, const QVariantMap& sorella, const QString& campo) {
    // Example: with order 40 on the note row and the orders list focused on it, the result is 40.
    // With no order on the note row the result is NULL, even if the orders list is focused on
    // order 75, and assegna then clears the column.
    return vuoto(s.sorgente(campo)) ? QVariant() : valoreDi(sorella, campo);
}

// The customer list itself matches neither branch, so a drop from it writes only the origin set by
// valoriRilascio.
void scriviClienti(Lista lista, Scrittura& s, const QVariantMap& sorella) {
    if (lista == R::OrdiniClienti) {
        s.copia("id_ordine_cliente");
        s.copia("numero_riga");
        s.seVuoto("codice_articolo");
    } else if (lista == R::DDTClienti) {
        // Written with assegna so that a note without order clears an order left by an earlier
        // drop, while the columns below keep the old value when the source has none.
        s.assegna("id_ordine_cliente", ordineDellaSorella(s, sorella, "id_ordine_cliente"));
        s.copia("id_ddt_uscita");
        s.seVuoto("codice_articolo");
        // The delivery-note query names its line number riga, while the non-conformity stores it
        // as numero_riga.
        s.copia("numero_riga", s.sorgente("riga"));
    }
}

// Follows the customer rules, and a drop from the supplier list likewise writes only the origin.
// The line number needs no renaming here because both supplier queries already call it
// numero_riga.
void scriviFornitori(Lista lista, Scrittura& s, const QVariantMap& sorella) {
    if (lista == R::OrdiniFornitori) {
        s.seVuoto("codice_articolo");
        s.copia("id_ordine_fornitore");
        s.copia("numero_riga");
    } else if (lista == R::DDTFornitori) {
        s.seVuoto("codice_articolo");
        s.assegna("id_ordine_fornitore", ordineDellaSorella(s, sorella, "id_ordine_fornitore"));
        s.copia("id_ddt_ingresso");
        s.copia("numero_riga");
    }
}

void scriviProduzione(Lista lista, Scrittura& s, const QVariantMap& sorella) {
    // Common to the three production lists: the job order is replaced even when the row already
    // has one.
    s.assegna("codice_commessa");
    if (lista == R::Commesse) {
        // Article and revision go together: if the row already has article "A1", neither is
        // touched, so "A1" does not receive the revision of another article.
        if (s.rigaSenzaArticolo()) {
            s.copia("codice_articolo");
            s.copia("revisione_articolo");
        }
        // assegna, because a job order without lots has a NULL here and the lot of an earlier drop
        // must not stay beside the new job order.
        s.assegna("id_lotto_materiale");
    } else if (lista == R::Bolle) {
        s.assegna("codice_magazzino");
        if (s.rigaSenzaArticolo()) {
            // The work ticket query selects no article, so it comes from the focused job order. If
            // sorella is empty, copia finds nothing and both columns are left alone.
            s.copia("codice_articolo", valoreDi(sorella, "codice_articolo"));
            s.copia("revisione_articolo", valoreDi(sorella, "revisione_articolo"));
        }
        s.copia("fase");
        s.assegna("id_lotto_materiale");
    } else {
        s.seVuoto("codice_articolo");
        s.copia("revisione_articolo");
        s.copia("fase");
        s.copia("id_lavorazione");
        s.assegna("codice_magazzino");
        s.assegna("id_lotto_materiale");
    }
}

void scriviArticoli(Lista lista, Scrittura& s) {
    if (lista == R::Articoli) {
        // Dropping an article replaces the one in the row, unlike the drops from orders and notes,
        // which only fill an empty one. An empty revision is written as NULL, so the old article's
        // revision does not survive.
        s.assegna("codice_articolo");
        s.assegna("revisione_articolo");
    } else if (lista == R::SN) {
        s.assegna("sn");
        s.assegna("codice_articolo");
        s.copia("revisione_articolo");
        s.copia("id_ddt_uscita");
        s.assegna("codice_commessa");
        // A serial number with no warehouse in stock has NULL here, which clears the warehouse of
        // the row.
        s.assegna("codice_magazzino");
        // A serial number stands for a single piece, so the quantity is fixed at 1 and not read
        // from the source.
        s.assegna("quantita", QVariant::fromValue(Decimal(1)));
    } else {
        s.assegna("id_lotto_materiale");
        s.assegna("codice_articolo");
        s.copia("revisione_articolo");
        s.copia("id_ddt_ingresso");
        s.assegna("codice_magazzino");
        // giacenza is NULL when no warehouse holds stock of the lot; the quantity then becomes 0
        // and not NULL. For a row with stock 5 it becomes 5.
        const QVariant giacenza = s.sorgente("giacenza");
        s.assegna("quantita", vuoto(giacenza) ? QVariant::fromValue(Decimal(0)) : giacenza);
        // The job order of the lot only fills a gap: one already in the row is kept, while a drop
        // from the serial numbers replaces it.
        s.seVuoto("codice_commessa");
    }
}

}  // namespace

// Clearing comes first to keep the rule of at most one flag on. Nessuna is outside the range
// checked below, so entering it simply leaves every flag off.
void TTipoRicerca::Entra(Lista lista) {
    ImpostaTutti(false);
    if (lista >= 0 && lista < NumeroListe) flag[lista] = true;
}

// If ImpostaTutti(true) has turned on all the flags, the answer is the list with the lowest value.
Lista TTipoRicerca::Attiva() const {
    for (int i = 0; i < NumeroListe; ++i)
        if (flag[i]) return Lista(i);
    return R::Nessuna;
}

// There is no range check: Nessuna gives true as well, so the caller must pass a real list.
bool entraDalFiltro(Lista lista) { return lista != R::Articoli && lista != R::SN && lista != R::Lotti; }

QString nomeFrame(Lista lista) {
    // The position in the table is the value of the list. A list added to the enumeration needs
    // its name at the same position here and in titolo; with too few names the array still
    // compiles and its last entries are null pointers.
    static const std::array<const char*, NumeroListe> nomi = {
        "FrameRegistroClienti",  "FrameRegistroOrdiniClienti",   "FrameRegistroDDTClienti",
        "FrameRegistroFornitori", "FrameRegistroOrdiniFornitori", "FrameRegistroDDTFornitori",
        "FrameRegistroCommesse", "FrameRegistroBolle",           "FrameRegistroLavorazioni",
        "FrameRegistroArticoli", "FrameRegistroSN",              "FrameRegistroLotti"};
    return lista >= 0 && lista < NumeroListe ? QString::fromUtf8(nomi[lista]) : QString();
}

QString titolo(Lista lista) {
    static const std::array<const char*, NumeroListe> titoli = {
        "Cliente",  "Ordini Cliente",  "DDT emessi",  "Fornitore", "Ordini a Fornitore", "DDT Ingressati",
        "Commesse", "Bolle di Lavoro", "Lavorazioni", "Articoli",  "Serial Number",      "Lotti Materiale"};
    return lista >= 0 && lista < NumeroListe ? QString::fromUtf8(titoli[lista]) : QString();
}

// Integer division maps three lists to one panel: the work tickets are at position 7, and 7 / 3 =
// 2 gives "Commesse".
QString pannello(Lista lista) { return lista >= 0 && lista < NumeroListe ? Pannelli[lista / 3] : QString(); }

QList<Lista> listeDelPannello(const QString& nome) {
    // The comparison is exact, letter case included; an unknown name gives -1 and an empty list.
    // "Commesse" is at index 2, so the result is the lists 6, 7 and 8.
    const int p = int(Pannelli.indexOf(nome));
    if (p < 0) return {};
    return {Lista(p * 3), Lista(p * 3 + 1), Lista(p * 3 + 2)};
}

// Builds a new definition at each call, so a caller can change its copy, for example the fixed
// condition, without touching other users. The switch has no default label, which lets the
// compiler warn about a list that is not handled.
DefinizioneRegistro definizione(Lista lista) {
    switch (lista) {
    case R::Clienti:
        // A subject marked neither as customer nor as supplier is listed here, so that it can be
        // found somewhere. One marked as both appears in this list and in the suppliers; one
        // marked only as supplier is left out.
        return soggetti("soggetto_attivo AND (cliente OR ((NOT cliente) AND (NOT fornitore)))", "Codice");
    case R::OrdiniClienti: return ordiniClienti();
    case R::DDTClienti: return ddtClienti();
    case R::Fornitori: return soggetti("fornitore = TRUE AND soggetto_attivo", "Codice Fornitore");
    case R::OrdiniFornitori: return ordiniFornitori();
    case R::DDTFornitori: return ddtFornitori();
    case R::Commesse: return commesse();
    case R::Bolle: return bolle();
    case R::Lavorazioni: return lavorazioni();
    case R::Articoli: return articoli();
    case R::SN: return serialNumber();
    case R::Lotti: return lotti();
    case R::Nessuna: break;
    }
    return {};
}

FrammentoSql condizioneStatoSN(int indice) {
    // Only index 0 selects the delivered ones; any other value, -1 included, gives "not
    // consegnato".
    return indice == 0 ? FrammentoSql("consegnato") : FrammentoSql("not consegnato");
}

// Each entry pairs a search title of the sibling with a column of the focused row. The title must
// match, character for character, one in the sibling's definition, and the column must be among
// the fields this list selects, shown or not.
QList<Sincronizzazione> sincronizzazioni(Lista lista) {
    switch (lista) {
    case R::Clienti:
        return {{R::OrdiniClienti, "Codice Cliente", "codice_soggetto"},
                {R::DDTClienti, "Codice Cliente", "codice_soggetto"}};
    case R::OrdiniClienti:
        // The customer's delivery notes are filtered by customer and not by order, since their
        // definition has no search entry for the order number.
        return {{R::Clienti, "Codice", "codice_soggetto"}, {R::DDTClienti, "Codice Cliente", "codice_soggetto"}};
    case R::DDTClienti:
        // Focusing the orders list on the note's order is what lets a later drop read that order
        // from the sibling row.
        return {{R::Clienti, "Codice", "codice_soggetto"}, {R::OrdiniClienti, "Ordine N°", "id_ordine_cliente"}};
    case R::Fornitori:
        return {{R::OrdiniFornitori, "Codice Fornitore", "codice_soggetto"},
                {R::DDTFornitori, "Codice Fornitore", "codice_soggetto"}};
    case R::OrdiniFornitori:
        // Here the delivery notes are narrowed to the single order, through the entry "Ordine N"
        // that the supplier notes have.
        return {{R::Fornitori, "Codice", "codice_soggetto"}, {R::DDTFornitori, "Ordine N", "id_ordine_fornitore"}};
    case R::DDTFornitori:
        return {{R::Fornitori, "Codice", "codice_soggetto"},
                {R::OrdiniFornitori, "Ordine N°", "id_ordine_fornitore"}};
    case R::Commesse:
        return {{R::Bolle, "Codice Commessa", "codice_commessa"},
                {R::Lavorazioni, "Codice Commessa", "codice_commessa"}};
    case R::Bolle:
        // The entry searches code and description, so job orders whose description contains the
        // code may be matched too, depending on how the registry compares.
        return {{R::Commesse, "Codice o Descrizione Commessa", "codice_commessa"},
                {R::Lavorazioni, "Codice Bolla", "codice_bolla_lavoro"}};
    case R::Lavorazioni:
        return {{R::Commesse, "Codice o Descrizione Commessa", "codice_commessa"},
                {R::Bolle, "Codice Bolla", "codice_bolla_lavoro"}};
    case R::Articoli:
        return {{R::SN, "Codice o Descr.ne Articolo", "codice_articolo"},
                {R::Lotti, "Codice o Descr.ne Articolo", "codice_articolo"}};
    case R::Lotti:
        return {{R::Articoli, "Codice o Descr.ne Articolo", "codice_articolo"},
                {R::SN, "Codice o Descr.ne Articolo", "codice_articolo"}};
    // The relation is one-way: the articles and the lots filter the serial numbers, but moving
    // through the serial numbers filters nothing.
    case R::SN:
    case R::Nessuna: break;
    }
    return {};
}

// Must agree with the writers that read sorella: the two delivery notes need it for the order
// number, the work ticket for article and revision. The other writers ignore that map.
Lista sorellaDelRilascio(Lista lista) {
    switch (lista) {
    case R::DDTClienti: return R::OrdiniClienti;
    case R::DDTFornitori: return R::OrdiniFornitori;
    case R::Bolle: return R::Commesse;
    default: return R::Nessuna;
    }
}

QString origine(Lista lista) {
    static const QStringList origini = {"CLIENTI", "FORNITORI", "PRODUZIONE", "ARTICOLI"};
    // The same division by three as in pannello: the lots are at position 11, and 11 / 3 = 3 gives
    // "ARTICOLI".
    return lista >= 0 && lista < NumeroListe ? origini[lista / 3] : QString();
}

bool vuoto(const QVariant& v) {
    if (valori::nullo(v)) return true;
    // Only a text can be missing because of its content. A text made of spaces is not empty and
    // counts as a value.
    return v.metaType().id() == QMetaType::QString && v.toString().isEmpty();
}

QVariantMap valoriRilascio(Lista lista, const QVariantMap& sorgente, const QVariantMap& riga,
                           const QVariantMap& sorella) {
    // The check must come before the division: Nessuna is 12, and 12 / 3 = 4 would reach the
    // default branch and be written like a lot, while -1 / 3 is 0 and would pass for a customer
    // list.
    if (lista < 0 || lista >= NumeroListe) return {};
    Scrittura s(sorgente, riga);
    // Written for every list, before the panel's own columns, so even a drop that copies nothing
    // else records where it came from.
    s.assegna("codice_origine_nc", origine(lista));
    switch (lista / 3) {
    case 0: scriviClienti(lista, s, sorella); break;
    case 1: scriviFornitori(lista, s, sorella); break;
    case 2: scriviProduzione(lista, s, sorella); break;
    default: scriviArticoli(lista, s); break;
    }
    return s.risultato();
}

}  // namespace listeRilevazione
