/*
 * Edits a chart through two tables filled from it when the dialog is built. The first cell of a
 * row carries a pointer to the axis, series or bar set it stands for, and the colour cell carries
 * its colour. Changes stay in the cells until Applica walks the rows and writes them back, so
 * rejecting the dialog leaves the chart untouched. The pointers are raw: axes, series and bar sets
 * must outlive the last call to Applica.
 */
#include "core/grafici/EditorGrafico.h"
#include "core/Dialoghi.h"
#include <QAbstractAxis>
#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarSet>
#include <QChart>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QXYSeries>

namespace {

// Item data roles above Qt's own. egPuntatore holds the object pointer in column 0, but the colour
// in column 2 of the series table.
enum { egPuntatore = Qt::UserRole + 1, egInsieme };

// Bar sets, XY series and area series have a colour to read; any other object gives an invalid
// QColor.
QColor egColore(QObject* oggetto) {
    if (auto* b = qobject_cast<QBarSet*>(oggetto)) return b->color();
    if (auto* xy = qobject_cast<QXYSeries*>(oggetto)) return xy->color();
    if (auto* a = qobject_cast<QAreaSeries*>(oggetto)) return a->color();
    return {};
}

// Mirrors egColore over the same three types and does nothing for others, so the invalid colour
// shown for such a series is not written back. A bar set's border takes the fill colour too.
void egImpostaColore(QObject* oggetto, const QColor& c) {
    if (auto* b = qobject_cast<QBarSet*>(oggetto)) {
        b->setColor(c);
        b->setBorderColor(c);
    } else if (auto* xy = qobject_cast<QXYSeries*>(oggetto)) {
        xy->setColor(c);
    } else if (auto* a = qobject_cast<QAreaSeries*>(oggetto)) {
        a->setColor(c);
    }
}

// Tests the flags in order; whatever is not bottom, top or left counts as right.
QString egNomeAsse(Qt::Alignment a) {
    if (a & Qt::AlignBottom) return QStringLiteral("Inferiore");
    if (a & Qt::AlignTop) return QStringLiteral("Superiore");
    if (a & Qt::AlignLeft) return QStringLiteral("Sinistro");
    return QStringLiteral("Destro");
}

}  // namespace

EditorGrafico::EditorGrafico(QChart* grafico, QWidget* parent) : QDialog(parent), grafico_(grafico) {
    setObjectName("EditorGrafico");
    setWindowTitle("Modifica Grafico");
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    edTitolo = new QLineEdit(grafico->title(), this);
    edTitolo->setObjectName("edTitolo");
    f->addRow("Titolo", edTitolo);
    v->addLayout(f);

    tbAssi = new QTableWidget(0, 2, this);
    tbAssi->setObjectName("tbAssi");
    tbAssi->setHorizontalHeaderLabels({"Asse", "Titolo"});
    for (QAbstractAxis* a : grafico->axes()) {
        const int r = tbAssi->rowCount();
        tbAssi->insertRow(r);
        auto* nome = new QTableWidgetItem(egNomeAsse(a->alignment()));
        // Without the editable flag the position name is fixed; the title cell beside it keeps the
        // default flags and can be typed in.
        nome->setFlags(Qt::ItemIsEnabled);
        // Stored as a plain QObject*, the type Applica asks the variant for before casting back to
        // an axis.
        nome->setData(egPuntatore, QVariant::fromValue<QObject*>(a));
        tbAssi->setItem(r, 0, nome);
        tbAssi->setItem(r, 1, new QTableWidgetItem(a->titleText()));
    }
    tbAssi->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(new QLabel("Assi", this));
    v->addWidget(tbAssi);

    tbSerie = new QTableWidget(0, 3, this);
    tbSerie->setObjectName("tbSerie");
    tbSerie->setHorizontalHeaderLabels({"Serie", "Visibile", "Colore"});
    // Adds one row for a series or a bar set; insieme tells which of the two it is.
    const auto riga = [this](QObject* oggetto, const QString& titolo, bool insieme, bool visibile) {
        const int r = tbSerie->rowCount();
        tbSerie->insertRow(r);
        auto* t = new QTableWidgetItem(titolo);
        t->setData(egPuntatore, QVariant::fromValue(oggetto));
        t->setData(egInsieme, insieme);
        tbSerie->setItem(r, 0, t);
        // A bar set shows or hides with its whole series, or through the legend.
        auto* vis = new QTableWidgetItem;
        vis->setFlags(insieme ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // An item with no check state shows no box, so bar set rows have an empty cell here.
        if (!insieme) vis->setCheckState(visibile ? Qt::Checked : Qt::Unchecked);
        tbSerie->setItem(r, 1, vis);
        auto* colore = new QTableWidgetItem;
        colore->setFlags(Qt::ItemIsEnabled);
        colore->setBackground(egColore(oggetto));
        // The background is for the eye; this value is what ScegliColore and Applica read.
        colore->setData(egPuntatore, egColore(oggetto));
        tbSerie->setItem(r, 2, colore);
    };
    // A bar series is spread over one row per labelled set. Sets labelled "A", "" and "B" give two
    // rows, and the unlabelled one is left alone by Applica.
    for (QAbstractSeries* s : grafico->series()) {
        if (auto* barre = qobject_cast<QAbstractBarSeries*>(s)) {
            for (QBarSet* b : barre->barSets())
                if (!b->label().isEmpty()) riga(b, b->label(), true, true);
        } else {
            riga(s, s->name(), false, s->isVisible());
        }
    }
    tbSerie->horizontalHeader()->setStretchLastSection(true);
    connect(tbSerie, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        if (c == 2) ScegliColore(r);
    });
    v->addWidget(new QLabel("Serie", this));
    v->addWidget(tbSerie, 1);

    auto* pulsanti = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pulsanti->button(QDialogButtonBox::Cancel)->setText("Annulla");
    connect(pulsanti, &QDialogButtonBox::accepted, this, [this] {
        Applica();
        accept();
    });
    connect(pulsanti, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(pulsanti);
    resize(460, 420);
}

// Changes the cell but not the chart, which gets the colour in Applica. A row that does not exist
// is ignored.
void EditorGrafico::ScegliColore(int riga) {
    QTableWidgetItem* cella = tbSerie->item(riga, 2);
    if (!cella) return;
    const QColor attuale = cella->data(egPuntatore).value<QColor>();
    RichiestaDialogo r;
    r.genere = "colore";
    r.titolo = "Colore";
    r.valori = {{"colore", attuale}};
    QColor scelto;
    if (const auto risposta = risposte().rispondi(r, QVariant())) scelto = risposta->value<QColor>();
    else scelto = QColorDialog::getColor(attuale, this);
    // A cancelled colour dialog returns an invalid colour, so the cell keeps the one it had.
    if (!scelto.isValid()) return;
    cella->setData(egPuntatore, scelto);
    cella->setBackground(scelto);
}

// Runs on OK, and also straight from BarraGrafico::Modifica when the dialog was answered without
// being shown. It writes every row back, changed or not.
void EditorGrafico::Applica() {
    grafico_->setTitle(edTitolo->text());
    for (int r = 0; r < tbAssi->rowCount(); ++r)
        if (auto* a = qobject_cast<QAbstractAxis*>(tbAssi->item(r, 0)->data(egPuntatore).value<QObject*>()))
            a->setTitleText(tbAssi->item(r, 1)->text());
    for (int r = 0; r < tbSerie->rowCount(); ++r) {
        QObject* oggetto = tbSerie->item(r, 0)->data(egPuntatore).value<QObject*>();
        if (!oggetto) continue;
        const QString titolo = tbSerie->item(r, 0)->text();
        egImpostaColore(oggetto, tbSerie->item(r, 2)->data(egPuntatore).value<QColor>());
        // Bar sets get label and colour only, as their row has no check box to read; a whole
        // series also gets its visibility.
        if (auto* b = qobject_cast<QBarSet*>(oggetto)) {
            b->setLabel(titolo);
        } else if (auto* s = qobject_cast<QAbstractSeries*>(oggetto)) {
            s->setName(titolo);
            s->setVisible(tbSerie->item(r, 1)->checkState() == Qt::Checked);
        }
    }
}
