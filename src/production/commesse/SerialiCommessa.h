#pragma once
#include "db/RowSet.h"
#include <QList>
#include <QString>
#include <QVariantList>

class Connection;

// The serial numbers of a job order as its window's panel "Gestione Serial
// Numbers" handles them, without widgets. Every operation that changes more
// than one row runs in one unit of work of its own: it is written whole or
// not at all.
namespace serialiCommessa {

// A list of serials as the array parameter of "sn = ANY(CAST(:sn AS integer[]))".
QVariantList comeParametro(const QList<int>& sn);

// The job order's serials (sn, codice_commessa, fase, data_ora_stampa,
// custom_sn, quantita_per_etichetta, check_stampato, serial_group) in
// serial order, with `checked` false.
RowSet leggiSN(Connection& db, const QString& codiceCommessa);
// The job order's total quantity minus the number of its serials (whole).
int snMancanti(Connection& db, const QString& codiceCommessa);
bool snDaCreare(Connection& db, const QString& codiceCommessa);
// "insert_sn": `quantita` more serials of the article for the job order.
int inserisciSN(Connection& db, const QString& codiceArticolo, const QString& codiceCommessa, int quantita);
// The listed serials of the job order; nothing when the code is empty.
void eliminaSN(Connection& db, const QString& codiceCommessa, const QList<int>& sn);
// Every serial of the job order and article; nothing when either is empty.
void eliminaTuttiSN(Connection& db, const QString& codiceCommessa, const QString& codiceArticolo);
// Writes "Custom SN" (empty = NULL) and "Qta" of one serial at once.
void aggiornaSN(Connection& db, const QString& codiceCommessa, int sn, const QString& customSn,
                const QVariant& quantitaPerEtichetta);

// ---- serial groups ----
// A new number from public.id_serial_group given to the listed serials; returns it.
int creaSerialGroup(Connection& db, const QString& codiceArticolo, const QList<int>& sn);
// The listed serials leave their group.
void togliDaSerialGroup(Connection& db, const QString& codiceArticolo, const QList<int>& sn);
// Whether the group holds a serial of the job order.
bool gruppoDellaCommessa(Connection& db, int serialGroup, const QString& codiceCommessa);
// The listed serials join the group.
void aggiungiASerialGroup(Connection& db, const QString& codiceArticolo, const QList<int>& sn, int serialGroup);
// The typed group number: a whole number above 0, else "Serial Group non valido".
int leggiSerialGroup(const QString& testo);

// ---- revision ----
enum class AmbitoRevisione { Tutti, PrimaDellaFase, SoloLanciati, LasciaIntatti };
// The revisions of the article's bills of materials.
QList<int> revisioniArticolo(Connection& db, const QString& codiceArticolo);
// The job order's phases with their activity names (fase, nome_attivita).
RowSet fasiCommessa(Connection& db, const QString& codiceCommessa);
// "Applica" of "Revisione Serial Number": LasciaIntatti moves the job order
// only; the others move the serials of the job order's revision that the
// choice covers (PrimaDellaFase: phase below `fase`).
void applicaRevisione(Connection& db, const QString& codiceCommessa, const QString& codiceArticolo,
                      int vecchiaRevisione, int nuovaRevisione, AmbitoRevisione ambito, int fase = 0);

}  // namespace serialiCommessa
