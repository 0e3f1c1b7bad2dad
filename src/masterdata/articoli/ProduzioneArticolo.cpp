/*
 * Reads and writes the production data tied to an article: machine programs and tools per bill of
 * materials activity, label links, pictures and preformed articles, plus the printed work sheet.
 * An activity row is first turned into an AttivitaDistinta, whose key then drives the program and
 * tool queries. Edits to tools, labels and preformed articles stay in a RowSet until the part
 * built by parteRighe writes them with the matching UpdateSql; program assignments are written
 * from their row set by SalvaProgrammiMacchina. Pictures and program documents go to the database
 * at once. The functions keep no editing state of their own: connection and row sets come from the
 * caller, while FTP settings and company data come from the global MDPrincipale.
 */
#include "masterdata/articoli/ProduzioneArticolo.h"
#include "core/TFormKanvatra.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/Allegati.h"
#include "core/report/KvaReport.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace produzioneArticolo {

namespace {

// An id_file that means "no program": NULL or 0.
bool idProgrammaVuoto(const QVariant& v) { return v.isNull() || !v.isValid() || Campo(v).asInteger() == 0; }

}  // namespace

// The cast is made on a pointer, so an exception of another type gives null and falls through to
// what(), read as UTF-8. assegnaDaFile uses this to turn a failed upload into text.
QString testoErrore(const std::exception& e) {
    if (auto* k = dynamic_cast<const EKvaError*>(&e)) return k->messaggio();
    return QString::fromUtf8(e.what());
}

// ---- activities ---------------------------------------------------------------------------------

RowSet leggiAttivita(Connection& db, const QString& codiceArticolo, const QVariant& revisione) {
    // The revision is compared with plain `=`, which is never true for NULL in SQL; that is why an
    // article row without a revision yields no activities here.
    return db.query(
        "SELECT adb.id_distinta, adb.fase, adb.codice_attivita, a.nome_attivita, c.codice_classe_risorsa,"
        "  c.descrizione_classe_risorsa"
        " FROM distinta_base db"
        "   INNER JOIN attivita_x_distinta_base adb ON adb.id_distinta = db.id_distinta"
        "   INNER JOIN attivita a ON a.codice_attivita = adb.codice_attivita"
        "   INNER JOIN classi_risorse_tecnologiche c ON c.codice_classe_risorsa = adb.codice_classe_risorsa"
        " WHERE db.codice_articolo = :codicearticolo AND db.revisione_articolo = :revisione"
        " ORDER BY adb.fase",
        {{"codicearticolo", codiceArticolo}, {"revisione", revisione}});
}

// A row outside the set, such as -1 when nothing is selected, gives the default activity with
// idDistinta 0. Its valida() is then false, and SalvaProgrammiMacchina returns without touching
// the database.
AttivitaDistinta attivitaDi(const RowSet& attivita, int riga) {
    AttivitaDistinta a;
    if (riga < 0 || riga >= attivita.rowCount()) return a;
    a.idDistinta = attivita.at(riga, "id_distinta").asInteger();
    a.fase = attivita.at(riga, "fase").asInteger();
    // Kept as a variant rather than a string, so that a NULL code would reach the queries as NULL;
    // they compare it with IS NOT DISTINCT FROM, where two NULLs match.
    a.codiceAttivita = attivita.value(riga, "codice_attivita");
    a.classe = attivita.at(riga, "codice_classe_risorsa").asString();
    return a;
}

// ---- machine programs ---------------------------------------------------------------------------

RowSet leggiMacchineProgrammi(Connection& db, const AttivitaDistinta& a) {
    // The activity conditions sit in the LEFT JOIN, not in the WHERE: moved there, they would drop
    // every machine that has no program yet. Such a machine comes back with a NULL id_file, which
    // haProgramma reads as no program. COALESCE turns the NULL comparison of a class without a
    // default machine into false, and the CAST gives the bound activity code a definite type.
    return db.query(
        "SELECT rt.codice_risorsa_tecnologica, c.codice_classe_risorsa, rt.descrizione_risorsa_tecnologica,"
        "  p.id_file, df.nome_file, p.note,"
        "  COALESCE(c.codice_risorsa_default = rt.codice_risorsa_tecnologica, false) AS risorsa_default"
        " FROM risorse_tecnologiche_x_classi rc"
        "   INNER JOIN risorse_tecnologiche rt ON rt.codice_risorsa_tecnologica = rc.codice_risorsa_tecnologica"
        "   INNER JOIN classi_risorse_tecnologiche c ON c.codice_classe_risorsa = rc.codice_classe_risorsa"
        "   LEFT JOIN programmi_macchina_x_prodotto p ON p.codice_risorsa_tecnologica = rt.codice_risorsa_tecnologica"
        "     AND p.id_distinta = :id_distinta AND p.fase = :fase"
        "     AND p.codice_attivita IS NOT DISTINCT FROM CAST(:codice_attivita AS text)"
        "   LEFT JOIN documentazione_file df ON df.id_file = p.id_file"
        " WHERE rc.codice_classe_risorsa = :classe"
        " ORDER BY rt.codice_risorsa_tecnologica",
        {{"id_distinta", a.idDistinta}, {"fase", a.fase}, {"codice_attivita", a.codiceAttivita}, {"classe", a.classe}});
}

RowSet leggiFileProgrammi(Connection& db) {
    // One document can serve several machines or phases, so DISTINCT reduces it to a single line.
    // The id as second sort key keeps documents with the same name in a stable order.
    return db.query(
        "SELECT DISTINCT df.id_file, df.nome_file FROM documentazione_file df"
        "   INNER JOIN programmi_macchina_x_prodotto p ON p.id_file = df.id_file"
        " ORDER BY df.nome_file, df.id_file");
}

// Both forms of "none" count: the NULL that the LEFT JOIN leaves for a machine without a program,
// and the 0 that impostaProgramma stores when one is taken away.
bool haProgramma(const RowSet& macchine, int riga) { return !idProgrammaVuoto(macchine.value(riga, "id_file")); }

// The machine's row stays in the set with id_file 0. It must not be removed from the set instead,
// because SalvaProgrammiMacchina issues its DELETE only for rows it visits.
void togliProgramma(RowSet& macchine, int riga) { impostaProgramma(macchine, riga, 0, QString()); }

void impostaProgramma(RowSet& macchine, int riga, const QVariant& idFile, const QString& nomeFile) {
    // Every empty form is stored as 0, so a NULL passed in ends up the same as an explicit
    // removal. Only the row set changes; the database follows at SalvaProgrammiMacchina. The note
    // is left as it was.
    macchine.setValue(riga, "id_file", idProgrammaVuoto(idFile) ? QVariant(0) : idFile);
    macchine.setValue(riga, "nome_file", nomeFile);
}

// Goes through all the rows, changed or not, and brings the table in line with them. The rows must
// therefore be the machines read for this same activity: with rows of another one, its programs
// would be written under the wrong key. A machine absent from the set keeps whatever is stored.
void SalvaProgrammiMacchina(Connection& db, const AttivitaDistinta& a, const RowSet& macchine) {
    if (!a.valida()) return;
    std::unique_ptr<UnitOfWork> propria;
    // A unit of work is opened only if the connection has no transaction yet. Inside the caller's
    // transaction propria stays null, and the commit is left to the caller, so these rows stand or
    // fall with the rest of the save.
    if (!db.inTransaction()) propria = std::make_unique<UnitOfWork>(db);
    for (int r = 0; r < macchine.rowCount(); ++r) {
        Params p{{"id_distinta", a.idDistinta},
                 {"fase", a.fase},
                 {"codice_attivita", a.codiceAttivita},
                 {"codice_risorsa_tecnologica", macchine.value(r, "codice_risorsa_tecnologica")}};
        // id_file and note are added to the parameters only on this branch, since the DELETE has
        // no placeholders for them.
        if (haProgramma(macchine, r)) {
            p.set("id_file", macchine.value(r, "id_file"));
            p.set("note", macchine.value(r, "note"));
            // A single statement covers both a first assignment and a change. If the machine had
            // file 12 and the row now says 15, the insert hits the unique constraint and the
            // existing row is updated to 15; EXCLUDED stands for the values that were to be
            // inserted. A note edited without changing the file is saved the same way.
            db.exec("INSERT INTO programmi_macchina_x_prodotto (id_distinta, fase, codice_attivita,"
                    "  codice_risorsa_tecnologica, id_file, note)"
                    " VALUES (:id_distinta, :fase, :codice_attivita, :codice_risorsa_tecnologica, :id_file, :note)"
                    " ON CONFLICT ON CONSTRAINT uq_programmi_macchina_x_prodotto"
                    " DO UPDATE SET id_file = EXCLUDED.id_file, note = EXCLUDED.note",
                    p);
        } else {
            // The affected row count is not checked: for a machine that never had a program the
            // DELETE finds nothing, which is a normal outcome here.
            db.exec("DELETE FROM programmi_macchina_x_prodotto"
                    " WHERE id_distinta = :id_distinta AND fase = :fase"
                    "   AND codice_attivita IS NOT DISTINCT FROM CAST(:codice_attivita AS text)"
                    "   AND codice_risorsa_tecnologica = :codice_risorsa_tecnologica",
                    p);
        }
    }
    // Reached only when every statement went through; an exception in the loop leaves the function
    // before this commit.
    if (propria) propria->commit();
}

// Stores only the description of the file, not its content, which travels separately through the
// upload. No unit of work is opened here, so the caller provides one when the row must go together
// with others, as assegnaDaFile does.
int registraDocumentoProgramma(Connection& db, const QString& percorso) {
    QFile file(percorso);
    // Opening the file proves it readable before a new id is taken or a row is inserted. It is
    // closed again straight away because nothing but the size is needed.
    if (!file.open(QIODevice::ReadOnly))
        throw EKvaError(QStringLiteral("Impossibile aprire il file %1: %2").arg(percorso, file.errorString()));
    const qint64 dimensione = file.size();
    file.close();
    const QString nome = allegati::nomeBase(percorso);
    const int id = allegati::GetNextIdFile(db);
    // The time is asked of the connection once and bound to a single placeholder used four times,
    // so creation, modification, revision and validity carry exactly the same instant.
    const QDateTime adesso = db.adesso();
    db.exec("INSERT INTO documentazione_file (id_file, nome_file, titolo_documento, codice_tipo_documento,"
            "  nome_utente, data_e_ora_creazione, data_e_ora_modifica, data_e_ora_revisione, data_e_ora_validita,"
            "  file_size, revisione, stato, wp, codice_file, file_pdf)"
            " VALUES (:id_file, :nome_file, :titolo_documento, :codice_tipo_documento, :nome_utente,"
            "  :adesso, :adesso, :adesso, :adesso, :file_size, 0, 0, false, :codice_file, false)",
            {{"id_file", id},
             {"nome_file", nome},
             {"titolo_documento", nome},
             {"codice_tipo_documento", TipoDocumentoProgramma},
             {"nome_utente", UtenteTecnicoProgrammi},
             {"adesso", adesso},
             {"file_size", dimensione},
             {"codice_file", CodiceFileProgramma}});
    return id;
}

// Works in two stages, database first and upload second. An error in the first stage leaves as an
// exception and nothing is uploaded; an error in the second is returned in erroreUpload, with
// idFile already valid. The caller should look at both fields.
EsitoAssegnazione assegnaDaFile(Connection& db, const AttivitaDistinta& a, const QString& macchina,
                                const QString& percorso, const std::function<void(const QString&, int)>& invia) {
    EsitoAssegnazione esito;
    {
        // The inner block ends the unit of work before the upload starts, so no transaction is
        // held open during a network transfer, and a failed upload cannot undo rows already
        // committed.
        UnitOfWork uow(db);
        // The new id must exist before the UPDATE below can point to it. That UPDATE may match no
        // row, and this is accepted: the id then reaches the table only if the caller puts it in
        // the machine's row, with impostaProgramma, and saves.
        esito.idFile = registraDocumentoProgramma(db, percorso);
        // A machine without a program row gets it when the assignments are written.
        db.exec("UPDATE programmi_macchina_x_prodotto SET id_file = :id_file"
                " WHERE id_distinta = :id_distinta AND fase = :fase"
                "   AND codice_attivita IS NOT DISTINCT FROM CAST(:codice_attivita AS text)"
                "   AND codice_risorsa_tecnologica = :codice_risorsa_tecnologica",
                {{"id_file", esito.idFile},
                 {"id_distinta", a.idDistinta},
                 {"fase", a.fase},
                 {"codice_attivita", a.codiceAttivita},
                 {"codice_risorsa_tecnologica", macchina}});
        uow.commit();
    }
    try {
        // The id is passed along with the path because the upload is made under the id. Only
        // exceptions derived from std::exception are turned into text; others go on to the caller.
        invia(percorso, esito.idFile);
    } catch (const std::exception& e) {
        esito.erroreUpload = testoErrore(e);
    }
    return esito;
}

// The remote name is the id in decimal, without folder or extension: a file with id 57 is sent as
// "57". Two programs with the same local name therefore do not overwrite each other. When this is
// used as `invia` in assegnaDaFile, the missing data module error also ends up in erroreUpload.
void inviaProgramma(const QString& percorso, int idFile) {
    if (!MDPrincipale) throw EKvaError(QStringLiteral("Modulo dati non disponibile"));
    const TMDPrincipale& md = *MDPrincipale;
    ftp::ClientFtp({md.FtpHost, md.FtpPorta, md.FtpUtente, md.FtpPassword}).invia(percorso, QString::number(idFile));
}

// The pieces are joined with + rather than arg(), so a "%1" inside the error text stays as it is.
// Carriage returns separate the parts of the message.
QString messaggioUploadFallito(const QString& errore, const QString& server, const QString& utente) {
    return QStringLiteral("Non è stato possibile effettuare l'upload del file\rERRORE:") + errore +
           QStringLiteral("\rServer:") + server + QStringLiteral("\rUtente:") + utente;
}

// ---- tools --------------------------------------------------------------------------------------

RowSet leggiMacchineClasse(Connection& db, const QString& classe) {
    return db.query(
        "SELECT rt.codice_risorsa_tecnologica, rt.descrizione_risorsa_tecnologica"
        " FROM risorse_tecnologiche_x_classi rc"
        "   INNER JOIN risorse_tecnologiche rt ON rt.codice_risorsa_tecnologica = rc.codice_risorsa_tecnologica"
        " WHERE rc.codice_classe_risorsa = :classe"
        " ORDER BY rt.codice_risorsa_tecnologica",
        {{"classe", classe}});
}

RowSet leggiAttrezzature(Connection& db, const AttivitaDistinta& a, const QString& macchina) {
    // The LEFT JOIN keeps a tool link visible even if the tool's master row is missing, with an
    // empty description. The key columns are selected as well, though constant for the whole
    // result, because the statements of sqlAttrezzature need them for each row.
    return db.query(
        "SELECT ap.codice_attrezzatura, at.descrizione_attrezzatura, ap.id_distinta, ap.fase, ap.codice_attivita,"
        "  ap.codice_risorsa_tecnologica, ap.quantita_x_battuta, ap.note"
        " FROM attrezzature_x_prodotto ap"
        "   LEFT JOIN attrezzature at ON at.codice_attrezzatura = ap.codice_attrezzatura"
        " WHERE ap.id_distinta = :id_distinta AND ap.fase = :fase"
        "   AND ap.codice_attivita IS NOT DISTINCT FROM CAST(:codice_attivita AS text)"
        "   AND ap.codice_risorsa_tecnologica = :macchina"
        " ORDER BY ap.codice_attrezzatura",
        {{"id_distinta", a.idDistinta}, {"fase", a.fase}, {"codice_attivita", a.codiceAttivita},
         {"macchina", macchina}});
}

// The OLD_ parameters locate the row by its former key, so a row whose tool code was edited is
// still found and gets the new code. Activity and machine are not in the SET list: an update
// cannot move a tool to another phase or machine. The joined description is not written either.
// The object is static, so the returned reference stays valid between calls.
const UpdateSql& sqlAttrezzature() {
    static const UpdateSql sql{
        "INSERT INTO attrezzature_x_prodotto (id_distinta, fase, codice_attivita, codice_risorsa_tecnologica,"
        "  codice_attrezzatura, quantita_x_battuta, note)"
        " VALUES (:id_distinta, :fase, :codice_attivita, :codice_risorsa_tecnologica, :codice_attrezzatura,"
        "  :quantita_x_battuta, :note)",
        "UPDATE attrezzature_x_prodotto SET codice_attrezzatura = :codice_attrezzatura,"
        "  quantita_x_battuta = :quantita_x_battuta, note = :note"
        " WHERE codice_attrezzatura IS NOT DISTINCT FROM CAST(:OLD_codice_attrezzatura AS text)"
        "   AND id_distinta = :OLD_id_distinta AND fase = :OLD_fase"
        "   AND codice_attivita IS NOT DISTINCT FROM CAST(:OLD_codice_attivita AS text)"
        "   AND codice_risorsa_tecnologica = :OLD_codice_risorsa_tecnologica",
        "DELETE FROM attrezzature_x_prodotto"
        " WHERE codice_attrezzatura IS NOT DISTINCT FROM CAST(:OLD_codice_attrezzatura AS text)"
        "   AND id_distinta = :OLD_id_distinta AND fase = :OLD_fase"
        "   AND codice_attivita IS NOT DISTINCT FROM CAST(:OLD_codice_attivita AS text)"
        "   AND codice_risorsa_tecnologica = :OLD_codice_risorsa_tecnologica"};
    return sql;
}

// Searches the rows in memory, so a tool just added and not yet saved is found too. The comparison
// is exact, including upper and lower case.
bool attrezzaturaPresente(const RowSet& attrezzature, const QString& codice) {
    for (int r = 0; r < attrezzature.rowCount(); ++r)
        if (attrezzature.at(r, "codice_attrezzatura").asString() == codice) return true;
    return false;
}

// The check covers only the rows passed in, which must be those of this machine and activity. The
// whole key is filled at once so that the later INSERT has it; the note stays unset. Nothing
// reaches the database until the row set is applied.
int aggiungiAttrezzatura(RowSet& attrezzature, const AttivitaDistinta& a, const QString& macchina,
                         const QString& codice, const QString& descrizione) {
    if (attrezzaturaPresente(attrezzature, codice)) return -1;
    const int r = attrezzature.appendRow();
    attrezzature.setValue(r, "id_distinta", a.idDistinta);
    attrezzature.setValue(r, "fase", a.fase);
    attrezzature.setValue(r, "codice_attivita", a.codiceAttivita);
    attrezzature.setValue(r, "codice_risorsa_tecnologica", macchina);
    attrezzature.setValue(r, "codice_attrezzatura", codice);
    attrezzature.setValue(r, "descrizione_attrezzatura", descrizione);
    attrezzature.setValue(r, "quantita_x_battuta", QVariant::fromValue(Decimal(1)));
    return r;
}

// ---- labels -------------------------------------------------------------------------------------

RowSet leggiEtichette(Connection& db, const QString& codiceArticolo, int revisione) {
    // The revision is matched as an ordinary number, so -1 selects just the links stored with -1,
    // not those of all revisions.
    return db.query(
        "SELECT codice_articolo, querybuilder_name, revisione_articolo FROM etichette_x_articolo"
        " WHERE codice_articolo = :codice_articolo AND revisione_articolo = :revisione_articolo"
        " ORDER BY querybuilder_name",
        {{"codice_articolo", codiceArticolo}, {"revisione_articolo", revisione}});
}

// All the columns are part of the key here, so the UPDATE replaces the key itself and finds the
// row through its OLD_ values.
const UpdateSql& sqlEtichette() {
    static const UpdateSql sql{
        "INSERT INTO etichette_x_articolo (codice_articolo, querybuilder_name, revisione_articolo)"
        " VALUES (:codice_articolo, :querybuilder_name, :revisione_articolo)",
        "UPDATE etichette_x_articolo SET codice_articolo = :codice_articolo,"
        "  querybuilder_name = :querybuilder_name, revisione_articolo = :revisione_articolo"
        " WHERE codice_articolo = :OLD_codice_articolo AND querybuilder_name = :OLD_querybuilder_name"
        "   AND revisione_articolo = :OLD_revisione_articolo",
        "DELETE FROM etichette_x_articolo"
        " WHERE codice_articolo = :OLD_codice_articolo AND querybuilder_name = :OLD_querybuilder_name"
        "   AND revisione_articolo = :OLD_revisione_articolo"};
    return sql;
}

// Only the label name is compared, not article or revision. The rows must therefore come from one
// article and one revision, as leggiEtichette returns them; otherwise a label of another revision
// would count as a duplicate.
int aggiungiEtichetta(RowSet& etichette, const QString& codiceArticolo, const QString& nome, int revisione) {
    for (int r = 0; r < etichette.rowCount(); ++r)
        if (etichette.at(r, "querybuilder_name").asString() == nome) return -1;
    const int r = etichette.appendRow();
    etichette.setValue(r, "codice_articolo", codiceArticolo);
    etichette.setValue(r, "querybuilder_name", nome);
    etichette.setValue(r, "revisione_articolo", revisione);
    return r;
}

void assegnaCodice(RowSet& righe, const QString& colonna, const QString& codiceArticolo) {
    for (int r = 0; r < righe.rowCount(); ++r) {
        // An unchanged row already carries the code it was read with, so it is skipped and not
        // turned into a needless write.
        if (righe.stato(r) == RowSet::Stato::Invariata) continue;
        // For example, a label added while the new article's code was still blank takes "A10" once
        // the article is saved as "A10"; a pending row that already has "A10" is not touched.
        if (righe.at(r, colonna).asString() != codiceArticolo) righe.setValue(r, colonna, codiceArticolo);
    }
}

// ---- pictures -----------------------------------------------------------------------------------

RowSet leggiImmagini(Connection& db, const QString& codiceArticolo) {
    // The bytes of every picture come with the list, so the cost of this read grows with the size
    // of the pictures and not just their number.
    return db.query(
        "SELECT codice_articolo, nome_immagine, dati_immagine FROM articoli_immagini"
        " WHERE codice_articolo = :codice_articolo ORDER BY nome_immagine",
        {{"codice_articolo", codiceArticolo}});
}

// The picture is decoded and encoded again rather than copied byte for byte, which proves it
// readable and makes the stored format JPEG whatever the input was. The bytes may differ from
// those of the file. The reader object is kept because it supplies the reason when decoding fails.
QByteArray jpegDaFile(const QString& percorso) {
    QImageReader lettore(percorso);
    const QImage immagine = lettore.read();
    if (immagine.isNull())
        throw EKvaError(QStringLiteral("Immagine non leggibile (%1): %2").arg(percorso, lettore.errorString()));
    QByteArray dati;
    // The buffer writes straight into dati, which holds the complete JPEG once save returns.
    QBuffer buffer(&dati);
    buffer.open(QIODevice::WriteOnly);
    if (!immagine.save(&buffer, "JPG")) throw EKvaError(QStringLiteral("Conversione in JPEG non riuscita"));
    return dati;
}

QString aggiungiImmagine(Connection& db, const QString& codiceArticolo, const QString& percorso) {
    const QString nome = allegati::nomeBase(percorso);
    // Decoding comes before the unit of work, so an unreadable file raises its error with no
    // transaction started.
    const QByteArray dati = jpegDaFile(percorso);
    UnitOfWork uow(db);
    // The row is created with its key alone and the bytes are added by the UPDATE that follows.
    // Both are in the same unit of work, so a row without its picture is not committed if the
    // second statement fails.
    db.exec("INSERT INTO articoli_immagini (codice_articolo, nome_immagine) VALUES (:codice_articolo, :nome_immagine)",
            {{"codice_articolo", codiceArticolo}, {"nome_immagine", nome}});
    db.exec("UPDATE articoli_immagini SET dati_immagine = :dati_immagine"
            " WHERE codice_articolo = :codice_articolo AND nome_immagine = :nome_immagine",
            {{"dati_immagine", dati.isEmpty() ? QVariant() : QVariant(dati)},
             {"codice_articolo", codiceArticolo},
             {"nome_immagine", nome}});
    uow.commit();
    return nome;
}

QString esportaImmagine(const QByteArray& dati, const QString& percorso) {
    QImage immagine;
    if (dati.isEmpty() || !immagine.loadFromData(dati))
        throw EKvaError(QStringLiteral("l'immagine selezionata non contiene dati leggibili"));
    // Only a missing extension is completed: "foto/pezzo" becomes "foto/pezzo.jpg", while
    // "pezzo.jpeg" stays. A name such as "pezzo.v2" already has a suffix for QFileInfo and is kept
    // too. The format is given explicitly when saving, so the content is JPEG under any name.
    const QString destinazione = QFileInfo(percorso).suffix().isEmpty() ? percorso + QStringLiteral(".jpg") : percorso;
    if (!immagine.save(destinazione, "JPG"))
        throw EKvaError(QStringLiteral("impossibile scrivere il file %1").arg(destinazione));
    return destinazione;
}

void eliminaImmagine(Connection& db, const QString& codiceArticolo, const QString& nomeImmagine) {
    UnitOfWork uow(db);
    const int n = db.exec("DELETE FROM articoli_immagini"
                          " WHERE codice_articolo = :codice_articolo AND nome_immagine = :nome_immagine",
                          {{"codice_articolo", codiceArticolo}, {"nome_immagine", nomeImmagine}});
    // The delete must hit exactly one row. A count of 0, for instance when the picture was already
    // removed from another window, raises the error before the commit.
    if (n != 1) throw ERecordModificato(n);
    uow.commit();
}

// ---- preforming ---------------------------------------------------------------------------------

RowSet leggiPreformature(Connection& db, const QString& codiceArticolo) {
    return db.query(
        "SELECT p.codice_articolo_da_preformare, p.codice_articolo_preformato, a.descrizione_articolo"
        " FROM articoli_possibili_per_preformatura p"
        "   LEFT JOIN articoli a ON a.codice_articolo = p.codice_articolo_preformato"
        " WHERE p.codice_articolo_da_preformare = :codice_articolo"
        " ORDER BY p.codice_articolo_preformato",
        {{"codice_articolo", codiceArticolo}});
}

RowSet leggiArticoliPreformabili(Connection& db) {
    // IS NOT TRUE also accepts a NULL flag, so articles where it was never set remain available;
    // `= false` would hide them.
    return db.query(
        "SELECT codice_articolo, descrizione_articolo FROM articoli"
        " WHERE articolo_obsoleto IS NOT TRUE ORDER BY codice_articolo");
}

// The two codes form the whole row, so an edit replaces the key and the OLD_ values find the
// former pair. The description shown beside them belongs to articoli and is not written.
const UpdateSql& sqlPreformature() {
    static const UpdateSql sql{
        "INSERT INTO articoli_possibili_per_preformatura (codice_articolo_da_preformare, codice_articolo_preformato)"
        " VALUES (:codice_articolo_da_preformare, :codice_articolo_preformato)",
        "UPDATE articoli_possibili_per_preformatura SET codice_articolo_da_preformare = :codice_articolo_da_preformare,"
        "  codice_articolo_preformato = :codice_articolo_preformato"
        " WHERE codice_articolo_da_preformare = :OLD_codice_articolo_da_preformare"
        "   AND codice_articolo_preformato = :OLD_codice_articolo_preformato",
        "DELETE FROM articoli_possibili_per_preformatura"
        " WHERE codice_articolo_da_preformare = :OLD_codice_articolo_da_preformare"
        "   AND codice_articolo_preformato = :OLD_codice_articolo_preformato"};
    return sql;
}

// Fills what the user does not type: the owning article and the description looked up in articoli.
// Values are set only when they differ. If the chosen code is not among articoli, the description
// is left as it stands.
void completaPreformatura(RowSet& righe, int riga, const QString& codiceArticolo, const RowSet& articoli) {
    if (righe.at(riga, "codice_articolo_da_preformare").asString() != codiceArticolo)
        righe.setValue(riga, "codice_articolo_da_preformare", codiceArticolo);
    const QVariant scelto = righe.value(riga, "codice_articolo_preformato");
    for (int r = 0; r < articoli.rowCount(); ++r) {
        if (!valori::uguali(articoli.value(r, "codice_articolo"), scelto)) continue;
        if (!valori::uguali(righe.value(riga, "descrizione_articolo"), articoli.value(r, "descrizione_articolo")))
            righe.setValue(riga, "descrizione_articolo", articoli.value(r, "descrizione_articolo"));
        return;
    }
}

// Stops at the first pending row without a code; unchanged rows are not examined. parteRighe does
// not call this, so the check has to run before the save starts.
void validaPreformature(const RowSet& righe) {
    for (int r = 0; r < righe.rowCount(); ++r)
        if (righe.stato(r) != RowSet::Stato::Invariata &&
            righe.at(r, "codice_articolo_preformato").asString().isEmpty())
            throw EKvaValidation(QStringLiteral("Attenzione: Inserire il Codice Articolo Preformato"));
}

// The callbacks capture the row set as a bare pointer, so it must outlive the returned part; the
// statements and the column name are copied and may go away. The optional callback is consulted
// only by p.modificata, while scrivi looks just at the pending rows.
gestione::ParteSalvataggio parteRighe(const QString& nome, RowSet* righe, const UpdateSql& sql,
                                      const QString& colonnaCodice, std::function<bool()> modificata) {
    gestione::ParteSalvataggio p;
    p.nome = nome;
    p.scrivi = [righe, sql, colonnaCodice](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        if (!righe->hasPendingUpdates()) return;
        // The code is taken from chiavi when the write runs, not when the part is built, so a new
        // article's rows get the code it was saved with. This must precede applyUpdates, or the
        // rows would be inserted with the old code.
        if (!colonnaCodice.isEmpty())
            assegnaCodice(*righe, colonnaCodice, Campo(chiavi.value("codice_articolo")).asString());
        righe->applyUpdates(uow.db(), sql);
    };
    // Writing and acknowledging are separate steps: scrivi sends the rows, and only conferma calls
    // commitUpdates on the set. With annulla the pending changes are cancelled instead.
    p.conferma = [righe] { righe->commitUpdates(); };
    p.annulla = [righe] { righe->cancelUpdates(); };
    p.modificata = [righe, modificata = std::move(modificata)] {
        return righe->hasPendingUpdates() && (!modificata || modificata());
    };
    return p;
}

// ---- the work sheet -----------------------------------------------------------------------------

RowSet leggiAttrezzatureFase(Connection& db, int idDistinta, int fase) {
    // Filters by phase only, without activity code or machine, unlike leggiAttrezzature; sorting
    // by machine first keeps the tools of each one together.
    return db.query(
        "SELECT ap.fase, ap.codice_risorsa_tecnologica, rt.descrizione_risorsa_tecnologica, ap.codice_attrezzatura,"
        "  at.descrizione_attrezzatura, ap.quantita_x_battuta, ap.note"
        " FROM attrezzature_x_prodotto ap"
        "   LEFT JOIN attrezzature at ON at.codice_attrezzatura = ap.codice_attrezzatura"
        "   LEFT JOIN risorse_tecnologiche rt ON rt.codice_risorsa_tecnologica = ap.codice_risorsa_tecnologica"
        " WHERE ap.id_distinta = :id_distinta AND ap.fase = :fase"
        " ORDER BY ap.codice_risorsa_tecnologica, ap.codice_attrezzatura",
        {{"id_distinta", idDistinta}, {"fase", fase}});
}

RowSet leggiProgrammiDistinta(Connection& db, int idDistinta) {
    // Starts from the program rows, so machines without a program do not appear here, unlike in
    // leggiMacchineProgrammi.
    return db.query(
        "SELECT p.fase, p.codice_attivita, p.codice_risorsa_tecnologica, rt.descrizione_risorsa_tecnologica,"
        "  p.id_file, df.nome_file, p.note"
        " FROM programmi_macchina_x_prodotto p"
        "   LEFT JOIN risorse_tecnologiche rt ON rt.codice_risorsa_tecnologica = p.codice_risorsa_tecnologica"
        "   LEFT JOIN documentazione_file df ON df.id_file = p.id_file"
        " WHERE p.id_distinta = :id_distinta"
        " ORDER BY p.fase, p.codice_risorsa_tecnologica",
        {{"id_distinta", idDistinta}});
}

// The data sets are handed over by address, so they must stay alive until printing is done. Both
// checks come first, so a missing window or data module raises an error before the report is
// changed.
void stampaSchedaLavorazione(TFormKanvatra* form, KvaReport& report, RowSet& articolo, RowSet& attivita,
                             RowSet& attrezzature, RowSet& risorse) {
    if (!form) throw EKvaError(QStringLiteral("Nessuna finestra per la stampa delle schede di lavorazione"));
    if (!MDPrincipale) throw EKvaError(QStringLiteral("Modulo dati non disponibile"));
    // These names are the link to the data sets expected by the template, accents included;
    // renaming one here requires the same change in scheda_lavorazione.fr3. All are bound before
    // StampaReport runs.
    report.ImpostaDataset(QStringLiteral("frxDBEtichettaArticolo"), &articolo);
    report.ImpostaDataset(QStringLiteral("frxDBAttività"), &attivita);
    report.ImpostaDataset(QStringLiteral("frxDBAttrezzature"), &attrezzature);
    report.ImpostaDataset(QStringLiteral("frxDBRisorse"), &risorse);
    report.ImpostaDataset(QStringLiteral("frxAzienda"), &MDPrincipale->queryAzienda);
    report.ImpostaDataset(QStringLiteral("frxLoghi"), &MDPrincipale->queryLoghi);
    form->StampaReport(&report, QStringLiteral("scheda_lavorazione.fr3"), false, true);
}

}  // namespace produzioneArticolo
