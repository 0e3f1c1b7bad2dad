/*
 * Builds registry panels for a host window and writes a total into its field. Both registry
 * functions follow the same path: the window adds the docked frame, the frame is initialised, then
 * receives its query parts, columns and searches, and is opened last, once its setup is complete.
 * The frame is returned so that the caller can go on working with it.
 */
#include "stock/banco/FinestraBanco.h"
#include "core/TFormGestione.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/Formati.h"
#include <QLineEdit>

namespace finestra_banco {

TFrameRegistroSpalla* articoli(TFormGestione& finestra, const QString& nome, SqlLetterale campi,
                               const QList<TColumnRegistro>& altre, bool selezioneMultipla) {
    TFrameRegistroSpalla* a =
        finestra.aggiungiRegistro("Registro Articoli", "dpRegistroArticoli", nome, Qt::RightDockWidgetArea);
    a->Inizializza(false);
    a->ImpostaCampi(campi);
    // The cost subquery takes only the rows of revision -1, so costs of other revisions do not
    // repeat an article. The LEFT JOIN keeps articles that have no such cost, with a null
    // costo_standard_mp.
    a->ImpostaTabella("articoli JOIN classi_articolo USING (codice_classe_articolo)"
                      " LEFT JOIN (SELECT codice_articolo, costo_standard_mp FROM costi_x_articolo"
                      " WHERE revisione_articolo = -1) costi USING (codice_articolo)");
    a->ImpostaCondizioneFissa("id_tipo_classe_articolo in (0,2,7)");
    a->ImpostaOrdinamento("codice_articolo");
    a->AggiungiColonna("codice_articolo", "Codice", true, true, 100);
    a->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 250);
    a->AggiungiColonna("codice_unita_misura", "UM", false, true, 70);
    for (const TColumnRegistro& c : altre) a->AggiungiColonna(c);
    a->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione Articolo");
    a->AggiungiFiltro("codice_articolo", "Codice Articolo");
    a->AggiungiFiltro("descrizione_articolo", "Descrizione Articolo");
    a->AggiungiFiltro("codice_classe_articolo,nome_classe_articolo", "Codice o Descrizione Classe Articolo");
    if (selezioneMultipla) a->ImpostaSelezioneMultipla(true);
    a->Apri();
    return a;
}

TFrameRegistroSpalla* ordiniAperti(TFormGestione& finestra, const QString& titolo, const QString& nome) {
    TFrameRegistroSpalla* o = finestra.aggiungiRegistro(titolo, "dpRegistroOrdini", nome, Qt::RightDockWidgetArea);
    o->Inizializza(false);
    // The join yields one row for each open line; DISTINCT ON reduces them to one per order, so an
    // order with three open lines shows once.
    o->ImpostaCampi("DISTINCT ON (id_ordine_cliente) id_ordine_cliente,data_ordine,codice_soggetto,nome_soggetto");
    o->ImpostaTabella("ordini_clienti JOIN ordini_clienti_righe USING (id_ordine_cliente)"
                      " JOIN clienti_fornitori USING (codice_soggetto)");
    o->ImpostaCondizioneFissa("stato_riga = 0");
    // PostgreSQL requires the ordering to begin with the DISTINCT ON expression, so another
    // leading sort column would make the query fail.
    o->ImpostaOrdinamento("id_ordine_cliente");
    o->AggiungiColonna("id_ordine_cliente", "ID Ordine", true, true, 80);
    o->AggiungiColonna("data_ordine", "Data Ordine", false, true, 75);
    o->AggiungiColonna("nome_soggetto", "Cliente", false, true, 100);
    o->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Descrizione Cliente");
    o->AggiungiFiltro("id_ordine_cliente", "ID Ordine Cliente");
    o->Apri();
    return o;
}

// Emptiness depends on the header, not on the amount: a document whose total is 0 still shows a
// formatted zero.
void mostraTotale(QLineEdit* campo, const RowSet& testata, const Decimal& totale) {
    if (testata.isEmpty())
        campo->clear();
    else
        campo->setText(formati::formattaMaschera(totale, formati::mascheraValuta()));
}

}  // namespace finestra_banco
