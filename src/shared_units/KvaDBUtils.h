#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "shared_units/KvaDBUtilsProduzione.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

class Connection;

// Small database routines shared by every window. Each runs on the connection
// it is given (the windows pass MDPrincipale->DB2), binds every value, reads
// the first row and opens no transaction: a routine that writes joins the
// caller's.
namespace KvaDBUtils {

// How GetValoriQuery tells the user about an error; the core sets the
// message dialog here at start-up (shared_units shows no window itself).
void impostaAvvisoErrore(std::function<void(const QString&)> avviso);

// Numbers.
QVariant GetNextId(Connection& db, const QString& campo, int anno);
int GetNextIdMovimento(Connection& db);
int GetNextIdMovimentoContabile(Connection& db);
QString GetNextIdDDTUscita(Connection& db, const QString& anno);

// Schema version.
QString GetVersioneDB(Connection& db);
bool CheckAllineamentoSoftwareDatabase(Connection& db, const QString& versione);

// Configuration, company and texts.
QString GetValoreConfigurazione(Connection& db, const QString& chiave, const QString& categoria,
                                const QString& sottoCategoria);
QString GetMagazzinoPrelievi(Connection& db);
int GetAnnoEsercizio(Connection& db);
QString GetTestoMessaggio(Connection& db, const QString& codiceMessaggio);

// Rights: greater than 0 = allowed. The system accounts (INI "Utenti Di
// Sistema", compared with letter case) are always allowed.
int ComponenteAbilitato(Connection& db, const QString& nomeUtente, const QString& nomeComponente,
                        const QStringList& utentiDiSistema);

// Generic readers and helpers.
// The first row of a statement with positional parameters. An error is shown
// ("Errore...." and its message); outside a unit of work the routine then
// returns with `valori` as it was, inside one it raises the error again.
void GetValoriQuery(Connection& db, const TestoSql& testo, const QVariantList& parametri, QVariant& valori);
void SostituisciCampiQuery(QString& testo, const RowSet& query);
QString GiorniSettimanaDaBit(const QString& bit);

// Master data.
bool SoggettoEliminabile(Connection& db, const QString& codiceSoggetto, QString& motivo);
void AggiornaArticoloFornitore(Connection& db, const QString& codiceSoggetto, const QString& codiceArticolo,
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
Decimal GetPrezzoListino(Connection& db, const QString& codiceListino, const QString& codiceArticolo,
                         const QString& revisione, const Decimal& quantita, const QDate& data);

// The supplier's price and discount percentage of an article for a quantity.
void GetPrezzoFornitore(Connection& db, const QString& codiceSoggetto, const QString& codiceArticolo, Decimal& prezzo,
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
void GetPrezzoRigaOfferta(Connection& db, int idOfferta, int revisioneOfferta, const QString& codiceArticolo,
                          int revisioneArticolo, DatiRigaOfferta& dati);

// The newest VAT code in force at that moment; `codiceCorrente` (the code
// read at login, MDPrincipale->CodiceIvaCorrente) when none is.
QString GetCodiceIvaAllaData(Connection& db, const QDateTime& data, const QString& codiceCorrente);

// Reports. A stored report is named as its template file without the
// extension: "picking_list.fr3" is the report picking_list.
QString NomeReportDaFile(const QString& nomeFile);
// The template file of a report by name (extension included): in the
// company's local folder when it is there, else in the standard folder (both
// ending with "/"). Neither: EKvaError "Errore:report <nomeFile> non trovato!".
QString GetPercorsoReport(const QString& nomeFile, const QString& cartellaLocale, const QString& cartellaStandard);

}  // namespace KvaDBUtils
