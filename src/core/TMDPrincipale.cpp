/*
 * Holds what the whole program shares: the database connection, the INI settings, the data of the
 * connected company, and the common handling of errors and log lines. The constructor reads the
 * INI file first, because the trace, the style and the default connection parameters come from it,
 * and then allows connections. Connetti saves the parameters, logs in and runs DB2AfterConnect and
 * LeggiConfigurazioneFTP, dropping the session again if either throws. The free functions and
 * callbacks reach the instance through the global MDPrincipale. Errors caught by eseguiGestito go
 * to ApplicationException, which rolls back a failed transaction before it shows anything.
 */
#include "core/TMDPrincipale.h"
#include "core/IniFile.h"
#include "core/KvaMessageDialog.h"
#include "core/PasswordSmtp.h"
#include "core/Stili.h"
#include "db/Segreti.h"
#include "shared_units/Email.h"
#include "shared_units/KvaDBUtils.h"
#include "shared_units/KvaUtilsFiles.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

// The constructor does not set this pointer, so whoever creates the module must assign it; the
// destructor clears it. Code that may run outside that span has to test it first, as the mail
// callbacks do.
TMDPrincipale* MDPrincipale = nullptr;

// Hands out a reference to the module's own connection, valid only as long as the module lives.
// Without a module it throws, so callers need no null test.
Connection& ConnessionePrincipale() {
    if (!MDPrincipale) throw EKvaError("Modulo dati non disponibile");
    return MDPrincipale->DB2;
}

const QString TMDPrincipale::FormatoDisplayPredefinito = QStringLiteral("€ #,##0.00######;-€ #,##0.00######");

namespace {

// Line breaks and every other control character as C escapes ("\n",
// "\x1B", "\u2028"), the backslash doubled.
QString mdEscape(const QString& testo) {
    // Upper-case hexadecimal, padded with zeros to at least `cifre` digits: 0x7 with 2 gives "07",
    // 0x2028 with 4 gives "2028".
    const auto esadecimale = [](char16_t u, int cifre) {
        return QString::number(u, 16).toUpper().rightJustified(cifre, u'0');
    };
    QString r;
    r.reserve(testo.size());
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        // Doubling the backslash keeps a typed "\n" (written "\\n") distinct from a real line
        // break (written "\n"). The named breaks must be tested before the category, since they
        // are control characters too and would otherwise come out as "\x0A" and the like.
        if (u == '\\') r += QStringLiteral("\\\\");
        else if (u == '\n') r += QStringLiteral("\\n");
        else if (u == '\r') r += QStringLiteral("\\r");
        else if (u == '\t') r += QStringLiteral("\\t");
        else if (c.category() == QChar::Other_Control) r += QStringLiteral("\\x") + esadecimale(u, 2);
        else if (c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            r += QStringLiteral("\\u") + esadecimale(u, 4);
        else r += c;
    }
    return r;
}

// The INI name is relative to PercorsoEseguibile; the other three stand in for keys the INI does
// not have.
const QString NomeIni = QStringLiteral("Kanvatra.INI");
const QString HostPredefinito = QStringLiteral("localhost");
const QString DatabasePredefinito = QStringLiteral("tornidelta");
const int PortaPredefinita = 5432;

// Adds a slash only when one is missing. An empty text becomes "/", so a caller for whom empty
// means "not configured" must test that before calling, as leggiIni does for the update address.
QString conSeparatore(QString cartella) {
    if (!cartella.endsWith('/')) cartella += '/';
    return cartella;
}

// The editions that keep the company logos and report folders up to date:
// the main program under its names of every platform; the access-control
// edition and any other name leave them alone.
bool edizionePrincipale(const QString& nomeEseguibile) {
    // The name is lowered before the suffix is cut, so "Kanvatra.EXE" and "kanvatra" both match;
    // the comparison is with the whole name, not a prefix.
    QString n = nomeEseguibile.toLower();
    if (n.endsWith(".exe")) n.chop(4);
    return n == "kanvatra" || n == "kanvatraone" || n == "kanvatra2006";
}

// Gives an empty text when the file cannot be opened; trimming removes the line end, so the result
// can be compared directly with a digest.
QString primaRigaFile(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

// Replaces the whole content. A file that cannot be opened is skipped and the caller is not told.
void scriviFile(const QString& percorso, const QByteArray& dati) {
    QFile f(percorso);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(dati);
}
}  // namespace

// The order matters: leggiIni needs PercorsoEseguibile, setTrace needs the DebugSQL that leggiIni
// reads, and ApplicaStile needs the style name from the same place.
TMDPrincipale::TMDPrincipale(QObject* owner, const QString& cartellaEseguibile) : QObject(owner) {
    setObjectName("MDPrincipale");
    PercorsoEseguibile = conSeparatore(cartellaEseguibile.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                    : cartellaEseguibile);
    NomeEseguibile = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    FormatoDisplay = FormatoDisplayPredefinito;
    leggiIni();
    DB2.setTrace(PercorsoSqlTrace(), DebugSQL);
    // Until this is set, Connetti returns false without touching the INI file or the server.
    connessioneConsentita_ = true;
    KvaDBUtils::impostaAvvisoErrore([](const QString& testo) {
        KvaMessageDialog::MessaggioDlg(testo, KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
    });
    // The mail layer reads the method when it sends: the configuration window
    // may change it while the program runs.
    posta::impostaAmbiente({
        [] { return MDPrincipale ? MDPrincipale->EmailMethod : 0; },
        []() -> Connection* { return MDPrincipale ? &MDPrincipale->DB2 : nullptr; },
        &passwordSmtp::Leggi,
        [](const QString& testo) {
            KvaMessageDialog::MostraMessaggio(testo, QCoreApplication::applicationName(), -1, KvaMessageDialog::Ok,
                                              false, QString());
        },
    });
    ApplicaStile();
    Lingua = "it";
}

// The global is cleared only when it points to this object, so destroying a second instance does
// not disconnect the rest of the program from the first.
TMDPrincipale::~TMDPrincipale() {
    if (MDPrincipale == this) MDPrincipale = nullptr;
}

// Reads each setting with a default, so a missing key still leaves a defined value. User and
// password are not read here; they arrive with the call to Connetti.
void TMDPrincipale::leggiIni() {
    const IniFile ini(PercorsoEseguibile + NomeIni);
    ParametriConnessione p;
    p.host = ini.leggi("DATABASE", "HostName", HostPredefinito);
    p.database = ini.leggi("DATABASE", "Database", DatabasePredefinito);
    p.porta = ini.leggiIntero("DATABASE", "Port", PortaPredefinita);
    parametriIni_ = p;
    OutStampa = ini.leggi("IMPOSTAZIONI STAMPA", "OUT_STAMPA", "SERIALE");
    ComPortStampa = ini.leggi("IMPOSTAZIONI STAMPA", "COMPORT_STAMPA", "COM1");
    RicordaUtentePassword = ini.leggiBool("IMPOSTAZIONI", "Ricorda Utente Password", false);
    ModuloPrincipale::DebugMemo = ini.leggiBool("IMPOSTAZIONI", "Debug Memo", false);
    DebugSQL = ini.leggiBool("IMPOSTAZIONI", "Debug SQL", false);
    ModuloPrincipale::StileKanvatra = ini.leggi("IMPOSTAZIONI", "Kanvatra Style", "OFFICE11");
    ModuloPrincipale::ChiudiPerVersioneErrata = ini.leggiBool("IMPOSTAZIONI", "Close For Mismatch Version", true);
    EmailMethod = ini.leggiIntero("IMPOSTAZIONI", "Email Method", 0);
    // The list outlives this object, so it is emptied first; otherwise a module built again would
    // add the same names twice. An entry of blanks is dropped: "anna, ,bruno" gives two names.
    ModuloPrincipale::UtentiDiSistema.clear();
    for (const QString& u : ini.leggi("IMPOSTAZIONI", "Utenti Di Sistema").split(',', Qt::SkipEmptyParts))
        if (!u.trimmed().isEmpty()) ModuloPrincipale::UtentiDiSistema << u.trimmed();
    WebServerIp = ini.leggi("CONNESSIONE WEB", "WEB_SERVER_IP", "127.0.0.1");
    // No update server is known unless the installation names one: without
    // it there is nothing to check.
    const QString indirizzoAggiornamenti = ini.leggi("UPDATE", "Update URL").trimmed();
    // Empty stays empty, which stands for "no update server"; anything else ends in a slash so
    // that a relative name can be appended.
    UpdateUrl = indirizzoAggiornamenti.isEmpty() ? QString() : conSeparatore(indirizzoAggiornamenti);
}

// ---- connection -------------------------------------------------------------

bool TMDPrincipale::Connetti(const QString& utente, const QString& password, const QString& host,
                             const QString& database, const QString& porta) {
    if (!connessioneConsentita_) return false;
    bool ok = false;
    const int numeroPorta = porta.trimmed().toInt(&ok);
    // Text that is not a whole number falls back to the default: " 5433 " gives 5433, while "" and
    // "abc" give 5432.
    parametriIni_.porta = ok ? numeroPorta : PortaPredefinita;
    parametriIni_.database = database;
    parametriIni_.host = host;
    // Saved before the login is tried, so the host, database and port typed last are kept even
    // when the login fails. User and password go only into the local copy below and never into the
    // INI file.
    SalvaImpostazioniDatabase();
    ParametriConnessione p = parametriIni_;
    p.utente = utente;
    p.password = password;
    try {
        DB2.connetti(p);
    } catch (const EDatabaseError& e) {
        // The user sees a fixed text; the server's message goes along as detail, with secrets
        // masked.
        KvaMessageDialog::MostraMessaggio("Impossibile Accedere\rUsername/Password Errati", "Errore", 2, 4, true,
                                          mascheraSegreti(e.messaggio()));
        return false;
    }
    try {
        // Both steps read tables with the new session. An exception from either means the session
        // is not usable, so it must not be left open.
        DB2AfterConnect();
        LeggiConfigurazioneFTP();
    } catch (const std::exception&) {
        // The account is good but the database cannot serve the program (no
        // schema, no rights on a table): a session whose set-up stopped half
        // way would fail later in a worse place. The error is shown while still
        // connected, so that its readable text can be looked up.
        ApplicationException(std::current_exception());
        Disconnetti();
        return false;
    }
    return true;
}

void TMDPrincipale::SalvaImpostazioniDatabase() {
    IniFile ini(PercorsoEseguibile + NomeIni);
    ini.scrivi("DATABASE", "HostName", parametriIni_.host);
    ini.scrivi("DATABASE", "Database", parametriIni_.database);
    ini.scriviIntero("DATABASE", "Port", parametriIni_.porta);
    ini.salva();
}

// Forgets who was connected and the administration flag. Values such as CodiceAzienda, NDecimali
// and the FTP settings stay as they were until the next connection reads them again.
void TMDPrincipale::Disconnetti() {
    DB2.disconnetti();
    UtenteConnesso.clear();
    superUser_ = false;
}

// Loads what depends on the session. Errors are left to Connetti, except for the display format,
// which has a usable default.
void TMDPrincipale::DB2AfterConnect() {
    // The name is taken from the server, not from what was typed, and is the key for the rights
    // lookup that follows.
    UtenteConnesso = DB2.scalar<QString>("SELECT session_user");
    superUser_ = DB2.scalar<bool>("SELECT proprieta_amministrazione FROM utenti_software WHERE nome_utente = :nome_utente",
                                  {{"nome_utente", UtenteConnesso}});
    RiapriAzienda();

    const QString nDecimali = valoreImpostazione("NDecimali");
    // Null means there is no row, hence 5. A row with an empty value is not null and converts to
    // 0, as does text that is not a number.
    NDecimali = nDecimali.isNull() ? 5 : nDecimali.trimmed().toInt();

    // A failure here costs only the format: the user is warned, the default is used and the
    // connection goes on.
    try {
        const QString formato = valoreImpostazione("FormatoDisplay");
        FormatoDisplay = formato.isNull() ? FormatoDisplayPredefinito : formato;
    } catch (const EDatabaseError&) {
        FormatoDisplay = FormatoDisplayPredefinito;
        KvaMessageDialog::MessaggioDlg("Impossibile reperire il formato, controllare le impostazioni", 3, 4);
    }

    // Newest first, so row 0 is the code in force now: of two codes begun three years and one year
    // ago, the latter is taken, and one beginning next month is left out. With no row, code and
    // rate are empty.
    const RowSet iva = DB2.query("SELECT codice_iva,iva FROM codici_iva WHERE in_vigore=true AND data_vigore <= NOW()"
                                 " ORDER BY data_vigore DESC");
    CodiceIvaCorrente = iva.isEmpty() ? QString() : iva.at(0, "codice_iva").asString();
    AliquotaIvaCorrente = iva.isEmpty() ? Decimal() : iva.at(0, "iva").asDecimal();

    // Has to come after RiapriAzienda, which fills queryLoghi and CodiceAzienda.
    if (edizionePrincipale(NomeEseguibile)) aggiornaLoghi();
}

void TMDPrincipale::RiapriAzienda() {
    // The configuration row holds the company's code. The address join is an inner one, so a
    // company without a fiscal address gives no row and an empty CodiceAzienda; the bank is
    // optional.
    queryAzienda = DB2.query(
        "SELECT cf.*, ind.*, b.*, c.* FROM clienti_fornitori cf"
        " JOIN clienti_fornitori_indirizzi ind ON ind.codice_soggetto = cf.codice_soggetto"
        " LEFT JOIN banche_x_clienti_fornitori b ON b.codice_soggetto = cf.codice_soggetto"
        " JOIN sys_config_kanvatra c ON cf.codice_soggetto = c.value"
        " WHERE ind.flag_indirizzo_fiscale = true AND c.categoria = 'Azienda'"
        " AND c.sub_categoria = '*' AND c.key = 'Codice'");
    CodiceAzienda = queryAzienda.isEmpty() ? QString() : queryAzienda.at(0, "codice_soggetto").asString().trimmed();
    // The server computes the digests, so the images themselves are not transferred just to see
    // whether they changed.
    queryLoghi = DB2.query(
        "SELECT gestione_nc, md5(logo_azienda) AS md5_logo_azienda,"
        " md5(logo_ente_certificatore) AS md5_logo_ente, anno_esercizio, sn_creati_in_produzione"
        " FROM parametri_aziendali");
    GestioneNC = !queryLoghi.isEmpty() && queryLoghi.at(0, "gestione_nc").asBoolean();
}

QString TMDPrincipale::CartellaImmagini() const { return PercorsoEseguibile + "../images/azienda/"; }

// The configuration row "Impostazioni" / "*" / key, matched exactly; a null
// text when there is no row.
QString TMDPrincipale::valoreImpostazione(const QString& chiave) {
    const RowSet rs = DB2.query("SELECT value FROM sys_config_kanvatra WHERE categoria = :categoria"
                                " AND sub_categoria = :sub_categoria AND key = :key",
                                {{"categoria", "Impostazioni"}, {"sub_categoria", "*"}, {"key", chiave}});
    if (rs.isEmpty()) return QString();
    const QString v = rs.at(0, "value").asString();
    // A stored null becomes an empty but non-null text, because callers use isNull to tell a
    // missing row from an empty value.
    return v.isNull() ? QString("") : v;
}

// Compares the digests of the database logos with those kept beside the local copies, and
// downloads the images only when one differs.
void TMDPrincipale::aggiornaLoghi() {
    if (queryLoghi.isEmpty()) return;
    const QString cartellaImmagini = CartellaImmagini();
    if (QFile::exists(cartellaImmagini + "logo.md5")) {
        md5LogoAzienda_ = primaRigaFile(cartellaImmagini + "logo.md5");
        md5LogoEnte_ = primaRigaFile(cartellaImmagini + "logo_ente.md5");
    }
    const QString md5Azienda = queryLoghi.at(0, "md5_logo_azienda").asString();
    const QString md5Ente = queryLoghi.at(0, "md5_logo_ente").asString();
    // When both match, nothing below runs, the creation of the report folder included.
    if (md5Azienda == md5LogoAzienda_ && md5Ente == md5LogoEnte_) return;
    md5LogoAzienda_ = md5Azienda;
    md5LogoEnte_ = md5Ente;
    // The image folder is not created here. Where it is missing, no file is written and the new
    // digests are remembered only in this object.
    if (QDir(cartellaImmagini).exists()) {
        scriviFile(cartellaImmagini + "logo.md5", md5Azienda.toUtf8() + "\n");
        scriviFile(cartellaImmagini + "logo_ente.md5", md5Ente.toUtf8() + "\n");
        const RowSet immagini = DB2.query("SELECT * FROM parametri_aziendali");
        if (!immagini.isEmpty()) {
            scriviFile(cartellaImmagini + "logo.bmp", immagini.at(0, "logo_azienda").asBytes());
            scriviFile(cartellaImmagini + "logo_ente.bmp", immagini.at(0, "logo_ente_certificatore").asBytes());
        }
    }
    const QString cartellaReport = PercorsoEseguibile + "../reports_personalizzati/" + CodiceAzienda;
    // Creates the missing parents too. The test is on the company's folder, so "Locali" is made
    // only together with it.
    if (!QDir(cartellaReport).exists()) QDir().mkpath(cartellaReport + "/Locali");
}

// ---- transactions -------------------------------------------------------------

void TMDPrincipale::ZStartTransaction() { DB2.startTransaction(); }
void TMDPrincipale::ZCommit() { DB2.commit(); }
void TMDPrincipale::ZRollback() { DB2.rollback(); }

// ---- configuration --------------------------------------------------------------

QString TMDPrincipale::LeggiConfigurazione(const QString& categoria, const QString& chiave) {
    // The called function takes the key before the category, the reverse of this method's own
    // order.
    return KvaDBUtils::GetValoreConfigurazione(DB2, chiave, categoria, "*");
}

QString TMDPrincipale::LeggiConfigurazioneDef(const QString& categoria, const QString& chiave,
                                              const QString& predefinito) {
    const QString v = LeggiConfigurazione(categoria, chiave);
    // An empty stored value counts as missing here, unlike in valoreImpostazione.
    return v.isEmpty() ? predefinito : v;
}

void TMDPrincipale::LeggiConfigurazioneFTP() {
    auto valore = [this](const char* chiave) {
        return KvaDBUtils::GetValoreConfigurazione(DB2, chiave, "Configurazione_FTP", "*");
    };
    const QString host = valore("indirizzo_server");
    // An asterisk stands for the host of the current database connection, so the FTP server can
    // follow the database without its own address.
    FtpHost = host == "*" ? DB2.parametri().host : host;
    const QString porta = valore("port");
    // Only an empty port gives 21, the standard FTP port; text that is not a number converts to 0.
    FtpPorta = porta.isEmpty() ? 21 : porta.toInt();
    FtpUtente = valore("user");
    FtpPassword = valore("psw");
}

bool TMDPrincipale::IsUtenteDiSistema() const {
    // Before DB2AfterConnect has run, or after Disconnetti, there is no confirmed name, so the one
    // in the connection parameters is used. The match is case-sensitive: "Anna" does not match
    // "anna".
    const QString utente = UtenteConnesso.isEmpty() ? DB2.parametri().utente : UtenteConnesso;
    return utente == "postgres" || ModuloPrincipale::UtentiDiSistema.contains(utente, Qt::CaseSensitive);
}

void TMDPrincipale::AnnullaQueryInCorso() noexcept { DB2.cancel(); }

bool TMDPrincipale::CheckGestioneAllestimenti() {
    return DB2.scalar<bool>("SELECT check_gestione_allestimenti()");
}

bool TMDPrincipale::VincoloDiMagazzino(int idOrdineCliente) {
    try {
        return DB2.scalar<bool>("SELECT flag_vincolo_di_magazzino FROM ordini_clienti WHERE id_ordine_cliente = :id",
                                {{"id", idOrdineCliente}});
    } catch (const EDatabaseError&) {
        // Replaces the server's error with a short text, so ApplicationException shows it as a
        // plain message and does not go through the database error lookup.
        throw EKvaError("Errore su campo vincolo di magazzino");
    }
}

QString TMDPrincipale::GetCartellaReport() const { return PercorsoEseguibile + "../reports/"; }

QString TMDPrincipale::GetCartellaReportLocali() const {
    return PercorsoEseguibile + "../reports_personalizzati/" + CodiceAzienda.trimmed() + "/Locali/";
}

QString TMDPrincipale::GetCartellaReportDB() const { return QStringLiteral("{{DB\\report_personalizzati}}"); }

// ---- logs -----------------------------------------------------------------------

QString TMDPrincipale::PercorsoLogGiornaliero(const QDate& giorno) {
    // One file a day, with year, month and day in that order so that names sort by date: 5 March
    // ends in "0305.log".
    return KvaUtilsFiles::CartellaPrivata("log") + "/Kanvatra_" + giorno.toString("yyyyMMdd") + ".log";
}

// Beside the daily log, in the user's private folder; none when it cannot be made.
QString TMDPrincipale::PercorsoSqlTrace() {
    try {
        return QDir(KvaUtilsFiles::CartellaPrivata(QStringLiteral("log"))).filePath("SQL_DEBUG_KANVATRA.log");
    } catch (const EKvaError&) {
        return {};
    }
}

QString TMDPrincipale::RigaLog(const QDateTime& quando, int livello, const QString& classe, const QString& metodo,
                               const QString& messaggio) {
    // Secrets are masked before escaping, so the masking sees the original text. Escaping then
    // keeps each record on one line. Semicolons are not escaped; the free message comes last, so
    // it can contain them without shifting the fields before it.
    return QStringList{quando.toString("yyyy-MM-dd HH:mm:ss.zzz"), QString::number(livello), mdEscape(classe),
                       mdEscape(metodo), mdEscape(mascheraSegreti(messaggio))}
        .join(';');
}

void TMDPrincipale::ScriviLog(int livello, const QString& classe, const QString& metodo, const QString& messaggio) {
    // Taken once for both file name and line, so a record written around midnight cannot land in
    // the file of another day.
    const QDateTime adesso = QDateTime::currentDateTime();
    const QString percorso = PercorsoLogGiornaliero(adesso.date());
    try {
        // A failure is raised again with the path added, so that the message tells which file
        // could not be written.
        KvaUtilsFiles::AccodaAFileProprio(percorso, (RigaLog(adesso, livello, classe, metodo, messaggio) + '\n').toUtf8());
    } catch (const EKvaError& e) {
        throw EKvaError("Impossibile scrivere il file di log " + percorso + ": " + e.messaggio());
    }
}

void TMDPrincipale::ApplicaStile() {
    // The styles are process-wide: a data module built again without FLAT
    // must find them as a fresh one would.
    stileFlat_ = ModuloPrincipale::StileKanvatra == "FLAT";
    Stili::impostaFlat(stileFlat_);
}

// ---- errors ---------------------------------------------------------------------

void TMDPrincipale::ApplicationException(const std::exception_ptr& eccezione) {
    // A unit of work left open by a failed statement can only be rolled back,
    // and until it is, the error lookup itself would fail on it.
    if (DB2.transazioneFallita()) {
        // A rollback that fails too is ignored: the error passed in is the one the user has to
        // see.
        try { DB2.rollback(); } catch (const std::exception&) {}
    }
    try {
        // Thrown again only to sort it by type. The database handler stands before the one for
        // EKvaError and the general one, so that such an error reaches the lookup of readable
        // texts.
        std::rethrow_exception(eccezione);
    } catch (const EAnnullaSilenzioso&) {
        // Stopped on purpose: the user has already been told, or needs not be.
    } catch (const EDatabaseError& e) {
        mostraErroreDatabase(e);
    } catch (const EKvaError& e) {
        KvaMessageDialog::MessaggioDlg(e.messaggio(), 2, 4);
    } catch (const std::exception& e) {
        KvaMessageDialog::MessaggioDlg(QString::fromUtf8(e.what()), 2, 4);
    } catch (...) {
        KvaMessageDialog::MessaggioDlg("Errore sconosciuto", 2, 4);
    }
}

// Tries the readable text from the database first and falls back to the server's text when that
// lookup itself raises a database error.
void TMDPrincipale::mostraErroreDatabase(const EDatabaseError& e) {
    try {
        KvaMessageDialog::MostraErroreDB(e);
    } catch (const EDatabaseError&) {
        // The readable texts live in the database itself: where they cannot be
        // read (a database without the schema, a lost connection) the server's
        // own text is all there is. Nothing was shown yet.
        QString testo;
        // When no text can be extracted, the whole server message is shown. The detail is masked
        // in either case.
        if (!KvaMessageDialog::EstraiTestoErrore(e.messaggio(), testo)) testo = e.messaggio();
        KvaMessageDialog::MostraMessaggio(testo.trimmed(), "Errore di Database", KvaMessageDialog::TipoErrore,
                                          KvaMessageDialog::Ok, true, mascheraSegreti(e.messaggio()));
    }
}

// Runs `f` and turns whatever it throws into a message, so the caller carries on as if it had
// returned; it gets no sign that `f` failed.
void eseguiGestito(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        // Without a module there is nothing to show the error with, so the same exception goes on
        // to the caller.
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}
