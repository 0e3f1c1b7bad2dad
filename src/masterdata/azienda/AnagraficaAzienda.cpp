/*
 * Loads, completes and saves the company's own record, a row of clienti_fornitori with its
 * addresses, contacts and banks, plus the two logos used in reports. carica finds the company
 * through the configuration table and prepares a blank record with nuovaAzienda when there is
 * none. The save is split into parts: their scrivi steps work on the database in a unit of work,
 * and conferma follows the commit, which is when the logo files are written. The rules for detail
 * rows are delegated to the soggetti functions.
 */
#include "masterdata/azienda/AnagraficaAzienda.h"
#include "core/report/LogoReport.h"
#include "db/Errors.h"
#include <QDir>
#include <QFile>

QString DatiAzienda::codice() const {
    return azienda.rowCount() > 0 ? azienda.at(0, "codice_soggetto").asString() : QString();
}

namespace azienda {

namespace {

bool anagraficaTestoVuoto(const QVariant& v) { return Campo(v).asString().trimmed().isEmpty(); }

// Truncate means empty data leaves an empty file behind, so a removed logo does not survive from
// an earlier save. A write shorter than the data counts as a failure.
bool anagraficaScriviFile(const QString& percorso, const QByteArray& dati) {
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(dati) == dati.size();
}

// An emptied image is turned into null, so the database column is cleared instead of holding a
// value of zero bytes.
QVariant anagraficaByteONull(const QVariant& v) {
    const QByteArray b = Campo(v).asBytes();
    return b.isEmpty() ? QVariant() : QVariant(b);
}

}  // namespace

QString messaggioAziendaMancante() {
    return QStringLiteral("Attenzione: Non è stata definita correttamente l'Anagrafica Aziendale\r"
                          "(Manca il Parametro con Categoria='Azienda' in sys_config_kanvatra)\r"
                          "Contattare l'amministratore di Sistema");
}

// The inner join also requires the configured code to exist in clienti_fornitori. A parameter
// naming an unknown subject therefore gives the same null result as a missing parameter.
QString codiceConfigurato(Connection& db) {
    // Any sub-category names the company: only category and key count here.
    const RowSet rs = db.query("SELECT codice_soggetto FROM clienti_fornitori"
                               "  INNER JOIN sys_config_kanvatra ON (codice_soggetto=value)"
                               " WHERE categoria='Azienda' "
                               "  AND key='Codice' ");
    return rs.isEmpty() ? QString() : rs.at(0, "codice_soggetto").asString();
}

RowSet leggiAzienda(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM clienti_fornitori WHERE codice_soggetto=:codice_soggetto",
                    {{"codice_soggetto", codice}});
}

bool carica(Connection& db, DatiAzienda& d) {
    const QString codice = codiceConfigurato(db);
    // The null string from codiceConfigurato selects the new-company path. Returning false tells
    // the caller that d holds a blank record, not a stored one.
    if (codice.isNull()) {
        nuovaAzienda(db, d);
        return false;
    }
    d.nuova = false;
    d.azienda = leggiAzienda(db, codice);
    d.indirizzi = leggiIndirizzi(db, codice);
    d.contatti = leggiContatti(db, codice);
    // The flag records the filter used for the banks and has to agree with the true passed to
    // leggiBanche on the next line.
    d.soloBancheAttive = true;
    d.banche = leggiBanche(db, codice, true);
    return true;
}

void nuovaAzienda(Connection& db, DatiAzienda& d) {
    d.nuova = true;
    // Reading without a code gives the row set its columns, which the setValue calls below address
    // by name.
    d.azienda = leggiAzienda(db, QString());
    const int r = d.azienda.appendRow();
    d.azienda.setValue(r, "cliente", false);
    d.azienda.setValue(r, "fornitore", false);
    d.azienda.setValue(r, "prefisso_piva", QStringLiteral("IT"));
    d.azienda.setValue(r, "non_soggetto_iva", false);
    d.soloBancheAttive = true;
    d.banche = leggiBanche(db, QString(), true);
    d.indirizzi = leggiIndirizzi(db, QString());
    d.contatti = leggiContatti(db, QString());
    // Comes after indirizzi has been read, because that assignment would discard a row added
    // earlier. The code passed here is still empty: no codice_soggetto has been set on the new
    // row.
    soggetti::aggiungiSedeLegale(db, d.indirizzi, d.codice());
}

int aggiungiIndirizzo(Connection& db, DatiAzienda& d) {
    const int r = d.indirizzi.appendRow();
    valoriNuovoIndirizzo(db, d, r);
    return r;
}

// Works on a row that already exists, so a row appended by other means gets the same defaults as
// one from aggiungiIndirizzo.
void valoriNuovoIndirizzo(Connection& db, DatiAzienda& d, int riga) {
    soggetti::valoriNuovoIndirizzo(db, d.indirizzi, riga, d.codice());
}

int aggiungiContatto(DatiAzienda& d, const QVariant& serialeIndirizzo) {
    const int r = d.contatti.appendRow();
    valoriNuovoContatto(d, r, serialeIndirizzo);
    return r;
}

void valoriNuovoContatto(DatiAzienda& d, int riga, const QVariant& serialeIndirizzo) {
    soggetti::valoriNuovoContatto(d.contatti, riga, serialeIndirizzo, d.codice());
}

int aggiungiBanca(DatiAzienda& d) {
    const int r = d.banche.appendRow();
    valoriNuovaBanca(d, r);
    return r;
}

void valoriNuovaBanca(DatiAzienda& d, int riga) {
    // The role is fixed to Cliente, so the company's banks take the defaults that soggetti gives
    // to a customer's banks.
    soggetti::valoriNuovaBanca(d.banche, riga, d.codice(), soggetti::Ruolo::Cliente);
}

void validaTestata(const DatiAzienda& d, const QVariant& regimeFiscale) {
    // The code is checked first, so when both values are missing only the code is reported. Spaces
    // alone count as missing in either value.
    if (d.codice().trimmed().isEmpty()) throw EKvaValidation("Errore: Codice Azienda Mancante");
    if (anagraficaTestoVuoto(regimeFiscale)) throw EKvaValidation("Errore: Inserire Regime Fiscale Valido");
}

// The update and the delete look for the row by the OLD_ value, because the code itself can be
// edited: changing C01 to C02 sets C02 on the row still stored as C01.
UpdateSql sqlAzienda() {
    return {"INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, partita_iva, sito_web, codice_fiscale,"
            " email, cliente, fornitore, prefisso_piva, descrizione_soggetto_iva, pec)"
            " VALUES (:codice_soggetto, :nome_soggetto, :partita_iva, :sito_web, :codice_fiscale,"
            " :email, :cliente, :fornitore, :prefisso_piva, :descrizione_soggetto_iva, :pec)",
            "UPDATE clienti_fornitori SET codice_soggetto = :codice_soggetto, nome_soggetto = :nome_soggetto,"
            " partita_iva = :partita_iva, sito_web = :sito_web, codice_fiscale = :codice_fiscale, email = :email,"
            " cliente = :cliente, fornitore = :fornitore, prefisso_piva = :prefisso_piva,"
            " descrizione_soggetto_iva = :descrizione_soggetto_iva, pec = :pec"
            " WHERE codice_soggetto = :OLD_codice_soggetto",
            "DELETE FROM clienti_fornitori WHERE codice_soggetto = :OLD_codice_soggetto"};
}

gestione::ParteSalvataggio parteAzienda(DatiAzienda& d, std::function<QVariant()> regimeFiscale) {
    // The lambdas below hold this pointer, so the DatiAzienda object must live as long as the
    // returned part.
    DatiAzienda* dati = &d;
    gestione::ParteSalvataggio p = gestione::parteRowSet("azienda", &d.azienda, sqlAzienda());
    // Without a regimeFiscale function the check receives an empty value, which counts as missing
    // and refuses the save. The function is called at validation time, so it gives the value
    // current at the save.
    p.valida = [dati, regimeFiscale] { validaTestata(*dati, regimeFiscale ? regimeFiscale() : QVariant()); };
    // The row set's own write is set aside here, so that the replacement can run it after the
    // configuration call.
    auto scriviRiga = p.scrivi;
    p.scrivi = [scriviRiga](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // The configuration row is the installer's: pointed at the code, never created.
        uow.db().exec("SELECT * FROM imposta_codice_azienda(:codice_azienda)",
                      {{"codice_azienda", chiavi.value("codice_soggetto")}});
        // The row is written second. The configuration call above takes codice_soggetto from
        // chiavi, so the key must already be there when this part starts.
        scriviRiga(uow, chiavi);
    };
    // The configuration may point elsewhere even when the row is unchanged.
    p.modificata = nullptr;
    // nuova is cleared only here, after the commit, so a save that fails leaves the record still
    // marked as new.
    p.conferma = [dati] {
        dati->azienda.commitUpdates();
        dati->nuova = false;
    };
    return p;
}

gestione::ParteSalvataggio parteBanche(DatiAzienda& d) { return soggetti::parteBanche(d.banche); }

gestione::ParteSalvataggio parteIndirizziContatti(DatiAzienda& d) {
    return soggetti::parteIndirizziContatti(d.indirizzi, d.contatti);
}

gestione::ParteSalvataggio parteLoghi(RowSet* parametri, std::function<QString()> cartella) {
    // Carries the image bytes from scrivi to conferma. It is shared because both lambdas outlive
    // this function and must see the same pair.
    auto scritti = std::make_shared<std::pair<QByteArray, QByteArray>>();
    gestione::ParteSalvataggio p;
    p.nome = "loghi";
    p.scrivi = [parametri, scritti](UnitOfWork& uow, gestione::ChiaviRecord&) {
        // With no row in parametri both values stay null, and the update clears both logo columns.
        // parametri itself is dereferenced unchecked, so it must not be null.
        const QVariant logo =
            parametri->rowCount() > 0 ? anagraficaByteONull(parametri->value(0, "logo_azienda")) : QVariant();
        const QVariant ente = parametri->rowCount() > 0
                                  ? anagraficaByteONull(parametri->value(0, "logo_ente_certificatore"))
                                  : QVariant();
        // The table holds the one company row.
        uow.db().exec("UPDATE parametri_aziendali"
                      " SET logo_azienda = :logo,"
                      "     logo_ente_certificatore = :logo_ente",
                      {{"logo", logo}, {"logo_ente", ente}});
        *scritti = {logo.toByteArray(), ente.toByteArray()};
    };
    // The files follow what was committed; a folder that cannot be made
    // leaves them to the next start, which writes them from the database.
    p.conferma = [scritti, cartella] {
        // Uses the bytes put aside by scrivi instead of reading parametri again, so later edits in
        // the row set cannot reach the files. Without a cartella function no file is written.
        if (cartella) scriviFileLoghi(cartella(), scritti->first, scritti->second);
    };
    return p;
}

bool scriviFileLoghi(const QString& cartella, const QByteArray& logo, const QByteArray& logoEnte) {
    // mkpath also succeeds when the folder already exists, so only an empty path or a folder that
    // cannot be created stops here.
    if (cartella.isEmpty() || !QDir().mkpath(cartella)) return false;
    const QDir dir(cartella);
    // Both results are stored before they are combined, so a failure on the first logo does not
    // keep the second from being written.
    const bool a = anagraficaScriviFile(dir.filePath(logoReport::FileLogoAzienda), logo);
    const bool b = anagraficaScriviFile(dir.filePath(logoReport::FileLogoEnte), logoEnte);
    return a && b;
}

// For code C01 and name Alfa the result is "Anagrafica Azienda: C01 Alfa"; without a row both
// parts are empty.
QString didascalia(const DatiAzienda& d) {
    const QString nome = d.azienda.rowCount() > 0 ? d.azienda.at(0, "nome_soggetto").asString() : QString();
    return QStringLiteral("Anagrafica Azienda: ") + d.codice() + QLatin1Char(' ') + nome;
}

bool edizioneControlloAccessi(const QString& nomeEseguibile) {
    // The match is exact and case-sensitive on the bare file name, so a full path or a lower-case
    // spelling gives false.
    return nomeEseguibile == QLatin1String("Portiva") || nomeEseguibile == QLatin1String("Portiva.exe");
}

}  // namespace azienda
