/*
 * Builds and configures the two side registries, one over articles with their BOM revisions and
 * one over activities. Both start from a new TFrameRegistroSpalla owned by the given parent, and
 * return it so that the caller can add to it. The field lists are wider than the visible columns.
 */
#include "production/RegistriDistinta.h"
#include "core/TFrameRegistroSpalla.h"

namespace registriDistinta {

TFrameRegistroSpalla* creaRegistroArticoli(QWidget* parent, const QString& nome) {
    auto* r = new TFrameRegistroSpalla(parent, nome);
    r->Inizializza(false);
    r->ImpostaCampi(
        "codice_articolo,descrizione_articolo,revisione_articolo,codice_classe_articolo,codice_categoria_articolo,"
        "codice_classe_acquisto,magazzino_destinazione,codice_unita_misura");
    // The left join gives one row for each BOM revision of an article, and a single row with a
    // null revision for an article without BOM. USING leaves one codice_articolo column, so the
    // unqualified name in fields, filter and ordering is not ambiguous.
    r->ImpostaTabella("articoli LEFT JOIN distinta_base USING(codice_articolo)");
    r->ImpostaCondizioneFissa("NOT articolo_obsoleto");
    r->ImpostaOrdinamento("codice_articolo ASC");
    r->AggiungiColonna("codice_articolo", "Articolo", true, true, 80);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 170);
    r->AggiungiColonna("revisione_articolo", "Rev.", false, true, 50);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione Articolo");
    return r;
}

TFrameRegistroSpalla* creaRegistroAttivita(QWidget* parent, const QString& nome) {
    auto* r = new TFrameRegistroSpalla(parent, nome);
    r->Inizializza(false);
    r->ImpostaCampi(
        "codice_attivita,nome_attivita,codice_area,flag_attivita_non_rilevabile,flag_attivita_conto_lavoro,"
        "codice_unita_misura,codice_gruppo_attivita,classe_risorsa_di_default,magazzino_di_riferimento,"
        "quantita_default_attivita,flag_prevede_allestimento");
    r->ImpostaTabella("attivita");
    r->ImpostaOrdinamento("codice_attivita ASC");
    r->AggiungiColonna("codice_attivita", "Attivita", true, true, 80);
    r->AggiungiColonna("nome_attivita", "Descrizione", false, true, 170);
    return r;
}

}  // namespace registriDistinta
