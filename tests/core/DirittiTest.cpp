#include "core/Diritti.h"
#include "core/TFormKanvatra.h"
#include "db/Errors.h"
#include "support/DbTest.h"
#include <QAction>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class DirittiTest : public DbTest {
protected:
    // A group with `utente` in it and the given grants on window "FormProva".
    int gruppo(const QString& utente, const QList<std::pair<QString, QString>>& concessioni) {
        const int id = db().scalar<int>("INSERT INTO gruppi_utenti (descrizione_gruppo_utenti) VALUES ('Prova')"
                                        " RETURNING id_gruppo_utenti");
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
        setObjectName("FormProva");
        btnOrdiniClienti = new QPushButton("Ordini", this);
        btnOrdiniClienti->setObjectName("btnOrdiniClienti");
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
    gruppo("mario", {{"BTNORDINICLIENTI", "S"}, {"btnStampa", "N"}});
    db().exec("INSERT INTO componenti_x_gruppi_utenti (id_gruppo_utenti, nome_form, nome_componente)"
              " SELECT id_gruppo_utenti, 'AltraForm', 'btnStampa' FROM gruppi_utenti");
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
    db().exec("INSERT INTO utenti_software (nome_utente, proprieta_amministrazione) VALUES (session_user, false)");
    gruppo(db().scalar<QString>("SELECT session_user"), {{"btnOrdiniClienti", "S"}});
    md().DB2AfterConnect();   // reads the administrator flag again
    FormProva f;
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
    db().exec("INSERT INTO componenti_managed (nome_form, nome_componente) VALUES ('FormProva', 'BTNSTAMPA')");
    md().DB2AfterConnect();
    ASSERT_TRUE(md().IsSuperUser());
    FormProva f;
    f.show();
    f.ApplicaDiritti();
    EXPECT_TRUE(f.btnStampa->isVisible());
    EXPECT_FALSE(f.btnOrdiniClienti->isVisible());   // missing from componenti_managed: hidden even here
}

TEST_F(DirittiTest, StampaReportNonFingeDiStampare) {
    FormProva f;
    try {
        f.StampaReport(nullptr, "OrdineCliente.fr3", true, true);
        FAIL() << "nessuna eccezione";
    } catch (const EKvaError& e) {
        EXPECT_TRUE(e.messaggio().startsWith("Stampa non ancora disponibile")) << e.what();
        EXPECT_TRUE(e.messaggio().contains("\"OrdineCliente\"")) << e.what();
    }
}
