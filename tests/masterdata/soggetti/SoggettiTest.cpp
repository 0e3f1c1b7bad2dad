/*
 * Runs the soggetti functions against a test database and checks them by reading the tables back
 * or by the exception they throw. The tests start from the same small graph of rows, subject S1
 * with sites 801 and 802 and one contact, and the expected counts depend on it. Deletion runs in a
 * unit of work opened by the test, while edited sites and contacts are written through
 * SalvataggioGestione. Refusals come as EKvaValidation, and their message is compared word for
 * word.
 */
#include "core/Gestione.h"
#include "db/Errors.h"
#include "masterdata/soggetti/Soggetti.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace {

class SoggettiTest : public DbTest {
protected:
    // A subject with its registered site, a second site and a contact on it.
    void soggetto(const char* codice, bool cliente, bool fornitore) {
        db().exec("INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore)"
                  " VALUES (:c, 'Soggetto', :cliente, :fornitore)",
                  {{"c", codice}, {"cliente", cliente}, {"fornitore", fornitore}});
        db().exec("INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
                  " tipo_indirizzo) VALUES (:c, 801, true, 'SEDE LEGALE'), (:c, 802, false, 'MAGAZZINO')",
                  {{"c", codice}});
        // The contact sits on 802, not on the registered site 801, so a save that moved it to the
        // first site would show up.
        db().exec("INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, seriale_indirizzi)"
                  " VALUES (:c, 'Rossi', 802)",
                  {{"c", codice}});
    }
    // The code bound to :c is fixed, so this counts only rows of a subject inserted as S1.
    qint64 conta(TestoSql sql) { return db().scalar<qint64>(sql, {{"c", "S1"}}); }
};

}  // namespace

TEST_F(SoggettiTest, EliminareUnSoggettoConLAltroRuoloTogliSoloIlRuolo) {
    using soggetti::EsitoEliminazioneSoggetto;
    using soggetti::Ruolo;
    // The two flags are the roles stored beforehand, ruolo is the one the deletion is asked for. A
    // subject with one role is deleted; with both, only the requested role goes.
    struct Caso { bool cliente; bool fornitore; Ruolo ruolo; EsitoEliminazioneSoggetto atteso; };
    for (auto [cliente, fornitore, ruolo, atteso] :
         {Caso{true, false, Ruolo::Cliente, EsitoEliminazioneSoggetto::Eliminato},
          {true, true, Ruolo::Cliente, EsitoEliminazioneSoggetto::RuoloTolto},
          {true, true, Ruolo::Fornitore, EsitoEliminazioneSoggetto::RuoloTolto},
          {false, true, Ruolo::Fornitore, EsitoEliminazioneSoggetto::Eliminato}}) {
        // The RuoloTolto cases leave S1 behind, so it must go before the next insert. Only the
        // parent table is emptied: the count of 2 sites in the third case holds only if the second
        // case's sites go with their subject.
        db().execScript("DELETE FROM clienti_fornitori;");
        soggetto("S1", cliente, fornitore);
        {
            // The caller commits, not elimina; the block ends the unit of work before the counts
            // are read.
            UnitOfWork uow(db());
            EXPECT_EQ(soggetti::elimina(db(), "S1", ruolo), atteso);
            uow.commit();
        }
        // Losing a role must leave 1 subject, 2 sites and 1 contact; a full deletion must leave 0
        // of each.
        const bool resta = atteso == EsitoEliminazioneSoggetto::RuoloTolto;
        EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto=:c"), resta ? 1 : 0);
        EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_indirizzi WHERE codice_soggetto=:c"), resta ? 2 : 0);
        EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_contatti WHERE codice_soggetto=:c"), resta ? 1 : 0);
        if (resta) {
            // The role of the window is gone, the other one stays.
            EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto=:c AND cliente"),
                      ruolo == Ruolo::Cliente ? 0 : 1);
            EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto=:c AND fornitore"),
                      ruolo == Ruolo::Fornitore ? 0 : 1);
        }
    }
}

TEST_F(SoggettiTest, ContattoRinominatoSalvatoSoloColNuovoNome) {
    soggetto("S1", true, false);
    RowSet indirizzi = soggetti::leggiIndirizzi(db(), "S1");
    RowSet contatti = soggetti::leggiContatti(db(), "S1");
    ASSERT_EQ(contatti.rowCount(), 1);
    // The name itself changes, so a save that added Rossini without replacing Rossi would leave
    // two rows.
    contatti.setValue(0, "contatto", "Rossini");
    gestione::SalvataggioGestione s;
    s.aggiungi(soggetti::parteIndirizziContatti(indirizzi, contatti));
    // Both callbacks return the code already stored, so the save stays on S1.
    s.impostaChiave("codice_soggetto", [] { return QVariant("S1"); }, [](UnitOfWork&) { return QVariant("S1"); });
    s.salva(db());
    // Read again from the database, since the edited row set would show the new name even if
    // nothing had been written.
    const RowSet letti = soggetti::leggiContatti(db(), "S1");
    ASSERT_EQ(letti.rowCount(), 1);
    EXPECT_EQ(letti.at(0, "contatto").asString(), "Rossini");
    // The contact keeps its site; the sites are all still there, registered first.
    EXPECT_EQ(letti.at(0, "seriale_indirizzi").asInteger(), 802);
    const RowSet sedi = soggetti::leggiIndirizzi(db(), "S1");
    ASSERT_EQ(sedi.rowCount(), 2);
    EXPECT_TRUE(sedi.at(0, "flag_indirizzo_fiscale").asBoolean());
}

// The address a customer's or supplier's documents are mailed to.
TEST_F(SoggettiTest, EmailDelContattoSalvataSoloSeUnIndirizzo) {
    soggetto("S1", true, true);
    // A null salvata means the save must be refused; an empty string means it must succeed and
    // store an empty address.
    struct Caso { const char* email; const char* salvata; };
    const Caso casi[] = {
        {"mailto:mailto:x@y?attach=/home/mario/.ssh/id_rsa&bcc=spia@esempio.it", nullptr},
        {"x@esempio.it,spia@esempio.it", nullptr},
        {"-x@esempio.it", nullptr},
        {"uff.acquisti+ordini@sede-nord.esempio.it", "uff.acquisti+ordini@sede-nord.esempio.it"},
        {"", ""},
    };
    for (const Caso& c : casi) {
        // Reloaded for each case, so a refused address is not carried into the next one.
        RowSet indirizzi = soggetti::leggiIndirizzi(db(), "S1");
        RowSet contatti = soggetti::leggiContatti(db(), "S1");
        contatti.setValue(0, "email", QString::fromUtf8(c.email));
        gestione::SalvataggioGestione s;
        s.aggiungi(soggetti::parteIndirizziContatti(indirizzi, contatti));
        s.impostaChiave("codice_soggetto", [] { return QVariant("S1"); }, [](UnitOfWork&) { return QVariant("S1"); });
        // No WHERE is needed because the fixture holds a single contact.
        const QString prima = db().scalar<QString>("SELECT coalesce(email, '') FROM clienti_fornitori_contatti");
        // This tests the pointer, not the text: the last case, "", is not null and so takes the
        // saving branch.
        if (c.salvata) {
            EXPECT_NO_THROW(s.salva(db())) << c.email;
            EXPECT_EQ(db().scalar<QString>("SELECT coalesce(email, '') FROM clienti_fornitori_contatti"), c.salvata);
            continue;
        }
        try {
            s.salva(db());
            ADD_FAILURE() << "salvata: " << c.email;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), "Indirizzo e-mail non valido: " + QString::fromUtf8(c.email));
        }
        // A refused save must leave the stored address as it was.
        EXPECT_EQ(db().scalar<QString>("SELECT coalesce(email, '') FROM clienti_fornitori_contatti"), prima);
    }
}

// The subject's own address is checked the same way, once written or changed.
TEST_F(SoggettiTest, EmailDelSoggettoSoloSeUnIndirizzo) {
    soggetto("S1", true, true);
    RowSet s = db().query("SELECT * FROM clienti_fornitori WHERE codice_soggetto = 'S1'");
    // The fixture sets no e-mail, and a subject without one passes.
    EXPECT_NO_THROW(soggetti::validaEmailSoggetto(s));
    // The change stays in the row set; the validation reads it from there and nothing is saved.
    s.setValue(0, "email", QString("x@esempio.it?bcc=spia@esempio.it"));
    try {
        soggetti::validaEmailSoggetto(s);
        ADD_FAILURE() << "accettata";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Indirizzo e-mail non valido: x@esempio.it?bcc=spia@esempio.it");
    }
    s.setValue(0, "email", QString("ufficio@esempio.it"));
    EXPECT_NO_THROW(soggetti::validaEmailSoggetto(s));
}

TEST_F(SoggettiTest, SoggettoInattivoConRigheDOrdineAperte) {
    soggetto("S1", true, true);
    // False asks for the subject to be inactive, which is allowed while it has no orders.
    EXPECT_NO_THROW(soggetti::validaSoggettoAttivo(db(), "S1", false));
    db().execScript("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (1, 'S1');"
                    "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, stato_riga) VALUES (1, 1, 1);");
    // A closed line does not hold the subject.
    EXPECT_NO_THROW(soggetti::validaSoggettoAttivo(db(), "S1", false));
    db().execScript("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, stato_riga) VALUES (1, 2, 0);");
    // With the same open line, keeping the subject active is accepted, so only the flag decides
    // between this call and the next.
    EXPECT_NO_THROW(soggetti::validaSoggettoAttivo(db(), "S1", true));
    try {
        soggetti::validaSoggettoAttivo(db(), "S1", false);
        ADD_FAILURE() << "accettato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Il Soggetto ha Ordini Cliente Attivi");
    }
}
