/*
 * Keeps attachments as one row in documentazione_file plus a row in a link table that ties the
 * document to the host's record. The link table differs from host to host, so its SQL is put
 * together from a TabellaLegami: verifica checks the names before they enter the text, while the
 * key values are bound as parameters. Adding a file runs row, upload and link before a single
 * commit. Listing joins link and document, and removal touches the link alone. The path and search
 * helpers at the end do not depend on a link table.
 */
#include "core/allegati/Allegati.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Sql.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace allegati {

namespace {

bool identificatore(const QString& nome) {
    static const QRegularExpression re(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return re.match(nome).hasMatch();
}

// The key condition of the link table, values bound as text.
QString condizioneChiave(const TabellaLegami& t, const QString& alias = {}) {
    // The alias is passed with its dot: "l." gives l.<key>=:chiaveprimaria, and the default leaves
    // the column bare, as the DELETE needs. The placeholder names must stay the same as those
    // aggiungiChiavi binds.
    QString c = alias + t.campoChiave + "=:chiaveprimaria";
    if (t.dueChiavi()) c += " AND " + alias + t.campoChiaveSecondaria + "=:chiavesecondaria";
    return c;
}

void aggiungiChiavi(Params& p, const TabellaLegami& t, const ChiaveRecord& k) {
    p.set("chiaveprimaria", k.chiave);
    // The second value is bound under the same test that puts :chiavesecondaria into the SQL, so
    // statement and parameters agree for one-column and two-column keys.
    if (t.dueChiavi()) p.set("chiavesecondaria", k.chiaveSecondaria);
}

void inserisciLegame(Connection& db, const TabellaLegami& t, const ChiaveRecord& k, int idFile,
                     int provenienza) {
    // Checked here because collegaAllegato comes straight to this function, and the names are
    // joined into the statement below.
    verifica(t);
    const QString colonne = t.dueChiavi() ? t.campoChiave + ", " + t.campoChiaveSecondaria : t.campoChiave;
    const QString valori = t.dueChiavi() ? ":chiaveprimaria,:chiavesecondaria" : ":chiaveprimaria";
    Params p{{"id_file", idFile}, {"allegato_interno", false}, {"provenienza", provenienza}};
    aggiungiChiavi(p, t, k);
    db.exec(SqlDinamico("INSERT INTO " + t.tabella + " (id_file, " + colonne +
                        ", allegato_interno, provenienza) VALUES (:id_file," + valori +
                        ",:allegato_interno,:provenienza)"),
            p);
}

}  // namespace

void verifica(const TabellaLegami& t) {
    // An empty second key column is valid and means a one-column key. The prefix test keeps the
    // INSERT and DELETE built here away from tables that do not hold links.
    const bool ok = identificatore(t.tabella) && t.tabella.startsWith(QLatin1String("allegati_x_")) &&
                    identificatore(t.campoChiave) &&
                    (t.campoChiaveSecondaria.isEmpty() || identificatore(t.campoChiaveSecondaria));
    if (!ok)
        throw EKvaError(QStringLiteral("Tabella degli allegati non valida: %1 (%2, %3)")
                            .arg(t.tabella, t.campoChiave, t.campoChiaveSecondaria));
}

int GetNextIdFile(Connection& db) {
    return db.scalar<QString>("SELECT CAST(get_next_id('id_file',0) AS text) AS massimo").toInt();
}

QString descrizioneStato(const QVariant& stato, bool wp) {
    if (stato.isNull()) return {};
    static const char* const inCorso[] = {"in Redazione", "in Verifica", "in Approvazione", "in Distribuzione"};
    static const char* const fatto[] = {"Redatto", "Verificato", "Approvato", "Distribuito"};
    bool ok = false;
    const int s = stato.toInt(&ok);
    // Both arrays have four entries, so the range test must come before the indexing. State 1
    // gives "in Verifica" while wp is set and "Verificato" when it is not; state 5 gives an empty
    // text.
    if (!ok || s < 0 || s > 3) return {};
    return QString::fromUtf8(wp ? inCorso[s] : fatto[s]);
}

int provenienzaDa(bool entrata, bool uscita) {
    if (entrata) return 1;
    return uscita ? -1 : 0;
}

QList<RigaAllegato> caricaElenco(Connection& db, const TabellaLegami& t, const ChiaveRecord& k,
                                 const QString& utente) {
    verifica(t);
    // The role counts only for documents the user stored himself.
    Params p{{"utente", utente}};
    aggiungiChiavi(p, t, k);
    // The inner join drops links whose document row does not exist. The user test sits in the ON
    // clause of the outer join, not in WHERE: there it would remove other users' documents from
    // the list, while here they stay and COALESCE turns their missing role into editabile = false.
    const RowSet r = db.query(
        SqlDinamico("SELECT l.id_file, l.provenienza, l.allegato_interno, d.nome_file, d.titolo_documento,"
                    " d.stato, d.wp, d.nome_utente,"
                    " COALESCE(r.redazione, false) AS editabile"
                    " FROM " + t.tabella + " l"
                    " INNER JOIN documentazione_file d ON d.id_file = l.id_file"
                    " LEFT OUTER JOIN documentazione_ruoli_utente r"
                    "   ON r.nome_utente = d.nome_utente AND d.nome_utente = :utente"
                    " WHERE " + condizioneChiave(t, "l.") + " ORDER BY l.id_file"),
        p);
    QList<RigaAllegato> elenco;
    for (int i = 0; i < r.rowCount(); ++i) {
        RigaAllegato a;
        a.idFile = r.at(i, "id_file").asInteger();
        a.nomeFile = r.at(i, "nome_file").asString();
        a.titoloDocumento = r.at(i, "titolo_documento").asString();
        a.allegatoInterno = r.at(i, "allegato_interno").asBoolean();
        a.provenienza = r.at(i, "provenienza").asInteger();
        a.descrizioneStato = descrizioneStato(r.value(i, "stato"), r.at(i, "wp").asBoolean());
        // The state is copied only when it has a text. A file added by inserisciAllegato has state
        // 5, so its row keeps a null stato.
        if (!a.descrizioneStato.isEmpty()) a.stato = r.value(i, "stato");
        a.editabile = r.at(i, "editabile").asBoolean();
        a.occupatoDa = r.at(i, "nome_utente").asString();
        elenco.append(a);
    }
    return elenco;
}

int inserisciAllegato(Connection& db, const ftp::ClientFtp& ftp, const TabellaLegami& t,
                      const ChiaveRecord& k, const NuovoAllegato& a, const QString& utente) {
    // Wraps the FTP client as the upload step of the other overload. The remote name is the id in
    // digits, 42 becoming "42", so two documents with the same file name do not overwrite each
    // other.
    return inserisciAllegato(
        db, [&ftp](const QString& file, int id) { ftp.invia(file, QString::number(id)); }, t, k, a, utente);
}

int inserisciAllegato(Connection& db, const std::function<void(const QString&, int)>& invia,
                      const TabellaLegami& t, const ChiaveRecord& k, const NuovoAllegato& a,
                      const QString& utente) {
    verifica(t);
    const QFileInfo info(a.percorso);
    // Tested before the unit of work opens, so a wrong path or a folder takes no id and writes no
    // row.
    if (!info.isFile()) throw EKvaError(QStringLiteral("File non trovato: %1").arg(a.percorso));
    UnitOfWork uow(db);
    const int id = GetNextIdFile(db);
    // One reading of the time serves all four date columns, so creation, modification, revision
    // and validity are identical on a new row.
    const QDateTime adesso = db.adesso();
    db.exec("INSERT INTO documentazione_file (id_file,nome_file,titolo_documento,codice_tipo_documento,"
            "nome_utente,data_e_ora_creazione,data_e_ora_modifica,file_size,revisione,"
            "stato,wp,data_e_ora_revisione,data_e_ora_validita,codice_file)"
            "VALUES (:id_file,:nome_file,:titolo_documento,:codice_tipo_documento,"
            ":nome_utente,:data_e_ora_creazione,:data_e_ora_modifica,:file_size,:revisione,"
            ":stato,:wp,:data_e_ora_revisione,:data_e_ora_validita,:codice_file)",
            {{"id_file", id},
             {"nome_file", nomeBase(a.percorso)},
             {"titolo_documento", a.titolo},
             {"codice_tipo_documento", QStringLiteral("ALLEGATO ESTERNO")},
             {"nome_utente", utente},
             {"data_e_ora_creazione", adesso},
             {"data_e_ora_modifica", adesso},
             {"file_size", qint64(info.size())},
             {"revisione", 0},
             {"stato", 5},
             {"wp", false},
             {"data_e_ora_revisione", adesso},
             {"data_e_ora_validita", adesso},
             {"codice_file", QStringLiteral("ALLEGATO ESTERNO%1").arg(id)}});
    // The upload must stay ahead of the commit: an exception from invia leaves this function with
    // the unit of work uncommitted, so no document row remains without its file.
    invia(a.percorso, id);
    inserisciLegame(db, t, k, id, a.provenienza);
    uow.commit();
    return id;
}

void modificaTitolo(Connection& db, int idFile, const QString& titolo) {
    UnitOfWork uow(db);
    db.exec("UPDATE documentazione_file SET titolo_documento=:titolo_documento WHERE id_file=:id_file",
            {{"titolo_documento", titolo}, {"id_file", idFile}});
    uow.commit();
}

void collegaAllegato(Connection& db, const TabellaLegami& t, const ChiaveRecord& k, int idFile,
                     int provenienza) {
    // Adds the link alone and opens no unit of work of its own; the document row is neither read
    // nor changed here.
    inserisciLegame(db, t, k, idFile, provenienza);
}

void eliminaLegame(Connection& db, const TabellaLegami& t, const ChiaveRecord& k, int idFile) {
    verifica(t);
    Params p{{"id_file", idFile}};
    aggiungiChiavi(p, t, k);
    // The id and the whole record key must both match, so links from other records to the same
    // document stay.
    db.exec(SqlDinamico("DELETE FROM " + t.tabella + " WHERE id_file=:id_file AND " + condizioneChiave(t)), p);
}

QString nomeBase(const QString& percorso) {
    // Both separators count, whatever the platform: "C:\doc/a.pdf" gives "a.pdf". With neither
    // present both searches return -1, and mid(0) keeps the whole text; a path ending in a
    // separator gives an empty name.
    const qsizetype i = std::max(percorso.lastIndexOf('/'), percorso.lastIndexOf('\\'));
    return percorso.mid(i + 1);
}

QString percorsoLocale(const QString& cartella, const QString& nomeFile) {
    // The folder part is cut before the tests, so "../../a.pdf" becomes "a.pdf" inside the folder,
    // while "x/.." leaves ".." and is refused.
    const QString nome = nomeBase(nomeFile).trimmed();
    if (nome.isEmpty() || nome == "." || nome == ".." || nome.contains(QChar(0)))
        throw EKvaError(QStringLiteral("Nome file non valido: %1").arg(nomeFile));
    return QDir(cartella).absolutePath() + '/' + nome;
}

QString fileRilasciato(const QStringList& percorsi) {
    return percorsi.isEmpty() ? QString() : percorsi.last();
}

bool rilascioAccettabile(const QString& percorso) {
    return percorso.contains('.');
}

QString escapeLike(const QString& testo) {
    QString t = testo;
    // The backslash must be replaced first, or the ones added for "%" and "_" would be doubled in
    // turn. "50%_a" becomes "50\%\_a".
    t.replace('\\', QLatin1String("\\\\")).replace('%', QLatin1String("\\%")).replace('_', QLatin1String("\\_"));
    return t;
}

RowSet cercaDocumenti(Connection& db, const QString& nomeFile, const QString& titolo) {
    // Escaping leaves an empty text empty, so the = '' tests still switch off the condition of a
    // field left blank. Both conditions must hold when both texts are given.
    return db.query("SELECT id_file, nome_file, titolo_documento, nome_utente, revisione, wp"
                    " FROM documentazione_file"
                    " WHERE (:nome = '' OR nome_file ILIKE '%' || :nome || '%')"
                    " AND (:titolo = '' OR titolo_documento ILIKE '%' || :titolo || '%')"
                    " ORDER BY id_file",
                    {{"nome", escapeLike(nomeFile)}, {"titolo", escapeLike(titolo)}});
}

}  // namespace allegati
