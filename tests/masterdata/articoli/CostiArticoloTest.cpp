/*
 * Checks how article costs are worked out, stored and shown, from the database valuations up to
 * the cost page of the article window. One fixture loads a small two-level bill of materials whose
 * costs can be followed by hand, and three others build on it: for the valuations, for the pricing
 * and quantity-break rules, and for the real window. The window tests queue a dialog's answer
 * before the click that raises the question, then compare what the page shows with what the tables
 * hold. Two recording widgets take the place of other windows and prints and note how they were
 * called.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/controlli/TbtnShortCut.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Errors.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/articoli/CostiArticolo.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFrameCostiArticolo.h"
#include "masterdata/articoli/TFrameCostiQuantitaArticolo.h"
#include "support/DbTest.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
using costiArticolo::Lotto;

namespace {

// The text uses a decimal point, unlike what is typed in the window's fields. A text that does not
// parse marks the test as failed and names itself, but the test goes on with whatever the parse
// left in the result.
Decimal dec(const char* testo) {
    Decimal d;
    EXPECT_TRUE(Decimal::tryParse(QString::fromLatin1(testo), d)) << testo;
    return d;
}

// Normalising drops trailing zeros, so expected values can be written in their shortest form: a
// total of 12.50 + 2 compares as "14.5", whatever scale the sum carries.
QString testo(const Decimal& d) { return d.normalized().toString(); }

// Overload for the window's fields: it gives the text as displayed, currency sign and decimal
// comma included, in UTF-8 so that it matches literals such as "€ 12,50".
std::string testo(const QLineEdit* e) { return e->text().toStdString(); }

// A two-level bill of materials: PR01 (rev 0) = 2 × SL01 (rev 0) + (4 + 1 scrap) × MP02, a phase of
// 6 min per piece with 60 min set-up, a subcontracted phase of 3 min; SL01 = 2 × MP01 and a phase of
// 2 min per piece, 30 min set-up, half of it by hand. One machine, cost centre rates per hour:
// standard MO 30, OH fixed 12, OH variable 6; forecast 60, 24, 12. SL01's economic lot is 10.
class CostiArticoloBase : public DbTest {
protected:
    // The base set-up runs first because the script needs its connection. Purchased articles carry
    // revision -1, both in the bill's lines and in the cost rows, while made ones start from 0.
    // MP02 has no forecast on purpose, and SL01 has a cost row that holds nothing but its economic
    // lot.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  magazzino_destinazione, moltiplicatore_di_misura) VALUES"
            "  ('MP01', 'Lamiera', 'MP', 'AI00', 1), ('MP02', 'Vite', 'MP', 'AI00', 1),"
            "  ('SL01', 'Staffa', 'SL', 'AI00', 1), ('PR01', 'Telaio', 'PR', 'AI00', 1),"
            "  ('PR02', 'Telaio senza distinta', 'PR', 'AI00', 1);"
            "INSERT INTO centri_di_costo (codice_centro_di_costo, costo_standard_mo, costo_standard_oh_fisso,"
            "  costo_standard_oh_variabile, costo_previsionale_mo, costo_previsionale_oh_fisso,"
            "  costo_previsionale_oh_variabile) VALUES ('CDC1', 30, 12, 6, 60, 24, 12);"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, codice_centro_di_costo)"
            "  VALUES ('M1', 'CDC1');"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, codice_risorsa_default)"
            "  VALUES ('CL1', 'M1');"
            "INSERT INTO attivita (codice_attivita, flag_attivita_conto_lavoro) VALUES"
            "  ('ATT1', false), ('ATTCL', true);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
            "  (901, 'SL01', 0), (902, 'PR01', 0);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo,"
            "  quantita, quantita_sfrido, costo_manipolazione_articolo) VALUES"
            "  (901, 10, 'MP01', -1, 2, 0, 0), (902, 10, 'SL01', 0, 2, 0, 0.75), (902, 10, 'MP02', -1, 4, 1, 0.25);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_classe_risorsa,"
            "  quantita, tempo_di_setup, percentuale_uomo) VALUES"
            "  (901, 10, 'ATT1', 'CL1', 2, 30, 50), (902, 10, 'ATT1', 'CL1', 6, 60, 100),"
            "  (902, 20, 'ATTCL', 'CL1', 3, 0, 100);"
            "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp,"
            "  costo_previsionale_standard_mp, lotto_economico) VALUES"
            "  ('MP01', -1, 2, 3, 1), ('MP02', -1, 0.5, NULL, 1), ('SL01', 0, NULL, NULL, 10);");
    }
    // "mp/mo/ohf/ohv/cl" of a version of the stored cost row.
    std::string costiSalvati(const QString& articolo, int revisione, bool previsione) {
        // Reads the table afresh, so it shows what was really written and not what the window
        // holds in memory.
        const RowSet r = costiArticolo::leggiCosti(db(), articolo, revisione);
        // A missing row gets a text of its own, because a row without values would otherwise read
        // as "0/0/0/0/0" and the two cases could not be told apart.
        if (r.isEmpty()) return "nessuna riga";
        QStringList parti;
        for (costiArticolo::Componente c : costiArticolo::Componenti)
            parti << testo(r.at(0, previsione ? costiArticolo::colonnaPrevisione(c)
                                              : costiArticolo::colonnaStandard(c)).asDecimal());
        // The loop gives the first four figures; the subcontracting cost is not among the looped
        // components and is added last by column name.
        parti << testo(r.at(0, previsione ? "costo_previsionale_standard_cl" : "costo_standard_cl").asDecimal());
        return parti.join('/').toStdString();
    }
    // One "quantity:material markup:labour markup" group per stored break. The expected strings
    // are in ascending quantity, so they also rely on the order in which leggiLotti returns the
    // rows.
    std::string lottiSalvati(const QString& articolo) {
        QStringList l;
        for (const Lotto& x : costiArticolo::leggiLotti(db(), articolo))
            l << testo(x.quantita) + ":" + testo(x.markupMp) + ":" + testo(x.markupMo);
        return l.join(' ').toStdString();
    }
};

// ---- the server valuations -------------------------------------------------------------------------------

class CostiArticoloSql : public CostiArticoloBase {};

// Materials for PR01 are 2 × 6.75 + 5 × 0.5 = 16 for any lot here, since SL01 is valued at its own
// lot of 10 and not at the lot asked for. What changes is the share of PR01's set-up: lot 1 takes
// 6 + 60 = 66 min, so labour is 1.1 h × 30 = 33; lot 10 takes 12 min and gives 6; lot 3 takes 26
// min and gives 13. The subcontracted phase has no set-up and stays at 0.05 h × 48 = 2.4.
TEST_F(CostiArticoloSql, DistintaADueLivelliPerLotto) {
    // Order: mp/mo/ohf/ohv/cl. SL01 at its lot of 10 costs 4 + 1.25 + 1 + 0.5 = 6.75.
    struct Caso { const char* lotto; const char* atteso; };
    for (auto [lotto, atteso] : {Caso{"1", "16/33/13.2/6.6/2.4"}, {"10", "16/6/2.4/1.2/2.4"},
                                 {"3", "16/13/5.2/2.6/2.4"}}) {
        const costiArticolo::CostiUnitari c = costiArticolo::costiPerLotto(db(), "PR01", 0, dec(lotto));
        EXPECT_EQ(QStringList({testo(c.mp), testo(c.mo), testo(c.ohFisso), testo(c.ohVariabile), testo(c.cl)})
                      .join('/'),
                  atteso)
            << lotto;
    }
    // A revision without a bill of materials costs nothing.
    EXPECT_EQ(testo(costiArticolo::costiPerLotto(db(), "PR02", 0, Decimal(5)).mo), "0");
}

// The seeded row carries a last cost of 99 and a forecast of 7, figures that no valuation here
// would produce, so an overwritten column would show at once.
TEST_F(CostiArticoloSql, StandardEPrevisioneScrivonoSoloLeLoroColonne) {
    db().exec("INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_ultimo_mp,"
              " costo_previsionale_standard_mp, lotto_economico) VALUES ('PR01', 0, 99, 7, 10)");
    // The lot is not passed in: it comes from the row's lotto_economico, here 10, hence 12 min per
    // piece and labour of 6 instead of the 33 found for a lot of 1.
    costiArticolo::valorizzaStandard(db(), "PR01", 0);
    // The set-up spreads over the row's economic lot; the forecast stays as it was.
    EXPECT_EQ(costiSalvati("PR01", 0, false), "16/6/2.4/1.2/2.4");
    // Columns that the INSERT left out read back as 0.
    EXPECT_EQ(costiSalvati("PR01", 0, true), "7/0/0/0/0");
    // Forecast materials are 2 × 11.5 + 5 × 0.5 = 25.5, the second term at MP02's standard price.
    // Labour is 0.2 h × 60 = 12 and the subcontracted phase 0.05 h × 96 = 4.8.
    costiArticolo::valorizzaPrevisionale(db(), "PR01", 0);
    // Forecast: SL01 = 6 + 2.5 + 2 + 1 = 11.5; MP02 has no forecast and counts its standard.
    EXPECT_EQ(costiSalvati("PR01", 0, true), "25.5/12/4.8/2.4/4.8");
    // The last cost and the economic lot share the row with the valued columns and must come
    // through both valuations untouched.
    const RowSet r = costiArticolo::leggiCosti(db(), "PR01", 0);
    EXPECT_EQ(testo(r.at(0, "costo_ultimo_mp").asDecimal()), "99");
    EXPECT_EQ(testo(r.at(0, "lotto_economico").asDecimal()), "10");

    // Without a cost row one is made, with economic lot 1.
    costiArticolo::valorizzaPrevisionale(db(), "PR02", 0);
    EXPECT_EQ(costiSalvati("PR02", 0, true), "0/0/0/0/0");
    EXPECT_EQ(testo(costiArticolo::leggiCosti(db(), "PR02", 0).at(0, "lotto_economico").asDecimal()), "1");
}

// Two inputs that cannot be valued: a lot of 0, over which no set-up can be spread, and a bill
// that contains itself. Both must come back as a database error, and the connection must still be
// usable afterwards, because the test goes on querying it.
TEST_F(CostiArticoloSql, LottoNonValidoEDistintaCiclicaRifiutati) {
    EXPECT_THROW(costiArticolo::costiPerLotto(db(), "PR01", 0, Decimal(0)), EDatabaseError);
    // Puts PR01 inside SL01's bill (901), while PR01's own bill already uses SL01, so exploding
    // PR01 leads back to PR01.
    db().exec("INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo,"
              " quantita) VALUES (901, 10, 'PR01', 0, 1)");
    // Written out instead of EXPECT_THROW because the message matters too: any other database
    // error would have the same type.
    try {
        costiArticolo::valorizzaStandard(db(), "PR01", 0);
        FAIL() << "distinta ciclica accettata";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(QString(e.what()).contains("ciclica")) << e.what();
    }
    // PR01 had no cost row before the call, so a refused valuation must not leave behind an empty
    // one made along the way.
    EXPECT_EQ(costiSalvati("PR01", 0, false), "nessuna riga");
}

// ---- rules without widgets ------------------------------------------------------------------------------

class CostiArticoloRegole : public CostiArticoloBase {};

// The economic lot is slipped in by quantity. When it is missing from the stored breaks it takes
// the markups of the highest one, not of its neighbour: 50 gets 5 and 7 from break 500 although
// 100 is nearer. A lot equal to a stored break adds no row and keeps that break's markups, and
// with no breaks at all the markups are 0.
TEST_F(CostiArticoloRegole, LottoEconomicoTraLeQuantita) {
    const std::vector<Lotto> salvati{{Decimal(100), Decimal(10), Decimal(20)}, {Decimal(500), Decimal(5), Decimal(7)}};
    auto righe = [](const std::vector<Lotto>& l) {
        QStringList s;
        for (const Lotto& x : l) s << testo(x.quantita) + ":" + testo(x.markupMp) + ":" + testo(x.markupMo);
        return s.join(' ');
    };
    EXPECT_EQ(righe(costiArticolo::lottiConLottoEconomico(salvati, Decimal(150))), "100:10:20 150:5:7 500:5:7");
    EXPECT_EQ(righe(costiArticolo::lottiConLottoEconomico(salvati, Decimal(100))), "100:10:20 500:5:7");
    EXPECT_EQ(righe(costiArticolo::lottiConLottoEconomico(salvati, Decimal(50))), "50:5:7 100:10:20 500:5:7");
    EXPECT_EQ(righe(costiArticolo::lottiConLottoEconomico({}, Decimal(1))), "1:0:0");
}

// The first markup applies to materials, the second to labour and both overheads together. With 10
// and 20: 16 × 1.1 = 17.6 and (6 + 2.4 + 1.2) × 1.2 = 11.52, in all 29.12. The 2.4 of
// subcontracting passed in the last field leaves no trace in the results.
TEST_F(CostiArticoloRegole, CostoUnitarioConRicarichi) {
    const costiArticolo::CostiUnitari c{dec("16"), dec("6"), dec("2.4"), dec("1.2"), dec("2.4")};
    struct Caso { const char* mp; const char* mo; const char* atteso; };
    // CL and the handling cost are never part of it.
    for (auto [mp, mo, atteso] : {Caso{"0", "0", "25.6"}, {"10", "20", "29.12"}, {"2.5", "0", "26"}}) {
        EXPECT_EQ(testo(costiArticolo::costoUnitario(c, dec(mp), dec(mo))), atteso) << mp << " " << mo;
    }
}

// Break quantities are stored as whole numbers. A half goes to the even neighbour, so 2.5 becomes
// 2 but 3.5 becomes 4; the check for a valid quantity comes after rounding, which is why 0.4 is
// refused while 0.51 is accepted as 1.
TEST_F(CostiArticoloRegole, QuantitaIntereEScrittureImmediate) {
    struct Caso { const char* in; const char* atteso; };
    for (auto [in, atteso] : {Caso{"2.5", "2"}, {"3.5", "4"}, {"7", "7"}, {"0.51", "1"}})
        EXPECT_EQ(testo(costiArticolo::quantitaMemorizzata(dec(in))), atteso) << in;
    for (const char* in : {"0.4", "0", "-3"}) {
        try {
            // The result is not used: the call is there for its exception, and reaching the next
            // line is the failure.
            costiArticolo::quantitaMemorizzata(dec(in));
            FAIL() << in;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), costiArticolo::ErroreQuantitaLotto);
        }
    }
    // 2.5 is stored as 2, so the next call meets the same break and replaces its markups instead
    // of adding a second row.
    costiArticolo::registraLotto(db(), "PR01", {dec("2.5"), Decimal(1), Decimal(2)});
    costiArticolo::registraLotto(db(), "PR01", {Decimal(2), Decimal(3), Decimal(4)});
    costiArticolo::registraLotto(db(), "PR01", {Decimal(50), Decimal(0), Decimal(0)});
    EXPECT_EQ(lottiSalvati("PR01"), "2:3:4 50:0:0");
    // Deleting rounds in the same way as storing: 49.6 finds break 50. Without that, a quantity
    // typed with decimals could not be removed by the value typed.
    costiArticolo::eliminaLotto(db(), "PR01", dec("49.6"));
    costiArticolo::eliminaLotto(db(), "PR01", Decimal(7));   // none: nothing happens
    EXPECT_EQ(lottiSalvati("PR01"), "2:3:4");

    db().exec("DELETE FROM lotti_x_calcolo_costi");
    db().exec("INSERT INTO lotti_x_calcolo_costi VALUES (10, 1, 2), (100, 3, 4)");
    // The article's own break 2 disappears: restoring replaces the article's breaks with the
    // general ones and does not merge the two sets.
    costiArticolo::ripristinaLottiDefault(db(), "PR01");
    EXPECT_EQ(lottiSalvati("PR01"), "10:1:2 100:3:4");
}

// Works on a row held in memory. PR01 has no stored cost row, so the read comes back empty and
// aggiungiRiga supplies row 0 with an economic lot of 1 and totals of 0.
TEST_F(CostiArticoloRegole, AvvisoPrevisioneETotali) {
    RowSet r = costiArticolo::leggiCosti(db(), "PR01", 0);
    costiArticolo::aggiungiRiga(r, "PR01", 0);
    EXPECT_EQ(testo(r.at(0, "lotto_economico").asDecimal()), "1");
    EXPECT_EQ(testo(r.at(0, "costo_totale_standard").asDecimal()), "0");
    // Both sides are still empty, which counts as no difference.
    EXPECT_FALSE(costiArticolo::previsioneDiversa(r, 0, costiArticolo::Componente::MP));
    r.setValue(0, "costo_previsionale_standard_mp", QVariant::fromValue(dec("12.5")));
    EXPECT_TRUE(costiArticolo::previsioneDiversa(r, 0, costiArticolo::Componente::MP));
    // The comparison is by value and not by scale, so 12.50 equals 12.5. For labour, a forecast of
    // 0 against an empty standard is no difference either.
    r.setValue(0, "costo_standard_mp", QVariant::fromValue(dec("12.50")));
    r.setValue(0, "costo_previsionale_standard_mo", QVariant::fromValue(Decimal(0)));
    EXPECT_FALSE(costiArticolo::previsioneDiversa(r, 0, costiArticolo::Componente::MP));
    EXPECT_FALSE(costiArticolo::previsioneDiversa(r, 0, costiArticolo::Componente::MO));
    r.setValue(0, "costo_standard_cl", QVariant::fromValue(Decimal(2)));
    // Unlike the unit cost used for pricing, the totals include subcontracting: 12.5 + 2 = 14.5
    // for the standard, while the forecast has its 12.5 of materials alone.
    costiArticolo::ricalcolaTotali(r, 0);
    EXPECT_EQ(testo(r.at(0, "costo_totale_standard").asDecimal()), "14.5");
    EXPECT_EQ(testo(r.at(0, "costo_totale_previsionale").asDecimal()), "12.5");
}

// ---- the window ------------------------------------------------------------------------------------------

// The windows of later subsystems: they record how they were asked to open.
class FinestraCostiRegistrata : public TFormGestione {
public:
    using TFormGestione::TFormGestione;
    // The object name is set by the factory to the class name it was registered under, so one
    // recording class can play several windows and the log still tells which was asked for.
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) override {
        chiamate << QString("%1|%2|%3|%4").arg(objectName(), Campo, Valore.toString()).arg(Indice);
    }
    void ApriConParametri(const ParametriGestione& Parametri) override {
        QStringList p;
        for (const QVariant& v : Parametri) p << v.toString();
        chiamate << objectName() + "|" + p.join(',');
    }
    // Shared by all instances, so the calls can be read whatever becomes of the window that
    // recorded them. For the same reason the fixture empties it before a test starts.
    static inline QStringList chiamate;
};

// The BOM frame with the two cost prints (it is bound to the article before printing).
class DistintaConStampeCosti : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Q_INVOKABLE puts the method in the meta-object, where it can be found and called by name
    // through a plain QWidget pointer. Name and parameter types therefore have to match the
    // caller's; the last argument is accepted but not recorded.
    Q_INVOKABLE void CaricaDistinta(const QString& codice, int revisione, bool) {
        stampe << QString("%1/%2").arg(codice).arg(revisione);
    }
    Q_INVOKABLE void StampaEsplosoCosti() { stampe << "esploso"; }
    Q_INVOKABLE void StampaCostiPerQuantitativi() { stampe << "quantitativi"; }
    // One list for loading and printing, so that the order between them can be checked: the
    // article has to be loaded before its print starts.
    static inline QStringList stampe;
};

// Opens the real article window on its cost page. The windows are registered before a test can
// open one by name, and on the way out the form goes first, while the registry and the database
// are still there. Emptying the registry keeps factories added by one test from reaching the next.
class CostiArticoloFinestra : public CostiArticoloBase {
protected:
    void SetUp() override {
        CostiArticoloBase::SetUp();
        FinestraCostiRegistrata::chiamate.clear();
        DistintaConStampeCosti::stampe.clear();
        registraFinestreAnagrafiche();
    }
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Any form left from an earlier call is deleted first, so a test can reopen after changing the
    // registry or the data. Recorded dialogs are cleared before the cost page is brought to the
    // front: a message raised by that page itself therefore still counts in messaggi(). The return
    // type is void because the ASSERT macros need it.
    void apri(const QString& codice) {
        delete f.data();
        f = qobject_cast<TFormArticoli*>(registroFinestre().apri("TFormArticoli", nullptr));
        ASSERT_TRUE(f);
        f->FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", codice);
        ASSERT_EQ(f->codiceArticolo(), codice);
        risposte().azzera();
        f->tcArticoli->setCurrentWidget(f->pagina("Costi"));
        // Plain pointers into the form just opened: they are valid until it is deleted, and the
        // next apri sets them again.
        c = f->frameCosti;
        q = c->frameQuantita;
    }
    QLineEdit* cella(TFrameCostiArticolo::Versione v, TFrameCostiArticolo::Linea l) { return c->cella(v, l); }
    // The quantities as held by the grid's table. They can differ from lottiSalvati, since the
    // economic lot is shown without being stored and a typed 2.5 is stored as 2.
    std::string quantita() {
        QStringList l;
        for (int i = 0; i < q->Tabella().rowCount(); ++i) l << testo(q->Tabella().at(i, "quantita").asDecimal());
        return l.join(' ').toStdString();
    }
    // The messages shown, one a line.
    std::string messaggi() const {
        QStringList l;
        for (const RichiestaDialogo& r : risposte().richieste()) l << r.testo;
        return l.join('\n').toStdString();
    }

    // QPointer clears itself when the form is destroyed, so deleting through it again, in apri or
    // at tear-down, is harmless.
    QPointer<TFormArticoli> f;
    TFrameCostiArticolo* c = nullptr;
    TFrameCostiQuantitaArticolo* q = nullptr;
};

// A purchased article has no bill to value, so its material price is typed by hand. The test
// follows that price from the empty window to the stored row and then moves to another article.
TEST_F(CostiArticoloFinestra, ArticoloAcquistatoSoloMateriaPrimaModificabile) {
    db().exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
              " magazzino_destinazione, moltiplicatore_di_misura) VALUES ('MP03', 'Dado', 'MP', 'AI00', 1)");
    apri("MP03");
    using F = TFrameCostiArticolo;
    // Without a cost row one is made in memory: the window has something to save.
    ASSERT_EQ(c->Costi().rowCount(), 1);
    // Revision -1 is where a purchased article's costs live. PR02 further down has no bill either,
    // but it is not a purchased article and gets revision 0.
    EXPECT_EQ(c->Revisione(), -1);
    EXPECT_EQ(testo(c->Costi().at(0, "lotto_economico").asDecimal()), "1");
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_TRUE(f->windowTitle().endsWith(" *"));

    // Goes through all 24 fields, four versions by six lines. Visible are materials and total for
    // the first three versions, and of these the standard and forecast materials alone can be
    // typed in. isHidden is asked instead of isVisible because it does not depend on whether the
    // parent widgets are on screen.
    for (int v : {F::Standard, F::Previsione, F::Ultimo, F::Consuntivo}) {
        for (int l : {F::MP, F::MO, F::OHFisso, F::OHVariabile, F::CL, F::Totale}) {
            const bool visibile = v != F::Consuntivo && (l == F::MP || l == F::Totale);
            const bool modificabile = l == F::MP && (v == F::Standard || v == F::Previsione);
            QLineEdit* e = cella(F::Versione(v), F::Linea(l));
            EXPECT_EQ(!e->isHidden(), visibile) << e->objectName().toStdString();
            EXPECT_EQ(!e->isReadOnly(), modificabile) << e->objectName().toStdString();
        }
    }
    EXPECT_FALSE(c->btnValorizzaStandard->isEnabled());
    EXPECT_FALSE(c->btnPrevisionale->isEnabled());
    EXPECT_TRUE(q->isHidden());

    // A forecast of 12.5 against an empty standard: the warning shows, the total follows.
    EXPECT_TRUE(c->avviso(F::MP)->isHidden());
    QLineEdit* previsione = cella(F::Previsione, F::MP);
    previsione->setFocus();
    // Typed with the decimal comma; Return then commits the text to the row, which brings up the
    // warning and the new total before any save.
    QTest::keyClicks(previsione, "12,5");
    QTest::keyClick(previsione, Qt::Key_Return);
    EXPECT_FALSE(c->avviso(F::MP)->isHidden());
    EXPECT_EQ(testo(cella(F::Previsione, F::Totale)), "€ 12,50");
    // The save inserts the row so far held in memory, under revision -1 and with the economic lot
    // of 1 it was given.
    f->actSalva->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(costiSalvati("MP03", -1, true), "12.5/0/0/0/0");
    EXPECT_EQ(testo(costiArticolo::leggiCosti(db(), "MP03", -1).at(0, "lotto_economico").asDecimal()), "1");
    // The same value in the standard hides the warning.
    cella(F::Standard, F::MP)->setFocus();
    // Selecting the whole text first makes the typed digits replace what the field shows instead
    // of being added to it.
    cella(F::Standard, F::MP)->selectAll();
    QTest::keyClicks(cella(F::Standard, F::MP), "12,5");
    QTest::keyClick(cella(F::Standard, F::MP), Qt::Key_Return);
    EXPECT_TRUE(c->avviso(F::MP)->isHidden());

    // Another article read while the page is in front: its new row keeps the mark.
    f->actSalva->trigger();
    // The previous article has just been saved, so a modified mark seen after the move can only
    // come from PR02's own new row.
    f->FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", "PR02");
    ASSERT_EQ(f->codiceArticolo(), "PR02");
    EXPECT_EQ(c->Revisione(), 0);
    EXPECT_TRUE(f->DatiModificati());
}

// PR02 has a cost row but no bill of materials, and its standard of 7 differs from its forecast of
// 9. The different starting values make it visible which valuation ran and which did not.
TEST_F(CostiArticoloFinestra, ValorizzazioniSenzaRevisioniEDomandaDiSalvataggio) {
    db().exec("INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp,"
              " costo_previsionale_standard_mp, lotto_economico) VALUES ('PR02', 0, 7, 9, 1)");
    apri("PR02");
    using F = TFrameCostiArticolo;
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_TRUE(c->btnValorizzaStandard->isEnabled());
    // Costs of an article that is not purchased come from the valuations, so even the material
    // line cannot be typed.
    EXPECT_TRUE(cella(F::Standard, F::MP)->isReadOnly());
    EXPECT_FALSE(cella(F::Consuntivo, F::CL)->isHidden());
    EXPECT_FALSE(c->avviso(F::MP)->isHidden());
    // Without a revision there is nothing to value by quantity: the table and the chart stay
    // empty.
    EXPECT_EQ(q->Tabella().rowCount(), 0);
    EXPECT_TRUE(q->PuntiGrafico().isEmpty());

    // No revision: the standard valuation does nothing, the forecast one runs on revision 0.
    c->btnValorizzaStandard->click();
    EXPECT_EQ(costiSalvati("PR02", 0, false), "7/0/0/0/0");
    EXPECT_FALSE(f->DatiModificati());
    c->btnPrevisionale->click();
    // The forecast did run: without a bill it is worth 0, and this replaces the 9 stored before.
    EXPECT_EQ(costiSalvati("PR02", 0, true), "0/0/0/0/0");
    EXPECT_EQ(testo(cella(F::Previsione, F::MP)), "€ 0,00");
    // The valuation leaves the window marked as modified although its result is already in the
    // table, and this is what makes the next click ask about saving.
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(messaggi(), "");

    // With unsaved changes the question comes first; No leaves everything as it is.
    db().exec("UPDATE costi_x_articolo SET costo_previsionale_standard_mp = 9 WHERE codice_articolo = 'PR02'");
    // The 9 just put back directly in the table is the tell-tale: a valuation that ran in spite of
    // the No would turn it into 0 again.
    risposte().push(Dlg::No);
    c->btnPrevisionale->click();
    EXPECT_EQ(messaggi(), costiArticolo::TestoSalvaPrimaDiValorizzare.toStdString());
    EXPECT_EQ(costiSalvati("PR02", 0, true), "9/0/0/0/0");
    EXPECT_TRUE(f->DatiModificati());
}

// The question protects an order: the new cost row has to be stored before the valuation reads its
// economic lot. That lot is 1, so a piece bears the full 60 min of set-up and labour comes to 33.
TEST_F(CostiArticoloFinestra, SiAllaDomandaSalvaEPoiValorizza) {
    apri("PR01");
    using F = TFrameCostiArticolo;
    // PR01 has no cost row for revision 0: the new one waits for the save.
    ASSERT_TRUE(f->DatiModificati());
    EXPECT_EQ(c->Revisione(), 0);
    risposte().push(Dlg::Si);
    c->btnValorizzaStandard->click();
    EXPECT_EQ(messaggi(), costiArticolo::TestoSalvaPrimaDiValorizzare.toStdString());
    EXPECT_EQ(costiSalvati("PR01", 0, false), "16/33/13.2/6.6/2.4");
    EXPECT_EQ(testo(cella(F::Standard, F::MO)), "€ 33,00");
    // The total on the page includes subcontracting: 16 + 33 + 13.2 + 6.6 + 2.4 = 71.2.
    EXPECT_EQ(testo(cella(F::Standard, F::Totale)), "€ 71,20");
    EXPECT_TRUE(f->DatiModificati());
}

// Follows the quantity table from opening to typing and deleting. Edits reach the break table at
// once, without the form's save, while the row for the economic lot of 150 stays out of it until
// somebody changes it.
TEST_F(CostiArticoloFinestra, CostiPerQuantitaConLottoEconomico) {
    db().execScript(
        "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, lotto_economico) VALUES ('PR01', 0, 150);"
        "INSERT INTO lotti_x_calcolo_costi_articolo VALUES ('PR01', 100, 10, 20), ('PR01', 500, 5, 7);");
    apri("PR01");
    EXPECT_FALSE(q->isHidden());
    EXPECT_EQ(quantita(), "100 150 500");
    // The economic lot takes the markups of the highest break, is highlighted and not stored.
    RowSet& t = q->Tabella();
    EXPECT_EQ(testo(t.at(1, "ricarico_materiali").asDecimal()), "5");
    EXPECT_EQ(testo(t.at(1, "ricarico_manodopera").asDecimal()), "7");
    KvaRowSetModel* m = q->gridCostiXQuantita->modello();
    EXPECT_TRUE(m->stiliCella(1, 0).contains("cxStyleRigaWarning"));
    EXPECT_FALSE(m->stiliCella(0, 0).contains("cxStyleRigaWarning"));
    EXPECT_EQ(lottiSalvati("PR01"), "100:10:20 500:5:7");

    // 100 pieces: MP 16, MO + OH (0.1 + 60 / 100 / 60) h × 48 = 5.28; × 1.1 and × 1.2.
    EXPECT_EQ(testo(t.at(0, "costo_mp").asDecimal()), "16");
    EXPECT_EQ(testo(t.at(0, "costo_mo").asDecimal()), "5.28");
    // Materials 16 × 1.1 = 17.6 plus labour and overheads 5.28 × 1.2 = 6.336 make 23.936 a piece,
    // and 100 pieces cost 2393.6.
    EXPECT_EQ(testo(t.at(0, "costo_unitario").asDecimal()), "23.936");
    EXPECT_EQ(testo(t.at(0, "costo_produzione").asDecimal()), "2393.6");
    // Handling is the sum over the bill's lines, 0.75 + 0.25, not multiplied by their quantities.
    // It has its own column and does not enter the unit cost.
    EXPECT_EQ(testo(t.at(0, "costo_manipolazione").asDecimal()), "1");
    EXPECT_EQ(q->PuntiGrafico().size(), 3);
    EXPECT_EQ(q->EtichetteGrafico(), (QStringList{"100", "150", "500"}));

    // A quantity of 2.5 typed over 100 is stored as break 2; the old break stays.
    ASSERT_TRUE(m->impostaValore(0, m->colonnaDi("quantita"), "2,5"));
    EXPECT_EQ(lottiSalvati("PR01"), "2:10:20 100:10:20 500:5:7");
    // A markup typed on the economic lot's row stores that break.
    ASSERT_TRUE(m->impostaValore(1, m->colonnaDi("ricarico_materiali"), "8"));
    EXPECT_EQ(lottiSalvati("PR01"), "2:10:20 100:10:20 150:8:7 500:5:7");
    // Deleting a row deletes its break, without a question.
    q->gridCostiXQuantita->impostaRigaCorrente(2);
    q->gridCostiXQuantita->vista()->setFocus();
    QTest::keyClick(q->gridCostiXQuantita->vista(), Qt::Key_Delete);
    // The grid keeps 2.5 as typed although 2 is stored, and break 100 is still in the table
    // without a row here: an edit does not reload the grid.
    EXPECT_EQ(quantita(), "2.5 150");
    EXPECT_EQ(lottiSalvati("PR01"), "2:10:20 100:10:20 150:8:7");
    EXPECT_EQ(messaggi(), "");
}

TEST_F(CostiArticoloFinestra, PrimoRefreshCopiaIDefaultERipristinoChiede) {
    db().execScript(
        "DELETE FROM lotti_x_calcolo_costi;"
        "INSERT INTO lotti_x_calcolo_costi VALUES (1, 0, 0), (50, 2, 3);"
        "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, lotto_economico) VALUES ('PR01', 0, 1);");
    // PR01 has no breaks of its own yet, so opening the page writes the general ones for it. Its
    // economic lot of 1 coincides with the first break and adds no further row.
    apri("PR01");
    EXPECT_EQ(lottiSalvati("PR01"), "1:0:0 50:2:3");
    EXPECT_EQ(quantita(), "1 50");
    // Written past the window, so this break is in the table but not in the grid. After the No
    // both must be unchanged; after the Si it must be gone, since the restore replaces the
    // article's breaks.
    costiArticolo::registraLotto(db(), "PR01", {Decimal(7), Decimal(1), Decimal(1)});

    risposte().push(Dlg::No);
    q->btnBtnCalcolaCostiPerLotto->click();
    EXPECT_EQ(messaggi(), costiArticolo::TestoRipristinaDefault.toStdString());
    EXPECT_EQ(lottiSalvati("PR01"), "1:0:0 7:1:1 50:2:3");
    EXPECT_EQ(quantita(), "1 50");
    risposte().push(Dlg::Si);
    q->btnBtnCalcolaCostiPerLotto->click();
    EXPECT_EQ(lottiSalvati("PR01"), "1:0:0 50:2:3");
    // Markups of 0: the unit cost is MP + MO + OH (lot 1: 16 + 33 + 13.2 + 6.6).
    EXPECT_EQ(testo(q->Tabella().at(0, "costo_unitario").asDecimal()), "68.8");
}

// The shortcuts depend on which window classes are registered. The page is first opened without
// them, then they are registered and the calls they receive are compared in order.
TEST_F(CostiArticoloFinestra, UltimaOperazioneApreLeFinestreRegistrate) {
    db().exec("UPDATE costi_x_articolo SET commessa_ultimo_costo = 'C24/7', id_ddt_ultimo_costo = 5,"
              " data_ultimo_costo = '2026-03-01' WHERE codice_articolo = 'MP01'");
    apri("MP01");
    // Unregistered windows: their buttons are hidden.
    EXPECT_TRUE(c->btnApriProduzione->isHidden());
    EXPECT_TRUE(c->btnShortCutCommessa->isHidden());
    EXPECT_EQ(testo(c->editDataUltimoCosto), "01/03/2026");

    // The loop variable is a reference into a temporary list, so the factory captures the name by
    // value: it runs later, when a button is clicked.
    for (const QString& classe : {TFrameCostiArticolo::ClasseProduzioneArticoli, TFrameCostiArticolo::ClasseCommesse,
                                  TFrameCostiArticolo::ClasseDDTIngresso})
        registroFinestre().registraFinestra(classe, [classe](QWidget* owner) {
            auto* w = new FinestraCostiRegistrata(owner);
            w->setObjectName(classe);
            return w;
        });
    // Leaving the page and coming back makes it look at the registry again; registering alone does
    // not bring the buttons out.
    f->tcArticoli->setCurrentIndex(0);
    f->tcArticoli->setCurrentWidget(f->pagina("Costi"));
    EXPECT_FALSE(c->btnApriProduzione->isHidden());
    c->btnApriProduzione->click();
    c->btnShortCutCommessa->click();
    c->btnShortCutDDTIngresso->click();
    // A double click on the order field does the same as its button, hence the second
    // TFormCommesse entry at the end of the list.
    QTest::mouseDClick(c->editUltimaCommessa, Qt::LeftButton);
    EXPECT_EQ(FinestraCostiRegistrata::chiamate,
              (QStringList{"TFormVisualizzazioneProduzioneArticoli|MP01,", "TFormCommesse|codice_commessa|C24/7|0",
                           "TFormIngressoDDT|id_ddt_ingresso|5|0", "TFormCommesse|codice_commessa|C24/7|0"}));
}

// The two print commands depend on the bill of materials frame. The form is first opened without a
// frame that has the print methods, then deleted, and opened again once one is registered.
TEST_F(CostiArticoloFinestra, StampeCostiSoloConIlFrameCheLeOffre) {
    apri("PR01");
    EXPECT_FALSE(f->actStampaEsplosoCosti->isVisible());
    EXPECT_FALSE(f->actStampaCostiQuantitativi->isVisible());
    delete f.data();

    registroFinestre().registraFrame("TFrameDistintaBase",
                                     [](QWidget* parent) { return new DistintaConStampeCosti(parent); });
    db().exec("INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, lotto_economico)"
              " VALUES ('PR01', 0, 10)");
    apri("PR01");
    ASSERT_TRUE(f->actStampaEsplosoCosti->isVisible());
    ASSERT_TRUE(f->actStampaCostiQuantitativi->isVisible());
    // The exploded print values the newest revision first, without asking.
    f->actStampaEsplosoCosti->trigger();
    f->actStampaCostiQuantitativi->trigger();
    // Both prints load article and revision again before starting, so neither relies on what the
    // other left in the frame.
    EXPECT_EQ(DistintaConStampeCosti::stampe, (QStringList{"PR01/0", "esploso", "PR01/0", "quantitativi"}));
    // The valuation used the row's economic lot of 10, so labour is 6, and the open page shows the
    // new figure without being reopened.
    EXPECT_EQ(costiSalvati("PR01", 0, false), "16/6/2.4/1.2/2.4");
    EXPECT_EQ(testo(cella(TFrameCostiArticolo::Standard, TFrameCostiArticolo::MO)), "€ 6,00");
    EXPECT_EQ(messaggi(), "");
}

}  // namespace

#include "CostiArticoloTest.moc"
