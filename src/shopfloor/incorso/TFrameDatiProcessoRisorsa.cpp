/*
 * Lets the user pick process tags of one machine and see their recorded values over a period, as a
 * line chart or as a table. Clicking a tag's chart cell toggles it in two parallel lists, the
 * plotted names and their series, where one index must stand for the same tag in both. Aggiorna
 * then works out the period, re-reads the history of the plotted tags, refills series and table,
 * and refits the axes. Loading another machine replaces the tag list only; the plotted tags stay
 * until they are clicked off.
 */
#include "shopfloor/incorso/TFrameDatiProcessoRisorsa.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Connection.h"
#include "shopfloor/incorso/datiProcessoRisorsa.h"
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QValueAxis>
#include <QVBoxLayout>
#include <limits>

namespace dp = datiProcessoRisorsa;

namespace {

// Both defines the column and recognises a click on it, so the two uses must keep the same name.
const QString dprColonnaGrafico = QStringLiteral("grafico");

// The rectangle drawn on every point while "Mostra Punti" is ticked.
QImage dprMarcatoreRettangolare() {
    QImage img(7, 7, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(QRect(0, 0, 7, 7), Qt::black);
    // The white 5x5 square inside the black 7x7 one leaves a border one pixel wide. The image side
    // must match the marker size set in applicaPunti.
    p.fillRect(QRect(1, 1, 5, 5), Qt::white);
    return img;
}

}  // namespace

TFrameDatiProcessoRisorsa::TFrameDatiProcessoRisorsa(QWidget* parent)
    : QWidget(parent), db_(ConnessionePrincipale()) {
    setObjectName("FrameDravic");
    auto* l = new QVBoxLayout(this);
    gridTag = new KvaGriglia(this, "cxGridDravic");
    tag_ = dp::leggiTag(db_, QString());
    gridTag->modello()->impostaColonne({colonnaGriglia("nome_acquisizione", "Nome", 160),
                                        colonnaGriglia(dprColonnaGrafico, "Grafico", 60),
                                        colonnaGriglia("ultimo_valore_stringa", "Ultimo valore", 100),
                                        colonnaGriglia("data_ora_ultimo_valore", "Data Ora ricezione", 130),
                                        colonnaGriglia("allarme", "ALLARME", 60)});
    gridTag->impostaRowSet(&tag_);
    gridTag->modello()->impostaSolaLettura(true);
    // The style is looked up by tag name at each call, so it follows graficati_ without being
    // stored per row, and still holds after the list is reloaded.
    gridTag->modello()->impostaStileRiga([this](int riga) {
        return graficati_.contains(tag_.at(riga, "nome_acquisizione").asString()) ? stileGraficato_ : QString();
    });
    connect(gridTag->vista(), &QTreeView::clicked, this, [this](const QModelIndex& indice) {
        // The index belongs to the view, so it is turned into a row of tag_ before the name is
        // read; a negative row means there is none to toggle.
        const int riga = gridTag->rigaSorgente(indice);
        if (riga < 0 || gridTag->modello()->colonnaDi(dprColonnaGrafico) != indice.column()) return;
        CambiaTag(tag_.at(riga, "nome_acquisizione").asString());
    });
    l->addWidget(gridTag, 1);
    l->addLayout(creaComandi());
    creaGrafico();
    l->addWidget(pilaVista, 2);
}

QVBoxLayout* TFrameDatiProcessoRisorsa::creaComandi() {
    auto* barra = new QVBoxLayout;
    rbMostraUltimi = new QRadioButton("Mostra Valori ultimi", this);
    rbMostraUltimi->setObjectName("rbMostraUltimi");
    rbMostraUltimi->setChecked(true);
    cbIntervallo = new QComboBox(this);
    cbIntervallo->setObjectName("cbIntervallo");
    // Each entry carries its length in minutes as item data, which Periodo reads back; the caption
    // is only for display.
    for (const dp::Intervallo& i : dp::intervalli()) cbIntervallo->addItem(i.didascalia, i.minuti);
    cbIntervallo->setCurrentIndex(0);
    rbIntervalloScelto = new QRadioButton("Specifica Range", this);
    rbIntervalloScelto->setObjectName("rbIntervalloScelto");
    editDal = new QDateTimeEdit(this);
    editDal->setObjectName("editDal");
    editAl = new QDateTimeEdit(this);
    editAl->setObjectName("editAl");
    for (QDateTimeEdit* e : {editDal, editAl}) {
        e->setDisplayFormat("dd/MM/yyyy hh:mm:ss");
        e->setEnabled(false);
    }
    btnAggiorna = new QPushButton("Aggiorna", this);
    btnAggiorna->setObjectName("btnAggiornaDravic");
    ckMostraPunti = new QCheckBox("Mostra Punti", this);
    ckMostraPunti->setObjectName("ckMostraPunti");
    ckAsseYAuto = new QCheckBox("AsseY Auto", this);
    ckAsseYAuto->setObjectName("ckAsseYAuto");
    // Set before the signals are connected: aggiornaAsseY needs the value axis, which creaGrafico
    // builds only after this method has returned.
    ckAsseYAuto->setChecked(true);
    editMinimoY = new QDoubleSpinBox(this);
    editMinimoY->setObjectName("editMinimoY");
    // A spin box starts with a range of 0 to 99.99, which would refuse negative or large minimums.
    editMinimoY->setRange(-1e9, 1e9);
    btnGrafico = new QPushButton("Grafico", this);
    btnGrafico->setObjectName("btnGrafico");
    btnTabella = new QPushButton("Tabella", this);
    btnTabella->setObjectName("btnTabella");
    // Two rows: the period, then the chart's controls.
    auto* periodo = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{rbMostraUltimi, cbIntervallo, rbIntervalloScelto, editDal, editAl})
        periodo->addWidget(w);
    periodo->addStretch();
    auto* comandi = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{btnAggiorna, ckMostraPunti, ckAsseYAuto, editMinimoY, btnGrafico,
                                                      btnTabella})
        comandi->addWidget(w);
    comandi->addStretch();
    barra->addLayout(periodo);
    barra->addLayout(comandi);

    connect(btnAggiorna, &QPushButton::clicked, this, &TFrameDatiProcessoRisorsa::Aggiorna);
    // The activated signal comes only from a user's choice, so setting the index from code does
    // not reload.
    connect(cbIntervallo, &QComboBox::activated, this, &TFrameDatiProcessoRisorsa::Aggiorna);
    // The two radio buttons share a parent and so exclude each other: this one's signal covers the
    // switch in both directions.
    connect(rbIntervalloScelto, &QRadioButton::toggled, this, &TFrameDatiProcessoRisorsa::intervalloScelto);
    // The tick changes the markers and also the points that puntiSerie builds, hence the reload
    // after restyling.
    connect(ckMostraPunti, &QCheckBox::toggled, this, [this] {
        for (QLineSeries* s : serie_) applicaPunti(s);
        Aggiorna();
    });
    connect(ckAsseYAuto, &QCheckBox::toggled, this, &TFrameDatiProcessoRisorsa::aggiornaAsseY);
    connect(editMinimoY, &QDoubleSpinBox::valueChanged, this, &TFrameDatiProcessoRisorsa::aggiornaAsseY);
    // Pages 0 and 1 follow the order in which creaGrafico adds them. The stack does not exist yet
    // here, but the member is read only on a click.
    connect(btnGrafico, &QPushButton::clicked, this, [this] { pilaVista->setCurrentIndex(0); });
    connect(btnTabella, &QPushButton::clicked, this, [this] { pilaVista->setCurrentIndex(1); });
    return barra;
}

void TFrameDatiProcessoRisorsa::creaGrafico() {
    grafico = new QChart;
    asseTempo = new QDateTimeAxis(grafico);
    asseTempo->setFormat("dd/MM hh:mm:ss");
    asseValori = new QValueAxis(grafico);
    grafico->addAxis(asseTempo, Qt::AlignBottom);
    grafico->addAxis(asseValori, Qt::AlignLeft);
    // The view takes ownership of the chart, which in turn owns its axes and the series added to
    // it.
    vistaGrafico = new QChartView(grafico, this);
    vistaGrafico->setObjectName("ChartDravic");
    vistaGrafico->setRenderHint(QPainter::Antialiasing);
    gridTabella = new KvaGriglia(this, "gridTabellaTags");
    tabella_ = dp::leggiTabella(db_, {}, {});
    gridTabella->modello()->impostaColonne({colonnaGriglia("timestamp_acquisizione", "Data Ora", 140),
                                            colonnaGriglia("nome_acquisizione", "Nome Acquisizione", 160),
                                            colonnaGriglia("valore", "Valore", 100)});
    gridTabella->impostaRowSet(&tabella_);
    gridTabella->modello()->impostaSolaLettura(true);
    pilaVista = new QStackedWidget(this);
    pilaVista->addWidget(vistaGrafico);
    pilaVista->addWidget(gridTabella);
}

void TFrameDatiProcessoRisorsa::ImpostaRisorsa(const QString& codiceRisorsa) {
    risorsa_ = codiceRisorsa;
    const int riga = gridTag->rigaCorrente();
    gridTag->modello()->sostituisci(dp::leggiTag(db_, codiceRisorsa));
    // The focus is kept by position, not by tag: with row 3 focused and a new list of three rows
    // (0 to 2), it is not restored.
    if (riga >= 0 && riga < tag_.rowCount()) gridTag->impostaRigaCorrente(riga);
}

void TFrameDatiProcessoRisorsa::CambiaTag(const QString& tag) {
    if (tag.isEmpty()) return;
    const qsizetype i = graficati_.indexOf(tag);
    if (i < 0) {
        auto* s = new QLineSeries(grafico);
        s->setName(dp::nomeSerie(tag));
        s->setObjectName(QStringLiteral("query_") + dp::nomeSerie(tag));
        graficati_ << tag;
        serie_ << s;
        for (QLineSeries* x : serie_) applicaPunti(x);
        grafico->addSeries(s);
        // A series can be attached to an axis only once both belong to the same chart, so this
        // must follow addSeries.
        s->attachAxis(asseTempo);
        s->attachAxis(asseValori);
    } else {
        QLineSeries* s = serie_.takeAt(i);
        graficati_.removeAt(i);
        s->clear();
        // Removing a series hands its ownership back to the caller, which is why it is deleted
        // here. Pointers obtained earlier from Serie for this tag are then dangling.
        grafico->removeSeries(s);
        delete s;
    }
    // Row styles depend on graficati_, so the model is notified only after the lists have changed.
    gridTag->modello()->rigaCambiata();
    Aggiorna();
}

// Returns null for a tag that is not plotted.
QLineSeries* TFrameDatiProcessoRisorsa::Serie(const QString& tag) const {
    const qsizetype i = graficati_.indexOf(tag);
    return i < 0 ? nullptr : serie_.at(i);
}

QDateTime TFrameDatiProcessoRisorsa::adesso() {
    // The acquisition service stamps its values with the database's clock, in
    // microseconds: "now" is rounded up to the millisecond a QDateTime holds,
    // so a value written just before is in.
    return db_.scalar<QDateTime>(
        "SELECT CAST(date_trunc('milliseconds', localtimestamp + interval '999 microseconds') AS timestamp)");
}

// With the last-minutes choice the window is computed from the current time at each call, so it
// moves forward with every refresh; a chosen range stays as typed.
KvaDate::Periodo TFrameDatiProcessoRisorsa::Periodo() {
    if (rbIntervalloScelto->isChecked()) return {editDal->dateTime(), editAl->dateTime()};
    return KvaDate::UltimiMinuti(adesso(), cbIntervallo->currentData().toInt());
}

void TFrameDatiProcessoRisorsa::Aggiorna() {
    // Taken once, so that series, time axis and table cover the same window; a second call could
    // return a later one.
    const KvaDate::Periodo periodo = Periodo();
    for (qsizetype i = 0; i < graficati_.size(); ++i) {
        const RowSet storico = dp::leggiStorico(db_, graficati_.at(i), periodo);
        serie_.at(i)->replace(dp::puntiSerie(storico, ckMostraPunti->isChecked()));
    }
    asseTempo->setRange(periodo.dal, periodo.al);
    // Must come after the series are refilled, since the vertical range is computed from their
    // points.
    aggiornaAsseY();
    const int riga = gridTabella->rigaCorrente();
    gridTabella->modello()->sostituisci(dp::leggiTabella(db_, graficati_, periodo));
    if (riga >= 0 && riga < tabella_.rowCount()) gridTabella->impostaRigaCorrente(riga);
}

void TFrameDatiProcessoRisorsa::applicaPunti(QLineSeries* serie) {
    const bool punti = ckMostraPunti->isChecked();
    // A null image switches the markers off.
    serie->setLightMarker(punti ? dprMarcatoreRettangolare() : QImage());
    serie->setMarkerSize(punti ? 7 : 0);
}

void TFrameDatiProcessoRisorsa::aggiornaAsseY() {
    double basso = std::numeric_limits<double>::max();
    // Uses lowest(), because min() is the smallest positive double and would give a wrong maximum
    // when all values are negative.
    double alto = std::numeric_limits<double>::lowest();
    for (QLineSeries* s : serie_)
        for (const QPointF& p : s->points()) {
            basso = std::min(basso, p.y());
            alto = std::max(alto, p.y());
        }
    // The limits are still crossed only when no series has a point; the axis then falls back to 0,
    // and to 0..1 in automatic mode.
    if (basso > alto) basso = alto = 0;
    if (!ckAsseYAuto->isChecked()) basso = editMinimoY->value();
    // Keeps the range from being empty or reversed: a flat line at 5 gives 5..6, and a manual
    // minimum of 10 over values up to 8 gives 10..11.
    if (alto <= basso) alto = basso + 1;
    asseValori->setRange(basso, alto);
}

void TFrameDatiProcessoRisorsa::intervalloScelto(bool attivo) {
    // Switching to the chosen range starts the editors from the window of the selected interval,
    // overwriting whatever they held before. Nothing is reloaded here; the chart changes at the
    // next Aggiorna.
    if (attivo) {
        const KvaDate::Periodo p = KvaDate::UltimiMinuti(adesso(), cbIntervallo->currentData().toInt());
        editDal->setDateTime(p.dal);
        editAl->setDateTime(p.al);
    }
    editDal->setEnabled(attivo);
    editAl->setEnabled(attivo);
    cbIntervallo->setEnabled(!attivo);
}
