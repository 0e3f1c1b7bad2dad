#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QString>
#include <QVariantMap>

class Connection;
struct DatiOrdine;

// The prints of the customer order ("ordini_a_cliente", the production list
// "ordini_a_cliente_produzione") and its confirmation by e-mail: what feeds
// the templates and who the message goes to. No widget here.
namespace stampaOrdini {

inline const QString ReportOrdine = QStringLiteral("ordini_a_cliente");
inline const QString ReportProduzione = QStringLiteral("ordini_a_cliente_produzione");
inline const QString RuoloResponsabile = QStringLiteral("Responsabile Commerciale");
inline const QString RuoloSegreteria = QStringLiteral("Segreteria Commerciale");
inline const QString CategoriaEmail = QStringLiteral("ORDINI CLIENTI");
inline const QString ErroreInvio = QStringLiteral("Errore Email non Inviata:");

// The print lines (mdRigheStampa) of `righe`, the lines as the window holds
// them, with the article's VAT code (or the customer's exemption code),
// secondary code and description, sub-total, discount text and state.
RowSet righeStampa(Connection& db, const RowSet& righe, const RowSet& testata, bool vistaDettagli);
// The lines PreparaRigheStampa copies: all the window's lines, or with
// `soloDaEvadere` the order's lines in state 0, read from the database when
// the view shows no states (the standard view).
RowSet righeDaStampare(Connection& db, const DatiOrdine& d, bool soloDaEvadere);

// Everything a template of the order reads, by the names the templates use.
struct DatiStampa {
    RowSet righe;          // frxmdRigheStampa
    RowSet clienti;        // frxClienti: the order's customer with its fiscal address
    RowSet corrieri;       // frxCorrieri
    RowSet destinazione;   // frxDatiDestianzione
    QVariantMap variabili; // ruolo, ragSociale, relatore, totale, descrizione, note, corriere
};
DatiStampa datiStampa(Connection& db, const DatiOrdine& d, bool soloDaEvadere);
// "Responsabile Commerciale" when the user `relatore` (nome_utente) has that
// professional profile through its operator, else "Segreteria Commerciale".
QString ruolo(Connection& db, const QString& relatore);

// ---- "Conferma x e-mail" ---------------------------------------------------------------

struct Indirizzo {
    QString nome, email;
};
struct Email {
    Indirizzo a, da;
    QString oggetto, corpo, copia;
    QString allegato;   // the PDF's file name, without folder
};
// The message of the order as the header `testata` holds it: the contact of
// the customer named as the order's referente (else the customer's own
// address), the order writer found by user name, subject, body and copy
// from the configuration with the header's <columns> replaced.
Email emailConferma(Connection& db, const RowSet& testata);
// "Ordine_n" + id + ".pdf".
QString nomeAllegato(const QVariant& idOrdine);

}  // namespace stampaOrdini
