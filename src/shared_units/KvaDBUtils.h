#pragma once
#include "core/db/RowSet.h"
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

}  // namespace KvaDBUtils
