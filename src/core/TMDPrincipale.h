#pragma once
#include <functional>
#include "db/Connection.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>

// Settings of the unit, read when the data module is created or at login.
namespace ModuloPrincipale {
inline bool DebugMemo = false;                    // INI "Debug Memo"
inline QString StileKanvatra = "OFFICE11";        // INI "Kanvatra Style"; "FLAT" = flat look
inline bool ChiudiPerVersioneErrata = true;       // INI "Close For Mismatch Version"
extern const QString VersioneDBRichiesta;    // the newest migration (generated source)
inline bool ContabilitaAbilitata = false;         // configuration "Contabilita" / "Abilitata"
inline QStringList UtentiDiSistema;               // INI "Utenti Di Sistema" (comma separated)
inline const QString ChiaveProvvisoria = "999999999";   // key of a document never saved
}

// The main data module: the one database connection DB2, the settings of
// Kanvatra.INI and those read at connect time, the units of work, the trace
// log, and the application's exception handler.
class TMDPrincipale : public QObject {
    Q_OBJECT
public:
    // Reads Kanvatra.INI in `cartellaEseguibile` (the executable's folder by
    // default) and prepares DB2 without connecting.
    explicit TMDPrincipale(QObject* owner = nullptr, const QString& cartellaEseguibile = {});
    ~TMDPrincipale() override;

    Connection DB2;

    // Public fields other windows read.
    QString PercorsoEseguibile;          // ends with "/"
    bool DebugSQL = false;
    bool RicordaUtentePassword = false;
    QString OutStampa = "SERIALE";
    QString ComPortStampa = "COM1";
    QString Lingua = "it";
    bool GestioneNC = false;
    bool GestioneSN = false;
    int NDecimali = 5;
    QString FormatoDisplay;
    QString CodiceIvaCorrente;
    Decimal AliquotaIvaCorrente;
    QString FtpHost;
    int FtpPorta = 21;
    QString FtpUtente;
    QString FtpPassword;
    QString UltimiTasti;
    QString TestoSequenzaTasti;
    int EmailMethod = 0;
    QString WebServerIp;
    QString UpdateUrl;                   // ends with "/"; empty when the INI names no update server
    QString CodiceAzienda;               // own company's codice_soggetto (trimmed)

    static const QString FormatoDisplayPredefinito;

    // Connection.
    bool Connetti(const QString& utente, const QString& password, const QString& host,
                  const QString& database, const QString& porta);
    void SalvaImpostazioniDatabase();
    void Disconnetti();
    // Runs after every successful connect (also when the connection was opened
    // directly on DB2, e.g. by tests, through ImpostaConnessione).
    void DB2AfterConnect();
    // Reads the own company (queryAzienda, CodiceAzienda) and its parameters
    // (queryLoghi, GestioneNC) again, as after a change of the company.
    void RiapriAzienda();
    // Where the company's logos are written for the documents: "../images/azienda/"
    // beside the program's folder.
    QString CartellaImmagini() const;

    // Units of work on DB2.
    void ZStartTransaction();
    void ZCommit();
    void ZRollback();

    // Configuration.
    QString LeggiConfigurazione(const QString& categoria, const QString& chiave);
    QString LeggiConfigurazioneDef(const QString& categoria, const QString& chiave,
                                   const QString& predefinito);
    void LeggiConfigurazioneFTP();

    bool IsUtenteDiSistema() const;
    bool IsSuperUser() const { return superUser_; }
    void AnnullaQueryInCorso() noexcept;
    bool CheckGestioneAllestimenti();
    bool VincoloDiMagazzino(int idOrdineCliente);

    QString GetCartellaReport() const;
    QString GetCartellaReportLocali() const;
    QString GetCartellaReportDB() const;

    // Daily trace log "Kanvatra_YYYYMMDD.log" in the user's private folder
    // "log" of the cache (made 0700), created 0600 and never through a link
    // or into a file of another user; what cannot be written raises EKvaError.
    void ScriviLog(int livello, const QString& classe, const QString& metodo,
                   const QString& messaggio);
    static QString PercorsoLogGiornaliero(const QDate& giorno);
    static QString PercorsoSqlTrace();

    void ApplicaStile();

    // The application-wide handler: database errors through MostraErroreDB,
    // anything else as "Errore" with Ok.
    void ApplicationException(const std::exception_ptr& eccezione);

    // The file name of the running program, which selects the edition.
    QString NomeEseguibile;
    // The account of the open connection (session_user), read at connect.
    QString UtenteConnesso;
    // Host, database and port of Kanvatra.INI, replaced by each login.
    const ParametriConnessione& ParametriDatabase() const { return parametriIni_; }
    // The own company (with fiscal address, banks and its configuration row)
    // and the company parameters' logo checksums, read at connect.
    RowSet queryAzienda;
    RowSet queryLoghi;
    bool StileFlat() const { return stileFlat_; }

    // One line of the trace log, as ScriviLog writes it: control characters
    // (what a terminal sends is traced) are written as escapes, and so the
    // backslash is doubled, so that no text breaks or fakes a line.
    static QString RigaLog(const QDateTime& quando, int livello, const QString& classe,
                           const QString& metodo, const QString& messaggio);

private:
    void leggiIni();
    QString valoreImpostazione(const QString& chiave);
    void aggiornaLoghi();
    void mostraErroreDatabase(const EDatabaseError& e);

    ParametriConnessione parametriIni_;
    bool connessioneConsentita_ = false;
    bool stileFlat_ = false;
    bool superUser_ = false;
    QString md5LogoAzienda_;
    QString md5LogoEnte_;
};

// The one instance, created first at start-up.
extern TMDPrincipale* MDPrincipale;

// Runs a handler as an action runs: an error goes to the application-wide
// handler (rethrown when there is no data module, as in tests without one).
void eseguiGestito(const std::function<void()>& f);

// The program's connection (MDPrincipale->DB2); EKvaError "Modulo dati non
// disponibile" when there is no data module.
Connection& ConnessionePrincipale();
