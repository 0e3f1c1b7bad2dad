/*
 * Lists the documents of a type, adds local files to the list in memory, saves them and downloads
 * them again. A row added by nuovoDocumento has id_file 0 and the local path; conferma picks such
 * rows out by the 0, gives them real ids, writes the pending changes and sends each file to the
 * FTP server under its id. scarica uses the same id to bring the file back under a readable name.
 * The server takes no part in the database transaction, so conferma removes the files already sent
 * when a save fails.
 */
#include "quality/documenti/DocumentiAttivi.h"
#include "core/allegati/Allegati.h"
#include "core/allegati/Ftp.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace documentiAttivi {

namespace {

const QString docIdFile = QStringLiteral("id_file");

}  // namespace

DefinizioneRegistro registroTipologie() {
    DefinizioneRegistro d;
    d.tabella = FrammentoSql("documentazione_tipologia");
    d.ordinamento = FrammentoSql("codice_tipo_documento");
    d.colonne = {{"codice_tipo_documento", "Codice", true, true, 80},
                 {"nome_tipo_documento", "Descrizione", false, true, 180}};
    d.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione", "codice_tipo_documento,nome_tipo_documento"),
                DefinizioneRegistro::filtro("Codice", "codice_tipo_documento"),
                DefinizioneRegistro::filtro("Descrizione", "nome_tipo_documento")};
    return d;
}

RowSet leggiDocumenti(Connection& db, const QVariant& tipo, const QString& titolo, const QString& nomeFile) {
    // An empty search text gives the pattern '%%', which matches any value. COALESCE is needed
    // because NULL ILIKE a pattern is not true and would hide documents without a title. The typed
    // text goes through escapeLike since % and _ are wildcards in ILIKE. The column
    // percorso_locale is not read from the table: it is a NULL that gives the row room for a local
    // path.
    return db.query("SELECT f.id_file, f.nome_file, f.titolo_documento, f.codice_tipo_documento, f.nome_utente,"
                    "       f.data_e_ora_creazione, f.data_e_ora_modifica, f.file_size, f.revisione, f.stato, f.wp,"
                    "       f.data_e_ora_revisione, f.data_e_ora_validita, f.ente, t.nome_tipo_documento,"
                    "       CAST(NULL AS text) AS percorso_locale"
                    "  FROM documentazione_file f"
                    "  LEFT JOIN documentazione_tipologia t ON t.codice_tipo_documento = f.codice_tipo_documento"
                    " WHERE f.codice_tipo_documento = :tipo"
                    "   AND COALESCE(f.titolo_documento, '') ILIKE '%' || :titolo || '%'"
                    "   AND COALESCE(f.nome_file, '') ILIKE '%' || :nome || '%'"
                    " ORDER BY f.id_file",
                    {{"tipo", tipo}, {"titolo", allegati::escapeLike(titolo)}, {"nome", allegati::escapeLike(nomeFile)}});
}

int nuovoDocumento(RowSet& documenti, const QVariant& tipo, const QString& percorso, const QString& utente,
                   const QDate& oggi) {
    const int r = documenti.appendRow();
    const QString nome = allegati::nomeBase(percorso);
    // Only the day is known here, so creation and modification both get the start of that day.
    const QDateTime giorno = oggi.startOfDay();
    // Zero marks a document not yet saved, and several rows may have it at once. It is what
    // conferma looks for.
    documenti.setValue(r, docIdFile, 0);
    documenti.setValue(r, "codice_tipo_documento", tipo);
    documenti.setValue(r, "nome_file", nome);
    documenti.setValue(r, "titolo_documento", nome);
    documenti.setValue(r, "nome_utente", utente);
    documenti.setValue(r, "revisione", 0);
    documenti.setValue(r, "data_e_ora_creazione", giorno);
    documenti.setValue(r, "data_e_ora_modifica", giorno);
    documenti.setValue(r, ColonnaPercorso, percorso);
    return r;
}

QString primoFile(const QStringList& percorsi) { return percorsi.isEmpty() ? QString() : percorsi.first(); }

// The update leaves id_file out, and it must remain so: the file on the server is named after it.
UpdateSql sqlDocumenti() {
    // Only what this window edits is written back: the rest of a document
    // (approval, lock, revision chain) belongs to the attachments frame.
    return {"INSERT INTO documentazione_file (id_file, nome_file, titolo_documento, codice_tipo_documento, nome_utente,"
            " data_e_ora_creazione, data_e_ora_modifica, file_size, revisione, stato, wp, data_e_ora_revisione,"
            " data_e_ora_validita, ente)"
            " VALUES (:id_file, :nome_file, :titolo_documento, :codice_tipo_documento, :nome_utente,"
            " :data_e_ora_creazione, :data_e_ora_modifica, :file_size, :revisione, :stato, :wp,"
            " :data_e_ora_revisione, :data_e_ora_validita, :ente)",
            "UPDATE documentazione_file SET titolo_documento = :titolo_documento,"
            " codice_tipo_documento = :codice_tipo_documento, ente = :ente"
            " WHERE id_file = :OLD_id_file",
            "DELETE FROM documentazione_file WHERE id_file = :OLD_id_file",
            false,
            "SELECT titolo_documento, codice_tipo_documento, ente FROM documentazione_file"
            " WHERE id_file = :OLD_id_file FOR UPDATE"};
}

void conferma(Connection& db, const ftp::ClientFtp& server, RowSet& documenti) {
    // Ties a row to the id it was given, since after the numbering the row can no longer be found
    // by its 0.
    struct Nuovo {
        int riga;
        int id;
    };
    QList<Nuovo> nuovi;
    QStringList inviati;
    // Takes the new rows back to id 0 and clears what conferma filled in, so a further attempt
    // sees them as new and draws fresh ids. The file name needs no reset, as it is derived again
    // from the path.
    auto ripristina = [&] {
        for (const Nuovo& n : nuovi) {
            documenti.setValue(n.riga, docIdFile, 0);
            for (const char* c : {"file_size", "stato", "wp", "data_e_ora_revisione", "data_e_ora_validita"})
                documenti.setValue(n.riga, c, QVariant());
        }
    };
    try {
        UnitOfWork uow(db);
        for (int i = 0; i < documenti.rowCount(); ++i) {
            if (Campo(documenti.value(i, docIdFile)).asInteger() != 0) continue;
            const QString percorso = documenti.at(i, ColonnaPercorso).asString();
            const QFileInfo file(percorso);
            // Tested before any document row is written or file sent, so a missing file ends the
            // save with neither done.
            if (!file.isFile()) throw EKvaError(QStringLiteral("File non trovato: %1").arg(percorso));
            const int id = allegati::GetNextIdFile(db);
            // Recorded before the row is changed, so ripristina covers it even if a later step
            // throws.
            nuovi << Nuovo{i, id};
            documenti.setValue(i, docIdFile, id);
            documenti.setValue(i, "nome_file", allegati::nomeBase(percorso));
            documenti.setValue(i, "file_size", file.size());
            documenti.setValue(i, "stato", 0);
            documenti.setValue(i, "wp", false);
            documenti.setValue(i, "data_e_ora_revisione", documenti.value(i, "data_e_ora_creazione"));
            documenti.setValue(i, "data_e_ora_validita", documenti.value(i, "data_e_ora_creazione"));
        }
        // The rows are written before the uploads, so an error from the database shows up while
        // nothing has been sent.
        documenti.applyUpdates(db, sqlDocumenti());
        for (const Nuovo& n : nuovi) {
            // The uploads come before the commit, so that a failed one keeps the rows from being
            // stored without their file. With new ids 41, 42 and 43, if 43 fails, 41 and 42 are
            // deleted from the server and the three rows return to 0.
            server.invia(documenti.at(n.riga, ColonnaPercorso).asString(), QString::number(n.id));
            // Added once invia has returned, so the cleanup goes through the completed uploads.
            inviati << QString::number(n.id);
        }
        uow.commit();
    } catch (...) {
        ripristina();
        // A file stored for a row that is not there would be an orphan.
        for (const QString& nome : inviati) {
            try {
                server.elimina(nome);
            } catch (const EKvaError&) {
                // The save's own error is the one the user must see.
            }
        }
        // Passes on the error that stopped the save, after the cleanup.
        throw;
    }
    // Reached only after a successful commit; until then the changes stay pending in the set.
    documenti.commitUpdates();
}

QString scarica(const ftp::ClientFtp& server, int idFile, const QString& nomeFile, const QString& cartella) {
    const QString percorso = allegati::percorsoLocale(cartella, nomeFile);
    // An earlier copy is removed before the transfer, so that it is not taken for the new one if
    // the download fails.
    if (QFile::exists(percorso)) QFile::remove(percorso);
    server.scarica(QString::number(idFile), percorso);
    return percorso;
}

}  // namespace documentiAttivi
