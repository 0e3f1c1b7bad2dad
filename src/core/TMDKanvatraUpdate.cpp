/*
 * Asks the update server for its program and database versions and, when the user agrees, upgrades
 * the database or downloads and starts a new setup. A worker thread fetches the two version texts
 * and hands them to ConfrontaVersioni, which deals with the database first and the program second.
 * Database scripts run one version after another under a lock held in the database, each checked
 * before it is executed. The setup is written to disk, checked there and launched, after which the
 * program ends itself. Both paths report through mostraAvanzamento, and dimensioneAttesa_ has to
 * be set to -1 before each download that shows its progress.
 */
#include "core/TMDKanvatraUpdate.h"
#include "core/Aggiornamenti.h"
#include "core/AggiornamentiHttp.h"
#include "core/FirmaAggiornamenti.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/Versioni.h"
#include "core/forms/TFormProgress.h"
#include "shared_units/KvaUtils.h"
#include "shared_units/KvaUtilsFiles.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>

TMDKanvatraUpdate* MDKanvatraUpdate = nullptr;

namespace {

// An EKvaError carries its text as a QString; for other exceptions what() is read as UTF-8.
QString testoEccezione(const std::exception& e) {
    if (const auto* k = dynamic_cast<const EKvaError*>(&e)) return k->messaggio();
    return QString::fromUtf8(e.what());
}

// Thousands of bytes, not 1024, with the remainder dropped: 12345678 bytes become 12345, written
// with Italian digit grouping.
QString kb(qint64 byte) { return QLocale(QLocale::Italian).toString(byte / 1000); }

// pkexec's own exit codes: the authorisation was dismissed or refused.
constexpr int PkexecAnnullato = 126;
constexpr int PkexecNonAutorizzato = 127;

}  // namespace

// ---- the check thread ---------------------------------------------------------

TCheckUpdateThread::TCheckUpdateThread(const QString& indirizzoBase, const QString& codiceAzienda)
    : indirizzoBase_(indirizzoBase), codiceAzienda_(codiceAzienda) {}

// Runs in the worker thread, so exceptions are turned into a signal here instead of leaving run.
// The downloads go one after the other, and if the second fails the first answer is not delivered
// either.
void TCheckUpdateThread::run() {
    Risposta = {};
    using namespace aggiornamenti;
    try {
        VerificaIndirizzo(indirizzoBase_);
        Risposta.versioneProgramma = QString::fromUtf8(
            ScaricaHttp(UrlVersioneProgramma(indirizzoBase_, codiceAzienda_), {}, 30000, MassimoByteRisposta));
        Risposta.versioneDB =
            QString::fromUtf8(ScaricaHttp(UrlVersioneDB(indirizzoBase_, codiceAzienda_), {}, 30000, MassimoByteRisposta));
    } catch (const std::exception& e) {
        emit ControlloFallito(testoEccezione(e));   // the exception log has it too
        return;
    }
    // One answer is enough to go on. When both are empty neither signal is sent, so the caller
    // hears nothing.
    if (!Risposta.versioneProgramma.isEmpty() || !Risposta.versioneDB.isEmpty()) emit RispostaPronta();
}

// ---- the data module ---------------------------------------------------------

TMDKanvatraUpdate::TMDKanvatraUpdate(QObject* owner) : QObject(owner) {
    setObjectName("MDKanvatraUpdate");
    // A replaceable hook: aggiornaProgramma calls it once the setup has been started, and leaves
    // the program running when it is empty.
    TerminaProgramma = [] { QCoreApplication::exit(0); };
}

TMDKanvatraUpdate::~TMDKanvatraUpdate() {
    // Destroying another instance must not clear the pointer to the one in use.
    if (MDKanvatraUpdate == this) MDKanvatraUpdate = nullptr;
}

void TMDKanvatraUpdate::ControllaAggiornamenti(const QString& versioneProgramma, const QString& versioneDB,
                                               GestoreRisposta risposta, GestoreErrore errore) {
    // Kept because the later steps compare against them: ConfrontaVersioni uses both, ScaricaSetup
    // the program's.
    VersioneProgramma = versioneProgramma;
    VersioneDB = versioneDB;
    // Counts requests, including those that return below without starting a thread.
    ++controlliAvviati_;
    if (!MDPrincipale) return;
    // No server configured: nothing to ask, and no refused connection to
    // log. Only a check someone asked for is told why.
    if (MDPrincipale->UpdateUrl.isEmpty()) {
        if (errore) errore(IndirizzoNonConfigurato);
        return;
    }
    if (!risposta) risposta = [this](const RispostaControlloAggiornamenti& r) { ConfrontaVersioni(r); };

    // The thread must be launched with start: calling run directly from this module's thread would
    // deadlock on the blocking connection, which needs sender and receiver in different threads.
    auto* thread = new TCheckUpdateThread(MDPrincipale->UpdateUrl, MDPrincipale->CodiceAzienda);
    // Blocking: the thread lives on until the answers have been handled; with
    // this module gone the connection is gone too and the thread just ends.
    connect(thread, &TCheckUpdateThread::RispostaPronta, this,
            [thread, risposta] { risposta(thread->Risposta); }, Qt::BlockingQueuedConnection);
    // Queued is enough here because the message travels as a copy and nothing is read from the
    // thread object. Without a handler, a failed check passes unnoticed by the user.
    if (errore) connect(thread, &TCheckUpdateThread::ControlloFallito, this, errore, Qt::QueuedConnection);
    // The thread has no parent, so this connection is what frees it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void TMDKanvatraUpdate::ConfrontaVersioni(const RispostaControlloAggiornamenti& risposta) {
    using namespace KvaMessageDialog;
    const QString serverDB = risposta.versioneDB.trimmed();
    const QString serverProgramma = risposta.versioneProgramma.trimmed();
    try {
        // Asked only when the installed version compares lower than the server's. A refusal, or an
        // upgrade that returns false, does not stop the program's question further down.
        if (!serverDB.isEmpty() && ConfrontaNumeriVersione(VersioneDB, serverDB) < 0 &&
            MessaggioDlg("Il database di Kanvatra deve essere aggiornato dalla versione : " + VersioneDB +
                             " alla: " + serverDB + " aggiornare ora?",
                         TipoInformazione, Si | No) == EsitoSi)
            AggiornaDatabase(VersioneDB, serverDB);
    } catch (const std::exception& e) {
        // Receives what AggiornaDatabase lets through, such as an error while reading, taking or
        // finally releasing the lock; failures of the scripts are reported there.
        MostraErroreDB(e);
    }
    // An equal version ends here too: only a strictly newer program is offered.
    if (MacchinaDiSviluppo() || serverProgramma.isEmpty() ||
        ConfrontaNumeriVersione(VersioneProgramma, serverProgramma) >= 0)
        return;
    if (MessaggioDlg("Nuova versione di Kanvatra: da " + VersioneProgramma + " a " + serverProgramma +
                         " aggiornare ora?",
                     TipoInformazione, Si | No) == EsitoSi)
        aggiornaProgramma();
}

void TMDKanvatraUpdate::aggiornaProgramma() {
    try {
        mostraAvanzamento("Download Kanvatra Setup...", 0);
        // Returns only if the setup was started; any failure throws, and the catch leaves the
        // program open.
        ScaricaSetup();
    } catch (const std::exception& e) {
        nascondiAvanzamento();
        KvaMessageDialog::MessaggioDlg("Aggiornamento del programma non riuscito:\r\n" + testoEccezione(e),
                                       KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
        return;
    }
    nascondiAvanzamento();
    if (TerminaProgramma) TerminaProgramma();
}

// True means the way is clear, not that the lock has been taken: PrendiBlocco does that
// afterwards. The branches that dereference the lock rely on Stato answering Libero when there is
// none.
bool TMDKanvatraUpdate::superaBlocco() {
    using namespace KvaMessageDialog;
    Connection& db = MDPrincipale->DB2;
    const auto blocco = aggiornamenti::LeggiBlocco(db);
    switch (aggiornamenti::Stato(blocco)) {
    case aggiornamenti::StatoBlocco::Libero:
        return true;
    case aggiornamenti::StatoBlocco::Recente:
        MessaggioDlg(aggiornamenti::MessaggioBloccoRecente(*blocco), TipoAttenzione, Ok);
        return false;
    case aggiornamenti::StatoBlocco::Scaduto:
        if (MessaggioDlg(aggiornamenti::MessaggioBloccoScaduto(*blocco), TipoConferma, Si | No) != EsitoSi)
            return false;
        // Reached only after an explicit yes; any other answer leaves the old lock in place.
        aggiornamenti::ForzaSblocco(db);
        return true;
    }
    return false;
}

bool TMDKanvatraUpdate::AggiornaDatabase(const QString& da, const QString& a) {
    using namespace aggiornamenti;
    Connection& db = MDPrincipale->DB2;
    if (!superaBlocco()) return false;
    mostraAvanzamento("DB UPGRADE", 0);
    if (!PrendiBlocco(db)) {
        // Another client took it between our look and our take.
        nascondiAvanzamento();
        const auto blocco = LeggiBlocco(db);
        KvaMessageDialog::MessaggioDlg(blocco ? MessaggioBloccoRecente(*blocco)
                                              : QStringLiteral("Database già in modalità update"),
                                       KvaMessageDialog::TipoAttenzione, KvaMessageDialog::Ok);
        return false;
    }
    const int ultimo = NumeroVersioneDB(a);
    // Declared outside the try so that the error message can name the script being worked on; it
    // is still empty if building the list of scripts fails.
    QString versione;
    try {
        // The first failure ends the loop, so later scripts are not run on a database that lacks
        // an earlier one. Scripts that have already run are not undone here.
        for (const QString& v : ScriptDaApplicare(da, a)) {
            versione = v;
            const int percentuale = PercentualeScript(NumeroVersioneDB(v), ultimo);
            mostraAvanzamento("Download Version: " + v, percentuale);
            VerificaIndirizzo(MDPrincipale->UpdateUrl);
            const QUrl url = UrlScript(MDPrincipale->UpdateUrl, v);
            dimensioneAttesa_ = -1;
            const QByteArray script = ScaricaHttp(
                url, [this](qint64 ricevuti, qint64 totale) { avanzamentoDownload(ricevuti, totale); }, 30000,
                MassimoByteScript);
            // Digest and signature are checked on the bytes as received, and a mismatch has to
            // throw: nothing else stands between the download and EseguiScript.
            VerificaDigest(script, ScaricaHttp(UrlDigest(url), {}, 30000, MassimoByteRisposta), "dello script " + v);
            VerificaFirma(NomeFirmatoScript, v, script, ScaricaHttp(UrlFirma(url), {}, 30000, MassimoByteRisposta),
                          "dello script " + v);
            // Also puts the bar back to the upgrade's own percentage, since the download has been
            // moving it by bytes received.
            mostraAvanzamento("Apply Version: " + v, percentuale);
            EseguiScript(db, QString::fromUtf8(script), v);
        }
    } catch (const std::exception& e) {
        nascondiAvanzamento();
        try {
            RilasciaBlocco(db);
        } catch (const EDatabaseError&) {
            // The upgrade's own error is the one the user must see; a lock
            // left open is offered for forcing after 30 minutes.
        }
        KvaMessageDialog::MessaggioDlg("Si è verificato un errore nell'aggiornamento del DB alla versione " + versione +
                                           " contattare l'amministratore del sistema\r\nDettaglio Errore:\r\n" +
                                           testoEccezione(e),
                                       KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
        return false;
    }
    nascondiAvanzamento();
    // Outside the try: if the release fails, the error goes to the caller although the scripts
    // have all been applied.
    RilasciaBlocco(db);
    return true;
}

QString TMDKanvatraUpdate::CartellaSetup() { return KvaUtilsFiles::CartellaPrivata("aggiornamenti"); }

void TMDKanvatraUpdate::ScaricaSetup() {
    using namespace aggiornamenti;
    VerificaIndirizzo(MDPrincipale->UpdateUrl);
    const QUrl url = UrlSetup(MDPrincipale->UpdateUrl);
    dimensioneAttesa_ = -1;
    // Setup, digest, signature and version are all fetched before the folder is touched, so a
    // failed download leaves the earlier files where they are.
    const QByteArray setup = ScaricaHttp(
        url, [this](qint64 ricevuti, qint64 totale) { avanzamentoDownload(ricevuti, totale); }, 30000, MassimoByteSetup);
    const QByteArray digest = ScaricaHttp(UrlDigest(url), {}, 30000, MassimoByteRisposta);
    const QByteArray firma = ScaricaHttp(UrlFirma(url), {}, 30000, MassimoByteRisposta);
    const QString versione =
        QString::fromUtf8(ScaricaHttp(UrlVersioneFile(url), {}, 30000, MassimoByteRisposta)).trimmed();
    const QString cartella = CartellaSetup();
    // The setups of earlier updates, long ended, are ours to remove.
    for (const QString& vecchio : QDir(cartella).entryList({"KanvatraOne_Setup-*.exe"}, QDir::Files | QDir::System))
        QFile::remove(cartella + "/" + vecchio);
    const QString percorso = KvaUtilsFiles::ScriviFileNuovo(cartella, "KanvatraOne_Setup-", ".exe", setup);
    emit SetupScritto(percorso);
    // Digest and signature are checked on the file as it is on disk, the one that runs.
    try {
        // Besides the two checks, the version must be strictly higher than the one in use: with
        // 2.4 running, a setup marked 2.4 is refused as well.
        const QByteArray scritto = KvaUtilsFiles::LeggiFileProprio(percorso);
        VerificaDigest(scritto, digest, "del programma di installazione");
        VerificaFirma(NomeFirmatoSetup, versione, scritto, firma, "del programma di installazione");
        // The version that counts is the signed one: the server's answer to
        // the check is unsigned, and an older signed setup would undo fixes.
        if (ConfrontaNumeriVersione(versione, VersioneProgramma) <= 0)
            throw EKvaError(QStringLiteral("Il programma di installazione pubblicato è della versione %1, non successiva"
                                           " a quella in uso %2: non viene avviato")
                                .arg(versione, VersioneProgramma));
    } catch (const EKvaError&) {
        // A rejected file does not stay on disk; the same exception then goes on to
        // aggiornaProgramma, which shows it.
        QFile::remove(percorso);
        throw;
    }
    // The file becomes executable only after passing the checks. These permissions replace the
    // previous ones, so the owner can read and run it but has no write permission.
    if (!QFile::setPermissions(percorso, QFileDevice::ReadOwner | QFileDevice::ExeOwner))
        throw EKvaError(QStringLiteral("Impossibile rendere eseguibile %1").arg(percorso));
    EseguiComeAmministratore(percorso, {}, SetupRichiedeDiritti());
}

void TMDKanvatraUpdate::EseguiComeAmministratore(const QString& file, const QStringList& parametri,
                                                 bool richiedeDiritti) {
    // The path is also empty when pkexec is not installed; the file is then started directly, even
    // if rights were asked for.
    const QString pkexec = richiedeDiritti ? QStandardPaths::findExecutable("pkexec") : QString();
    if (pkexec.isEmpty()) {
        QProcess processo;
        processo.setProgram(file);
        processo.setArguments(parametri);
        // Detached, so the new process outlives this program, which ends soon after. Only a failed
        // start is noticed; its exit code is not seen.
        if (!processo.startDetached())
            throw EKvaError(QStringLiteral("Impossibile avviare %1").arg(file));
        return;
    }
    QProcess processo;
    // A local event loop keeps the windows responsive while pkexec asks for the password and the
    // command runs. Either signal ends it, because a process that fails to start never emits
    // finished.
    QEventLoop attesa;
    QObject::connect(&processo, &QProcess::finished, &attesa, &QEventLoop::quit);
    QObject::connect(&processo, &QProcess::errorOccurred, &attesa, &QEventLoop::quit);
    processo.start(pkexec, QStringList{file} + parametri);
    // A start that fails at once may emit its error before exec is reached; quit would then have
    // no effect and the loop would wait forever.
    if (processo.state() != QProcess::NotRunning) attesa.exec();
    // The second test is needed because a process that never started still has NormalExit as its
    // exit status.
    if (processo.exitStatus() != QProcess::NormalExit || processo.error() == QProcess::FailedToStart)
        throw EKvaError(QStringLiteral("Impossibile avviare %1 con i diritti di amministratore").arg(file));
    const int codice = processo.exitCode();
    // Tested before the general case so that a refusal gets its own message. pkexec otherwise
    // passes on the command's own code, so 3 is reported as 3.
    if (codice == PkexecAnnullato || codice == PkexecNonAutorizzato)
        throw EKvaError(QStringLiteral("Autorizzazione negata: %1 non è stato avviato").arg(file));
    if (codice != 0)
        throw EKvaError(QStringLiteral("%1 è terminato con il codice %2").arg(file).arg(codice));
}

bool TMDKanvatraUpdate::SetupRichiedeDiritti() {
    // Rights are needed when the current user cannot write in the program's folder.
    return !QFileInfo(QCoreApplication::applicationDirPath()).isWritable();
}

// Any non-empty value counts, even 0. It silences only the offer of a new program; the database
// upgrade is still proposed.
bool TMDKanvatraUpdate::MacchinaDiSviluppo() { return !qEnvironmentVariableIsEmpty("KANVATRA_SVILUPPO"); }

// ---- progress ---------------------------------------------------------------

void TMDKanvatraUpdate::mostraAvanzamento(const QString& testo, int posizione) {
    if (FormProgress) FormProgress->Avanza(testo, posizione);
    // Sent even when there is no progress form, so listeners do not depend on it.
    emit Avanzamento(testo, posizione);
}

void TMDKanvatraUpdate::nascondiAvanzamento() {
    if (FormProgress) FormProgress->Nascondi();
}

void TMDKanvatraUpdate::avanzamentoDownload(qint64 ricevuti, qint64 totale) {
    // The first total reported is kept for the whole download; while it is negative, each report
    // tries again.
    if (dimensioneAttesa_ < 0) dimensioneAttesa_ = totale;
    if (dimensioneAttesa_ <= 0) {   // the server announced no size: the amount only
        mostraAvanzamento("Downloaded: " + kb(ricevuti) + " Kb", 0);
        return;
    }
    // With 25,000,000 of 100,000,000 bytes received the position is 25. The division is done in
    // double because integers would give 0 until the end.
    mostraAvanzamento("Downloaded: " + kb(ricevuti) + " Kb of " + kb(dimensioneAttesa_) + " Kb",
                      int(std::lround(double(ricevuti) / double(dimensioneAttesa_) * 100.0)));
}
