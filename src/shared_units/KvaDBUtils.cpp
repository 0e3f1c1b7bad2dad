#include "shared_units/KvaDBUtils.h"

#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/db/Errors.h"

namespace {

Connection& db() { return MDPrincipale->DB2; }

// The first column of the first row as text, turned into an integer; a null
// or a text that is not a number is a conversion error, not a silent 0.
int interoDaTesto(const QVariant& valore) {
    const QString testo = Campo(valore).asString();
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    if (!ok) throw EKvaError(QStringLiteral("'%1' non è un valore intero valido").arg(testo));
    return n;
}

}  // namespace

namespace KvaDBUtils {

// ---- Numbers ----------------------------------------------------------------

QVariant GetNextId(const QString& campo, int anno) {
    if (campo.isEmpty())
        throw EKvaError(QStringLiteral("Attenzione: non è stato inserito il CODICE! "));
    if (anno != 0 && (anno < 1900 || anno > 2199))
        throw EKvaError(QStringLiteral("Attenzione: l'ANNO inserito non è corretto! "));
    return db().scalarValue("SELECT get_next_id(:field,:year)", {{"field", campo}, {"year", anno}});
}

int GetNextIdMovimento() {
    return interoDaTesto(db().scalarValue("SELECT get_next_id_movimento()"));
}

int GetNextIdMovimentoContabile() {
    return interoDaTesto(db().scalarValue("SELECT get_next_id('id_movimento_contabile',0)"));
}

QString GetNextIdDDTUscita(const QString& anno) {
    // Text goes untyped, so the server picks the counter's text overload.
    return db().scalar<QString>("select get_next_id('id_ddt_uscita',:anno)", {{"anno", anno}});
}

// ---- Schema version ---------------------------------------------------------

QString GetVersioneDB() {
    const RowSet rs = db().query("SELECT max(versione) AS versione from db_info");
    if (rs.isEmpty()) return {};
    return rs.at(rs.rowCount() - 1, "versione").asString();
}

bool CheckAllineamentoSoftwareDatabase(const QString& versione) {
    return db().scalar<bool>("SELECT chek_allineamento_software_database(:versione)",
                             {{"versione", versione}});
}

// ---- Configuration, company and texts -------------------------------------

QString GetValoreConfigurazione(const QString& chiave, const QString& categoria,
                                const QString& sottoCategoria) {
    return db().scalar<QString>("SELECT value FROM sys_config_kanvatra"
                                " WHERE categoria ILIKE :categoria"
                                "   AND sub_categoria ILIKE :sub_categoria"
                                "   AND key ILIKE :key",
                                {{"categoria", categoria},
                                 {"sub_categoria", sottoCategoria},
                                 {"key", chiave}});
}

QString GetMagazzinoPrelievi() {
    return GetValoreConfigurazione("MAGAZZINO", "PRODUZIONE", "PRELIEVI");
}

int GetAnnoEsercizio() {
    return db().scalar<int>("SELECT anno_esercizio FROM parametri_aziendali");
}

QString GetTestoMessaggio(const QString& codiceMessaggio) {
    return db().scalar<QString>("SELECT testo_messaggio_ita FROM sys_kanvatra_messages"
                                " WHERE codice_messaggio = :codice_messaggio",
                                {{"codice_messaggio", codiceMessaggio}});
}

// ---- Rights -----------------------------------------------------------------

int ComponenteAbilitato(const QString& nomeUtente, const QString& nomeComponente) {
    if (ModuloPrincipale::UtentiDiSistema.contains(nomeUtente, Qt::CaseSensitive)) return 1;

    // A component that no group enables is not under rights management.
    const int gestito = db().scalar<int>(
        "SELECT count(*) FROM utenti_x_gruppi_utenti u"
        " JOIN componenti_x_gruppi_utenti c ON c.id_gruppo_utenti = u.id_gruppo_utenti"
        " WHERE c.componente_abilitato = 'S' AND c.nome_componente = :nome_componente",
        {{"nome_componente", nomeComponente}});
    if (gestito == 0) return 1;

    // Only a grant with 'S' counts: a group that lists the component as 'N'
    // does not let its users in.
    return db().scalar<int>(
        "SELECT count(*) FROM utenti_x_gruppi_utenti u"
        " JOIN componenti_x_gruppi_utenti c ON c.id_gruppo_utenti = u.id_gruppo_utenti"
        " WHERE u.nome_utente = :nome_utente AND c.nome_componente = :nome_componente"
        " AND c.componente_abilitato = 'S'",
        {{"nome_utente", nomeUtente}, {"nome_componente", nomeComponente}});
}

// ---- Generic readers and helpers -------------------------------------------

void GetValoriQuery(const QString& testo, const QVariantList& parametri, QVariant& valori) {
    if (testo.count(QLatin1Char(':')) != parametri.size() - 1) valori = 0;
    try {
        const RowSet rs = db().query(testo, Params::posizionali(parametri));
        QVariantList riga;
        riga.reserve(rs.columnCount());
        for (int c = 0; c < rs.columnCount(); ++c)
            riga << (rs.isEmpty() ? QVariant() : rs.value(0, c));
        valori = riga;
    } catch (const EKvaError& e) {
        KvaMessageDialog::MessaggioDlg(QStringLiteral("Errore....") + e.messaggio(),
                                       KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
    } catch (const std::exception& e) {
        KvaMessageDialog::MessaggioDlg(QStringLiteral("Errore....") + QString::fromUtf8(e.what()),
                                       KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
    }
}

void SostituisciCampiQuery(QString& testo, const RowSet& query) {
    for (int c = 0; c < query.columnCount(); ++c) {
        // With no current record every field reads as empty text.
        const QVariant valore = query.eof() ? QVariant() : query.value(query.cursore(), c);
        testo.replace(QLatin1Char('<') + query.columnName(c) + QLatin1Char('>'),
                      Campo(valore).asString(), Qt::CaseSensitive);
    }
}

QString GiorniSettimanaDaBit(const QString& bit) {
    static const char* const giorni[] = {"LUN", "MAR", "MER", "GIO", "VEN", "SAB", "DOM"};
    const QString maschera = bit.rightJustified(8, QLatin1Char('0'));
    QStringList scelti;
    for (int i = 0; i < 7; ++i)
        if (maschera[i] == QLatin1Char('1')) scelti << QString::fromLatin1(giorni[i]);
    return scelti.join(QLatin1Char(','));
}

// ---- Master data ------------------------------------------------------------

bool SoggettoEliminabile(const QString& codiceSoggetto, QString& motivo) {
    const bool ordiniCliente = !db().query(
        "SELECT 1 FROM ordini_clienti o"
        " JOIN ordini_clienti_righe r ON r.id_ordine_cliente = o.id_ordine_cliente"
        " WHERE o.codice_soggetto = :codice_soggetto AND r.stato_riga = 0 LIMIT 1",
        {{"codice_soggetto", codiceSoggetto}}).isEmpty();
    if (ordiniCliente) {
        motivo = QStringLiteral("Il Soggetto ha Ordini Cliente Attivi");
        return false;
    }
    const bool ordiniFornitore = !db().query(
        "SELECT 1 FROM ordini_fornitori o"
        " JOIN ordini_fornitori_righe r ON r.id_ordine_fornitore = o.id_ordine_fornitore"
        " WHERE o.codice_soggetto = :codice_soggetto AND r.stato_riga = 0 LIMIT 1",
        {{"codice_soggetto", codiceSoggetto}}).isEmpty();
    if (ordiniFornitore) {
        motivo = QStringLiteral("Il Soggetto ha Ordini Fornitore Attivi");
        return false;
    }
    return true;
}

void AggiornaArticoloFornitore(const QString& codiceSoggetto, const QString& codiceArticolo,
                               const QString& codiceMarca, const QString& codiceCostruttore,
                               const QString& codiceArticoloFornitore,
                               const QString& descrizioneArticoloFornitore) {
    const RowSet marca = db().query(
        "SELECT codice_costruttore FROM marche_x_articolo"
        " WHERE codice_marca = :codice_marca AND codice_articolo = :codice_articolo",
        {{"codice_marca", codiceMarca}, {"codice_articolo", codiceArticolo}});
    if (marca.isEmpty()) {
        db().exec("INSERT INTO marche_x_articolo (codice_marca, codice_articolo, codice_costruttore)"
                  " VALUES (:codice_marca, :codice_articolo, :codice_costruttore)",
                  {{"codice_marca", codiceMarca},
                   {"codice_articolo", codiceArticolo},
                   {"codice_costruttore", codiceCostruttore}});
    } else if (marca.at(0, "codice_costruttore").asString() != codiceCostruttore) {
        db().exec("UPDATE marche_x_articolo SET codice_costruttore = :codice_costruttore"
                  " WHERE codice_marca = :codice_marca AND codice_articolo = :codice_articolo",
                  {{"codice_costruttore", codiceCostruttore},
                   {"codice_marca", codiceMarca},
                   {"codice_articolo", codiceArticolo}});
    }

    const RowSet fornitore = db().query(
        "SELECT codice_articolo_fornitore FROM articoli_x_fornitore"
        " WHERE codice_marca = :codice_marca AND codice_articolo = :codice_articolo"
        "   AND codice_soggetto = :codice_soggetto",
        {{"codice_marca", codiceMarca},
         {"codice_articolo", codiceArticolo},
         {"codice_soggetto", codiceSoggetto}});
    if (fornitore.isEmpty()) {
        db().exec("INSERT INTO articoli_x_fornitore (codice_articolo, codice_marca, codice_soggetto,"
                  " codice_articolo_fornitore, descrizione_articolo_fornitore)"
                  " VALUES (:codice_articolo, :codice_marca, :codice_soggetto,"
                  " :codice_articolo_fornitore, :descrizione_articolo_fornitore)",
                  {{"codice_articolo", codiceArticolo},
                   {"codice_marca", codiceMarca},
                   {"codice_soggetto", codiceSoggetto},
                   {"codice_articolo_fornitore", codiceArticoloFornitore},
                   {"descrizione_articolo_fornitore", descrizioneArticoloFornitore}});
    } else if (fornitore.at(0, "codice_articolo_fornitore").asString() != codiceArticoloFornitore) {
        db().exec("UPDATE articoli_x_fornitore SET codice_articolo_fornitore = :codice_articolo_fornitore"
                  " WHERE codice_marca = :codice_marca AND codice_articolo = :codice_articolo"
                  "   AND codice_soggetto = :codice_soggetto",
                  {{"codice_articolo_fornitore", codiceArticoloFornitore},
                   {"codice_marca", codiceMarca},
                   {"codice_articolo", codiceArticolo},
                   {"codice_soggetto", codiceSoggetto}});
    }
}

}  // namespace KvaDBUtils
