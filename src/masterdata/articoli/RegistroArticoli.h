#pragma once
#include "core/RegistroSpalla.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

class KvaReport;
class TFormKanvatra;

// The article window's list ("Registro Articoli"), its two selectors, the
// clone of an article and the filter of the label report list. No widget.
namespace registroArticoli {

// The list: one row per article (DISTINCT over the join with the attribute
// values, which serves the attribute search), its columns, its search
// entries; the attribute entries are added by the window
// (TFrameRegistroSpalla::AggiungiFiltriAttributi). Fixed condition: active
// articles of class types 0, 2 and 7.
DefinizioneRegistro definizione();

// "Filtro Avanzato".
enum class FiltroAvanzato { Attivi, NonAttivi, Tutti };
inline const QStringList VociFiltroAvanzato{"ARTICOLI ATTIVI", "ARTICOLI NON ATTIVI", "TUTTI GLI ARTICOLI"};
inline const QString TuttiProprietari = QStringLiteral("<TUTTI>");

// The fixed condition for the selectors: class types 0, 2, 7, then the
// obsolete flag, then the owner (bound, never pasted) unless it is empty or
// "<TUTTI>".
FrammentoSql condizioneFissa(FiltroAvanzato filtro, const QString& proprietario);

// "<TUTTI>" followed by every distinct owner of the articles, ascending (NULL
// left out).
QStringList proprietari(Connection& db);

// "SELECT copiaArticolo(old, new)": the one text the server answers (a
// confirmation or the reason it did not copy).
QString copiaArticolo(Connection& db, const QString& codiceVecchio, const QString& codiceNuovo);

// ---- the label report list of "Gestione Etichette" ----
// querybuilder_name of the stored queries that have a class, with that class
// (codice_classe_querybuilder), which the filter compares; by name.
RowSet listaEtichette(Connection& db);
// "Tutte" followed by every class of stored query (EDatabaseError on failure;
// the window shows "Error on get codice_classe_querybuilder: \r\n" + text).
QStringList classiQueryBuilder(Connection& db);
// Whether the filter is on: a text, or a class other than the first (index 0).
bool filtroEtichetteAttivo(const QString& testo, int indiceClasse);
// Whether a row of the list passes: every row while the filter is off;
// without text, its class equals the selected one; with a text, its name
// contains the text ignoring case and, when a class other than the first is
// selected, its class equals it.
bool etichettaVisibile(const QString& nome, const QString& classe, const QString& testo, int indiceClasse,
                       const QString& classeScelta);

// ---- prints ----
// "Elenco Articoli": elenco_articoli.fr3 with the list's rows as
// frxDBArticoli, the company and its logos; page two hidden, printed directly.
// The logo is the file the data module keeps up to date (logo.bmp of
// CartellaImmagini), handed in as the variable LogoAzienda; no file, no logo.
void stampaElenco(TFormKanvatra* form, KvaReport& report, RowSet& lista);
// "Etichetta Articolo": etichetta_articoli.fr3 with the article row as
// frxDBEtichettaArticolo; page two hidden, printed directly.
void stampaEtichetta(TFormKanvatra* form, KvaReport& report, RowSet& articolo);

}  // namespace registroArticoli
