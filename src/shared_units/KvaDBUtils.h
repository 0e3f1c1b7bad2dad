#pragma once
#include "core/db/Decimal.h"
#include "core/db/RowSet.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Small database routines shared by every window. Each runs on the main
// connection (MDPrincipale->DB2), binds every value, reads the first row and
// opens no transaction: a routine that writes joins the caller's.
namespace KvaDBUtils {

// Numbers.
QVariant GetNextId(const QString& campo, int anno);
int GetNextIdMovimento();
int GetNextIdMovimentoContabile();
QString GetNextIdDDTUscita(const QString& anno);

// Schema version.
QString GetVersioneDB();
bool CheckAllineamentoSoftwareDatabase(const QString& versione);

// Configuration, company and texts.
QString GetValoreConfigurazione(const QString& chiave, const QString& categoria, const QString& sottoCategoria);
QString GetMagazzinoPrelievi();
int GetAnnoEsercizio();
QString GetTestoMessaggio(const QString& codiceMessaggio);

// Rights: greater than 0 = allowed.
int ComponenteAbilitato(const QString& nomeUtente, const QString& nomeComponente);

// Generic readers and helpers.
void GetValoriQuery(const QString& testo, const QVariantList& parametri, QVariant& valori);
void SostituisciCampiQuery(QString& testo, const RowSet& query);
QString GiorniSettimanaDaBit(const QString& bit);

// Master data.
bool SoggettoEliminabile(const QString& codiceSoggetto, QString& motivo);
void AggiornaArticoloFornitore(const QString& codiceSoggetto, const QString& codiceArticolo,
                               const QString& codiceMarca, const QString& codiceCostruttore,
                               const QString& codiceArticoloFornitore,
                               const QString& descrizioneArticoloFornitore);

// Prices and VAT. Amounts, quantities and discounts are exact decimals; a
// quantity of 0 or less means "no quantity break". Nothing found is not an
// error: prices and discounts are 0.

// The customer price of an article from a sales price list: the list
// revision valid at `data` (both ends included), the highest quantity break
// not above `quantita` (the lowest break when there is no quantity), the
// price rounded to four decimals (ties to even), with VAT added when the list
// includes it and the article has a VAT percentage. `revisione` "-1" or empty
// means any article revision; a revision N finds the rows stored for N and
// those stored for every revision (-1), and prefers N. A revision that is not
// an integer throws EKvaError.
Decimal GetPrezzoListino(const QString& codiceListino, const QString& codiceArticolo,
                         const QString& revisione, const Decimal& quantita, const QDate& data);

// The supplier's price and discount percentage of an article for a quantity.
void GetPrezzoFornitore(const QString& codiceSoggetto, const QString& codiceArticolo, Decimal& prezzo,
                        const Decimal& quantita, Decimal& sconto);

// The price and discounts of an article on a line of a customer offer.
struct DatiRigaOfferta {
    Decimal PrezzoUnitario;   // four decimals, ties to even
    Decimal Sconto1;
    Decimal Sconto2;
    Decimal Sconto3;
    Decimal Sconto4;
    bool Trovato = false;
};
void GetPrezzoRigaOfferta(int idOfferta, int revisioneOfferta, const QString& codiceArticolo,
                          int revisioneArticolo, DatiRigaOfferta& dati);

// The newest VAT code in force at that moment; the current code read at login
// (MDPrincipale->CodiceIvaCorrente) when none is.
QString GetCodiceIvaAllaData(const QDateTime& data);

}  // namespace KvaDBUtils
