#pragma once
#include "core/RegistroSpalla.h"
#include "db/RowSet.h"
#include <QString>
#include <functional>

class Connection;
namespace ftp {
class ClientFtp;
}

// The rules of the controlled documents that need no widget: the registry
// of document types, the documents of a type, a new document from a local
// file, its confirmation (row and upload in one unit of work), the local
// copy opened and the print's file.
namespace documentiAttivi {

inline const QString TitoloFinestra = QStringLiteral("Gestione Documenti Attivi");
inline const QString NomeReport = QStringLiteral("elenco_documenti_attivi.fr3");
inline const QString MsgAccesso = QStringLiteral("Attenzione! Non è stato possibile accedere al file.\r");
inline const QString MsgSalvare = QStringLiteral("Salvare i cambiamenti del documento corrente?");
// The column that keeps, for a pending document, the local file to upload.
inline const QString ColonnaPercorso = QStringLiteral("percorso_locale");

DefinizioneRegistro registroTipologie();

// The documents of a type whose title and file name contain the texts
// (ignoring case; empty texts match everything), with nome_tipo_documento.
RowSet leggiDocumenti(Connection& db, const QVariant& tipo, const QString& titolo = {},
                      const QString& nomeFile = {});

// A pending document (id 0) for the local file: its name as file name and
// title, the user, revision 0, created and modified today.
int nuovoDocumento(RowSet& documenti, const QVariant& tipo, const QString& percorso, const QString& utente,
                   const QDate& oggi);
// Of the files of a shell drop only the first counts; empty when none.
QString primoFile(const QStringList& percorsi);

UpdateSql sqlDocumenti();

// "Conferma": in one unit of work each pending document takes the next
// "id_file", its row is written with the local file's name and size, state 0,
// and the file is stored on the server under the decimal id; then the edits
// of the other rows; commit. A failed upload rolls everything back and the
// document stays pending; a failed commit deletes the files just stored.
void conferma(Connection& db, const ftp::ClientFtp& server, RowSet& documenti);

// Fetches the document into `cartella` under the base name of its file name
// (replacing a copy there) and returns the local path.
QString scarica(const ftp::ClientFtp& server, int idFile, const QString& nomeFile, const QString& cartella);

}  // namespace documentiAttivi
