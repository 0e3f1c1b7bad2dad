/*
 * Checks which text MostraErroreDB shows for a database error. A keyword from errori_db found in
 * the first line of the server message selects its description; failing that, the server's own
 * text is extracted, and a fixed text is the last resort. Tests store keywords, provoke an error
 * with erroreDi and pass it to mostrato, which returns the recorded request.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "support/DbTest.h"

using namespace KvaMessageDialog;

namespace {

class MostraErroreDBTest : public DbTest {
protected:

    void parolaChiave(const QString& parola, const QString& descrizione) {
        db().exec("INSERT INTO errori_db (parola_chiave, descrizione) VALUES (:p, :d)",
                  {{"p", parola}, {"d", descrizione}});
    }

    // The error the server raises for `sql`, as the connection layer reports it.
    EDatabaseError erroreDi(const TestoSql& sql) {
        try {
            db().exec(sql);
        } catch (const EDatabaseError& e) {
            // Returned by value, since the caught object ends with the handler.
            return e;
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, so an empty error
        // is still returned.
        ADD_FAILURE() << "nessun errore da: " << sql.testo().toStdString();
        return EDatabaseError("", {});
    }

    // The one message shown, checked for what every database error has in common.
    RichiestaDialogo mostrato(const EDatabaseError& e) {
        MostraErroreDB(e);
        EXPECT_EQ(risposte().richieste().size(), 1);
        // EXPECT_EQ above does not stop the function, and last() must not be called on an empty
        // list.
        if (risposte().richieste().isEmpty())
            return {};
        RichiestaDialogo r = risposte().richieste().last();
        EXPECT_EQ(r.titolo, "Errore di Database");
        EXPECT_EQ(r.tipo, TipoErrore);
        EXPECT_EQ(r.pulsanti, Ok);
        EXPECT_TRUE(r.mostraDettaglio);
        EXPECT_EQ(r.dettaglio, e.messaggio());
        return r;
    }
};

// Doubled quotes are SQL escapes: the message reads l'articolo A'B non esiste. Raising it inside a
// DO block adds the CONTEXT line used below.
constexpr const char* kRaiseConApice =
    "DO $$ BEGIN RAISE EXCEPTION 'l''articolo % non esiste', 'A''B'; END $$";

}  // namespace

TEST_F(MostraErroreDBTest, UnaParolaChiaveDellaPrimaRigaMostraLaSuaDescrizione) {
    parolaChiave("division by zero", "Divisione per zero nel calcolo");
    parolaChiave("chiave inesistente", "Non deve comparire");
    EXPECT_EQ(mostrato(erroreDi("SELECT 1/0")).testo, "Divisione per zero nel calcolo");
}

TEST_F(MostraErroreDBTest, UnApiceNelMessaggioNonRompeLaRicerca) {
    parolaChiave("A'B non esiste", "Articolo inesistente");
    EXPECT_EQ(mostrato(erroreDi(kRaiseConApice)).testo, "Articolo inesistente");
}

TEST_F(MostraErroreDBTest, SenzaParolaChiaveIlTestoDelServerFinoAlContesto) {
    parolaChiave("division by zero", "Divisione per zero nel calcolo");
    const EDatabaseError e = erroreDi(kRaiseConApice);
    ASSERT_TRUE(e.messaggio().startsWith("ERROR:  l'articolo")) << e.messaggio().toStdString();
    ASSERT_TRUE(e.messaggio().contains("CONTEXT:")) << e.messaggio().toStdString();
    EXPECT_EQ(mostrato(e).testo, "l'articolo A'B non esiste\n");
}

TEST_F(MostraErroreDBTest, ContaSoloLaPrimaRiga) {
    // The keyword occurs only in the context line, so the server's text is shown.
    parolaChiave("inline_code_block", "Non deve comparire");
    const EDatabaseError e = erroreDi(kRaiseConApice);
    // section from index 1 is everything after the first line.
    ASSERT_TRUE(e.messaggio().section('\n', 1).contains("inline_code_block"));
    EXPECT_EQ(mostrato(e).testo, "l'articolo A'B non esiste\n");
}

TEST_F(MostraErroreDBTest, NeParolaChiaveNeTestoDelServerDaErroreNonCodificato) {
    parolaChiave("division by zero", "Divisione per zero nel calcolo");
    // Built by hand because the text must lack the ERROR: marker.
    const EDatabaseError e("server closed the connection unexpectedly\n", {"08006", {}, {}, {}, {}, {}, {}});
    EXPECT_EQ(mostrato(e).testo, "Errore Non Codificato");
}

TEST_F(MostraErroreDBTest, SenzaConnessioneLErroreDellaRicercaRisale) {
    // The error is provoked while still connected; the keyword lookup is what fails after
    // disconnetti.
    const EDatabaseError e = erroreDi("SELECT 1/0");
    db().disconnetti();
    EXPECT_THROW(MostraErroreDB(e), EDatabaseError);
    EXPECT_TRUE(risposte().richieste().isEmpty());
}
