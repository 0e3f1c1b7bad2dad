/*
 * Checks the weekly board in layers: the JSON of a machine's day is parsed, turned into rectangles
 * and shift bands, exposed by column in a model, and painted into an image whose pixels are read
 * back. cella() supplies the JSON, rigaBoard() wraps it in a one-machine week, and dipingi()
 * carries that week through model and delegate. The operator model, the week filter and the
 * drawing rules of a calendar day are tested on their own. The cases share no objects, so they can
 * run in any order.
 */
#include "planning/scheduling/DelegatoSettimanaRisorse.h"
#include "planning/scheduling/FiltroSettimanaRisorse.h"
#include "planning/scheduling/GeometriaCellaRisorsa.h"
#include "planning/scheduling/ModelloOperatoriSettimana.h"
#include "planning/scheduling/ModelloSettimanaRisorse.h"
#include "planning/scheduling/TNewKvaCalendar.h"
#include "db/RowSet.h"
#include <QImage>
#include <QMimeData>
#include "core/grid/MimeRegistro.h"
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Times are in seconds. The total comes before the allocated time in the parameters but after it
// in the JSON; the arg() calls follow the numbered placeholders, so keep %2 for the allocated time
// and %3 for the total when editing either side.
QString cella(const char* data, int totale, int allocati, int turni, int t1 = 0, int t2 = 0, int t3 = 0) {
    return QStringLiteral(R"({"codice_risorsa_tecnologica": "T1", "data_riferimento": "%1",
        "secondi_disponibilita": 0, "secondi_allocati": %2, "secondi_disponibilita_totale": %3,
        "numero_turni": %4, "tempo_operatore_t1": %5, "tempo_operatore_t2": %6, "tempo_operatore_t3": %7})")
        .arg(data).arg(allocati).arg(totale).arg(turni).arg(t1).arg(t2).arg(t3);
}

TEST(GeometriaCellaRisorsa, BarreControUnGiornoIntero) {
    const QRect c(0, 0, 120, 100);
    const GeometriaCellaRisorsa g = geometriaCella(c, TResourceDayData(cella("2026-03-02", 43200, 86400, 0)));
    // 12 h of 24 over the usable height (100 - 10): 45 pixels standing on bottom - 5.
    EXPECT_EQ(g.barraDisponibilita.height(), 45);
    // QRect::bottom() is top + height - 1, so this 100-pixel cell ends at 99 and the bar at 99 - 5
    // = 94.
    EXPECT_EQ(g.barraDisponibilita.bottom(), 94);
    EXPECT_EQ(g.barraAllocazione.height(), 90);
    EXPECT_EQ(g.barraDisponibilita.left(), 5);
    // int(120 * 0.67) is 80, which makes the expected edge 120 - 80 - 5 - 1 = 34: with the left
    // edge at 5, the bar is 30 pixels wide.
    EXPECT_EQ(g.barraDisponibilita.right(), 120 - int(120 * 0.67) - 5 - 1);
    EXPECT_EQ(g.turni, 1);   // no shifts drawn as one
    EXPECT_EQ(g.separatoreVerticale.x1(), 80);
    ASSERT_EQ(g.etichette.size(), 1);
}

TEST(GeometriaCellaRisorsa, LaBandaInAltoEIlTurnoUno) {
    const QRect c(10, 200, 120, 99);   // three bands of 33 pixels
    struct Caso { int y; int turni; int banda; };
    // The y values sit on both sides of the band edges: 232 is 32 pixels below the top and still
    // in band 0, 233 starts band 1, and 298 is the last row of the cell. With two shifts the bands
    // are 49.5 pixels high, so 260 falls in band 1. Zero shifts must behave as one band.
    for (auto [y, turni, banda] : {Caso{201, 3, 0}, {232, 3, 0}, {233, 3, 1}, {266, 3, 2}, {298, 3, 2},
                                   {250, 1, 0}, {260, 2, 1}, {230, 0, 0}}) {
        EXPECT_EQ(BandaTurno(c, y, turni), banda) << y << " " << turni;
    }
    const GeometriaCellaRisorsa g = geometriaCella(c, TResourceDayData(cella("2026-03-02", 0, 0, 3, 3600, 7200, 10800)));
    ASSERT_EQ(g.etichette.size(), 3);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(g.etichette[b].turno, b + 1);
        // The band a drop there proposes holds the label of the same shift.
        EXPECT_EQ(BandaTurno(c, g.etichette[b].rettangolo.center().y(), 3), b);
    }
    EXPECT_EQ(g.separatoriBande.size(), 2);
    // An operator's highlight covers one band, to the right of the 67 % line: it starts at x = 10
    // + 80 = 90 and is 99 / 3 = 33 pixels high. A ticket's highlight takes the left part over the
    // full height, whatever the number of shifts.
    const QRect h = rettangoloEvidenziazione(c, TipoTrascinamento::Operatore, 0, 3);
    EXPECT_EQ(h.top(), 200);
    EXPECT_EQ(h.height(), 33);
    EXPECT_EQ(h.left(), 10 + int(120 * 0.67));
    EXPECT_EQ(rettangoloEvidenziazione(c, TipoTrascinamento::Bolla, 0, 3), QRect(10, 200, int(120 * 0.67), 99));
}

// One board row of machine T1 whose Monday carries `testo`.
RowSet rigaBoard(const QString& testo) {
    // The column order matters because the tests address cells by number: code 0, description 1,
    // then Monday to Sunday in 2 to 8.
    std::vector<RowSet::Colonna> colonne{{"codice_risorsa_tecnologica"}, {"descrizione_risorsa_tecnologica"}};
    for (const char* g : {"lunedi", "martedi", "mercoledi", "giovedi", "venerdi", "sabato", "domenica"})
        colonne.push_back({g});
    RowSet rs(colonne);
    const int r = rs.appendRow();
    rs.setValue(r, 0, "T1");
    rs.setValue(r, 1, "Tornio 1");
    rs.setValue(r, 2, testo);
    return rs;
}

// Monday's cell of the board painted by the delegate into a 120 x 99 image.
QImage dipingi(const QString& testo, const QDate& oggi, const DelegatoSettimanaRisorse::Bersaglio& b = {}) {
    ModelloSettimanaRisorse modello;
    modello.carica(rigaBoard(testo), QDate(2026, 3, 2));
    DelegatoSettimanaRisorse delegato;
    delegato.impostaOggi(oggi);
    delegato.impostaBersaglio(b);
    QImage img(120, 99, QImage::Format_RGB32);
    // Black is none of the colours the tests expect, so a pixel the delegate failed to paint can't
    // pass as white, silver or a highlight.
    img.fill(Qt::black);
    QPainter p(&img);
    QStyleOptionViewItem o;
    o.rect = img.rect();
    delegato.paint(&p, o, modello.index(0, ModelloSettimanaRisorse::PrimaColonnaGiorno));
    // Painting has to end before the image is handed to the caller, because a QImage shouldn't be
    // copied while a painter is still active on it.
    p.end();
    return img;
}

// The date passed as today is the sole difference between the first two images, so the change from
// silver to white and shift colours comes from the past-day rule. The JSON stays on Monday 2 March
// throughout.
TEST(DelegatoSettimanaRisorse, GiornoPassatoArgentoEBersaglioDellaBanda) {
    const QString tre = cella("2026-03-02", 0, 0, 3, 3600, 0, 0);
    const QColor argento(0xC0, 0xC0, 0xC0);
    // Past: the whole cell and the shift labels are silver.
    QImage passato = dipingi(tre, QDate(2026, 3, 3));
    EXPECT_EQ(passato.pixelColor(2, 2), argento);
    EXPECT_EQ(passato.pixelColor(100, 15), argento);
    // Today: white, the top label yellow (shift 1).
    QImage oggi = dipingi(tre, QDate(2026, 3, 2));
    EXPECT_EQ(oggi.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(oggi.pixelColor(85, 12), QColor(0xFF, 0xFF, 0x00));
    // Row 45 lies in the second 33-pixel band, so its label carries the colour of shift 2.
    EXPECT_EQ(oggi.pixelColor(85, 45), QColor(0xC0, 0xDC, 0xC0));
    // An operator over the top band: the right part of that band yellow.
    QImage bersaglio = dipingi(tre, QDate(2026, 3, 2), {0, 2, TipoTrascinamento::Operatore, 0});
    // At x = 118 the pixel is near the right edge, clear of the label that is already yellow for
    // shift 1, so yellow here can come from the highlight alone. Row 40 is in the next band and
    // must stay white.
    EXPECT_EQ(bersaglio.pixelColor(118, 2), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(bersaglio.pixelColor(118, 40), QColor(Qt::white));
    // A ticket: the left 67 % lime.
    QImage bolla = dipingi(tre, QDate(2026, 3, 2), {0, 2, TipoTrascinamento::Bolla, 0});
    EXPECT_EQ(bolla.pixelColor(2, 2), QColor(0x00, 0xFF, 0x00));
}

TEST(ModelloSettimanaRisorse, DidascalieEGiorniDelleColonne) {
    ModelloSettimanaRisorse m;
    m.carica(rigaBoard(cella("2026-03-02", 28800, 0, 2)), QDate(2026, 3, 2));
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Risorsa");
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("Lunedì 02/03"));
    EXPECT_EQ(m.headerData(8, Qt::Horizontal).toString(), "Domenica 08/03");
    // A day column's date is the Monday plus its distance from column 2: column 8 gives 2 March +
    // 6 days. Columns 0 and 1 hold the machine, so they have no valid date and no day data.
    EXPECT_EQ(m.giorno(8), QDate(2026, 3, 8));
    EXPECT_FALSE(m.giorno(1).isValid());
    EXPECT_EQ(m.datiGiorno(0, 2)->secondi_disponibilita_totale, 28800);
    // A day with no text still yields an object, unlike the null pointer of a column that is not a
    // day, so callers can read an empty day without a check.
    EXPECT_EQ(m.datiGiorno(0, 3)->turniDisegnati(), 1);   // an empty day
    EXPECT_EQ(m.datiGiorno(0, 1), nullptr);
    EXPECT_EQ(m.risorse(), QStringList{"T1"});
}

TEST(ModelloOperatoriSettimana, ColoreDelTurnoEOre) {
    // Four descriptive columns come first here, so Monday is column 4 and Sunday column 10, two
    // further right than on the machine board.
    std::vector<RowSet::Colonna> colonne{{"id_operatore"}, {"codice_operatore"}, {"cognome_operatore"}, {"nome_operatore"}};
    for (const char* g : {"lunedi", "martedi", "mercoledi", "giovedi", "venerdi", "sabato", "domenica"})
        colonne.push_back({g});
    RowSet rs(colonne);
    const int r = rs.appendRow();
    rs.setValue(r, 0, 7);
    rs.setValue(r, 2, "Rossi");
    // The displayed hours are weighted by the operator's percentage: 9000 s x 50 % = 4500 s, shown
    // as 1,25h. Tuesday's 7200 s at 100 % stay 2h.
    rs.setValue(r, 4, R"([{"id_operatore": 7, "turno": 2, "codice_bolla_lavoro": "B", "percentuale_uomo": 50,
                          "tempo_allocazione": 9000}])");
    rs.setValue(r, 5, R"([{"id_operatore": 7, "turno": 3, "codice_bolla_lavoro": "B", "percentuale_uomo": 100,
                          "tempo_allocazione": 7200}])");
    ModelloOperatoriSettimana m;
    m.carica(rs, QDate(2026, 3, 2));
    // Shift 2 selects the second shift colour, so the model has to convert the shift numbered from
    // 1 into the index from 0 that ColoreTurno takes.
    EXPECT_EQ(m.data(m.index(0, 4), Qt::BackgroundRole).value<QColor>(), QColor(0xC0, 0xDC, 0xC0));
    EXPECT_EQ(m.data(m.index(0, 4)).toString(), "1,25h");
    EXPECT_EQ(m.data(m.index(0, 5)).toString(), "2h");
    EXPECT_FALSE(m.data(m.index(0, 6)).isValid());   // no allocation: no text
    EXPECT_EQ(m.data(m.index(0, 2), Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFB, 0xF0));
    EXPECT_EQ(m.giorno(10), QDate(2026, 3, 8));
    // mimeData() hands over ownership, and the temporary unique_ptr deletes the object at the end
    // of this statement. The payload is read afterwards, so it must not depend on the QMimeData
    // still being alive.
    const auto payload = mimeRegistro::leggi(std::unique_ptr<QMimeData>(m.mimeData({m.index(0, 1)})).get());
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->registro, ModelloOperatoriSettimana::RegistroOperatori);
    // The drag starts from column 1, yet the key is the operator's id from column 0: a drop
    // identifies the operator whichever cell was picked up.
    EXPECT_EQ(payload->chiave(0).toInt(), 7);
}

TEST(FiltroSettimanaRisorse, SettimanaClasseERisorse) {
    FiltroSettimanaRisorse f;
    // This date separates the ISO week from the calendar year: the week is number 1 of 2026
    // although its Monday is in December 2025.
    f.impostaData(QDate(2026, 1, 1));   // Thursday of week 1 of 2026
    EXPECT_EQ(f.numeroSettimana(), 1);
    EXPECT_EQ(f.lunedi(), QDate(2025, 12, 29));
    EXPECT_EQ(f.etichettaSettimana(), "Week 1");
    EXPECT_EQ(f.etichettaPeriodo(), "29/12/2025 - 04/01/2026");
    // The end of the week is the last millisecond of Sunday, so a comparison with <= takes in the
    // whole day.
    EXPECT_EQ(f.fineSettimana(), QDateTime(QDate(2026, 1, 4), QTime(23, 59, 59, 999)));
    // Back from week 1 reaches the previous year.
    f.settimanaPrecedente();
    // Moving by a week shifts the selected date by seven days and keeps its weekday: 1 January
    // becomes 25 December. Two steps forward then pass 1 January and reach 8 January.
    EXPECT_EQ(f.data(), QDate(2025, 12, 25));
    EXPECT_EQ(f.numeroSettimana(), 52);
    f.settimanaSuccessiva();
    f.settimanaSuccessiva();
    EXPECT_EQ(f.data(), QDate(2026, 1, 8));

    EXPECT_EQ(f.parametroClasse(), "");
    f.impostaClasse("CT");
    EXPECT_EQ(f.parametroClasse(), "CT");
    // The all-classes option overrides the class chosen just before, without that class having to
    // be cleared.
    f.impostaTutteLeClassi(true);
    EXPECT_EQ(f.parametroClasse(), "*");

    EXPECT_TRUE(f.ammetteRisorsa("X"));   // no machine shown: every ticket
    f.impostaRisorseMostrate({"T1", "T2"});
    EXPECT_TRUE(f.ammetteRisorsa("T1"));
    EXPECT_FALSE(f.ammetteRisorsa("F1"));
    // Switching the filter off admits F1 while the list of shown machines is still T1 and T2, so
    // the switch takes precedence over the list.
    f.impostaFiltroRisorse(false);
    EXPECT_TRUE(f.ammetteRisorsa("F1"));
}

TEST(TNewKvaCalendar, BarreDisponibilitaEOccupazione) {
    const QRect c(0, 0, 40, 50);
    // Ten occupied hours against eight available turn the occupation bar red; one hour against 24
    // leaves it blue further down. The usable height is 50 - 2 = 48 pixels, or 2 pixels an hour.
    const DisegnoGiornoCalendario rosso = disegnoGiornoCalendario(c, 8 * 3600, 10 * 3600);
    EXPECT_EQ(rosso.coloreOccupazione, QColor(0xFF, 0, 0));
    EXPECT_GT(rosso.barraOccupazione.height(), rosso.barraDisponibilita.height());
    EXPECT_EQ(rosso.barraDisponibilita.height(), 16);   // Round(48 x 8 / 24)
    const DisegnoGiornoCalendario pieno = disegnoGiornoCalendario(c, 86400, 3600);
    EXPECT_EQ(pieno.oreDisponibili, 24);
    EXPECT_EQ(pieno.coloreDisponibilita, QColor(0x00, 0x82, 0x00));
    EXPECT_EQ(pieno.barraDisponibilita.height(), 48);
    EXPECT_EQ(pieno.barraDisponibilita.left(), 21);
    EXPECT_EQ(pieno.coloreOccupazione, QColor(0, 0, 0xFF));
    const DisegnoGiornoCalendario vuoto = disegnoGiornoCalendario(c, 5399, 0);
    EXPECT_EQ(vuoto.oreDisponibili, 1);   // hours truncated
    EXPECT_TRUE(vuoto.barraOccupazione.isEmpty());
    // The availability colour depends on the hours: a full 24-hour day is green, a day with none
    // is yellow.
    EXPECT_EQ(disegnoGiornoCalendario(c, 0, 0).coloreDisponibilita, QColor(0xFF, 0xF0, 0x00));
}

TEST(TNewKvaCalendar, SenzaFuocoBiancoColNumeroAlCentro) {
    struct Caso { bool fuoco, delMese; bool bianco; const char* numero; };
    // The background loses its white in one combination, a day of the month drawn with focus. The
    // number 12 is expected in one as well, a day of the month without focus.
    for (auto c : {Caso{false, true, true, "12"}, {false, false, true, ""}, {true, true, false, ""},
                   {true, false, true, ""}}) {
        const SfondoGiornoCalendario s = sfondoGiornoCalendario(c.fuoco, c.delMese, 12);
        EXPECT_EQ(s.bianco, c.bianco) << c.fuoco << c.delMese;
        EXPECT_EQ(s.numeroCentrato, c.numero) << c.fuoco << c.delMese;
    }
}

}  // namespace
