#include "masterdata/azienda/AnagraficaAzienda.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <utility>
#include <vector>

QString DatiAzienda::codice() const {
    return azienda.rowCount() > 0 ? azienda.at(0, "codice_soggetto").asString() : QString();
}

namespace azienda {

namespace {

bool anagraficaTestoVuoto(const QVariant& v) { return Campo(v).asString().trimmed().isEmpty(); }

bool anagraficaScriviFile(const QString& percorso, const QByteArray& dati) {
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(dati) == dati.size();
}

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

RowSet leggiIndirizzi(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM clienti_fornitori_indirizzi WHERE codice_soggetto=:codice_soggetto"
                    " ORDER BY flag_indirizzo_fiscale DESC, seriale_indirizzi",
                    {{"codice_soggetto", codice}});
}

RowSet leggiContatti(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM clienti_fornitori_contatti WHERE codice_soggetto=:codice_soggetto"
                    " ORDER BY settore_aziendale, contatto",
                    {{"codice_soggetto", codice}});
}

RowSet leggiBanche(Connection& db, const QString& codice, bool soloAttive) {
    if (soloAttive)
        return db.query("SELECT * FROM banche_x_clienti_fornitori WHERE codice_soggetto=:codice_soggetto"
                        " AND NOT obsoleta ORDER BY id_banca",
                        {{"codice_soggetto", codice}});
    return db.query("SELECT * FROM banche_x_clienti_fornitori WHERE codice_soggetto=:codice_soggetto"
                    " ORDER BY id_banca",
                    {{"codice_soggetto", codice}});
}

bool carica(Connection& db, DatiAzienda& d) {
    const QString codice = codiceConfigurato(db);
    if (codice.isNull()) {
        nuovaAzienda(db, d);
        return false;
    }
    d.nuova = false;
    d.azienda = leggiAzienda(db, codice);
    d.indirizzi = leggiIndirizzi(db, codice);
    d.contatti = leggiContatti(db, codice);
    d.soloBancheAttive = true;
    d.banche = leggiBanche(db, codice, true);
    return true;
}

void nuovaAzienda(Connection& db, DatiAzienda& d) {
    d.nuova = true;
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
    const int sede = aggiungiIndirizzo(db, d);
    d.indirizzi.setValue(sede, "tipo_indirizzo", QStringLiteral("SEDE LEGALE"));
    d.indirizzi.setValue(sede, "flag_indirizzo_fiscale", true);
}

int aggiungiIndirizzo(Connection& db, DatiAzienda& d) {
    const int r = d.indirizzi.appendRow();
    valoriNuovoIndirizzo(db, d, r);
    return r;
}

void valoriNuovoIndirizzo(Connection& db, DatiAzienda& d, int riga) {
    if (d.indirizzi.value(riga, "seriale_indirizzi").isNull())
        d.indirizzi.setValue(riga, "seriale_indirizzi", KvaDBUtils::GetNextId(db, "clienti_fornitori_indirizzi", 0));
    d.indirizzi.setValue(riga, "codice_soggetto", d.codice());
    d.indirizzi.setValue(riga, "flag_indirizzo_fiscale", false);
}

int aggiungiContatto(DatiAzienda& d, const QVariant& serialeIndirizzo) {
    const int r = d.contatti.appendRow();
    valoriNuovoContatto(d, r, serialeIndirizzo);
    return r;
}

void valoriNuovoContatto(DatiAzienda& d, int riga, const QVariant& serialeIndirizzo) {
    if (d.contatti.value(riga, "seriale_indirizzi").isNull())
        d.contatti.setValue(riga, "seriale_indirizzi", serialeIndirizzo);
    d.contatti.setValue(riga, "codice_soggetto", d.codice());
}

int aggiungiBanca(DatiAzienda& d) {
    const int r = d.banche.appendRow();
    valoriNuovaBanca(d, r);
    return r;
}

void valoriNuovaBanca(DatiAzienda& d, int riga) {
    d.banche.setValue(riga, "codice_soggetto", d.codice());
    d.banche.setValue(riga, "default_cliente", true);
    d.banche.setValue(riga, "default_fornitore", false);
    d.banche.setValue(riga, "obsoleta", false);
}

bool indirizzoEliminabile(const RowSet& indirizzi, int riga) {
    return riga >= 0 && riga < indirizzi.rowCount() && !indirizzi.at(riga, "flag_indirizzo_fiscale").asBoolean();
}

void validaBanca(const RowSet& banche, int riga) {
    if (anagraficaTestoVuoto(banche.value(riga, "abi"))) throw EKvaValidation("Errore: Inserire il codice ABI della banca");
    if (anagraficaTestoVuoto(banche.value(riga, "cab"))) throw EKvaValidation("Errore: Inserire il codice CAB della banca");
    if (!codiceBancaValido(banche.at(riga, "abi").asString())) throw EKvaValidation("Valore ABI errato");
    if (!codiceBancaValido(banche.at(riga, "cab").asString())) throw EKvaValidation("Valore CAB errato");
}

void validaBanche(const RowSet& banche) {
    for (int i = 0; i < banche.rowCount(); ++i)
        if (banche.stato(i) != RowSet::Stato::Invariata) validaBanca(banche, i);
}

bool codiceBancaValido(const QString& valore) {
    static const QRegularExpression cinqueCifre(QStringLiteral("^\\d{5}$"));
    return valore.isEmpty() || cinqueCifre.match(valore).hasMatch();
}

void validaContatti(const RowSet& contatti) {
    for (int i = 0; i < contatti.rowCount(); ++i)
        if (anagraficaTestoVuoto(contatti.value(i, "contatto")))
            throw EKvaValidation(QStringLiteral("Errore: Contatto non assegnato nella riga: ") + QString::number(i + 1) +
                                 QStringLiteral(" dei contatti"));
}

void validaTestata(const DatiAzienda& d, const QVariant& regimeFiscale) {
    if (d.codice().trimmed().isEmpty()) throw EKvaValidation("Errore: Codice Azienda Mancante");
    if (anagraficaTestoVuoto(regimeFiscale)) throw EKvaValidation("Errore: Inserire Regime Fiscale Valido");
}

QString senzaPrefisso(const QString& testo, const QString& prefisso) {
    return testo.startsWith(prefisso, Qt::CaseSensitive) ? testo.mid(prefisso.size()) : testo;
}

bool partitaIvaValida(const QString& valore) {
    static const QRegularExpression cifre(QStringLiteral("^\\d+$"));
    return valore.isEmpty() || cifre.match(valore).hasMatch();
}

bool capValido(const QString& valore) {
    static const QRegularExpression cinqueCifre(QStringLiteral("^\\d{5}$"));
    return valore.isEmpty() || cinqueCifre.match(valore).hasMatch();
}

void numeraBanche(Connection& db, RowSet& banche) {
    for (int i = 0; i < banche.rowCount(); ++i) {
        if (banche.value(i, "id_banca").isNull())
            banche.setValue(i, "id_banca", db.scalarValue("SELECT nextval('id_banca_seq')"));
        if (banche.value(i, "riba_accredito_immediato").isNull()) banche.setValue(i, "riba_accredito_immediato", false);
    }
}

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

UpdateSql sqlBanche() {
    return {"INSERT INTO banche_x_clienti_fornitori (codice_soggetto, default_cliente, default_fornitore,"
            " conto_corrente, cin, abi, cab, paese, check_digit, bic_swift, nome_banca, nome_agenzia, indirizzo,"
            " citta, telefono, fax, id_banca, riba_accredito_immediato, cap, provincia, obsoleta)"
            " VALUES (:codice_soggetto, :default_cliente, :default_fornitore, :conto_corrente, :cin, :abi, :cab,"
            " :paese, :check_digit, :bic_swift, :nome_banca, :nome_agenzia, :indirizzo, :citta, :telefono, :fax,"
            " :id_banca, :riba_accredito_immediato, :cap, :provincia, coalesce(:obsoleta, false))",
            "UPDATE banche_x_clienti_fornitori SET codice_soggetto = :codice_soggetto,"
            " default_cliente = :default_cliente, default_fornitore = :default_fornitore,"
            " conto_corrente = :conto_corrente, cin = :cin, abi = :abi, cab = :cab, paese = :paese,"
            " check_digit = :check_digit, bic_swift = :bic_swift, nome_banca = :nome_banca,"
            " nome_agenzia = :nome_agenzia, indirizzo = :indirizzo, citta = :citta, telefono = :telefono,"
            " fax = :fax, id_banca = :id_banca, riba_accredito_immediato = :riba_accredito_immediato, cap = :cap,"
            " provincia = :provincia, obsoleta = coalesce(:obsoleta, false)"
            " WHERE id_banca = :OLD_id_banca",
            "DELETE FROM banche_x_clienti_fornitori WHERE id_banca = :OLD_id_banca"};
}

gestione::ParteSalvataggio parteAzienda(DatiAzienda& d, std::function<QVariant()> regimeFiscale) {
    DatiAzienda* dati = &d;
    gestione::ParteSalvataggio p = gestione::parteRowSet("azienda", &d.azienda, sqlAzienda());
    p.valida = [dati, regimeFiscale] { validaTestata(*dati, regimeFiscale ? regimeFiscale() : QVariant()); };
    auto scriviRiga = p.scrivi;
    p.scrivi = [scriviRiga](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // The configuration row is the installer's: pointed at the code, never created.
        uow.db().exec("UPDATE sys_config_kanvatra SET value=:codice_azienda"
                      " WHERE categoria='Azienda' "
                      "   AND sub_categoria='*'"
                      "   AND key='Codice'",
                      {{"codice_azienda", chiavi.value("codice_soggetto")}});
        scriviRiga(uow, chiavi);
    };
    // The configuration may point elsewhere even when the row is unchanged.
    p.modificata = nullptr;
    p.conferma = [dati] {
        dati->azienda.commitUpdates();
        dati->nuova = false;
    };
    return p;
}

gestione::ParteSalvataggio parteBanche(DatiAzienda& d) {
    DatiAzienda* dati = &d;
    gestione::ParteSalvataggio p = gestione::parteRowSet("banche", &d.banche, sqlBanche());
    p.valida = [dati] { validaBanche(dati->banche); };
    // Rows changed in memory take the company's code; the codes they had come
    // back when the save fails.
    auto codiciPrima = std::make_shared<std::vector<std::pair<int, QVariant>>>();
    auto scriviRighe = p.scrivi;
    p.scrivi = [dati, codiciPrima, scriviRighe](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        const QVariant codice = chiavi.value("codice_soggetto");
        codiciPrima->clear();
        for (int i = 0; i < dati->banche.rowCount(); ++i) {
            if (dati->banche.stato(i) == RowSet::Stato::Invariata) continue;
            const QVariant prima = dati->banche.value(i, "codice_soggetto");
            if (Campo(prima).asString() == Campo(codice).asString()) continue;
            codiciPrima->emplace_back(i, prima);
            dati->banche.setValue(i, "codice_soggetto", codice);
        }
        scriviRighe(uow, chiavi);
    };
    p.ripristina = [dati, codiciPrima] {
        for (const auto& [riga, codice] : *codiciPrima) dati->banche.setValue(riga, "codice_soggetto", codice);
        codiciPrima->clear();
    };
    auto confermaRighe = p.conferma;
    p.conferma = [codiciPrima, confermaRighe] {
        codiciPrima->clear();
        confermaRighe();
    };
    return p;
}

gestione::ParteSalvataggio parteIndirizziContatti(DatiAzienda& d) {
    DatiAzienda* dati = &d;
    auto codiceSalvato = std::make_shared<QVariant>();
    gestione::ParteSalvataggio p;
    p.nome = "indirizzi_contatti";
    p.valida = [dati] { validaContatti(dati->contatti); };
    p.scrivi = [dati, codiceSalvato](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        Connection& db = uow.db();
        *codiceSalvato = chiavi.value("codice_soggetto");
        const Params codice{{"codice_soggetto", *codiceSalvato}};
        db.exec("DELETE FROM clienti_fornitori_contatti WHERE codice_soggetto=:codice_soggetto", codice);
        db.exec("DELETE FROM clienti_fornitori_indirizzi WHERE codice_soggetto=:codice_soggetto", codice);
        const RowSet& ind = dati->indirizzi;
        for (int i = 0; i < ind.rowCount(); ++i)
            db.exec("INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi,"
                    " flag_indirizzo_fiscale, telefono, fax, indirizzo, cap, citta, provincia, stato, tipo_indirizzo)"
                    " VALUES (:codice_soggetto, :seriale_indirizzi, coalesce(:flag_indirizzo_fiscale, false),"
                    " :telefono, :fax, :indirizzo, :cap, :citta, :provincia, :stato, :tipo_indirizzo)",
                    {{"codice_soggetto", *codiceSalvato},
                     {"seriale_indirizzi", ind.value(i, "seriale_indirizzi")},
                     {"flag_indirizzo_fiscale", ind.value(i, "flag_indirizzo_fiscale")},
                     {"telefono", ind.value(i, "telefono")},
                     {"fax", ind.value(i, "fax")},
                     {"indirizzo", ind.value(i, "indirizzo")},
                     {"cap", ind.value(i, "cap")},
                     {"citta", ind.value(i, "citta")},
                     {"provincia", ind.value(i, "provincia")},
                     {"stato", ind.value(i, "stato")},
                     {"tipo_indirizzo", ind.value(i, "tipo_indirizzo")}});
        const RowSet& con = dati->contatti;
        for (int i = 0; i < con.rowCount(); ++i)
            db.exec("INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, seriale_indirizzi,"
                    " telefono, fax, email, cellulare, mansione, settore_aziendale, contatto_x_invio_fatture)"
                    " VALUES (:codice_soggetto, :contatto, :seriale_indirizzi, :telefono, :fax, :email,"
                    " :cellulare, :mansione, :settore_aziendale, coalesce(:contatto_x_invio_fatture, false))",
                    {{"codice_soggetto", *codiceSalvato},
                     {"contatto", con.value(i, "contatto")},
                     {"seriale_indirizzi", con.value(i, "seriale_indirizzi")},
                     {"telefono", con.value(i, "telefono")},
                     {"fax", con.value(i, "fax")},
                     {"email", con.value(i, "email")},
                     {"cellulare", con.value(i, "cellulare")},
                     {"mansione", con.value(i, "mansione")},
                     {"settore_aziendale", con.value(i, "settore_aziendale")},
                     {"contatto_x_invio_fatture", con.value(i, "contatto_x_invio_fatture")}});
    };
    p.conferma = [dati, codiceSalvato] {
        for (RowSet* righe : {&dati->indirizzi, &dati->contatti}) {
            for (int i = 0; i < righe->rowCount(); ++i)
                if (Campo(righe->value(i, "codice_soggetto")).asString() != Campo(*codiceSalvato).asString())
                    righe->setValue(i, "codice_soggetto", *codiceSalvato);
            righe->commitUpdates();
        }
    };
    p.annulla = [dati] {
        dati->indirizzi.cancelUpdates();
        dati->contatti.cancelUpdates();
    };
    // Rewritten at every save: a renamed company takes them along.
    return p;
}

gestione::ParteSalvataggio parteLoghi(RowSet* parametri, std::function<QString()> cartella) {
    auto scritti = std::make_shared<std::pair<QByteArray, QByteArray>>();
    gestione::ParteSalvataggio p;
    p.nome = "loghi";
    p.scrivi = [parametri, scritti](UnitOfWork& uow, gestione::ChiaviRecord&) {
        const QVariant logo = parametri->rowCount() > 0 ? anagraficaByteONull(parametri->value(0, "logo_azienda")) : QVariant();
        const QVariant ente =
            parametri->rowCount() > 0 ? anagraficaByteONull(parametri->value(0, "logo_ente_certificatore")) : QVariant();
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
        if (cartella) scriviFileLoghi(cartella(), scritti->first, scritti->second);
    };
    return p;
}

bool scriviFileLoghi(const QString& cartella, const QByteArray& logo, const QByteArray& logoEnte) {
    if (cartella.isEmpty() || !QDir().mkpath(cartella)) return false;
    const QDir dir(cartella);
    const bool a = anagraficaScriviFile(dir.filePath("logo.bmp"), logo);
    const bool b = anagraficaScriviFile(dir.filePath("logo_ente.bmp"), logoEnte);
    return a && b;
}

QString didascalia(const DatiAzienda& d) {
    const QString nome = d.azienda.rowCount() > 0 ? d.azienda.at(0, "nome_soggetto").asString() : QString();
    return QStringLiteral("Anagrafica Azienda: ") + d.codice() + QLatin1Char(' ') + nome;
}

bool edizioneControlloAccessi(const QString& nomeEseguibile) {
    return nomeEseguibile == QLatin1String("Portiva") || nomeEseguibile == QLatin1String("Portiva.exe");
}

}  // namespace azienda
