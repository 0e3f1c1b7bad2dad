// Two stations on the same bills of materials: an editor's copy another
// station changed meanwhile is never saved over that change, and two bulk
// inserts at the same moment cannot close a loop between two BOMs.
#include "FrameDistintaFixture.h"
#include "production/utilita/UtilitaDistinte.h"
#include "core/Gestione.h"
#include "db/Errors.h"
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>
#include <thread>

namespace {

class DistintaDueStazioniTest : public FrameDistintaDbTest {
protected:
    // The editor on PADRE's BOM (or on job order C1's copy), VITE set to 6.
    void viteASei(bool commessa) {
        if (commessa) {
            db().query("SELECT bom_crea_distinta_per_commessa_da_articolo('C1', 'PADRE', 0)");
            f->ImpostaDistinta(1, "C1", 0);
            f->CaricaDistinta("C1", 0, false);
        } else {
            f->ImpostaDistinta(0, "PADRE", 0);
            f->CaricaDistinta("PADRE", 0, false);
        }
        ASSERT_TRUE(f->ModificaCella(riga(f->Righe(), 10, "VITE"), "quantita", "6"));
    }
    // The lines and phases of the BOM as stored.
    QString righe(bool commessa) {
        if (commessa)
            return db().scalar<QString>(
                "SELECT (SELECT string_agg(fase || ':' || codice_attivita || '=' || quantita, ',' ORDER BY fase)"
                "  FROM attivita_x_commessa WHERE codice_commessa = 'C1') || ' ' ||"
                " (SELECT string_agg(codice_articolo || '=' || quantita, ',' ORDER BY codice_articolo)"
                "  FROM articoli_x_commessa WHERE codice_commessa = 'C1')");
        return db().scalar<QString>(
            "SELECT (SELECT string_agg(fase || ':' || codice_attivita || '=' || quantita, ',' ORDER BY fase)"
            "  FROM attivita_x_distinta_base WHERE id_distinta = 100) || ' ' ||"
            " (SELECT string_agg(codice_articolo || '=' || quantita, ',' ORDER BY codice_articolo)"
            "  FROM articoli_x_distinta_base WHERE id_distinta = 100)");
    }
};

// Another station's change lands between the editor's load and its save:
// the save is refused, the other change stays.
struct CambioAltrove {
    const char* nome;
    bool commessa;
    std::function<void(Connection&)> cambia;
};
void PrintTo(const CambioAltrove& c, std::ostream* os) { *os << c.nome; }

const CambioAltrove CambiAltrove[] = {
    {"AltroEditorAggiungeDado", false,
     [](Connection& c) {
         c.exec("INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo,"
                " quantita, id_sequenza_articolo) VALUES (100, 10, 'DADO', -1, 2, 1)");
     }},
    {"ModificaSostituisceViteConDado", false,
     [](Connection& c) {
         utilita::sostituisciArticolo(c, utilita::lineeArticolo(c, "VITE", -1), {"VITE", -1}, {"DADO", -1});
     }},
    {"InserisciAggiungeDado", false,
     [](Connection& c) {
         utilita::inserisciArticolo(c, utilita::lineeArticolo(c, "VITE", -1), 0, {"DADO", -1}, Decimal(2));
     }},
    {"SostituzioneAttivita", false,
     [](Connection& c) { utilita::sostituisciAttivita(c, utilita::fasiAttivita(c, "MONT"), "MONT", "TAGL"); }},
    {"RevisioneCambiataAltrove", false,
     [](Connection& c) { c.exec("UPDATE distinta_base SET note_revisione = 'altrove' WHERE id_distinta = 100"); }},
    {"CommessaComponenteCambiatoAltrove", true,
     [](Connection& c) { c.exec("UPDATE articoli_x_commessa SET quantita = 9 WHERE codice_commessa = 'C1'"); }},
};

class CopiaSuperata : public DistintaDueStazioniTest, public ::testing::WithParamInterface<CambioAltrove> {};

TEST_P(CopiaSuperata, NonSovrascriveLAltraStazione) {
    const CambioAltrove& c = GetParam();
    viteASei(c.commessa);
    c.cambia(*altraConnessione());
    const QString altrove = righe(c.commessa);
    try {
        f->SalvaDistinta();
        ADD_FAILURE() << "salvataggio di una copia superata accettato";
    } catch (const ERecordModificato&) {
    }
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(righe(c.commessa), altrove);
    EXPECT_TRUE(f->DistintaModificata());
}

INSTANTIATE_TEST_SUITE_P(DistintaDueStazioni, CopiaSuperata, ::testing::ValuesIn(CambiAltrove),
                         [](const ::testing::TestParamInfo<CambioAltrove>& i) { return std::string(i.param.nome); });

// A fresh copy saves, again after its own save, and inside the article
// window's save that writes the revision's row (the BOM's header) first.
TEST_F(DistintaDueStazioniTest, CopiaFrescaSalvaAncheDopoLaTestataScrittaDallOspite) {
    for (const bool commessa : {false, true}) {
        SCOPED_TRACE(commessa ? "commessa" : "articolo");
        viteASei(commessa);
        f->SalvaDistinta();
        EXPECT_TRUE(righe(commessa).contains("VITE=6")) << righe(commessa).toStdString();
        ASSERT_TRUE(f->ModificaCella(riga(f->Righe(), 10, "VITE"), "quantita", "7"));
        gestione::ParteSalvataggio parte = f->parteSalvataggio();
        gestione::ChiaviRecord chiavi{{"codice_articolo", "PADRE"}};
        {
            UnitOfWork uow(db());
            parte.valida();
            if (commessa) db().exec("UPDATE commesse SET note_commessa = 'ospite' WHERE codice_commessa = 'C1'");
            else db().exec("UPDATE distinta_base SET note_revisione = 'ospite' WHERE id_distinta = 100");
            parte.scrivi(uow, chiavi);
            uow.commit();
            parte.conferma();
        }
        EXPECT_TRUE(righe(commessa).contains("VITE=7")) << righe(commessa).toStdString();
        ASSERT_TRUE(f->ModificaCella(riga(f->Righe(), 10, "VITE"), "quantita", "8"));
        f->SalvaDistinta();
        EXPECT_TRUE(righe(commessa).contains("VITE=8")) << righe(commessa).toStdString();
    }
}

// How a station puts `figlio` (revision 0) into the BOM `padre`: what it
// reads first, then the write it runs once both stations have read.
struct ModoDiAggiungere {
    const char* nome;
    std::function<std::function<void()>(Connection&, int padre, const QString& figlio)> prepara;
};
void PrintTo(const ModoDiAggiungere& m, std::ostream* os) { *os << m.nome; }

const ModoDiAggiungere ModiDiAggiungere[] = {
    {"InserisciInBlocco",
     [](Connection& c, int padre, const QString& figlio) -> std::function<void()> {
         // The VITE line of that BOM only, as the wizard lists it.
         RowSet l = utilita::lineeArticolo(c, "VITE", -1);
         for (int r = 0; r < l.rowCount(); ++r)
             l.setValue(r, "selezionato", l.at(r, "id_distinta").asInteger() == padre);
         return [&c, l, figlio] { utilita::inserisciArticolo(c, l, 0, {figlio, 0}, Decimal(1)); };
     }},
    {"EditorSalva",
     [](Connection& c, int padre, const QString& figlio) -> std::function<void()> {
         const QVariant versione = distinta::versioneAlbero(c, distinta::DistintaArticolo, padre);
         RowSet a = distinta::caricaAlbero(c, distinta::DistintaArticolo, padre, false, {});
         // Dropped while neither station had saved: no loop then.
         const int riga = distinta::rilasciaArticolo(
             a, distinta::rigaFase(a, 10),
             {{"codice_articolo", figlio}, {"descrizione_articolo", figlio}, {"revisione_articolo", 0},
              {"codice_unita_misura", "PZ"}},
             padre, [](const QString&, int) { return false; });
         a.setValue(riga, "quantita", 1);
         return [&c, a, padre, versione] {
             UnitOfWork uow(c);
             distinta::salvaDistintaArticolo(c, distinta::bloccaAlbero(c, distinta::DistintaArticolo, padre, versione),
                                             a, padre);
             uow.commit();
         };
     }},
};

class DueStazioniCiclo : public DistintaDbTest, public ::testing::WithParamInterface<ModoDiAggiungere> {};

// ASSA and ASSB, each a BOM with phase 10 holding VITE: one station puts
// ASSB into ASSA, the other ASSA into ASSB, both at the same moment. One goes
// through, the other is refused with the loop text; the loop is never stored.
TEST_P(DueStazioniCiclo, NonChiudonoUnCicloInsieme) {
    db().execScript(
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
        "  magazzino_destinazione) VALUES ('ASSA', 'A', 'SL', 'PZ', 'AI00'), ('ASSB', 'B', 'SL', 'PZ', 'AI00');"
        "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
        "  (300, 'ASSA', 0), (400, 'ASSB', 0);"
        "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita)"
        "  VALUES (300, 10, 'MONT', 'AI00', 1), (400, 10, 'MONT', 'AI00', 1);"
        "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita,"
        "  id_sequenza_articolo) VALUES (300, 10, 'VITE', -1, 1, 1), (400, 10, 'VITE', -1, 1, 1);");
    auto prima = altraConnessione();
    auto tiene = altraConnessione();
    auto osservatore = altraConnessione();
    const std::function<void()> inA = GetParam().prepara(*prima, 300, "ASSB");
    const std::function<void()> inB = GetParam().prepara(db(), 400, "ASSA");
    // Both BOMs held by a third session, so that both stations reach their
    // locks (or, unguarded, their writes) before either goes on.
    UnitOfWork blocco(*tiene);
    tiene->query("SELECT id_distinta FROM distinta_base WHERE id_distinta IN (300, 400) FOR UPDATE");
    std::exception_ptr erroreA, erroreB;
    const auto stazione = [](const std::function<void()>& scrivi, std::exception_ptr& errore) {
        return std::thread([&scrivi, &errore] {
            try {
                scrivi();
            } catch (...) {
                errore = std::current_exception();
            }
        });
    };
    const int pidA = prima->scalar<int>("SELECT pg_backend_pid()"), pidB = db().scalar<int>("SELECT pg_backend_pid()");
    std::thread a = stazione(inA, erroreA);
    const bool attendeA = sessioneInAttesa(*osservatore, pidA);
    std::thread b = stazione(inB, erroreB);
    const bool attendeB = sessioneInAttesa(*osservatore, pidB);
    blocco.commit();
    a.join();
    b.join();
    EXPECT_TRUE(attendeA && attendeB);
    QStringList rifiuti;
    for (const std::exception_ptr& e : {erroreA, erroreB}) {
        if (!e) continue;
        try {
            std::rethrow_exception(e);
        } catch (const EKvaValidation& v) {
            rifiuti << v.messaggio();
        }
    }
    ASSERT_EQ(rifiuti.size(), 1) << rifiuti.join(" | ").toStdString();
    EXPECT_TRUE(rifiuti[0] == distinta::testoCiclo("ASSA", "ASSB") || rifiuti[0] == distinta::testoCiclo("ASSB", "ASSA"))
        << rifiuti[0].toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_distinta_base"
                               " WHERE (id_distinta = 300 AND codice_articolo = 'ASSB')"
                               "    OR (id_distinta = 400 AND codice_articolo = 'ASSA')"),
              1);
}

INSTANTIATE_TEST_SUITE_P(DistintaDueStazioni, DueStazioniCiclo, ::testing::ValuesIn(ModiDiAggiungere),
                         [](const ::testing::TestParamInfo<ModoDiAggiungere>& i) { return std::string(i.param.nome); });

}  // namespace
