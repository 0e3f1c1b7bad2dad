// The recording rules that need neither widgets nor database.
#include "db/Errors.h"
#include "shopfloor/avanzamento.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <tuple>

using namespace avanzamento;

namespace {

// Checks the recording rules as plain functions: they take values or a Lavorazione in memory and
// give back a result or throw EKvaValidation. Most tests run a table of cases through one
// function, and the small builders here keep those tables short. The rules tested follow the path
// of a record: choosing its kind, reading typed quantities, checking the data, then producing the
// log rows and the JSON of consumed articles. No state passes from one test to the next.
QDateTime avOra(const char* hhmm) { return QDateTime(QDate(2026, 3, 3), QTime::fromString(hhmm, "hh:mm")); }

// Flattens a log into one string such as "PAUSA 10:00-10:30", so order, codes and times are
// compared in one go. The causale is not part of the text and needs its own check.
QString avTesto(const QList<RigaLog>& log) {
    QStringList r;
    for (const RigaLog& g : log)
        r << g.sospensione + " " + g.inizio.toString("hh:mm") + "-" + g.fine.toString("hh:mm");
    return r.join(", ");
}

// The quantity is passed without sign, and riversato says that it was given back. A default lot is
// a null variant, which the checks tell apart from lot 0. The material is not marked as traced;
// callers set that themselves.
MateriaPrima avMateria(const char* codice, const char* quantita, bool riversato = false, QVariant lotto = {}) {
    MateriaPrima m;
    m.codiceArticolo = codice;
    m.qtaAssoluta = Decimal(quantita);
    m.riversato = riversato;
    m.idLotto = lotto;
    return m;
}

}  // namespace

TEST(RegoleAvanzamento, TipoDallaModalitaDallaClasseEDallaTipologia) {
    struct Caso { int modo; bool generaSn; int tipologia; Tipo atteso; };
    // Mode 1 looks only at whether the article generates serials: typology 4 changes nothing
    // there. Mode 0 ignores the serials and looks at the typology, where 1 and 4 give Prelievo and
    // 0 and 2 give Tipologia.
    for (auto c : {Caso{1, true, 0, Tipo::Serializzata}, {1, false, 0, Tipo::Semplice}, {1, false, 4, Tipo::Semplice},
                   {0, false, 1, Tipo::Prelievo}, {0, true, 4, Tipo::Prelievo}, {0, false, 2, Tipo::Tipologia},
                   {0, false, 0, Tipo::Tipologia}})
        EXPECT_EQ(tipoRegistrazione(c.modo, c.generaSn, c.tipologia), c.atteso) << c.modo << " " << c.tipologia;
}

TEST(RegoleAvanzamento, LogConSospensioni) {
    struct Caso { QList<Sospensione> sospensioni; const char* atteso; };
    // Production restarts only where time is left before the next suspension or the end. Two
    // pauses that touch at 09:30 have no restart between them, and a pause lasting until 12:00
    // goes straight to the stop. A stop row of no length closes the log in every case.
    const QList<Caso> casi = {
        {{}, "AVVIO_PROD 08:00-12:00, STOP_PROD 12:00-12:00"},
        // listed out of order: sorted by start
        {{{avOra("11:00"), avOra("11:15"), "PAUSA"}, {avOra("10:00"), avOra("10:30"), "PAUSA"}},
         "AVVIO_PROD 08:00-10:00, PAUSA 10:00-10:30, RIAVV_PROD 10:30-11:00, PAUSA 11:00-11:15, "
         "RIAVV_PROD 11:15-12:00, STOP_PROD 12:00-12:00"},
        {{{avOra("11:00"), avOra("12:00"), "PAUSA"}},
         "AVVIO_PROD 08:00-11:00, PAUSA 11:00-12:00, STOP_PROD 12:00-12:00"},
        {{{avOra("09:00"), avOra("09:30"), "PAUSA"}, {avOra("09:30"), avOra("10:00"), "GUASTO"}},
         "AVVIO_PROD 08:00-09:00, PAUSA 09:00-09:30, GUASTO 09:30-10:00, RIAVV_PROD 10:00-12:00, "
         "STOP_PROD 12:00-12:00"},
    };
    for (const Caso& c : casi) EXPECT_EQ(avTesto(righeLog(avOra("08:00"), avOra("12:00"), c.sospensioni)), c.atteso);
    const QList<RigaLog> log = righeLog(avOra("08:00"), avOra("12:00"), {{avOra("10:00"), avOra("10:30"), "PAUSA"}});
    // Row 1 is the pause and row 2 the restart at 10:30, so the causale separates suspended time
    // from production.
    EXPECT_EQ(log[1].causale, "SOSP");
    EXPECT_EQ(log[2].causale, "PROD");
}

TEST(RegoleAvanzamento, JsonDegliArticoliConsumati) {
    // The quotes in the article code check the escaping: the text must parse back to the same
    // code.
    const QList<MateriaPrima> materie = {avMateria("VITE", "5"), avMateria("LAM \"A\"", "2", true, 7)};
    const QJsonArray a = QJsonDocument::fromJson(jsonArticoliConsumati(materie, 1)).array();
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0]["quantita"].toDouble(), 5);
    // A material without a lot is written as -1, the value the stored advance turns into null.
    EXPECT_EQ(a[0]["id_lotto_materiale"].toInt(), -1);
    EXPECT_EQ(a[0]["revisione_articolo"].toInt(), -1);
    EXPECT_EQ(a[1]["codice_articolo"].toString(), "LAM \"A\"");
    // Returned material goes out negative, although its quantity is held as 2.
    EXPECT_EQ(a[1]["quantita"].toDouble(), -2);
    EXPECT_EQ(a[1]["id_lotto_materiale"].toInt(), 7);
    // the members in the system's order, the quantity split over the serials
    EXPECT_EQ(jsonArticoliConsumati({avMateria("VITE", "8")}, 4),
              "[{\"codice_articolo\":\"VITE\",\"revisione_articolo\":-1,\"id_lotto_materiale\":-1,\"quantita\":2}]");
    // The second argument divides the quantity: 8 over 4 serials is written 2, and 1 over 4 is
    // 0.25, with no padding zeros. The whole text is compared, so the order of the members counts
    // too.
    EXPECT_EQ(jsonArticoliConsumati({avMateria("VITE", "1")}, 4).toStdString(),
              "[{\"codice_articolo\":\"VITE\",\"revisione_articolo\":-1,\"id_lotto_materiale\":-1,\"quantita\":0.25}]");
    // An empty list still gives a valid JSON array.
    EXPECT_EQ(jsonArticoliConsumati({}, 1), "[]");
}

TEST(RegoleAvanzamento, QuantitaBaseEScarti) {
    const QList<NonConformita> nc = {{Decimal(2), "NC1", "", false}, {Decimal("1.5"), "SCR", "", true}};
    struct Caso { Tipo tipo; const char* buoni; const char* atteso; };
    const QList<SnLavorato> sn = {{1, 0, Decimal(2), {}}, {2, 0, Decimal(1), {}}};
    // For a simple record the base is the good quantity plus all non-conformities: 3 + 2 + 1.5 =
    // 6.5. A comma is read as the decimal mark, and blank or unreadable text counts as 0, leaving
    // 3.5. A serialised record ignores the typed 9 and sums its serials: 2 + 1 = 3.
    for (auto c : {Caso{Tipo::Semplice, "3", "6.5"}, {Tipo::Semplice, "2,5", "6"}, {Tipo::Semplice, "", "3.5"},
                   {Tipo::Semplice, "abc", "3.5"}, {Tipo::Serializzata, "9", "3"}})
        EXPECT_EQ(quantitaBase(c.tipo, c.buoni, nc, sn), Decimal(c.atteso)) << c.buoni;
    // Only the entry flagged as scrap counts, so the 2 of NC1 stay out.
    EXPECT_EQ(scartiRilevati(nc), Decimal("1.5"));
    // The decimal mark may be a comma or a point, so it is removed before comparing; what remains
    // shows that the trailing zero is dropped.
    EXPECT_EQ(formatoQuantita(Decimal("1.50")).remove(',').remove('.'), "15");
    EXPECT_EQ(formatoQuantita(Decimal("3.000")), "3");
    // Four characters are one digit, the mark and two decimals: the third decimal is not shown.
    EXPECT_EQ(formatoQuantita(Decimal("1.234")).size(), 4);
}

TEST(RegoleAvanzamento, RiversatoTieneIlSegno) {
    MateriaPrima m = avMateria("VITE", "3", true);
    // The used quantity joins the two fields: 3 with the returned flag reads as -3. Setting it
    // splits them again, so the flag follows the sign and the stored quantity stays positive.
    EXPECT_EQ(m.qtaUsata(), Decimal(-3));
    m.impostaQtaUsata(Decimal(4));
    EXPECT_FALSE(m.riversato);
    m.impostaQtaUsata(Decimal(-2));
    EXPECT_TRUE(m.riversato);
    EXPECT_EQ(m.qtaAssoluta, Decimal(2));
}

TEST(RegoleAvanzamento, ControlliNellOrdine) {
    Lavorazione base;
    base.risorsa = "M1";
    base.operatori << Operatore{1, "Rossi", "Mario", "R01", {}};
    base.inizio = avOra("08:00");
    base.fine = avOra("12:00");
    // The base record must pass as it is, or the cases below could fail for a reason other than
    // the one they introduce.
    EXPECT_NO_THROW(controllaDati(base));
    struct Caso { std::function<void(Lavorazione&)> guasta; const char* messaggio; };
    // Several cases carry two faults, to fix which is reported first: setup before resource,
    // resource before operators, operators before dates, missing lot before suspensions. A
    // suspension that starts before the work, ends after it or has no code gives one shared
    // message.
    const QList<Caso> casi = {
        {[](Lavorazione& l) { l.allestimentoMostrato = true; l.risorsa.clear(); }, "E' necessario indicare un Allestimento"},
        {[](Lavorazione& l) { l.risorsa.clear(); l.operatori.clear(); }, "Inserire la Risorsa Tecnologica"},
        {[](Lavorazione& l) { l.operatori.clear(); l.fine = {}; }, "Non è Stato Inserito Nessun Operatore"},
        {[](Lavorazione& l) { l.fine = {}; }, "Bisogna inserire la Data di Inizio e Fine Lavorazione"},
        {[](Lavorazione& l) {
             MateriaPrima m = avMateria("LAM", "1");
             m.tracciabile = true;
             l.materiePrime << m;
             l.sospensioni << Sospensione{avOra("07:00"), avOra("07:30"), "PAUSA"};
         },
         "Bisogna inserire il lotto nelle Materie Prime Tracciabili"},
        {[](Lavorazione& l) {
             // Lot 0 is not the same as no lot: it passes the first lot check and is stopped by a
             // second one with its own message.
             MateriaPrima m = avMateria("LAM", "1", false, 0);
             m.tracciabile = true;
             l.materiePrime << m;
         },
         "Deve essere assegnato un lotto all'articolo tracciabile"},
        {[](Lavorazione& l) {
             l.tipo = Tipo::Serializzata;
             RichiestaSn r;
             // The request names an additional article but has no serial for it, which a
             // serialised record does not allow.
             r.codiceArticoloAggiuntivo = "EXT";
             l.richieste << r;
         },
         "Inserire il Sn dell'articolo aggiuntivo"},
        {[](Lavorazione& l) { l.tipo = Tipo::Serializzata; l.snNonConformi << SnNonConforme{1, 0, "", ""}; },
         "Bisogna inserire l'id della non conformità"},
        {[](Lavorazione& l) { l.sospensioni << Sospensione{avOra("07:00"), avOra("07:30"), "PAUSA"}; },
         "Errore nell'elenco delle Sospensioni"},
        {[](Lavorazione& l) { l.sospensioni << Sospensione{avOra("11:00"), avOra("12:30"), "PAUSA"}; },
         "Errore nell'elenco delle Sospensioni"},
        {[](Lavorazione& l) { l.sospensioni << Sospensione{avOra("09:00"), avOra("09:30"), ""}; },
         "Errore nell'elenco delle Sospensioni"},
    };
    for (const Caso& c : casi) {
        // Each case damages its own copy, so faults do not add up.
        Lavorazione l = base;
        c.guasta(l);
        try {
            controllaDati(l);
            ADD_FAILURE() << "nessun errore per " << c.messaggio;
        } catch (const EKvaValidation& e) {
            // Some messages hold accented letters, so the expected text is decoded as UTF-8.
            EXPECT_EQ(e.messaggio(), QString::fromUtf8(c.messaggio));
        }
    }
    // a serial lot 0 is not a missing lot in kind 0
    Lavorazione l = base;
    l.tipo = Tipo::Serializzata;
    MateriaPrima m = avMateria("LAM", "1", false, 0);
    m.tracciabile = true;
    l.materiePrime << m;
    // The same material with lot 0 is refused in the table above, where the record keeps its
    // default kind.
    EXPECT_NO_THROW(controllaDati(l));
}

TEST(RegoleAvanzamento, SospensioneInErrorePrimaDellAvvio) {
    EXPECT_TRUE(sospensioneInErrore({avOra("00:00"), avOra("00:00"), ""}, avOra("08:30")));
    // Starting exactly with the work is fine. The code is blank here too, so this function judges
    // the time alone, while controllaDati also refuses a blank code.
    EXPECT_FALSE(sospensioneInErrore({avOra("08:30"), avOra("09:00"), ""}, avOra("08:30")));
}

TEST(RegoleAvanzamento, ConteggioERigheDaSelezionareNelRegistroSn) {
    // A blank field means one row, and spaces around a number are ignored. Anything that is not a
    // whole number gives no value instead of a guess.
    EXPECT_EQ(contaRigheDaSelezionare(""), 1);
    EXPECT_EQ(contaRigheDaSelezionare(" 3 "), 3);
    EXPECT_EQ(contaRigheDaSelezionare("x"), std::nullopt);
    EXPECT_EQ(contaRigheDaSelezionare("2,5"), std::nullopt);
    struct Caso { int n, totale; bool ultime; int da, a; bool oltre; };
    // Indexes start at 0 and both ends are included. The last 2 of 5 are 5 - 2 = 3 to 4. Asking
    // for 9 of 5 is cut to 0 to 4 and sets oltre. An empty selection is 0 to -1, so a loop over it
    // does nothing, and oltre still tells 1 of 0 from 0 of 5.
    for (const Caso& c : {Caso{2, 5, false, 0, 1, false}, {2, 5, true, 3, 4, false}, {9, 5, false, 0, 4, true},
                          {9, 5, true, 0, 4, true}, {0, 5, false, 0, -1, false}, {1, 0, true, 0, -1, true}}) {
        const RigheDaSelezionare r = righeDaSelezionare(c.n, c.totale, c.ultime);
        EXPECT_EQ(std::tuple(r.da, r.a, r.oltre), std::tuple(c.da, c.a, c.oltre)) << c.n << " " << c.totale << " " << c.ultime;
    }
}

TEST(RegoleAvanzamento, ValoriDigitatiDellaSezioneSn) {
    // Any whole number other than zero is true, negatives included, and the word is accepted in
    // either case with spaces around it. Other words, such as "si", are false and raise no error.
    for (const char* vero : {"true", " TRUE ", "1", "-2"}) EXPECT_TRUE(valoreBooleano(vero)) << vero;
    for (const char* falso : {"", "false", "0", "si"}) EXPECT_FALSE(valoreBooleano(falso)) << falso;
    // Blank means no additional serial and becomes -1. Text such as "7a" must throw, not be read
    // as 7.
    EXPECT_EQ(snAggiuntivoDigitato(" "), -1);
    EXPECT_EQ(snAggiuntivoDigitato("777"), 777);
    EXPECT_THROW(snAggiuntivoDigitato("7a"), EKvaValidation);
}
