#pragma once
#include "db/RowSet.h"
#include <QString>

class Connection;

// The BOM what-if of the production simulation window, without widgets: the
// components of each listed article's bill of materials (one level) times its
// quantity, written into the session's TEMP table lista_articoli_x_prodotto,
// summed per component and revision and set against its stock.
namespace simulazioneProduzione {

inline const QString MessaggioQuantita = QStringLiteral("La quantita deve essere superiore a 0");
inline const QString NomeReport = QStringLiteral("report_simulazione_produzione.fr3");

void creaTabella(Connection& db);
void eliminaTabella(Connection& db);
// SvuotaRisultati: every row of the TEMP table goes.
void svuota(Connection& db);
// The empty list of articles to simulate (codice_articolo, descrizione_articolo, revisione, quantita).
RowSet articoliVuoti(Connection& db);
// CaricaFabbisogni: each article in list order; a quantity below 1 stops
// with MessaggioQuantita (EKvaValidation), the articles before it written.
// An article without a bill of materials for its revision adds nothing.
void caricaFabbisogni(Connection& db, const RowSet& articoli);
// Per component article and revision: quantita_necessaria (summed),
// giacenza_magazzino (get_giacenza_articolo) and realizzabile (stock not
// below the need), by article.
RowSet risultati(Connection& db);

// The result filter of the two boxes "Giacenza Sufficiente" and "Giacenza
// Insufficiente": both ticked, none; one, that one; neither, the last stays.
enum class Filtro { Nessuno, SoloSufficienti, SoloInsufficienti };
Filtro filtro(bool sufficiente, bool insufficiente, Filtro precedente);
// The rows of `tutti` the filter keeps.
RowSet filtra(const RowSet& tutti, Filtro f);

}  // namespace simulazioneProduzione
