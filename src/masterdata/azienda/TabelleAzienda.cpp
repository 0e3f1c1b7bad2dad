/*
 * Describes 38 small lookup tables as data (titles, SELECT, columns, starting values for a new
 * row, write statements) and holds the rules for storing their rows. tabelle() builds the
 * descriptions once, and a table is then known by its index there; ordineSalvataggio() lists the
 * same indexes in writing order. A save has two steps: scriviTabella() writes a prepared copy of
 * the pending rows through the unit of work, then confermaScrittura() swaps that copy in for the
 * edited rows and puts back those without a key. The remaining functions serve the drop-down
 * lists, the numbering and deletion of work types, the standard colours and the links between work
 * types and professional profiles.
 */
#include "masterdata/azienda/TabelleAzienda.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <algorithm>

namespace tabelle_azienda {

namespace {

// Returns the column by value, so a definition can chain further settings onto it, as in
// col(...).casella(). The bytes are read as UTF-8, which the accented captions below rely on. The
// field name has to match a column of the table's SELECT and the parameter of the same name in its
// write statements.
ColonnaTabella col(const char* campo, const char* didascalia) {
    ColonnaTabella c;
    c.campo = QString::fromUtf8(campo);
    c.didascalia = QString::fromUtf8(didascalia);
    return c;
}

// A column that identifies the row. Marking it matters beyond the display: campoChiave() finds the
// first column marked this way, and chiavePresente() uses that one to decide whether a row can be
// written yet.
ColonnaTabella chiave(const char* campo, const char* didascalia) { return col(campo, didascalia).comeChiave(); }

// Builds starting values that set each named field to false. A field left out of the list gets no
// entry at all, which is different from false: nothing in the map then gives it a value.
QVariantMap falsi(std::initializer_list<const char*> campi) {
    QVariantMap m;
    for (const char* c : campi) m.insert(QString::fromUtf8(c), false);
    return m;
}

// Two columns, a key and its description: a third of the tables look like this.
TabellaAzienda codiceDescrizione(const char* voce, const char* titolo, const char* tabella, TestoSql select,
                                 ColonnaTabella k, ColonnaTabella descrizione, UpdateSql sql) {
    // The starting values are empty and the flags that close the structure keep their declared
    // defaults. A table that needs other flags changes them through t.back() right after it has
    // been added.
    return {QString::fromUtf8(voce), QString::fromUtf8(titolo), QString::fromUtf8(tabella), select,
            {std::move(k), std::move(descrizione)}, {}, std::move(sql)};
}

// Columns shared by the three kinds of article class. With conSN false the genera_sn column is
// just not shown: the SELECT still reads it and SqlClassi still writes it, so the stored value
// travels with the row.
std::vector<ColonnaTabella> colonneClassi(bool conSN) {
    std::vector<ColonnaTabella> c{chiave("codice_classe_articolo", "Codice Classe"),
                                  col("nome_classe_articolo", "Descrizione Classe")};
    if (conSN) c.push_back(col("genera_sn", "Genera SN"));
    c.push_back(col("genera_distinta", "Genera Distinta Base"));
    c.push_back(col("flag_di_sistema", "Di Sistema").casella().ro());
    return c;
}

// The type number put in here must equal the one in the WHERE of the table's SELECT. A class
// created with another number would be stored, but would come back under a different list at the
// next read. genera_sn is given a value for every type, even where colonneClassi() leaves its
// column out, because the INSERT binds it regardless.
QVariantMap nuovaClasse(int tipo) {
    QVariantMap m = falsi({"genera_distinta", "genera_sn", "flag_di_sistema"});
    m.insert("id_tipo_classe_articolo", tipo);
    return m;
}

// One set of statements for the three views of classi_articolo. The type is written by the INSERT
// and left out of the UPDATE, so editing a class cannot move it to another type. Rows are found by
// their old code alone, without the type, so a code has to be unique across the three lists and
// not just within one.
const UpdateSql SqlClassi{
    "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, genera_sn, genera_distinta,"
    " flag_di_sistema, id_tipo_classe_articolo) VALUES (:codice_classe_articolo, :nome_classe_articolo,"
    " :genera_sn, :genera_distinta, :flag_di_sistema, :id_tipo_classe_articolo)",
    "UPDATE classi_articolo SET codice_classe_articolo = :codice_classe_articolo,"
    " nome_classe_articolo = :nome_classe_articolo, genera_sn = :genera_sn, genera_distinta = :genera_distinta,"
    " flag_di_sistema = :flag_di_sistema WHERE codice_classe_articolo = :OLD_codice_classe_articolo",
    "DELETE FROM classi_articolo WHERE codice_classe_articolo = :OLD_codice_classe_articolo"};

// The position of an entry in this vector is its index everywhere else. The writing order is kept
// apart in ordineSalvataggio(), so a table added here must be named there too, or its index will
// be missing from the save order. In the statements :field is the current value and :OLD_field the
// value as read, which is what lets a key be edited.
std::vector<TabellaAzienda> creaTabelle() {
    std::vector<TabellaAzienda> t;
    // Renaming area A1 to A2 shows how the statements work: the UPDATE sets codice_area to A2
    // where codice_area equals the old A1. A WHERE on the new value would find nothing. The
    // warehouse is picked from a list of stored warehouses, and Magazzini comes before Aree in the
    // save order.
    t.push_back({"Aree", "Anagrafica Aree", "aree", "SELECT * FROM aree ORDER BY codice_area",
                 {chiave("codice_area", "Codice Area"), col("nome_area", "Nome Area"),
                  col("magazzino_di_riferimento", "Magazzino di Riferimento").daLista(Lista::Magazzini),
                  col("capacita_area", "Capacità Area"), col("soglia_attenzione", "Soglia di Attenzione"),
                  col("da_monitorare", "Area Da Monitorare").casella()},
                 {},
                 {"INSERT INTO aree (codice_area, nome_area, magazzino_di_riferimento, capacita_area, soglia_attenzione,"
                  " da_monitorare) VALUES (:codice_area, :nome_area, :magazzino_di_riferimento, :capacita_area,"
                  " :soglia_attenzione, :da_monitorare)",
                  "UPDATE aree SET codice_area = :codice_area, nome_area = :nome_area,"
                  " magazzino_di_riferimento = :magazzino_di_riferimento, capacita_area = :capacita_area,"
                  " soglia_attenzione = :soglia_attenzione, da_monitorare = :da_monitorare"
                  " WHERE codice_area = :OLD_codice_area",
                  "DELETE FROM aree WHERE codice_area = :OLD_codice_area"}});
    // The unit is chosen from Lista::UnitaMisura. Unità di Misura is saved before Attributi, so a
    // unit created in the same save is already in the database when an attribute that uses it is
    // written.
    t.push_back({"Attributi", "Anagrafica Attributi", "attributi_articoli",
                 "SELECT * FROM attributi_articoli ORDER BY codice_attributo",
                 {chiave("codice_attributo", "Codice Attributo"), col("descrizione_attributo", "Descrizione Attributo"),
                  col("numerico", "Attributo Numerico"),
                  col("codice_unita_misura", "Unità di Misura").daLista(Lista::UnitaMisura)},
                 falsi({"numerico"}),
                 {"INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo, numerico, codice_unita_misura)"
                  " VALUES (:codice_attributo, :descrizione_attributo, :numerico, :codice_unita_misura)",
                  "UPDATE attributi_articoli SET codice_attributo = :codice_attributo,"
                  " descrizione_attributo = :descrizione_attributo, numerico = :numerico,"
                  " codice_unita_misura = :codice_unita_misura WHERE codice_attributo = :OLD_codice_attributo",
                  "DELETE FROM attributi_articoli WHERE codice_attributo = :OLD_codice_attributo"}});
    // The seven flag columns start as false. The other four have no starting value: the code, the
    // description, carico_scarico and attivo_passivo, the last two being codes that must be
    // entered rather than flags.
    t.push_back({"Causali", "Anagrafica Causali", "causali", "SELECT * FROM causali ORDER BY codice_causale",
                 {chiave("codice_causale", "Codice Causale"), col("descrizione_causale", "Descrizione"),
                  col("flag_causale_sistema", "di Sistema").casella().ro(),
                  col("carico_scarico", "Carico Scarico").maiuscolo(),
                  col("attivo_passivo", "Attivo Passivo").maiuscolo(), col("contropartita", "Contro - partita"),
                  col("carico_da_conto_lavoro", "Carico da Conto Lavoro"),
                  col("scarico_da_conto_lavoro", "Scarico da Conto Lavoro"), col("fatturabile", "Fatturabile"),
                  col("determina_consumo", "Determina Consumo"),
                  col("consegna_parte_di", "Consegna parte di").casella()},
                 falsi({"flag_causale_sistema", "contropartita", "carico_da_conto_lavoro", "scarico_da_conto_lavoro",
                        "fatturabile", "determina_consumo", "consegna_parte_di"}),
                 {"INSERT INTO causali (codice_causale, descrizione_causale, flag_causale_sistema, carico_scarico,"
                  " attivo_passivo, contropartita, carico_da_conto_lavoro, scarico_da_conto_lavoro, fatturabile,"
                  " determina_consumo, consegna_parte_di) VALUES (:codice_causale, :descrizione_causale,"
                  " :flag_causale_sistema, :carico_scarico, :attivo_passivo, :contropartita, :carico_da_conto_lavoro,"
                  " :scarico_da_conto_lavoro, :fatturabile, :determina_consumo, :consegna_parte_di)",
                  "UPDATE causali SET codice_causale = :codice_causale, descrizione_causale = :descrizione_causale,"
                  " flag_causale_sistema = :flag_causale_sistema, carico_scarico = :carico_scarico,"
                  " attivo_passivo = :attivo_passivo, contropartita = :contropartita,"
                  " carico_da_conto_lavoro = :carico_da_conto_lavoro, scarico_da_conto_lavoro = :scarico_da_conto_lavoro,"
                  " fatturabile = :fatturabile, determina_consumo = :determina_consumo,"
                  " consegna_parte_di = :consegna_parte_di WHERE codice_causale = :OLD_codice_causale",
                  "DELETE FROM causali WHERE codice_causale = :OLD_codice_causale"}});
    // The second column is descrizione_categoria, without the "cliente" found in the key. The
    // helper takes both names as given and derives neither, so the columns, the SELECT and the
    // three statements have to be kept in step by hand.
    t.push_back(codiceDescrizione(
        "Categorie Clienti", "Categorie Clienti", "categorie_clienti",
        "SELECT * FROM categorie_clienti ORDER BY codice_categoria_cliente",
        chiave("codice_categoria_cliente", "Codice Categoria Cliente"), col("descrizione_categoria", "Descrizione"),
        {"INSERT INTO categorie_clienti (codice_categoria_cliente, descrizione_categoria)"
         " VALUES (:codice_categoria_cliente, :descrizione_categoria)",
         "UPDATE categorie_clienti SET codice_categoria_cliente = :codice_categoria_cliente,"
         " descrizione_categoria = :descrizione_categoria WHERE codice_categoria_cliente = :OLD_codice_categoria_cliente",
         "DELETE FROM categorie_clienti WHERE codice_categoria_cliente = :OLD_codice_categoria_cliente"}));
    // The key is an id that is shown and edited like any other code, and the INSERT takes it from
    // the row: no statement here asks the database to generate it. The colour column is marked
    // with colore() and stored in colore_categoria.
    t.push_back({"Categoria Giorni", "Categoria Giorni", "categorie_giorni",
                 "SELECT * FROM categorie_giorni ORDER BY id_categoria",
                 {chiave("id_categoria", "ID Categoria Giorni"),
                  col("nome_categoria", "Descrizione Categoria Giorni"),
                  col("colore_categoria", "Colore Categoria Gironi").colore()},
                 {},
                 {"INSERT INTO categorie_giorni (id_categoria, nome_categoria, colore_categoria)"
                  " VALUES (:id_categoria, :nome_categoria, :colore_categoria)",
                  "UPDATE categorie_giorni SET id_categoria = :id_categoria, nome_categoria = :nome_categoria,"
                  " colore_categoria = :colore_categoria WHERE id_categoria = :OLD_id_categoria",
                  "DELETE FROM categorie_giorni WHERE id_categoria = :OLD_id_categoria"}});
    // The first text is an identifier as well as a label: ordineSalvataggio() looks the table up
    // by exactly this spelling, so both places have to change together. The handling cost has no
    // starting value here because completaRiga() turns a missing one into 0 when the row is
    // stored.
    t.push_back({"Categorie Meceologiche", "Categorie Articoli", "categorie_merceologiche",
                 "SELECT * FROM categorie_merceologiche ORDER BY codice_categoria_articolo",
                 {chiave("codice_categoria_articolo", "Codice Categoria"),
                  col("nome_categoria_articolo", "Nome Categoria"),
                  col("costo_manipolazione_categoria", "Costo Manipolazione")},
                 {},
                 {"INSERT INTO categorie_merceologiche (codice_categoria_articolo, nome_categoria_articolo,"
                  " costo_manipolazione_categoria) VALUES (:codice_categoria_articolo, :nome_categoria_articolo,"
                  " :costo_manipolazione_categoria)",
                  "UPDATE categorie_merceologiche SET codice_categoria_articolo = :codice_categoria_articolo,"
                  " nome_categoria_articolo = :nome_categoria_articolo,"
                  " costo_manipolazione_categoria = :costo_manipolazione_categoria"
                  " WHERE codice_categoria_articolo = :OLD_codice_categoria_articolo",
                  "DELETE FROM categorie_merceologiche WHERE codice_categoria_articolo = :OLD_codice_categoria_articolo"}});
    t.push_back(codiceDescrizione(
        "Classi Acquisto", "Anagrafica Classi Acquisto", "classi_acquisto",
        "SELECT * FROM classi_acquisto ORDER BY codice_classe_acquisto",
        chiave("codice_classe_acquisto", "Codice Classe Acquisto"),
        col("descrizione_classe_acquisto", "Descrizione Classe Acquisto"),
        {"INSERT INTO classi_acquisto (codice_classe_acquisto, descrizione_classe_acquisto)"
         " VALUES (:codice_classe_acquisto, :descrizione_classe_acquisto)",
         "UPDATE classi_acquisto SET codice_classe_acquisto = :codice_classe_acquisto,"
         " descrizione_classe_acquisto = :descrizione_classe_acquisto"
         " WHERE codice_classe_acquisto = :OLD_codice_classe_acquisto",
         "DELETE FROM classi_acquisto WHERE codice_classe_acquisto = :OLD_codice_classe_acquisto"}));
    // This entry and the next two show the same physical table, split by id_tipo_classe_articolo:
    // 0 here, then 1 and 2. Their "tabella" is therefore identical, and code that has to tell them
    // apart must go by "voce" or by index. A rule keyed on the table name would apply to all
    // three.
    t.push_back({"Classi Articoli Generici", "Anagrafica Classi", "classi_articolo",
                 "SELECT * FROM classi_articolo WHERE id_tipo_classe_articolo = 0 ORDER BY codice_classe_articolo",
                 colonneClassi(true), nuovaClasse(0), SqlClassi});
    // Maintenance classes do not show genera_sn. New ones get false from nuovaClasse(), and
    // existing ones are written back with the value the SELECT read.
    t.push_back({"Classi Manutenzione", "Anagrafica Classi Manutenzione", "classi_articolo",
                 "SELECT * FROM classi_articolo WHERE id_tipo_classe_articolo = 1 ORDER BY codice_classe_articolo",
                 colonneClassi(false), nuovaClasse(1), SqlClassi});
    t.push_back({"Classi Produzione", "Anagrafica Classi Produzione", "classi_articolo",
                 "SELECT * FROM classi_articolo WHERE id_tipo_classe_articolo = 2 ORDER BY codice_classe_articolo",
                 colonneClassi(true), nuovaClasse(2), SqlClassi});
    // The starting values cover di_sistema and esenzione; in_vigore and the two dates are not
    // among them. codice_fe is picked from the codes of fe_nature_iva, a table that is read for
    // its choices but is not one of those edited here.
    t.push_back({"Codici Iva", "Codici IVA", "codici_iva", "SELECT * FROM codici_iva ORDER BY codice_iva",
                 {chiave("codice_iva", "Codice Iva"), col("descrizione_iva", "Descrizione"), col("iva", "Valore [%]"),
                  col("esenzione", "Esenzione").casella(), col("data_esenzione", "Data Esenzione"),
                  col("di_sistema", "di Sistema").casella().ro(), col("in_vigore", "In Vigore").casella(),
                  col("data_vigore", "Data In Vigore"),
                  col("codice_fe", "Codice in Fattura Elettronica").daLista(Lista::NatureIva)},
                 falsi({"di_sistema", "esenzione"}),
                 {"INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione, data_esenzione, di_sistema,"
                  " in_vigore, data_vigore, codice_fe) VALUES (:codice_iva, :descrizione_iva, :iva, :esenzione,"
                  " :data_esenzione, :di_sistema, :in_vigore, :data_vigore, :codice_fe)",
                  "UPDATE codici_iva SET codice_iva = :codice_iva, descrizione_iva = :descrizione_iva, iva = :iva,"
                  " esenzione = :esenzione, data_esenzione = :data_esenzione, di_sistema = :di_sistema,"
                  " in_vigore = :in_vigore, data_vigore = :data_vigore, codice_fe = :codice_fe"
                  " WHERE codice_iva = :OLD_codice_iva",
                  "DELETE FROM codici_iva WHERE codice_iva = :OLD_codice_iva"}});
    t.push_back(codiceDescrizione(
        "Gruppi Attività", "Anagrafica Gruppi Attività", "gruppi_attivita",
        "SELECT * FROM gruppi_attivita ORDER BY codice_gruppo_attivita",
        chiave("codice_gruppo_attivita", "Gruppi Attività"), col("descrizione_gruppo_attivita", "Descrizione Gruppo"),
        {"INSERT INTO gruppi_attivita (codice_gruppo_attivita, descrizione_gruppo_attivita)"
         " VALUES (:codice_gruppo_attivita, :descrizione_gruppo_attivita)",
         "UPDATE gruppi_attivita SET codice_gruppo_attivita = :codice_gruppo_attivita,"
         " descrizione_gruppo_attivita = :descrizione_gruppo_attivita"
         " WHERE codice_gruppo_attivita = :OLD_codice_gruppo_attivita",
         "DELETE FROM gruppi_attivita WHERE codice_gruppo_attivita = :OLD_codice_gruppo_attivita"}));
    // The long statements are adjacent literals that the compiler joins without adding anything,
    // so each continued piece carries its own leading space. Dropping one would fuse two words of
    // the SQL, and the error would show up only when the statement runs.
    t.push_back(codiceDescrizione(
        "Gruppi Ris. Tecnologiche", "Anagrafica Gruppi Risorse Tecnologiche", "gruppi_risorse_tecnologiche",
        "SELECT * FROM gruppi_risorse_tecnologiche ORDER BY codice_gruppo_risorse_tecnologiche",
        chiave("codice_gruppo_risorse_tecnologiche", "Codice Gruppo Risorsa Tecnologica"),
        col("descrizione_gruppo_risorse_tecnologiche", "Descrizione"),
        {"INSERT INTO gruppi_risorse_tecnologiche (codice_gruppo_risorse_tecnologiche,"
         " descrizione_gruppo_risorse_tecnologiche) VALUES (:codice_gruppo_risorse_tecnologiche,"
         " :descrizione_gruppo_risorse_tecnologiche)",
         "UPDATE gruppi_risorse_tecnologiche SET codice_gruppo_risorse_tecnologiche ="
         " :codice_gruppo_risorse_tecnologiche, descrizione_gruppo_risorse_tecnologiche ="
         " :descrizione_gruppo_risorse_tecnologiche WHERE codice_gruppo_risorse_tecnologiche ="
         " :OLD_codice_gruppo_risorse_tecnologiche",
         "DELETE FROM gruppi_risorse_tecnologiche WHERE codice_gruppo_risorse_tecnologiche ="
         " :OLD_codice_gruppo_risorse_tecnologiche"}));
    // Each of the sixteen fields appears in the column list, in both halves of the INSERT and in
    // the UPDATE. A new flag has to be added in all four places, otherwise it can be edited but is
    // not stored. Just four of the fourteen flags get a starting false; the other ten are left
    // without a starting value by this definition.
    t.push_back({"Magazzini", "Anagrafica Magazzini", "magazzini", "SELECT * FROM magazzini ORDER BY codice_magazzino",
                 {chiave("codice_magazzino", "Codice Magazzino"), col("nome_magazzino", "Descrizione"),
                  col("magazzino_di_sistema", "di Sistema").casella().ro(),
                  col("magazzino_stoccaggio", "di Stoccaggio"), col("determina_giacenza", "det. Giacenza"),
                  col("determina_disponibilita", "det. Disponibilità"),
                  col("magazzino_conto_lavoro", "di Conto Lavoro"), col("magazzino_conto_deposito", "di Conto Deposito"),
                  col("magazzino_working_progress", "di Work in Progress"),
                  col("magazzino_attesa_controllo", "di Attesa Controllo"), col("magazzino_zona_franca", "Zona Franca"),
                  col("magazzino_attesa_spedizione", "Attesa Spedizione"),
                  col("magazzino_controllo_tecnico", "Controllo Tecnico"),
                  col("magazzino_non_conformi", "Non Conformi"),
                  col("magazzino_conto_visione_esterno", "Conto Visione Esterno"),
                  col("magazzino_conto_visione_presso_azienda", "Conto Visione")},
                 falsi({"magazzino_di_sistema", "magazzino_conto_lavoro", "magazzino_conto_deposito",
                        "magazzino_working_progress"}),
                 {"INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_di_sistema, magazzino_stoccaggio,"
                  " determina_giacenza, determina_disponibilita, magazzino_conto_lavoro, magazzino_conto_deposito,"
                  " magazzino_working_progress, magazzino_attesa_controllo, magazzino_zona_franca,"
                  " magazzino_attesa_spedizione, magazzino_controllo_tecnico, magazzino_non_conformi,"
                  " magazzino_conto_visione_esterno, magazzino_conto_visione_presso_azienda) VALUES"
                  " (:codice_magazzino, :nome_magazzino, :magazzino_di_sistema, :magazzino_stoccaggio,"
                  " :determina_giacenza, :determina_disponibilita, :magazzino_conto_lavoro, :magazzino_conto_deposito,"
                  " :magazzino_working_progress, :magazzino_attesa_controllo, :magazzino_zona_franca,"
                  " :magazzino_attesa_spedizione, :magazzino_controllo_tecnico, :magazzino_non_conformi,"
                  " :magazzino_conto_visione_esterno, :magazzino_conto_visione_presso_azienda)",
                  "UPDATE magazzini SET codice_magazzino = :codice_magazzino, nome_magazzino = :nome_magazzino,"
                  " magazzino_di_sistema = :magazzino_di_sistema, magazzino_stoccaggio = :magazzino_stoccaggio,"
                  " determina_giacenza = :determina_giacenza, determina_disponibilita = :determina_disponibilita,"
                  " magazzino_conto_lavoro = :magazzino_conto_lavoro,"
                  " magazzino_conto_deposito = :magazzino_conto_deposito,"
                  " magazzino_working_progress = :magazzino_working_progress,"
                  " magazzino_attesa_controllo = :magazzino_attesa_controllo,"
                  " magazzino_zona_franca = :magazzino_zona_franca,"
                  " magazzino_attesa_spedizione = :magazzino_attesa_spedizione,"
                  " magazzino_controllo_tecnico = :magazzino_controllo_tecnico,"
                  " magazzino_non_conformi = :magazzino_non_conformi,"
                  " magazzino_conto_visione_esterno = :magazzino_conto_visione_esterno,"
                  " magazzino_conto_visione_presso_azienda = :magazzino_conto_visione_presso_azienda"
                  " WHERE codice_magazzino = :OLD_codice_magazzino",
                  "DELETE FROM magazzini WHERE codice_magazzino = :OLD_codice_magazzino"}});
    t.push_back({"Modalità Pagamenti", "Anagrafica Modalità Pagamento", "modalita_pagamenti",
                 "SELECT * FROM modalita_pagamenti ORDER BY codice_modalita_pagamento",
                 {chiave("codice_modalita_pagamento", "Codice Modalità Pagamento"),
                  col("descrizione_modalita_pagamento", "Descrizione Modalità Pagamento"),
                  col("spese_incasso", "Spese Incasso"), col("riferimento_nostra_banca", "Riferimenti Banca Azienda")},
                 {},
                 {"INSERT INTO modalita_pagamenti (codice_modalita_pagamento, descrizione_modalita_pagamento,"
                  " spese_incasso, riferimento_nostra_banca) VALUES (:codice_modalita_pagamento,"
                  " :descrizione_modalita_pagamento, :spese_incasso, :riferimento_nostra_banca)",
                  "UPDATE modalita_pagamenti SET codice_modalita_pagamento = :codice_modalita_pagamento,"
                  " descrizione_modalita_pagamento = :descrizione_modalita_pagamento, spese_incasso = :spese_incasso,"
                  " riferimento_nostra_banca = :riferimento_nostra_banca"
                  " WHERE codice_modalita_pagamento = :OLD_codice_modalita_pagamento",
                  "DELETE FROM modalita_pagamenti WHERE codice_modalita_pagamento = :OLD_codice_modalita_pagamento"}});
    // The key is the second column here, after "attivo". This is why campoChiave() searches for
    // the column marked as key instead of taking the first one.
    t.push_back({"Termini Pagamento", "Anagrafica Termini Pagamento", "termini_pagamento",
                 "SELECT * FROM termini_pagamento ORDER BY codice_termine_pagamento",
                 {col("attivo", "Attivo"), chiave("codice_termine_pagamento", "Codice Termine"),
                  col("numero_rate", "Nro Rate"), col("giorni_partenza", "Giorni Partenza"),
                  col("giorni_fissi", "Giorni fissi"), col("giorni_cadenza", "Giorni Cadenza"),
                  col("prevede_acconto", "Acconto"), col("prevede_qac", "Quota alla consegna"),
                  col("fine_mese", "Fine Mese")},
                 falsi({"fine_mese"}),
                 {"INSERT INTO termini_pagamento (attivo, codice_termine_pagamento, numero_rate, giorni_partenza,"
                  " giorni_fissi, giorni_cadenza, prevede_acconto, prevede_qac, fine_mese) VALUES (:attivo,"
                  " :codice_termine_pagamento, :numero_rate, :giorni_partenza, :giorni_fissi, :giorni_cadenza,"
                  " :prevede_acconto, :prevede_qac, :fine_mese)",
                  "UPDATE termini_pagamento SET attivo = :attivo, codice_termine_pagamento = :codice_termine_pagamento,"
                  " numero_rate = :numero_rate, giorni_partenza = :giorni_partenza, giorni_fissi = :giorni_fissi,"
                  " giorni_cadenza = :giorni_cadenza, prevede_acconto = :prevede_acconto, prevede_qac = :prevede_qac,"
                  " fine_mese = :fine_mese WHERE codice_termine_pagamento = :OLD_codice_termine_pagamento",
                  "DELETE FROM termini_pagamento WHERE codice_termine_pagamento = :OLD_codice_termine_pagamento"}});
    t.push_back({"Tipologia Ore", "Anagragica Tipologia Ore", "tipo_ore", "SELECT * FROM tipo_ore ORDER BY id_tipo_ora",
                 {chiave("id_tipo_ora", "ID Tipo Ora"), col("nome_tipo", "Descrizione Tipo Ora"),
                  col("colore_tipo", "Colore Tipo Ora").colore(), col("determina_ore_turno", "Determina Ore Turno")},
                 falsi({"determina_ore_turno"}),
                 {"INSERT INTO tipo_ore (id_tipo_ora, nome_tipo, colore_tipo, determina_ore_turno)"
                  " VALUES (:id_tipo_ora, :nome_tipo, :colore_tipo, :determina_ore_turno)",
                  "UPDATE tipo_ore SET id_tipo_ora = :id_tipo_ora, nome_tipo = :nome_tipo, colore_tipo = :colore_tipo,"
                  " determina_ore_turno = :determina_ore_turno WHERE id_tipo_ora = :OLD_id_tipo_ora",
                  "DELETE FROM tipo_ore WHERE id_tipo_ora = :OLD_id_tipo_ora"}});
    t.push_back(codiceDescrizione(
        "Titoli di Studio", "Anagrafica Titolo Studio", "titoli_studio",
        "SELECT * FROM titoli_studio ORDER BY codice_titolo_studio", chiave("codice_titolo_studio", "Codice Titolo"),
        col("nome_titolo_studio", "Nome Titolo Studio"),
        {"INSERT INTO titoli_studio (codice_titolo_studio, nome_titolo_studio)"
         " VALUES (:codice_titolo_studio, :nome_titolo_studio)",
         "UPDATE titoli_studio SET codice_titolo_studio = :codice_titolo_studio,"
         " nome_titolo_studio = :nome_titolo_studio WHERE codice_titolo_studio = :OLD_codice_titolo_studio",
         "DELETE FROM titoli_studio WHERE codice_titolo_studio = :OLD_codice_titolo_studio"}));
    // A factor of 1 suits a unit that refers to itself. completaRiga() completes the pair on store
    // by using the unit's own code when no reference unit was given.
    QVariantMap nuovaUnita = falsi({"divisibile", "unita_di_riferimento", "flag_di_sistema"});
    nuovaUnita.insert("coefficiente_di_conversione", 1);
    // The reference unit is chosen from the very table being edited. The query behind that list
    // reads the stored rows, so a unit that is still pending is not among its results.
    // codice_grandezza comes from a table of its own, unita_misura_grandezze.
    t.push_back({"Unità di Misura", "Anagrafica Unità di Misura", "unita_misura",
                 "SELECT * FROM unita_misura ORDER BY codice_unita_misura",
                 {chiave("codice_unita_misura", "Codice UM"), col("nome_unita_misura", "Descrizione"),
                  col("divisibile", "Divisibile"), col("unita_di_riferimento", "Unita di Riferimento"),
                  col("flag_di_sistema", "di Sistema"), col("coefficiente_di_conversione", "Coeff. di Conversione"),
                  col("misura_di_riferimento", "Misura di Riferimento").daLista(Lista::UnitaMisura),
                  col("codice_grandezza", "Grandezza").daLista(Lista::Grandezze)},
                 nuovaUnita,
                 {"INSERT INTO unita_misura (codice_unita_misura, nome_unita_misura, divisibile, unita_di_riferimento,"
                  " flag_di_sistema, coefficiente_di_conversione, misura_di_riferimento, codice_grandezza) VALUES"
                  " (:codice_unita_misura, :nome_unita_misura, :divisibile, :unita_di_riferimento, :flag_di_sistema,"
                  " :coefficiente_di_conversione, :misura_di_riferimento, :codice_grandezza)",
                  "UPDATE unita_misura SET codice_unita_misura = :codice_unita_misura,"
                  " nome_unita_misura = :nome_unita_misura, divisibile = :divisibile,"
                  " unita_di_riferimento = :unita_di_riferimento, flag_di_sistema = :flag_di_sistema,"
                  " coefficiente_di_conversione = :coefficiente_di_conversione,"
                  " misura_di_riferimento = :misura_di_riferimento, codice_grandezza = :codice_grandezza"
                  " WHERE codice_unita_misura = :OLD_codice_unita_misura",
                  "DELETE FROM unita_misura WHERE codice_unita_misura = :OLD_codice_unita_misura"}});
    // A new assessment parameter starts as mandatory with a top score of 0. Both are real values
    // rather than nulls, so they reach the INSERT even when the user leaves them alone.
    QVariantMap nuovoParametro{{"punteggio_massimo", 0}, {"parametro_obbligatorio", true}};
    t.push_back({"ValutazioneFornitori", "Anagrafica Valutazione Fornitori", "fornitori_parametri_valutazione",
                 "SELECT * FROM fornitori_parametri_valutazione ORDER BY id_parametro_fornitore",
                 {chiave("id_parametro_fornitore", "ID Parametro"), col("descrizione_parametro", "Descrizione"),
                  col("punteggio_massimo", "Punteggio Massimo"),
                  col("criterio_valutazione", "Criterio Valutazione").testoLungo(),
                  col("parametro_obbligatorio", "Parametro Obbligatorio")},
                 nuovoParametro,
                 {"INSERT INTO fornitori_parametri_valutazione (id_parametro_fornitore, descrizione_parametro,"
                  " punteggio_massimo, criterio_valutazione, parametro_obbligatorio) VALUES (:id_parametro_fornitore,"
                  " :descrizione_parametro, :punteggio_massimo, :criterio_valutazione, :parametro_obbligatorio)",
                  "UPDATE fornitori_parametri_valutazione SET id_parametro_fornitore = :id_parametro_fornitore,"
                  " descrizione_parametro = :descrizione_parametro, punteggio_massimo = :punteggio_massimo,"
                  " criterio_valutazione = :criterio_valutazione, parametro_obbligatorio = :parametro_obbligatorio"
                  " WHERE id_parametro_fornitore = :OLD_id_parametro_fornitore",
                  "DELETE FROM fornitori_parametri_valutazione WHERE id_parametro_fornitore = :OLD_id_parametro_fornitore"}});
    t.push_back({"Vettori", "Anagrafica Vettori", "vettori", "SELECT * FROM vettori ORDER BY codice_vettore",
                 {chiave("codice_vettore", "Codice Vettore"), col("nome_vettore", "Nome Vettore"),
                  col("residenza", "Residenza"), col("indirizzo", "Indirizzo"), col("telefono", "Telefono")},
                 {},
                 {"INSERT INTO vettori (codice_vettore, nome_vettore, residenza, indirizzo, telefono)"
                  " VALUES (:codice_vettore, :nome_vettore, :residenza, :indirizzo, :telefono)",
                  "UPDATE vettori SET codice_vettore = :codice_vettore, nome_vettore = :nome_vettore,"
                  " residenza = :residenza, indirizzo = :indirizzo, telefono = :telefono"
                  " WHERE codice_vettore = :OLD_codice_vettore",
                  "DELETE FROM vettori WHERE codice_vettore = :OLD_codice_vettore"}});
    // The names differ by one letter: natura_terminali is the table, natura_terminale its key
    // column. The statements use both, so check which one is meant when editing them.
    t.push_back(codiceDescrizione(
        "Natura Terminale", "Natura  Terminali", "natura_terminali",
        "SELECT * FROM natura_terminali ORDER BY natura_terminale", chiave("natura_terminale", "Natura Terminale"),
        col("descrizione_natura_terminale", "Descrizione"),
        {"INSERT INTO natura_terminali (natura_terminale, descrizione_natura_terminale)"
         " VALUES (:natura_terminale, :descrizione_natura_terminale)",
         "UPDATE natura_terminali SET natura_terminale = :natura_terminale,"
         " descrizione_natura_terminale = :descrizione_natura_terminale WHERE natura_terminale = :OLD_natura_terminale",
         "DELETE FROM natura_terminali WHERE natura_terminale = :OLD_natura_terminale"}));
    t.push_back(codiceDescrizione(
        "Tipo Terminali Accessi", "Tipo  Terminali Accessi", "tipologia_terminali_accessi",
        "SELECT * FROM tipologia_terminali_accessi ORDER BY tipo_terminale_accessi",
        chiave("tipo_terminale_accessi", "Tipo Terminale Accessi"),
        col("descrizione_tipo_terminale_accessi", "Descrizione"),
        {"INSERT INTO tipologia_terminali_accessi (tipo_terminale_accessi, descrizione_tipo_terminale_accessi)"
         " VALUES (:tipo_terminale_accessi, :descrizione_tipo_terminale_accessi)",
         "UPDATE tipologia_terminali_accessi SET tipo_terminale_accessi = :tipo_terminale_accessi,"
         " descrizione_tipo_terminale_accessi = :descrizione_tipo_terminale_accessi"
         " WHERE tipo_terminale_accessi = :OLD_tipo_terminale_accessi",
         "DELETE FROM tipologia_terminali_accessi WHERE tipo_terminale_accessi = :OLD_tipo_terminale_accessi"}));
    // Four columns are shown but nine are written. The other five (di_sistema, codifica_documento,
    // prefisso, parte_mobile, suffisso) are there because the SELECT reads every column, and the
    // UPDATE sends them back as they were. Narrowing the SELECT to the visible columns would leave
    // those parameters without a field to take their value from.
    t.push_back({"Tipologia Documenti", "Tipologia Documenti", "documentazione_tipologia",
                 "SELECT * FROM documentazione_tipologia ORDER BY codice_tipo_documento",
                 {chiave("codice_tipo_documento", "Codice Tipo"), col("nome_tipo_documento", "Descrizione"),
                  col("gestione_archivio_revisioni", "Revisionabile"), col("documento_esterno", "Esterno")},
                 {},
                 {"INSERT INTO documentazione_tipologia (codice_tipo_documento, nome_tipo_documento,"
                  " gestione_archivio_revisioni, documento_esterno, di_sistema, codifica_documento, prefisso,"
                  " parte_mobile, suffisso) VALUES (:codice_tipo_documento, :nome_tipo_documento,"
                  " :gestione_archivio_revisioni, :documento_esterno, :di_sistema, :codifica_documento, :prefisso,"
                  " :parte_mobile, :suffisso)",
                  "UPDATE documentazione_tipologia SET codice_tipo_documento = :codice_tipo_documento,"
                  " nome_tipo_documento = :nome_tipo_documento,"
                  " gestione_archivio_revisioni = :gestione_archivio_revisioni, documento_esterno = :documento_esterno,"
                  " di_sistema = :di_sistema, codifica_documento = :codifica_documento, prefisso = :prefisso,"
                  " parte_mobile = :parte_mobile, suffisso = :suffisso"
                  " WHERE codice_tipo_documento = :OLD_codice_tipo_documento",
                  "DELETE FROM documentazione_tipologia WHERE codice_tipo_documento = :OLD_codice_tipo_documento"}});
    // The second column need not be a description: here it is the name of the report. The helper
    // cares just that there are two columns, the first of them the key.
    t.push_back(codiceDescrizione(
        "Tipo Etichette Ingresso", "Tipo Etichette Ingresso", "tipologia_etichette_ingresso",
        "SELECT * FROM tipologia_etichette_ingresso ORDER BY tipo_etichetta_ingresso",
        chiave("tipo_etichetta_ingresso", "Codice Tipo Etichetta Ingresso"), col("nome_report", "Nome Report"),
        {"INSERT INTO tipologia_etichette_ingresso (tipo_etichetta_ingresso, nome_report)"
         " VALUES (:tipo_etichetta_ingresso, :nome_report)",
         "UPDATE tipologia_etichette_ingresso SET tipo_etichetta_ingresso = :tipo_etichetta_ingresso,"
         " nome_report = :nome_report WHERE tipo_etichetta_ingresso = :OLD_tipo_etichetta_ingresso",
         "DELETE FROM tipologia_etichette_ingresso WHERE tipo_etichetta_ingresso = :OLD_tipo_etichetta_ingresso"}));
    // Acts on the entry added last, so it must stay directly after its push_back. With the check
    // off, chiavePresente() accepts a row whose code is empty: it is sent to the database as it
    // stands instead of being held back in the grid.
    t.back().controlloChiave = false;
    t.push_back(codiceDescrizione(
        "Processi Aziendali", "Anagrafica Processi Aziendali", "qualita_processi_aziendali",
        "SELECT * FROM qualita_processi_aziendali ORDER BY codice_processo", chiave("codice_processo", "Codice Processo"),
        col("descrizione_processo", "Descrizione"),
        {"INSERT INTO qualita_processi_aziendali (codice_processo, descrizione_processo)"
         " VALUES (:codice_processo, :descrizione_processo)",
         "UPDATE qualita_processi_aziendali SET codice_processo = :codice_processo,"
         " descrizione_processo = :descrizione_processo WHERE codice_processo = :OLD_codice_processo",
         "DELETE FROM qualita_processi_aziendali WHERE codice_processo = :OLD_codice_processo"}));
    t.back().controlloChiave = false;
    t.push_back(codiceDescrizione(
        "Attrezzature", "Attrezzature", "attrezzature", "SELECT * FROM attrezzature ORDER BY codice_attrezzatura",
        chiave("codice_attrezzatura", "Codice Attrezzatura"), col("descrizione_attrezzatura", "Descrizione"),
        {"INSERT INTO attrezzature (codice_attrezzatura, descrizione_attrezzatura)"
         " VALUES (:codice_attrezzatura, :descrizione_attrezzatura)",
         "UPDATE attrezzature SET codice_attrezzatura = :codice_attrezzatura,"
         " descrizione_attrezzatura = :descrizione_attrezzatura WHERE codice_attrezzatura = :OLD_codice_attrezzatura",
         "DELETE FROM attrezzature WHERE codice_attrezzatura = :OLD_codice_attrezzatura"}));
    t.back().controlloChiave = false;
    // No column is marked as key: a row is identified by its two values together. Changing 10 / 5
    // to 10 / 6 updates the row where fino_a_sconto was 10 and provvigione was 5, so both old
    // values are needed in the WHERE. campoChiave() gives an empty name for this table.
    t.push_back({"Provvigioni", "Provvigioni Agenti", "provvigioni",
                 "SELECT * FROM provvigioni ORDER BY fino_a_sconto, provvigione",
                 {col("fino_a_sconto", "Sconto [%] (fino alla percent.)"), col("provvigione", "Provvigione [%]")},
                 {},
                 {"INSERT INTO provvigioni (fino_a_sconto, provvigione) VALUES (:fino_a_sconto, :provvigione)",
                  "UPDATE provvigioni SET fino_a_sconto = :fino_a_sconto, provvigione = :provvigione"
                  " WHERE fino_a_sconto = :OLD_fino_a_sconto AND provvigione = :OLD_provvigione",
                  "DELETE FROM provvigioni WHERE fino_a_sconto = :OLD_fino_a_sconto AND provvigione = :OLD_provvigione"},
                 false});
    t.push_back({"Aree Geografiche", "Aree Geografiche", "aree_geografiche",
                 "SELECT * FROM aree_geografiche ORDER BY codice_istat_comune",
                 {chiave("codice_istat_comune", "Codice Istat Comune"), col("comune", "Comune"),
                  col("provincia", "Provincia"), col("regione", "Regione")},
                 {},
                 {"INSERT INTO aree_geografiche (codice_istat_comune, comune, provincia, regione)"
                  " VALUES (:codice_istat_comune, :comune, :provincia, :regione)",
                  "UPDATE aree_geografiche SET codice_istat_comune = :codice_istat_comune, comune = :comune,"
                  " provincia = :provincia, regione = :regione WHERE codice_istat_comune = :OLD_codice_istat_comune",
                  "DELETE FROM aree_geografiche WHERE codice_istat_comune = :OLD_codice_istat_comune"}});
    t.push_back(codiceDescrizione(
        "Categorie Commerciali", "Categorie Commerciali", "categorie_commerciali",
        "SELECT * FROM categorie_commerciali ORDER BY codice_categoria_commerciale",
        chiave("codice_categoria_commerciale", "Codice Categoria Commerciale"), col("descrizione", "Descrizione"),
        {"INSERT INTO categorie_commerciali (codice_categoria_commerciale, descrizione)"
         " VALUES (:codice_categoria_commerciale, :descrizione)",
         "UPDATE categorie_commerciali SET codice_categoria_commerciale = :codice_categoria_commerciale,"
         " descrizione = :descrizione WHERE codice_categoria_commerciale = :OLD_codice_categoria_commerciale",
         "DELETE FROM categorie_commerciali WHERE codice_categoria_commerciale = :OLD_codice_categoria_commerciale"}));
    t.push_back(codiceDescrizione(
        "Famiglie", "Famiglie", "famiglie", "SELECT * FROM famiglie ORDER BY codice_famiglia",
        chiave("codice_famiglia", "Codice Famiglia"), col("descrizione_famiglia", "Descrizione Famiglia"),
        {"INSERT INTO famiglie (codice_famiglia, descrizione_famiglia) VALUES (:codice_famiglia, :descrizione_famiglia)",
         "UPDATE famiglie SET codice_famiglia = :codice_famiglia, descrizione_famiglia = :descrizione_famiglia"
         " WHERE codice_famiglia = :OLD_codice_famiglia",
         "DELETE FROM famiglie WHERE codice_famiglia = :OLD_codice_famiglia"}));
    // completaRiga() derives nothing for costo_montaggio, unlike the handling cost of the
    // merchandise categories, which becomes 0 when it is missing.
    t.push_back({"Categorie Omogenee", "Categorie Omogenee", "categorie_omogenee",
                 "SELECT * FROM categorie_omogenee ORDER BY codice_categoria_omogenea",
                 {chiave("codice_categoria_omogenea", "Categoria Omogenea"),
                  col("descrizione_categoria_omogenea", "Descrizione Categoria"), col("costo_montaggio", "Costo Montaggio")},
                 {},
                 {"INSERT INTO categorie_omogenee (codice_categoria_omogenea, descrizione_categoria_omogenea,"
                  " costo_montaggio) VALUES (:codice_categoria_omogenea, :descrizione_categoria_omogenea,"
                  " :costo_montaggio)",
                  "UPDATE categorie_omogenee SET codice_categoria_omogenea = :codice_categoria_omogenea,"
                  " descrizione_categoria_omogenea = :descrizione_categoria_omogenea, costo_montaggio = :costo_montaggio"
                  " WHERE codice_categoria_omogenea = :OLD_codice_categoria_omogenea",
                  "DELETE FROM categorie_omogenee WHERE codice_categoria_omogenea = :OLD_codice_categoria_omogenea"}});
    // A brand's name is part of what identifies its row: a rename made
    // meanwhile by another session makes this one's write fail instead of
    // overwriting it.
    t.push_back(codiceDescrizione(
        "Marche", "Marche Articoli", "marche_articoli", "SELECT * FROM marche_articoli ORDER BY codice_marca",
        chiave("codice_marca", "Codice Marca"), col("nome_marca", "Nome Marca"),
        {"INSERT INTO marche_articoli (codice_marca, nome_marca) VALUES (:codice_marca, :nome_marca)",
         "UPDATE marche_articoli SET codice_marca = :codice_marca, nome_marca = :nome_marca"
         " WHERE codice_marca = :OLD_codice_marca AND nome_marca IS NOT DISTINCT FROM :OLD_nome_marca",
         "DELETE FROM marche_articoli WHERE codice_marca = :OLD_codice_marca"
         " AND nome_marca IS NOT DISTINCT FROM :OLD_nome_marca"}));
    // Neither tipo_conto nor codice_gruppo_conto is tied to a list with daLista(), so this
    // definition offers no choices for them.
    t.push_back({"Piano Conti", "Piano Conti", "piano_conti", "SELECT * FROM piano_conti ORDER BY codice_conto",
                 {chiave("codice_conto", "Codice Conto"), col("tipo_conto", "Tipo Conto"),
                  col("descrizione_conto", "Descrizione Conto"), col("codice_gruppo_conto", "Codice Gruppo Conto")},
                 {},
                 {"INSERT INTO piano_conti (codice_conto, tipo_conto, descrizione_conto, codice_gruppo_conto)"
                  " VALUES (:codice_conto, :tipo_conto, :descrizione_conto, :codice_gruppo_conto)",
                  "UPDATE piano_conti SET codice_conto = :codice_conto, tipo_conto = :tipo_conto,"
                  " descrizione_conto = :descrizione_conto, codice_gruppo_conto = :codice_gruppo_conto"
                  " WHERE codice_conto = :OLD_codice_conto",
                  "DELETE FROM piano_conti WHERE codice_conto = :OLD_codice_conto"}});
    // The closing values are matched to the structure by position. The first has to be written out
    // even when it is the usual one, because the second cannot be reached without it.
    t.push_back({"Info di Processo", "Info di Processo", "info_dati_processo",
                 "SELECT * FROM info_dati_processo ORDER BY codice_info",
                 {chiave("codice_info", "Codice Info"), col("descrizione_info", "Descrizione"),
                  col("flag_persistente", "Persistente")},
                 {},
                 {"INSERT INTO info_dati_processo (codice_info, descrizione_info, flag_persistente)"
                  " VALUES (:codice_info, :descrizione_info, :flag_persistente)",
                  "UPDATE info_dati_processo SET codice_info = :codice_info, descrizione_info = :descrizione_info,"
                  " flag_persistente = :flag_persistente WHERE codice_info = :OLD_codice_info",
                  "DELETE FROM info_dati_processo WHERE codice_info = :OLD_codice_info"},
                 true, false});
    // The code is the window's, the costing flags are fixed on insert: only
    // the name is ever changed here.
    QVariantMap nuovaLavorazione{{"valorizzazione_costo_diretto", true}};
    // Table and key column share the name tipologia_lavorazione. The INSERT ignores the row's
    // costing flag and writes true and false as constants; the starting value true makes the grid
    // show what will be stored. As the UPDATE sets nothing but the name, a change to the other
    // columns would not be saved, which is why they are marked bloccata().
    t.push_back({"Tipologie Lavorazione", "Tipologia Lavorazioni", "tipologia_lavorazione",
                 "SELECT * FROM tipologia_lavorazione ORDER BY tipologia_lavorazione",
                 {chiave("tipologia_lavorazione", "Tipologia Lavorazione").bloccata(),
                  col("nome_tipologia", "Nome Tipologia"),
                  col("valorizzazione_costo_diretto", "Di Commessa").bloccata()},
                 nuovaLavorazione,
                 {"INSERT INTO tipologia_lavorazione (tipologia_lavorazione, nome_tipologia,"
                  " valorizzazione_costo_diretto, valorizzazione_costi_per_pezzi)"
                  " VALUES (:tipologia_lavorazione, :nome_tipologia, true, false)",
                  "UPDATE tipologia_lavorazione SET nome_tipologia = :nome_tipologia"
                  " WHERE tipologia_lavorazione = :OLD_tipologia_lavorazione",
                  "DELETE FROM tipologia_lavorazione WHERE tipologia_lavorazione = :OLD_tipologia_lavorazione"},
                 true, false});
    // Two columns form the key, and the UPDATE and DELETE match on both old values: on the
    // attribute alone they would hit its rows in every category. campoChiave() returns the first
    // of the two, codice_attributo, so it does not stand for the whole key. In the save order this
    // table follows both the attributes and the merchandise categories it refers to.
    t.push_back({"Attributi Categorie Articoli", "Categorie Merceologiche Articolo", "attributi_x_categorie_articoli",
                 "SELECT * FROM attributi_x_categorie_articoli ORDER BY codice_categoria_articolo, codice_attributo",
                 {chiave("codice_attributo", "Codice Attributo"),
                  chiave("codice_categoria_articolo", "Codice Categoria Articolo"), col("obbligatorio", "Obbligatorio"),
                  col("determina_quantita", "Determina Quantità"),
                  col("richiesta_in_ordine_cliente", "Richiesta In Ordine Cliente")},
                 {},
                 {"INSERT INTO attributi_x_categorie_articoli (codice_attributo, codice_categoria_articolo, obbligatorio,"
                  " determina_quantita, richiesta_in_ordine_cliente) VALUES (:codice_attributo,"
                  " :codice_categoria_articolo, :obbligatorio, :determina_quantita, :richiesta_in_ordine_cliente)",
                  "UPDATE attributi_x_categorie_articoli SET codice_attributo = :codice_attributo,"
                  " codice_categoria_articolo = :codice_categoria_articolo, obbligatorio = :obbligatorio,"
                  " determina_quantita = :determina_quantita, richiesta_in_ordine_cliente = :richiesta_in_ordine_cliente"
                  " WHERE codice_attributo = :OLD_codice_attributo"
                  " AND codice_categoria_articolo = :OLD_codice_categoria_articolo",
                  "DELETE FROM attributi_x_categorie_articoli WHERE codice_attributo = :OLD_codice_attributo"
                  " AND codice_categoria_articolo = :OLD_codice_categoria_articolo"},
                 false, false});
    t.push_back(codiceDescrizione(
        "Codici Variante", "Codici Variante", "varianti_articolo", "SELECT * FROM varianti_articolo ORDER BY codice_variante",
        chiave("codice_variante", "Codice Variante"), col("descrizione_variante", "Descrizione Variante"),
        {"INSERT INTO varianti_articolo (codice_variante, descrizione_variante)"
         " VALUES (:codice_variante, :descrizione_variante)",
         "UPDATE varianti_articolo SET codice_variante = :codice_variante, descrizione_variante = :descrizione_variante"
         " WHERE codice_variante = :OLD_codice_variante",
         "DELETE FROM varianti_articolo WHERE codice_variante = :OLD_codice_variante"}));
    // Both flags are set from outside because codiceDescrizione() takes no parameters for them.
    t.back().controlloChiave = false;
    t.back().ricaricabile = false;
    return t;
}

// Before a row is written: what the table derives on store.
void completaRiga(const TabellaAzienda& tabella, RowSet& righe, int riga) {
    // The rule is chosen by physical table name, so it holds for each entry defined on that table.
    // The row set passed in is the copy made by scriviTabella(), not the one being edited: the
    // values filled in here reach the edited rows when confermaScrittura() adopts the copy.
    if (tabella.tabella == QLatin1String("unita_misura")) {
        // A unit without a reference refers to itself: a new KG with the field left blank is
        // stored with KG as its reference. The current code is used, so a code changed in the same
        // edit is the one copied. A reference already present is left alone.
        if (righe.at(riga, "misura_di_riferimento").asString().isEmpty())
            righe.setValue(riga, "misura_di_riferimento", righe.value(riga, "codice_unita_misura"));
    } else if (tabella.tabella == QLatin1String("categorie_merceologiche")) {
        // Null is the test, not zero: a cost typed by the user, 0 included, stays as entered.
        if (righe.value(riga, "costo_manipolazione_categoria").isNull())
            righe.setValue(riga, "costo_manipolazione_categoria", 0);
    }
}

// True for the two states whose current values go into an INSERT or an UPDATE. The save and its
// confirmation both start from this test, so they look at the same rows.
bool daScrivere(RowSet::Stato s) { return s == RowSet::Stato::Inserita || s == RowSet::Stato::Modificata; }

}  // namespace

// Gives the first column marked as key, in display order. For a table with a composite key that is
// just one part of it, enough for a check on missing values but not to identify a row.
QString TabellaAzienda::campoChiave() const {
    for (const auto& c : colonne)
        if (c.chiave) return c.campo;
    // An empty name means that the table has no key column; chiavePresente() reads it as "nothing
    // to check".
    return {};
}

// Built at the first call and kept until the program ends. The list is const, so indexes and
// references taken from it stay valid and can be stored.
const std::vector<TabellaAzienda>& tabelle() {
    static const std::vector<TabellaAzienda> elenco = creaTabelle();
    return elenco;
}

// Compares the whole text, case and accents included. The result is -1 when nothing matches, so a
// caller that cannot be sure of the name must test it before using it as an index.
int indiceDi(const QString& voce) {
    const auto& t = tabelle();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].voce == voce) return int(i);
    return -1;
}

// The order matters within one save: a row that names a code created in the same save needs that
// code written first. Hence Magazzini precedes Aree, Unità di Misura precedes Attributi, and
// Attributi Categorie Articoli follows both tables it joins. Keep these relations when moving an
// entry.
const std::vector<int>& ordineSalvataggio() {
    static const std::vector<int> ordine = [] {
        // Names rather than numbers, so reordering creaTabelle() does not disturb the sequence.
        // Each must equal the "voce" of its table, and the 38 tables appear once each. With the
        // present definitions the result begins 27, 11, 13: the positions of Provvigioni, Gruppi
        // Attività and Magazzini.
        const char* voci[] = {"Provvigioni", "Gruppi Attività", "Magazzini", "Modalità Pagamenti", "Termini Pagamento",
                              "Unità di Misura", "Vettori", "Codici Iva", "Aree", "Attributi", "Causali",
                              "Categorie Meceologiche", "Categorie Clienti", "Categoria Giorni", "Classi Acquisto",
                              "Classi Articoli Generici", "Classi Manutenzione", "Classi Produzione", "Titoli di Studio",
                              "Categorie Commerciali", "Tipologia Ore", "ValutazioneFornitori",
                              "Gruppi Ris. Tecnologiche", "Aree Geografiche", "Tipologia Documenti", "Attrezzature",
                              "Tipo Etichette Ingresso", "Categorie Omogenee", "Famiglie", "Marche", "Piano Conti",
                              "Info di Processo", "Tipologie Lavorazione", "Attributi Categorie Articoli",
                              "Codici Variante", "Processi Aziendali", "Natura Terminale", "Tipo Terminali Accessi"};
        std::vector<int> o;
        // A name that matches no table would enter the order as -1, with no error at this point.
        // Renaming a "voce" therefore means changing it here as well.
        for (const char* v : voci) o.push_back(indiceDi(QString::fromUtf8(v)));
        return o;
    }();
    return ordine;
}

// Gives the query behind a drop-down list, followed by the field that is stored and the field that
// is shown. Both fields must be among those the query selects. The texts come straight from the
// database tables, so the lists are not limited to what this page edits.
DefinizioneLista definizioneLista(Lista lista) {
    switch (lista) {
    case Lista::Magazzini:
        return {"SELECT codice_magazzino,nome_magazzino FROM magazzini", "codice_magazzino", "nome_magazzino"};
    case Lista::UnitaMisura:
        return {"SELECT codice_unita_misura,nome_unita_misura FROM unita_misura", "codice_unita_misura",
                "nome_unita_misura"};
    case Lista::NatureIva:
        return {"SELECT codice_natura,descrizione FROM fe_nature_iva ORDER BY codice_natura", "codice_natura",
                "descrizione", true};
    case Lista::Grandezze:
        // The code is both the stored value and the text shown, since the query selects no other
        // column.
        return {"SELECT codice_grandezza FROM unita_misura_grandezze ORDER BY codice_grandezza", "codice_grandezza",
                "codice_grandezza", true};
    // A column without a list has no definition to return, so asking for one ends in the exception
    // below, as does a value outside the enumeration. With no default branch, a compiler that
    // checks switches can point out a list added to the enumeration and forgotten here.
    case Lista::Nessuna:
        break;
    }
    throw EKvaError("Lista non prevista");
}

// Codes below PrimaLavorazioneUtente belong to the system, and the user's codes begin at that
// number even when the highest code in use is far lower. If the limit were 100, a maximum of 7 or
// 99 would give 100, a maximum of 100 would give 101 and a maximum of 250 would give 251. Gaps
// left by deleted codes above the limit are not filled.
int codiceLavorazioneSuccessivo(int massimoAttuale) {
    return massimoAttuale >= PrimaLavorazioneUtente ? massimoAttuale + 1 : PrimaLavorazioneUtente;
}

// Looks both in the database and in the rows held in memory, because neither is enough alone. The
// database may have codes that were added after the rows were read, and the rows may have codes
// that are still pending. If two work types are added before a save, the second gets the code
// after the first, provided the first already carries its own.
int nuovoCodiceLavorazione(Connection& db, const RowSet& righe) {
    const RowSet ultimo = db.query(
        "SELECT tipologia_lavorazione FROM public.tipologia_lavorazione ORDER BY tipologia_lavorazione DESC LIMIT 1");
    // An empty table counts as 0, which codiceLavorazioneSuccessivo() turns into the first user
    // code as long as that limit is above 0.
    int massimo = ultimo.isEmpty() ? 0 : ultimo.at(0, "tipologia_lavorazione").asInteger();
    // A row without a code is passed over, so the function can also be called when the new row has
    // already been appended and is still waiting for its number.
    for (int i = 0; i < righe.rowCount(); ++i)
        if (!righe.value(i, "tipologia_lavorazione").isNull())
            massimo = std::max(massimo, righe.at(i, "tipologia_lavorazione").asInteger());
    return codiceLavorazioneSuccessivo(massimo);
}

// The same limit that numbers new work types also tells the system ones apart, so changing
// PrimaLavorazioneUtente moves both rules at once. A null code is not a system one: a new row that
// has no number yet can still be removed.
bool lavorazioneDiSistema(const QVariant& codice) {
    return !codice.isNull() && Campo(codice).asInteger() < PrimaLavorazioneUtente;
}

// Returning normally means that the row may go; a refusal is an EKvaValidation. It changes nothing
// itself, so it has to be called while the row is still in the set, before the deletion. Just the
// work types have protected rows here; for any other table the check passes without reading the
// row.
void verificaEliminazione(const TabellaAzienda& tabella, const RowSet& righe, int riga) {
    if (tabella.tipologieLavorazione() && lavorazioneDiSistema(righe.value(riga, "tipologia_lavorazione")))
        throw EKvaValidation("Impossibile eliminare l'elemento selezionato");
}

// Tells whether a row is complete enough to be written. A table with the check off or without a
// key column passes at once; otherwise the first key column must hold something other than spaces,
// so a code of two blanks counts as missing. This does not look for duplicates: a repeated code is
// left for the database to judge.
bool chiavePresente(const TabellaAzienda& tabella, const RowSet& righe, int riga) {
    if (!tabella.controlloChiave) return true;
    const QString campo = tabella.campoChiave();
    return campo.isEmpty() || !righe.at(riga, campo).asString().trimmed().isEmpty();
}

// Works on a copy and leaves the edited rows untouched. If this write or a later one in the same
// unit of work fails, "righe" still has its pending changes and the save can be tried again.
// Whatever "scritte" held before is overwritten; on success the caller keeps it for
// confermaScrittura().
void scriviTabella(UnitOfWork& uow, const TabellaAzienda& tabella, const RowSet& righe, RowSet& scritte) {
    scritte = righe;
    // Backwards: a held-back insert disappears and would shift the rows after it.
    for (int i = scritte.rowCount() - 1; i >= 0; --i) {
        // Untouched rows need no preparation, and a deleted one has no new values to complete. The
        // skip affects this loop alone: deletions still pending in the copy are left for
        // applyUpdates().
        if (!daScrivere(scritte.stato(i))) continue;
        if (chiavePresente(tabella, scritte, i)) {
            // Done before applyUpdates(), so the derived values are part of what is written, and
            // on the copy, so the grid does not change while the outcome is still open.
            completaRiga(tabella, scritte, i);
        } else if (scritte.stato(i) == RowSet::Stato::Inserita) {
            // A new row without a key is left out of this save without an error. It disappears
            // from the copy alone; the user's row stays in "righe", and confermaScrittura() adds
            // it again afterwards.
            scritte.deleteRow(i);
        } else {
            // Back to the stored values: the update then changes nothing.
            for (const auto& c : scritte.colonne()) scritte.setValue(i, c.nome, scritte.oldValue(i, c.nome));
        }
    }
    // Runs on the connection of the unit of work, so these writes stand or fall with the rest of
    // the save. Nothing is committed here, and the copy is not marked as saved either: that waits
    // for confermaScrittura().
    if (scritte.hasPendingUpdates()) scritte.applyUpdates(uow.db(), tabella.sql);
}

// Second half of the save, for the copy that scriviTabella() prepared and once the writes are
// final. Take stored rows A and B, B with its code blanked, then a new D without a code and a new
// C with one. The copy holds A, B, C. B's edit is put back at index 1 and D is appended at index
// 3, so D now follows C and both are still pending.
void confermaScrittura(const TabellaAzienda& tabella, RowSet& righe, RowSet scritte) {
    // A row that was held back from the save. Its values are kept by column position, which works
    // because the copy has the same columns in the same order as the edited set.
    struct Trattenuta {
        int riga;   // -1: an insert, appended again
        std::vector<QVariant> valori;
    };
    std::vector<Trattenuta> trattenute;
    for (int i = 0; i < righe.rowCount(); ++i) {
        // These are the tests scriviTabella() used to hold rows back, so the two functions agree
        // on which rows those are. That holds as long as "righe" is not edited between the two
        // calls; a code typed in the meantime would make a row count as written when it was not.
        if (!daScrivere(righe.stato(i)) || chiavePresente(tabella, righe, i)) continue;
        // An insert gets -1 because its row was deleted from the copy, so its old index means
        // nothing there. An edited row keeps its index, since stored rows stay in place in both
        // sets.
        Trattenuta t{righe.stato(i) == RowSet::Stato::Inserita ? -1 : i, {}};
        // The values must be taken now: "righe" is replaced below, and the copy holds either the
        // old values of this row or no row at all.
        for (int c = 0; c < righe.columnCount(); ++c) t.valori.push_back(righe.value(i, c));
        trattenute.push_back(std::move(t));
    }
    // Must come before the held-back values are put back. Called after them, it would mark them as
    // saved too, and they would no longer be pending for the next save.
    scritte.commitUpdates();
    // Replaces the content, not the object, so a pointer to the row set itself remains usable. Row
    // indexes may have changed, though, because held-back inserts move to the end.
    righe = std::move(scritte);
    // Held-back edits are always on stored rows, which come before any
    // inserted row: their index is the same in both sets.
    for (const auto& t : trattenute) {
        const int riga = t.riga >= 0 ? t.riga : righe.appendRow();
        // On a stored row just the cells that differ are set, so fields the user did not touch are
        // not assigned again. An appended row receives all its values, as it has nothing to
        // compare with.
        for (int c = 0; c < righe.columnCount(); ++c)
            if (t.riga < 0 || !(righe.value(riga, c) == t.valori[size_t(c)])) righe.setValue(riga, c, t.valori[size_t(c)]);
    }
}

// The numbers keep red in the lowest byte and blue in the highest, as the names show: Rosso is
// 0x0000FF and Blu 0xFF0000. Azzurro, 0xF0CAA6, is thus red A6, green CA, blue F0. Qt's usual
// 0xRRGGBB has the two outer bytes the other way round, so they need swapping before a QColor is
// built from such a number.
const std::vector<ColoreStandard>& coloriStandard() {
    static const std::vector<ColoreStandard> colori{
        {"Nero", 0x000000},    {"Marrone", 0x000080},    {"Verde", 0x008000},        {"Oliva", 0x008080},
        {"Blu Mare", 0x800000}, {"Viola", 0x800080},     {"Teal", 0x808000},         {"Grigio", 0x808080},
        {"Argento", 0xC0C0C0}, {"Rosso", 0x0000FF},      {"Verde Chiaro", 0x00FF00}, {"Giallo", 0x00FFFF},
        {"Blu", 0xFF0000},     {"Rosa", 0xFF00FF},       {"Acqua", 0xFFFF00},        {"Bianco", 0xFFFFFF},
        {"Verde Moneta", 0xC0DCC0}, {"Azzurro", 0xF0CAA6}, {"Crema", 0xF0FBFF},     {"Grigio Medio", 0xA4A0A0}};
    return colori;
}

// The LEFT JOIN keeps a link even when its profile cannot be found; the description is then null,
// but the link can still be seen and removed. An inner join would hide it. The description is
// there for display and sorting and belongs to the profiles table, so it is not written back with
// the link.
RowSet leggiLegamiProfili(Connection& db, const QVariant& tipologia) {
    return db.query(
        "SELECT l.tipologia_lavorazione, l.codice_profilo_professionale, p.descrizione_profilo"
        " FROM tipologie_lavorazione_x_profili_professionali l"
        " LEFT JOIN profili_professionali p USING (codice_profilo_professionale)"
        " WHERE l.tipologia_lavorazione = :tipologia ORDER BY p.descrizione_profilo",
        {{"tipologia", tipologia}});
}

// A link has no key besides its two codes, so the UPDATE and DELETE need both old values: on the
// work type alone they would touch all its profiles. descrizione_profilo is in the row set but
// deliberately absent from the statements, since the link table is given no such column.
const UpdateSql& sqlLegamiProfili() {
    static const UpdateSql sql{
        "INSERT INTO tipologie_lavorazione_x_profili_professionali (tipologia_lavorazione, codice_profilo_professionale)"
        " VALUES (:tipologia_lavorazione, :codice_profilo_professionale)",
        "UPDATE tipologie_lavorazione_x_profili_professionali SET tipologia_lavorazione = :tipologia_lavorazione,"
        " codice_profilo_professionale = :codice_profilo_professionale"
        " WHERE tipologia_lavorazione = :OLD_tipologia_lavorazione"
        " AND codice_profilo_professionale = :OLD_codice_profilo_professionale",
        "DELETE FROM tipologie_lavorazione_x_profili_professionali WHERE tipologia_lavorazione = :OLD_tipologia_lavorazione"
        " AND codice_profilo_professionale = :OLD_codice_profilo_professionale"};
    return sql;
}

// Compares the codes as text, so the same code matches whether it arrives as a number or as a
// string, for example 5 and "5". The scan covers every row in the set, including links added and
// not yet saved.
bool profiloCollegato(const RowSet& legami, const QVariant& codiceProfilo) {
    const QString codice = Campo(codiceProfilo).asString();
    for (int i = 0; i < legami.rowCount(); ++i)
        if (legami.at(i, "codice_profilo_professionale").asString() == codice) return true;
    return false;
}

// Appends the profiles that are not linked yet and returns how many were added, so 0 tells the
// caller that nothing changed. The rows stay pending in "legami"; nothing is written here. If
// profile 4 is already linked and the list holds 3, 3, null and 4, the first 3 is added, the other
// entries are skipped and the result is 1.
int aggiungiLegami(RowSet& legami, const QVariant& tipologia, const QList<std::pair<QVariant, QVariant>>& profili) {
    int aggiunti = 0;
    for (const auto& [codice, descrizione] : profili) {
        // The check is repeated for each entry against the growing set, which is how a profile
        // that occurs twice in the same list is caught. The null test comes first, so
        // profiloCollegato() is not asked to compare a missing code as text.
        if (codice.isNull() || profiloCollegato(legami, codice)) continue;
        const int r = legami.appendRow();
        legami.setValue(r, "tipologia_lavorazione", tipologia);
        legami.setValue(r, "codice_profilo_professionale", codice);
        // Filled from the caller's data so that the new link has its description at once, without
        // reading the profiles again. New rows stay at the end; the order by description applies
        // when the links are next read.
        legami.setValue(r, "descrizione_profilo", descrizione);
        ++aggiunti;
    }
    return aggiunti;
}

}  // namespace tabelle_azienda
