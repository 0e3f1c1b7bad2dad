/*
 * Tests the calendar from its rules up to its database loads. The first tests check pure
 * functions: which colour a cell takes, how a stored value becomes a colour, and where each month
 * sits. The next ones check that the month widget paints by the colour rule and that the frame
 * places its months by the same geometry. The last two load days from the database, where a load
 * must replace the earlier marks and ignore other years.
 */
#include "core/controlli/Calendari.h"
#include "core/controlli/TFrameCalendario.h"
#include "core/controlli/TKvaCalendar.h"
#include "support/DbTest.h"
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

using calendari::ColoreCella;
using calendari::Giorno;

TEST(Calendari, ColoreDellaCella) {
    const QColor proprio(Qt::white);
    // A state above 0 lets the day's own colour win; 0 and negative states fall back to the
    // calendar's.
    EXPECT_EQ(ColoreCella(Giorno{1, Qt::red}, proprio), QColor(Qt::red));
    EXPECT_EQ(ColoreCella(Giorno{2, Qt::green}, proprio), QColor(Qt::green));
    // A day without a state keeps the calendar's colour whatever colour it holds.
    EXPECT_EQ(ColoreCella(Giorno{0, Qt::red}, proprio), proprio);
    EXPECT_EQ(ColoreCella(Giorno{-1, Qt::red}, proprio), proprio);
}

TEST(Calendari, ColoreDaValoreMemorizzato) {
    struct Caso { QVariant valore; QColor atteso; };
    // Plain and $-prefixed numbers hold blue, green and red from the high byte down: 3355647 is
    // 0x3333FF, so red is 255 and the other two are 51. The # form is read red first, so #FF8000
    // is orange.
    const Caso casi[] = {
        {QString("255"), QColor(255, 0, 0)},             // red in the low byte
        {QString("16777215"), QColor(255, 255, 255)},
        {QString("3355647"), QColor(255, 51, 51)},
        {QString("$00FF00"), QColor(0, 255, 0)},
        {QString("$800000"), QColor(0, 0, 128)},         // blue byte first
        {12632256, QColor(192, 192, 192)},
        {QString("#FF8000"), QColor(255, 128, 0)},
        {QString("red"), QColor(255, 0, 0)},
    };
    for (const Caso& c : casi) EXPECT_EQ(calendari::ColoreDaValore(c.valore), c.atteso) << c.valore.toString().toStdString();
    // An invalid colour is the answer for null, blank, unknown words and numbers out of range;
    // 16777216 is one more than three bytes can hold.
    for (const QVariant& v : {QVariant(), QVariant(QString()), QVariant(QString("boh")), QVariant(QString("-5")),
                              QVariant(QString("16777216"))})
        EXPECT_FALSE(calendari::ColoreDaValore(v).isValid()) << v.toString().toStdString();
}

TEST(Calendari, PosizioniDeiMesi) {
    // Four months to a row, each with a 15-pixel label strip above it. Month 5 opens the second
    // row at y = 15 + 150 + 15 = 180, with its label at 165; month 12 is in the third at 15 + 2 ×
    // 165 = 345.
    const QSize pannello(810, 615);   // (810-10)/4 = 200 wide, (615-15)/4 = 150 high
    EXPECT_EQ(calendari::PosizioneMese(1, pannello, true), QRect(0, 15, 200, 150));
    EXPECT_EQ(calendari::PosizioneMese(4, pannello, true), QRect(600, 15, 200, 150));
    EXPECT_EQ(calendari::PosizioneMese(5, pannello, true), QRect(0, 180, 200, 150));
    EXPECT_EQ(calendari::PosizioneMese(12, pannello, true), QRect(600, 345, 200, 150));
    EXPECT_EQ(calendari::PosizioneEtichettaMese(5, pannello, true).topLeft(), QPoint(0, 165));
    // In the single row a month is 215 - 15 = 200 high, and month 12 starts at 11 × 100 = 1100.
    const QSize riga(1210, 215);      // (1210-10)/12 = 100 wide
    EXPECT_EQ(calendari::PosizioneMese(1, riga, false), QRect(0, 15, 100, 200));
    EXPECT_EQ(calendari::PosizioneMese(12, riga, false), QRect(1100, 15, 100, 200));
    EXPECT_EQ(calendari::PosizioneEtichettaMese(12, riga, false).topLeft(), QPoint(1100, 0));
}

namespace {
// Draws single cells the way the calendar's grid does.
class CalendarioSonda : public TKvaCalendar {
public:
    // Paints one cell off screen and returns its background. The image starts black, so a cell
    // that painted nothing would not match the colours expected below. A subclass is needed
    // because paintCell is protected in QCalendarWidget.
    QColor coloreDisegnato(const QDate& giorno) const {
        QImage immagine(40, 30, QImage::Format_RGB32);
        immagine.fill(Qt::black);
        QPainter p(&immagine);
        paintCell(&p, QRect(0, 0, 40, 30), giorno);
        p.end();
        return immagine.pixelColor(2, 2);   // a corner: background, not the number
    }
};
}  // namespace

TEST(Calendari, LaCellaSiDisegnaColColoreDellaRegola) {
    CalendarioSonda c;
    c.ImpostaMese(2024, 2);
    c.ImpostaGiorno(10, 1, Qt::red);
    c.ImpostaGiorno(11, 0, Qt::red);
    // 2024 is a leap year, so day 29 exists in this month.
    c.ImpostaGiorno(29, 3, Qt::green);
    EXPECT_EQ(c.coloreDisegnato(QDate(2024, 2, 10)), QColor(Qt::red));
    EXPECT_EQ(c.coloreDisegnato(QDate(2024, 2, 11)), c.Colore());
    EXPECT_EQ(c.coloreDisegnato(QDate(2024, 2, 29)), QColor(Qt::green));
    // The 10th of the next month shown in the grid is not the month's 10th.
    EXPECT_EQ(c.coloreDisegnato(QDate(2024, 3, 10)), c.Colore());
    c.ImpostaColore(Qt::yellow);
    EXPECT_EQ(c.coloreDisegnato(QDate(2024, 2, 11)), QColor(Qt::yellow));
    // Clearing the days drops the red of the 10th but keeps the yellow just set for the whole
    // calendar.
    c.AzzeraGiorni();
    EXPECT_EQ(c.coloreDisegnato(QDate(2024, 2, 10)), QColor(Qt::yellow));
}

TEST(Calendari, FrameAnnualeEInRiga) {
    TFrameCalendario annuale;
    // The size is set before the months are created, so that the geometry below can be compared
    // with the 810 × 615 case worked out above.
    annuale.resize(810, 615);
    EXPECT_FALSE(annuale.CalendarioCreato());
    // isHidden() is used because the frame is never shown: isVisible() would be false in either
    // case.
    EXPECT_TRUE(annuale.Panel1->isHidden());
    annuale.CreaCalendarioAnnuale();
    ASSERT_TRUE(annuale.CalendarioCreato());
    EXPECT_FALSE(annuale.Panel1->isHidden());
    EXPECT_EQ(annuale.Calendario(5)->geometry(), QRect(0, 180, 200, 150));
    EXPECT_EQ(annuale.Calendario(5)->Mese(), 5);
    EXPECT_EQ(annuale.Calendario(5)->Anno(), QDate::currentDate().year());
    EXPECT_EQ(annuale.Calendario(5)->firstDayOfWeek(), Qt::Monday);
    EXPECT_EQ(annuale.EtichettaMese(1)->text(), "Gennaio");
    EXPECT_EQ(annuale.EtichettaMese(12)->text(), "Dicembre");
    EXPECT_EQ(annuale.EtichettaMese(5)->geometry().topLeft(), QPoint(0, 165));

    TFrameCalendario riga;
    riga.resize(1210, 215);
    riga.CreaCalendarioRiga();
    EXPECT_EQ(riga.Calendario(12)->geometry(), QRect(1100, 15, 100, 200));
}

class FrameCalendarioDb : public DbTest {
protected:
    // The frame shows the current year, so the inserted days must fall in it to be loaded.
    int anno = QDate::currentDate().year();
};

TEST_F(FrameCalendarioDb, CategorieDeiGiorniDellAnno) {
    // 65280 is 0x00FF00, which reads as pure green.
    db().exec("INSERT INTO categorie_giorni (id_categoria, nome_categoria, colore_categoria) VALUES (3, 'Ferie', '65280')");
    // Three days belong to the displayed year; the fourth is a year earlier and must leave 2
    // February unmarked.
    db().exec("INSERT INTO calendario (anno, mese, giorno, id_categoria) VALUES"
              " (:anno, 1, 1, 2), (:anno, 8, 15, 3), (:anno, 3, 4, 1), (:altro, 2, 2, 2)",
              {{"anno", anno}, {"altro", anno - 1}});
    TFrameCalendario f(nullptr, &db());
    f.resize(810, 615);
    f.CaricaCategorieGiorni();   // no months yet: nothing to colour
    EXPECT_FALSE(f.CalendarioCreato());

    f.CreaCalendarioAnnuale();
    f.Calendario(2)->ImpostaGiorno(5, 9, Qt::blue);   // left over from before: cleared by the load
    f.CaricaCategorieGiorni();
    EXPECT_EQ(f.Calendario(1)->Giorno(1).Stato, 2);
    EXPECT_EQ(f.Calendario(1)->Giorno(1).Colore, QColor(Qt::red));
    EXPECT_EQ(f.Calendario(8)->Giorno(15).Stato, 3);
    EXPECT_EQ(f.Calendario(8)->Giorno(15).Colore, QColor(0, 255, 0));
    EXPECT_EQ(f.Calendario(3)->Giorno(4).Stato, 1);
    EXPECT_EQ(f.Calendario(3)->Giorno(4).Colore, QColor(Qt::white));
    EXPECT_EQ(f.Calendario(2)->Giorno(2).Stato, 0);   // another year's day
    EXPECT_EQ(f.Calendario(2)->Giorno(5).Stato, 0);
}

TEST_F(FrameCalendarioDb, DisponibilitaOperatoreCreaLaRigaEPoiRicarica) {
    db().exec("INSERT INTO operatori (id_operatore, cognome_operatore) VALUES (1, 'Rossi'), (2, 'Bianchi')");
    // A day with a row gets state 1 whatever its time; the colour tells them apart, red for 8 or
    // 4.5 and white for 0. The row dated last year must not mark 12 March.
    db().exec("INSERT INTO disponibilita_x_operatori (id_operatore, data_di_lavoro, tempo_x_turno) VALUES"
              " (1, :d1, 8), (1, :d2, 0), (1, :passato, 8), (2, :d3, 4.5)",
              {{"d1", QDate(anno, 3, 10)}, {"d2", QDate(anno, 3, 11)},
               {"passato", QDate(anno - 1, 3, 12)}, {"d3", QDate(anno, 6, 1)}});
    TFrameCalendario f(nullptr, &db());
    f.resize(1210, 215);
    // No calendar has been created yet: the load builds the single-row layout by itself.
    f.CaricaDisponibilitaOperatore(1);
    ASSERT_TRUE(f.CalendarioCreato());
    EXPECT_EQ(f.Calendario(12)->geometry(), QRect(1100, 15, 100, 200));   // one row
    EXPECT_EQ(f.Calendario(3)->Giorno(10).Stato, 1);
    EXPECT_EQ(f.Calendario(3)->Giorno(10).Colore, QColor(Qt::red));
    EXPECT_EQ(f.Calendario(3)->Giorno(11).Stato, 1);
    EXPECT_EQ(f.Calendario(3)->Giorno(11).Colore, QColor(Qt::white));
    EXPECT_EQ(f.Calendario(3)->Giorno(12).Stato, 0);   // last year's day stays off

    // Another employee: the first one's marks go, the new ones come.
    f.CaricaDisponibilitaOperatore(2);
    EXPECT_EQ(f.Calendario(3)->Giorno(10).Stato, 0);
    EXPECT_EQ(f.Calendario(6)->Giorno(1).Stato, 1);
    EXPECT_EQ(f.Calendario(6)->Giorno(1).Colore, QColor(Qt::red));
}
