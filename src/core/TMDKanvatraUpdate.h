#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>

// Update check, database upgrade and program update against the update
// server (protocol, digest convention and lock rules: core/Aggiornamenti.h).
//
// Digest convention: each script and the setup has its SHA-256 published at
// its own address plus the query item "digest=1", as 64 hexadecimal
// characters (a `sha256sum` line is accepted); a file that does not match is
// neither run nor started, and the user is told.

// The two answers of one update check: the versions the update server
// publishes for the program and for the database of the own company.
struct RispostaControlloAggiornamenti {
    QString versioneProgramma;
    QString versioneDB;
};

// One check: the two version requests and nothing else. It never touches the
// connection; the answers go to the main thread, and the thread waits until
// they have been handled (which may include a whole database upgrade).
class TCheckUpdateThread : public QThread {
    Q_OBJECT
public:
    TCheckUpdateThread(const QString& indirizzoBase, const QString& codiceAzienda);
    RispostaControlloAggiornamenti Risposta;

signals:
    // Emitted from the thread when at least one answer is not empty.
    void RispostaPronta();
    // Emitted from the thread when a request failed (no server, an HTTP error).
    void ControlloFallito(const QString& errore);

protected:
    void run() override;

private:
    QString indirizzoBase_;
    QString codiceAzienda_;
};

// The update data module: the background check of the program and database
// versions, the database upgrade and the program update. One instance,
// created at start-up.
class TMDKanvatraUpdate : public QObject {
    Q_OBJECT
public:
    using GestoreRisposta = std::function<void(const RispostaControlloAggiornamenti&)>;
    using GestoreErrore = std::function<void(const QString& errore)>;

    explicit TMDKanvatraUpdate(QObject* owner = nullptr);
    ~TMDKanvatraUpdate() override;

    // Starts a check in the background against the data module's update
    // address, for its own company; the answers go to `risposta` on the main
    // thread, or to ConfrontaVersioni when it is empty. Two empty answers end
    // the check without a word; a network or HTTP error goes to `errore` on
    // the main thread, and without one only to the exception log. Without an
    // update address nothing is asked: `errore` gets IndirizzoNonConfigurato
    // at once, and without one nothing happens at all.
    inline static const QString IndirizzoNonConfigurato =
        QStringLiteral("Nessun indirizzo di aggiornamento configurato (Kanvatra.INI, [UPDATE] Update URL)");
    void ControllaAggiornamenti(const QString& versioneProgramma, const QString& versioneDB,
                                GestoreRisposta risposta = {}, GestoreErrore errore = {});

    // The standard handling of the answers: offers the database upgrade, then
    // (not on a development machine) the program update.
    void ConfrontaVersioni(const RispostaControlloAggiornamenti& risposta);

    // Downloads, checks and runs the scripts from `da` to `a` under the
    // upgrade lock; each script applies whole or not at all, and the first
    // failure stops the upgrade with a message. True when every script ran.
    bool AggiornaDatabase(const QString& da, const QString& a);

    // Downloads the setup, writes it as a new file of the user's private
    // folder (CartellaSetup), checks the digest and the signature (over name,
    // published version and bytes) on the file as written, refuses a signed
    // version not above VersioneProgramma, makes
    // it executable and starts it from there; raises EKvaError on any failure
    // (a link or a folder of another user in place of the private folder
    // included). The program is ended by the caller.
    void ScaricaSetup();

    // Starts `file`; with `richiedeDiritti` through pkexec when it exists,
    // waiting for it so that a refused authorisation is known. A refusal or
    // a failed start raises EKvaError.
    static void EseguiComeAmministratore(const QString& file, const QStringList& parametri, bool richiedeDiritti);
    // The setup needs rights when the program's own folder is not writable.
    static bool SetupRichiedeDiritti();
    // A development machine (environment KANVATRA_SVILUPPO set) is never
    // offered a program update.
    static bool MacchinaDiSviluppo();
    // The user's own folder (mode 0700) that the setup is written into.
    static QString CartellaSetup();

    // Ends the program after a started program update (tests replace it).
    std::function<void()> TerminaProgramma;

    // The versions of the last check started.
    QString VersioneProgramma;
    QString VersioneDB;
    int ControlliAvviati() const { return controlliAvviati_; }

signals:
    // Each text and bar position shown in the progress window.
    void Avanzamento(const QString& testo, int posizione);
    // The setup has been written and closed; its digest is checked next.
    void SetupScritto(const QString& percorso);

private:
    bool superaBlocco();
    void aggiornaProgramma();
    void mostraAvanzamento(const QString& testo, int posizione);
    void nascondiAvanzamento();
    void avanzamentoDownload(qint64 ricevuti, qint64 totale);

    int controlliAvviati_ = 0;
    qint64 dimensioneAttesa_ = -1;
};

// The one instance (nullptr until start-up creates it).
extern TMDKanvatraUpdate* MDKanvatraUpdate;
