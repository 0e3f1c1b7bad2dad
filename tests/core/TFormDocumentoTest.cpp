// The document window base on the smallest document there is: a header
// (prova_gestione) with its rows (prova_righe), a kind declared for it, and a
// window that gives only its five parts. The cycle, the states, the empty
// window and the stale-copy refusal must come from the base and the kind.
#include "core/KvaMessageDialog.h"
#include "core/TFormDocumento.h"
#include "db/Errors.h"
#include "db/TipoDocumento.h"
#include "FormProva.h"
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

const TipoDocumento TipoProvaDocumento({.nome = "Documento di prova", .tabella = "prova_gestione", .chiave = {"codice"}});

class TFormDocumentoProva : public TFormDocumento {
public:
    TFormDocumentoProva() {
        setObjectName("TFormDocumentoProva");
        setWindowTitle("Documenti");
        editDescrizione = new QLineEdit(AreaGestione());
        editDescrizione->setObjectName("editDescrizione");
        colonnaDocumento()->addWidget(editDescrizione);
        connect(editDescrizione, &QLineEdit::textEdited, this, [this](const QString& t) {
            testata.setValue(0, "descrizione", t);
            ImpostaDatiModificati();
        });
        Salvataggio().aggiungi(gestione::parteRowSet("testata", &testata, TFormProva::sqlTestata()));
        Salvataggio().aggiungi(gestione::parteRowSet("righe", &righe, TFormProva::sqlRighe()));
        Salvataggio().impostaChiave(
            "codice", [this] { return idDocumento(); },
            [](UnitOfWork& u) { return QVariant(u.db().scalar<QString>("SELECT get_next_id('prova_gestione', 0)::text")); });
        dichiaraDocumento({.tipo = &TipoProvaDocumento,
                           .testata = &testata,
                           .titolo = "Documenti",
                           .titoloNuovo = "Nuovo documento",
                           .titoloSalvato = "Documento: ",
                           .campoNuovo = editDescrizione});
        auto* r = aggiungiRegistro("Registro", "dockRegistro", "frameRegistroDocumenti", Qt::LeftDockWidgetArea);
        r->Inizializza(true);
        r->ImpostaCampi("codice,descrizione");
        r->ImpostaTabella("prova_gestione");
        r->AggiungiColonna("codice", "Codice", true, true, 100);
        r->ImpostaOrdinamento("codice");
        AssociatedRegistroPrincipale = r;
        r->Apri();
        mostraVuoto();
        SetStato(fgIniziale);
    }

    QVariant idDocumento() const override { return testata.rowCount() > 0 ? testata.value(0, "codice") : QVariant(); }
    void disegnaNuovo() override {
        testata = ConnessionePrincipale().query("SELECT * FROM prova_gestione WHERE false");
        testata.setValue(testata.appendRow(), "codice", gestione::ChiaveProvvisoria);
        righe = ConnessionePrincipale().query("SELECT * FROM prova_righe WHERE false");
        versione = QVariant();
    }
    void mostraDocumento() override {
        editDescrizione->setText(testata.rowCount() > 0 ? testata.at(0, "descrizione").asString() : QString());
    }
    void caricaDocumento(const QVariant& id) override {
        Connection& db = ConnessionePrincipale();
        versione = TipoProvaDocumento.leggiVersione(db, id);
        testata = db.query("SELECT * FROM prova_gestione WHERE codice = :codice", {{"codice", id}});
        righe = db.query("SELECT * FROM prova_righe WHERE codice = :codice ORDER BY riga", {{"codice", id}});
        mostraDocumento();
    }
    QVariant versioneLetta() const override { return versione; }
    void eliminaDocumento(const DocumentoBloccato& documento) override {
        documento.db().exec("DELETE FROM prova_gestione WHERE codice = :codice", {{"codice", documento.id()}});
    }
    void documentoSalvato(const QVariant& id) override {
        versione = TipoProvaDocumento.leggiVersione(ConnessionePrincipale(), id);
    }

    QLineEdit* editDescrizione;
    RowSet testata, righe;
    QVariant versione;
};

class TFormDocumentoTest : public GestioneDbTest {
protected:
    void TearDown() override {
        delete f.data();
        GestioneDbTest::TearDown();
    }
    QString descrizione(const QString& codice) {
        return db().scalar<QString>("SELECT descrizione FROM prova_gestione WHERE codice = :c", {{"c", codice}});
    }
    QPointer<TFormDocumentoProva> f;
};

}  // namespace

TEST_F(TFormDocumentoTest, VuotoNuovoSalvatoERicaricato) {
    f = new TFormDocumentoProva;
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->windowTitle(), "Documenti");

    f->actNuovo->trigger();
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->windowTitle(), "Nuovo documento");
    EXPECT_TRUE(f->Inserimento());
    QTest::keyClicks(f->editDescrizione, "Primo");
    EXPECT_EQ(f->Stato(), fgInEdit);
    f->actSalva->trigger();
    const QString codice = f->idDocumento().toString();
    EXPECT_FALSE(gestione::eProvvisoria(codice));
    EXPECT_EQ(descrizione(codice), "Primo");
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_FALSE(f->Inserimento());
    EXPECT_EQ(f->windowTitle(), "Documento: " + codice);
    EXPECT_EQ(f->AssociatedRegistroPrincipale->GetQueryRegistro().rowCount(), 1);

    // "Annulla" reads the stored document again over the changes.
    QTest::keyClicks(f->editDescrizione, " cambiato");
    f->actAnnulla->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->editDescrizione->text(), "Primo");
}

TEST_F(TFormDocumentoTest, CopiaSuperataRifiutataAlSalvataggioEAllEliminazione) {
    inserisci("A1", "Primo");
    f = new TFormDocumentoProva;
    f->ApriDaRegistro();
    ASSERT_EQ(f->idDocumento().toString(), "A1");
    auto altra = altraConnessione();
    altra->exec("UPDATE prova_gestione SET descrizione = 'Altra stazione' WHERE codice = 'A1'");

    QTest::keyClicks(f->editDescrizione, "!");
    EXPECT_THROW(f->Salva(), ERecordModificato);
    EXPECT_EQ(descrizione("A1"), "Altra stazione");
    EXPECT_TRUE(f->DatiModificati());

    risposte().push(Dlg::Si);
    EXPECT_THROW(f->actEliminaExecute(), ERecordModificato);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_gestione"), 1);
}

TEST_F(TFormDocumentoTest, EliminatoLUltimoLaFinestraRestaVuota) {
    inserisci("A1", "Primo");
    f = new TFormDocumentoProva;
    f->ApriDaRegistro();
    risposte().push(Dlg::No);
    EXPECT_FALSE(f->actEliminaExecute());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_gestione"), 1);

    risposte().push(Dlg::Si);
    EXPECT_TRUE(f->actEliminaExecute());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_gestione"), 0);
    EXPECT_EQ(f->windowTitle(), "Documenti");
    // The blank document's rows went back to the rows as read: none.
    EXPECT_TRUE(f->idDocumento().isNull());
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->editDescrizione->text(), "");
    // A document never saved has nothing to delete.
    EXPECT_FALSE(f->actEliminaExecute());
}

namespace {

// The base's write on the window's own row sets, reached as a module's save would.
class TFormDocumentoRipristino : public TFormDocumentoProva {
public:
    using TFormDocumento::scriviRipristinando;
};

}  // namespace

// A module that writes its key into the window's row sets as it goes: refused
// half way, the rows are as the user left them and nothing is stored; stored,
// they keep the key with nothing left pending.
TEST_F(TFormDocumentoTest, ScritturaSulleRigheDellaFinestraRimessaComeEraSeRifiutata) {
    auto* g = new TFormDocumentoRipristino;
    f = g;
    f->actNuovo->trigger();
    QTest::keyClicks(f->editDescrizione, "Terzo");
    int ripristinate = 0;
    const auto scrivi = [&](bool rifiutata) {
        return TipoProvaDocumento.salvaNuovo(db(), [&](const DocumentoBloccato& d) {
            return g->scriviRipristinando(
                d, {&g->testata, &g->righe},
                [&] {
                    g->testata.setValue(0, "codice", "T1");
                    d.db().exec("INSERT INTO prova_gestione (codice, descrizione) VALUES ('T1', 'Terzo')");
                    if (rifiutata) throw EKvaValidation("Rifiutata");
                    return QVariant("T1");
                },
                [&] { ++ripristinate; });
        });
    };

    EXPECT_THROW(scrivi(true), EKvaValidation);
    EXPECT_EQ(ripristinate, 1);
    EXPECT_TRUE(gestione::eProvvisoria(g->idDocumento()));
    EXPECT_EQ(g->testata.stato(0), RowSet::Stato::Inserita);
    EXPECT_EQ(g->testata.at(0, "descrizione").asString(), "Terzo");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_gestione"), 0);

    EXPECT_EQ(scrivi(false).toString(), "T1");
    EXPECT_EQ(ripristinate, 1);
    EXPECT_EQ(g->idDocumento().toString(), "T1");
    EXPECT_EQ(g->testata.stato(0), RowSet::Stato::Invariata);
    EXPECT_EQ(descrizione("T1"), "Terzo");
}
