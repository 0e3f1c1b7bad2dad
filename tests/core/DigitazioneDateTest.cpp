// Qt's date editors of any window take a date typed whole, however the
// user entered the field, and show four-digit years; the file dialogs date
// files in Italian.
#include "core/KvaApplication.h"
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

enum class Ingresso { ClicAllInizio, ClicAllaFine, Tab, TuttoSelezionato };

// A window with a line edit before the editor, shown: the application
// prepares the editor when it is polished, as in every window.
struct Finestra {
    QWidget w;
    QLineEdit* prima = new QLineEdit(&w);
    QDateTimeEdit* editor;
    explicit Finestra(QDateTimeEdit* e) : editor(e) {
        auto* v = new QVBoxLayout(&w);
        v->addWidget(prima);
        e->setParent(&w);
        v->addWidget(e);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
    }
    void entra(Ingresso i) {
        QLineEdit* testo = editor->findChild<QLineEdit*>();
        switch (i) {
        case Ingresso::ClicAllInizio: QTest::mouseClick(testo, Qt::LeftButton, {}, QPoint(3, testo->height() / 2)); break;
        case Ingresso::ClicAllaFine:
            QTest::mouseClick(testo, Qt::LeftButton, {}, QPoint(testo->width() - 30, testo->height() / 2));
            break;
        case Ingresso::Tab:
            prima->setFocus();
            QTest::keyClick(prima, Qt::Key_Tab);
            break;
        case Ingresso::TuttoSelezionato:
            editor->setFocus();
            testo->selectAll();
            break;
        }
    }
    void digita(const QString& t) {
        for (const QChar c : t) QTest::keyClick(editor, c.toLatin1());
    }
};

}  // namespace

// "01/01/27" over 25/12/2026: its "0" would make 0/12 and its "01" a past
// day before the month is typed; however the field was entered, the date
// typed is the one taken.
TEST(DigitazioneDate, DataDigitataInteraComunqueSiEntriNelCampo) {
    for (const Ingresso i : {Ingresso::ClicAllInizio, Ingresso::ClicAllaFine, Ingresso::Tab, Ingresso::TuttoSelezionato}) {
        for (const auto& [digitato, attesa] : std::initializer_list<std::pair<const char*, QDate>>{
                 {"01/01/27", QDate(2027, 1, 1)}, {"1/1/2027", QDate(2027, 1, 1)}, {"01012027", QDate(2027, 1, 1)},
                 {"31/02/2027", QDate(2026, 12, 25)}, {"29/02/28", QDate(2028, 2, 29)}}) {
            Finestra f(new QDateEdit(QDate(2026, 12, 25)));
            EXPECT_EQ(f.editor->text(), "25/12/2026");
            f.entra(i);
            f.digita(digitato);
            QTest::keyClick(f.editor, Qt::Key_Tab);
            EXPECT_EQ(f.editor->date(), attesa) << digitato << " ingresso " << int(i);
            EXPECT_FALSE(f.editor->hasFocus()) << digitato << " ingresso " << int(i);
        }
    }
}

// A date and time: the digits fill the places, the separators close a
// section; Backspace takes a digit back, Escape the entry; a date below the
// editor's minimum is not taken. A time alone keeps Qt's own typing.
TEST(DigitazioneDate, DataEOraBackspaceEscapeMinimoEOraSola) {
    auto* dataOra = new QDateTimeEdit(QDateTime(QDate(2026, 12, 25), QTime(10, 0)));
    dataOra->setDisplayFormat("dd/MM/yyyy HH:mm:ss");
    dataOra->setMinimumDate(QDate(2026, 1, 1));
    Finestra f(dataOra);
    f.entra(Ingresso::ClicAllInizio);
    f.digita("3/1/2027 8:31");
    QTest::keyClick(dataOra, Qt::Key_Backspace);
    f.digita("0");
    EXPECT_EQ(dataOra->text(), "03/01/2027 08:30:__");
    QTest::keyClick(dataOra, Qt::Key_Return);
    EXPECT_EQ(dataOra->dateTime(), QDateTime(QDate(2027, 1, 3), QTime(8, 30)));

    f.digita("01/01/25");
    QTest::keyClick(dataOra, Qt::Key_Return);
    EXPECT_EQ(dataOra->dateTime(), QDateTime(QDate(2027, 1, 3), QTime(8, 30))) << "prima del minimo";
    f.digita("0101");
    QTest::keyClick(dataOra, Qt::Key_Escape);
    EXPECT_EQ(dataOra->text(), "03/01/2027 08:30:00");

    Finestra ora(new QTimeEdit(QTime(10, 0)));
    ora.entra(Ingresso::Tab);
    ora.digita("08");
    EXPECT_EQ(ora.editor->time().hour(), 8);
}

// The file dialogs' list dates the files in Italian, with the month's name
// and four digits for the year, whatever language the machine speaks.
TEST(DigitazioneDate, DialogoFileConDateInItaliano) {
    QTemporaryDir cartella;
    QFile file(cartella.filePath("prova.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 25), QTime(10, 30)), QFileDevice::FileModificationTime));
    file.close();
    QFileDialog dialogo(nullptr, "Apri", cartella.path());
    KvaApplication::impostaDialogoFile(dialogo);
    dialogo.setViewMode(QFileDialog::Detail);
    dialogo.show();
    auto* elenco = dialogo.findChild<QTreeView*>("treeView");
    ASSERT_TRUE(elenco);
    QModelIndex riga;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QAbstractItemModel* m = elenco->model();
        for (int r = 0; r < m->rowCount(elenco->rootIndex()); ++r)
            if (m->index(r, 0, elenco->rootIndex()).data().toString() == "prova.txt")
                riga = m->index(r, 3, elenco->rootIndex());
        return riga.isValid();
    }, 5000));
    EXPECT_EQ(riga.data().toString(), "25 dic 2026 10:30");
}

// An editor whose minimum stands for "no date" opens its calendar at today
// while it shows no date, and at its date once it has one.
TEST(DigitazioneDate, CalendarioDiUnaDataVuotaAdOggi) {
    auto* e = new QDateTimeEdit;
    e->setCalendarPopup(true);
    e->setMinimumDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    e->setSpecialValueText(" ");
    e->setDateTime(e->minimumDateTime());
    Finestra f(e);
    const auto pagina = [e] {
        QCalendarWidget* c = e->calendarWidget();
        c->setSelectedDate(e->date());   // as the editor does before showing it
        c->window()->show();
        const QDate mostrata(c->yearShown(), c->monthShown(), 1);
        c->window()->hide();
        return mostrata;
    };
    const QDate oggi = QDate::currentDate();
    EXPECT_EQ(pagina(), QDate(oggi.year(), oggi.month(), 1));
    e->setDate(QDate(2027, 3, 15));
    EXPECT_EQ(pagina(), QDate(2027, 3, 1));
}
