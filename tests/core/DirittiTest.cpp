/*
 * Checks how rights stored in the database decide which parts of a window a user sees. Rows for
 * users, groups and grants are written first, `diritti::ComponentiConcessi` turns them into a set
 * of lower-case component names, and `ApplicaDiritti` applies the rights to the registered
 * components of a form. For an administrator the set comes from `componenti_managed` instead of
 * the group grants. The administrator flag is read by `DB2AfterConnect`, so the user's row has to
 * be in place before that call, and that call before the rights are applied.
 */
#include "core/Diritti.h"
#include "core/TFormKanvatra.h"
#include "db/Errors.h"
#include "support/DbTest.h"
#include <QAction>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DirittiTest : public DbTest {
protected:
    // A group with `utente` in it and the given grants on window "FormProva".
    int gruppo(const QString& utente, const QList<std::pair<QString, QString>>& concessioni) {
        const int id = db().scalar<int>("INSERT INTO gruppi_utenti (descrizione_gruppo_utenti) VALUES ('Prova')"
                                        " RETURNING id_gruppo_utenti");
        // Some tests have already inserted this user with an explicit administrator flag. The
        // conflict clause leaves that row as it is, and still creates the user when there is none,
        // as for "mario".
        db().exec("INSERT INTO utenti_software (nome_utente) VALUES (:u) ON CONFLICT DO NOTHING", {{"u", utente}});
        db().exec("INSERT INTO utenti_x_gruppi_utenti (id_gruppo_utenti, nome_utente) VALUES (:g, :u)",
                  {{"g", id}, {"u", utente}});
        for (const auto& [componente, abilitato] : concessioni)
            db().exec("INSERT INTO componenti_x_gruppi_utenti (id_gruppo_utenti, nome_form, nome_componente,"
                      " componente_abilitato) VALUES (:g, 'FormProva', :c, :a)",
                      {{"g", id}, {"c", componente}, {"a", abilitato}});
        return id;
    }
};

// A business window with a toolbar item and two buttons under rights, and one not.
class FormProva : public TFormKanvatra {
public:
    FormProva() {
        // Grants are stored under the window's name and the component's name, so these object
        // names have to correspond to the ones in the rows.
        setObjectName("FormProva");
        btnOrdiniClienti = new QPushButton("Ordini", this);
        btnOrdiniClienti->setObjectName("btnOrdiniClienti");
        // Starts disabled so that a test can see a grant enable the button, not merely leave it as
        // it was.
        btnOrdiniClienti->setEnabled(false);
        btnStampa = new QPushButton("Stampa", this);
        btnStampa->setObjectName("btnStampa");
        btnLibero = new QPushButton("Libero", this);
        btnLibero->setObjectName("btnLibero");
        actNuovo = new QAction("Nuovo", this);
        actNuovo->setObjectName("actNuovo");
        RegistraComponente(btnOrdiniClienti, "COMMERCIALE", "Ordini Clienti");
        RegistraComponente(btnStampa, "COMMERCIALE", "Stampa");
        RegistraComponente(actNuovo, "COMMERCIALE", "Nuovo");
    }
    QPushButton* btnOrdiniClienti;
    QPushButton* btnStampa;
    QPushButton* btnLibero;
    QAction* actNuovo;
};

}  // namespace

TEST_F(DirittiTest, InsiemeDelleConcessioni) {
    // The grant is written in capitals on purpose: stored names and looked-up names match whatever
    // their case, and the resulting set holds them in lower case.
    gruppo("mario", {{"BTNORDINICLIENTI", "S"}, {"btnStampa", "N"}});
    db().exec("INSERT INTO componenti_x_gruppi_utenti (id_gruppo_utenti, nome_form, nome_componente)"
              " SELECT id_gruppo_utenti, 'AltraForm', 'btnStampa' FROM gruppi_utenti");
    // The window name is matched without regard to case as well, so the "formprova" row counts for
    // `FormProva`, while the `AltraForm` row does not. For an administrator this list replaces the
    // group grants: `btnOrdiniClienti` is granted to mario's group but missing here, so it is
    // absent from his administrator set.
    db().exec("INSERT INTO componenti_managed (nome_form, nome_componente) VALUES"
              " ('FormProva', 'btnStampa'), ('formprova', 'actNuovo'), ('AltraForm', 'btnAltro')");

    const QSet<QString> mario = diritti::ComponentiConcessi(db(), "mario", "FormProva", false);
    EXPECT_EQ(mario, QSet<QString>{"btnordiniclienti"});   // 'N' does not count, nor another window
    EXPECT_TRUE(diritti::Concesso(mario, "btnOrdiniClienti"));
    EXPECT_TRUE(diritti::ComponentiConcessi(db(), "luigi", "FormProva", false).isEmpty());   // in no group
    // An administrator gets exactly what componenti_managed lists for the window.
    EXPECT_EQ(diritti::ComponentiConcessi(db(), "mario", "FormProva", true),
              (QSet<QString>{"btnstampa", "actnuovo"}));
}

TEST_F(DirittiTest, ApplicaDirittiNascondeIlNonConcessoEAbilitaIlConcesso) {
    // `session_user` is the login of the test's own connection, so the rights apply to whoever
    // runs the tests. The flag is written as false to make that user an ordinary one.
    db().exec("INSERT INTO utenti_software (nome_utente, proprieta_amministrazione) VALUES (session_user, false)");
    gruppo(db().scalar<QString>("SELECT session_user"), {{"btnOrdiniClienti", "S"}});
    md().DB2AfterConnect();   // reads the administrator flag again
    FormProva f;
    // The form has to be on screen first: `isVisible()` is false for any child of a hidden window,
    // so the positive checks below would fail whatever the rights.
    f.show();
    f.ApplicaDiritti();
    EXPECT_TRUE(f.btnOrdiniClienti->isVisible());
    EXPECT_TRUE(f.btnOrdiniClienti->isEnabled());
    EXPECT_FALSE(f.btnStampa->isVisible());
    EXPECT_FALSE(f.actNuovo->isVisible());
    EXPECT_FALSE(f.actNuovo->isEnabled());   // a hidden item is not reachable by its shortcut either
    EXPECT_TRUE(f.btnLibero->isVisible());   // not registered: never touched
}

TEST_F(DirittiTest, AmministratoreSoloComponentiGestiti) {
    db().exec("INSERT INTO utenti_software (nome_utente, proprieta_amministrazione) VALUES (session_user, true)");
    // No group is created here, so the only thing that can keep `btnStampa` visible is this row.
    db().exec("INSERT INTO componenti_managed (nome_form, nome_componente) VALUES ('FormProva', 'BTNSTAMPA')");
    md().DB2AfterConnect();
    // Stops the test if the flag was not picked up, since the checks below would then measure an
    // ordinary user's rights.
    ASSERT_TRUE(md().IsSuperUser());
    FormProva f;
    f.show();
    f.ApplicaDiritti();
    EXPECT_TRUE(f.btnStampa->isVisible());
    EXPECT_FALSE(f.btnOrdiniClienti->isVisible());   // missing from componenti_managed: hidden even here
}

// A window whose pages are under rights: a page not granted loses its tab, so
// neither a click nor the keyboard can bring it up.
TEST_F(DirittiTest, PaginaNonConcessaPerdeLaScheda) {
    db().exec("INSERT INTO utenti_software (nome_utente, proprieta_amministrazione) VALUES (session_user, false)");
    // `tsPrezzi`, the middle page, is the one left without a grant.
    gruppo(db().scalar<QString>("SELECT session_user"), {{"tsGenerale", "S"}, {"tsNote", "S"}});
    md().DB2AfterConnect();
    struct Caso { int corrente; int attesa; };
    // Starting on the page that goes away, the next page still granted takes its place.
    for (const Caso c : {Caso{0, 0}, Caso{1, 2}}) {
        FormProva f;
        auto* schede = new QTabWidget(&f);
        schede->setObjectName("pcPagine");
        f.setCentralWidget(schede);
        QWidget* pagine[3];
        const char* nomi[3] = {"tsGenerale", "tsPrezzi", "tsNote"};
        for (int i = 0; i < 3; ++i) {
            // The page is created without a parent; `addTab` gives it to the tab widget, which
            // belongs to the form, so everything is freed with `f` at the end of each round.
            pagine[i] = new QWidget;
            pagine[i]->setObjectName(nomi[i]);
            schede->addTab(pagine[i], nomi[i]);
            f.RegistraComponente(pagine[i], "COMMERCIALE", nomi[i]);
        }
        schede->setCurrentIndex(c.corrente);
        f.show();
        f.ApplicaDiritti();
        EXPECT_FALSE(schede->isTabVisible(1)) << c.corrente;
        EXPECT_TRUE(schede->isTabVisible(0) && schede->isTabVisible(2)) << c.corrente;
        EXPECT_EQ(schede->currentIndex(), c.attesa) << c.corrente;
        // Checked apart from the tab, because a page could stay on screen with its tab hidden if
        // it was the current one.
        EXPECT_FALSE(pagine[1]->isVisible()) << c.corrente;

        // Both cases go back to the first page, so one press of the right arrow must go from 0
        // straight to 2.
        schede->setCurrentIndex(0);
        schede->tabBar()->setFocus();
        QTest::keyClick(schede->tabBar(), Qt::Key_Right);
        EXPECT_EQ(schede->currentIndex(), 2) << "la tastiera salta la scheda nascosta";
        // What lies under this point once the tab is hidden is not fixed, so the check only
        // requires that page 1 does not come up, not that a particular page stays current.
        QTest::mouseClick(schede->tabBar(), Qt::LeftButton, {}, schede->tabBar()->tabRect(1).center());
        EXPECT_NE(schede->currentIndex(), 1);
        EXPECT_FALSE(pagine[1]->isVisible()) << c.corrente;
        EXPECT_TRUE(pagine[0]->isEnabled() && pagine[2]->isEnabled());
    }
}

