#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The quality page of the supplier window without widgets: the yearly
// evaluation against the fixed parameters, its trend, the supplier's
// non-conformities and the index of its quality documents.
//
// The evaluation shown and the documents are pending rows, written by the
// supplier window's save as two parts of its unit of work; the year-change
// question may write the shown evaluation at once in a unit of work of its own.
struct DatiQualita {
    QString codice;          // the supplier read ("" for none or a new one)
    QList<int> anni;         // the supplier's evaluation years, oldest first
    // The rows of the evaluation shown, each with its parameter's description,
    // maximum, criterion, mandatory flag and class. Empty: none shown.
    RowSet valutazione;
    RowSet trend;            // anno, punteggio, numero_rnc
    RowSet nonConformita;
    RowSet documenti;

    bool valutazioneMostrata() const { return valutazione.rowCount() > 0; }
    // The year of the evaluation shown (its rows' anno), 0 when none is.
    int annoMostrato() const;
};

namespace qualificazione {

inline const QString MessaggioGiaInserita = QStringLiteral("Valutazione per l'anno in corso già inserita");
inline const QString DomandaCambioAnno =
    QStringLiteral("I dati dell'anno in corso sono cambiati, Salvare le variazioni?");
inline const QString IterPredefinito = QStringLiteral("Interviste a Clienti");
// The procedures "Iter di Qualificazione" offers; any other text may be typed.
inline const QStringList VociIter{IterPredefinito, QStringLiteral("Questionario al Fornitore"),
                                  QStringLiteral("Verifica Ispettiva presso il Fornitore"),
                                  QStringLiteral("Storico delle Forniture"),
                                  QStringLiteral("Certificazione del Sistema Qualità")};

// The window that reports non-conformities, reached through the window
// registry, and the one method of it this page calls besides the form
// protocol: it appends a non-conformity to the report being entered with
// that window's defaults, sets the given columns and posts it.
inline const QString ClasseNonConformita = QStringLiteral("TFormGestioneNC");
inline const char* const MetodoAccodaNonConformita = "AccodaNonConformita";   // (const QVariantMap& valori)

// ---- reading ----------------------------------------------------------------------

QList<int> anniValutazione(Connection& db, const QString& codice);
// One supplier's rows of one year with their parameter, by parameter.
RowSet leggiValutazione(Connection& db, const QString& codice, int anno);
// Per evaluation year: the sum of the scores (0 when empty) and the number of
// the supplier's non-conformities detected in that year (NULL when none).
RowSet leggiTrend(Connection& db, const QString& codice);
// The non-conformities of the supplier's incoming delivery notes or, without
// a note, of its purchase orders; without either, those recorded for the
// supplier itself.
RowSet leggiNonConformita(Connection& db, const QString& codice);
RowSet leggiDocumenti(Connection& db, const QString& codice);
// The supplier's years, the newest one's rows (none without years), the
// trend, the non-conformities and the documents. An empty code gives every
// list empty (a new supplier, or none).
void carica(Connection& db, DatiQualita& d, const QString& codice);

// ---- the evaluation ---------------------------------------------------------------

// Rows of the supplier for that year stored already.
bool annoValutato(Connection& db, const QString& codice, int anno);
// One new row per parameter: full score, not irrelevant, mandatory
// requirement not met, no evaluator, dated `adesso`, IterPredefinito.
RowSet nuovaValutazione(Connection& db, const QString& codice, int anno, const QDateTime& adesso);
// A header value ("anno", "responsabile_qualificazione", "data_qualificazione",
// "iter_qualificazione") into every row; false when no row changed.
bool impostaTestata(RowSet& righe, const QString& colonna, const QVariant& valore);
QVariant valoreTestata(const RowSet& righe, const QString& colonna);

// The score a row counts with: 0 when irrelevant, else its score
// (NULL while the flag is empty).
QVariant punteggioReale(const RowSet& righe, int riga);
// Scoring at the save: an irrelevant parameter, and then a mandatory one not
// met, scores 0. `punteggia` changes the rows and says whether it did.
bool daPunteggiare(const RowSet& righe);
bool punteggia(RowSet& righe);
// The row style: the cancelled style for an irrelevant parameter, the warning
// style for a mandatory one not met, none otherwise.
QString stileRiga(const RowSet& righe, int riga);
// The rows as printed: every column with punteggio_reale beside them.
RowSet righeStampa(const RowSet& righe);

// ---- documents --------------------------------------------------------------------

// One more than the greatest id_documento listed (1 for the first).
int prossimoDocumento(const RowSet& documenti);
void valoriNuovoDocumento(RowSet& documenti, int riga, const QString& codice);

// ---- writing ----------------------------------------------------------------------

UpdateSql sqlValutazione();
UpdateSql sqlDocumenti();
// The shown evaluation's pending rows written in a unit of work of their own,
// then accepted; on failure nothing is written and they stay pending.
void scriviValutazione(Connection& db, RowSet& righe, const QString& codice);
// The two parts of the supplier window's save (named as its placeholders).
// New rows take the supplier's key; the evaluation is scored first.
gestione::ParteSalvataggio parteValutazione(RowSet* righe);
gestione::ParteSalvataggio parteDocumenti(RowSet* documenti);

}  // namespace qualificazione
