#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Connection;

// Rules of the requirements and supplies window
// (TFormPianificazioneApprovvigionamenti) that need no widget. The netting
// rows are copied into the session's rows of impegni_e_approvvigionamenti
// (id_sessione = the backend's pid) and every list reads them from there.
namespace pianificazioneApprovvigionamenti {

// The "Visualizzazione" radio: which articles the list takes.
enum class Visualizzazione { OrdiniCliente = 0, Semilavorati = 1, MateriePrime = 2 };
// The coverage radio.
enum class Copertura { Scoperti, Tutti };

// The bounds handed to the netting for a period: the day before the first
// date and the last date itself; NULL for an empty date.
QVariant limiteInizio(const QDate& primo);
QVariant limiteFine(const QDate& ultimo);

// The server's stock recalculation (the window runs it behind the wait window).
void calcolaSaldoMagazzino(Connection& db);

// The session's working rows replaced by the netting of the period, in one
// unit of work.
void calcolaPerData(Connection& db, const QDate& primo, const QDate& ultimo);
// The same for the chosen job orders: only the articles of their bills of
// materials, up to their latest planned close; no job order empties the rows.
void calcolaPerCommesse(Connection& db, const QStringList& commesse);

// The open job orders of made articles for the selection list, all ticked.
RowSet commesseAperte(Connection& db);

// The articles of the working rows, per revision partition (the bought one
// as -1): "Data Primo Impegno Scoperto" (primo_impegno, the first day with a
// negative balance, today when none), "Massimo Fabbisogno" (impegno, the
// lowest daily balance), "Imp.ni/Appr.ti Scaduti" (anomalia), stock_minimo.
RowSet articoli(Connection& db, Visualizzazione visualizzazione, Copertura copertura);
// The working rows of one article partition, in display order, with the
// display date, the overdue date, the rank, the tag's description and the
// revision as text.
RowSet dettaglio(Connection& db, const QString& codiceArticolo, int revisione);

// The texts the window shows for a tag (empty for the others).
QString descrizioneCausale(const QString& causale);

// Styles of the rows (core/Stili.h names).
QString stileArticolo(const RowSet& articoli, int riga);
QString stileDettaglio(const RowSet& righe, int riga, const QDate& oggi);

// The window a detail row's reference opens and the record it locates.
struct Riferimento {
    QString classe;
    QString campo;
    QVariant valore;
    int indice = 0;
    bool primoFiltroStato = false;   // the job-order window's state filter on its first entry
};
// IC/AC job orders, IO customer orders, II internal orders, IL and AO of a
// subcontracting order the subcontracting window, AO of a plain one the
// purchase window; nothing for the other tags or an unreadable id.
std::optional<Riferimento> riferimento(Connection& db, const QString& causale, const QString& testo);

// A job order or subcontracting line proposed for the article's shortage.
struct Proposta {
    QString codiceArticolo;
    QString descrizione;
    int revisione = -1;
    QDateTime dataConsegna;   // "Data Primo Impegno Scoperto"
    QVariant quantita;        // minus "Massimo Fabbisogno" (a Decimal)
};
Proposta proposta(const RowSet& articoli, int riga);
inline const QString MsgSenzaRevisione =
    QStringLiteral("Impossibile Creare una Commessa per un Articolo senza Revisione");
inline const QString MsgCommessaGiaSelezionata = QStringLiteral("Attenzione: Commessa già selezionata!");
// Whether the job order is already in the selection list.
bool commessaPresente(const RowSet& selezione, const QString& codice);

// The three shortage lists of the print.
enum class Mancanti { Ordinati, Semilavorati, Componenti };
RowSet mancanti(Connection& db, Mancanti tipo);
QString titoloStampa(bool perCommesse);
// "Commesse Considerate: 'A','B'" or "Periodo Considerato: <primo> - <ultimo>".
QString testataStampa(bool perCommesse, const QStringList& commesse, const QString& primo, const QString& ultimo);

// The operation a purchase window offers to be filled from a proposal (a
// Q_INVOKABLE taking a QVariantMap); the buttons stay hidden while the
// window is not registered or lacks it.
inline constexpr const char* OperazioneOrdineContoLavoro = "PrecompilaOrdineContoLavoro(QVariantMap)";
inline constexpr const char* OperazioneRighe = "PrecompilaRighe(QVariantMap)";
// Whether the registered window `classe` has `firma` (asked once per class
// and signature and remembered).
bool offreOperazione(const QString& classe, const char* firma);
void dimenticaOperazioni();   // tests that register stand-ins

}  // namespace pianificazioneApprovvigionamenti
