#pragma once
#include "core/allegati/Ftp.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include "db/RowSet.h"

class Connection;

// The attachments of a record without widgets: the list, adding a file (row,
// upload, link in one unit of work), titles, links, removal, the local path
// of a downloaded copy and the search of stored documents.
namespace allegati {

// The host's link table ("allegati_x_..."), its key column and the second
// key column (empty for one-column keys). The names become SQL text, so
// only plain lower-case identifiers are accepted.
struct TabellaLegami {
    QString tabella;
    QString campoChiave;
    QString campoChiaveSecondaria;
    bool dueChiavi() const { return !campoChiaveSecondaria.isEmpty(); }
};
// Raises EKvaError when a name is not a plain identifier or the table is not
// a link table.
void verifica(const TabellaLegami& t);

struct ChiaveRecord {
    QString chiave;
    QString chiaveSecondaria;
};

struct RigaAllegato {
    int idFile = 0;
    QString nomeFile;
    QString titoloDocumento;
    bool allegatoInterno = false;
    int provenienza = 0;
    QVariant stato;                // NULL outside the controlled-document states
    QString descrizioneStato;
    bool editabile = false;
    QString occupatoDa;
};

// The one source of attachment ids.
int GetNextIdFile(Connection& db);

// The state text of a controlled document; empty for any other state.
QString descrizioneStato(const QVariant& stato, bool wp);
// 1 incoming, -1 outgoing, 0 neither (incoming wins if both come ticked).
int provenienzaDa(bool entrata, bool uscita);

// The attachments of one record, in the order the server returns them.
QList<RigaAllegato> caricaElenco(Connection& db, const TabellaLegami& t, const ChiaveRecord& k,
                                 const QString& utente);

struct NuovoAllegato {
    QString percorso;      // the local file
    QString titolo;
    int provenienza = 0;
};
// Row, upload and link in one unit of work; returns the new id. On failure
// nothing is written to the database (a file already uploaded stays).
int inserisciAllegato(Connection& db, const ftp::ClientFtp& ftp, const TabellaLegami& t,
                      const ChiaveRecord& k, const NuovoAllegato& a, const QString& utente);
// The same with the upload step given by the caller (file, id), so a window
// can show its progress around it.
int inserisciAllegato(Connection& db, const std::function<void(const QString&, int)>& invia,
                      const TabellaLegami& t, const ChiaveRecord& k, const NuovoAllegato& a,
                      const QString& utente);

void modificaTitolo(Connection& db, int idFile, const QString& titolo);
// A link row for an existing document (external, incoming).
void collegaAllegato(Connection& db, const TabellaLegami& t, const ChiaveRecord& k, int idFile,
                     int provenienza = 1);
// Removes the current record's link only; the document row stays.
void eliminaLegame(Connection& db, const TabellaLegami& t, const ChiaveRecord& k, int idFile);

// The file name a path ends with, after its last "/" or "\".
QString nomeBase(const QString& percorso);
// Where a stored name lands locally: its base name inside `cartella`.
// Raises EKvaError when nothing usable remains ("", ".", "..").
QString percorsoLocale(const QString& cartella, const QString& nomeFile);

// Of the paths of a drop only the last counts; empty when the drop is empty.
QString fileRilasciato(const QStringList& percorsi);
// A dropped path without "." is taken for a folder and refused.
bool rilascioAccettabile(const QString& percorso);

// The stored documents whose name and title contain the texts (ignoring
// case; empty texts match everything): id_file, nome_file,
// titolo_documento, nome_utente, revisione, wp.
RowSet cercaDocumenti(Connection& db, const QString& nomeFile, const QString& titolo);
// The text as a literal ILIKE pattern piece: "%", "_" and "\" escaped.
QString escapeLike(const QString& testo);

}  // namespace allegati
