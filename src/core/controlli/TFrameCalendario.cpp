/*
 * Creates twelve month widgets for one year on Panel1 and fills their days from the database.
 * creaMesi has an effect only once, and the year in anno_ is read there and again by each load, so
 * it has to be settled before the months are made. Both loads query first, then clear every month,
 * then write a state and a colour per row, so the widgets hold one kind of marking at a time.
 */
#include "core/controlli/TFrameCalendario.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/Calendari.h"
#include "core/controlli/TKvaCalendar.h"
#include <QDate>
#include <QLabel>
#include <QLocale>

namespace {

// The year shown first: the database's, or the clock's for a frame that has
// no database to read from (it only draws).
int annoIniziale(Connection* db) {
    // Only the local copy is changed: db_ stays null in the frame, and db() looks up the main
    // connection at each load.
    if (!db && MDPrincipale) db = &MDPrincipale->DB2;
    return db ? db->oggi().year() : QDate::currentDate().year();
}

}  // namespace

TFrameCalendario::TFrameCalendario(QWidget* parent, Connection* db)
    : QFrame(parent), db_(db), anno_(annoIniziale(db)) {
    setObjectName("FrameCalendario");
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(rect());
    Panel1->hide();
}

Connection& TFrameCalendario::db() const { return db_ ? *db_ : MDPrincipale->DB2; }

void TFrameCalendario::resizeEvent(QResizeEvent* evento) {
    QFrame::resizeEvent(evento);
    Panel1->setGeometry(rect());
}

void TFrameCalendario::CreaCalendarioAnnuale() { creaMesi(true); }
void TFrameCalendario::CreaCalendarioRiga() { creaMesi(false); }

void TFrameCalendario::creaMesi(bool annuale) {
    // A second creation would stack new grids on the ones that exist.
    if (CalendarioCreato()) return;
    // The panel fills the frame; a frame not yet shown has had no resize event.
    Panel1->setGeometry(rect());
    Panel1->show();
    const QLocale italiano(QLocale::Italian, QLocale::Italy);
    for (int mese = 1; mese <= 12; ++mese) {
        auto* calendario = new TKvaCalendar(Panel1);
        calendario->setObjectName(QStringLiteral("Calendario%1").arg(mese));
        // The position is worked out from the panel's present size, so the geometry set above must
        // come first.
        calendario->setGeometry(calendari::PosizioneMese(mese, Panel1->size(), annuale));
        calendario->ImpostaMese(anno_, mese);
        calendario->show();
        QString nome = italiano.standaloneMonthName(mese, QLocale::LongFormat);
        if (!nome.isEmpty()) nome[0] = nome[0].toUpper();
        auto* etichetta = new QLabel(nome, Panel1);
        etichetta->setObjectName(QStringLiteral("EtichettaMese%1").arg(mese));
        etichetta->setGeometry(calendari::PosizioneEtichettaMese(mese, Panel1->size(), annuale));
        etichetta->show();
        // Months are appended from 1 to 12, which is what lets Calendario find month m at index m
        // - 1.
        calendari_ << calendario;
        etichette_ << etichetta;
    }
}

TKvaCalendar* TFrameCalendario::Calendario(int mese) const {
    return mese >= 1 && mese <= calendari_.size() ? calendari_[mese - 1] : nullptr;
}

QLabel* TFrameCalendario::EtichettaMese(int mese) const {
    return mese >= 1 && mese <= etichette_.size() ? etichette_[mese - 1] : nullptr;
}

void TFrameCalendario::CaricaCategorieGiorni() {
    if (!CalendarioCreato()) return;
    const RowSet righe = db().query(
        "SELECT mese, giorno, id_categoria, colore_categoria"
        " FROM calendario INNER JOIN categorie_giorni USING (id_categoria) WHERE anno = :anno",
        {{"anno", anno_}});
    // A day that no longer has a row would otherwise keep the colour of the previous load.
    for (TKvaCalendar* c : calendari_) c->AzzeraGiorni();
    for (int i = 0; i < righe.rowCount(); ++i) {
        // A month outside 1-12 gives a null pointer and the row is skipped; ImpostaGiorno likewise
        // ignores a day outside 1-31.
        if (TKvaCalendar* c = Calendario(righe.at(i, "mese").asInteger()))
            c->ImpostaGiorno(righe.at(i, "giorno").asInteger(), righe.at(i, "id_categoria").asInteger(),
                             calendari::ColoreDaValore(righe.value(i, "colore_categoria")));
    }
}

void TFrameCalendario::CaricaDisponibilitaOperatore(int IdOperatore) {
    if (!CalendarioCreato()) CreaCalendarioRiga();
    // Only the year shown: a day of another year would land on the same cell.
    const RowSet righe = db().query(
        "SELECT data_di_lavoro, tempo_x_turno FROM disponibilita_x_operatori"
        " WHERE id_operatore = :operatore AND data_di_lavoro BETWEEN :inizio AND :fine",
        {{"operatore", IdOperatore}, {"inizio", QDate(anno_, 1, 1)}, {"fine", QDate(anno_, 12, 31)}});
    for (TKvaCalendar* c : calendari_) c->AzzeraGiorni();
    for (int i = 0; i < righe.rowCount(); ++i) {
        const QDate giorno = righe.at(i, "data_di_lavoro").asDate();
        const bool conTempo = righe.at(i, "tempo_x_turno").asDecimal() > Decimal(0);
        // The pointer is used without a test because the months exist by now and BETWEEN lets only
        // dates of this year through. State 1 makes the cell use the given colour, white included.
        Calendario(giorno.month())->ImpostaGiorno(giorno.day(), 1, conTempo ? QColor(Qt::red) : QColor(Qt::white));
    }
}
