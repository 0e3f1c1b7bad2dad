#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/Portachiavi.h"
#include "core/RegistroFinestre.h"
#include "core/forms/TFormPrincipale.h"
#include "core/TMDKanvatraUpdate.h"
#include "db/Amministrazione.h"
#include "shared_units/KvaUtils.h"
#include "support/DbTest.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The keyring of a test: nothing leaves the process.
class PortachiaviNulla : public Portachiavi {
public:
    // Never calls the callback, so the login dialog behaves as if no password had been stored.
    void leggi(const QString&, QObject*, std::function<void(const QString&)>) override {}
    void scrivi(const QString&, const QString&) override {}
    void cancella(const QString&) override {}
};

// A window registered in place of a later subsystem's: it records its openings.
class FinestraProvvisoria : public QWidget {
public:
    explicit FinestraProvvisoria(const QString& classe, QWidget* owner) : QWidget(owner) {
        setObjectName(classe);
        // Closing destroys the window instead of hiding it, which the tests that close and reopen
        // a window count on.
        setAttribute(Qt::WA_DeleteOnClose);
        // Recorded on construction, so an opening that the main window refuses leaves no trace in
        // the list.
        aperture() << classe;
    }
    // One list shared by all instances. It outlives the windows and the single tests, so `SetUp`
    // has to empty it.
    static QStringList& aperture() {
        static QStringList a;
        return a;
    }
};

class PrincipaleTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        impostaPortachiavi(std::make_unique<PortachiaviNulla>());
        registroFinestre().azzera();
        registraFinestreCore();
        FinestraProvvisoria::aperture().clear();
        aggiornamenti_ = std::make_unique<TMDKanvatraUpdate>();
        // The main window reaches the update module through this global pointer; the fixture owns
        // the object and reads its counters and versions afterwards.
        MDKanvatraUpdate = aggiornamenti_.get();
        chiudiPrima_ = ModuloPrincipale::ChiudiPerVersioneErrata;
        ModuloPrincipale::ChiudiPerVersioneErrata = true;
        // The cluster's superuser as a program user too.
        db().exec("INSERT INTO utenti_software (nome_utente, nome_completo, livello) VALUES (session_user, :n, 9)",
                  {{"n", "Amministratore Cluster"}});
    }
    void TearDown() override {
        registroFinestre().azzera();
        impostaPortachiavi(nullptr);
        ModuloPrincipale::ChiudiPerVersioneErrata = chiudiPrima_;
        ModuloPrincipale::ContabilitaAbilitata = false;
        // A login may set the default locale from the configured decimal separator. `localePrima_`
        // was filled when the fixture was constructed, before any login.
        QLocale::setDefault(localePrima_);
        aggiornamenti_.reset();
        DbTest::TearDown();
        // Roles belong to the whole PostgreSQL cluster and not to one database, so they are
        // dropped over a separate connection, after the base class has finished its own teardown.
        Connection server;
        server.connetti(parametriTest());
        // DROP ROLE takes no bound parameter for the name. The server therefore builds the
        // statement itself: `format` with `%I` quotes the name as an identifier. IF EXISTS covers
        // a role whose creation failed.
        for (const QString& r : ruoli_)
            server.exec(SqlDinamico(server.scalar<QString>("SELECT format('DROP ROLE IF EXISTS %I', :r::text)", {{"r", r}})));
    }

    // The answer the login dialog gets: this test's database.
    QVariantMap credenziali(const QString& utente = {}, const QString& password = {}) {
        const ParametriConnessione p = parametriTest(nomeDatabase());
        // An empty user name falls back to the test account, while the password is tested with
        // `isNull`: leaving it out means PGPASSWORD, but an explicit "" is passed on as an empty
        // password.
        return {{"utente", utente.isEmpty() ? p.utente : utente},
                {"password", password.isNull() ? QString::fromLocal8Bit(qgetenv("PGPASSWORD")) : password},
                {"host", p.host},
                {"database", p.database},
                {"porta", QString::number(p.porta)}};
    }

    // A login role of this test (dropped at the end), with or without its utenti_software row.
    QVariantMap nuovoUtente(const QString& base, bool rigaUtentiSoftware = true) {
        // The process id keeps the names of test processes running side by side apart, since they
        // share the cluster's roles: "kva_vendite" in process 4711 becomes "kva_vendite_4711".
        const QString nome = QStringLiteral("%1_%2").arg(base).arg(getpid());
        const QString password = "Pw-" + nome;
        Connection server;
        server.connetti(parametriTest());
        // Noted before the role is created, so that `TearDown` drops it even if the next call
        // throws halfway.
        ruoli_ << nome;
        amministrazione::creaUtente(server, db(), {nome, password, "Utente " + base, 2, false});
        // Only the row goes; the role itself stays and can still connect. This is the state in
        // which PostgreSQL accepts the login but the program does not know the user.
        if (!rigaUtentiSoftware) db().exec("DELETE FROM utenti_software WHERE nome_utente = :n", {{"n", nome}});
        return credenziali(nome, password);
    }

    // A group with the user in it, granting the main window's components.
    void gruppo(const QString& utente, const QStringList& concessi, const QString& abilitato = "S") {
        // Each call makes a new group, even with the same description, so calling it twice for one
        // user puts that user in two groups with separate rights.
        const int id = db().scalar<int>("INSERT INTO gruppi_utenti (descrizione_gruppo_utenti) VALUES ('Vendite')"
                                        " RETURNING id_gruppo_utenti");
        db().exec("INSERT INTO utenti_x_gruppi_utenti (id_gruppo_utenti, nome_utente) VALUES (:g, :u)",
                  {{"g", id}, {"u", utente}});
        for (const QString& c : concessi)
            db().exec("INSERT INTO componenti_x_gruppi_utenti (id_gruppo_utenti, nome_form, nome_componente,"
                      " componente_abilitato) VALUES (:g, 'FormPrincipale', :c, :a)",
                      {{"g", id}, {"c", c}, {"a", abilitato}});
    }

    static void provvisoria(const QString& classe, Apertura apertura = Apertura::A) {
        // The factory captures the class name by value because it runs much later, when a menu
        // entry is triggered and the argument is long gone.
        registroFinestre().registraFinestra(
            classe, [classe](QWidget* owner) { return new FinestraProvvisoria(classe, owner); }, apertura);
    }

    // The first showing runs the login with the queued answers.
    static void mostra(TFormPrincipale& f) {
        // The login starts from the showing and from the events it causes, so the event loop must
        // turn once before a test looks at the result.
        f.show();
        QCoreApplication::processEvents();
    }

    QList<RichiestaDialogo> richieste(const QString& genere) const {
        QList<RichiestaDialogo> r;
        for (const auto& x : risposte().richieste())
            if (x.genere == genere) r << x;
        return r;
    }

    static bool visibile(const TFormPrincipale& f, const QString& nome) {
        auto* a = f.findChild<QAction*>(nome);
        // This check records a failure but does not stop, so the return below still has to guard
        // against a null action.
        EXPECT_NE(a, nullptr) << nome.toStdString();
        return a && a->isVisible();
    }

    QString fileIni() const { return QDir(cartellaProgramma()).filePath("Kanvatra.INI"); }

    std::unique_ptr<TMDKanvatraUpdate> aggiornamenti_;
    bool chiudiPrima_ = true;
    QLocale localePrima_;
    QStringList ruoli_;
};

// What remains visible whenever a login grants nothing. Other tests check just the count, 5, and
// rely on this list for the names.
const QStringList CinqueVociAvvio{"menuAvvio", "btnLogIn", "btnEsci", "mnuHelp", "btnAbout"};

}  // namespace

TEST_F(PrincipaleTest, PasswordErrataPoiAnnulla) {
    QVariantMap errata = credenziali();
    errata["password"] = "non-questa";
    risposte().push(errata);   // then nothing: "Annulla"
    TFormPrincipale f;
    mostra(f);

    const auto login = richieste("login");
    // The first request took the wrong password, the second found the queue empty and counted as
    // cancelled.
    ASSERT_EQ(login.size(), 2);   // the dialog stays open after the failed attempt
    // No INI file: the defaults.
    EXPECT_EQ(login[0].valori.value("database").toString(), "tornidelta");
    EXPECT_EQ(login[0].valori.value("porta").toString(), "5432");
    // The values offered to the dialog carry no password entry at all, not even an empty one.
    EXPECT_FALSE(login[0].valori.contains("password"));

    const auto messaggi = richieste("messaggio");
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_EQ(messaggi[0].testo, "Impossibile Accedere\rUsername/Password Errati");
    EXPECT_TRUE(messaggi[0].mostraDettaglio);
    EXPECT_TRUE(messaggi[0].dettaglio.contains("password authentication failed")) << messaggi[0].dettaglio.toStdString();
    // The server's own words are shown as detail, but the password that was tried must not appear
    // in them.
    EXPECT_FALSE(messaggi[0].dettaglio.contains("non-questa"));

    QFile ini(fileIni());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString testo = QString::fromUtf8(ini.readAll());
    // Host, database and port are saved although the connection failed, so the next attempt can
    // start from them; the password is kept out of the file.
    EXPECT_TRUE(testo.contains("HostName=" + errata["host"].toString())) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Database=" + nomeDatabase()));
    EXPECT_TRUE(testo.contains("Port=" + errata["porta"].toString()));
    EXPECT_FALSE(testo.contains("non-questa"));

    EXPECT_TRUE(f.Chiusa());
    EXPECT_FALSE(md().DB2.connesso());
}

TEST_F(PrincipaleTest, AnnullaChiudeSenzaToccareIlDatabase) {
    TFormPrincipale f;
    mostra(f);
    EXPECT_TRUE(f.Chiusa());
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(md().DB2.connesso());
    EXPECT_FALSE(QFile::exists(fileIni()));   // Connetti never ran
    EXPECT_EQ(aggiornamenti_->ControlliAvviati(), 0);
}

TEST_F(PrincipaleTest, PostgresVedeOgniVoceRegistrata) {
    for (const char* c : {"TFormClienti", "TFormOrdiniCliente", "TFormDDTUscita", "TFormArticoli"}) provvisoria(c);
    // Makes the status bar show the debug text that is checked in panel 4.
    md().DebugSQL = true;
    risposte().push(credenziali());
    TFormPrincipale f;
    mostra(f);
    ASSERT_FALSE(f.Chiusa());
    EXPECT_TRUE(f.VersioneAccettata);

    const QString utente = md().UtenteConnesso;
    EXPECT_EQ(utente, "postgres");
    EXPECT_EQ(f.TestoPannello(0), "UTENTE : postgres (SUPERUSER)");
    EXPECT_EQ(f.TestoPannello(1), "Nome completo : Amministratore Cluster");
    EXPECT_EQ(f.TestoPannello(2), "Livello : 9");
    const ParametriConnessione p = parametriTest(nomeDatabase());
    // The last two values go in through one `arg` call, which replaces both markers in a single
    // pass; a percent sign inside the database name is then not taken for a marker.
    EXPECT_EQ(f.TestoPannello(3), QStringLiteral("Database : %1:%2/%3 (%4)")
                                      .arg(p.host).arg(p.porta).arg(nomeDatabase(), ModuloPrincipale::VersioneDBRichiesta));
    EXPECT_EQ(f.TestoPannello(4), "Debug Sql Attivo");
    EXPECT_EQ(f.TestoPannello(5), "Version " + KvaUtils::GetExeVersion());
    EXPECT_EQ(f.windowTitle(), "Kanvatra One");
    // Not newer than 1.0.2.000: the check is never offered a program update.
    EXPECT_EQ(aggiornamenti_->VersioneProgramma, "9.9.9.999");
    EXPECT_EQ(aggiornamenti_->VersioneDB, ModuloPrincipale::VersioneDBRichiesta);

    // Every entry whose window is registered, in every menu that holds it; nothing else.
    for (const char* v : {"btnAnagraficaCliente", "btnAnagraficaClienti", "btnOrdiniClienti", "btnEmissioneDDT",
                          "btnAnagraficheArticoli", "menuCommerciale", "menuMagazzino", "menuIngegnerizzazione",
                          "menuAmministrazione", "menuAvvio", "btnLogIn", "btnEsci", "mnuHelp", "btnAbout",
                          "btnReportManager"})
        EXPECT_TRUE(visibile(f, v)) << v;
    for (const char* v : {"btnOfferteClienti", "btnTracciabilita", "menuAcquisti", "menuProduzione",
                          "menuRicercaeSviluppo", "btnReclamiClienti", "menuInterrogazioni"})
        EXPECT_FALSE(visibile(f, v)) << v;
    // The report manager is for the system accounts only, and postgres is not one of them.
    EXPECT_FALSE(f.Azione("actReportManager")->isEnabled());
    EXPECT_TRUE(f.Azione("actOrdiniCliente")->isEnabled());
    EXPECT_FALSE(f.Azione("actOfferteCliente")->isEnabled());
    // Entries that open nothing are not offered.
    EXPECT_FALSE(visibile(f, "btnIndicatoriProcesso"));
    EXPECT_FALSE(visibile(f, "menuSistemaQualita"));
}

TEST_F(PrincipaleTest, UtenteDiUnGruppoVedeSoloLaVoceConcessa) {
    for (const char* c : {"TFormClienti", "TFormOrdiniCliente", "TFormDDTUscita", "TFormFornitori"}) provvisoria(c);
    const QVariantMap vendite = nuovoUtente("kva_vendite");
    const QString utente = vendite["utente"].toString();
    // Two groups with opposite rows: the first grants one entry with "S", the second lists two
    // components with "N". A row with "N" must not count as a grant, so "menuCommerciale" stays
    // hidden.
    gruppo(utente, {"btnOrdiniClienti"});
    gruppo(utente, {"btnAnagraficaCliente", "menuCommerciale"}, "N");
    risposte().push(vendite);
    TFormPrincipale f;
    mostra(f);
    ASSERT_FALSE(f.Chiusa());
    EXPECT_EQ(f.TestoPannello(0), "UTENTE : " + utente);
    EXPECT_EQ(f.TestoPannello(2), "Livello : 2");

    int registrati = 0;
    for (const TmanagedObject& m : f.ComponentiRegistrati()) {
        auto* a = qobject_cast<QAction*>(m.Componente.data());
        ASSERT_NE(a, nullptr);
        // One comparison covers both directions: the granted entry must be visible and every other
        // registered component must be hidden.
        EXPECT_EQ(a->isVisible(), a->objectName() == "btnOrdiniClienti") << a->objectName().toStdString();
        ++registrati;
    }
    // The loop would also pass on an empty list, so the count is pinned. Registering or removing a
    // component for rights means changing this number.
    EXPECT_EQ(registrati, 93);
    // Components nobody registers for rights are left to the menu.
    EXPECT_TRUE(visibile(f, "btnAbout"));
    // Its submenu is not granted: the entry cannot be reached, nor its action run.
    EXPECT_FALSE(f.Azione("actOrdiniCliente")->isEnabled());
}

TEST_F(PrincipaleTest, SenzaRigaUtentiSoftwareSoloLeCinqueVoci) {
    provvisoria("TFormClienti");
    const QVariantMap cred = nuovoUtente("kva_ignoto", false);
    const QString utente = cred["utente"].toString();
    risposte().push(cred);
    TFormPrincipale f;
    mostra(f);
    ASSERT_FALSE(f.Chiusa());
    const auto messaggi = richieste("messaggio");
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_EQ(messaggi[0].testo, "Attenzione: l'utente " + utente +
                                     " non ha una corrispondenza in \"Utenti Software\"\rContattare l'Amministrazione di sistema");
    EXPECT_EQ(messaggi[0].tipo, KvaMessageDialog::TipoErrore);
    QStringList visibili = f.VociVisibili();
    // Both lists are sorted because only their content matters here, not the order in which the
    // menus hold the entries.
    visibili.sort();
    QStringList attese = CinqueVociAvvio;
    attese.sort();
    EXPECT_EQ(visibili, attese);
    EXPECT_TRUE(md().DB2.connesso());   // the connection stays open, the menus hidden
    EXPECT_EQ(f.TestoPannello(0), "UTENTE : " + utente);
    EXPECT_FALSE(f.Azione("actClienti")->isEnabled());
}

TEST_F(PrincipaleTest, UtenteNonAbilitatoAlLogin) {
    const QVariantMap cred = nuovoUtente("kva_bloccato");
    const QString utente = cred["utente"].toString();
    // The role and its row both exist; this flag alone turns the user away from the menus, with a
    // message different from the one for a missing row.
    db().exec("UPDATE utenti_software SET login_kanvatra_abilitato = false WHERE nome_utente = :n", {{"n", utente}});
    risposte().push(cred);
    TFormPrincipale f;
    mostra(f);
    const auto messaggi = richieste("messaggio");
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_EQ(messaggi[0].testo, "Attenzione: l'utente " + utente + "\rNon è abilitato al LogIn Kanvatra");
    EXPECT_EQ(f.VociVisibili().size(), 5);
}

TEST_F(PrincipaleTest, VersioneNonAllineata) {
    provvisoria("TFormClienti");
    // Any version other than the required one starts the mismatch question. The three blocks below
    // then vary the flag and the answer, each with a window of its own that is destroyed at the
    // end of its block.
    db().exec("INSERT INTO db_info (versione) VALUES ('0.0.999')");
    const QString attesa = "Attenzione\r\nLa versione del Software non corrisponde alla Versione DATABASE\r\nDB Richiesto: " +
                           ModuloPrincipale::VersioneDBRichiesta + " Versione DB: 0.0.999\r\rControllare ora gli Aggiornamenti?";

    {   // "Close For Mismatch Version" = 1 and No: the program closes.
        ModuloPrincipale::ChiudiPerVersioneErrata = true;
        risposte().push(credenziali());
        risposte().push(int(KvaMessageDialog::No));
        TFormPrincipale f;
        mostra(f);
        const auto messaggi = richieste("messaggio");
        ASSERT_EQ(messaggi.size(), 1);
        EXPECT_EQ(messaggi[0].testo, attesa);
        EXPECT_EQ(messaggi[0].pulsanti, KvaMessageDialog::Si | KvaMessageDialog::No);
        EXPECT_TRUE(f.Chiusa());
        EXPECT_EQ(aggiornamenti_->ControlliAvviati(), 0);
    }
    // Forgets the recorded requests of the previous block, so that each case starts from a clean
    // queue.
    risposte().azzera();
    {   // 0: after the warning the login goes on.
        ModuloPrincipale::ChiudiPerVersioneErrata = false;
        risposte().push(credenziali());
        risposte().push(int(KvaMessageDialog::No));
        TFormPrincipale f;
        mostra(f);
        EXPECT_FALSE(f.Chiusa());
        EXPECT_TRUE(f.VersioneAccettata);
        EXPECT_TRUE(visibile(f, "btnAnagraficaCliente"));
        EXPECT_TRUE(f.TestoPannello(3).endsWith("(0.0.999)"));
    }
    risposte().azzera();
    {   // 1 and Si: the check starts with the real versions, the menus stay hidden.
        ModuloPrincipale::ChiudiPerVersioneErrata = true;
        risposte().push(credenziali());
        risposte().push(int(KvaMessageDialog::Si));
        TFormPrincipale f;
        mostra(f);
        EXPECT_FALSE(f.Chiusa());
        EXPECT_FALSE(f.VersioneAccettata);
        EXPECT_EQ(aggiornamenti_->VersioneProgramma, KvaUtils::GetExeVersion());
        EXPECT_EQ(aggiornamenti_->VersioneDB, "0.0.999");
        EXPECT_EQ(f.VociVisibili().size(), 5);
        EXPECT_TRUE(md().DB2.connesso());
    }
}

TEST_F(PrincipaleTest, ImpostazioniLetteAlLogin) {
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES"
              " ('Impostazioni', '*', 'DecimalSeparator', ',;'), ('Contabilita', 'x', 'Abilitata', '1')");
    risposte().push(credenziali());
    TFormPrincipale f;
    mostra(f);
    bool ok = false;
    // A default-constructed `QLocale` takes the process default, which the login has changed from
    // the ',;' setting: the comma is now the decimal sign and "1,5" reads as 1.5.
    EXPECT_DOUBLE_EQ(QLocale().toDouble("1,5", &ok), 1.5);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(ModuloPrincipale::ContabilitaAbilitata);
}

TEST_F(PrincipaleTest, EstensioniAvvianoIlProgrammaSenzaShell) {
    QTemporaryDir dir;
    const QString script = dir.filePath("estensione.sh");
    const QString uscita = dir.filePath("argomenti.txt");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes one argument per line to a temporary file and then renames it. The
        // final name thus appears only when the content is complete, and the wait below cannot
        // read half a file.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$KVA_USCITA.tmp\"\n"
                "mv \"$KVA_USCITA.tmp\" \"$KVA_USCITA\"\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The started program inherits this environment, which is how the script learns where to write
    // without an extra argument that would disturb the comparison.
    qputenv("KVA_USCITA", uscita.toUtf8());
    // Four rows, each with a purpose. The first matches despite blanks and lower case. The second
    // names a menu that does not exist and raises the error. The third is valid but comes after
    // the error, so it is not added. The fourth has another type and is ignored.
    db().exec("INSERT INTO estensioni_kanvatra (tipo_estensione, form_di_accesso, menu_di_accesso, testo_menu, parametri)"
              " VALUES ('EXE', ' formprincipale ', ' menuMagazzino ', 'Etichette', :p),"
              "        ('EXE', 'FormPrincipale', 'menuInesistente', 'Mai', 'x'),"
              "        ('EXE', 'FormPrincipale', 'menuMagazzino', 'Dopo', 'x'),"
              "        ('DLL', 'FormPrincipale', 'menuMagazzino', 'Altro tipo', 'x')",
              {{"p", "\"" + script + "\" \"due parole\" a;b $HOME `id` \"\"\"citato\"\"\""}});
    risposte().push(credenziali());
    TFormPrincipale f;
    mostra(f);

    QMenu* magazzino = f.Menu("menuMagazzino");
    ASSERT_NE(magazzino, nullptr);
    // Extensions are appended after the menu's own entries, so the one added sits at the end.
    QAction* ultima = magazzino->actions().last();
    EXPECT_EQ(ultima->text(), "Etichette");
    EXPECT_TRUE(ultima->isVisible());
    EXPECT_TRUE(magazzino->menuAction()->isVisible());   // the extension alone fills the submenu
    QStringList testi;
    for (QAction* a : magazzino->actions()) testi << a->text();
    EXPECT_FALSE(testi.contains("Dopo"));   // later rows are skipped after the error
    EXPECT_FALSE(testi.contains("Altro tipo"));

    QFile log(TMDPrincipale::PercorsoLogGiornaliero(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList righe = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    // Exactly one line: the unknown menu is logged once, and the skipped row and the row of
    // another type add nothing.
    ASSERT_EQ(righe.size(), 1);
    EXPECT_TRUE(righe[0].contains(";0;TFormPrincipale;ControllaEstensioni;")) << righe[0].toStdString();
    EXPECT_TRUE(righe[0].contains("menuInesistente"));

    ultima->trigger();
    // The program runs on its own while the test goes on, so its file is polled every 20 ms for at
    // most 10 seconds; `qWait` keeps the event loop turning meanwhile.
    QElapsedTimer orologio;
    orologio.start();
    while (!QFile::exists(uscita) && orologio.elapsed() < 10000) QTest::qWait(20);
    QFile argomenti(uscita);
    ASSERT_TRUE(argomenti.open(QIODevice::ReadOnly));
    // The first piece of the parameters is the program, the rest its arguments. Quotes hold "due
    // parole" together and tripled quotes yield real ones, giving "citato" with its quotes. Since
    // no shell is involved, the semicolon, $HOME and the backquotes arrive as plain text.
    EXPECT_EQ(QString::fromUtf8(argomenti.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"due parole", "a;b", "$HOME", "`id`", "\"citato\""}));
    qunsetenv("KVA_USCITA");
}

TEST_F(PrincipaleTest, MenuInterrogazioni) {
    // Slashes in a caption make submenus: "Vendite/Mensili/Fatturato" is the entry Fatturato in
    // Mensili in Vendite, and the second row reuses both levels. The form name is matched without
    // regard to case, and the row of another form is left out.
    db().exec("INSERT INTO querybuilder_links (querybuilder_name, form_name, caption) VALUES"
              " ('fatturato_mese', 'formprincipale', 'Vendite/Mensili/Fatturato'),"
              " ('ordini_mese', 'FORMPRINCIPALE', 'Vendite/Mensili/Ordini'),"
              " ('scorte', 'FormPrincipale', 'Scorte'),"
              " ('altro', 'FormArticoli', 'Altro')");
    QStringList eseguite;
    // The handler writes to a local list, so it is valid only during this test; `TearDown` clears
    // the registry that holds it.
    registroFinestre().registraServizio<TFormPrincipale::FirmaInterrogazione>(
        TFormPrincipale::ServizioInterrogazione, [&](QWidget*, const QString& nome) { eseguite << nome; });
    risposte().push(credenziali());
    TFormPrincipale f;
    mostra(f);

    QMenu* interrogazioni = f.Menu("menuInterrogazioni");
    EXPECT_TRUE(interrogazioni->menuAction()->isVisible());
    // Scorte comes first although its row was inserted last, so the order is not that of the rows.
    ASSERT_EQ(interrogazioni->actions().size(), 2);
    EXPECT_EQ(interrogazioni->actions()[0]->text(), "Scorte");
    QMenu* vendite = interrogazioni->actions()[1]->menu();
    ASSERT_NE(vendite, nullptr);
    EXPECT_EQ(vendite->title(), "Vendite");
    ASSERT_EQ(vendite->actions().size(), 1);
    QMenu* mensili = vendite->actions()[0]->menu();
    ASSERT_NE(mensili, nullptr);
    ASSERT_EQ(mensili->actions().size(), 2);
    EXPECT_EQ(mensili->actions()[0]->text(), "Fatturato");
    EXPECT_EQ(mensili->actions()[1]->text(), "Ordini");

    mensili->actions()[1]->trigger();
    // The service receives the stored query name, not the caption shown in the menu.
    EXPECT_EQ(eseguite, QStringList{"ordini_mese"});
}

TEST_F(PrincipaleTest, InterrogazioniNascosteSenzaRigheSenzaBuilderOSenzaDiritto) {
    db().exec("INSERT INTO querybuilder_links (querybuilder_name, form_name, caption) VALUES"
              " ('scorte', 'FormPrincipale', 'Scorte')");
    registroFinestre().rimuovi(TFormPrincipale::ServizioInterrogazione);
    {   // Without the query builder.
        risposte().push(credenziali());
        TFormPrincipale f;
        mostra(f);
        EXPECT_FALSE(visibile(f, "menuInterrogazioni"));
    }
    // With the service present again, the next two cases can fail only on their own condition:
    // first the user's rights, then the absence of rows.
    registroFinestre().registraServizio<TFormPrincipale::FirmaInterrogazione>(TFormPrincipale::ServizioInterrogazione,
                                                                             [](QWidget*, const QString&) {});
    {   // A user whose rights do not grant the submenu.
        const QVariantMap cred = nuovoUtente("kva_senza_interrogazioni");
        gruppo(cred["utente"].toString(), {"btnOrdiniClienti"});
        risposte().push(cred);
        TFormPrincipale f;
        mostra(f);
        EXPECT_FALSE(visibile(f, "menuInterrogazioni"));
    }
    // The plain user's login holds the data module now; the links are the administrator's.
    altraConnessione()->exec("DELETE FROM querybuilder_links");
    {   // No row.
        risposte().push(credenziali());
        TFormPrincipale f;
        mostra(f);
        EXPECT_FALSE(visibile(f, "menuInterrogazioni"));
    }
}

TEST_F(PrincipaleTest, AzioniApronoDalRegistro) {
    provvisoria("TFormOrdiniCliente");
    provvisoria("TFormDDTUscita");
    provvisoria("TFormArticoli");
    risposte().push(credenziali());
    TFormPrincipale f;
    mostra(f);
    // Drops the requests made during the login, so that the single message expected further down
    // is the refusal of the second DDT window.
    risposte().azzera();

    // Not registered: hidden, disabled, and triggering it opens nothing.
    EXPECT_FALSE(visibile(f, "btnOfferteClienti"));
    // Qt does not run a disabled action even when it is triggered from code, so hiding the entry
    // is not the only barrier.
    f.Azione("actOfferteCliente")->trigger();
    EXPECT_TRUE(FinestraProvvisoria::aperture().isEmpty());

    // Every run of an action is a new window, owned by the main window.
    f.findChild<QAction*>("btnOrdiniClienti")->trigger();
    f.findChild<QAction*>("btnOrdiniClienti")->trigger();
    EXPECT_EQ(FinestraProvvisoria::aperture(), (QStringList{"TFormOrdiniCliente", "TFormOrdiniCliente"}));
    const auto ordini = registroFinestre().aperte("TFormOrdiniCliente");
    ASSERT_EQ(ordini.size(), 2);
    EXPECT_EQ(ordini[0]->parentWidget(), &f);

    // The article window belongs to the application.
    f.Azione("actArticoli")->trigger();
    ASSERT_EQ(registroFinestre().aperte("TFormArticoli").size(), 1);
    QWidget* articoli = registroFinestre().aperte("TFormArticoli")[0];
    EXPECT_EQ(articoli->parentWidget(), nullptr);
    // With no parent and no close, nothing else would destroy this window, so the test deletes it.
    delete articoli;

    // "Emissione DDT" twice: refused while the first is open.
    f.findChild<QAction*>("btnEmissioneDDT")->trigger();
    f.findChild<QAction*>("btnEmissioneDDT")->trigger();
    ASSERT_EQ(registroFinestre().aperte("TFormDDTUscita").size(), 1);
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Attenzione!\rForm già aperta");
    // Closing only schedules the deletion, and no event loop runs before the next trigger. The
    // registry must therefore stop counting a window as soon as it is closed, or the reopening
    // would be refused.
    registroFinestre().aperte("TFormDDTUscita")[0]->close();
    f.findChild<QAction*>("btnEmissioneDDT")->trigger();
    EXPECT_EQ(registroFinestre().aperte("TFormDDTUscita").size(), 1);
    // Two constructions for three triggers: the first, and the one after the close. The refused
    // one built nothing.
    EXPECT_EQ(FinestraProvvisoria::aperture().count("TFormDDTUscita"), 2);
}

TEST_F(PrincipaleTest, AboutPrimaEDopoIlLogin) {
    TFormPrincipale f;   // not shown: no login yet
    md().Disconnetti();
    EXPECT_TRUE(visibile(f, "btnAbout"));
    f.findChild<QAction*>("btnAbout")->trigger();
    auto aperte = registroFinestre().aperte("TFormAbout");
    ASSERT_EQ(aperte.size(), 1);
    EXPECT_EQ(aperte[0]->findChild<QLabel*>("lblVersioneDB")->text(), "(NON CONNESSO)");
    EXPECT_EQ(aperte[0]->findChild<QLabel*>("lblVersione")->text(), "Version " + KvaUtils::GetExeVersion());
    // Closed so that the second lookup finds only the new window, which reads the database version
    // afresh.
    aperte[0]->close();

    // Connects the data module directly, without a login, since the About window needs just an
    // open connection.
    md().DB2.connetti(parametriTest(nomeDatabase()));
    f.findChild<QAction*>("btnAbout")->trigger();
    aperte = registroFinestre().aperte("TFormAbout");
    ASSERT_EQ(aperte.size(), 1);
    EXPECT_EQ(aperte[0]->findChild<QLabel*>("lblVersioneDB")->text(), ModuloPrincipale::VersioneDBRichiesta);
}

TEST_F(PrincipaleTest, SequenzaDiTastiMostraENascondeScaricoMateriali) {
    provvisoria("TFormScaricoDoppio");
    // The configured text is the key sequence itself: typing it in the main window toggles the
    // entry.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES ('Azienda', '*', 'TESTO', 'kva19')");
    risposte().push(credenziali());
    TFormPrincipale f;
    mostra(f);
    ASSERT_TRUE(visibile(f, "btnScaricoMatriali"));
    risposte().azzera();

    // The stray "x" in front checks that the sequence is recognised at the end of what was typed
    // and not only from the first key. The first round hides the entry and answers "KO", the
    // second shows it again and answers "OK".
    QTest::keyClicks(&f, "xkva19");
    EXPECT_FALSE(visibile(f, "btnScaricoMatriali"));
    EXPECT_FALSE(f.Azione("actScaricoDoppio")->isEnabled());
    QTest::keyClicks(&f, "kva19");
    EXPECT_TRUE(visibile(f, "btnScaricoMatriali"));
    QStringList testi;
    for (const auto& r : risposte().richieste()) testi << r.testo;
    EXPECT_EQ(testi, (QStringList{"KO", "OK"}));
}

TEST_F(PrincipaleTest, IlLogoScorreFinoAlBordoDopoIlLogin) {
    risposte().push(credenziali());
    TFormPrincipale f;
    mostra(f);
    ASSERT_TRUE(f.TimerLogo()->isActive());
    EXPECT_EQ(f.TimerLogo()->interval(), 50);
    // Calls the timer's handler directly instead of waiting 50 ms per step. The limit of 30 steps
    // ends the loop even if the logo never reached the edge, and the check below would then fail.
    for (int i = 0; i < 30 && f.TimerLogo()->isActive(); ++i) f.TimerLogoLoginTimer();
    EXPECT_FALSE(f.TimerLogo()->isActive());
    QLabel* logo = f.ImmagineLogo();
    EXPECT_EQ(logo->x() + logo->width(), logo->parentWidget()->width());
}

TEST_F(PrincipaleTest, SecondoLoginDalMenuCambiaUtente) {
    provvisoria("TFormClienti");
    provvisoria("TFormOrdiniCliente");
    provvisoria("TFormFattibilitaProgetti");
    risposte().push(credenziali());
    TFormPrincipale f;
    mostra(f);
    ASSERT_TRUE(visibile(f, "btnAnagraficaCliente"));
    EXPECT_TRUE(visibile(f, "btnRichiesteFattibilita"));
    EXPECT_FALSE(visibile(f, "menuRicercaeSviluppo"));   // never offered

    // The same user logs in again on the same window, to check that a repeated login does not
    // bring back a menu that is never offered.
    risposte().push(credenziali());
    f.findChild<QAction*>("btnLogIn")->trigger();
    EXPECT_FALSE(visibile(f, "menuRicercaeSviluppo"));   // nor at a later login

    const QVariantMap vendite = nuovoUtente("kva_secondo");
    // Submenu and entry are both granted here, which is what lets the action run; with the entry
    // alone it would be visible but disabled.
    gruppo(vendite["utente"].toString(), {"menuCommerciale", "btnOrdiniClienti"});
    risposte().push(vendite);
    f.findChild<QAction*>("btnLogIn")->trigger();
    EXPECT_EQ(f.TestoPannello(0), "UTENTE : " + vendite["utente"].toString());
    EXPECT_TRUE(visibile(f, "btnOrdiniClienti"));
    // Visible for the previous user, so this shows that a new login also takes away entries and
    // does not only add them.
    EXPECT_FALSE(visibile(f, "btnAnagraficaCliente"));
    EXPECT_TRUE(f.Azione("actOrdiniCliente")->isEnabled());
}

TEST_F(PrincipaleTest, DirittiIlleggibiliNonConcedonoNulla) {
    provvisoria("TFormOrdiniCliente");
    const QVariantMap cred = nuovoUtente("kva_senza_diritti");
    gruppo(cred["utente"].toString(), {"menuCommerciale", "btnOrdiniClienti"});
    // The grants exist in the table, but the user's role may no longer read it. What is tested is
    // a failed reading of the rights, not a lack of them.
    db().exec("REVOKE ALL ON componenti_x_gruppi_utenti FROM kanvatra_utenti");
    risposte().push(cred);
    TFormPrincipale f;
    // Called directly rather than through `mostra`, because Qt does not support exceptions passing
    // through its event handling.
    EXPECT_THROW(f.actLogInDatabaseExecute(), EDatabaseError);
    // Even with the login broken off by the error, the window must be left with the five starting
    // entries and not with those of an earlier or full menu.
    EXPECT_EQ(f.VociVisibili().size(), 5);
    EXPECT_FALSE(f.Azione("actOrdiniCliente")->isEnabled());
}
