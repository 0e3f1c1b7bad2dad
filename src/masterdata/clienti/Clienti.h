#pragma once
#include "core/Gestione.h"
#include "core/RegistroSpalla.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "masterdata/soggetti/Soggetti.h"
#include <QString>
#include <QVariant>

// A customer as the customers window edits it: the subject's row, its sites,
// contacts, bank accounts and report code per article. No widget here.
struct DatiCliente {
    RowSet cliente;          // the clienti_fornitori row (cached updates)
    RowSet indirizzi;        // sites, rewritten whole at every save
    RowSet contatti;         // contacts, rewritten whole at every save
    RowSet banche;           // bank accounts (cached updates)
    RowSet reportArticoli;   // articoli_x_cliente (cached updates)
    bool soloBancheAttive = true;
    // "Scegli posizione Iva": the customer has a VAT position of its own (an
    // exemption code). Not stored: it follows the code at every load.
    bool posizioneIva = false;
    // The version of the stored subject the copy was read with (null for a new one).
    QVariant versione;

    // The code as typed in the header now.
    QString codice() const;
};

namespace clienti {

// ---- reading ----------------------------------------------------------------------

RowSet leggiCliente(Connection& db, const QString& codice);
RowSet leggiReportArticoli(Connection& db, const QString& codice);
// The customer with its sites, contacts, active accounts and report rows. An
// empty VAT prefix reads as "IT" (written with the next save).
void carica(Connection& db, DatiCliente& d, const QString& codice);
// A new customer: the subject's defaults for the customer role, a natural
// person no, subject to VAT, no discounts, the first price list of the
// lookup (a default list first), the one registered site and nothing else.
void nuovo(Connection& db, DatiCliente& d);

// The price lists a customer may take: one row per code (its latest
// revision's description and currency), default lists first, then by code.
RowSet leggiListini(Connection& db);
QString primoListino(Connection& db);
// A list revision of this code is valid today (both ends included).
bool listinoValidoOggi(Connection& db, const QString& codiceListino);
inline const QString AvvisoListinoNonValido = QStringLiteral("Attenzione: Listino Vendita per il cliente non valido ");

// ---- VAT position -----------------------------------------------------------------

struct CodiceIva {
    bool trovato = false;
    bool esenzione = false;          // the customer is then not subject to VAT
    bool richiedePeriodo = false;    // the declaration needs its validity dates
    QVariant descrizione;
};
CodiceIva leggiCodiceIva(Connection& db, const QString& codiceIva);
// The exemption code chosen: its description is copied beside it.
void scegliCodiceIva(Connection& db, DatiCliente& d, const QVariant& codiceIva);
// Ticking keeps what is there; unticking clears the code, its description
// and the three dates.
void impostaPosizioneIva(DatiCliente& d, bool scelta);

// ---- discounts --------------------------------------------------------------------

// The four percentages in cascade as one percentage: 10, 10, 10, 10 give
// 34.39; 10, 10, 0, 0 give 19. Exact.
Decimal scontoTotale(const Decimal& s1, const Decimal& s2, const Decimal& s3, const Decimal& s4);
Decimal scontoTotale(const RowSet& cliente, int riga = 0);

// ---- saving -----------------------------------------------------------------------

// The checks of a save, in order, before anything is written: contacts
// named, the VAT position complete, an inactive customer without open
// orders, payment terms, payment method. EKvaValidation with the first
// failure's text.
void valida(Connection& db, const DatiCliente& d);

// The customer row writes exactly the customer window's columns, found by
// the code it was read with (so a new code renames the subject, and the
// references carry its rows along).
UpdateSql sqlCliente();
UpdateSql sqlReportArticoli();

// A report row takes its id from the counter
// "articoli_x_cliente_id_articolo_x_cliente" (never restarting) and the
// customer's code.
void valoriNuovoReportArticolo(Connection& db, RowSet& righe, int riga, const QString& codice);

// ---- ordered articles -------------------------------------------------------------

// The list of ordered articles beside the window: the last order line of
// every (article, revision, customer), whoever the customer, with the
// order's date and the line's quantity, price and discounts; ordered by
// article. The last line is the one of the greatest order number, and
// within that order the greatest line number, so an article ordered twice
// in one order is listed once. Lines without an article are left out.
DefinizioneRegistro registroArticoliOrdinati();

// The parts of the save, in this order in one unit of work (under the
// subject's guard, TipoSoggetto, which the window declares): the customer row
// (non_soggetto_iva taken from the chosen code's exemption flag, false
// without a VAT position), the accounts, the sites and contacts, the report
// rows.
gestione::ParteSalvataggio parteCliente(DatiCliente& d);
gestione::ParteSalvataggio parteReportArticoli(DatiCliente& d);
void aggiungiParti(gestione::SalvataggioGestione& s, DatiCliente& d);

// ---- deleting ---------------------------------------------------------------------

// In the unit of work of the delete, the subject's guard (TipoSoggetto)
// taken: soggetti::elimina for the customer role.
soggetti::EsitoEliminazioneSoggetto elimina(UnitOfWork& uow, const QString& codice);
inline const QString MessaggioEliminazione = QStringLiteral("Impossibile Eliminare il Cliente \r");

// "Cliente: <code> <name>".
QString didascalia(const DatiCliente& d);
inline const QString DidascaliaNuovo = QStringLiteral("Cliente: Nuovo");

}  // namespace clienti
