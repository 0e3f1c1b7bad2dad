#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

// The company's working time as the page "Orari Aziendali" edits it, and the
// calendar the database computes from it. No widget here.
struct DatiOrari {
    RowSet settimana;     // tipical_week, by id_giorno
    RowSet festivita;     // festivita, by mese and giorno
    // The day categories until the lookup-tables page hands over its own
    // rows; never written from here.
    RowSet categorie;
};

namespace orari {

// tipical_week is written by id_giorno; a holiday by its stored row
// (id_festivita), so two holidays on the same day stay two rows.
UpdateSql sqlSettimana();
UpdateSql sqlFestivita();

RowSet leggiSettimana(Connection& db);
RowSet leggiFestivita(Connection& db);
RowSet leggiCategorie(Connection& db);
void carica(Connection& db, DatiOrari& d);

// The page's part of the company save: the week, then the holidays, in the
// host's unit of work; confirmed only after its commit.
gestione::ParteSalvataggio parteOrari(DatiOrari& d);

// One day of a month as the calendar paints it.
struct GiornoCalendario {
    int giorno = 0;       // 1-31
    int stato = 0;        // the day category; 0 paints as a normal day
    QColor colore;
};

// The rows of get_calendario_mese read by position (date, state, colour):
// a day takes state and colour only when both hold a value.
std::vector<GiornoCalendario> giorniDaRighe(const RowSet& righe);
std::vector<GiornoCalendario> giorniDelMese(Connection& db, int mese, int anno);

// Where month `mese` (1-12) sits on the calendar tab of the given size: three
// rows of four months under a 45 px band, 15 px between rows for the
// month's name, which sits 15 px above its grid.
QRect posizioneMese(int mese, const QSize& area);
QRect posizioneEtichettaMese(int mese, const QSize& area);

// The month's name as the label above its grid shows it ("Gennaio").
QString nomeMese(int mese);

}  // namespace orari
