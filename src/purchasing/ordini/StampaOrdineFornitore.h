#pragma once
#include "core/InvioDocumenti.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QString>
#include <QVariantMap>

class Connection;
class KvaReport;

// The print of a purchase order ("ordini_a_fornitore": the order, its fax
// cover page, the draft mark while lines are unconfirmed) and its e-mail as
// a PDF: what feeds the template and who the message goes to. No widget here.
namespace ordini_fornitore {

inline const QString ReportOrdine = QStringLiteral("ordini_a_fornitore");
inline const QString DomandaRigheNonConfermate =
    QStringLiteral("Attenzione si sta Stampando un ordine con delle Righe non confermate\r\nContinuare comunque?");
inline const QString TestoBozza = QStringLiteral("ATTENZIONE QUESTA STAMPA E' UNA BOZZA");
inline const QString ErroreSenzaOggettiBozza =
    QStringLiteral("Non è stato Possibile identificare nessun elemento nel Report\r\nPer Indicare che la stampa "
                   "è una Bozza, Contattare il fornitore del Software");
inline const QString ErrorePiuFormAperte =
    QStringLiteral("Operazione non consentita, ci sono più form aperte di Ordini a Fornitore");
inline const QString DomandaAllegati = QStringLiteral("Inviare allegati?");
inline const QString RuoloResponsabileAcquisti = QStringLiteral("Responsabile Acquisti");
inline const QString RuoloAddettoApprovvigionamento = QStringLiteral("Addetto Approvigionamento");
inline const QString CategoriaEmailOrdini = QStringLiteral("ORDINI FORNITORI");

// The printed lines (frxmdRighe): the window's lines but the cancelled ones
// (state 2), with sub_totale, stato (the state's name) and descrizione_stampa
// (the description, then "Vs. Codice " and the supplier's code when there is one).
RowSet righeStampaFornitore(const RowSet& righe);

// "Responsabile Acquisti" when the user `relatore` (nome_utente) has that
// professional profile, else "Addetto Approvigionamento".
QString ruoloRelatore(Connection& db, const QString& relatore);

// Everything the template reads besides the header and the company.
struct DatiStampaOrdine {
    RowSet righe;          // frxmdRighe
    RowSet corrieri;       // frxqueryCorrieri
    QVariantMap variabili; // ruolo, DescModalitaPagamento, ragSociale, relatore, totale, descrizione, note, fax, corriere
};
// For the order as the header `testata` (one row of ordini_fornitori) and the
// window's lines hold it.
DatiStampaOrdine datiStampaOrdine(Connection& db, const RowSet& testata, const RowSet& righe);

// Datasets (the header as frxQueryOrdineFornitore, the company as
// frxAzienda), variables and logos into `report`.
void alimentaReportOrdine(KvaReport& report, const DatiStampaOrdine& dati, const RowSet& testata);

// PreparaReportOrdine on a loaded template: brand line, fax cover page
// "Page1" shown only for the fax, the draft mark ("memoBozza" shown, else
// "memo70" filled) when `bozza`. False when a draft has nothing to mark it.
bool preparaReportOrdine(KvaReport& report, bool copertinaFax, bool bozza, bool gestioneMarche);

// The start of every document of the order (preview, PDF, the designer's
// preview with Shift held): preparaReportOrdine on whatever template is
// loaded then; a draft without a mark is told once per print.
void impostaInizioDocumentoOrdine(KvaReport& report, bool copertinaFax, bool bozza, bool gestioneMarche);

// ---- "Invia x e-mail" ------------------------------------------------------------------

struct EmailOrdine {
    invioDocumenti::Indirizzo a, da;
    QString oggetto, corpo, copia;
    QString allegato;   // the PDF's file name, without folder
};
// The message of the order: the contact named in the header (else the
// supplier itself, by its company name), the user in relatore_ordine as
// sender, subject, body and copy from the configuration with the header's
// <columns> replaced.
EmailOrdine emailOrdine(Connection& db, const RowSet& testata);
// The recipient of a supplier document: the contact `referente` among the
// supplier's contacts, else the supplier itself by its company name; a
// leading "mailto:" removed.
invioDocumenti::Indirizzo destinatarioFornitore(Connection& db, const QString& fornitore, const QString& referente);
// The sender: the user `relatore` (nome_utente) by full name and e-mail.
invioDocumenti::Indirizzo mittenteRelatore(Connection& db, const QString& relatore);
// The printable text of a rich-text (or older RTF) document field.
QString testoSemplice(Connection& db, const QString& testo);
// The same message with the fixed subject "Ordine n°:" + id, the fixed body
// and no copy (the subcontracting orders' mail).
EmailOrdine emailOrdineTestoFisso(Connection& db, const RowSet& testata);
// "ordine_n" + id + ".pdf".
QString nomeAllegatoOrdine(const QVariant& idOrdine);

}  // namespace ordini_fornitore
