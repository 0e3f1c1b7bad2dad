#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// The rules of the physical inventory that need no widget: the definition
// written by the wizard, count-tag generation, tags added and counted by
// hand, the device import, applying and undoing, and the datasets of the
// prints. Each writing function is one unit of work of its own and locks the
// inventory's header row first, so two sessions never number, apply or undo
// the same inventory at once.
namespace inventario {

inline const QString MsgTipoMancante = QStringLiteral("Attenzione! Scegliere il tipo di inventario ...");
inline const QString MsgDataMancante = QStringLiteral("Attenzione! Inserire la data di inventario ...");
inline const QString MsgCodiceEsistente = QString::fromUtf8("Attenzione! Codice Inventario già Esistente");
inline const QString MsgNessunArticolo =
    QStringLiteral("Nessun Articolo da Invetariare, Controllare i Parametri dell'Inventario");
inline const QString MsgErroreCartellini = QStringLiteral("ERRORE, Cartellini non Creati:\r\n");
inline const QString MsgCartelliniEsistenti = QString::fromUtf8("L'inventario ha già dei cartellini");
inline const QString MsgInventarioMancante = QStringLiteral("Inventario non trovato");
inline const QString MsgGiaEseguito = QStringLiteral("Inventario gia' eseguito, annulla i movimenti");
inline const QString MsgDataValidita = QString::fromUtf8("Inserire la Data ed Ora di Validità dell'inventario");
inline const QString MsgImpossibileApplicare = QStringLiteral("Impossibile Applicare l'Inventario\r");
inline const QString MsgSuccessivoApplicato =
    QString::fromUtf8("L'inventario %1 del %2, successivo a questo, è già applicato sugli stessi articoli e"
                      " magazzini: annullare prima i suoi movimenti");
inline const QString MsgQtaMancante = QStringLiteral("Attenzione! Inserire la Qta rilevata...");
inline const QString MsgMagazzinoMancante = QStringLiteral("Attenzione! Inserire il  magazzino...");
inline const QString CausaleInventario = QStringLiteral("999");

// ---- definition (wizard) ----------------------------------------------------------------------

// "INV_TOT_15/03/2027" / "INV_PAR_..." and "Inventario totale del 15/03/2027"
// / "Inventario parziale del ...". `testoData` is the date as its field shows it.
QString codiceProposto(bool completo, const QString& testoData);
QString descrizioneProposta(bool completo, const QDate& data);
bool esisteInventario(Connection& db, const QString& codice);

// The wizard's lists, each with a boolean `checked` column first.
RowSet classiSelezionabili(Connection& db);        // codice_classe_articolo, nome_classe_articolo
RowSet categorieSelezionabili(Connection& db);     // codice_categoria_articolo, nome_categoria_articolo
RowSet proprietariSelezionabili(Connection& db);   // proprietario_articolo, nome_soggetto
RowSet magazziniSelezionabili(Connection& db);     // codice_magazzino, nome_magazzino (checked = determina_giacenza)

struct CriteriArticoli {
    QStringList classi;
    QStringList categorie;
    bool senzaCategoria = true;   // "Considera anche Articoli Senza Categoria Merceologica"
    QStringList proprietari;
    bool senzaProprietario = false;
};
// checked, codice_articolo, descrizione_articolo: every article of a checked
// class, category (or none, when allowed) and owner (or none, when allowed).
// An empty class or owner choice lists nothing.
RowSet articoliSelezionati(Connection& db, const CriteriArticoli& criteri);

struct Definizione {
    QString codice;
    QString descrizione;
    QStringList classi, categorie, proprietari, articoli, magazzini;
};
// Header and the five selection tables in one unit of work; an existing code
// raises MsgCodiceEsistente and writes nothing.
void creaInventario(Connection& db, const Definizione& d);

// The codes of the rows whose `checked` is true.
QStringList codiciSelezionati(const RowSet& lista, const QString& campo);

// ---- the inventory ----------------------------------------------------------------------------

// The inventory: its header (inventario_anagrafica) and its tags.
extern const TipoDocumento TipoInventario;
// Its commands beside save and delete, none on a copy of the header: every
// change of the tags (generated, added, counted, deleted), the import of the
// terminals' readings and the application, each refused once the inventory
// is applied; the undo of its movements.
extern const ComandoDocumento ComandoCartelliniInventario;
extern const ComandoDocumento ComandoImportaRilevazioni;
extern const ComandoDocumento ComandoApplicaInventario;
extern const ComandoDocumento ComandoAnnullaInventario;

struct Testata {
    bool trovata = false;
    QString descrizione;
    QDateTime dataInventario;   // invalid = none
    QDateTime dataRegistrazione;
    bool eseguito = false;
    QVariant versione;          // the header's version as read (TipoInventario)
};
Testata leggiTestata(Connection& db, const QString& codice);
// Description and date of the header, the header locked first: an applied
// inventory is refused (MsgGiaEseguito), one gone or not the version read
// raises ERecordModificato. Returns the new version.
QVariant salvaTestata(Connection& db, const QString& codice, const QString& descrizione, const QDateTime& data,
                      const QVariant& versione);
// The selection, the tags and the header in one unit of work; an applied
// inventory is refused (its movements would lose their inventory), as is a
// copy not of the version read.
void eliminaInventario(Connection& db, const QString& codice, const QVariant& versione);

// Tag generation from the stock at `data`: in one unit of work, the header
// row locked (an applied inventory, or one that already has tags, is
// refused), then the tags of articles without serial numbers and those of
// serial numbers, numbered 1..n within the inventory, and `data` kept in the
// header when tags were made (the movements are made at the time the tags
// were counted at). Returns the number of tags.
int generaCartellini(Connection& db, const QString& codice, const QDateTime& data);
// What a generation that made `creati` tags tells the user: how many, and
// when none, why (no article or warehouse chosen, no movement of them, every
// movement after the inventory's date and time, or no stock at that time).
QString esitoCartellini(Connection& db, const QString& codice, const QDateTime& data, int creati);

// Lists of the window (and of the prints).
// Tags without serial number; `filtro` keeps those whose article code or
// description contains it (any case), `idCartellino` above 0 that tag only.
RowSet cartellini(Connection& db, const QString& codice, const QString& filtro = {}, int idCartellino = 0);
RowSet cartelliniSerial(Connection& db, const QString& codice);  // serial tags with a phase above 0
RowSet articoliPerStampa(Connection& db, const QString& codice);
RowSet fasiPerStampa(Connection& db);
RowSet magazziniPerStampa(Connection& db);
RowSet packingAperti(Connection& db);
RowSet riepilogo(Connection& db, const QString& codice);

// ---- tags by hand -----------------------------------------------------------------------------

// The highest tag number of the inventory plus 1 (1 when there is none).
int prossimoCartellino(Connection& db, const QString& codice);
// The tag of the same inventory, article and warehouse (and revision, when
// valid), the one with the highest counted quantity first; 0 when none.
int cartellinoEsistente(Connection& db, const QString& codice, const QString& articolo, const QString& magazzino,
                        const QVariant& revisione);

struct NuovoCartellino {
    QString codiceInventario;
    QString codiceArticolo;
    QVariant revisione;     // int or null
    QString codiceMagazzino;
    QString quantita;       // as typed
    QVariant lotto;         // int or null
    bool generaLotto = false;
};
struct CartellinoScritto {
    int idCartellino = 0;
    QVariant lotto;
};
// Checks quantity and warehouse (MsgQtaMancante, MsgMagazzinoMancante); then
// in one unit of work: header row locked, number = highest + 1, the new lot
// when asked for (articolo_crea_lotto_da_inventario), the tag.
CartellinoScritto salvaNuovoCartellino(Connection& db, const NuovoCartellino& c);
// Every change of a tag below locks the header first and refuses an applied
// inventory (MsgGiaEseguito).
// "&Aggiungi Qtà": adds to the tag's counted quantity; revision and lot when
// given. The system quantity stays.
void aggiungiQuantita(Connection& db, const QString& codice, int idCartellino, const QString& aggiunta,
                      const QString& magazzino, const QVariant& revisione, const QVariant& lotto);
// The tag dialog's saves.
void salvaQuantitaContata(Connection& db, const QString& codice, int idCartellino, const Decimal& quantita);
void salvaFaseInventario(Connection& db, const QString& codice, int idCartellino, int fase);
void eliminaCartellino(Connection& db, const QString& codice, int idCartellino);
// The phases of the job order that produced the serial (fase, codice_attivita, nome_attivita).
RowSet fasiSerial(Connection& db, const QString& articolo, int sn);

// A typed quantity ("12", "12,5"); false when it is not a number.
bool leggiQuantita(const QString& testo, Decimal& valore);

// ---- device import, applying, undoing ----------------------------------------------------------

struct EsitoImportazione {
    int cartelliniAggiornati = 0;
    int serialAggiornati = 0;
    int serialNuovi = 0;
    int serialSaltati = 0;   // no article for the label code, or no such serial
};
// One unit of work: the latest unread reading of each tag sets its counted
// quantity; the unread serial readings with a phase update their tag or add
// one (highest + 1, under the header's lock); the readings used are marked
// imported.
EsitoImportazione importaRilevazioni(Connection& db, const QString& codice);

// One unit of work, with the movement triggers suspended for it: the rows
// of get_movimenti_inventario_no_sn, the serial numbers counted at another
// phase (out of the old phase, into the counted one, sn.fase moved), the
// header marked applied. Refuses an applied inventory (MsgGiaEseguito), one
// without date (MsgDataValidita) and one older than an applied inventory
// covering an article in a warehouse it covers (MsgSuccessivoApplicato).
// The headers of every inventory covering what it covers stay locked until
// the end, so two such applications run one after the other.
void applica(Connection& db, const QString& codice);
// One unit of work, triggers on: the serial numbers the application moved
// and that still sit at the counted phase go back, the inventory's
// movements are deleted, the header is marked not applied. Locks as
// applying does, and refuses an applied inventory while a later applied one
// covers an article in a warehouse it covers (MsgSuccessivoApplicato): that
// one counted its rows, and its date would no longer show its counts.
void annullaMovimenti(Connection& db, const QString& codice);

}  // namespace inventario
