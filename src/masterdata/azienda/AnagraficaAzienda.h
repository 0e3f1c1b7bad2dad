#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "masterdata/soggetti/Soggetti.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

// The own company as its window edits it: the company's row of the
// customer/supplier registry, its addresses, contacts and banks. No widget
// here.
struct DatiAzienda {
    RowSet azienda;      // the company's clienti_fornitori row (cached updates)
    RowSet indirizzi;    // its addresses, rewritten whole at every save
    RowSet contatti;     // its contacts, rewritten whole at every save
    RowSet banche;       // its banks (cached updates)
    bool soloBancheAttive = true;
    // No configuration row names an existing company: the window started a new one.
    bool nuova = false;

    // The code as typed in the header now.
    QString codice() const;
};

namespace azienda {

// The warning of a database whose configuration names no company.
QString messaggioAziendaMancante();

// The code of the company the configuration row "Azienda"/"Codice" names,
// when that company exists; an empty text otherwise.
QString codiceConfigurato(Connection& db);

// The company the configuration names, with its addresses (registered office
// first), contacts and active banks; when there is none, a new company
// (nuovaAzienda). Returns false in the second case.
bool carica(Connection& db, DatiAzienda& d);
// A new company: the row with its defaults, no banks and contacts, one
// address "SEDE LEGALE" flagged as registered office, its serial drawn.
void nuovaAzienda(Connection& db, DatiAzienda& d);

RowSet leggiAzienda(Connection& db, const QString& codice);
// Sites, contacts and banks are read, checked and numbered as for every
// subject.
using soggetti::leggiIndirizzi;
using soggetti::leggiContatti;
using soggetti::leggiBanche;

// New rows with the defaults of the window; each returns its index.
// An address draws its serial from the counter "clienti_fornitori_indirizzi"
// (year 0, never restarting); a contact belongs to the address given; a bank
// is the company's as a customer's would be.
int aggiungiIndirizzo(Connection& db, DatiAzienda& d);
int aggiungiContatto(DatiAzienda& d, const QVariant& serialeIndirizzo);
int aggiungiBanca(DatiAzienda& d);
// The same defaults for a row a grid has appended.
void valoriNuovoIndirizzo(Connection& db, DatiAzienda& d, int riga);
void valoriNuovoContatto(DatiAzienda& d, int riga, const QVariant& serialeIndirizzo);
void valoriNuovaBanca(DatiAzienda& d, int riga);

using soggetti::indirizzoEliminabile;
using soggetti::MessaggioSedeLegale;
using soggetti::validaBanca;
using soggetti::validaBanche;
using soggetti::codiceBancaValido;
using soggetti::validaContatti;
// The code and the fiscal regime (a column of the parameters row) are required.
void validaTestata(const DatiAzienda& d, const QVariant& regimeFiscale);

using soggetti::senzaPrefisso;
using soggetti::partitaIvaValida;
using soggetti::capValido;
using soggetti::numeraBanche;

// The company row writes exactly its eleven columns, found by the code it was
// read with (so a new code renames the company).
UpdateSql sqlAzienda();
using soggetti::sqlBanche;

// The parts of the company's save, each in the company's unit of work:
// - the record: checks the code and the regime, points the configuration
//   row at the code (never creating it) and writes the row;
// - the banks, under the company's code;
// - the addresses and contacts: every stored one of the code is deleted and
//   the rows shown are inserted again under it.
// `regimeFiscale` reads the regime from the parameters row when asked.
gestione::ParteSalvataggio parteAzienda(DatiAzienda& d, std::function<QVariant()> regimeFiscale);
gestione::ParteSalvataggio parteBanche(DatiAzienda& d);
gestione::ParteSalvataggio parteIndirizziContatti(DatiAzienda& d);

// The logos live in the parameters row (logo_azienda, logo_ente_certificatore).
// The part stores both (an empty picture as NULL); after the commit it writes
// them as logo.bmp and logo_ente.bmp into `cartella` when the folder exists or
// can be created, and leaves the files alone otherwise.
gestione::ParteSalvataggio parteLoghi(RowSet* parametri, std::function<QString()> cartella);
// Writes the two files; false when the folder cannot be created.
bool scriviFileLoghi(const QString& cartella, const QByteArray& logo, const QByteArray& logoEnte);

// "Anagrafica Azienda: <code> <name>".
QString didascalia(const DatiAzienda& d);
inline const QString DidascaliaAvvio = QStringLiteral("Anagrafica Azienda : Avvio");

// The access-control edition keeps only the company's data and addresses.
bool edizioneControlloAccessi(const QString& nomeEseguibile);

}  // namespace azienda
