/*
 * Drives the bill-of-materials frame through drops, cell edits and deletions, and checks the rows
 * in the tree model, the dialogs raised and the rows in the database. Edits stay in the frame and
 * mark it modified; they reach the tables through the host's unit of work or through
 * SalvaDistinta. Each test sets the owner with ImpostaDistinta before it loads or creates a tree.
 * Recorded dialogs pile up, so a test clears them where earlier messages would spoil a comparison.
 */
#include "FrameDistintaFixture.h"
#include "production/ModelloDistinta.h"
#include "production/RegistrazioniProduzione.h"
#include "production/TFrameDistintaBase.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/grid/MimeRegistro.h"
#include "db/Decimal.h"
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

namespace Msg = KvaMessageDialog;

class FrameDistintaTest : public FrameDistintaDbTest {
protected:
    // One row is enough for a drop; the register name tells the frame whether an activity or an
    // article is arriving.
    static PayloadRegistro payload(const QString& registro, const QVariantMap& valori) {
        PayloadRegistro p;
        p.registro = registro;
        p.righe << RigaRegistro{{}, valori};
        return p;
    }
    // Gives the texts recorded since the last azzera(), in order, so comparing the whole list also
    // proves that no other dialog came up.
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste()) t << r.testo;
        return t;
    }
    // "fase:codice" of the tree as the view shows it, depth first.
    QStringList vista() const {
        // The walk uses the model's rowCount, index and data instead of Righe(), so it checks the
        // parent links too. The root has no phase and comes out as ":PADRE". std::function lets
        // the lambda call itself.
        QStringList n;
        ModelloDistinta* m = f->Modello();
        std::function<void(const QModelIndex&)> visita = [&](const QModelIndex& p) {
            for (int i = 0; i < m->rowCount(p); ++i) {
                const QModelIndex c = m->index(i, 0, p);
                n << c.data().toString() + ":" + c.siblingAtColumn(1).data().toString();
                visita(c);
            }
        };
        visita({});
        return n;
    }
};

TEST_F(FrameDistintaTest, TrascinamentiModificheESalvataggioNellUnitaDellOspite) {
    attributi({"L", "D", "SP"});
    f->ImpostaDistinta(0, "PADRE", 0);
    f->CaricaDistinta("PADRE", 0, false);
    EXPECT_EQ(vista(), (QStringList{":PADRE", "10:MONT", "10:VITE"}));
    // Three attributes follow the fixed columns 0 to 10, so the first has index 11 and the total
    // is 11 + 3 = 14.
    EXPECT_EQ(f->Modello()->columnCount(), 14);
    f->CaricaDistinta("PADRE", 0, false);
    EXPECT_EQ(f->Modello()->columnCount(), 14);   // no duplicate attribute columns
    EXPECT_EQ(f->Modello()->headerData(11, Qt::Horizontal).toString(), "Descr L");
    EXPECT_FALSE(f->DistintaModificata());

    // With row -1 an activity opens a new phase: the highest is 10, so TAGL becomes 20. The null
    // QVariant leaves its warehouse empty, which the first save below depends on.
    ASSERT_TRUE(f->RilasciaSuAlbero(payload(TFrameDistintaBase::RegistroAttivita, attivita("TAGL", QVariant())), -1));
    EXPECT_TRUE(f->property("DistintaModificata").toBool());
    // An article with no node under the mouse adds nothing, on the root it asks for a phase.
    EXPECT_FALSE(f->RilasciaSuAlbero(payload(TFrameDistintaBase::RegistroArticoli, articolo("DADO")), -1));
    EXPECT_FALSE(f->RilasciaSuAlbero(payload(TFrameDistintaBase::RegistroArticoli, articolo("DADO")), 0));
    // Two drops were refused but there is one message, so the drop outside the nodes was silent.
    EXPECT_EQ(messaggi(), QStringList{distinta::TestoSelezionareFase});
    // This index stays right after the next drop because DADO is placed below its phase row.
    const int fase20 = riga(f->Righe(), 20, "TAGL");
    ASSERT_TRUE(f->RilasciaSuAlbero(payload(TFrameDistintaBase::RegistroArticoli, articolo("DADO")), fase20));
    EXPECT_EQ(vista(), (QStringList{":PADRE", "10:MONT", "10:VITE", "20:TAGL", "20:DADO"}));
    // The new row has the focus on its quantity.
    EXPECT_EQ(f->RigaCorrente(), riga(f->Righe(), 20, "DADO"));
    // The cell takes a decimal comma: "2,5" is held as Decimal 2.5 and saved with that value.
    EXPECT_TRUE(f->ModificaCella(riga(f->Righe(), 20, "DADO"), "quantita", "2,5"));
    // Letters in a quantity are answered, and the quantity stays.
    risposte().azzera();
    EXPECT_FALSE(f->ModificaCella(riga(f->Righe(), 20, "DADO"), "quantita", "due"));
    // Lets pending events run before the messages are read, so a dialog put off to the event loop
    // is counted as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(messaggi(), QStringList{"'due' non è un valore numerico valido"});
    EXPECT_EQ(f->Righe().at(riga(f->Righe(), 20, "DADO"), "quantita").asDecimal(), Decimal("2.5"));
    EXPECT_FALSE(f->ModificaCella(riga(f->Righe(), 20, "DADO"), "descrizione", "x"));   // components: read only
    risposte().azzera();
    // MONT already holds phase 10, so TAGL has to stay at 20.
    EXPECT_FALSE(f->ModificaCella(fase20, "fase", "10"));
    EXPECT_EQ(messaggi(), QStringList{distinta::TestoFaseNonValida});

    // The host's unit of work rolls back: nothing written, the frame still modified.
    gestione::ParteSalvataggio parte = f->parteSalvataggio();
    gestione::ChiaviRecord chiavi{{"codice_articolo", "PADRE"}};
    EXPECT_TRUE(parte.modificata());
    {
        // The block ends the unit of work without a commit before the tables are read again, so a
        // write that outlived the rollback would show up.
        UnitOfWork uow(db());
        EXPECT_THROW(parte.scrivi(uow, chiavi), EKvaValidation);   // TAGL has no line warehouse
    }
    EXPECT_EQ(nodi(albero()), (QStringList{":PADRE", "10:MONT", "10:VITE"}));
    EXPECT_TRUE(f->DistintaModificata());
    EXPECT_TRUE(f->ModificaCella(fase20, "magazzino", "AI00"));
    {
        UnitOfWork uow(db());
        // The order matters: scrivi inside the open transaction, then commit, then conferma.
        // Confirming before the commit would mark the edits as saved even if the commit failed.
        parte.scrivi(uow, chiavi);
        EXPECT_TRUE(f->DistintaModificata());   // clean only after the commit
        uow.commit();
        parte.conferma();
    }
    EXPECT_FALSE(f->DistintaModificata());
    EXPECT_EQ(nodi(albero()), (QStringList{":PADRE", "10:MONT", "10:VITE", "20:TAGL", "20:DADO"}));
    EXPECT_EQ(db().scalar<QString>("SELECT quantita FROM articoli_x_distinta_base WHERE codice_articolo = 'DADO'"),
              "2.5");
}

TEST_F(FrameDistintaTest, EliminazioniERifiutiDellaCommessa) {
    db().query("SELECT bom_crea_distinta_per_commessa_da_articolo('C1', 'PADRE', 0)");
    db().exec("INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, codice_magazzino)"
              " VALUES ('C1', 20, 'TAGL', 'AI00')");
    db().exec("INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, quantita)"
              " VALUES ('C1', 20, 'DADO', 1)");
    // The work recorded here is what gets changes to phase 20 refused; phases 10 and 30 have none.
    lavorazione("C1", 20);
    // An article's tree is opened with 0 and its revision, a job order's with 1 and -1 in the
    // revision's place.
    f->ImpostaDistinta(1, "C1", -1);
    f->CaricaDistinta("C1", 0, false);
    ASSERT_EQ(vista(), (QStringList{":PADRE", "10:MONT", "10:VITE", "20:TAGL", "20:DADO"}));
    EXPECT_TRUE(f->EsisteDistinta());

    // An earlier unsaved drop survives a refused change.
    ASSERT_TRUE(f->RilasciaSuAlbero(payload(TFrameDistintaBase::RegistroAttivita, attivita("TAGL")), -1));
    risposte().azzera();
    EXPECT_FALSE(f->ModificaCella(riga(f->Righe(), 20, "DADO"), "quantita", "3"));
    ASSERT_EQ(messaggi().size(), 1);
    EXPECT_TRUE(messaggi().first().startsWith("Risultano lavorazioni alla fase 20"))
        << messaggi().first().toStdString();
    EXPECT_EQ(f->Righe().at(riga(f->Righe(), 20, "DADO"), "quantita").asDecimal(), Decimal(1));
    EXPECT_GE(riga(f->Righe(), 30, "TAGL"), 0);

    // Deleting phase 20 or its component: refused before any question.
    for (const char* codice : {"TAGL", "DADO"}) {
        risposte().azzera();
        // EliminaNodoCorrente acts on the current row, so the row is chosen first. The text has
        // two forms, one for the phase row TAGL and one for the component DADO.
        f->ImpostaRigaCorrente(riga(f->Righe(), 20, codice));
        f->EliminaNodoCorrente();
        EXPECT_EQ(messaggi(), QStringList{distinta::testoLavorazioniFase(20, QString(codice) == "TAGL")});
    }
    EXPECT_GE(riga(f->Righe(), 20, "DADO"), 0);

    // Phase 10 goes with its component, after the question; the job-order window hears of it.
    QList<int> eliminate;
    QObject::connect(f, &TFrameDistintaBase::faseEliminata, [&](int fase) { eliminate << fase; });
    risposte().azzera();
    // The answer must be queued before the deletion, which asks its question during the call.
    risposte().push(Msg::Si);
    f->ImpostaRigaCorrente(riga(f->Righe(), 10, "MONT"));
    f->EliminaNodoCorrente();
    EXPECT_EQ(messaggi(), QStringList{distinta::TestoConfermaEliminaFase});
    // The remaining phases keep their numbers 20 and 30 instead of moving down.
    EXPECT_EQ(vista(), (QStringList{":PADRE", "20:TAGL", "20:DADO", "30:TAGL"}));
    // One signal for the whole phase, although two rows went, MONT and VITE.
    EXPECT_EQ(eliminate, QList<int>{10});
    // The root cannot go.
    risposte().azzera();
    f->ImpostaRigaCorrente(0);
    f->EliminaNodoCorrente();
    EXPECT_EQ(messaggi(), QStringList{distinta::TestoRadiceNonEliminabile});

    // Saved by name outside a transaction: written, clean.
    f->SalvaDistinta();
    EXPECT_FALSE(f->DistintaModificata());
    // Phase 10 is gone and the dropped phase 30 is present, so one save carried both the deletion
    // and the insertion.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(fase::text, ',' ORDER BY fase) FROM attivita_x_commessa"
                                   " WHERE codice_commessa = 'C1'"),
              "20,30");
    f->EliminaDistinta();   // a job order's BOM is not the frame's to delete
    EXPECT_TRUE(f->EsisteDistinta());
}

TEST_F(FrameDistintaTest, SolaLetturaEsplosaENuovaRevisione) {
    f->ImpostaDistinta(0, "SUB", 0);
    // Passing true explodes the tree: PADRE, a component of SUB, brings in its own rows MONT and
    // VITE.
    f->CaricaDistinta("SUB", 0, true);
    EXPECT_TRUE(f->IsReadOnly());
    EXPECT_EQ(vista(), (QStringList{":SUB", "10:TAGL", "10:PADRE", "10:MONT", "10:VITE"}));
    const QModelIndex fase = f->Modello()->indiceDi(1, 5);
    EXPECT_FALSE(f->Modello()->flags(fase) & Qt::ItemIsEditable);
    EXPECT_FALSE(f->RilasciaSuAlbero(payload(TFrameDistintaBase::RegistroAttivita, attivita("TAGL")), -1));
    // Level 0 opens the root alone, so its children show but row 1 stays closed.
    f->EspandiFinoALivello(0);
    EXPECT_FALSE(f->tlDistintaBase->isExpanded(f->Modello()->indiceDi(1)));
    EXPECT_TRUE(f->tlDistintaBase->isExpanded(f->Modello()->indiceDi(0)));

    f->CaricaDistinta("SUB", 0, false);
    EXPECT_FALSE(f->IsReadOnly());
    EXPECT_TRUE(f->Modello()->flags(fase) & Qt::ItemIsEditable);
    // The switch takes effect on the tree already loaded, with no reload.
    f->SetIsReadOnly(true);
    EXPECT_FALSE(f->Modello()->flags(fase) & Qt::ItemIsEditable);
    f->SetIsReadOnly(false);

    f->ImpostaDistinta(0, "DADO", 0);
    EXPECT_FALSE(f->EsisteDistinta());
    f->EliminaDistinta();   // nothing to delete
    // DADO has no bill yet, so the new one starts with the root row alone.
    f->CreaNuovaRevisione();
    EXPECT_TRUE(f->EsisteDistinta());
    EXPECT_EQ(vista(), QStringList{":DADO"});
}

}  // namespace
